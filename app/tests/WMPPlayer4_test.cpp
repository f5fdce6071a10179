#include "Common/WMPPlayer4.h"

#include <gtest/gtest.h>

#include <QMediaPlayer>
#include <QVideoWidget>

namespace {

TEST(WMPPlayer4Test, HostsThePlayerAndItsVideoInTheParent) {
    QWidget dialog;
    dialog.resize(640, 480);
    dialog.show();
    CWMPPlayer4 host;
    EXPECT_FALSE(host.Create(QStringLiteral("Video"), QRect(10, 20, 320, 240), nullptr, 1480));
    EXPECT_EQ(host.GetPlayer(), nullptr);
    ASSERT_TRUE(host.Create(QStringLiteral("Video"), QRect(10, 20, 320, 240), &dialog, 1480));
    EXPECT_FALSE(host.Create(QStringLiteral("Video"), QRect(0, 0, 1, 1), &dialog, 1480));
    EXPECT_EQ(host.parentWidget(), &dialog);
    EXPECT_EQ(host.geometry(), QRect(10, 20, 320, 240));
    EXPECT_EQ(dialog.findChild<CWMPPlayer4*>(QStringLiteral("Control1480")), &host);
    ASSERT_NE(host.GetPlayer(), nullptr);
    EXPECT_EQ(host.GetPlayer()->videoOutput(), host.GetVideoWidget());
    EXPECT_EQ(host.GetPlayer()->audioOutput(), host.GetAudioOutput());
    EXPECT_EQ(host.GetVideoWidget()->geometry(), QRect(0, 0, 320, 240));
    host.resize(200, 100);
    EXPECT_EQ(host.GetVideoWidget()->geometry(), QRect(0, 0, 200, 100));
    EXPECT_EQ(host.GetPlayer()->playbackState(), QMediaPlayer::StoppedState);
    host.setParent(nullptr);
}

}  // namespace
