// A video file without a frame is refused with its notice and inserts nothing.

#include <gtest/gtest.h>

#include <QFile>

#include "EditorTestRig.h"
#include "Note/NoteEditView.h"
#include "NoteHelper/NoteHelper.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"

namespace {

using editor_test::EditorTest;

// The refusal is checked by what the user sees and by what the page holds, since the message's
// answer alone cannot show it. The junk file lives in the rig's scratch folder.
class VideoInsertTest : public EditorTest {
protected:
    QString JunkVideo() {
        const QString path = QString::fromStdString(m_dir.path() + "/clip.avi");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF but no video at all");
        return path;
    }
    // Boxes are counted by their exact text, so a different notice on screen does not make the
    // count pass.
    static int VideoBoxes() {
        int n = 0;
        for (COneButtonDialog* box : kavel_frame_fakes::VisibleNoticeBoxes())
            n += box->m_strMessage == "Unsupported video format." ? 1 : 0;
        return n;
    }
    // A page without an object list counts as 0 objects.
    static int ObjectCount(CNoteEditView* view) {
        const Orvi::ObjectList* list = view->GetNoteHelper()->getCurrentPageDoc()->GetObjectList();
        return list != nullptr ? list->GetCount() : 0;
    }
};

TEST_F(VideoInsertTest, AVideoWithoutAFrameIsRefused) {
    CNoteEditView* view = Open("video.kvx", 1);
    ASSERT_NE(view, nullptr);
    // The answer is 1 although nothing is inserted: a refused video still counts as a handled
    // message.
    EXPECT_EQ(SendKavelMessage(view, 1208, 0, 542, QVariant(JunkVideo()), -1), 1);
    EXPECT_EQ(VideoBoxes(), 1);
    EXPECT_EQ(ObjectCount(view), 0);
    EXPECT_TRUE(CNoteEditView::GetVideoThumbnail(QString::fromStdString(m_dir.path())).isNull());
    // With an empty path there is no file to refuse, and the answer is 0.
    EXPECT_EQ(SendKavelMessage(view, 1208, 0, 542, QVariant(QString()), -1), 0);
}

}  // namespace
