/*
 * Takes the still picture dialog from the live view through zooming, the shutter, OK, retake and
 * closing, with a faked camera. Steps run inside RunModal, and messages and keys reach the dialog
 * as they would from its buttons and the keypad. The dialog has two stages: live, with six picture
 * buttons, and frozen, with OK and Retake. The shutter leads from the first to the second and
 * Retake leads back. A picture is written to the cache folder when OK is pressed, not when the
 * shutter is.
 */
#include "Object/TakePictureDlg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoSink>
#include <memory>

#include "Common/SemiTRBtn.h"
#include "Object/WebCamWin.h"
#include "WebCamTestRig.h"

namespace {

using namespace webcam_test;

class TakePictureDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        state_ = std::make_shared<FakeCamState>();
        dialog_ = std::make_unique<CTakePictureDlg>(nullptr, FakeBackends(state_));
        folder_ = dir_.path() + "/Camcorder_Cache";
        dialog_->SetCacheFolder(folder_);
    }
    // The sender travels with the message, so the same helper can send a click or a drag from
    // whichever button is given. The message is delivered before the call returns.
    void Post(CSemiTRBtn* button, int message = CSemiTRBtn::UM_SEMI_CLICK) {
        PostKavelMessage(dialog_.get(), message, reinterpret_cast<intptr_t>(button), 0);
        Deliver(dialog_.get());
    }
    // The modifier marks the key as the keypad's. The dialog zooms on these keys and not on the
    // same ones of the main keyboard.
    void KeypadKey(Qt::Key key) { QTest::keyClick(dialog_.get(), key, Qt::KeypadModifier); }
    QPoint Screen(int x, int y) { return dialog_->mapToGlobal(QPoint(x, y)); }
    // The buttons of the live stage, which are shown and hidden as one group. OK and Retake belong
    // to the other stage and are left out.
    std::vector<CSemiTRBtn*> SixButtons() {
        return {dialog_->ZoomInButton(),  dialog_->ZoomTrack(), dialog_->ZoomKnob(),
                dialog_->ZoomOutButton(), dialog_->BottomBar(), dialog_->ShutterButton()};
    }
    // Hands a known picture to the camera window as if the camera had sent it.
    void Feed() { dialog_->GetWebCamWin()->GetSink()->setVideoFrame(MakeFrame(BandPicture())); }
    int Files() { return static_cast<int>(QDir(folder_).entryList(QDir::Files).size()); }

    std::shared_ptr<FakeCamState> state_;
    std::unique_ptr<CTakePictureDlg> dialog_;
    QTemporaryDir dir_;
    QString folder_;
};

TEST_F(TakePictureDlgTest, WithoutACameraTheDialogEndsAtOnceWithMinusOne) {
    state_->devices = 0;
    bool shown = false;
    EXPECT_EQ(RunModal(*dialog_, [&] { shown = true; }), -1);
    EXPECT_FALSE(shown);
    // A device is present again, so the second -1 can come only from the failed opening.
    state_->devices = 1;
    state_->openResult = kWebCamFailed;
    EXPECT_EQ(RunModal(*dialog_, [&] { shown = true; }), -1);
    EXPECT_FALSE(shown);
}

TEST_F(TakePictureDlgTest, OpensLiveWithTheSixButtonsAtTheirPlaces) {
    const int result = RunModal(*dialog_, [&] {
        dialog_->move(120, 80);
        EXPECT_EQ(dialog_->size(), QSize(399, 356));
        EXPECT_EQ(dialog_->windowTitle(), "Take picture");
        EXPECT_EQ(dialog_->GetWebCamWin()->geometry(), QRect(0, 0, 399, 356));
        EXPECT_TRUE(state_->calls.contains("preview"));
        for (CSemiTRBtn* button : SixButtons()) EXPECT_TRUE(button->isVisible());
        EXPECT_FALSE(dialog_->OkButton()->isVisible());
        EXPECT_FALSE(dialog_->RetakeButton()->isVisible());
        const struct {
            CSemiTRBtn* button;
            QPoint at;
        } places[] = {{dialog_->ZoomInButton(), {346, 21}}, {dialog_->ZoomTrack(), {346, 54}},
                      {dialog_->ZoomKnob(), {352, 221}},    {dialog_->ZoomOutButton(), {346, 243}},
                      {dialog_->BottomBar(), {1, 296}},     {dialog_->ShutterButton(), {154, 310}}};
        for (const auto& p : places)
            EXPECT_EQ(p.button->pos(), Screen(p.at.x(), p.at.y())) << p.at.x() << "," << p.at.y();
        EXPECT_EQ(dialog_->ShutterButton()->size(), QSize(90, 36));
    });
    // The steps end without closing the dialog, and RunModal reports that with this value instead
    // of a dialog result.
    EXPECT_EQ(result, kLeftOpen);
    EXPECT_FALSE(dialog_->isVisible());
}

TEST_F(TakePictureDlgTest, ZoomStepsStopAtSixAndAtNought) {
    RunModal(*dialog_, [&] {
        // Already at level 0, so the step down must change neither the level nor the factor 1.0.
        KeypadKey(Qt::Key_Minus);
        EXPECT_EQ(dialog_->GetZoomLevel(), 0);
        EXPECT_EQ(dialog_->GetWebCamWin()->GetZoom(), 1.0f);
        // One entry per press: the factor is 1 + level / 4, so level 2 gives 1.5. The seventh
        // press is past the top level of 6 and repeats 2.5. Quarters are exact as floats, so
        // comparing for equality works.
        const float factors[] = {1.25f, 1.5f, 1.75f, 2.0f, 2.25f, 2.5f, 2.5f};
        for (int press = 0; press < 7; ++press) {
            KeypadKey(Qt::Key_Plus);
            const int level = std::min(press + 1, 6);
            EXPECT_EQ(dialog_->GetZoomLevel(), level);
            EXPECT_EQ(dialog_->GetWebCamWin()->GetZoom(), factors[press]);
            // Zooming places the knob from (351, 220), one pixel up and left of its place at
            // opening, (352, 221). Each level lifts it by 27: level 6 gives 220 - 162 = 58.
            // Returning to level 0 leads to y 220, not 221.
            EXPECT_EQ(dialog_->ZoomKnob()->pos(), Screen(351, 220 - 27 * level));
        }
        // The plain + key is not the keypad's.
        QTest::keyClick(dialog_.get(), Qt::Key_Minus);
        EXPECT_EQ(dialog_->GetZoomLevel(), 6);
        // The buttons and the knob's drags zoom too; drags from another window do not.
        Post(dialog_->ZoomOutButton());
        EXPECT_EQ(dialog_->GetZoomLevel(), 5);
        // Dragging below the knob steps down and above it steps up, one level per message: 5, 4,
        // then 5 again.
        Post(dialog_->ZoomKnob(), CSemiTRBtn::UM_SEMI_DRAG_BELOW);
        EXPECT_EQ(dialog_->GetZoomLevel(), 4);
        Post(dialog_->ZoomKnob(), CSemiTRBtn::UM_SEMI_DRAG_ABOVE);
        EXPECT_EQ(dialog_->GetZoomLevel(), 5);
        Post(dialog_->ZoomInButton(), CSemiTRBtn::UM_SEMI_DRAG_BELOW);
        Post(dialog_->ShutterButton(), CSemiTRBtn::UM_SEMI_DRAG_ABOVE);
        // No button has this value as its address, so the dialog must ignore the message.
        PostKavelMessage(dialog_.get(), CSemiTRBtn::UM_SEMI_DRAG_BELOW, 12345, 0);
        Deliver(dialog_.get());
        EXPECT_EQ(dialog_->GetZoomLevel(), 5);
        Post(dialog_->ZoomInButton());
        EXPECT_EQ(dialog_->GetZoomLevel(), 6);
        EXPECT_EQ(dialog_->GetWebCamWin()->GetZoom(), 2.5f);
        // The keys held for a hundred repeats each.
        const auto held = [&](Qt::Key key) {
            for (int i = 0; i < 100; ++i) {
                // The last argument marks the events after the first as repeats, as for a key held
                // down. A hundred steps go far past the six levels, so both ends must hold.
                QKeyEvent press(QEvent::KeyPress, key, Qt::KeypadModifier, QString(), i > 0);
                QApplication::sendEvent(dialog_.get(), &press);
            }
            QKeyEvent release(QEvent::KeyRelease, key, Qt::KeypadModifier);
            QApplication::sendEvent(dialog_.get(), &release);
        };
        held(Qt::Key_Minus);
        EXPECT_EQ(dialog_->GetZoomLevel(), 0);
        held(Qt::Key_Plus);
        EXPECT_EQ(dialog_->GetZoomLevel(), 6);
        EXPECT_EQ(dialog_->ZoomKnob()->pos(), Screen(351, 220 - 27 * 6));
        held(Qt::Key_Minus);
        EXPECT_EQ(dialog_->GetZoomLevel(), 0);
        EXPECT_EQ(dialog_->ZoomKnob()->pos(), Screen(351, 220));
    });
}

TEST_F(TakePictureDlgTest, TheShutterFreezesThePictureAndOffersOkAndRetake) {
    RunModal(*dialog_, [&] {
        Feed();
        // OK before a shot does nothing.
        dialog_->OkButton()->click();
        EXPECT_TRUE(dialog_->isVisible());
        EXPECT_EQ(Files(), 0);
        Post(dialog_->ShutterButton());
        for (CSemiTRBtn* button : SixButtons()) EXPECT_FALSE(button->isVisible());
        EXPECT_TRUE(state_->calls.contains("stop preview"));
        CWebCamWin* cam = dialog_->GetWebCamWin();
        EXPECT_TRUE(cam->m_bFrozen);
        // 305 instead of 356 high, which makes room for the two push buttons below the picture.
        EXPECT_EQ(cam->geometry(), QRect(0, 0, 399, 305));
        EXPECT_TRUE(Near(cam->FrameImage().pixelColor(20, 20), BandColor(0, 0)));
        EXPECT_EQ(dialog_->OkButton()->geometry(), QRect(223, 318, 78, 23));
        EXPECT_EQ(dialog_->RetakeButton()->geometry(), QRect(311, 318, 78, 23));
        EXPECT_TRUE(dialog_->OkButton()->isVisible());
        EXPECT_TRUE(dialog_->RetakeButton()->isVisible());
        EXPECT_EQ(dialog_->OkButton()->text(), "OK");
        EXPECT_EQ(dialog_->RetakeButton()->text(), "Retake");
        EXPECT_EQ(dialog_->windowTitle(), "Image Taken");
        // Clicks of the hidden buttons do nothing.
        Post(dialog_->ZoomInButton());
        Post(dialog_->ShutterButton());
        EXPECT_EQ(dialog_->GetZoomLevel(), 0);
        dialog_->OkButton()->click();
    });
    // The value RunModal returns isn't kept here, so the dialog is asked directly.
    EXPECT_EQ(dialog_->result(), IDOK);
    const QString path = dialog_->GetPicturePath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(folder_ + "/"));
    EXPECT_EQ(QFile(path).size(), 568230);
    struct stat info = {};
    ASSERT_EQ(stat(QFile::encodeName(folder_).constData(), &info), 0);
    // The mask leaves just the permission bits. 0700 gives access to the owner alone, which suits
    // a folder of private camera pictures.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(TakePictureDlgTest, EachPictureIsANewFile) {
    QStringList paths;
    // The same dialog is opened twice. The second picture must get a new name and leave the first
    // file in place.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(RunModal(*dialog_,
                           [&] {
                               Post(dialog_->ShutterButton());
                               dialog_->OkButton()->click();
                           }),
                  IDOK);
        paths << dialog_->GetPicturePath();
    }
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_EQ(Files(), 2);
}

TEST_F(TakePictureDlgTest, RetakeGoesLiveAtItsZoomAndOkWaitsForTheNextShot) {
    RunModal(*dialog_, [&] {
        KeypadKey(Qt::Key_Plus);
        KeypadKey(Qt::Key_Plus);
        Post(dialog_->ShutterButton());
        // Drops the calls of the opening and the shot, so that just those of Retake are compared.
        state_->calls.clear();
        dialog_->RetakeButton()->click();
        CWebCamWin* cam = dialog_->GetWebCamWin();
        EXPECT_FALSE(cam->m_bFrozen);
        EXPECT_EQ(cam->geometry(), QRect(0, 0, 399, 356));
        EXPECT_EQ(state_->calls, QStringList{"preview"});
        // Two steps were taken before the shot, and Retake keeps them: level 2, factor 1.5.
        EXPECT_EQ(dialog_->GetZoomLevel(), 2);
        EXPECT_EQ(cam->GetZoom(), 1.5f);
        for (CSemiTRBtn* button : SixButtons()) EXPECT_TRUE(button->isVisible());
        EXPECT_FALSE(dialog_->OkButton()->isVisible());
        EXPECT_FALSE(dialog_->RetakeButton()->isVisible());
        EXPECT_EQ(dialog_->windowTitle(), "Take picture");
        // Retake has thrown the shot away, so OK has nothing to save and no file may appear.
        dialog_->OkButton()->click();
        EXPECT_TRUE(dialog_->isVisible());
    });
    EXPECT_EQ(Files(), 0);
}

TEST_F(TakePictureDlgTest, ClosingAfterAShotAsksAndCancelKeepsIt) {
    const int result = RunModal(*dialog_, [&] {
        Post(dialog_->ShutterButton());
        {
            BoxAnswer cancel(false);
            dialog_->close();
            EXPECT_EQ(cancel.answered, 1);
            EXPECT_EQ(cancel.text, "Close without saving the image?");
        }
        EXPECT_TRUE(dialog_->isVisible());
        // Cancel must keep the shot: the picture is still frozen and can be saved or retaken.
        EXPECT_TRUE(dialog_->GetWebCamWin()->m_bFrozen);
        BoxAnswer ok(true);
        // Escape takes the same way out as close(), so it asks again, and this time the answer is
        // yes.
        QTest::keyClick(dialog_.get(), Qt::Key_Escape);
        EXPECT_EQ(ok.answered, 1);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Files(), 0);
}

TEST_F(TakePictureDlgTest, ClosingLiveAsksNothing) {
    BoxAnswer never(true);
    EXPECT_EQ(RunModal(*dialog_, [&] { dialog_->close(); }), IDCANCEL);
    EXPECT_EQ(never.answered, 0);
}

TEST_F(TakePictureDlgTest, APictureThatCannotBeWrittenKeepsTheDialogOpen) {
    // The private folder cannot be made: a file stands in its place.
    QFile blocker(folder_);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RunModal(*dialog_, [&] {
        Post(dialog_->ShutterButton());
        dialog_->OkButton()->click();
        EXPECT_TRUE(dialog_->isVisible());
        // The path stays empty after a failed write, so it can't name a file that isn't there.
        EXPECT_TRUE(dialog_->GetPicturePath().isEmpty());
    });
    EXPECT_EQ(dialog_->result(), kLeftOpen);
}

TEST_F(TakePictureDlgTest, ALostCameraEndsTheDialogAndAnotherDeviceDoesNot) {
    const int result = RunModal(*dialog_, [&] {
        DevicesChanged(*state_);  // another USB device
        EXPECT_TRUE(dialog_->isVisible());
        // The first notice came with the count unchanged. With no device left the second one ends
        // the dialog.
        state_->devices = 0;
        DevicesChanged(*state_);
    });
    EXPECT_EQ(result, -1);
}

TEST_F(TakePictureDlgTest, EachOpeningStartsLiveAtNoZoom) {
    // This run ends zoomed and with a shot taken. The same dialog is opened again below, so
    // whatever opening doesn't reset would show there.
    RunModal(*dialog_, [&] {
        KeypadKey(Qt::Key_Plus);
        Post(dialog_->ShutterButton());
    });
    RunModal(*dialog_, [&] {
        EXPECT_EQ(dialog_->GetZoomLevel(), 0);
        EXPECT_FALSE(dialog_->GetWebCamWin()->m_bFrozen);
        EXPECT_TRUE(dialog_->ShutterButton()->isVisible());
        EXPECT_EQ(dialog_->windowTitle(), "Take picture");
    });
}

}  // namespace
