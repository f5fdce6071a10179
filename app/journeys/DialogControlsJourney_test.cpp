// Every dialog the menus open, opened as a user opens it: each control the dialog is made of is
// shown, inside its window, with room for its text. One table row a dialog: how it is reached,
// the controls it shows (by their label, or by their kind where they have none) and how it is
// left.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavel_test/Journey.h"

namespace dialog_controls_journey {

using kavel_test::Control;
using kavel_test::Journey;
using kavel_test::Rect;
using kavel_test::Tree;

// A control of the dialog: its label as the user reads it, or (class set) a control of that
// class, the count-th of them.
struct Wanted {
    std::string label;
    std::string className;
    int count = 1;
};

Wanted L(const std::string& label) {
    return {label, "", 1};
}
Wanted C(const std::string& className, int count = 1) {
    return {"", className, count};
}

struct Row {
    const char* name;
    bool withNote;
    std::vector<std::string> menu;
    std::string title;
    std::vector<Wanted> controls;
    // The Options dialog's pages: each tab, then the controls its page shows.
    std::vector<std::pair<std::string, std::vector<Wanted>>> pages;
    std::string close;  // empty: Escape closes it
    // Buttons answered first, each on the window then modal (a question leading to the dialog).
    std::vector<std::string> through;
};

bool Inside(const Rect& inner, const Rect& outer) {
    return !inner.empty() && inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.w <= outer.x + outer.w && inner.y + inner.h <= outer.y + outer.h;
}

// Waits until the dialog shows every wanted control; fails naming the ones it does not.
void ExpectControls(Journey& journey, const Control& dialog, const std::vector<Wanted>& wanted,
                    const std::string& what) {
    std::vector<std::string> missing;
    const auto shown = [&](const Tree& t, const Wanted& w) {
        int found = 0;
        for (const Control* c : t.all([&](const Control& c) {
                 return c.window == dialog.id && !c.isWindow() && c.visible;
             })) {
            const bool match = w.className.empty() ? c->label() == w.label : c->is(w.className);
            if (!match || !Inside(c->rect, dialog.rect)) continue;
            // A text shown is shown whole.
            if (c->fits.has_value() && !*c->fits) continue;
            ++found;
        }
        return found >= w.count;
    };
    const auto all = [&](const Tree& t) {
        missing.clear();
        for (const Wanted& w : wanted)
            if (!shown(t, w)) missing.push_back(w.className.empty() ? w.label : w.className);
        return missing.empty();
    };
    try {
        journey.waitFor(all, what + ": every control shown");
    } catch (...) {
        std::string list;
        for (const std::string& m : missing) list += " \"" + m + "\"";
        ADD_FAILURE() << what << " does not show:" << list;
        throw;
    }
    // The rows its lists and trees show have room for their whole texts.
    if (const auto tree = journey.tree()) {
        for (const Control* c : tree->all([&](const Control& c) {
                 return c.window == dialog.id && !c.isWindow() && c.visible &&
                        c.is("QAbstractItemView");
             })) {
            for (const kavel_test::Item& item : c->items) {
                if (!item.visible) continue;
                EXPECT_TRUE(item.fits) << what << ": the row \"" << item.text << "\" of "
                                       << c->className << " " << c->name << " is cut";
            }
        }
    }
}

void Open(Journey& journey, const std::vector<std::string>& path) {
    switch (path.size()) {
        case 2:
            journey.menu({path[0], path[1]});
            break;
        case 3:
            journey.menu({path[0], path[1], path[2]});
            break;
        default:
            FAIL() << "a menu path of " << path.size();
    }
}

TEST(DialogControlsJourney, EveryDialogOfTheMenusShowsEachOfItsControls) {
    const std::vector<Row> rows = {
        {"About",
         false,
         {"Help", "About"},
         "",
         {L("OK"), C("QPlainTextEdit"), C("QLabel")},
         {},
         "OK",
         {}},
        {"My menu",
         false,
         {"Tools", "My menu"},
         "Customize My Menu",
         {L("Available menu items"), L("My menu"), L(">>"), L("<<"), L("∧"), L("∨"), L("OK"),
          L("Cancel"), C("QAbstractItemView", 2)},
         {},
         "Cancel",
         {}},
        {"Options",
         false,
         {"Tools", "Options"},
         "Options",
         {L("OK"), L("Cancel"), L("Apply"), C("QTabBar")},
         {{"General", {C("QCheckBox", 2), C("QLineEdit"), L("Change...")}},
          {"Sync", {L("Change"), L("None (use local drive only)"), C("QComboBox")}},
          {"Note", {C("QComboBox")}}},
         "Cancel",
         {}},
        {"Sync, not set up",
         false,
         {"Tools", "Sync"},
         "",
         {L("Sync settings"), L("Cancel"), C("QLabel")},
         {},
         "Cancel",
         {}},
        {"Sync settings, the service chooser",
         false,
         {"Tools", "Sync"},
         "Change Sync Server",
         {L("Use local drive only"), L("Velmora account"), L("Evernote"), L("OK"), L("Cancel"),
          C("QRadioButton", 3)},
         {},
         "Cancel",
         {"Sync settings"}},
        {"Change default cover",
         false,
         {"Tools", "Change default cover"},
         "Change default cover",
         {C("QLabel"), C("CCoverGroupListCtrl"), L("OK"), L("Cancel")},
         {},
         "Cancel",
         {}},
        {"Change default template",
         false,
         {"Tools", "Change default template"},
         "Change Default Template",
         {C("QLabel"), C("CTemplateGroupList"), L("OK"), L("Cancel")},
         {},
         "Cancel",
         {}},
        {"Download background images, no server",
         false,
         {"Tools", "Download background images"},
         "",
         {L("Close"), C("QLabel")},
         {},
         "Close",
         {}},
        {"Zoom to",
         true,
         {"View", "Zoom to..."},
         "Zoom to",
         {L("Fit to window"), L("400%"), L("200%"), L("100%"), L("50%"), L("10%"), L("Percent"),
          L("%"), C("QSpinBox"), L("OK"), L("Cancel")},
         {},
         "Cancel",
         {}},
        {"Print preview",
         true,
         {"File", "Print preview"},
         "Print preview",
         {C("QAbstractButton", 5), C("QLineEdit"), L("/ 1"), C("CNotePrintPreviewGridview")},
         {},
         "",
         {}},
    };
    Journey journey;
    journey.passFirstStart();
    bool noteOpen = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.withNote && !noteOpen) {
            journey.newNote();
            noteOpen = true;
        }
        Open(journey, row.menu);
        for (const std::string& button : row.through) {
            journey.waitModal();
            journey.answer(button);
        }
        const Control dialog = journey.waitModal();
        if (!row.title.empty()) {
            EXPECT_EQ(dialog.title, row.title);
        }
        ExpectControls(journey, dialog, row.controls, row.name);
        for (const auto& [tab, controls] : row.pages) {
            const Control tabs = journey.waitControl(
                [&](const Control& c) { return c.window == dialog.id && c.is("QTabBar"); },
                "the tabs");
            ASSERT_NE(tabs.item(tab), nullptr) << tab;
            journey.click(*tabs.item(tab), tabs);
            journey.waitControl(
                [&](const Control& c) {
                    const kavel_test::Item* i = c.id == tabs.id ? c.item(tab) : nullptr;
                    return i && i->current;
                },
                "the page " + tab);
            ExpectControls(journey, dialog, controls, std::string(row.name) + " > " + tab);
        }
        if (row.close.empty()) {
            // A dialog without a closing button: its close key.
            journey.key("Escape");
        } else {
            journey.answer(row.close);
        }
        journey.waitNone([&](const Control& c) { return c.id == dialog.id; },
                         std::string(row.name) + " to close");
    }
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace dialog_controls_journey
