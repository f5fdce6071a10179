// A video whose file was moved after it went on the page, in the real program: Play says that the
// video file is missing and names it, rather than doing nothing.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kavel_test/Journey.h"

// A namespace of its own: the journeys are compiled together.
namespace video_journey {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Rect;
using kavel_test::Tree;

// The parts of an AVI file (RIFF chunks, little-endian).
constexpr uint32_t kBitmapInfoSize = 40;
constexpr uint32_t kAviHasIndex = 0x10;
constexpr uint32_t kIndexKeyFrame = 0x10;
constexpr int kFramesPerSecond = 30;

class RiffWriter {
public:
    void FourCc(const char* tag) { m_bytes.append(tag, 4); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) m_bytes.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void U16(uint16_t v) {
        m_bytes.append(static_cast<char>(v & 0xFF));
        m_bytes.append(static_cast<char>(v >> 8));
    }
    // Opens a chunk (or a LIST with its form type); its size is filled in by End.
    void Begin(const char* tag, const char* form = nullptr) {
        FourCc(tag);
        m_open.push_back(m_bytes.size());
        U32(0);
        if (form != nullptr) FourCc(form);
    }
    void End() {
        const qsizetype at = m_open.back();
        m_open.pop_back();
        const auto size = static_cast<uint32_t>(m_bytes.size() - at - 4);
        for (int i = 0; i < 4; ++i) m_bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        if (m_bytes.size() % 2 != 0) m_bytes.append('\0');
    }
    qsizetype Size() const { return m_bytes.size(); }
    void Append(const QByteArray& data) { m_bytes.append(data); }
    const QByteArray& Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    std::vector<qsizetype> m_open;
};

// An MJPEG AVI of frames of one colour.
QByteArray MjpegAvi(int width, int height, int frames, QColor colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(picture.save(&buffer, "JPEG", 90));
    }
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    const auto frameBytes = static_cast<uint32_t>(jpeg.size());
    RiffWriter avi;
    avi.Begin("RIFF", "AVI ");
    avi.Begin("LIST", "hdrl");
    // The main header: 56 bytes.
    avi.Begin("avih");
    avi.U32(1000000 / kFramesPerSecond);
    avi.U32(frameBytes * kFramesPerSecond);
    avi.U32(0);
    avi.U32(kAviHasIndex);
    avi.U32(static_cast<uint32_t>(frames));
    avi.U32(0);
    avi.U32(1);
    avi.U32(frameBytes);
    avi.U32(w);
    avi.U32(h);
    for (int i = 0; i < 4; ++i) avi.U32(0);
    avi.End();
    avi.Begin("LIST", "strl");
    // The stream header: 56 bytes, then the frames' format.
    avi.Begin("strh");
    avi.FourCc("vids");
    avi.FourCc("MJPG");
    avi.U32(0);
    avi.U16(0);
    avi.U16(0);
    avi.U32(0);
    avi.U32(1);
    avi.U32(kFramesPerSecond);
    avi.U32(0);
    avi.U32(static_cast<uint32_t>(frames));
    avi.U32(frameBytes);
    avi.U32(0xFFFFFFFFu);
    avi.U32(0);
    avi.U16(0);
    avi.U16(0);
    avi.U16(static_cast<uint16_t>(w));
    avi.U16(static_cast<uint16_t>(h));
    avi.End();
    avi.Begin("strf");
    avi.U32(kBitmapInfoSize);
    avi.U32(w);
    avi.U32(h);
    avi.U16(1);
    avi.U16(24);
    avi.FourCc("MJPG");
    avi.U32(w * h * 3);
    for (int i = 0; i < 4; ++i) avi.U32(0);
    avi.End();
    avi.End();
    avi.End();
    avi.Begin("LIST", "movi");
    const qsizetype movi = avi.Size() - 4;
    std::vector<uint32_t> offsets;
    for (int i = 0; i < frames; ++i) {
        offsets.push_back(static_cast<uint32_t>(avi.Size() - movi));
        avi.Begin("00dc");
        avi.Append(jpeg);
        avi.End();
    }
    avi.End();
    avi.Begin("idx1");
    for (uint32_t offset : offsets) {
        avi.FourCc("00dc");
        avi.U32(kIndexKeyFrame);
        avi.U32(offset);
        avi.U32(frameBytes);
    }
    avi.End();
    avi.End();
    return avi.Bytes();
}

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
