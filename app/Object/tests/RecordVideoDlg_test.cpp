/*
 * Takes the video dialog through recording, playback, OK, retake and closing with a faked camera
 * and recorder. A test hands its steps to RunModal, which runs them while the dialog is open and
 * returns the dialog's result. The steps press buttons by message, then look at the calls noted in
 * the shared state, at the buttons shown and at the files in the cache folder. Stopping and
 * finishing are two events: after a stop the dialog waits until the test calls Finish, with true
 * for a good file and false for a failed one.
 */
#include "Object/RecordVideoDlg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoSink>
#include <memory>

#include "Common/SemiTRBtn.h"
#include "Object/DSAVIPlayer.h"
#include "Object/WebCamWin.h"
#include "WebCamTestRig.h"

namespace {

using namespace webcam_test;

// Googletest builds a new fixture for each test, so the dialog, the fake state and the temporary
// folder start afresh every time.
class RecordVideoDlgTest : public ::testing::Test {
protected:
    // The cache folder is named here but not made. That leaves its name free for the test that
    // puts a file in its place.
    void SetUp() override {
        state_ = std::make_shared<FakeCamState>();
        dialog_ = std::make_unique<CRecordVideoDlg>(nullptr, FakeBackends(state_));
        folder_ = dir_.path() + "/Camcorder_Cache";
        dialog_->SetCacheFolder(folder_);
    }
    // Posts the message a button would send, with the button's address as the sender, and delivers
    // it, so a test can check the outcome on the next line. Visibility is not looked at here:
    // clicking a hidden button is possible, and ignoring it is the dialog's job.
    void Click(CSemiTRBtn* button) {
        PostKavelMessage(dialog_.get(), CSemiTRBtn::UM_SEMI_CLICK,
                         reinterpret_cast<intptr_t>(button), 0);
        Deliver(dialog_.get());
    }
    // The picture buttons are windows of their own, so their pos() is in screen coordinates and
    // can't be compared with a place inside the dialog directly.
    QPoint Screen(int x, int y) { return dialog_->mapToGlobal(QPoint(x, y)); }
    // The buttons shown, by name.
    QStringList Shown() {
        // The names come out in the order of the table, followed by OK and Retake, whatever order
        // the buttons appeared in. Expected lists must keep to that order.
        QStringList names;
        const std::pair<const char*, CSemiTRBtn*> all[] = {
            {"bar", dialog_->BottomBar()},     {"record", dialog_->RecordButton()},
            {"pause", dialog_->PauseButton()}, {"resume", dialog_->ResumeButton()},
            {"stop", dialog_->StopButton()},   {"playback bar", dialog_->PlaybackBar()},
            {"play", dialog_->PlayButton()},   {"pause playback", dialog_->PausePlaybackButton()}};
        for (const auto& [name, button] : all)
            if (button->isVisible()) names << name;
        if (dialog_->OkButton()->isVisible()) names << "OK";
        if (dialog_->RetakeButton()->isVisible()) names << "Retake";
        return names;
    }
    // A folder that doesn't exist lists no entries and so counts as 0.
    int Files() { return static_cast<int>(QDir(folder_).entryList(QDir::Files).size()); }
    // Records and stops, the recorder finishing the file.
    void RecordAndStop() {
        Click(dialog_->RecordButton());
        Click(dialog_->StopButton());
        // Without this the dialog would stay in its finishing state after the stop.
        Finish(*state_, true);
    }

    // Shared with the fake backends of the dialog, which is how a test changes the number of
    // devices or reads the calls while the dialog runs.
    std::shared_ptr<FakeCamState> state_;
    std::unique_ptr<CRecordVideoDlg> dialog_;
    QTemporaryDir dir_;
    QString folder_;
};

TEST_F(RecordVideoDlgTest, WithoutACameraTheDialogEndsAtOnceWithMinusOne) {
    state_->devices = 0;
    // Stays false unless the steps run, which shows that the dialog ended before it was open for
    // use.
    bool shown = false;
    EXPECT_EQ(RunModal(*dialog_, [&] { shown = true; }), -1);
    EXPECT_FALSE(shown);
}

TEST_F(RecordVideoDlgTest, OpensLiveWithTheRecordButtonAndEveryButtonAtItsPlace) {
    RunModal(*dialog_, [&] {
        // Moving the open dialog checks that the buttons, being separate windows, follow it.
        dialog_->move(60, 90);
        EXPECT_EQ(dialog_->size(), QSize(399, 357));
        EXPECT_EQ(dialog_->windowTitle(), "Record video");
        EXPECT_EQ(Shown(), (QStringList{"bar", "record"}));
        // Hidden buttons are checked as well. Record, pause and resume share one place because
        // they replace one another, and so do play and pause playback.
        const struct {
            CSemiTRBtn* button;
            QPoint at;
        } places[] = {
            {dialog_->BottomBar(), {1, 297}},     {dialog_->RecordButton(), {154, 311}},
            {dialog_->PauseButton(), {154, 311}}, {dialog_->ResumeButton(), {154, 311}},
            {dialog_->StopButton(), {199, 311}},  {dialog_->PlaybackBar(), {9, 225}},
            {dialog_->PlayButton(), {154, 239}},  {dialog_->PausePlaybackButton(), {154, 239}}};
        for (const auto& p : places)
            EXPECT_EQ(p.button->pos(), Screen(p.at.x(), p.at.y())) << p.at.x() << "," << p.at.y();
        // OK before recording started does nothing.
        dialog_->OkButton()->click();
        EXPECT_TRUE(dialog_->isVisible());
    });
}

TEST_F(RecordVideoDlgTest, RecordPauseResumeStopPlayAndKeep) {
    // The playback part uses a real media player, which needs a real video file to reach its end.
    const QString made = MakeVideo(dir_.path());
    ASSERT_FALSE(made.isEmpty()) << "gst-launch-1.0 with vp8enc and avimux is needed";
    // Must be set before recording: the file the dialog keeps has this video's bytes, as the
    // comparison at the end shows.
    state_->recordingSource = made;
    const int result = RunModal(*dialog_, [&] {
        // A known picture has to be there before the click, or the colour check below would have
        // nothing to find.
        dialog_->GetWebCamWin()->GetSink()->setVideoFrame(MakeFrame(BandPicture()));
        Click(dialog_->RecordButton());
        EXPECT_EQ(Shown(), (QStringList{"bar", "pause", "stop"}));
        EXPECT_TRUE(state_->calls.contains("record"));
        EXPECT_TRUE(state_->recordedFile.startsWith(folder_ + "/"));
        // The picture at the start of the recording.
        EXPECT_TRUE(
            Near(dialog_->GetWebCamWin()->FrameImage().pixelColor(20, 20), BandColor(0, 0)));
        Click(dialog_->PauseButton());
        EXPECT_EQ(Shown(), (QStringList{"bar", "resume", "stop"}));
        EXPECT_EQ(state_->calls.count("pause"), 1);
        Click(dialog_->ResumeButton());
        EXPECT_EQ(Shown(), (QStringList{"bar", "pause", "stop"}));
        // Resuming is a second "record" call, so the count is two: one for the start and one for
        // the resume.
        EXPECT_EQ(state_->calls.count("record"), 2);
        Click(dialog_->StopButton());
        EXPECT_TRUE(state_->calls.contains("stop"));
        EXPECT_TRUE(dialog_->GetWebCamWin()->m_bFrozen);
        // The camera window shrinks from 357 to 305 high, which frees the strip where OK and
        // Retake stand at y 318.
        EXPECT_EQ(dialog_->GetWebCamWin()->geometry(), QRect(0, 0, 399, 305));
        EXPECT_EQ(Shown(), (QStringList{"playback bar", "play", "OK", "Retake"}));
        EXPECT_EQ(dialog_->OkButton()->geometry(), QRect(223, 318, 78, 23));
        EXPECT_EQ(dialog_->RetakeButton()->geometry(), QRect(311, 318, 78, 23));
        // Nothing plays before the recorder has finished the file.
        EXPECT_TRUE(dialog_->IsFinishing());
        EXPECT_FALSE(dialog_->GetPlayer().IsOpen());
        Finish(*state_, true);
        // A failed ASSERT inside these steps leaves just the lambda; the checks after RunModal
        // still run.
        ASSERT_TRUE(dialog_->GetPlayer().IsOpen());
        EXPECT_EQ(dialog_->GetPlayer().GetVideoWidget()->parentWidget(), dialog_->GetWebCamWin());
        // Measured inside the camera window, its parent: 20 above and 285 as the lower end leave
        // 20 below in a height of 305.
        EXPECT_EQ(dialog_->GetPlayer().GetVideoWidget()->geometry(), QRect(9, 20, 380, 265));
        Click(dialog_->PlayButton());
        EXPECT_EQ(Shown(), (QStringList{"pause playback", "OK", "Retake"}));
        // While the video plays the two buttons stay visible but can't be used, so the file can't
        // be kept or deleted under the player.
        EXPECT_FALSE(dialog_->OkButton()->isEnabled());
        EXPECT_FALSE(dialog_->RetakeButton()->isEnabled());
        // The end of the file: 1354 enables OK and Retake and shows play again.
        QMediaPlayer* player = dialog_->GetPlayer().GetPlayer();
        // The end of the video is reported through the event loop, so the test keeps events
        // running. The wait ends as soon as OK is enabled; 60000 ms is just the upper limit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog_->OkButton()->isEnabled(); }, 60000))
            << player->errorString().toStdString();
        EXPECT_EQ(Shown(), (QStringList{"playback bar", "play", "OK", "Retake"}));
        EXPECT_TRUE(dialog_->RetakeButton()->isEnabled());
        EXPECT_EQ(player->playbackState(), QMediaPlayer::StoppedState);
        // Back at the start, so another play shows the video from its beginning.
        EXPECT_EQ(player->position(), 0);
        EXPECT_FALSE(dialog_->GetPlayer().GetVideoWidget()->isVisible());
        dialog_->OkButton()->click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog_->GetVideoPath(), state_->recordedFile);
    // Read after the dialog has ended, which also proves that OK leaves the file in place.
    QFile kept(dialog_->GetVideoPath());
    QFile source(made);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), source.readAll());
}

TEST_F(RecordVideoDlgTest, PausingThePlaybackEnablesOkAndRetake) {
    RunModal(*dialog_, [&] {
        // No source video is set here, so the test rests on the button states and not on a picture
        // being played.
        RecordAndStop();
        Click(dialog_->PlayButton());
        Click(dialog_->PausePlaybackButton());
        EXPECT_EQ(Shown(), (QStringList{"playback bar", "play", "OK", "Retake"}));
        EXPECT_TRUE(dialog_->OkButton()->isEnabled());
        EXPECT_TRUE(dialog_->RetakeButton()->isEnabled());
    });
}

TEST_F(RecordVideoDlgTest, OkWhileRecordingStopsAndWaitsForTheFinishedFile) {
    const int result = RunModal(*dialog_, [&] {
        Click(dialog_->RecordButton());
        // click() acts on a push button that is hidden as long as it is enabled, so the dialog
        // itself has to decide what OK means in this state.
        dialog_->OkButton()->click();  // hidden, but the record button is too
        EXPECT_TRUE(state_->calls.contains("stop"));
        EXPECT_TRUE(dialog_->isVisible());
        EXPECT_TRUE(dialog_->IsFinishing());
        // A second OK during the wait must not close the dialog over a file that isn't complete.
        dialog_->OkButton()->click();
        EXPECT_TRUE(dialog_->isVisible());
        // The earlier OK is remembered: the good finish closes the dialog without another click.
        Finish(*state_, true);
        EXPECT_FALSE(dialog_->isVisible());
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(QFile::exists(dialog_->GetVideoPath()));
}

TEST_F(RecordVideoDlgTest, ARecordingThatFailsGoesBackToLiveAndLeavesNoFile) {
    RunModal(*dialog_, [&] {
        Click(dialog_->RecordButton());
        Click(dialog_->StopButton());
        // This OK is waiting when the failure arrives, and the failure must cancel it; otherwise
        // the dialog would close with no video.
        dialog_->OkButton()->click();
        Finish(*state_, false);
        EXPECT_TRUE(dialog_->isVisible());
        EXPECT_EQ(Shown(), (QStringList{"bar", "record"}));
        EXPECT_FALSE(dialog_->GetWebCamWin()->m_bFrozen);
        EXPECT_EQ(Files(), 0);
        // A recorder error while recording does the same.
        Click(dialog_->RecordButton());
        // Checked first because the next line calls through it.
        ASSERT_NE(state_->live, nullptr);
        state_->live->onError("No space left on device");
        EXPECT_EQ(Shown(), (QStringList{"bar", "record"}));
        EXPECT_EQ(Files(), 0);
    });
}

TEST_F(RecordVideoDlgTest, AnUnwritableFolderRecordsNothing) {
    // An empty file takes the folder's name, so the folder can't be created.
    QFile blocker(folder_);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RunModal(*dialog_, [&] {
        Click(dialog_->RecordButton());
        EXPECT_FALSE(state_->calls.contains("record"));
        // Nothing is being recorded, so a stop must not lead on to the playback buttons.
        Click(dialog_->StopButton());
        EXPECT_EQ(Shown(), (QStringList{"bar", "record"}));
        dialog_->OkButton()->click();
        EXPECT_TRUE(dialog_->isVisible());
    });
}

TEST_F(RecordVideoDlgTest, RetakeDeletesTheRecordingAndGoesLive) {
    RunModal(*dialog_, [&] {
        RecordAndStop();
        ASSERT_EQ(Files(), 1);
        // Emptied so that the comparison below sees just what Retake causes: a single "preview".
        state_->calls.clear();
        dialog_->RetakeButton()->click();
        EXPECT_EQ(Files(), 0);
        EXPECT_FALSE(dialog_->GetPlayer().IsOpen());
        EXPECT_FALSE(dialog_->GetWebCamWin()->m_bFrozen);
        EXPECT_EQ(dialog_->GetWebCamWin()->geometry(), QRect(0, 0, 399, 357));
        EXPECT_EQ(state_->calls, QStringList{"preview"});
        EXPECT_EQ(Shown(), (QStringList{"bar", "record"}));
        // With the recording gone, OK has nothing to keep and must leave the dialog open again.
        dialog_->OkButton()->click();
        EXPECT_TRUE(dialog_->isVisible());
    });
}

TEST_F(RecordVideoDlgTest, ClosingWhileRecordingStopsThenAsks) {
    const int result = RunModal(*dialog_, [&] {
        Click(dialog_->RecordButton());
        {
            // The answer has to be ready before close(), which asks its question while it runs.
            // The block ends its life before the second answer is set up further down.
            BoxAnswer cancel(false);
            dialog_->close();
            EXPECT_EQ(cancel.answered, 1);
            EXPECT_EQ(cancel.text, "Close without saving the video?");
        }
        EXPECT_TRUE(dialog_->isVisible());
        // Cancel keeps the dialog open but doesn't take the recording up again: the stop came
        // before the question, and the dialog is now at the playback stage.
        EXPECT_TRUE(state_->calls.contains("stop"));
        EXPECT_EQ(Shown(), (QStringList{"playback bar", "play", "OK", "Retake"}));
        Finish(*state_, true);
        EXPECT_TRUE(dialog_->PlayButton()->isEnabled());
        // While playing, closing pauses the playback first.
        Click(dialog_->PlayButton());
        BoxAnswer ok(true);
        dialog_->close();
        EXPECT_EQ(ok.answered, 1);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Files(), 0);
}

TEST_F(RecordVideoDlgTest, ClosingLiveAsksNothing) {
    // Set up so that an unexpected question would be answered and counted, and the zero below
    // would fail.
    BoxAnswer never(true);
    EXPECT_EQ(RunModal(*dialog_, [&] { QTest::keyClick(dialog_.get(), Qt::Key_Escape); }),
              IDCANCEL);
    EXPECT_EQ(never.answered, 0);
}

TEST_F(RecordVideoDlgTest, ALostCameraWhileRecordingEndsWithMinusOneAndDeletesTheFile) {
    const int result = RunModal(*dialog_, [&] {
        Click(dialog_->RecordButton());
        // The file exists as soon as recording starts, so the zero at the end means it was
        // deleted, not that it was never made.
        ASSERT_EQ(Files(), 1);
        DevicesChanged(*state_);  // the same count: another device
        EXPECT_TRUE(dialog_->isVisible());
        // The count must change before the notice is sent, since it is the count, and not the
        // notice, that tells a lost camera from another device coming or going.
        state_->devices = 0;
        DevicesChanged(*state_);
    });
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(state_->calls.contains("stop"));
    EXPECT_EQ(Files(), 0);
    // The path is cleared together with the file, so a caller isn't left with the name of a
    // deleted video.
    EXPECT_TRUE(dialog_->GetVideoPath().isEmpty());
}

TEST_F(RecordVideoDlgTest, ClicksOfHiddenButtonsDoNothing) {
    RunModal(*dialog_, [&] {
        Click(dialog_->StopButton());
        Click(dialog_->PlayButton());
        Click(dialog_->PauseButton());
        EXPECT_EQ(Shown(), (QStringList{"bar", "record"}));
        // filter() finds "stop" inside longer entries too, so "stop preview" would fail this
        // check. contains() compares whole entries.
        EXPECT_TRUE(state_->calls.filter("stop").isEmpty());
        EXPECT_FALSE(state_->calls.contains("pause"));
    });
}

}  // namespace
