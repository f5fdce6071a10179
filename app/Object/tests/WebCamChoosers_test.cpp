#include "Object/WebCamChoosers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoSink>
#include <memory>

#include "Common/SemiTRBtn.h"
#include "Object/AssetPaths.h"
#include "Object/ObjectClipartShapeSelectDlg.h"
#include "Object/ObjectThumbnailListCtrl.h"
#include "Object/RecordVideoDlg.h"
#include "Object/TakePictureDlg.h"
#include "Object/WebCamWin.h"
#include "ProgramFrameFactory.h"
#include "ToolPaneTestRig.h"
#include "WebCamTestRig.h"

namespace {

using namespace webcam_test;
using tool_pane_test::MessageLog;

// Posts the click message with the button's pointer as its argument and delivers it at once, so
// the dialog has handled the click by the time this returns and a script can go straight on to its
// next step.
void ClickWebCamButton(QWidget* dialog, CSemiTRBtn* button) {
    PostKavelMessage(dialog, CSemiTRBtn::UM_SEMI_CLICK, reinterpret_cast<intptr_t>(button), 0);
    Deliver(dialog);
}

// The Toolbox's Insert menu with the webcam's choosers over the camera stand-in.
class WebCamInsertTest : public tool_pane_test::ToolPaneTest {
protected:
    void SetUp() override {
        ToolPaneTest::SetUp();
        // The fixture and the backends made by the factory share this one state, so a test can
        // change the camera's answers after the pane is built and can reach the backend in use
        // through it.
        state_ = std::make_shared<FakeCamState>();
        cache_ = dir_.path() + "/Camcorder_Cache";
        // The base fixture's pane has to go before another is made in the same frame, as the
        // choosers are handed over when a pane is built.
        delete pane_.data();
        pane_ = MakeNoteToolPane(*frame_, dialogs_,
                                 std::make_shared<CWebCamChoosers>(FakeBackends(state_), cache_));
        ASSERT_NE(pane_, nullptr);
        RemoveNoteColorPaletteRunners();
        pane_->show();
        QCoreApplication::sendPostedEvents();
    }
    CNoteEditView* OpenNote(const std::string& name) {
        CNoteEditView* view = Open(name, 1);
        if (view != nullptr) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
        }
        return view;
    }
    std::vector<QVariant> PayloadsTo(const MessageLog& log, const QObject* view, int message) {
        std::vector<QVariant> out;
        for (const auto& e : log.To(view))
            if (e.message == message) out.push_back(e.payload);
        return out;
    }
    // A folder that does not exist also counts as 0, so a zero means nothing was left, not that
    // the cache was ever made.
    int CacheFiles() { return static_cast<int>(QDir(cache_).entryList(QDir::Files).size()); }

    std::shared_ptr<FakeCamState> state_;
    QTemporaryDir dir_;
    QString cache_;
};

TEST_F(WebCamInsertTest, TheMenusChoosersAreServed) {
    dialogs_->menuAnswer = 0;
    Bar()->OnInsert();
    // Looking up a text that is not in the map gives false, so a missing entry fails the checks
    // below just like a disabled one.
    std::map<QString, bool> enabled;
    for (const auto& entry : dialogs_->menuEntries) enabled[entry.text] = entry.enabled;
    EXPECT_TRUE(enabled["Take picture"]);
    EXPECT_TRUE(enabled["Record video"]);
    EXPECT_TRUE(enabled["Image"]);
    EXPECT_TRUE(enabled["YouTube"]);
    EXPECT_TRUE(enabled["Illustration"]);
    EXPECT_TRUE(enabled["Map"]);
    // Offline, the web video and the map only tell so.
    dialogs_->online = false;
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_WEB_VIDEO);
    EXPECT_EQ(dialogs_->boxes.size(), 1u);
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_MAP);
    EXPECT_EQ(dialogs_->boxes.size(), 2u);
}

TEST_F(WebCamInsertTest, ClipArtChooserInsertsTheShapeDoubleClicked) {
    CNoteEditView* view = OpenNote("clipart.kvx");
    ASSERT_NE(view, nullptr);
    MessageLog log;
    DialogAnswer<CObjectClipartShapeSelectDlg> answer([](CObjectClipartShapeSelectDlg& dialog) {
        EXPECT_EQ(dialog.ClipArtList()->count(), 96 + dialog.UserPictureCount());
        dialog.TabBar()->setCurrentIndex(1);
        CObjectThumbnailListCtrl* shapes = dialog.ShapeList();
        // Item views lay out their items lazily; forcing it here gives PictureRect(3) a real
        // position to aim the double click at.
        shapes->doItemsLayout();
        const QPoint at = shapes->PictureRect(3).center();
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, shapes->viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // No button is pressed after this, so the double click by itself has to choose the shape
        // and end the dialog, or the command would not return.
        QApplication::sendEvent(shapes->viewport(), &dbl);
    });
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_CLIP_ART);
    EXPECT_EQ(answer.answered, 1);
    // A shape travels as UM_INSERT_SHAPE even though it was picked in the clip art chooser, so the
    // clip art message must stay unused.
    EXPECT_TRUE(PayloadsTo(log, view, CNoteUndoRedoBar::UM_INSERT_CLIP_ART).empty());
    const auto sent = PayloadsTo(log, view, CNoteUndoRedoBar::UM_INSERT_SHAPE);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].toString(), GetShapeFilePath(3));
}

TEST_F(WebCamInsertTest, ACancelledClipArtChooserInsertsNothing) {
    OpenNote("clipartcancel.kvx");
    MessageLog log;
    DialogAnswer<CObjectClipartShapeSelectDlg> answer(
        [](CObjectClipartShapeSelectDlg& dialog) { dialog.CancelButton()->click(); });
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_CLIP_ART);
    EXPECT_EQ(answer.answered, 1);
    EXPECT_TRUE(log.Of(CNoteUndoRedoBar::UM_INSERT_CLIP_ART).empty());
    EXPECT_TRUE(log.Of(CNoteUndoRedoBar::UM_INSERT_SHAPE).empty());
}

TEST_F(WebCamInsertTest, TakePictureInsertsTheShotAndLeavesNoCopyBehind) {
    CNoteEditView* view = OpenNote("camera.kvx");
    ASSERT_NE(view, nullptr);
    MessageLog log;
    DialogAnswer<CTakePictureDlg> answer([](CTakePictureDlg& dialog) {
        // The frame goes in before the shutter is clicked, so that there is a picture to take when
        // the click is handled.
        dialog.GetWebCamWin()->GetSink()->setVideoFrame(MakeFrame(BandPicture()));
        ClickWebCamButton(&dialog, dialog.ShutterButton());
        dialog.OkButton()->click();
    });
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_TAKE_PICTURE);
    EXPECT_EQ(answer.answered, 1);
    const auto sent = PayloadsTo(log, view, CNoteUndoRedoBar::UM_INSERT_IMAGES);
    ASSERT_EQ(sent.size(), 1u);
    const QStringList paths = sent[0].toStringList();
    ASSERT_EQ(paths.size(), 1);
    EXPECT_EQ(QFileInfo(paths[0]).absolutePath(), Bar()->PictureFolder());
    QFile picture(paths[0]);
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    // 54 header bytes plus 399 x 356 pixels of 4 bytes: 54 + 568176 = 568230.
    EXPECT_EQ(picture.size(), 568230);
    EXPECT_EQ(picture.read(2), QByteArray("BM"));
    EXPECT_EQ(CacheFiles(), 0);
    EXPECT_TRUE(dialogs_->boxes.empty());
}

TEST_F(WebCamInsertTest, WithoutACameraBothEntriesShowTheNoDeviceBox) {
    OpenNote("nocamera.kvx");
    // No DialogAnswer is armed in this test, so both commands have to return without opening a
    // chooser that waits for input.
    state_->devices = 0;
    MessageLog log;
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_TAKE_PICTURE);
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_RECORD_VIDEO);
    EXPECT_EQ(dialogs_->boxes, (std::vector<int>{CNoteUndoRedoBar::kNoCaptureDeviceText,
                                                 CNoteUndoRedoBar::kNoCaptureDeviceText}));
    EXPECT_TRUE(log.Of(CNoteUndoRedoBar::UM_INSERT_IMAGES).empty());
    EXPECT_TRUE(log.Of(CNoteUndoRedoBar::UM_INSERT_VIDEO).empty());
    // The quoted phrase is 48 characters long, so only the opening of the text is compared.
    EXPECT_EQ(KavelString(CNoteUndoRedoBar::kNoCaptureDeviceText).left(48),
              "The program could not detect any capture devices");
}

TEST_F(WebCamInsertTest, RecordVideoInsertsTheRecordingMovedToTheVideoFolder) {
    CNoteEditView* view = OpenNote("recording.kvx");
    ASSERT_NE(view, nullptr);
    const QString videos = dir_.path() + "/Videos";
    Bar()->SetVideoFolder(videos);
    MessageLog log;
    DialogAnswer<CRecordVideoDlg> answer([this](CRecordVideoDlg& dialog) {
        ClickWebCamButton(&dialog, dialog.RecordButton());
        ClickWebCamButton(&dialog, dialog.StopButton());
        Finish(*state_, true);
        dialog.OkButton()->click();
    });
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_RECORD_VIDEO);
    EXPECT_EQ(answer.answered, 1);
    const auto sent = PayloadsTo(log, view, CNoteUndoRedoBar::UM_INSERT_VIDEO);
    ASSERT_EQ(sent.size(), 1u);
    const QString path = sent[0].toString();
    EXPECT_EQ(QFileInfo(path).absolutePath(), videos);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(CacheFiles(), 0);
}

TEST_F(WebCamInsertTest, ACancelledRecordingInsertsNothingAndLeavesNoFile) {
    OpenNote("cancelled.kvx");
    MessageLog log;
    DialogAnswer<CRecordVideoDlg> answer([this](CRecordVideoDlg& dialog) {
        ClickWebCamButton(&dialog, dialog.RecordButton());
        ClickWebCamButton(&dialog, dialog.StopButton());
        Finish(*state_, true);
        // Made before close(), so its timer is already running if closing brings up a confirmation
        // box. It is parented to the dialog so that it outlives this script and is deleted along
        // with the dialog.
        auto* box = new BoxAnswer(true);
        box->setParent(&dialog);
        dialog.close();
    });
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_RECORD_VIDEO);
    EXPECT_EQ(answer.answered, 1);
    EXPECT_TRUE(log.Of(CNoteUndoRedoBar::UM_INSERT_VIDEO).empty());
    EXPECT_EQ(CacheFiles(), 0);
}

}  // namespace
