/*
 * Runs the player against real media on the Qt event loop: a generated video that plays to its
 * end, missing input, and a file of junk bytes. The file is set on the player first, then Open
 * builds the picture inside the owner and Play starts it. The end of playback arrives later as a
 * message to the notify widget, so the tests wait on the event loop instead of checking straight
 * after Play.
 */
#include "Object/DSAVIPlayer.h"

#include <gtest/gtest.h>

#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTest>

#include "WebCamTestRig.h"

namespace {

using webcam_test::MakeVideo;
using webcam_test::MessageSink;

TEST(DSAVIPlayerTest, PlaysAMadeVideoToItsEndThenRewindsHidesAndTells) {
    QTemporaryDir dir;
    const QString made = MakeVideo(dir.path());
    ASSERT_FALSE(made.isEmpty()) << "gst-launch-1.0 with vp8enc and avimux is needed";
    MessageSink notify;
    QWidget owner;
    owner.resize(399, 305);
    owner.show();
    DSAVIPlayer player;
    player.m_file = made;
    ASSERT_EQ(player.Open(&notify, &owner), 0);
    ASSERT_NE(player.GetVideoWidget(), nullptr);
    EXPECT_EQ(player.GetVideoWidget()->parentWidget(), &owner);
    EXPECT_EQ(player.GetVideoWidget()->geometry(), QRect(9, 20, 380, 265));
    ASSERT_EQ(player.Play(), 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return notify.Count(DSAVIPlayer::UM_PLAYBACK_END) > 0; }, 60000))
        << player.GetPlayer()->errorString().toStdString();
    // Exactly one message: a second one would make a listener handle the same ending twice.
    EXPECT_EQ(notify.Count(DSAVIPlayer::UM_PLAYBACK_END), 1);
    // The frames were shown in the picture, stretched over it.
    EXPECT_EQ(player.CurrentPicture().size(), QSize(380, 265));
    EXPECT_EQ(player.GetPlayer()->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_EQ(player.GetPlayer()->position(), 0);
    EXPECT_FALSE(player.GetVideoWidget()->isVisible());
    player.Close();
    EXPECT_FALSE(player.IsOpen());
    // The picture is a child of the owner, which outlives the player here, so Close itself has to
    // remove it.
    EXPECT_EQ(owner.findChild<QWidget*>("PlaybackVideo"), nullptr);
}

// After both refused Opens there is nothing to drive, so the four controls must answer a negative
// code.
TEST(DSAVIPlayerTest, NothingToPlayIsAFailure) {
    QWidget owner;
    DSAVIPlayer player;
    EXPECT_LT(player.Open(&owner, &owner), 0);  // no file
    player.m_file = "/nonexistent/x.avi";
    EXPECT_LT(player.Open(&owner, nullptr), 0);
    EXPECT_LT(player.Play(), 0);
    EXPECT_LT(player.Pause(), 0);
    EXPECT_LT(player.Rewind(), 0);
    EXPECT_LT(player.StopIfRunning(), 0);
}

TEST(DSAVIPlayerTest, AFileThatIsNoVideoEndsInAnErrorNotACrash) {
    QTemporaryDir dir;
    QFile junk(dir.path() + "/junk.avi");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    QWidget owner;
    MessageSink notify;
    DSAVIPlayer player;
    player.m_file = junk.fileName();
    // Open succeeds on junk because the content is judged later, while the media loads.
    ASSERT_EQ(player.Open(&notify, &owner), 0);
    player.Play();
    // Either an error or invalid media counts as the end, so the wait does not depend on which the
    // media backend reports first.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return player.GetPlayer()->error() != QMediaPlayer::NoError ||
                   player.GetPlayer()->mediaStatus() == QMediaPlayer::InvalidMedia;
        },
        60000));
    player.Close();
}

}  // namespace
