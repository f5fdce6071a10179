// A video's first frame as its thumbnail: MJPEG AVI clips of a known colour, one written here
// field by field and, where GStreamer's command line is installed, one it encodes, give a
// thumbnail of that colour fitted into 300 x 300, and the clip goes on the page as a video.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <cstdint>
#include <string>
#include <vector>

#include "EditorTestRig.h"
#include "Note/NoteEditView.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"

namespace {

using editor_test::EditorTest;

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

class VideoThumbnailTest : public EditorTest {
protected:
    QString Folder() const { return QString::fromStdString(m_dir.path()); }
    // The clips to try: the one written here and, with GStreamer's command line, its own.
    std::vector<std::pair<std::string, QString>> Clips() {
        std::vector<std::pair<std::string, QString>> clips;
        const QString written = Folder() + QStringLiteral("/written.avi");
        QFile file(written);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(MjpegAvi(160, 120, 10, QColor(230, 20, 20)));
        file.close();
        clips.emplace_back("written here", written);
        const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
        if (!gst.isEmpty()) {
            const QString encoded = Folder() + QStringLiteral("/encoded.avi");
            QProcess process;
            process.start(
                gst, {QStringLiteral("-q"), QStringLiteral("videotestsrc"),
                      QStringLiteral("num-buffers=10"), QStringLiteral("pattern=red"),
                      QStringLiteral("!"), QStringLiteral("video/x-raw,width=160,height=120"),
                      QStringLiteral("!"), QStringLiteral("jpegenc"), QStringLiteral("!"),
                      QStringLiteral("avimux"), QStringLiteral("!"), QStringLiteral("filesink"),
                      QStringLiteral("location=") + encoded});
            EXPECT_TRUE(process.waitForFinished(30000));
            EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
            clips.emplace_back("encoded by GStreamer", encoded);
        }
        return clips;
    }
    static int VideosOn(CNoteEditView* view) {
        const Orvi::ObjectList* list = view->GetNoteHelper()->getCurrentPageDoc()->GetObjectList();
        int videos = 0;
        for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
            if (getObjectType(list->Get(i)) == OBJECT_TYPE_VIDEO) ++videos;
        }
        return videos;
    }
    static int VideoBoxes() {
        int n = 0;
        for (COneButtonDialog* box : kavel_frame_fakes::VisibleNoticeBoxes())
            n += box->m_strMessage == "Unsupported video format." ? 1 : 0;
        return n;
    }
};

TEST_F(VideoThumbnailTest, TheFirstFrameOfAnMjpegClipIsItsThumbnailFittedInto300) {
    for (const auto& [name, path] : Clips()) {
        SCOPED_TRACE(name);
        const QImage thumbnail = CNoteEditView::GetVideoThumbnail(path);
        ASSERT_FALSE(thumbnail.isNull());
        // 160 x 120 fitted into 300 x 300 keeps its shape.
        EXPECT_EQ(thumbnail.size(), QSize(300, 225));
        EXPECT_EQ(thumbnail.format(), QImage::Format_ARGB32_Premultiplied);
        const QColor centre = thumbnail.pixelColor(150, 112);
        EXPECT_GT(centre.red(), 180) << centre.name().toStdString();
        EXPECT_LT(centre.green(), 70) << centre.name().toStdString();
        EXPECT_LT(centre.blue(), 70) << centre.name().toStdString();
    }
}

TEST_F(VideoThumbnailTest, AClipWithAFrameGoesOnThePageAsAVideo) {
    CNoteEditView* view = Open("video.kvx", 1);
    ASSERT_NE(view, nullptr);
    const auto clips = Clips();
    for (size_t i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE(clips[i].first);
        EXPECT_EQ(SendKavelMessage(view, 1208, 0, 542, QVariant(clips[i].second), -1), 1);
        EXPECT_EQ(VideosOn(view), static_cast<int>(i) + 1);
        EXPECT_EQ(VideoBoxes(), 0);
    }
}

}  // namespace
