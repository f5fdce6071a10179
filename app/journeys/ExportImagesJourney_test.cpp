// File > Export > Image files of a note of three pages, the last of them shown in the editor:
// every picture written has one size.

#include <gtest/gtest.h>

#include <QImageReader>
#include <QString>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "kavel_test/Journey.h"

namespace export_images_journey {

namespace fs = std::filesystem;

using kavel_test::Control;
using kavel_test::Journey;
using kavel_test::Tree;

// Builds a three-page note, saves it and exports it into a new folder, then compares the pixel
// sizes read back from the written files.
TEST(ExportImagesJourney, EveryPageOfTheExportHasOneSize) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    // Each pass adds one page and waits for the indicator, so the second menu opens on the page
    // just added.
    for (const char* shown : {"2 / 2", "3 / 3"}) {
        const Control menu = journey.openPageMenu(canvas);
        journey.click(*menu.item("Add page"), menu);
        journey.waitFor(
            [&](const Tree& t) {
                return t.first([&](const Control& c) { return c.text == shown; }) != nullptr;
            },
            std::string("the page indicator showing ") + shown);
    }
    journey.saveNote();
    const std::string folder = journey.profile().home() + "/Pictures out";
    // The directory_iterator below throws if the folder is missing.
    fs::create_directories(folder);
    journey.menu({"File", "Export", "Image files(*.jpg)"});
    journey.waitModal();
    journey.type(folder);
    journey.key("Return");
    std::set<std::pair<int, int>> sizes;
    journey.waitFor(
        [&](const Tree&) {
            // The condition can run many times; sizes from an earlier look must not linger.
            sizes.clear();
            int pictures = 0;
            for (const auto& entry : fs::directory_iterator(folder)) {
                const QSize size =
                    QImageReader(QString::fromStdString(entry.path().string())).size();
                // A picture without a readable header yet gives an invalid size, so the wait goes
                // on.
                if (!size.isValid()) return false;
                sizes.insert({size.width(), size.height()});
                ++pictures;
            }
            return pictures == 3;
        },
        "three pictures in the folder");
    // Equal pairs collapse in the set: three pictures of one size leave one entry.
    EXPECT_EQ(sizes.size(), 1u);
    // Equal sizes alone would also pass for three tiny pictures.
    for (const auto& [w, h] : sizes) EXPECT_GT(w, 100) << w << "x" << h;
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace export_images_journey
