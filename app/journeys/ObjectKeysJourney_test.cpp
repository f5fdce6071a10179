// The note window's keys right after an object goes on the page or is selected, in the real
// program: the object's menu shows beside it, and Ctrl+S, Ctrl+Z, Ctrl+Y and Delete still do what
// they do in the note window without closing that menu first.

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "NoteSteps.h"
#include "kavel_test/AviClips.h"
#include "kavel_test/Journey.h"

// A namespace of its own: the journeys are compiled together.
namespace object_keys_journey {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Point;
using kavel_test::Rect;
using kavel_test::Tree;

constexpr uint32_t kPictureRed = 0xE02020;
constexpr uint32_t kClipGreen = 0x20C040;
// The frame of a text box being edited.
constexpr uint32_t kBoxFrame = 0x048CFF;

// Whether a tab of the note window marks its note as changed.
bool NoteChanged(const Tree& t) {
    const Control* tabs = t.first(
        [](const Control& c) { return c.className == "QTabBar" && !c.items.empty() && c.visible; });
    if (!tabs) return false;
    for (const Item& item : tabs->items)
        if (item.text.find('*') != std::string::npos) return true;
    return false;
}

bool NoteSaved(const Tree& t) {
    return !NoteChanged(t) && t.first([](const Control& c) {
        return c.className == "QTabBar" && !c.items.empty() && c.visible;
    }) != nullptr;
}

// Whether a menu shows as a window of its own (an object's menu, a pop-up).
bool MenuShown(const Tree& t) {
    return t.first([](const Control& c) { return c.isWindow() && c.is("QMenu") && c.visible; }) !=
           nullptr;
}

// Waits (without failing) until the predicate holds for the probe's view; whether it did.
bool Within(Journey& journey, const std::function<bool(const Tree&)>& done) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(10000 * Journey::slow());
    while (std::chrono::steady_clock::now() < deadline)
        if (const auto t = journey.tree(); t && done(*t)) return true;
    return false;
}

// The note is changed by what was just done; Ctrl+S, pressed at once, saves it. When it does
// not, the failure is noted and the note saved through the menu so that the next step starts
// from a saved note.
void ExpectCtrlSSaves(Journey& journey, const std::string& after) {
    journey.waitFor(NoteChanged, "the note marked as changed after " + after);
    journey.key("ctrl+s");
    if (Within(journey, NoteSaved)) return;
    ADD_FAILURE() << "Ctrl+S did not save the note after " << after;
    journey.save("not-saved");
    journey.key("Escape");
    journey.saveNote(true);
}

// Insert > <entry> > <choice> from the Toolbox's Insert button; the sub-menu is known by the
// other entry it holds.
using note_steps::ChooseFile;
using note_steps::InsertMenu;

int ColourOnCanvas(Journey& journey, const Control& canvas, uint32_t rgb) {
    return journey.screenshot(canvas.rect).countColour(rgb, 40);
}

// Pixels dark in every channel: ink and outlines on the page.
int Dark(const Image& image) {
    return image.count([](uint32_t rgb) {
        return ((rgb >> 16) & 0xFF) < 90 && ((rgb >> 8) & 0xFF) < 90 && (rgb & 0xFF) < 90;
    });
}

// A lasso drawn around the rectangle (left, top, right, bottom), clockwise from its top left.
std::vector<Point> Lasso(int l, int t, int r, int b) {
    std::vector<Point> lasso;
    for (int i = 0; i <= 10; ++i) lasso.push_back({l + (r - l) * i / 10, t});
    for (int i = 1; i <= 4; ++i) lasso.push_back({r, t + (b - t) * i / 4});
    for (int i = 1; i <= 10; ++i) lasso.push_back({r - (r - l) * i / 10, b});
    for (int i = 1; i <= 4; ++i) lasso.push_back({l, b - (b - t) * i / 4});
    return lasso;
}

// The "Saved" notice (the editor's toast) shows after a save and goes again. It shows for about a
// second, which a look on a busy machine may miss: its showing is looked for a while, its going
// waited for.
void WaitForSavedNotice(Journey& journey) {
    const auto isNotice = [](const Control& c) { return c.className == "CToastPopup"; };
    Within(journey, [&](const Tree& t) { return t.first(isNotice) != nullptr; });
    journey.waitNone(isNotice, "the \"Saved\" notice to go");
}

TEST(ObjectKeysJourney, TheNoteWindowsKeysWorkAtOnceAfterAnObjectIsInsertedOrSelected) {
    Journey journey;
    const std::string picture = journey.profile().home() + "/red.png";
    {
        QImage red(200, 120, QImage::Format_RGB32);
        red.fill(QColor(0xE0, 0x20, 0x20));
        ASSERT_TRUE(red.save(QString::fromStdString(picture), "PNG"));
    }
    const std::string clip = journey.profile().home() + "/green.avi";
    {
        QFile file(QString::fromStdString(clip));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kavel_test::MjpegAvi(160, 120, 10, QColor(0x20, 0xC0, 0x40)));
    }
    journey.passFirstStart();
    Control canvas = journey.newNote();

    // A picture: its menu shows beside it, and Ctrl+S saves.
    InsertMenu(journey, "Image", "Image", "Take picture");
    ChooseFile(journey, picture);
    journey.waitFor(
        [&](const Tree&) { return ColourOnCanvas(journey, canvas, kPictureRed) > 2000; },
        "the picture on the page");
    journey.waitFor(MenuShown, "the picture's menu");
    journey.save("picture");
    ExpectCtrlSSaves(journey, "a picture was inserted");

    // A video: Ctrl+Z takes it away again, Ctrl+Y brings it back, Ctrl+S saves.
    InsertMenu(journey, "Video", "Video", "Record video");
    ChooseFile(journey, clip);
    journey.waitFor([&](const Tree&) { return ColourOnCanvas(journey, canvas, kClipGreen) > 2000; },
                    "the video's first frame on the page");
    journey.waitFor(MenuShown, "the video's menu");
    journey.save("video");
    // The Toolbox's Undo button tells that there is something to undo.
    journey.waitControl([](const Control& c) { return c.toolTip == "Undo" && c.enabled; },
                        "Undo offered after the video was inserted");
    journey.key("ctrl+z");
    EXPECT_TRUE(Within(journey, [&](const Tree&) {
        return ColourOnCanvas(journey, canvas, kClipGreen) < 100;
    })) << "Ctrl+Z did not take the inserted video away";
    journey.save("undone");
    journey.waitControl([](const Control& c) { return c.toolTip == "Redo" && c.enabled; },
                        "Redo offered after the undo");
    journey.key("ctrl+y");
    EXPECT_TRUE(Within(journey, [&](const Tree&) {
        return ColourOnCanvas(journey, canvas, kClipGreen) > 2000;
    })) << "Ctrl+Y did not bring the video back";
    ExpectCtrlSSaves(journey, "a video was inserted");
    EXPECT_GT(ColourOnCanvas(journey, canvas, kClipGreen), 2000);
    // Once the "Saved" notice has gone (and the library shows its folder again) the keys still
    // reach the note.
    WaitForSavedNotice(journey);
    journey.key("ctrl+z");
    EXPECT_TRUE(Within(journey, [&](const Tree&) {
        return ColourOnCanvas(journey, canvas, kClipGreen) < 100;
    })) << "Ctrl+Z did not reach the note after the \"Saved\" notice went";
    journey.waitControl([](const Control& c) { return c.toolTip == "Redo" && c.enabled; },
                        "Redo offered after the second undo");
    journey.key("ctrl+y");
    EXPECT_TRUE(Within(journey, [&](const Tree&) {
        return ColourOnCanvas(journey, canvas, kClipGreen) > 2000;
    })) << "Ctrl+Y did not bring the video back a second time";
    ExpectCtrlSSaves(journey, "the video was brought back");

    // A shape from Insert > Illustration.
    journey.clickButton("Insert");
    const Control menu = journey.waitControl(
        [](const Control& c) {
            const Item* i = c.is("QMenu") ? c.item("Illustration") : nullptr;
            return i && i->visible && !i->rect.empty();
        },
        "the Insert menu");
    journey.click(*menu.item("Illustration"), menu);
    const Control chooser = journey.waitWindow("Illustration");
    const Control tabs = journey.waitControl(
        [&](const Control& c) { return c.window == chooser.id && c.is("QTabBar"); },
        "the chooser's tabs");
    ASSERT_EQ(tabs.items.size(), 2u);
    journey.click(tabs.items[1], tabs);
    const Control shapes = journey.waitControl(
        [&](const Control& c) {
            return c.window == chooser.id && c.name == "ShapeList" && c.items.size() > 3;
        },
        "the shapes");
    journey.click(shapes.items[3], shapes);
    journey.answer("OK");
    journey.waitFor(MenuShown, "the shape's menu");
    ExpectCtrlSSaves(journey, "a shape was inserted");

    // A text box, typed in and ended with Escape.
    journey.clickButton("Text mode");
    journey.waitStill();
    const Point at = canvas.rect.at(0.15, 0.08);
    const Rect band{canvas.rect.x, at.y - 40, canvas.rect.w, 80};
    journey.click(at);
    // The new box's frame, then the typed word in it.
    journey.waitFor(
        [&](const Tree&) { return journey.screenshot(band).countColour(kBoxFrame, 30) > 200; },
        "the new text box's frame");
    const Image empty = journey.waitStill(band);
    journey.type("Keys");
    journey.waitFor(
        [&](const Tree&) { return journey.screenshot(band).countDifferent(empty) > 15; },
        "the typed word in the text box");
    journey.key("Escape");
    ExpectCtrlSSaves(journey, "a text box was ended with Escape");

    // A stroke selected with the lasso: Delete takes it away, Ctrl+S saves.
    journey.clickButton("Handwriting mode");
    journey.waitStill();
    const Point from = canvas.rect.at(0.65, 0.1), to = canvas.rect.at(0.85, 0.16);
    const Rect around{from.x - 30, from.y - 30, to.x - from.x + 60, to.y - from.y + 60};
    const int inkBefore = Dark(journey.waitStill(around));
    journey.drag(from, to);
    journey.waitFor([&](const Tree&) { return Dark(journey.screenshot(around)) > inkBefore + 40; },
                    "the stroke on the page");
    ExpectCtrlSSaves(journey, "a stroke was drawn");
    journey.clickButton("Selection mode");
    journey.waitStill();
    journey.x().stroke(Lasso(around.x, around.y, around.x + around.w, around.y + around.h));
    journey.waitFor(MenuShown, "the lassoed stroke's menu");
    journey.key("Delete");
    EXPECT_TRUE(Within(journey, [&](const Tree&) {
        return Dark(journey.screenshot(around)) <= inkBefore + 5;
    })) << "Delete did not take the lassoed stroke away";
    ExpectCtrlSSaves(journey, "a lassoed stroke was deleted");

    // What the page shows once saved: the video over the picture, the shape's outline and the
    // text in ink.
    WaitForSavedNotice(journey);
    const Image stored = journey.waitStill(canvas.rect);
    journey.save("stored");
    const int green = stored.countColour(kClipGreen, 40);
    const int ink = Dark(stored);
    EXPECT_GT(green, 2000);
    EXPECT_GT(ink, 100);
    const auto names = journey.query("SELECT name FROM Files WHERE IsFolder = 0");
    ASSERT_EQ(names.size(), 1u);
    const std::string name = std::filesystem::path(names[0][0]).stem().string();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();

    // A new start shows what Ctrl+S saved, the deleted stroke not among it.
    journey.startReturning();
    canvas = journey.openNote(name);
    journey.waitFor(
        [&](const Tree&) { return ColourOnCanvas(journey, canvas, kClipGreen) > green * 8 / 10; },
        "the video again after a new start");
    const Image again = journey.waitStill(canvas.rect);
    journey.save("again");
    EXPECT_NEAR(again.countColour(kClipGreen, 40), green, green / 5 + 10);
    EXPECT_NEAR(Dark(again), ink, ink / 5 + 10) << "the shape and the text again";
    EXPECT_LE(Dark(journey.waitStill(around)), inkBefore + 5) << "the deleted stroke came back";
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace object_keys_journey
