// The program's shell as a user meets it: what the terminal shows, the command line, the keys
// the menus show, the sync choice kept, and the window and its panes where they were left.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "kavel_test/Files.h"
#include "kavel_test/Journey.h"

namespace {

using kavel_test::Control;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Point;
using kavel_test::Rect;
using kavel_test::Tree;

// Whether the output holds a glog information line ("I20261229 22:18:50.95 1234 file.cpp:1] ").
bool HasInformationLine(const std::string& text) {
    static const std::regex line("(^|\n)I[0-9]{8} [0-9:.]+ +[0-9]+ [^\n]*\\] ");
    return std::regex_search(text, line);
}

bool Overlap(const Rect& a, const Rect& b) {
    return !a.intersected(b).empty();
}

// The Toolbox as the probe shows it: the tool pane.
Control WaitToolbox(Journey& journey) {
    return journey.waitControl(
        [](const Control& c) { return c.is("CNoteToolPane") && c.visible && !c.rect.empty(); },
        "the Toolbox");
}

// The folder tree's row of the first note in the library.
const Item* NoteRow(const Control& folders) {
    for (const Item& item : folders.items)
        if (item.label().rfind("Note_", 0) == 0 && !item.rect.empty()) return &item;
    return nullptr;
}

Control WaitFolderTreeWithANote(Journey& journey) {
    return journey.waitControl(
        [](const Control& c) { return c.className == "CFolderTreeCtrl" && NoteRow(c) != nullptr; },
        "a note in the folder tree");
}

// A new note from the File menu, its canvas shown.
Control NewNote(Journey& journey) {
    journey.menu({"File", "New", "Note"});
    return journey.waitCanvas();
}

// The window manager's title bar of a client window: just above its client area.
Point TitleBar(const Rect& client) {
    return {client.x + client.w / 2, client.y - 8};
}

// A plain start as a user makes it shows no information line and no statement on the terminal,
// from the first start to the second; the local drive chosen at the first start is kept, so
// the second shows no sync chooser; a first run docks the Toolbox at the right, over neither
// the menus nor the page; Ctrl+I imports and Ctrl+E exports in the library.
TEST(ShellJourney, APlainStartIsQuietKeepsTheLocalDriveAndDocksTheToolbox) {
    Journey journey;
    journey.program().setVerbosity(-1);
    journey.passFirstStart();
    const Control frame = journey.waitMainWindow();

    NewNote(journey);
    WaitToolbox(journey);
    // The page and the Toolbox as they are laid out once the note has opened.
    journey.waitStill(frame.rect);
    const Control canvas = journey.waitCanvas();
    const Control toolbox = WaitToolbox(journey);
    const Control bar = journey.waitControl(
        [&](const Control& c) { return c.is("QMenuBar") && c.window == frame.id; }, "menu bar");
    EXPECT_EQ(toolbox.window, frame.id) << "the Toolbox floats";
    EXPECT_FALSE(Overlap(toolbox.rect, bar.rect));
    EXPECT_FALSE(Overlap(toolbox.rect, canvas.rect));
    EXPECT_GE(toolbox.rect.x, canvas.rect.x + canvas.rect.w - 1);
    EXPECT_LE(toolbox.rect.x + toolbox.rect.w, frame.rect.x + frame.rect.w);
    EXPECT_GT(toolbox.rect.x, frame.rect.x + frame.rect.w / 2);
    journey.save("toolbox");

    // In the library: Ctrl+I opens the import, Ctrl+E the export of the chosen note.
    Control folders = WaitFolderTreeWithANote(journey);
    journey.click(*NoteRow(folders), folders);
    journey.key("ctrl+i");
    const Control import = [&] {
        SCOPED_TRACE("Ctrl+I in the library");
        return journey.waitModal();
    }();
    EXPECT_EQ(import.title, "Import");
    journey.key("Escape");
    journey.waitFor([](const Tree& t) { return t.modal.empty(); }, "the import closed");
    folders = WaitFolderTreeWithANote(journey);
    journey.click(*NoteRow(folders), folders);
    journey.key("ctrl+e");
    // The export asks for the folder the pages go to.
    const Control exporting = [&] {
        SCOPED_TRACE("Ctrl+E in the library");
        return journey.waitModal();
    }();
    // Its instruction shows whole inside the dialog, under a short caption.
    EXPECT_EQ(exporting.title, "Export");
    const Control instruction = journey.waitControl(
        [&](const Control& c) {
            return c.window == exporting.id && c.name == "FolderInstruction" && c.visible;
        },
        "the folder chooser's instruction");
    EXPECT_EQ(instruction.text,
              "Select a folder. Each page in the note will be saved as a separate file in the "
              "selected folder.");
    EXPECT_TRUE(instruction.fits.value_or(false))
        << instruction.needW << "x" << instruction.needH << " in " << instruction.rect.w << "x"
        << instruction.rect.h;
    EXPECT_FALSE(instruction.rect.intersected(exporting.rect).empty());
    EXPECT_EQ(instruction.rect.intersected(exporting.rect).w, instruction.rect.w);
    journey.key("Escape");
    journey.waitFor([](const Tree& t) { return t.modal.empty(); }, "the export closed");

    journey.menu({"File", "Exit"});
    EXPECT_EQ(journey.waitExit(), 0);
    EXPECT_FALSE(HasInformationLine(journey.output())) << journey.output();
    EXPECT_EQ(journey.output().find("INSERT INTO"), std::string::npos) << journey.output();
    EXPECT_FALSE(kavel_test::Exists(journey.profile().stateHome() + "/Kavel/logs"));

    // The second start goes straight to the library: no sync chooser is shown.
    journey.startReturning();
    const std::optional<Tree> shown = journey.tree();
    ASSERT_TRUE(shown.has_value());
    for (const Control* w : shown->windows()) EXPECT_NE(w->title, "Select sync server");
    journey.menu({"File", "Exit"});
    EXPECT_EQ(journey.waitExit(), 0);
    EXPECT_FALSE(HasInformationLine(journey.output())) << journey.output();
}

// --help and --version answer and end, an option the program does not know gets the usage
// line; a note named after -v 1 opens, and its information lines show.
TEST(ShellJourney, TheCommandLineAnswersAndOpensTheNoteAfterItsOptions) {
    Journey journey;
    kavel_test::Program& program = journey.program();
    program.setVerbosity(-1);
    const struct {
        std::vector<std::string> args;
        int code;
        const char* shows;
    } lines[] = {
        {{"--help"}, 0, "Usage: kavel [-v N | --verbose] [--help] [--version] [note.kvx]\n"},
        {{"--version"}, 0, "Kavel "},
        {{"--colour"}, 2, "kavel: unknown option --colour\nUsage: kavel"},
    };
    for (const auto& line : lines) {
        ASSERT_TRUE(program.start(line.args));
        EXPECT_EQ(program.wait(60000), line.code) << program.output();
        // The window system may say something first (a refusal comes once Qt has read its own
        // options).
        EXPECT_NE(program.output().find(line.shows), std::string::npos) << program.output();
    }
    EXPECT_TRUE(journey.programWindows().empty());

    journey.passFirstStart();
    NewNote(journey);
    journey.key("ctrl+s");
    journey.waitFor(
        [&](const Tree&) {
            return !journey.query("SELECT path FROM Files WHERE IsFolder = 0").empty();
        },
        "the saved note's row");
    const std::string note = journey.query("SELECT path FROM Files WHERE IsFolder = 0")[0][0];
    journey.menu({"File", "Exit"});
    ASSERT_EQ(journey.waitExit(), 0);

    journey.startReturning({"-v", "1", note});
    journey.waitCanvas();
    const std::string name = note.substr(note.rfind('/') + 1);
    journey.waitControl(
        [&](const Control& c) { return c.is("QTabBar") && c.item(name) != nullptr; },
        "the note's tab");
    EXPECT_NE(journey.output().find("Note to open: " + note + "\n"), std::string::npos)
        << journey.output();
    EXPECT_EQ(journey.output().find("does not exist"), std::string::npos) << journey.output();
    journey.menu({"File", "Exit"});
    EXPECT_EQ(journey.waitExit(), 0);
}

// The size of the file, -1 when it cannot be read.
long long FileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// A diagnosing run (GLOG_logtostderr=0) writes its log file, and an idle program with the
// pointer moving over the page, the Toolbox, the library and the menu bar adds no line to it.
TEST(ShellJourney, AnIdleDiagnosingRunWithThePointerMovingAddsNoLogLine) {
    Journey journey;
    journey.program().setVerbosity(-1);
    journey.program().setEnv("GLOG_logtostderr", "0");
    journey.passFirstStart();
    const Control frame = journey.waitMainWindow();
    const Control canvas = NewNote(journey);
    const Control toolbox = WaitToolbox(journey);
    const Control folders = journey.waitControl(
        [](const Control& c) { return c.className == "CFolderTreeCtrl"; }, "the folder tree");
    journey.waitStill(frame.rect);
    const std::string log = journey.profile().stateHome() + "/Kavel/logs/Kavel3.0.INFO";
    // What the new note set going (its thumbnail, the library's refresh) has been written.
    long long settled = -1;
    journey.waitFor(
        [&](const Tree&) {
            const long long now = FileSize(log);
            const bool same = now > 0 && now == settled;
            settled = now;
            return same;
        },
        "the log to settle");
    ASSERT_GT(settled, 0);

    const std::vector<Rect> areas = {
        canvas.rect, toolbox.rect, folders.rect, {frame.rect.x, frame.rect.y, frame.rect.w, 24}};
    for (int round = 0; round < 3; ++round) {
        for (const Rect& area : areas) {
            for (int step = 0; step <= 20; ++step) {
                const double f = step / 20.0;
                journey.move(area.at(0.1 + 0.8 * f, 0.2 + 0.6 * (round % 2 == 0 ? f : 1 - f)));
                journey.x().sync();
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
        }
    }
    journey.waitStill(frame.rect);
    // The idle updates that followed each move have run by now.
    journey.tree();
    EXPECT_EQ(FileSize(log), settled);
    journey.menu({"File", "Exit"});
    EXPECT_EQ(journey.waitExit(), 0);
    EXPECT_NE(journey.output().find("INSERT INTO"), std::string::npos);
}

// The window's place and size, the library's width and the Toolbox where the user floated it
// all come back at the next start.
TEST(ShellJourney, TheWindowAndItsPanesComeBackAfterARestart) {
    Journey journey;
    journey.passFirstStart();
    Control frame = journey.waitMainWindow();
    // Moved by its title bar and made larger from its bottom right corner (Alt and the right
    // button, as the window manager offers).
    const Point title = TitleBar(frame.rect);
    journey.drag(title, {title.x - 150, title.y - 40});
    frame = journey.waitControl(
        [&](const Control& c) { return c.id == frame.id && c.rect.x < frame.rect.x - 100; },
        "the window moved");
    const Point corner = frame.rect.at(0.9, 0.9);
    journey.x().keyDown("Alt_L");
    journey.x().drag(corner, {corner.x + 180, corner.y + 60}, 40, 3);
    journey.x().keyUp("Alt_L");
    frame = journey.waitControl(
        [&](const Control& c) { return c.id == frame.id && c.rect.w > frame.rect.w + 100; },
        "the window larger");

    // The library made wider by its edge.
    Control library = journey.waitControl(
        [](const Control& c) { return c.is("CLibraryBar") && c.visible; }, "the library");
    const Point edge{library.rect.x + library.rect.w + 2, library.rect.y + library.rect.h / 2};
    journey.drag(edge, {edge.x + 120, edge.y});
    library = journey.waitControl(
        [&](const Control& c) { return c.is("CLibraryBar") && c.rect.w > library.rect.w + 60; },
        "the library wider");

    // The Toolbox floated over the page by its title.
    NewNote(journey);
    Control toolbox = WaitToolbox(journey);
    const Point grip{toolbox.rect.x + toolbox.rect.w / 2, toolbox.rect.y + 6};
    journey.drag(grip, {grip.x - 450, grip.y + 200});
    toolbox = journey.waitControl(
        [&](const Control& c) { return c.is("CNoteToolPane") && c.isWindow() && c.visible; },
        "the Toolbox floating");
    journey.waitStill(frame.rect);
    toolbox = WaitToolbox(journey);
    frame = journey.waitMainWindow();
    library = journey.waitControl([](const Control& c) { return c.is("CLibraryBar"); }, "library");
    journey.save("before");

    journey.menu({"File", "Exit"});
    ASSERT_EQ(journey.waitExit(), 0);
    journey.startReturning();
    const Control again = journey.waitMainWindow();
    EXPECT_EQ(again.rect.w, frame.rect.w);
    EXPECT_EQ(again.rect.h, frame.rect.h);
    EXPECT_NEAR(again.rect.x, frame.rect.x, 2);
    EXPECT_NEAR(again.rect.y, frame.rect.y, 2);
    const Control libraryAgain =
        journey.waitControl([](const Control& c) { return c.is("CLibraryBar"); }, "library");
    EXPECT_NEAR(libraryAgain.rect.w, library.rect.w, 2);
    NewNote(journey);
    const Control toolboxAgain = WaitToolbox(journey);
    EXPECT_TRUE(toolboxAgain.isWindow()) << "the Toolbox is docked again";
    EXPECT_NEAR(toolboxAgain.rect.x, toolbox.rect.x, 2);
    EXPECT_NEAR(toolboxAgain.rect.y, toolbox.rect.y, 2);
    journey.save("after");
    journey.menu({"File", "Exit"});
    EXPECT_EQ(journey.waitExit(), 0);
}

// Ended by a termination signal with a new note open (the Toolbox showing), the next start
// shows the library without an empty Toolbox beside it; a new note shows the Toolbox docked
// again, and after Exit neither new note is left.
TEST(ShellJourney, AReturningStartShowsTheToolboxOnlyWithANote) {
    Journey journey;
    journey.passFirstStart();
    NewNote(journey);
    const Control toolbox = WaitToolbox(journey);
    ASSERT_TRUE(journey.program().signal(SIGTERM));
    ASSERT_EQ(journey.waitExit(), 0) << journey.output();
    journey.startReturning();
    journey.waitLibrary();
    const Control frame = journey.waitMainWindow();
    journey.waitStill(frame.rect);
    const std::optional<Tree> shown = journey.tree();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->first([](const Control& c) { return c.is("CNoteToolPane") && c.visible; }),
              nullptr)
        << "no Toolbox without a note";
    NewNote(journey);
    const Control again = WaitToolbox(journey);
    EXPECT_FALSE(again.isWindow()) << "docked";
    EXPECT_NEAR(again.rect.x, toolbox.rect.x, 2);
    EXPECT_NEAR(again.rect.w, toolbox.rect.w, 2);
    journey.menu({"File", "Exit"});
    EXPECT_EQ(journey.waitExit(), 0) << journey.output();
    // Neither never-saved note stays: the one the signal ended nor the returning start's.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(journey.libraryFolder(), ec))
        EXPECT_NE(entry.path().extension(), ".kvx") << entry.path();
    EXPECT_EQ(journey.query("SELECT count(*) FROM Files WHERE IsFolder = 0 AND deleted = 0")[0][0],
              "0");
}

}  // namespace
