// New notes that were never saved, closed every way a user closes them: the tab's close button,
// "No" at the save question after a stroke, File > Close all, File > Exit and a termination
// signal; with one, two and ten such notes open. The program goes on (or ends with 0), and the
// notes' files and library rows are gone.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kavel_test/Journey.h"

namespace {

using kavel_test::Control;
using kavel_test::Journey;
using kavel_test::Tree;

// The note files in the library folder (its top level, where new notes go).
std::vector<std::string> NoteFiles(const Journey& journey) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(journey.libraryFolder(), ec))
        if (entry.path().extension() == ".kvx") names.push_back(entry.path().filename());
    return names;
}

// The live note rows of the library database.
std::string NoteRows(const Journey& journey) {
    const auto rows =
        journey.query("SELECT count(*) FROM Files WHERE IsFolder = 0 AND deleted = 0");
    return rows.empty() || rows[0].empty() ? std::string("?") : rows[0][0];
}

// The note tabs the main window shows.
int NoteTabs(const Tree& tree) {
    const Control* tabs = tree.first([](const Control& c) { return c.className == "QTabBar"; });
    return tabs == nullptr ? 0 : static_cast<int>(tabs->items.size());
}

// The current tab's own close button (the tab bar scrolls the others away), waited for.
Control CurrentTabCloseButton(Journey& journey) {
    Control close;
    journey.waitFor(
        [&close](const Tree& t) {
            const Control* tabs =
                t.first([](const Control& c) { return c.className == "QTabBar"; });
            if (tabs == nullptr) return false;
            for (const auto& item : tabs->items) {
                if (!item.current) continue;
                const Control* button = t.first([&item](const Control& c) {
                    return c.className == "CloseButton" && c.enabled && !c.rect.empty() &&
                           item.rect.contains(c.rect.center());
                });
                if (button != nullptr) close = *button;
                return button != nullptr;
            }
            return false;
        },
        "the current tab's close button");
    return close;
}

// File > New > Note, count times: each opens a tab with its canvas.
void NewNotes(Journey& journey, int count) {
    for (int i = 1; i <= count; ++i) {
        journey.menu({"File", "New", "Note"});
        journey.waitFor([i](const Tree& t) { return NoteTabs(t) == i; },
                        std::to_string(i) + " note tabs");
        journey.waitCanvas();
    }
    ASSERT_EQ(NoteFiles(journey).size(), static_cast<size_t>(count));
    ASSERT_EQ(NoteRows(journey), std::to_string(count));
}

// The program still runs and shows its library with no note open.
void ExpectRunningWithoutNotes(Journey& journey, const std::string& what) {
    EXPECT_TRUE(journey.running()) << what << ": " << journey.output();
    if (!journey.running()) return;
    journey.waitFor([](const Tree& t) { return NoteTabs(t) == 0; }, what + ": no note tab");
    journey.waitLibrary();
}

// The never-saved notes are gone from the folder and the database.
void ExpectNotesGone(const Journey& journey, const std::string& what) {
    EXPECT_TRUE(NoteFiles(journey).empty()) << what;
    EXPECT_EQ(NoteRows(journey), "0") << what;
}

// Ends the program with File > Exit: it ends with 0.
void ExitWithZero(Journey& journey, const std::string& what) {
    journey.menu({"File", "Exit"});
    EXPECT_EQ(journey.waitExit(), 0) << what << ": " << journey.output();
}

// Each tab's own close button, clicked until no note is open.
TEST(CloseJourney, TheTabsCloseButtonClosesNewNotes) {
    Journey journey;
    journey.passFirstStart();
    for (int count : {1, 2, 10}) {
        const std::string what = std::to_string(count) + " notes by their tabs";
        NewNotes(journey, count);
        for (int left = count; left > 0; --left) {
            const Control close = CurrentTabCloseButton(journey);
            journey.click(close);
            journey.waitFor([left](const Tree& t) { return NoteTabs(t) == left - 1; },
                            what + ": a tab fewer");
        }
        ExpectRunningWithoutNotes(journey, what);
        ExpectNotesGone(journey, what);
    }
    ExitWithZero(journey, "exit after the tabs");
    ExpectNotesGone(journey, "after the exit");
}

// A stroke changes the note; its tab's close button asks to save, and "No" drops it: with one,
// two and ten such notes open.
TEST(CloseJourney, NoAtTheSaveQuestionDropsANewNoteWithAStroke) {
    Journey journey;
    journey.passFirstStart();
    for (int count : {1, 2, 10}) {
        const std::string what = std::to_string(count) + " changed notes answered No";
        NewNotes(journey, count);
        for (int left = count; left > 0; --left) {
            const Control canvas = journey.waitCanvas();
            journey.drag(canvas.rect.at(0.3, 0.3), canvas.rect.at(0.6, 0.4));
            journey.waitFor(
                [](const Tree& t) {
                    const Control* tabs =
                        t.first([](const Control& c) { return c.className == "QTabBar"; });
                    if (tabs == nullptr) return false;
                    for (const auto& item : tabs->items)
                        if (item.current) return item.text.find('*') != std::string::npos;
                    return false;
                },
                what + ": the tab shows the change");
            // The note the question is about, as its tab names it ("Note_301226.kvx*").
            const Tree shown = journey.look();
            const Control* tabs =
                shown.first([](const Control& c) { return c.className == "QTabBar"; });
            ASSERT_NE(tabs, nullptr);
            std::string tab;
            for (const auto& item : tabs->items)
                if (item.current) tab = item.text;
            const std::string note = tab.substr(0, tab.find(".kvx"));
            ASSERT_FALSE(note.empty()) << tab;
            const Control close = CurrentTabCloseButton(journey);
            journey.click(close);
            const Control question = journey.waitModal();
            const std::string texts = journey.answer("No");
            EXPECT_NE(texts.find("Do you want to save changes to \"" + note + "\"?"),
                      std::string::npos)
                << texts;
            journey.waitFor([left](const Tree& t) { return NoteTabs(t) == left - 1; },
                            what + ": a tab fewer");
        }
        ExpectRunningWithoutNotes(journey, what);
        ExpectNotesGone(journey, what);
    }
    ExitWithZero(journey, "exit after No");
}

// File > Close all with one, two and ten new notes open.
TEST(CloseJourney, CloseAllClosesNewNotes) {
    Journey journey;
    journey.passFirstStart();
    for (int count : {1, 2, 10}) {
        const std::string what = std::to_string(count) + " notes by Close all";
        NewNotes(journey, count);
        journey.menu({"File", "Close all"});
        ExpectRunningWithoutNotes(journey, what);
        ExpectNotesGone(journey, what);
    }
    ExitWithZero(journey, "exit after Close all");
}

// File > Exit with one, two and ten new notes open (each a fresh profile): the program ends
// with 0 and the notes go.
TEST(CloseJourney, ExitWithNewNotesOpenEndsWithZero) {
    for (int count : {1, 2, 10}) {
        const std::string what = std::to_string(count) + " notes open at Exit";
        Journey journey;
        journey.passFirstStart();
        NewNotes(journey, count);
        ExitWithZero(journey, what);
        ExpectNotesGone(journey, what);
    }
}

// A termination signal with new notes open: the program ends with 0 and the notes go.
TEST(CloseJourney, TerminationWithNewNotesOpenEndsWithZero) {
    for (int count : {1, 2, 10}) {
        const std::string what = std::to_string(count) + " notes open at SIGTERM";
        Journey journey;
        journey.passFirstStart();
        NewNotes(journey, count);
        ASSERT_TRUE(journey.program().signal(SIGTERM));
        EXPECT_EQ(journey.waitExit(), 0) << what << ": " << journey.output();
        ExpectNotesGone(journey, what);
    }
}

// File > Exit with another window of the program open over the main window (the help viewer):
// the program still ends with 0, and a start after it shows a window of its own.
TEST(CloseJourney, ExitEndsTheProgramWhileAnotherOfItsWindowsShows) {
    Journey journey;
    journey.passFirstStart();
    journey.menu({"Help", "Help"});
    journey.waitWindow("Kavel Help");
    ExitWithZero(journey, "exit with the help window open");
    // The next start is a program of its own: its window, and its own end.
    ASSERT_TRUE(journey.start());
    journey.waitMainWindow();
    journey.waitFor(
        [](const Tree& t) {
            return t.first([](const Control& c) { return c.className == "CFolderTreeCtrl"; }) !=
                   nullptr;
        },
        "the library of the next start");
    ASSERT_TRUE(journey.program().signal(SIGTERM));
    const int code = journey.waitExit();
    // A start still asking for the sync service counts as a start that did not finish.
    EXPECT_TRUE(code == 0 || code == 1) << code << ": " << journey.output();
}

}  // namespace
