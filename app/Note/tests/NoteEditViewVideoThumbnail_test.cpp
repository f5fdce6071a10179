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
#include "kavel_test/AviClips.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"

namespace {

using editor_test::EditorTest;

using kavel_test::MjpegAvi;

// Adds to EditorTest the clips both tests loop over and two counters, one for video objects on the
// current page and one for refusals shown to the user.
class VideoThumbnailTest : public EditorTest {
protected:
    QString Folder() const { return QString::fromStdString(m_dir.path()); }
    // The clips to try: the one written here and, with GStreamer's command line, its own.
    std::vector<std::pair<std::string, QString>> Clips() {
        std::vector<std::pair<std::string, QString>> clips;
        const QString written = Folder() + QStringLiteral("/written.avi");
        QFile file(written);
        // The checks in here are EXPECT rather than ASSERT because a fatal gtest assertion needs a
        // function that returns void, and this one returns the list.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(MjpegAvi(160, 120, 10, QColor(230, 20, 20)));
        // Closing flushes QFile's buffer, so the whole clip is on disk before a test opens it by
        // path.
        file.close();
        clips.emplace_back("written here", written);
        // The result is empty when the tool is not on the PATH; the tests then run on the written
        // clip alone instead of failing.
        const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
        if (!gst.isEmpty()) {
            const QString encoded = Folder() + QStringLiteral("/encoded.avi");
            QProcess process;
            // The arguments go straight to the process with no shell between, so each "!" needs no
            // quoting. The limit of 10 buffers ends the stream, which lets the process exit by
            // itself.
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
        // A page without an object list counts as zero videos.
        for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
            if (getObjectType(list->Get(i)) == OBJECT_TYPE_VIDEO) ++videos;
        }
        return videos;
    }
    static int VideoBoxes() {
        int n = 0;
        // Only a visible box with exactly this text counts; other notices are ignored.
        for (COneButtonDialog* box : kavel_frame_fakes::VisibleNoticeBoxes())
            n += box->m_strMessage == "Unsupported video format." ? 1 : 0;
        return n;
    }
};

TEST_F(VideoThumbnailTest, TheFirstFrameOfAnMjpegClipIsItsThumbnailFittedInto300) {
    for (const auto& [name, path] : Clips()) {
        SCOPED_TRACE(name);
        const QImage thumbnail = CNoteEditView::GetVideoThumbnail(path);
        // Fatal, since the pixel checks below mean nothing on a null image. The scale is the
        // smaller of 300/160 = 1.875 and 300/120 = 2.5, so the height becomes 120 x 1.875 = 225.
        ASSERT_FALSE(thumbnail.isNull());
        // 160 x 120 fitted into 300 x 300 keeps its shape.
        EXPECT_EQ(thumbnail.size(), QSize(300, 225));
        EXPECT_EQ(thumbnail.format(), QImage::Format_ARGB32_Premultiplied);
        // The middle of 300 x 225. The bounds are loose because JPEG is lossy and the two clips
        // need not share the same red.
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
    // The clips pile up on the same page, so after the clip at index i the page must hold i + 1
    // videos.
    for (size_t i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE(clips[i].first);
        EXPECT_EQ(SendKavelMessage(view, 1208, 0, 542, QVariant(clips[i].second), -1), 1);
        EXPECT_EQ(VideosOn(view), static_cast<int>(i) + 1);
        EXPECT_EQ(VideoBoxes(), 0);
    }
}

}  // namespace
