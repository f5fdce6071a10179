// A video whose file was moved after it went on the page, in the real program: Play says that the
// video file is missing and names it, rather than doing nothing.

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kavel_test/AviClips.h"
#include "kavel_test/Journey.h"

// A namespace of its own: the journeys are compiled together.
namespace video_journey {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Rect;
using kavel_test::Tree;

using kavel_test::MjpegAvi;

// The clip's green: its frames' colour on the page.
constexpr uint32_t kClipColour = 0x20C040;

TEST(VideoJourney, PlayingAVideoWhoseFileMovedSaysWhichFileIsMissing) {
    Journey journey;
    const std::string clip = journey.profile().home() + "/holiday.avi";
    {
        QFile file(QString::fromStdString(clip));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(MjpegAvi(160, 120, 10, QColor(0x20, 0xC0, 0x40)));
    }
    journey.passFirstStart();
    const Control canvas = journey.newNote();

    // Insert > Video > Video, its file typed into the file dialog.
    journey.clickButton("Insert");
    const Control menu = journey.waitControl(
        [](const Control& c) {
            const Item* i = c.is("QMenu") ? c.item("Video") : nullptr;
            return i && i->visible && !i->rect.empty() && c.name == "NoteViewInsert";
        },
        "the Insert menu");
    journey.click(*menu.item("Video"), menu);
    const Control sub = journey.waitControl(
        [](const Control& c) {
            const Item* i = c.is("QMenu") ? c.item("Record video") : nullptr;
            return i && i->visible && !i->rect.empty();
        },
        "the Video menu");
    journey.click(*sub.item("Video"), sub);
    const Control files = journey.waitModal();
    journey.type(clip);
    journey.key("Return");
    journey.waitWindowGone(files.title);
    journey.waitFor(
        [&](const Tree&) {
            return journey.screenshot(canvas.rect).countColour(kClipColour, 40) > 2000;
        },
        "the video's first frame on the page");
    journey.key("Escape");
    journey.saveNote(true);
    const Image page = journey.waitStill(canvas.rect);
    // Where the video shows: the box of its green.
    int l = page.width, t = page.height, r = -1, b = -1;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (kavel_test::SameColour(page.at(x, y), kClipColour, 40)) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
    ASSERT_GT(r, l + 40);
    const kavel_test::Point onVideo{canvas.rect.x + (l + r) / 2, canvas.rect.y + (t + b) / 2};

    // The user moves the clip elsewhere, as a file manager would.
    const std::string moved = journey.profile().home() + "/elsewhere.avi";
    std::filesystem::rename(clip, moved);

    // The video's menu: Play.
    journey.clickButton("Selection mode");
    journey.waitStill();
    journey.click(onVideo);
    journey.waitStill();
    journey.click(onVideo, 3);
    const Control objectMenu = journey.waitControl(
        [](const Control& c) {
            const Item* i = c.is("QMenu") ? c.item("Play") : nullptr;
            return i && i->visible && !i->rect.empty() && i->enabled;
        },
        "the video's menu with Play");
    journey.click(*objectMenu.item("Play"), objectMenu);
    journey.waitModal();
    journey.save("missing");
    const std::string said = journey.answer("OK");
    EXPECT_NE(said.find("missing"), std::string::npos) << said;
    EXPECT_NE(said.find(clip), std::string::npos) << "the box does not name the file: " << said;
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace video_journey
