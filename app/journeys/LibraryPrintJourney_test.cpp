// Printing a note from the library without opening it: the folder tree's note menu offers Print
// for a closed note, and the system's print dialog, told to print to a PDF file, writes a sheet
// for each of the note's pages; a link under the file's name is replaced, never written through.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "kavel_test/Journey.h"

namespace {

namespace fs = std::filesystem;

using kavel_test::Control;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Tree;

// What pdfinfo says the file's page count is; -1 while it cannot read the file.
int PdfPages(const std::string& path) {
    if (!fs::exists(path)) return -1;
    const std::string command = "pdfinfo '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    int pages = -1;
    char line[512];
    while (fgets(line, sizeof line, pipe) != nullptr) {
        int n = 0;
        if (sscanf(line, "Pages: %d", &n) == 1) pages = n;
    }
    return pclose(pipe) == 0 ? pages : -1;
}

// In the print dialog in front: the PDF file as the printer, writing to the path; then Print.
// When the file is asked about (a link under its name), the answer is Yes; what was asked.
std::string PrintToPdf(Journey& journey, const std::string& path, bool asked = false) {
    const Control dialog = journey.waitModal();
    const Control printers = journey.waitControl(
        [&](const Control& c) { return c.window == dialog.id && c.name == "printers"; },
        "the print dialog's printer list");
    const std::string pdf = "Print to File (PDF)";
    if (printers.text != pdf) {
        journey.click(printers);
        const Control list = journey.waitControl(
            [&](const Control& c) { return c.item(pdf) != nullptr && !c.item(pdf)->rect.empty(); },
            "the PDF printer in the printer list");
        journey.click(*list.item(pdf), list);
    }
    const Control file = journey.waitControl(
        [&](const Control& c) {
            return c.window == dialog.id && c.name == "filename" && c.enabled;
        },
        "the print dialog's output file");
    journey.click(file);
    journey.waitControl([&](const Control& c) { return c.id == file.id && c.focus; },
                        "the output file with the focus");
    journey.key("End");
    journey.key("shift+Home");
    journey.type(path);
    journey.waitControl([&](const Control& c) { return c.id == file.id && c.text == path; },
                        "the output file typed in");
    journey.clickButton("Print", dialog.id);
    std::string said;
    if (asked) {
        // The question over the print dialog, its Yes button holding the focus: Return answers.
        const Tree shown = journey.waitFor(
            [](const Tree& t) {
                for (const Control& c : t.widgets) {
                    const Control* window = t.windowOf(c);
                    if (c.name == "YesButton" && c.focus && c.visible && window != nullptr &&
                        window->is("FileExistDialog"))
                        return true;
                }
                return false;
            },
            "the question about the file, its Yes button focused");
        for (const Control& c : shown.widgets) {
            const Control* window = shown.windowOf(c);
            if (window != nullptr && window->is("FileExistDialog") && c.visible)
                said += c.text + "\n";
        }
        journey.key("Return");
    }
    journey.waitWindowGone(dialog.title);
    return said;
}

// A note of two pages, saved and the program restarted: the tree's note menu prints it to a
// PDF file with two pages, and File > Print prints the same selected note again.
TEST(LibraryPrintJourney, TheTreePrintsAClosedNoteToAPdfFile) {
    Journey journey;
    journey.passFirstStart();
    Control canvas = journey.newNote();
    const Control pageMenu = journey.openPageMenu(canvas);
    journey.click(*pageMenu.item("Add page"), pageMenu);
    journey.waitCanvas();
    journey.key("ctrl+s");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    const auto rows = journey.query(
        "SELECT f.name, count(p.path) FROM Files f JOIN PageInfo p ON p.path = f.path "
        "WHERE f.IsFolder = 0 GROUP BY f.path");
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0][1], "2");
    std::string name = rows[0][0];
    if (name.size() > 4 && name.substr(name.size() - 4) == ".kvx") name.resize(name.size() - 4);

    journey.startReturning();
    const Control folders = journey.waitControl(
        [&](const Control& c) {
            const Item* note = c.className == "CFolderTreeCtrl" ? c.item(name) : nullptr;
            return note != nullptr && !note->rect.empty();
        },
        "the note in the folder tree");
    journey.click(*folders.item(name), folders);
    journey.click(*folders.item(name), folders, 3);
    const Control menu = journey.waitControl(
        [](const Control& c) {
            return c.kind == "popup" && c.item("Print") != nullptr && c.item("Lock") != nullptr;
        },
        "the tree's note menu");
    ASSERT_TRUE(menu.item("Print")->enabled);
    journey.click(*menu.item("Print"), menu);
    const std::string fromTree = journey.profile().home() + "/tree-print.pdf";
    PrintToPdf(journey, fromTree);
    journey.waitFor([&](const Tree&) { return PdfPages(fromTree) >= 0; }, "the printed PDF");
    EXPECT_EQ(PdfPages(fromTree), 2);

    // File > Print prints the note the tree has selected.
    journey.menu({"File", "Print"});
    const std::string fromMenu = journey.profile().home() + "/menu-print.pdf";
    PrintToPdf(journey, fromMenu);
    journey.waitFor([&](const Tree&) { return PdfPages(fromMenu) >= 0; }, "the second PDF");
    EXPECT_EQ(PdfPages(fromMenu), 2);
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

// Printing to a file whose name holds a link that leads nowhere, from the tree and from the open
// note's editor: before the print dialog closes the program asks about the link as an existing
// file, and with Yes the PDF takes the link's place; nothing is written where the links point.
TEST(LibraryPrintJourney, APrintToALinkIsAskedAboutAndReplacesTheLink) {
    Journey journey;
    journey.passFirstStart();
    Control canvas = journey.newNote();
    const Control pageMenu = journey.openPageMenu(canvas);
    journey.click(*pageMenu.item("Add page"), pageMenu);
    journey.waitCanvas();
    journey.key("ctrl+s");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    const auto rows = journey.query("SELECT name FROM Files WHERE IsFolder = 0");
    ASSERT_EQ(rows.size(), 1u);
    std::string name = rows[0][0];
    if (name.size() > 4 && name.substr(name.size() - 4) == ".kvx") name.resize(name.size() - 4);
    const std::string home = journey.profile().home();
    fs::create_directories(home + "/outside");
    const std::string fromTree = home + "/from-tree.pdf";
    const std::string fromEditor = home + "/from-editor.pdf";
    fs::create_symlink(home + "/outside/tree.pdf", fromTree);
    fs::create_symlink(home + "/outside/editor.pdf", fromEditor);

    journey.startReturning();
    const Control folders = journey.waitControl(
        [&](const Control& c) {
            const Item* note = c.className == "CFolderTreeCtrl" ? c.item(name) : nullptr;
            return note != nullptr && !note->rect.empty();
        },
        "the note in the folder tree");
    journey.click(*folders.item(name), folders);
    journey.click(*folders.item(name), folders, 3);
    const Control menu = journey.waitControl(
        [](const Control& c) { return c.kind == "popup" && c.item("Print") != nullptr; },
        "the tree's note menu");
    journey.click(*menu.item("Print"), menu);
    const std::string asked = PrintToPdf(journey, fromTree, true);
    EXPECT_NE(asked.find("from-tree.pdf"), std::string::npos) << asked;
    journey.waitFor([&](const Tree&) { return PdfPages(fromTree) >= 0; }, "the printed PDF");
    EXPECT_EQ(PdfPages(fromTree), 2);
    EXPECT_FALSE(fs::is_symlink(fromTree));

    // From the note's editor.
    journey.openNote(name);
    journey.key("ctrl+p");
    const std::string again = PrintToPdf(journey, fromEditor, true);
    EXPECT_NE(again.find("from-editor.pdf"), std::string::npos) << again;
    journey.waitFor(
        [&](const Tree&) { return !fs::is_symlink(fromEditor) && PdfPages(fromEditor) >= 0; },
        "the PDF in the link's place");
    EXPECT_EQ(PdfPages(fromEditor), 2);
    EXPECT_TRUE(fs::is_empty(home + "/outside"));
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace
