// The Toolbox as a user reads it in the real program: the current pen's button highlighted, the
// palette outlining only the pen's own colour, thicknesses kept exactly over a restart, and the
// area eraser's circle around the pointer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "kavel_test/Journey.h"

// A namespace of its own: the journeys are compiled together.
namespace tool_pane_journey {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Journey;
using kavel_test::Point;
using kavel_test::Rect;
using kavel_test::Tree;

constexpr int kFirstPenCommand = 32912;
constexpr int kFountainPen = 0;
constexpr int kPencil = 3;
constexpr int kPreviewCommand = 32930;
constexpr int kFirstSwatchCommand = 1305;
constexpr int kSwatches = 12;
constexpr int kPreviousPageCommand = 32988;
constexpr int kNextPageCommand = 32989;
constexpr uint32_t kWhite = 0xFFFFFF;
// Where the pointer rests while a picture is taken: off the program's window, so that no
// control shows its hover look.
constexpr Point kRest{4, 4};

Control Command(Journey& journey, int command, const std::string& what) {
    return journey.waitControl([&](const Control& c) { return c.command == command && c.visible; },
                               what);
}

Control PenButton(Journey& journey, int index) {
    return Command(journey, kFirstPenCommand + index, "pen button " + std::to_string(index));
}

// The control's picture with the pointer away from it, once it stays the same.
Image PictureOf(Journey& journey, const Control& control) {
    journey.move(kRest);
    return journey.waitStill(control.rect);
}

// A swatch shows the outline of the chosen colour: a black frame with a white ring inside it,
// on every side.
bool Outlined(const Image& swatch) {
    const int w = swatch.width, h = swatch.height;
    if (w < 8 || h < 8) return false;
    const int mx = w / 2, my = h / 2;
    return kavel_test::SameColour(swatch.at(mx, 0), 0x000000, 24) &&
           kavel_test::SameColour(swatch.at(mx, 1), kWhite, 24) &&
           kavel_test::SameColour(swatch.at(mx, h - 1), 0x000000, 24) &&
           kavel_test::SameColour(swatch.at(mx, h - 2), kWhite, 24) &&
           kavel_test::SameColour(swatch.at(0, my), 0x000000, 24) &&
           kavel_test::SameColour(swatch.at(1, my), kWhite, 24) &&
           kavel_test::SameColour(swatch.at(w - 1, my), 0x000000, 24) &&
           kavel_test::SameColour(swatch.at(w - 2, my), kWhite, 24);
}

// The positions (0..11) of the palette page's swatches that show the outline.
std::vector<int> OutlinedSwatches(Journey& journey) {
    std::vector<Control> swatches;
    for (int i = 0; i < kSwatches; ++i)
        swatches.push_back(
            Command(journey, kFirstSwatchCommand + i, "swatch " + std::to_string(i)));
    journey.move(kRest);
    journey.waitStill();
    const Image screen = journey.screenshot();
    std::vector<int> outlined;
    for (int i = 0; i < kSwatches; ++i)
        if (Outlined(screen.crop(swatches[static_cast<size_t>(i)].rect))) outlined.push_back(i);
    return outlined;
}

// Clicks the control and waits, with the pointer still on it, until the part of the screen
// changes: the program has had the whole click before the pointer moves on (a move sent at once
// may reach the button before its release, which then is no click).
void ClickAndWait(Journey& journey, const Control& control, const Rect& watched,
                  const std::string& what) {
    const Image before = journey.screenshot(watched);
    journey.click(control);
    journey.waitFor(
        [&](const Tree&) { return journey.screenshot(watched).countDifferent(before) > 20; }, what);
}

// A click on a palette page button; the page's swatches once they have taken the new colours.
void TurnPalettePage(Journey& journey, int command) {
    const Control first = Command(journey, kFirstSwatchCommand, "the first swatch");
    journey.move(kRest);
    journey.waitStill(first.rect);
    ClickAndWait(journey, Command(journey, command, "a palette page button"), first.rect,
                 "the palette's next page of colours");
    journey.move(kRest);
    journey.waitStill();
}

// The pen preview, which shows the current pen's stroke in its colour and size.
Rect PreviewRect(Journey& journey) {
    return Command(journey, kPreviewCommand, "the pen preview").rect;
}

// The one note file of the library folder, by its name as the library lists it.
std::string NoteName(const Journey& journey) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(journey.libraryFolder(), ec))
        if (entry.path().extension() == ".kvx") found.push_back(entry.path().stem().string());
    EXPECT_EQ(found.size(), 1u) << "note files in " << journey.libraryFolder();
    return found.empty() ? std::string() : found.front();
}

// Saves the note, ends the program, starts it again on the same profile and opens the note.
Control Restart(Journey& journey) {
    journey.saveNote();
    const std::string name = NoteName(journey);
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    journey.startReturning();
    return journey.openNote(name);
}

TEST(ToolPaneJourney, TheCurrentPenAndOnlyThePensColourAreMarkedAndStaySoAfterARestart) {
    Journey journey;
    journey.passFirstStart();
    journey.newNote();
    // A fresh profile's pen is the fountain pen (drawn by its stand-in), in black.
    const Image fountainCurrent = PictureOf(journey, PenButton(journey, kFountainPen));
    const Image pencilOther = PictureOf(journey, PenButton(journey, kPencil));
    // Black is on the palette's first page only; the palette opens on the second.
    EXPECT_EQ(OutlinedSwatches(journey), std::vector<int>{}) << "page 2, without black";
    TurnPalettePage(journey, kPreviousPageCommand);
    EXPECT_EQ(OutlinedSwatches(journey), std::vector<int>{11}) << "page 1's black";
    TurnPalettePage(journey, kNextPageCommand);

    // The pencil chosen: its button is highlighted and the fountain pen's no longer.
    ClickAndWait(journey, PenButton(journey, kPencil), PreviewRect(journey),
                 "the preview showing the pencil");
    const Image pencilCurrent = PictureOf(journey, PenButton(journey, kPencil));
    const Image fountainOther = PictureOf(journey, PenButton(journey, kFountainPen));
    journey.save("pencil");
    EXPECT_GT(fountainOther.countDifferent(fountainCurrent), 20)
        << "the fountain pen's button still highlighted";

    // A colour of the second page: outlined there, and on no other page.
    ClickAndWait(journey, Command(journey, kFirstSwatchCommand, "the first swatch"),
                 PreviewRect(journey), "the preview in the chosen colour");
    EXPECT_EQ(OutlinedSwatches(journey), std::vector<int>{0}) << "the chosen swatch";
    TurnPalettePage(journey, kNextPageCommand);
    journey.save("third-page");
    EXPECT_EQ(OutlinedSwatches(journey), std::vector<int>{}) << "page 3 holds no such colour";
    TurnPalettePage(journey, kPreviousPageCommand);
    EXPECT_EQ(OutlinedSwatches(journey), std::vector<int>{0}) << "back on its page";
    TurnPalettePage(journey, kPreviousPageCommand);
    EXPECT_EQ(OutlinedSwatches(journey), std::vector<int>{})
        << "page 1: black is no longer the pen's";
    TurnPalettePage(journey, kNextPageCommand);

    // After a restart the pencil is the pen, highlighted, and its colour outlined.
    Restart(journey);
    const Image pencilAgain = PictureOf(journey, PenButton(journey, kPencil));
    const Image fountainAgain = PictureOf(journey, PenButton(journey, kFountainPen));
    journey.save("restarted");
    EXPECT_EQ(pencilAgain.countDifferent(pencilCurrent), 0) << "the pencil highlighted";
    EXPECT_EQ(fountainAgain.countDifferent(fountainOther), 0) << "the fountain pen plain";
    EXPECT_EQ(OutlinedSwatches(journey), std::vector<int>{0}) << "the pen's colour after a restart";
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

// The pen size panel's thickness slider.
Control Thickness(Journey& journey) {
    const Tree tree = journey.waitFor(
        [](const Tree& t) {
            return t.first([](const Control& c) { return c.name == "PenSizeDlg" && c.visible; });
        },
        "the pen size panel");
    const Control* panel =
        tree.first([](const Control& c) { return c.name == "PenSizeDlg" && c.visible; });
    const Control* slider = tree.first([&](const Control& c) {
        return c.className == "CNoteZoomInStatusSlider" && c.parent == panel->id &&
               c.rect.y < panel->rect.y + 50;
    });
    EXPECT_NE(slider, nullptr);
    return slider ? *slider : Control{};
}

// The number the panel shows beside the thickness slider.
std::string ThicknessShown(Journey& journey) {
    const Control slider = Thickness(journey);
    const Tree tree = journey.look();
    const Control* label = tree.first([&](const Control& c) {
        return c.className == "QLabel" && c.parent == slider.parent &&
               c.rect.y <= slider.rect.y + slider.rect.h && c.rect.y + c.rect.h >= slider.rect.y &&
               c.rect.x > slider.rect.x;
    });
    return label ? label->text : std::string();
}

// Takes the thickness to the level with the arrow keys, after a click on the slider's thumb.
void SetThickness(Journey& journey, int level) {
    const Control slider = Thickness(journey);
    const Tree tree = journey.look();
    const Control* thumb = tree.first([&](const Control& c) { return c.parent == slider.id; });
    ASSERT_NE(thumb, nullptr) << "the thickness slider's thumb";
    journey.click(*thumb);
    for (int step = 0; step < 200; ++step) {
        const int now = Thickness(journey).value;
        if (now == level) break;
        journey.key(now > level ? "Left" : "Right");
    }
    journey.waitFor([&](const Tree&) { return Thickness(journey).value == level; },
                    "thickness " + std::to_string(level));
}

TEST(ToolPaneJourney, ThicknessesOfThePenAndOfAPresetComeBackExactlyAfterARestart) {
    Journey journey;
    journey.passFirstStart();
    journey.newNote();
    SetThickness(journey, 43);
    journey.waitFor([&](const Tree&) { return ThicknessShown(journey) == "43"; }, "\"43\" shown");

    // The preview's add mark saves the pen as a preset; the list of presets opens.
    const Control preview = Command(journey, kPreviewCommand, "the pen preview");
    journey.click({preview.rect.x + preview.rect.w - 9, preview.rect.y + 8});
    journey.waitControl([](const Control& c) { return c.name == "PresetListDialog" && c.visible; },
                        "the preset list");
    // A click elsewhere in the Toolbox closes it.
    journey.click(journey.waitControl(
        [](const Control& c) {
            return c.className == "QLabel" && c.text == "Thickness" && c.visible;
        },
        "the \"Thickness\" title"));
    journey.waitNone([](const Control& c) { return c.name == "PresetListDialog" && c.visible; },
                     "the preset list closed");
    // The pen itself at another thickness.
    SetThickness(journey, 48);

    Restart(journey);
    journey.waitFor([&](const Tree&) { return ThicknessShown(journey) == "48"; },
                    "the pen's thickness 48 after the restart");
    EXPECT_EQ(Thickness(journey).value, 48);

    // The preset chosen from the list: its thickness is the one it was saved at.
    const Control previewAgain = Command(journey, kPreviewCommand, "the pen preview");
    journey.click(previewAgain.rect.at(0.3, 0.6));
    const Control item = journey.waitControl(
        [](const Control& c) { return c.className == "CPresetListItem" && c.visible; },
        "the saved preset in the list");
    journey.click(item.rect.at(0.3, 0.5));
    journey.waitFor([&](const Tree&) { return ThicknessShown(journey) == "43"; },
                    "the preset's thickness 43");
    EXPECT_EQ(Thickness(journey).value, 43);
    journey.save("preset");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

// The part of the page the canvas shows: the longest white run across a row a quarter down, from
// the top of the page to where the white ends.
Rect ShownPage(Journey& journey, const Control& canvas) {
    const Image shot = journey.waitStill(canvas.rect);
    const int row = shot.height / 4;
    int bestStart = 0, bestLength = 0;
    for (int x = 0; x < shot.width;) {
        if (shot.at(x, row) != kWhite) {
            ++x;
            continue;
        }
        int end = x;
        while (end < shot.width && shot.at(end, row) == kWhite) ++end;
        if (end - x > bestLength) {
            bestLength = end - x;
            bestStart = x;
        }
        x = end;
    }
    const int column = bestStart + 2;
    int top = row, bottom = row;
    while (top > 0 && shot.at(column, top - 1) == kWhite) --top;
    while (bottom + 1 < shot.height && shot.at(column, bottom + 1) == kWhite) ++bottom;
    const Rect page{canvas.rect.x + bestStart, canvas.rect.y + top, bestLength, bottom - top + 1};
    EXPECT_GT(page.w, 200) << "the page shows";
    EXPECT_GT(page.h, 400) << "the page shows";
    return page;
}

// The zoom the status bar shows, as a ratio (0.34 for "34%").
double ZoomShown(Journey& journey, const Control& canvas) {
    const Tree tree = journey.look();
    const Control* label = tree.first([&](const Control& c) {
        return c.className == "QLabel" && c.visible && c.rect.y > canvas.rect.y + canvas.rect.h &&
               c.text.size() > 1 && c.text.back() == '%';
    });
    EXPECT_NE(label, nullptr) << "the zoom in the status bar";
    return label ? std::atof(label->text.c_str()) / 100.0 : 0;
}

// The box of the pixels that differ from the picture taken before (screen coordinates).
Rect ChangedBox(const Image& now, const Image& before) {
    int left = now.width, top = now.height, right = -1, bottom = -1;
    for (int y = 0; y < now.height; ++y)
        for (int x = 0; x < now.width; ++x) {
            if (kavel_test::SameColour(now.at(x, y), before.at(x, y), 24)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (right < 0) return {};
    return {now.origin.x + left, now.origin.y + top, right - left + 1, bottom - top + 1};
}

// The eraser's size slider taken to its smallest or largest size by clicks at that end of its
// track; the size the form shows.
int SetEraserSize(Journey& journey, bool largest) {
    for (int round = 0; round < 40; ++round) {
        const Control slider = journey.waitControl(
            [](const Control& c) { return c.name == "EraserSizeSlider" && c.visible; },
            "the eraser size slider");
        const std::string before =
            journey
                .waitControl(
                    [](const Control& c) { return c.name == "EraserSizeValue" && c.visible; },
                    "the eraser size")
                .text;
        if (before == (largest ? "10" : "1")) return std::atoi(before.c_str());
        journey.click({largest ? slider.rect.x + slider.rect.w - 2 : slider.rect.x + 1,
                       slider.rect.y + slider.rect.h / 2});
    }
    ADD_FAILURE() << "the eraser size does not reach its end";
    return 0;
}

// Presses on the page at the point and moves right by the distance in small steps, holding the
// button; the box of what changed on the page once it stays still.
Rect PressAndMove(Journey& journey, const Rect& page, const Image& blank, Point at, int distance) {
    journey.x().move(at);
    journey.x().press();
    for (int dx = 2; dx <= distance; dx += 2) journey.x().move({at.x + dx, at.y});
    journey.x().sync();
    journey.waitFor(
        [&](const Tree&) { return !ChangedBox(journey.screenshot(page), blank).empty(); },
        "a mark on the page while erasing");
    return ChangedBox(journey.waitStill(page), blank);
}

// The cut length on each side of a hit of the area eraser, by its size: what one touch can take
// away along a stroke, so the radius of the circle that holds it.
double CutLength(int size) {
    const double perUnit[] = {25, 28, 31, 34, 37, 40, 43, 46, 49, 52};
    return size * perUnit[std::clamp(size, 1, 10) - 1];
}

TEST(ToolPaneJourney, TheAreaEraserShowsACircleOfItsReachAroundThePointer) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    const Rect page = ShownPage(journey, canvas);
    const double zoom = ZoomShown(journey, canvas);
    ASSERT_GT(zoom, 0.1);

    journey.clickButton("Eraser mode");
    const Control byLine =
        journey.waitControl([](const Control& c) { return c.name == "EraseByStroke" && c.visible; },
                            "\"Erase line by line\"");
    if (byLine.checked) {
        journey.click(byLine);
        journey.waitControl(
            [](const Control& c) { return c.name == "EraseByStroke" && c.visible && !c.checked; },
            "erasing by area");
    }
    const int small = SetEraserSize(journey, false);
    ASSERT_EQ(small, 1);
    journey.move(kRest);
    const Image blank = journey.waitStill(page);

    // While the button is held the circle shows around the pointer, as wide as the eraser
    // reaches at this zoom, and follows it.
    const Point start = page.at(0.4, 0.45);
    const Rect first = PressAndMove(journey, page, blank, start, 10);
    journey.save("small-circle");
    const double smallDiameter = 2 * CutLength(small) * zoom;
    EXPECT_NEAR(first.w, smallDiameter, 4) << "the circle's width";
    EXPECT_NEAR(first.h, smallDiameter, 4) << "the circle's height";
    EXPECT_NEAR(first.center().x, start.x + 10, 3);
    EXPECT_NEAR(first.center().y, start.y, 3);
    for (int dx = 2; dx <= 60; dx += 2) journey.x().move({start.x + 10 + dx, start.y});
    journey.x().sync();
    journey.waitFor(
        [&](const Tree&) {
            const Rect now = ChangedBox(journey.screenshot(page), blank);
            return std::abs(now.center().x - (start.x + 70)) <= 3;
        },
        "the circle following the pointer");
    const Rect moved = ChangedBox(journey.waitStill(page), blank);
    EXPECT_NEAR(moved.w, smallDiameter, 4) << "the circle moved whole";
    EXPECT_NEAR(moved.center().y, start.y, 3);
    journey.x().release();
    journey.x().sync();
    journey.waitFor(
        [&](const Tree&) { return ChangedBox(journey.screenshot(page), blank).empty(); },
        "the circle gone with the button released");

    // The largest size: a circle far wider (the page's width cuts it at the sides).
    const int large = SetEraserSize(journey, true);
    ASSERT_EQ(large, 10);
    journey.move(kRest);
    const Image blankAgain = journey.waitStill(page);
    const Point middle = page.at(0.5, 0.45);
    const Rect wide = PressAndMove(journey, page, blankAgain, middle, 6);
    journey.save("large-circle");
    const double largeDiameter = 2 * CutLength(large) * zoom;
    // Its top lies the radius above the pointer; the page's edges cut it at the sides alike.
    ASSERT_GT(middle.y - page.y, largeDiameter / 2 + 4) << "the page shows too little of it";
    EXPECT_NEAR(wide.y, middle.y - largeDiameter / 2, 4) << "the circle's top";
    EXPECT_NEAR(wide.center().x, middle.x + 6, 3);
    EXPECT_GT(wide.h, largeDiameter * 0.75);
    journey.x().release();
    journey.x().sync();
    journey.waitFor(
        [&](const Tree&) { return ChangedBox(journey.screenshot(page), blankAgain).empty(); },
        "the large circle gone with the button released");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace tool_pane_journey
