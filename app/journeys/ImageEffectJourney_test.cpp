// Image effects in the real program: a smooth picture inserted from a file and turned Sepia
// through its Properties window stays smooth on the page, with no bands or block edges.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "NoteSteps.h"
#include "kavel_test/Journey.h"

// A namespace of its own: the journeys are compiled together.
namespace image_effect_journey {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Rect;
using kavel_test::Tree;

int Red(uint32_t rgb) {
    return (rgb >> 16) & 0xFF;
}
int Green(uint32_t rgb) {
    return (rgb >> 8) & 0xFF;
}
int Blue(uint32_t rgb) {
    return rgb & 0xFF;
}

// A 24-bit BMP of a smooth photo-like picture: cool tones that brighten downwards and a little
// to the right, less than one level a pixel in every channel.
void WriteSmoothBmp(const std::string& path, int width, int height) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const uint32_t imageBytes = static_cast<uint32_t>(rowBytes * height);
    std::vector<uint8_t> file(54 + imageBytes, 0);
    auto put32 = [&file](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    put32(34, imageBytes);
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;  // rows are stored from the bottom
        for (int x = 0; x < width; ++x) {
            const int v = 50 + y * 130 / height + x * 40 / width;
            uint8_t* px = &file[54 + static_cast<size_t>(row) * rowBytes + x * 3];
            px[0] = static_cast<uint8_t>(std::min(255, v + 30));  // blue
            px[1] = static_cast<uint8_t>(v);                      // green
            px[2] = static_cast<uint8_t>(std::max(0, v - 30));    // red
        }
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
}

// Whether the pixel is of the inserted picture before the effect: green 30 over red, blue 30
// over green (the selection frame's blue and its handles' white are not).
bool Cool(uint32_t rgb) {
    const int up = Green(rgb) - Red(rgb), upAgain = Blue(rgb) - Green(rgb);
    return up >= 20 && up <= 40 && upAgain >= 20 && upAgain <= 40;
}

// Whether the pixel is sepia: warm, red over green over blue.
bool Warm(uint32_t rgb) {
    return Red(rgb) > Green(rgb) + 5 && Green(rgb) > Blue(rgb) + 5;
}

// The box of the rows and columns that hold at least 30 pixels the predicate accepts (the
// picture, not the few of a handle's edge), in screen coordinates.
Rect BoxOf(const Image& image, bool (*accept)(uint32_t)) {
    std::vector<int> rows(static_cast<size_t>(image.height)),
        columns(static_cast<size_t>(image.width));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (accept(image.at(x, y))) {
                ++rows[static_cast<size_t>(y)];
                ++columns[static_cast<size_t>(x)];
            }
    auto span = [](const std::vector<int>& counts, int* first, int* last) {
        *first = -1;
        *last = -1;
        for (int i = 0; i < static_cast<int>(counts.size()); ++i)
            if (counts[static_cast<size_t>(i)] >= 30) {
                if (*first < 0) *first = i;
                *last = i;
            }
    };
    int l = 0, r = 0, t = 0, b = 0;
    span(columns, &l, &r);
    span(rows, &t, &b);
    if (l < 0 || t < 0) return {};
    return {image.origin.x + l, image.origin.y + t, r - l + 1, b - t + 1};
}

TEST(ImageEffectJourney, SepiaOnASmoothPictureShowsNoBands) {
    Journey journey;
    const std::string picture = journey.profile().home() + "/smooth.bmp";
    WriteSmoothBmp(picture, 320, 240);
    journey.passFirstStart();
    const Control canvas = journey.newNote();

    // Insert > Image > Image, its file typed into the file dialog.
    note_steps::InsertPicture(journey, picture);
    journey.waitFor([&](const Tree&) { return journey.screenshot(canvas.rect).count(Cool) > 4000; },
                    "the picture on the page");
    journey.key("Escape");
    const Rect shown = BoxOf(journey.waitStill(canvas.rect), Cool);
    ASSERT_GT(shown.w, 60);
    ASSERT_GT(shown.h, 60);

    // Selected in Selection mode, its menu's Properties, the Effect page, Sepia.
    journey.clickButton("Selection mode");
    journey.waitStill();
    const kavel_test::Point onPicture = shown.center();
    journey.click(onPicture);
    journey.waitStill();
    journey.click(onPicture, 3);
    const Control objectMenu = journey.waitControl(
        [](const Control& c) {
            const Item* i = c.is("QMenu") ? c.item("Properties") : nullptr;
            return i && i->visible && !i->rect.empty();
        },
        "the picture's menu with Properties");
    journey.click(*objectMenu.item("Properties"), objectMenu);
    const Control window = journey.waitWindow("Properties");
    const Control pages = journey.waitControl(
        [&](const Control& c) {
            const Item* i = c.window == window.id ? c.item("Effect") : nullptr;
            return i && i->visible && !i->rect.empty();
        },
        "the Effect page in the window's list");
    journey.click(*pages.item("Effect"), pages);
    const Control effect = journey.waitControl(
        [&](const Control& c) {
            return c.window == window.id && c.is("QRadioButton") && c.label() == "Effect";
        },
        "the Effect choice");
    // On its round mark and label, as a user clicks a choice (the button is wider than they).
    journey.click(kavel_test::Point{effect.rect.x + 10, effect.rect.center().y});
    journey.waitControl(
        [&](const Control& c) {
            return c.window == window.id && c.is("QRadioButton") && c.label() == "Effect" &&
                   c.checked;
        },
        "the Effect choice taken");
    const Control list = journey.waitControl(
        [&](const Control& c) {
            const Item* i =
                c.window == window.id && c.name == "EffectList" ? c.item("Sepia") : nullptr;
            return i && i->visible && !i->rect.empty();
        },
        "Sepia in the effect list");
    journey.click(*list.item("Sepia"), list);
    // Judged inside the picture, clear of the selection frame drawn along its edge.
    const Rect inside{shown.x + 8, shown.y + 8, shown.w - 16, shown.h - 16};
    journey.waitFor(
        [&](const Tree&) {
            const Image now = journey.screenshot(inside);
            return now.count(Warm) > inside.w * inside.h * 9 / 10 &&
                   now.count(Cool) < inside.w * inside.h / 100;
        },
        "the picture turned sepia on the page");
    journey.clickButton("Close", window.id);
    journey.waitWindowGone("Properties");
    journey.key("Escape");
    const Image sepia = journey.waitStill(inside);
    journey.save("sepia");

    // Inside the picture each channel changes by at most a few levels from a pixel to the next,
    // down and across: smooth, no bands, no block edges.
    int worstDown = 0, worstAcross = 0, warm = 0;
    for (int y = 0; y + 1 < sepia.height; ++y)
        for (int x = 0; x + 1 < sepia.width; ++x) {
            const uint32_t p = sepia.at(x, y), below = sepia.at(x, y + 1),
                           right = sepia.at(x + 1, y);
            if (Warm(p)) ++warm;
            worstDown =
                std::max({worstDown, std::abs(Red(p) - Red(below)),
                          std::abs(Green(p) - Green(below)), std::abs(Blue(p) - Blue(below))});
            worstAcross =
                std::max({worstAcross, std::abs(Red(p) - Red(right)),
                          std::abs(Green(p) - Green(right)), std::abs(Blue(p) - Blue(right))});
        }
    EXPECT_GT(warm, (sepia.width - 1) * (sepia.height - 1) * 9 / 10) << "not sepia throughout";
    EXPECT_LE(worstDown, 3) << "bands from one row to the next";
    EXPECT_LE(worstAcross, 3) << "steps from one column to the next";
    journey.saveNote(true);
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace image_effect_journey
