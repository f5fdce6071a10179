#pragma once

// The command walk: every command of a menu walked as a user walks it: each menu opened, each
// entry read with its state, each enabled one run from its menu and judged by what it does on
// screen or on disk (an enabled command that does nothing misleads the user). Shared by the
// walks of the main frame, the note editor and the library.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kavel_test/Journey.h"

namespace command_walk {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Tree;

// One menu entry as the user finds it.
struct Entry {
    std::vector<std::string> path;  // the menu bar entry first
    bool enabled = false;
    bool checkable = false;
    std::string effect;  // what running it did; "" when it was not run
};

inline std::string Join(const std::vector<std::string>& path) {
    std::string out;
    for (const std::string& step : path) out += (out.empty() ? "" : " > ") + step;
    return out;
}

// The menu bar of the main frame.
inline Control MenuBar(Journey& journey) {
    return journey.waitControl(
        [](const Control& c) { return c.is("QMenuBar") && c.visible && !c.items.empty(); },
        "the menu bar");
}

// What CloseAll closes: the pop-up, the modal window and the windows not open before, as one
// text ("" when there is none).
inline std::string OpenExtras(const Tree& t, const std::set<std::string>& windowsBefore) {
    std::string extras;
    for (const Control* w : t.windows())
        if (!windowsBefore.count(w->id) && !w->is("QMenu") && !w->is("QToolTip") &&
            w->className != "CMainFrame" && w->className != "CZoomToast" && !w->rect.empty())
            extras += " " + w->id;
    if (extras.empty() && t.popup.empty() && t.modal.empty()) return "";
    return t.popup + "|" + t.modal + "|" + extras;
}

// Closes whatever menu, pop-up or dialog is open, as a user would: Escape, then a closing button.
inline void CloseAll(Journey& journey, const std::set<std::string>& windowsBefore) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::optional<Tree> t = journey.tree();
        if (!t) return;
        const std::string extras = OpenExtras(*t, windowsBefore);
        if (extras.empty()) {
            // A window just closed hands the activation (and the keyboard focus) back to the
            // one below it: until then the next look would take the focus for a change.
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            std::optional<Tree> now = t;
            while (attempt > 0 && now && now->active.empty() &&
                   std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                now = journey.tree(false, 300);
            }
            return;
        }
        if (attempt == 2 && t->modal.empty() && t->popup.empty()) {
            // A pop-up window that Escape leaves closes when the user clicks elsewhere: the
            // main frame's title bar, once (a second click there would be a double click).
            for (const Control* w : t->windows())
                if (w->className == "CMainFrame") {
                    // The program never has this click: the window manager takes it.
                    journey.x().click({w->rect.x + w->rect.w / 3, w->rect.y - 8});
                    break;
                }
        } else if (attempt >= 2 && !t->modal.empty()) {
            for (const char* label : {"Cancel", "Close", "No", "OK", "Done"}) {
                const Control* button = t->first([&](const Control& c) {
                    return c.window == t->modal && c.is("QAbstractButton") && c.enabled &&
                           c.visible && !c.rect.empty() && c.label() == label;
                });
                if (button) {
                    journey.click(*button);
                    break;
                }
            }
        } else {
            journey.key("Escape");
        }
        // Until what was open has changed (a menu closed, a dialog gone), for at most 300 ms: a
        // window the key does not close is answered by a button at a later attempt.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end) {
            const std::optional<Tree> now = journey.tree(false, 300);
            if (!now || OpenExtras(*now, windowsBefore) != extras) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

// Opens the menu path up to its last entry's menu; that menu (empty id when it did not open).
inline Control OpenMenuOf(Journey& journey, const std::vector<std::string>& path) {
    Control bar = MenuBar(journey);
    const Item* top = bar.item(path[0]);
    if (!top || !top->enabled) return {};
    journey.click(*top, bar);
    std::string opened;
    Control menu;
    for (size_t k = 1; k < path.size(); ++k) {
        const std::string& label = path[k];
        menu = journey.waitControl(
            [&](const Control& c) {
                const Item* i = c.is("QMenu") ? c.item(label) : nullptr;
                return i && i->visible && !i->rect.empty() && c.id != opened;
            },
            "an open menu with \"" + label + "\"");
        opened = menu.id;
        if (k + 1 < path.size()) journey.click(*menu.item(label), menu);
    }
    return menu;
}

// Opens a menu a right click shows (the opener) and its submenus along the path up to the last
// entry's menu; that menu (empty id when it did not open).
using Opener = std::function<Control(Journey&)>;

inline Control OpenContextPath(Journey& journey, const Opener& opener,
                               const std::vector<std::string>& path) {
    Control menu = opener(journey);
    for (size_t k = 0; k + 1 < path.size() && !menu.id.empty(); ++k) {
        const Item* sub = menu.item(path[k]);
        if (!sub || !sub->enabled) return {};
        const std::string opened = menu.id;
        journey.click(*sub, menu);
        const std::string& next = path[k + 1];
        menu = journey.waitControl(
            [&](const Control& c) {
                const Item* i = c.is("QMenu") ? c.item(next) : nullptr;
                return i && !i->rect.empty() && c.id != opened;
            },
            "an open menu with \"" + next + "\"");
    }
    return menu;
}

// Every entry of a context menu, its submenus opened in turn.
inline void ListContext(Journey& journey, const Opener& opener, std::vector<std::string> path,
                        std::vector<Entry>& out) {
    std::vector<std::string> probe = path;
    probe.push_back("");
    Control menu = opener(journey);
    for (size_t k = 0; k < path.size() && !menu.id.empty(); ++k) {
        const Item* sub = menu.item(path[k]);
        if (!sub) return;
        const std::string opened = menu.id;
        journey.click(*sub, menu);
        menu = journey.waitControl(
            [&](const Control& c) { return c.is("QMenu") && c.id != opened && !c.items.empty(); },
            "the menu of " + Join(path));
    }
    const std::vector<Item> items = menu.items;
    CloseAll(journey, {});
    for (const Item& item : items) {
        if (item.separator || !item.visible || item.label().empty()) continue;
        std::vector<std::string> child = path;
        child.push_back(item.label());
        if (item.submenu) {
            if (item.enabled && child.size() < 3) ListContext(journey, opener, child, out);
            continue;
        }
        out.push_back({child, item.enabled, item.checkable, ""});
    }
}

// Every entry below the menu bar entry, submenus opened in turn.
inline void ListMenu(Journey& journey, std::vector<std::string> path, std::vector<Entry>& out) {
    const std::set<std::string> none;
    std::vector<std::string> probe = path;
    probe.push_back("");
    // The menu holding the entries of `path`: open it by its parent's entry.
    Control bar = MenuBar(journey);
    const Item* top = bar.item(path[0]);
    if (!top) return;
    journey.click(*top, bar);
    std::string opened;
    Control menu;
    for (size_t k = 1; k <= path.size(); ++k) {
        menu = journey.waitControl(
            [&](const Control& c) {
                if (!c.is("QMenu") || c.id == opened || c.items.empty()) return false;
                if (k < path.size()) {
                    const Item* i = c.item(path[k]);
                    return i && !i->rect.empty();
                }
                return true;
            },
            "the menu of " + Join(path));
        opened = menu.id;
        if (k < path.size()) journey.click(*menu.item(path[k]), menu);
    }
    std::vector<Item> items = menu.items;
    CloseAll(journey, none);
    for (const Item& item : items) {
        if (item.separator || !item.visible || item.label().empty()) continue;
        std::vector<std::string> child = path;
        child.push_back(item.label());
        if (item.submenu) {
            if (item.enabled && child.size() < 4) ListMenu(journey, child, out);
            continue;
        }
        out.push_back({child, item.enabled, item.checkable, ""});
    }
}

// The files of the library folder and the profile's data folder: path, size and time.
inline void ListFiles(const std::string& folder, std::map<std::string, std::string>& out,
                      int depth = 0) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir || depth > 8) {
        if (dir) ::closedir(dir);
        return;
    }
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            out[path] = "dir";
            ListFiles(path, out, depth + 1);
        } else {
            out[path] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec);
        }
    }
    ::closedir(dir);
}

// What the user can see and what is on disk.
struct State {
    std::set<std::string> windows;  // ids of shown windows
    std::string modal, popup, focus;
    Image frame;
    std::map<std::string, std::string> files;
    int tabs = 0;
    std::string records;  // the library's rows, when the walk reads them
};

inline int TabCount(const Tree& t) {
    int count = 0;
    for (const Control& c : t.widgets)
        if (c.is("QTabBar") && c.visible)
            for (const Item& i : c.items)
                if (i.visible && !i.label().empty()) ++count;
    return count;
}

// The library database's rows of notes and folders as the library shows them (name, place,
// favourite, locked, in the recycle bin), one a line.
inline std::string LibraryRecords(const Journey& journey) {
    std::string out;
    for (const auto& row : journey.query(
             "SELECT path, name, HasFavorites, IsLocked, deleted FROM Files ORDER BY path")) {
        for (const std::string& column : row) out += column + "|";
        out += "\n";
    }
    return out;
}

inline State Look(Journey& journey, const Control& frame, bool records = false) {
    State s;
    const Tree t = journey.look();
    for (const Control* w : t.windows())
        if (!w->rect.empty() && !w->is("QToolTip")) s.windows.insert(w->id);
    s.modal = t.modal;
    s.popup = t.popup;
    s.focus = t.focus;
    s.tabs = TabCount(t);
    s.frame = journey.waitStill(frame.rect, 4000);
    ListFiles(journey.libraryFolder(), s.files);
    if (records) s.records = LibraryRecords(journey);
    return s;
}

// What changed between two looks, in words; "" for nothing.
inline std::string Difference(const State& before, const State& after) {
    if (after.modal != before.modal && !after.modal.empty()) return "a dialog";
    for (const std::string& w : after.windows)
        if (!before.windows.count(w)) return "a window";
    if (after.windows.size() < before.windows.size()) return "a window closed";
    if (after.tabs != before.tabs) return "the notes open";
    if (after.files != before.files) return "the files";
    if (after.records != before.records) return "the library's records";
    if (after.focus != before.focus) return "the keyboard focus";
    if (after.frame.width == before.frame.width && after.frame.height == before.frame.height &&
        after.frame.countDifferent(before.frame) > 30)
        return "the window";
    if (after.frame.width != before.frame.width || after.frame.height != before.frame.height)
        return "the window";
    return "";
}

// The states of a menu's entries, as the user reads them.
inline std::vector<std::string> EntryStates(const Control& menu) {
    std::vector<std::string> out;
    for (const Item& i : menu.items)
        if (!i.separator && i.visible)
            out.push_back(i.label() + (i.enabled ? " on" : " off") + (i.checked ? " checked" : ""));
    return out;
}

// Selects the library's top folder in the tree (when it shows) and reads whether Edit > Paste is
// enabled there.
inline bool PasteOfferedInTheLibraryFolder(Journey& journey) {
    const std::optional<Tree> t = journey.tree();
    if (!t) return false;
    const Control* folders = t->first([](const Control& c) {
        return c.className == "CFolderTreeCtrl" && c.visible && !c.rect.empty();
    });
    // Where the tree does not show (the grid or the results in its place), Paste goes to the
    // folder shown.
    if (folders)
        for (const Item& i : folders->items)
            if (i.label().rfind("Library", 0) == 0 && !i.rect.empty()) {
                journey.click(i, *folders);
                break;
            }
    const Control edit = OpenMenuOf(journey, {"Edit", "Paste"});
    const Item* paste = edit.id.empty() ? nullptr : edit.item("Paste");
    const bool offered = paste != nullptr && paste->enabled;
    CloseAll(journey, {});
    return offered;
}

// Commands run apart: they end the program or leave it for another program.
inline bool RunsApart(const std::vector<std::string>& path) {
    static const std::set<std::string> apart = {"Exit"};
    return apart.count(path.back()) > 0;
}

// Ends the program from its menu, answering No to any save question, and starts it again.
inline void Restart(Journey& journey) {
    CloseAll(journey, {});
    journey.menu({"File", "Exit"});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30 * Journey::slow());
    while (journey.running() && std::chrono::steady_clock::now() < end) {
        const std::optional<Tree> t = journey.tree(false, 2000);
        if (t && !t->modal.empty()) {
            const Control* no = t->first([&](const Control& c) {
                return c.window == t->modal && c.is("QAbstractButton") && c.visible &&
                       c.label() == "No";
            });
            if (no) journey.click(*no);
        }
        journey.program().wait(200);
    }
    EXPECT_EQ(journey.waitExit(), 0) << journey.output();
    // A sign-in given up forgets the service: the next start asks for one again, and the user
    // keeps the local drive.
    ASSERT_TRUE(journey.start());
    const auto end2 = std::chrono::steady_clock::now() + std::chrono::seconds(10 * Journey::slow());
    while (std::chrono::steady_clock::now() < end2) {
        const std::optional<Tree> t = journey.tree();
        if (!t) continue;
        const Control* chooser = t->first(
            [](const Control& c) { return c.isWindow() && c.title == "Select sync server"; });
        if (chooser) {
            journey.click(journey.besideLabel("Use local drive only", "QRadioButton"));
            journey.clickButton("OK", chooser->id);
            break;
        }
        if (t->first([](const Control& c) { return c.className == "CFolderTreeCtrl"; }) &&
            t->modal.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    journey.waitLibrary();
}

// What a walk reads besides the screen and the files, and what it expects of the menus.
struct WalkOptions {
    // The library database's rows count as an effect (a favourite or a lock is kept there and
    // shown by the tree's branches and the tiles' marks).
    bool records = false;
    // Entries (their last labels) the menu must offer enabled in the walk's context.
    std::vector<std::string> enabled;
    // Each entry starts from the context as prepared (an object's menu acts on the object): a
    // fresh start after each one run, and one listed enabled must be enabled when run.
    bool freshEach = false;
    // The menu bar's menus walked (their labels); all when empty.
    std::set<std::string> menus;
    // Where what a Copy of the walk's context is pasted, as a user pastes it: what that did
    // ("" for nothing). Without it, a Copy is looked for as Paste offered in a library folder.
    std::function<std::string(Journey&)> pasted;
};

// Runs each enabled entry from its menu and judges it; the entries with their effects.
inline std::vector<Entry> Walk(Journey& journey, const std::function<void(Journey&)>& prepare,
                               const std::string& context, std::ostringstream& table,
                               const Opener& opener = {}, const WalkOptions& options = {}) {
    prepare(journey);
    std::vector<Entry> entries;
    if (opener) {
        ListContext(journey, opener, {}, entries);
    } else {
        for (const Item& top : MenuBar(journey).items)
            if (top.visible && !top.label().empty() &&
                (options.menus.empty() || options.menus.count(top.label())))
                ListMenu(journey, {top.label()}, entries);
    }
    const auto OpenMenuOf = [&opener](Journey& j, const std::vector<std::string>& path) {
        return opener ? OpenContextPath(j, opener, path) : command_walk::OpenMenuOf(j, path);
    };
    Control frame = journey.waitMainWindow();
    for (Entry& entry : entries) {
        if (!entry.enabled || RunsApart(entry.path)) continue;
        if (!journey.running()) {
            journey.startReturning();
            prepare(journey);
            frame = journey.waitMainWindow();
        }
        // A message the command before showed late (a helper program it started answered after
        // its effect was seen) is answered first, as the user would before going on.
        if (const std::optional<Tree> t = journey.tree(); t && !t->modal.empty()) {
            std::set<std::string> others;
            for (const Control* w : t->windows())
                if (w->id != t->modal) others.insert(w->id);
            CloseAll(journey, others);
        }
        // What opening a context menu does by itself (the item under the pointer selected, the
        // keyboard focus taken) is done once before the look, so that it is not taken for the
        // entry's effect.
        if (opener) {
            std::set<std::string> shown;
            if (const std::optional<Tree> t = journey.tree())
                for (const Control* w : t->windows())
                    if (!w->rect.empty() && !w->is("QToolTip")) shown.insert(w->id);
            opener(journey);
            CloseAll(journey, shown);
        }
        const State before = Look(journey, frame, options.records);
        const Control menu = OpenMenuOf(journey, entry.path);
        const Item* item = menu.id.empty() ? nullptr : menu.item(entry.path.back());
        if (!item || !item->enabled) {
            entry.effect = "disabled when run";
            CloseAll(journey, before.windows);
            continue;
        }
        const bool wasChecked = item->checkable && item->checked;
        const std::vector<std::string> statesBefore = EntryStates(menu);
        // The menus open for the click (the entry's own and those it hangs from): while one of
        // them still shows, it is closing, and neither it nor what it covers is an effect.
        std::set<std::string> menusOpen = {menu.id};
        if (const std::optional<Tree> t = journey.tree())
            for (const Control* w : t->windows())
                if (w->is("QMenu")) menusOpen.insert(w->id);
        const auto closing = [&menusOpen](const Tree& t) {
            for (const Control* w : t.windows())
                if (menusOpen.count(w->id) && !w->rect.empty()) return true;
            return false;
        };
        journey.click(*item, menu);
        // A command may take a moment to show its window or change its files.
        std::string effect;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        while (effect.empty() && std::chrono::steady_clock::now() < end) {
            if (!journey.running()) {
                effect = "the program ended";
                break;
            }
            const std::optional<Tree> t = journey.tree();
            if (t && closing(*t)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            if (t && (!t->modal.empty() || !t->popup.empty())) {
                effect = !t->modal.empty() ? "a dialog" : "a menu";
                break;
            }
            State after = Look(journey, frame, options.records);
            effect = Difference(before, after);
        }
        if (effect.empty() && journey.running()) {
            // What the menu offers next: an option chosen, an entry enabled (Copy enables Paste).
            CloseAll(journey, before.windows);
            const Control after = OpenMenuOf(journey, entry.path);
            if (wasChecked)
                effect = "already chosen";
            else if (!after.id.empty() && EntryStates(after) != statesBefore)
                effect = "the menu's entries";
            CloseAll(journey, before.windows);
            if (effect.empty() && options.pasted && entry.path.back() == "Copy")
                effect = options.pasted(journey);
            // What the library copies is pasted into a folder: Paste is offered there.
            if (effect.empty() && !options.pasted && !entry.path.empty() &&
                (entry.path.back() == "Copy" || entry.path.back() == "Cut") &&
                (opener || entry.path.front() == "Edit") && PasteOfferedInTheLibraryFolder(journey))
                effect = "Paste offered in a folder";
        }
        entry.effect = effect;
        if (journey.running()) {
            CloseAll(journey, before.windows);
            // A switch is put back as it was, as a user trying it would.
            if (entry.checkable && !effect.empty()) {
                const Control again = OpenMenuOf(journey, entry.path);
                if (const Item* i = again.id.empty() ? nullptr : again.item(entry.path.back()))
                    journey.click(*i, again);
                CloseAll(journey, before.windows);
            }
            // A command that changed what is open (or, in a context menu, the files the menu
            // was about) leaves the next ones another context.
            const std::optional<Tree> t = journey.tree();
            std::map<std::string, std::string> files;
            ListFiles(journey.libraryFolder(), files);
            // In a context menu, a command that left the keyboard somewhere (an edit in place)
            // is started afresh too, as the next entry would act on something else: by its
            // effect, or by the focus now (on a busy machine the edit may show before it takes
            // the focus, and the effect seen is the picture).
            // An object's menu acts on the object: each entry starts from it as it was.
            if (t && (options.freshEach || TabCount(*t) != before.tabs ||
                      (opener && (files != before.files || effect == "the keyboard focus" ||
                                  t->focus != before.focus)))) {
                Restart(journey);
                prepare(journey);
                frame = journey.waitMainWindow();
            }
        }
    }
    table << "\n" << context << ":\n";
    for (const Entry& e : entries)
        table << "  " << Join(e.path) << " | " << (e.enabled ? "enabled" : "disabled") << " | "
              << (RunsApart(e.path) ? "(run apart)" : e.effect) << "\n";
    return entries;
}

// The walk of one context: every enabled entry has an effect; the table goes to the output.
inline void ExpectEveryEnabledCommandActs(const std::function<void(Journey&)>& prepare,
                                          const std::string& context, const Opener& opener = {},
                                          int atLeast = 10, const WalkOptions& options = {}) {
    Journey journey;
    journey.passFirstStart();
    std::ostringstream table;
    const std::vector<Entry> entries = Walk(journey, prepare, context, table, opener, options);
    std::printf("%s\n", table.str().c_str());
    ::testing::Test::RecordProperty("commands", table.str());
    int run = 0;
    for (const Entry& e : entries) {
        if (!e.enabled || RunsApart(e.path)) continue;
        ++run;
        EXPECT_FALSE(e.effect.empty())
            << Join(e.path) << " is enabled " << context << " and does nothing";
        if (options.freshEach) {
            EXPECT_NE(e.effect, "disabled when run")
                << Join(e.path) << " is listed enabled " << context << " and is not when run";
        }
    }
    EXPECT_GE(run, atLeast) << "the walk ran too few commands to judge the menus";
    for (const std::string& label : options.enabled) {
        const auto offered = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
            return !e.path.empty() && e.path.back() == label;
        });
        EXPECT_TRUE(offered != entries.end()) << "\"" << label << "\" is not offered " << context;
        if (offered != entries.end()) {
            EXPECT_TRUE(offered->enabled) << Join(offered->path) << " is disabled " << context;
        }
    }
    if (journey.running()) Restart(journey);
    EXPECT_EQ(journey.exitProgram(), 0);
}

// The folder tree once it shows a new note, and the row of the newest one (the last listed).
inline std::pair<Control, Item> NewestNoteRow(Journey& journey) {
    const Control folders = journey.waitControl(
        [](const Control& c) {
            if (c.className != "CFolderTreeCtrl") return false;
            for (const Item& i : c.items)
                if (i.label().rfind("Note_", 0) == 0 && !i.rect.empty()) return true;
            return false;
        },
        "a note in the folder tree");
    Item row;
    for (const Item& i : folders.items)
        if (i.label().rfind("Note_", 0) == 0 && !i.rect.empty()) row = i;
    return {folders, row};
}

}  // namespace command_walk
