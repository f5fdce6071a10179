// Objects a user places on a page in the real program: a text box typed in and a picture inserted
// from a file, each shown on the page, saved, and shown the same after a new start.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NoteSteps.h"
#include "kavel_test/Journey.h"

// A namespace of its own: the journeys are compiled together.
namespace object_journey {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Rect;
using kavel_test::Tree;

constexpr uint32_t kRed = 0xE02020;
constexpr uint32_t kBlue = 0x2040D0;

// A 24-bit BMP file of the size: its left half red, its right half blue.
void WriteTwoColourBmp(const std::string& path, int width, int height) {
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
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb = x < width / 2 ? kRed : kBlue;
            uint8_t* px = &file[54 + static_cast<size_t>(y) * rowBytes + x * 3];
            px[0] = static_cast<uint8_t>(rgb);
            px[1] = static_cast<uint8_t>(rgb >> 8);
            px[2] = static_cast<uint8_t>(rgb >> 16);
        }
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
}

// Waits until the part of the screen holds at least count pixels of the colour; its picture.
Image WaitForColour(Journey& journey, const Rect& rect, uint32_t rgb, int count,
                    const std::string& what) {
    journey.waitFor(
        [&](const Tree&) { return journey.screenshot(rect).countColour(rgb, 40) >= count; }, what);
    return journey.waitStill(rect);
}

// Pixels dark in every channel: typed text on the page.
int DarkPixels(const Image& image) {
    return image.count([](uint32_t rgb) {
        return ((rgb >> 16) & 0xFF) < 110 && ((rgb >> 8) & 0xFF) < 110 && (rgb & 0xFF) < 110;
    });
}

TEST(ObjectJourney, ATypedTextBoxAndAnInsertedPictureShowAsStoredAfterANewStart) {
    Journey journey;
    // A picture in the user's home.
    const std::string picture = journey.profile().home() + "/two-colours.bmp";
    WriteTwoColourBmp(picture, 240, 120);
    journey.passFirstStart();
    Control canvas = journey.newNote();

    // The text box: the Toolbox's text mode, a click on the page, the text typed.
    journey.clickButton("Text mode");
    const Rect band{canvas.rect.x + canvas.rect.w / 4, canvas.rect.y + canvas.rect.h / 10,
                    canvas.rect.w / 2, canvas.rect.h / 8};
    const Image plain = journey.waitStill(band);
    journey.click(band.at(0.1, 0.3));
    journey.waitStill();
    journey.type("Hello journey");
    journey.waitFor(
        [&](const Tree&) { return journey.screenshot(band).countDifferent(plain) > 40; },
        "the typed text on the page");
    journey.save("typed");
    journey.key("Escape");
    journey.clickButton("Handwriting mode");
    // The picture: Insert > Image > Image, its file typed into the file dialog.
    note_steps::InsertPicture(journey, picture);
    const Image withPicture =
        WaitForColour(journey, canvas.rect, kRed, 400, "the picture's red half on the page");
    EXPECT_GT(withPicture.countColour(kBlue, 40), 400) << "and its blue half";
    journey.key("Escape");

    journey.saveNote(true);
    const Image stored = journey.waitStill(canvas.rect);
    const int red = stored.countColour(kRed, 40);
    const int blue = stored.countColour(kBlue, 40);
    const int text = stored.crop(band).countDifferent(plain);
    journey.save("stored");
    EXPECT_GT(text, 40);
    EXPECT_GT(DarkPixels(stored.crop(band)), 20);

    const auto names = journey.query("SELECT name FROM Files WHERE IsFolder = 0");
    ASSERT_EQ(names.size(), 1u);
    const std::string name = std::filesystem::path(names[0][0]).stem().string();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();

    // A new start: the note opens with its picture and its text as they were.
    journey.startReturning();
    canvas = journey.openNote(name);
    const Image again = WaitForColour(journey, canvas.rect, kRed, red * 8 / 10,
                                      "the picture again after a new start");
    journey.save("again");
    EXPECT_NEAR(again.countColour(kBlue, 40), blue, blue / 5 + 10);
    EXPECT_NEAR(again.countColour(kRed, 40), red, red / 5 + 10);
    // The text: dark pixels in the canvas's upper part, where the box was typed (the page and
    // the picture have none there).
    const Image top =
        again.crop({again.origin.x, again.origin.y, again.width, again.height * 2 / 5});
    EXPECT_GT(DarkPixels(top), 20) << "the text again";
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace object_journey
