// The Toolbox's pens in the real program: a fresh profile's first stroke, every pen button at two
// colours and two sizes, and what the saved note holds of each stroke.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kavel_test/Journey.h"
#include "kavel_test/SavedNote.h"
#include "kavel_test/ScratchCacheFolder.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

// A namespace of its own: the journeys are compiled together.
namespace pen_journey {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Journey;
using kavel_test::Point;
using kavel_test::Rect;
using kavel_test::Tree;

constexpr const char* kPenPackage = "com.velmora.mobile.sdk.pen.pen.preload.";
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kFirstPenCommand = 32912;

// One stroke as the saved note holds it.
struct SavedStroke {
    std::string pen;
    std::string defaultPen;
    uint32_t color = 0;
    float size = 0;
};

// The strokes of the note file, page by page in object order, read with the document library.
std::vector<SavedStroke> SavedStrokesOf(const std::string& file) {
    std::vector<SavedStroke> strokes;
    kavel_test::VisitSavedObjects(file, [&](int, Orvi::ObjectBase& object) {
        if (object.GetType() != Orvi::ObjectBase::TYPE_STROKE) return;
        auto& stroke = static_cast<Orvi::ObjectStroke&>(object);
        strokes.push_back({kavel_test::Utf8(stroke.GetPenName()),
                           kavel_test::Utf8(stroke.GetDefaultPenName()), stroke.GetColor(),
                           stroke.GetPenSize()});
    });
    return strokes;
}

// The one note file of the library folder.
std::string NoteFileOf(const Journey& journey) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(journey.libraryFolder(), ec))
        if (entry.path().extension() == ".kvx") found.push_back(entry.path().string());
    EXPECT_EQ(found.size(), 1u) << "note files in " << journey.libraryFolder();
    return found.empty() ? std::string() : found.front();
}

// The part of the page the canvas shows: the white run across the canvas's middle row, from the
// top of the page down to where it ends or the canvas ends, less the page navigation bar.
Rect ShownPage(Journey& journey, const Control& canvas) {
    const Image shot = journey.waitStill(canvas.rect);
    // A quarter down: the zoom notice may still show in the middle.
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
    // Near the page's left edge, where nothing is drawn.
    const int column = bestStart + 2;
    int top = row, bottom = row;
    while (top > 0 && shot.at(column, top - 1) == kWhite) --top;
    while (bottom + 1 < shot.height && shot.at(column, bottom + 1) == kWhite) ++bottom;
    Rect page{canvas.rect.x + bestStart, canvas.rect.y + top, bestLength, bottom - top + 1};
    // The page navigation bar lies over the page's lower part.
    if (const auto tree = journey.tree())
        if (const Control* bar = tree->first(
                [](const Control& c) { return c.className == "CNoteNavigationBar" && c.visible; }))
            page.h = std::min(page.h, bar->rect.y - page.y - 8);
    EXPECT_GT(page.w, 200) << "the page shows";
    EXPECT_GT(page.h, 300) << "the page shows";
    return page;
}

Control PenButton(Journey& journey, int index) {
    return journey.waitControl(
        [&](const Control& c) {
            return c.className == "CNotePenButton" && c.command == kFirstPenCommand + index &&
                   c.visible;
        },
        "pen button " + std::to_string(index));
}

Control Swatch(Journey& journey, int command) {
    return journey.waitControl(
        [&](const Control& c) {
            return c.className == "CPaletteColorButton" && c.command == command;
        },
        "colour swatch " + std::to_string(command));
}

// The thickness slider of the pen form's size panel.
Control Thickness(Journey& journey) {
    const Tree tree = journey.waitFor(
        [](const Tree& t) {
            return t.first([](const Control& c) { return c.className == "CNotePenSizeDlg"; });
        },
        "the pen size panel");
    const Control* panel =
        tree.first([](const Control& c) { return c.className == "CNotePenSizeDlg"; });
    const Control* slider = tree.first([&](const Control& c) {
        return c.className == "CNoteZoomInStatusSlider" && c.parent == panel->id &&
               c.rect.y < panel->rect.y + 50;
    });
    EXPECT_NE(slider, nullptr);
    return slider ? *slider : Control{};
}

// Moves the thickness to its smallest or largest level by clicking the slider's track at that
// end until it stands there; the level reached.
int SetThickness(Journey& journey, bool largest) {
    Control slider = Thickness(journey);
    const Point end{largest ? slider.rect.x + slider.rect.w - 2 : slider.rect.x + 1,
                    slider.rect.y + slider.rect.h / 2};
    int last = -1;
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 5; ++i) journey.click(end);
        slider = Thickness(journey);
        if (slider.value == last) break;
        last = slider.value;
    }
    return slider.value;
}

// The colour a swatch shows in its middle.
uint32_t ColourOf(Journey& journey, const Control& swatch) {
    const Image shot = journey.waitStill(swatch.rect);
    return shot.at(shot.width / 2, shot.height / 2);
}

double Distance(uint32_t a, uint32_t b) {
    double sum = 0;
    for (int shift : {0, 8, 16}) {
        const double d = static_cast<double>((a >> shift) & 0xff) - ((b >> shift) & 0xff);
        sum += d * d;
    }
    return std::sqrt(sum);
}

// The pixel of the picture that lies farthest from white.
uint32_t MostInked(const Image& picture) {
    uint32_t most = kWhite;
    for (uint32_t p : picture.pixels)
        if (Distance(p, kWhite) > Distance(most, kWhite)) most = p;
    return most;
}

// Whether the colour lies between white and the ink colour, at least a third of the way to the
// ink: what a stroke of that ink shows, a thin one blended with the page.
bool IsInkOf(uint32_t seen, uint32_t ink) {
    const double full = Distance(kWhite, ink);
    if (full < 1) return false;
    const double along = Distance(kWhite, seen);
    // The point of the line white..ink at that distance, and how far the pixel lies from it.
    uint32_t expected = 0;
    const double t = std::min(1.0, along / full);
    for (int shift : {0, 8, 16}) {
        const double w = (kWhite >> shift) & 0xff, i = (ink >> shift) & 0xff;
        expected |= static_cast<uint32_t>(std::lround(w + (i - w) * t)) << shift;
    }
    return t >= 0.3 && Distance(seen, expected) <= 40;
}

// A horizontal stroke through the cell's middle, most of its width, as the mouse gives it; waits
// until the cell shows a change and then stays still, and returns that picture.
Image StrokeAcross(Journey& journey, const Rect& cell) {
    const Image before = journey.screenshot(cell);
    const int y = cell.y + cell.h / 2;
    journey.drag({cell.x + cell.w / 8, y}, {cell.x + cell.w * 7 / 8, y}, 24);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(Journey::kWaitTimeoutMs * Journey::slow());
    while (journey.screenshot(cell) == before && std::chrono::steady_clock::now() < deadline)
        journey.tree();  // a round trip: the program has handled what came before
    return journey.waitStill(cell);
}

// Clicks a swatch and, when the pen's colour changes by it, waits until the pen form's preview
// shows the change (the palette hands the colour on by a posted message).
void ChooseColour(Journey& journey, int command, uint32_t colour, uint32_t* current) {
    const Control preview = journey.waitControl(
        [](const Control& c) { return c.className == "CNotePenButton" && c.command == 32930; },
        "the pen preview");
    const Image before = journey.screenshot(preview.rect);
    journey.click(Swatch(journey, command));
    if (*current == colour) return;
    *current = colour;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(Journey::kWaitTimeoutMs * Journey::slow());
    while (journey.screenshot(preview.rect) == before) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the preview shows the colour";
        journey.tree();
    }
}

// A fresh profile, a new note, and a stroke with the pen the Toolbox starts with (the fountain
// pen, which this system draws with the ink pen): the page shows black ink where the stroke went,
// the saved note holds a fountain-pen stroke of the stored size 20 with the ink pen as its default
// pen, and after a new start the note opens with the stroke drawn.
TEST(PenJourney, AFreshProfilesFirstStrokeIsBlackInkAndIsSavedAndReopened) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    const Rect page = ShownPage(journey, canvas);
    const Rect band{page.x + page.w / 8, page.y + page.h / 4, page.w * 3 / 4, 60};
    const Image before = journey.waitStill(band);
    const Image after = StrokeAcross(journey, band);
    journey.save("first-stroke");
    EXPECT_GT(after.countDifferent(before), 150) << "the stroke shows";
    EXPECT_GT(after.countColour(0x000000, 24), 100) << "in black";
    EXPECT_TRUE(IsInkOf(MostInked(after), 0x000000));

    journey.saveNote();
    const std::string file = NoteFileOf(journey);
    const std::vector<SavedStroke> strokes = SavedStrokesOf(file);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].pen, std::string(kPenPackage) + "FountainPen");
    EXPECT_EQ(strokes[0].defaultPen, std::string(kPenPackage) + "InkPen");
    EXPECT_EQ(strokes[0].color, 0xFF000000u);
    EXPECT_FLOAT_EQ(strokes[0].size, 20);

    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    // A new start: the note is in the library; a double click opens it.
    ASSERT_TRUE(journey.start());
    // The sync chooser may ask again at a returning start: the user keeps the local drive.
    const Tree shown = journey.waitFor(
        [](const Tree& t) {
            return t.first([](const Control& c) {
                return (c.isWindow() && c.title == "Select sync server") ||
                       c.className == "CFolderTreeCtrl";
            });
        },
        "the library or the sync chooser", Journey::kStartTimeoutMs);
    if (shown.first(
            [](const Control& c) { return c.isWindow() && c.title == "Select sync server"; }))
        journey.answer("OK");
    journey.waitLibrary();
    const Control again = journey.openNote(std::filesystem::path(file).stem().string());
    const Rect pageAgain = ShownPage(journey, again);
    // The window's layout may differ; the page is shown at the same size.
    ASSERT_NEAR(pageAgain.w, page.w, 1);
    const Rect bandAgain{band.x + pageAgain.x - page.x, band.y + pageAgain.y - page.y, band.w,
                         band.h};
    const Image reopened = journey.waitStill(bandAgain);
    EXPECT_LE(reopened.countDifferent(after, 24), after.countDifferent(before) / 10)
        << "the stroke is drawn as it was";
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

// The pen buttons in the form's order, the pen each stands for, the pen that draws it here (its
// own module or its stand-in) and whether it takes a colour.
struct PenRow {
    const char* pen;
    const char* drawnBy;
    bool coloured;
};
const PenRow kPenRows[] = {
    {"FountainPen", "InkPen", true}, {"ObliquePen", "ChineseBrush", true},
    {"InkPen", "InkPen", true},      {"Pencil", "Pencil", true},
    {"Marker", "InkPen", true},      {"ChineseBrush", "ChineseBrush", true},
    {"MagicPen", "MagicPen", false},
};
constexpr int kSwatches[] = {1305, 1313};  // two colours of the palette's first page

// Every pen button of the Toolbox, at two colours of the palette and at its smallest and largest
// thickness: each draws what its module (or stand-in) draws at that colour, a pen drawn by a
// stand-in draws as the stand-in does at the same colour and size, the correction pen paints the
// page back over coloured ink, and the saved note holds each stroke's pen name, default pen
// name, colour and size.
TEST(PenJourney, EveryPenButtonDrawsAsItsModuleAtTwoColoursAndTwoSizesAndIsSavedSo) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    const Rect page = ShownPage(journey, canvas);
    const int rows = static_cast<int>(std::size(kPenRows));
    const Rect grid{page.x + 4, page.y + 4, page.w - 8, page.h - 8};
    const auto cellOf = [&](int row, int column) {
        return Rect{grid.x + grid.w * column / 4, grid.y + grid.h * row / rows, grid.w / 4,
                    grid.h / rows};
    };
    uint32_t colours[2] = {};
    for (int c = 0; c < 2; ++c) colours[c] = ColourOf(journey, Swatch(journey, kSwatches[c]));
    ASSERT_GT(Distance(colours[0], colours[1]), 100) << "two distinct colours";

    std::vector<SavedStroke> expected;
    Image drawn[7][4];
    // Each pen's colour as the form last showed it: the stored black at first.
    uint32_t penColours[std::size(kPenRows)] = {};
    for (int row = 0; row < rows; ++row) {
        const PenRow& pen = kPenRows[row];
        SCOPED_TRACE(pen.pen);
        const std::string name = std::string(kPenPackage) + pen.pen;
        const std::string drawnBy = std::string(kPenPackage) + pen.drawnBy;
        const std::string defaultPen = std::string(pen.pen) == "ObliquePen" ||
                                               std::string(pen.pen) == "FountainPen" ||
                                               std::string(pen.pen) == "Marker"
                                           ? drawnBy
                                           : name;
        if (!pen.coloured) {
            // The correction pen takes no colour: it paints the page back. Two bands of the two
            // colours, in the Chinese brush at its largest, lie under its strokes.
            journey.click(PenButton(journey, 5));
            const int level = SetThickness(journey, true);
            for (int c = 0; c < 2; ++c) {
                ChooseColour(journey, kSwatches[c], colours[c], &penColours[5]);
                const Rect band{grid.x + grid.w * c / 2, cellOf(row, 0).y, grid.w / 2,
                                cellOf(row, 0).h};
                StrokeAcross(journey, band);
                expected.push_back({std::string(kPenPackage) + "ChineseBrush",
                                    std::string(kPenPackage) + "ChineseBrush",
                                    0xFF000000u | colours[c], level * 0.3f});
            }
        }
        journey.click(PenButton(journey, row));
        for (int sizeIndex = 0; sizeIndex < 2; ++sizeIndex) {
            const int level = SetThickness(journey, sizeIndex == 1);
            for (int c = 0; c < 2; ++c) {
                const int column = c * 2 + sizeIndex;
                SCOPED_TRACE("colour " + std::to_string(c) + ", size level " +
                             std::to_string(level));
                const Rect cell = cellOf(row, column);
                if (pen.coloured) ChooseColour(journey, kSwatches[c], colours[c], &penColours[row]);
                const Image before = journey.waitStill(cell);
                const Image after = StrokeAcross(journey, cell);
                drawn[row][column] = after;
                EXPECT_GT(after.countDifferent(before), 20) << "the stroke shows";
                if (pen.coloured) {
                    EXPECT_TRUE(IsInkOf(MostInked(after), colours[c]))
                        << std::hex << MostInked(after) << " for " << colours[c];
                } else {
                    // Where it went, the band's colour gave way to the page.
                    const Rect path{cell.x + cell.w / 4, cell.y + cell.h / 2 - 1, cell.w / 2, 3};
                    const Image under = journey.screenshot(path);
                    EXPECT_GE(under.countColour(kWhite, 24), path.w * path.h * 9 / 10)
                        << "the correction pen shows the page";
                    EXPECT_GT(before.crop(path).countColour(colours[c], 60), path.w * path.h / 2)
                        << "over the band";
                }
                SavedStroke stroke{name, defaultPen, 0, level * 0.3f};
                stroke.color = pen.coloured ? 0xFF000000u | colours[c] : 0;
                expected.push_back(stroke);
            }
        }
    }
    journey.save("every-pen");

    // A pen drawn by a stand-in looks as the stand-in's own stroke at that colour and size.
    const auto inked = [](const Image& picture) {
        return picture.count([](uint32_t p) { return Distance(p, kWhite) > 60; });
    };
    for (const auto& [pen, standIn] : {std::pair{0, 2}, {4, 2}, {1, 5}}) {
        for (int column = 0; column < 4; ++column) {
            SCOPED_TRACE(std::string(kPenRows[pen].pen) + " column " + std::to_string(column));
            const int own = inked(drawn[pen][column]), stand = inked(drawn[standIn][column]);
            ASSERT_GT(stand, 0);
            // A brush's width follows the pointer's speed, which a loaded machine's event timing
            // changes from one stroke to the next: its two strokes are held to a half.
            const bool brush = standIn == 5;
            EXPECT_NEAR(own, stand, (brush ? stand / 2 : stand / 4) + 10);
        }
    }

    journey.saveNote();
    const std::vector<SavedStroke> strokes = SavedStrokesOf(NoteFileOf(journey));
    ASSERT_EQ(strokes.size(), expected.size());
    for (size_t i = 0; i < strokes.size(); ++i) {
        SCOPED_TRACE("stroke " + std::to_string(i) + ": " + expected[i].pen);
        EXPECT_EQ(strokes[i].pen, expected[i].pen);
        EXPECT_EQ(strokes[i].defaultPen, expected[i].defaultPen);
        if (expected[i].color != 0) {
            EXPECT_TRUE(kavel_test::SameColour(strokes[i].color, expected[i].color, 2))
                << std::hex << strokes[i].color << " for " << expected[i].color;
        }
        EXPECT_EQ(strokes[i].color >> 24, 0xFFu);
        EXPECT_NEAR(strokes[i].size, expected[i].size, 0.01);
    }
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

// A shape inserted through Insert > Illustration > Shape (the square) shows on the page as its
// stored colours say: a black outline and the page through its inside, no fill.
TEST(PenJourney, AnInsertedShapeShowsItsOutlineAndNoFill) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    const Rect page = ShownPage(journey, canvas);
    journey.clickButton("Insert");
    const Control menu = journey.waitControl(
        [](const Control& c) {
            const kavel_test::Item* i = c.is("QMenu") ? c.item("Illustration") : nullptr;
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
    journey.click(shapes.items[3], shapes);  // the square
    journey.answer("OK");

    // The shape is 400 x 400 page units in the middle of the page (1080 x 1920 units).
    const double scale = page.w / 1080.0;
    const Point middle{page.x + page.w / 2, page.y + static_cast<int>(960 * scale)};
    const int half = static_cast<int>(200 * scale);
    const Rect square{middle.x - half, middle.y - half, 2 * half, 2 * half};
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(Journey::kWaitTimeoutMs * Journey::slow());
    while (journey.screenshot(square).countColour(0x000000, 60) < 50) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the shape shows";
        journey.tree();
    }
    const Image shown = journey.waitStill(square);
    journey.save("shape");
    // The outline: dark pixels around the square; the inside: the page.
    EXPECT_GT(shown.countColour(0x000000, 60), 2 * half);
    const Rect inside{middle.x - half / 3, middle.y - half / 3, 2 * half / 3, 2 * half / 3};
    const Image centre = shown.crop(inside);
    EXPECT_GE(centre.countColour(kWhite, 16), inside.w * inside.h * 9 / 10)
        << "no fill: the page shows inside the shape";
    // The new shape's object menu goes with Escape.
    journey.key("Escape");
    journey.waitNone([](const Control& c) { return c.is("QMenu") && c.visible && c.isWindow(); },
                     "the object menu to go");
    journey.saveNote();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace pen_journey
