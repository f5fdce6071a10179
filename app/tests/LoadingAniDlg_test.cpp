/*
 * Takes CLoadingAniDlg, the veil laid over the main window, through placement, spinner drawing,
 * progress text and modal ending. Placement and drawing are checked by calling Prepare, OnTimer
 * and LoadAnimationImage directly. DoModal blocks, so whatever must happen meanwhile is queued on
 * a timer or left to another thread. An end message makes DoModal return, whether it arrives
 * before or during the call.
 */
#include "Common/LoadingAniDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "MainFrm.h"
#include "orvi/String.h"

namespace {

class LoadingAniDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitDialogGlobals();
        frame_.setGeometry(100, 60, 1100, 800);
    }
    // Veils take their position from this frame although no test passes it to them.
    CMainFrame frame_;
};

TEST_F(LoadingAniDlgTest, TheVeilCoversTheMainWindowInsetByItsCaption) {
    const struct {
        int mode;
        bool timer;
    } cases[] = {{0, true}, {3, false}};
    for (const auto& c : cases) {
        CLoadingAniDlg veil;
        veil.m_nPosition = c.mode;
        veil.Prepare();
        const QRect r = frame_.frameGeometry();
        EXPECT_EQ(veil.geometry(), r.adjusted(8, 28, -8, -8)) << c.mode;  // caption 24
        EXPECT_EQ(veil.IsTimerRunning(), c.timer);
        if (c.mode == 0) {
            // A frame of 1100 by 800 gives w 1084 and h 764, which puts the picture at (122, 322).
            const int w = r.width() - 16;
            const int h = r.height() - 36;
            EXPECT_EQ(veil.GetPicture()->geometry(), QRect(w / 2 - 420, h / 2 - 60, 840, 120));
        }
    }
    // The insets depend on the caption height: 24 gives 8 at the sides and 28 on top, 19 gives 4
    // and 22. The variable is global, so it is put back for later tests.
    const int saved = CaptionHeight;
    CaptionHeight = 19;
    CLoadingAniDlg small;
    small.Prepare();
    EXPECT_EQ(small.geometry(), frame_.frameGeometry().adjusted(4, 22, -4, -4));
    CaptionHeight = saved;

    // Mode 1 centres the spinner in the note area and leaves the timer off.
    CLoadingAniDlg inClient;
    inClient.m_nPosition = 1;
    inClient.Prepare();
    EXPECT_FALSE(inClient.IsTimerRunning());
    const QWidget* client = frame_.centralWidget();  // every tab group
    EXPECT_EQ(inClient.GetPicture()->geometry(),
              QRect(client->width() / 2 - 420, client->height() / 2 - 60, 840, 120));
}

TEST_F(LoadingAniDlgTest, TheSpinnerCyclesThroughItsNineFrames) {
    CLoadingAniDlg veil;
    veil.m_strSubText = QStringLiteral("second line");
    for (int tick = 0; tick < 10; ++tick) {
        veil.OnTimer();
        EXPECT_EQ(veil.GetLastFrameId(), 1400u + static_cast<unsigned>(tick % 9)) << tick;
    }
    EXPECT_EQ(veil.GetLastFrameId(), 1400u);  // the tenth tick
    const QImage frame = veil.LoadAnimationImage();
    ASSERT_EQ(frame.size(), QSize(840, 140));
    EXPECT_EQ(frame.pixelColor(0, 0), QColor(Qt::black));  // opaque black behind
    // Something white in the spinner's square and in each text line.
    auto hasLight = [&frame](const QRect& r) {
        // QRect's bottom() and right() are the last row and column inside it, hence the <=. Greys
        // up to 128 do not count as light.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(frame.pixel(x, y)) > 128) return true;
        return false;
    };
    // The text lines take rows 70 to 85 and 86 to 101; from row 105 down the image must stay dark.
    EXPECT_TRUE(hasLight(QRect(393, 0, 55, 55)));
    EXPECT_TRUE(hasLight(QRect(0, 70, 840, 16)));
    EXPECT_TRUE(hasLight(QRect(0, 86, 840, 16)));
    EXPECT_FALSE(hasLight(QRect(0, 105, 840, 35)));
}

TEST_F(LoadingAniDlgTest, ConfigureProgressNamesTheFile) {
    CLoadingAniDlg veil;
    EXPECT_EQ(veil.m_strText, QStringLiteral("Loading..."));
    Orvi::String path;
    ASSERT_TRUE(path.Construct("/home/me/Notes/Trip.kvx"));
    // Only the total is padded to two places, so 3 of 7 reads "(3/ 7)". A null path leaves the
    // name empty but keeps the space after it.
    veil.SetConfigureProgress(&path, 3, 7);
    EXPECT_EQ(veil.m_strText, QStringLiteral("Trip.kvx is configuring database... (3/ 7)"));
    veil.SetConfigureProgress(nullptr, 10, 12);
    EXPECT_EQ(veil.m_strText, QStringLiteral(" is configuring database... (10/12)"));
}

TEST_F(LoadingAniDlgTest, KeysAndClosingLeaveTheVeilOpen) {
    CLoadingAniDlg veil;
    bool stillOpen = false;
    // Queued before DoModal, this runs inside its event loop, while the veil is up.
    QTimer::singleShot(0, &veil, [&] {
        QTest::keyClick(&veil, Qt::Key_Escape);
        QTest::keyClick(&veil, Qt::Key_Return);
        QTest::keyClick(&veil, Qt::Key_F4, Qt::AltModifier);
        veil.close();
        QCoreApplication::processEvents();
        // Recorded here because the veil is closed again by the time DoModal returns.
        stillOpen = veil.isVisible();
        PostKavelMessage(&veil, CLoadingAniDlg::kEndMessage, 0, 0);
    });
    EXPECT_EQ(veil.DoModal(), IDOK);
    EXPECT_TRUE(stillOpen);
}

TEST_F(LoadingAniDlgTest, OnlyTheEnableEndReenablesTheMainWindow) {
    const struct {
        int message;
        intptr_t wParam;
        bool enabled;
    } cases[] = {
        {CLoadingAniDlg::kEndMessage, 0, false},
        {CLoadingAniDlg::kEndMessage, 1027, false},
        {CLoadingAniDlg::kEndAndEnableMessage, 1028, true},
    };
    for (const auto& c : cases) {
        // Disabled first, so an enabled frame afterwards can only come from the end message.
        frame_.setEnabled(false);
        CLoadingAniDlg veil;
        QTimer::singleShot(0, &veil,
                           [&veil, c] { SendKavelMessage(&veil, c.message, c.wParam, 0); });
        EXPECT_EQ(veil.DoModal(), IDOK);
        EXPECT_EQ(frame_.isEnabled(), c.enabled) << c.message;
    }
    frame_.setEnabled(true);
}

TEST_F(LoadingAniDlgTest, AnEndBeforeTheVeilShowsReturnsAtOnce) {
    {
        CLoadingAniDlg veil;
        PostKavelMessage(&veil, CLoadingAniDlg::kEndMessage, 0, 0);
        // The message is handled while no modal loop exists, so the veil has to remember it;
        // otherwise DoModal would wait for an end that has already passed.
        QCoreApplication::processEvents();  // delivered before DoModal
        EXPECT_EQ(veil.DoModal(), IDOK);
        EXPECT_FALSE(veil.isVisible());
    }
    {
        // A fast worker ends it from its own thread before the UI thread gets to DoModal.
        frame_.setEnabled(false);
        CLoadingAniDlg veil;
        std::thread worker([&veil] { veil.End(CLoadingAniDlg::kEndAndEnableMessage); });
        // Joining first guarantees that End has finished before DoModal starts.
        worker.join();
        EXPECT_EQ(veil.DoModal(), IDOK);
        EXPECT_TRUE(frame_.isEnabled());
    }
    {
        // And one that ends it while it is shown.
        CLoadingAniDlg veil;
        std::atomic<bool> go{false};
        std::thread worker([&] {
            while (!go) std::this_thread::yield();
            veil.End(0);
        });
        // The flag is raised from the event loop, so the worker cannot call End until DoModal is
        // running that loop.
        QTimer::singleShot(20, &veil, [&go] { go = true; });
        EXPECT_EQ(veil.DoModal(), IDOK);
        // The worker holds references to the veil and the flag, and destroying an unjoined
        // std::thread terminates the program.
        worker.join();
    }
}

}  // namespace
