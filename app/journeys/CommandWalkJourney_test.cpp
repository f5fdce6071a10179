// Every command of the main frame's menus, walked as a user walks them: each menu opened, each
// entry read with its state, each enabled one run from its menu and judged by what it does on
// screen or on disk. An enabled command that does nothing misleads the user.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CommandWalk.h"
#include "NoteSteps.h"
#include "kavel_test/Journey.h"

namespace command_walk {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Tree;

TEST(CommandWalkJourney, WithNoNoteOpenEveryEnabledCommandActs) {
    ExpectEveryEnabledCommandActs([](Journey&) {}, "with no note open");
}

TEST(CommandWalkJourney, WithANoteOpenAfterAStrokeEveryEnabledCommandActs) {
    ExpectEveryEnabledCommandActs(
        [](Journey& journey) {
            const Control canvas = journey.newNote();
            journey.drag(canvas.rect.at(0.3, 0.3), canvas.rect.at(0.6, 0.35));
            journey.waitStill(canvas.rect);
        },
        "with a note open after a stroke");
}

TEST(CommandWalkJourney, WithTheLibraryFocusedEveryEnabledCommandActs) {
    ExpectEveryEnabledCommandActs(
        [](Journey& journey) {
            journey.newNote();
            const auto [folders, row] = NewestNoteRow(journey);
            journey.click(row, folders);
        },
        "with the library focused and a note open");
}

// A new note with a stroke, saved.
void NoteWithAStroke(Journey& journey) {
    const Control canvas = journey.newNote();
    journey.drag(canvas.rect.at(0.3, 0.3), canvas.rect.at(0.6, 0.35));
    journey.waitStill(canvas.rect);
    journey.saveNote();
}

// The folder tree's menu of the newest note (a right click on its row).
Control NoteRowMenu(Journey& journey) {
    const auto [folders, row] = NewestNoteRow(journey);
    journey.click(row, folders, 3);
    return journey.waitControl(
        [](const Control& c) { return c.is("QMenu") && c.visible && !c.items.empty(); },
        "the note's menu");
}

// The page menu: a right click on the page where it shows no object.
Control PageMenu(Journey& journey) {
    return journey.openPageMenu(journey.waitCanvas());
}

TEST(CommandWalkJourney, EveryEnabledEntryOfTheTreesNoteMenuActs) {
    ExpectEveryEnabledCommandActs(
        [](Journey& journey) {
            NoteWithAStroke(journey);
            journey.menu({"File", "Close all"});
            journey.waitFor([](const Tree& t) { return TabCount(t) == 0 && t.modal.empty(); },
                            "the note closed");
        },
        "in the folder tree's menu of a closed note", NoteRowMenu, 8);
}

TEST(CommandWalkJourney, EveryEnabledEntryOfThePageMenuActs) {
    ExpectEveryEnabledCommandActs(NoteWithAStroke, "in the page menu", PageMenu, 5);
}

// The program's picture buttons and the note window's push buttons, as a user finds them: each
// listed with its state, each enabled one clicked and judged as a menu entry is.
struct Button {
    std::string surface;  // where the user finds it
    std::string name;     // its tip, else its caption, else its class and command
    std::string className;
    int command = 0;
    bool enabled = false;
    std::string effect;
};

// Where a button lies, from the widgets holding it; "" for one this walk leaves alone (the
// library pane's, walked by the library's journeys, and a slider's thumb, which is dragged).
std::string SurfaceOf(const Tree& t, const Control& button) {
    static const std::set<int> fixed = {32991, 32995, 33015, 32771, 33016};
    // The row's "more" button that shows the entries the row has no room for.
    if (button.command == 33008) return "My menu";
    for (const Control* p = t.byId(button.parent); p; p = t.byId(p->parent)) {
        if (p->className.find("Slider") != std::string::npos) return "";
        if (p->className == "CKavelToolBar")
            return button.className == "CMyMenuButton" && !fixed.count(button.command) ? "My menu"
                                                                                       : "tool bar";
        if (p->className == "CLibraryBar") return "";
        if (p->className == "CNoteToolPane") return "Toolbox";
        if (p->className == "CNoteZoomInStatusBar" || p->className == "CNoteTagInStatusBar")
            return "status bar";
        if (p->className == "QMdiArea") return "note window";
    }
    return "";
}

std::string ButtonName(const Control& c) {
    // The My menu row's buttons show their names as pictures only.
    static const std::map<int, std::string> myMenu = {{32992, "New note with template"},
                                                      {32993, "New folder"},
                                                      {32994, "Open"},
                                                      {32996, "Save as"},
                                                      {32997, "Import"},
                                                      {32998, "Export"},
                                                      {32999, "Send to"},
                                                      {33000, "Print"},
                                                      {33001, "Undo"},
                                                      {33002, "Redo"},
                                                      {33003, "Cut"},
                                                      {33004, "Copy"},
                                                      {33005, "Paste"},
                                                      {33006, "Delete"},
                                                      {33008, "more"}};
    if (c.className == "CMyMenuButton" || c.command == 33008)
        if (const auto i = myMenu.find(c.command); i != myMenu.end()) return i->second;
    if (!c.toolTip.empty()) return c.toolTip;
    // The palette's arrows and the tag strip's icon show pictures only.
    if (c.className == "CSelectButton" && c.command == 32988) return "palette's previous page";
    if (c.className == "CSelectButton" && c.command == 32989) return "palette's next page";
    if (c.className == "CSelectButton" && c.command == 0) return "tag icon";
    if (!c.accessibleName.empty()) return c.accessibleName;
    if (!c.label().empty() && c.label().find("icon") == std::string::npos) return c.label();
    return c.className + " " + std::to_string(c.command);
}

bool IsButton(const Control& c) {
    return c.visible && !c.rect.empty() && (c.is("CPictureButton") || c.is("QPushButton"));
}

bool SameButton(const Tree& t, const Control& c, const Button& b) {
    return IsButton(c) && c.className == b.className && c.command == b.command &&
           ButtonName(c) == b.name && SurfaceOf(t, c) == b.surface;
}

// The buttons of the main frame on the surfaces, in the order the probe lists them.
std::vector<Button> ListButtons(const Tree& t, const std::set<std::string>& surfaces) {
    std::vector<Button> out;
    for (const Control& c : t.widgets) {
        if (!IsButton(c)) continue;
        const Control* window = t.windowOf(c);
        if (!window || window->className != "CMainFrame") continue;
        const std::string surface = SurfaceOf(t, c);
        if (!surfaces.count(surface)) continue;
        Button b{surface, ButtonName(c), c.className, c.command, c.enabled, ""};
        const bool seen = std::any_of(out.begin(), out.end(), [&](const Button& o) {
            return o.surface == b.surface && o.name == b.name && o.command == b.command &&
                   o.className == b.className;
        });
        if (!seen) out.push_back(b);
    }
    return out;
}

// The enabled state of every button, as the user reads it.
std::vector<std::string> ButtonStates(const Tree& t, const std::set<std::string>& surfaces) {
    std::vector<std::string> out;
    for (const Button& b : ListButtons(t, surfaces))
        out.push_back(b.surface + b.name + (b.enabled ? " on" : " off"));
    return out;
}

// Where the pointer rests between clicks: the window manager's title bar above the frame, so
// that no button shows its hover picture or its tip in a look.
kavel_test::Point Parking(const Control& frame) {
    return {frame.rect.x + frame.rect.w / 3, frame.rect.y - 8};
}

// Clicks the button with the pointer parked before and after, and judges what it did; "" for
// nothing.
std::string ClickAndJudge(Journey& journey, const Control& frame, const Control& found,
                          const std::set<std::string>& surfaces) {
    journey.move(Parking(frame));
    const State before = Look(journey, frame);
    const std::vector<std::string> statesBefore = ButtonStates(journey.look(), surfaces);
    journey.click(found);
    journey.move(Parking(frame));
    std::string effect;
    // A button may take a moment to act on a busy machine.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8 * Journey::slow());
    while (effect.empty() && std::chrono::steady_clock::now() < end) {
        if (!journey.running()) {
            effect = "the program ended";
            break;
        }
        const std::optional<Tree> t = journey.tree();
        if (t && (!t->modal.empty() || !t->popup.empty())) {
            effect = !t->modal.empty() ? "a dialog" : "a menu";
            break;
        }
        State after = Look(journey, frame);
        // A button that takes the keyboard focus as it is clicked does no more by that.
        if (after.focus == found.id) after.focus = before.focus;
        effect = Difference(before, after);
        if (effect.empty() && t && ButtonStates(*t, surfaces) != statesBefore)
            effect = "the buttons' states";
    }
    return effect;
}

// Clicks each enabled button of the surfaces and judges it; the buttons with their effects.
std::vector<Button> WalkButtons(Journey& journey, const std::function<void(Journey&)>& prepare,
                                const std::string& context, const std::set<std::string>& surfaces,
                                std::ostringstream& table) {
    prepare(journey);
    Control frame = journey.waitMainWindow();
    std::vector<Button> buttons = ListButtons(journey.look(), surfaces);
    const auto afresh = [&] {
        if (journey.running())
            Restart(journey);
        else
            journey.startReturning();
        prepare(journey);
        frame = journey.waitMainWindow();
    };
    for (Button& button : buttons) {
        if (!button.enabled) continue;
        // The button as it is now; one that an earlier button took away is looked for again
        // in a fresh start.
        std::optional<Control> found;
        for (int attempt = 0; attempt < 2 && !(found && found->enabled); ++attempt) {
            if (attempt > 0 || !journey.running()) afresh();
            // A fresh start's Toolbox may take a moment to follow the pen chosen.
            const auto end = std::chrono::steady_clock::now() +
                             std::chrono::seconds(attempt > 0 ? 5 * Journey::slow() : 0);
            do {
                const Tree t = journey.look();
                if (const Control* c =
                        t.first([&](const Control& c) { return SameButton(t, c, button); }))
                    found = *c;
            } while (!(found && found->enabled) && std::chrono::steady_clock::now() < end);
        }
        if (!found) {
            button.effect = "";
            continue;
        }
        if (!found->enabled) {
            button.effect = "disabled when run";
            continue;
        }
        // What is open before, to put back after.
        std::set<std::string> windows;
        const Tree start = journey.look();
        for (const Control* w : start.windows())
            if (!w->rect.empty() && !w->is("QToolTip")) windows.insert(w->id);
        const int tabs = TabCount(start);
        std::string effect = ClickAndJudge(journey, frame, *found, surfaces);
        // One of a row of choices (a mode, a pen) that is already chosen does nothing: chosen
        // again after its neighbour, it must act.
        if (effect.empty() && journey.running() &&
            (found->className == "CNoteEditModeButton" || found->className == "CNotePenButton")) {
            const Tree t = journey.look();
            const Control* other = t.first([&](const Control& c) {
                return IsButton(c) && c.enabled && c.className == found->className &&
                       c.parent == found->parent && c.id != found->id;
            });
            if (other) {
                journey.click(*other);
                CloseAll(journey, windows);
                const Tree again = journey.look();
                if (const Control* c = again.first(
                        [&](const Control& c) { return SameButton(again, c, button); })) {
                    const std::string next = ClickAndJudge(journey, frame, *c, surfaces);
                    if (!next.empty()) effect = "already chosen; after another, " + next;
                }
            }
        }
        button.effect = effect;
        if (!journey.running()) continue;
        CloseAll(journey, windows);
        // A button that changed the notes open leaves the next ones another context: they
        // start afresh.
        if (TabCount(journey.look()) != tabs) afresh();
    }
    table << "\n" << context << ":\n";
    for (const Button& b : buttons)
        table << "  " << b.surface << " > " << b.name << " | "
              << (b.enabled ? "enabled" : "disabled") << " | " << b.effect << "\n";
    return buttons;
}

// The walk of the buttons of one context: every enabled one has an effect; the table goes to
// the output.
void ExpectEveryEnabledButtonActs(const std::function<void(Journey&)>& prepare,
                                  const std::string& context, const std::set<std::string>& surfaces,
                                  int atLeast, const std::map<std::string, int>& enabled = {}) {
    Journey journey;
    journey.passFirstStart();
    std::ostringstream table;
    const std::vector<Button> buttons = WalkButtons(journey, prepare, context, surfaces, table);
    std::printf("%s\n", table.str().c_str());
    ::testing::Test::RecordProperty("buttons", table.str());
    int run = 0;
    for (const Button& b : buttons) {
        if (!b.enabled) continue;
        ++run;
        EXPECT_FALSE(b.effect.empty())
            << b.surface << " > " << b.name << " is enabled " << context << " and does nothing";
        EXPECT_NE(b.effect, "disabled when run")
            << b.surface << " > " << b.name << " is shown enabled " << context
            << " and is not when clicked in a fresh start";
    }
    EXPECT_GE(run, atLeast) << "the walk clicked too few buttons to judge them";
    // The buttons (by name) offered enabled in this context, and how many of each name.
    for (const auto& [name, count] : enabled) {
        const auto offered = std::count_if(buttons.begin(), buttons.end(), [&](const Button& b) {
            return b.name == name && b.enabled;
        });
        EXPECT_EQ(offered, count) << "\"" << name << "\" enabled " << context;
    }
    if (journey.running()) Restart(journey);
    EXPECT_EQ(journey.exitProgram(), 0);
}

TEST(CommandWalkJourney, EveryEnabledButtonOfTheToolBarAndTheNoteWindowActs) {
    ExpectEveryEnabledButtonActs(
        [](Journey& journey) {
            const Control canvas = journey.newNote();
            // The pen chosen last is kept from start to start: the walk starts with the first.
            journey.clickButton("Handwriting mode");
            journey.clickButton("Fountain pen");
            journey.drag(canvas.rect.at(0.3, 0.3), canvas.rect.at(0.6, 0.35));
            journey.waitStill(canvas.rect);
        },
        "with a note open after a stroke", {"tool bar", "note window"}, 6);
}

// The Toolbox's colour swatches that can be chosen.
int ColoursOffered(const Tree& t) {
    int offered = 0;
    for (const Control& c : t.widgets)
        if (c.className == "CPaletteColorButton" && c.visible && !c.rect.empty() && c.enabled)
            ++offered;
    return offered;
}

// A new note after a stroke of the fountain pen. The pen chosen last is kept from start to start,
// and the correction pen (which the walk chooses) paints with the page's colour and offers no
// colours: each start chooses the fountain pen, whose colours the Toolbox then offers.
void NoteWithAStrokeOfAPenWithColours(Journey& journey) {
    const Control canvas = journey.newNote();
    journey.clickButton("Handwriting mode");
    journey.clickButton("Fountain pen");
    journey.waitFor([](const Tree& t) { return ColoursOffered(t) > 0; },
                    "the fountain pen's colours offered");
    journey.drag(canvas.rect.at(0.3, 0.3), canvas.rect.at(0.6, 0.35));
    journey.waitStill(canvas.rect);
}

TEST(CommandWalkJourney, EveryEnabledButtonOfTheToolboxAndTheStatusBarActs) {
    // Each pen and each mode is offered, Redo is not (nothing undone), every colour of the
    // palette's page can be chosen for the fountain pen, and side by side needs a second note.
    ExpectEveryEnabledButtonActs(NoteWithAStrokeOfAPenWithColours,
                                 "in the Toolbox and the status bar after a stroke",
                                 {"Toolbox", "status bar"}, 20,
                                 {{"Handwriting mode", 1},
                                  {"Text mode", 1},
                                  {"Eraser mode", 1},
                                  {"Selection mode", 1},
                                  {"Fountain pen", 1},
                                  {"Calligraphy pen", 1},
                                  {"Pen", 1},
                                  {"Pencil", 1},
                                  {"Highlighter pen", 1},
                                  {"Calligraphy brush", 1},
                                  {"Correction pen", 1},
                                  {"Undo", 1},
                                  {"Redo", 0},
                                  {"Insert", 1},
                                  {"Color", 14},
                                  {"Add tags", 1},
                                  {"Zoom out", 1},
                                  {"Fit to window", 1},
                                  {"View Side by Side", 0}});
}

// A new note with a text box typed on it between two strokes across its end (one drawn before
// it, one after, so that a change of its order shows), saved, and the box selected as a user
// selects it: the selection mode and a click on its text.
void NoteWithASelectedTextBox(Journey& journey) {
    const Control canvas = journey.newNote();
    journey.clickButton("Handwriting mode");
    journey.clickButton("Fountain pen");
    journey.drag(canvas.rect.at(0.36, 0.26), canvas.rect.at(0.36, 0.34));
    journey.clickButton("Text mode");
    journey.waitStill(canvas.rect);
    journey.click(canvas.rect.at(0.3, 0.3));
    journey.waitStill(canvas.rect);
    journey.type("Hello box Hello box");
    journey.waitStill(canvas.rect);
    journey.key("Escape");
    journey.clickButton("Handwriting mode");
    journey.waitStill(canvas.rect);
    journey.drag(canvas.rect.at(0.4, 0.26), canvas.rect.at(0.4, 0.34));
    journey.waitStill(canvas.rect);
    journey.saveNote();
    journey.clickButton("Selection mode");
    const Image plain = journey.waitStill(canvas.rect);
    journey.click(canvas.rect.at(0.31, 0.3));
    // The selection frame shows round the box.
    journey.waitFor(
        [&](const Tree&) { return journey.screenshot(canvas.rect).countDifferent(plain) > 200; },
        "the text box's selection frame");
    journey.waitStill(canvas.rect);
}

TEST(CommandWalkJourney, WithATextBoxSelectedEveryEnabledCommandActs) {
    // The Edit menu acts on the selection (the other menus are walked with a note open): each
    // entry starts from the box selected.
    WalkOptions options;
    options.freshEach = true;
    options.menus = {"Edit"};
    ExpectEveryEnabledCommandActs(NoteWithASelectedTextBox, "with a text box selected", {}, 5,
                                  options);
}

// Each entry of an object's menu from the object as it was.
WalkOptions EachFromTheObject() {
    WalkOptions options;
    options.freshEach = true;
    return options;
}

// Chooses the pen colour of the Toolbox's palette button with the command.
void ChooseColour(Journey& journey, int command) {
    journey.click(journey.waitControl(
        [&](const Control& c) {
            return c.className == "CPaletteColorButton" && c.command == command;
        },
        "the palette's colour " + std::to_string(command)));
}

// A new note, saved, with a black stroke between a green one below it and a red one above it,
// crossing both, so that a change of its order shows; the black one selected with the lasso
// (its menu closed).
void NoteWithASelectedStrokeBetweenTwo(Journey& journey) {
    const Control canvas = journey.newNote();
    journey.clickButton("Handwriting mode");
    journey.clickButton("Fountain pen");
    ChooseColour(journey, 1310);
    journey.drag(canvas.rect.at(0.4, 0.2), canvas.rect.at(0.4, 0.45));
    ChooseColour(journey, 1308);
    journey.drag(canvas.rect.at(0.3, 0.325), canvas.rect.at(0.6, 0.325));
    ChooseColour(journey, 1315);
    journey.drag(canvas.rect.at(0.5, 0.2), canvas.rect.at(0.5, 0.45));
    ChooseColour(journey, 1308);
    journey.waitStill(canvas.rect);
    journey.saveNote();
    journey.clickButton("Selection mode");
    journey.waitStill(canvas.rect);
}

// The black stroke selected afresh with the lasso, as a user selects it; the selection's menu
// that the lasso's end shows.
Control LassoedStrokesMenu(Journey& journey) {
    const Control canvas = journey.waitCanvas();
    // A click on the empty page drops what is selected.
    journey.click(canvas.rect.at(0.8, 0.8));
    journey.waitStill(canvas.rect);
    // The lasso holds the black stroke whole and neither of the others.
    const kavel_test::Point a = canvas.rect.at(0.3, 0.325), b = canvas.rect.at(0.6, 0.325);
    const int l = a.x - 25, r = b.x + 25, t = a.y - 20, bottom = b.y + 20;
    std::vector<kavel_test::Point> lasso;
    for (int i = 0; i <= 10; ++i) lasso.push_back({l + (r - l) * i / 10, t});
    for (int i = 1; i <= 4; ++i) lasso.push_back({r, t + (bottom - t) * i / 4});
    for (int i = 1; i <= 10; ++i) lasso.push_back({r - (r - l) * i / 10, bottom});
    for (int i = 1; i <= 4; ++i) lasso.push_back({l, bottom - (bottom - t) * i / 4});
    journey.stroke(lasso);
    return journey.waitControl(
        [](const Control& c) { return c.is("QMenu") && c.item("Properties"); },
        "the selection's menu");
}

TEST(CommandWalkJourney, EveryEnabledEntryOfASelectedStrokesMenuActs) {
    ExpectEveryEnabledCommandActs(NoteWithASelectedStrokeBetweenTwo,
                                  "in the menu of a selected stroke", LassoedStrokesMenu, 4,
                                  EachFromTheObject());
}

// What a user sees of a Copy of an object: clicked off the object, the page menu offers Paste,
// and Paste puts a copy on the page.
std::string PastedFromThePageMenu(Journey& journey) {
    const Control canvas = journey.waitCanvas();
    journey.click(canvas.rect.at(0.8, 0.8));
    const Image plain = journey.waitStill(canvas.rect);
    const Control menu = journey.openPageMenu(canvas);
    const Item* paste = menu.item("Paste");
    if (paste == nullptr || !paste->enabled) {
        CloseAll(journey, {});
        return "";
    }
    journey.click(*paste, menu);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8 * Journey::slow());
    while (std::chrono::steady_clock::now() < end) {
        const std::optional<Tree> t = journey.tree();
        const bool menuShows = t && t->first([&](const Control& c) {
            return c.id == menu.id && c.visible && !c.rect.empty();
        });
        if (!menuShows && journey.screenshot(canvas.rect).countDifferent(plain) > 200)
            return "pasted from the page menu";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

// An object's menu as a user opens it in the selection mode: a click off it drops what is
// selected, a click on it selects it (its frame shows), a right click on it shows its menu.
Control ObjectMenuAt(Journey& journey, const Control& canvas, kavel_test::Point at,
                     const std::string& what) {
    const Image plain = journey.screenshot(canvas.rect);
    journey.click(at);
    journey.waitChanged(canvas.rect, plain, 200, "the selection frame of " + what);
    journey.waitStill(canvas.rect);
    journey.click(at, 3);
    return journey.waitControl(
        [](const Control& c) { return c.is("QMenu") && c.visible && c.item("Properties"); },
        "the menu of " + what);
}

// The selected text box's menu (its text at the left of the page's upper part).
Control SelectedTextBoxMenu(Journey& journey) {
    const Control canvas = journey.waitCanvas();
    CloseAll(journey, {});
    journey.click(canvas.rect.at(0.8, 0.8));
    journey.waitStill(canvas.rect);
    return ObjectMenuAt(journey, canvas, canvas.rect.at(0.31, 0.3), "the text box");
}

TEST(CommandWalkJourney, EveryEnabledEntryOfASelectedTextBoxsMenuActs) {
    WalkOptions options = EachFromTheObject();
    options.pasted = PastedFromThePageMenu;
    options.enabled = {"Copy", "Cut", "Delete", "Bring to front", "Send to back", "Properties"};
    ExpectEveryEnabledCommandActs(NoteWithASelectedTextBox, "in the menu of a selected text box",
                                  SelectedTextBoxMenu, 4, options);
}

constexpr uint32_t kPictureRed = 0xE02020;

// The middle of the pixels of about the colour in the image (screen coordinates); none when
// there are fewer than the count.
std::optional<kavel_test::Point> MiddleOf(const Image& image, uint32_t rgb, int atLeast) {
    long long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (kavel_test::SameColour(image.at(x, y), rgb, 40)) {
                sx += x;
                sy += y;
                ++n;
            }
    if (n < atLeast) return std::nullopt;
    return kavel_test::Point{image.origin.x + static_cast<int>(sx / n),
                             image.origin.y + static_cast<int>(sy / n)};
}

// A new note, saved, with a red picture (a PNG the test makes) inserted from the Toolbox's
// Insert > Image > Image and its file chosen, between two strokes across it (one drawn before
// it, one after, so that a change of its order shows), in the selection mode.
void NoteWithAPictureBetweenTwoStrokes(Journey& journey) {
    const std::string picture = journey.profile().home() + "/red.png";
    {
        QImage red(200, 120, QImage::Format_RGB32);
        red.fill(QColor(0xE0, 0x20, 0x20));
        ASSERT_TRUE(red.save(QString::fromStdString(picture), "PNG"));
    }
    const Control canvas = journey.newNote();
    journey.clickButton("Handwriting mode");
    journey.clickButton("Fountain pen");
    journey.drag(canvas.rect.at(0.45, 0.3), canvas.rect.at(0.45, 0.7));
    journey.waitStill(canvas.rect);
    note_steps::InsertPicture(journey, picture);
    journey.waitFor(
        [&](const Tree&) {
            return journey.screenshot(canvas.rect).countColour(kPictureRed, 40) > 2000;
        },
        "the picture on the page");
    // Escape closes the picture's menu, then its frame; a stroke then goes over the picture.
    CloseAll(journey, {});
    journey.key("Escape");
    journey.clickButton("Handwriting mode");
    const auto dark = [&] {
        return journey.screenshot(canvas.rect).count([](uint32_t rgb) {
            return ((rgb >> 16) & 0xFF) < 90 && ((rgb >> 8) & 0xFF) < 90 && (rgb & 0xFF) < 90;
        });
    };
    journey.waitStill(canvas.rect);
    const int ink = dark();
    journey.drag(canvas.rect.at(0.55, 0.3), canvas.rect.at(0.55, 0.7));
    journey.waitFor([&](const Tree&) { return dark() > ink + 100; }, "the second stroke drawn");
    journey.waitStill(canvas.rect);
    journey.save("picture-between-strokes");
    journey.saveNote();
    journey.clickButton("Selection mode");
    journey.waitStill(canvas.rect);
}

// The selected picture's menu: off the picture, then a click on it in the selection mode.
Control SelectedPictureMenu(Journey& journey) {
    const Control canvas = journey.waitCanvas();
    CloseAll(journey, {});
    journey.click(canvas.rect.at(0.95, 0.95));
    const Image page = journey.waitStill(canvas.rect);
    const std::optional<kavel_test::Point> middle = MiddleOf(page, kPictureRed, 2000);
    if (!middle) {
        ADD_FAILURE() << "the picture is not on the page";
        return {};
    }
    return ObjectMenuAt(journey, canvas, *middle, "the picture");
}

TEST(CommandWalkJourney, EveryEnabledEntryOfASelectedPicturesMenuActs) {
    WalkOptions options = EachFromTheObject();
    options.pasted = PastedFromThePageMenu;
    options.enabled = {"Copy", "Cut", "Delete", "Bring to front", "Send to back", "Properties"};
    ExpectEveryEnabledCommandActs(NoteWithAPictureBetweenTwoStrokes,
                                  "in the menu of a selected picture", SelectedPictureMenu, 4,
                                  options);
}

// Every entry of the My menu put in its row, as a user puts them: Tools > My menu, each
// available entry chosen and ">>", then OK. The row keeps them from start to start.
void FillMyMenu(Journey& journey) {
    journey.menu({"Tools", "My menu"});
    const Control dialog = journey.waitModal();
    for (int added = 0; added < 20; ++added) {
        const Tree t = journey.look();
        const Control* left = t.first([&](const Control& c) {
            return c.window == dialog.id && c.className == "CMyMenuLeftListCtrl";
        });
        ASSERT_NE(left, nullptr) << "the dialog's list of available entries";
        const Item* entry = nullptr;
        for (const Item& i : left->items)
            if (i.label() != "Separator" && !i.rect.empty() &&
                i.rect.y + i.rect.h <= left->rect.y + left->rect.h) {
                entry = &i;
                break;
            }
        if (entry == nullptr) break;
        const size_t count = left->items.size();
        journey.click(*entry, *left);
        journey.clickButton(">>", dialog.id);
        journey.waitControl(
            [&](const Control& c) {
                return c.window == dialog.id && c.className == "CMyMenuLeftListCtrl" &&
                       c.items.size() < count;
            },
            "the entry taken into the row");
    }
    journey.clickButton("OK", dialog.id);
    journey.waitNone([&](const Control& c) { return c.id == dialog.id; }, "the dialog closed");
}

// A note open after a stroke, with every My menu entry in the row (more than it has room for).
void NoteWithAFullMyMenu(Journey& journey) {
    FillMyMenu(journey);
    const Control canvas = journey.newNote();
    journey.drag(canvas.rect.at(0.3, 0.3), canvas.rect.at(0.6, 0.35));
    journey.waitStill(canvas.rect);
}

TEST(CommandWalkJourney, EveryEnabledButtonOfTheMyMenuRowActs) {
    ExpectEveryEnabledButtonActs(NoteWithAFullMyMenu, "in the My menu row with a note open",
                                 {"My menu"}, 4);
}

// The My menu's pop-up of the entries its row has no room for: its "more" button.
Control MyMenuMore(Journey& journey) {
    journey.click(journey.waitControl(
        [](const Control& c) { return c.command == 33008 && c.enabled && !c.rect.empty(); },
        "the My menu's more button"));
    return journey.waitControl(
        [](const Control& c) { return c.is("QMenu") && c.visible && !c.items.empty(); },
        "the My menu's pop-up");
}

TEST(CommandWalkJourney, EveryEnabledEntryOfTheMyMenusPopUpActs) {
    ExpectEveryEnabledCommandActs(NoteWithAFullMyMenu, "in the My menu's pop-up with a note open",
                                  MyMenuMore, 2);
}

}  // namespace command_walk
