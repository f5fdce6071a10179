/*
 * Checks the base dialog and the message boxes built on it: control visibility, geometry, keys,
 * results, the flag that tells whether a dialog is shown, and the icon pictures. Layout tests set
 * the texts, call Prepare and read the geometry without showing the box. Result tests go through
 * RunModalWith, which queues an action and then enters DoModal. DialogShownFlag is shared by the
 * whole process, so the tests that read it need earlier dialogs to be gone.
 */
#include "Common/KavelDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "MainFrm.h"

namespace {

class KavelDialogTest : public ::testing::Test {
protected:
    void SetUp() override { InitDialogGlobals(); }
};

// Runs the action once the modal box is showing, then returns the box's result.
int RunModalWith(CKavelDialog& box, std::function<void()> action) {
    // Set before DoModal, which does not return until the box is closed; the action has to close
    // it, by a click, a key or done().
    QTimer::singleShot(0, &box, [&box, action] {
        if (!box.isVisible()) return;
        action();
    });
    return box.DoModal();
}

// A dialog that makes its controls while it is being shown, as several of the program's do.
class ControlsOnShow : public CKavelDialog {
public:
    ControlsOnShow() : CKavelDialog(0) {}
    QPushButton* made = nullptr;
    QPushButton* hidden = nullptr;

protected:
    void showEvent(QShowEvent* event) override {
        // Made once, so a later show meets the same buttons in the state the test left them.
        if (made == nullptr) {
            made = new QPushButton(QStringLiteral("OK"), this);
            hidden = new QPushButton(QStringLiteral("Later"), this);
            hidden->hide();
        }
        // Qt shows a window's children before it sends the show event, so buttons made above would
        // miss that step. The base handler comes last to find and show them; the one hidden
        // explicitly is to be left alone.
        CKavelDialog::showEvent(event);
    }
};

TEST_F(KavelDialogTest, ControlsMadeAsTheDialogShowsAreShownUnlessHidden) {
    ControlsOnShow dialog;
    dialog.show();
    ASSERT_NE(dialog.made, nullptr);
    EXPECT_TRUE(dialog.made->isVisible());
    EXPECT_FALSE(dialog.hidden->isVisible());
    // Shown again, a control the dialog hid meanwhile stays hidden.
    dialog.made->hide();
    dialog.hide();
    dialog.show();
    EXPECT_FALSE(dialog.made->isVisible());
}

TEST_F(KavelDialogTest, TheCaptionIsTheOffscreenTitleBar) {
    EXPECT_EQ(CaptionHeight, 24);
}

TEST_F(KavelDialogTest, OneButtonBoxLayoutFollowsItsTexts) {
    const struct {
        const char* message;
        const char* sub;
        // Heights of the two text blocks, 16 for each line. With 32 and 0 the box is 173 high;
        // with 32 and 16 it is 24 + 32 + 16 + 105 = 177.
        int h1, h2;
    } cases[] = {
        {"Saved.", "", 16, 0},
        {"Saved.\nAgain.", "", 32, 0},
        {"Saved.", "More.", 16, 16},
        {"Saved.\nAgain.", "More.", 32, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        COneButtonDialog box;
        box.m_strMessage = QString::fromUtf8(c.message);
        box.m_strSubMessage = QString::fromUtf8(c.sub);
        box.Prepare();
        EXPECT_EQ(box.width(), 458);
        if (c.h2 == 0) {
            EXPECT_EQ(box.height(), c.h1 + 141);
            EXPECT_EQ(box.GetMessageLabel()->geometry(), QRect(86, 33, 340, c.h1 + 2));
            // The box is not shown here, so isVisible() would be false for every child;
            // isVisibleTo() tells whether the label would appear with the box.
            EXPECT_FALSE(box.GetSubMessageLabel()->isVisibleTo(&box));
            EXPECT_EQ(box.GetSeparator()->geometry(), QRect(0, c.h1 + 74, 458, 1));
            EXPECT_EQ(box.GetButton()->geometry(), QRect(358, c.h1 + 83, 86, 26));
        } else {
            EXPECT_EQ(box.height(), CaptionHeight + c.h1 + c.h2 + 105);
            EXPECT_EQ(box.GetMessageLabel()->geometry(), QRect(86, 23, 340, c.h1 + 2));
            EXPECT_EQ(box.GetSubMessageLabel()->geometry(), QRect(86, c.h1 + 28, 330, c.h2 + 2));
            EXPECT_EQ(box.GetSeparator()->geometry(), QRect(0, c.h1 + c.h2 + 60, 458, 1));
            EXPECT_EQ(box.GetButton()->geometry(), QRect(358, c.h1 + c.h2 + 69, 86, 26));
        }
    }
    // One short line: 157 high; a second text adds h2 + caption - 36.
    COneButtonDialog one;
    one.m_strMessage = QStringLiteral("Saved.");
    one.Prepare();
    EXPECT_EQ(one.height(), 157);
    COneButtonDialog two;
    two.m_strMessage = QStringLiteral("Saved.");
    two.m_strSubMessage = QStringLiteral("More.");
    two.Prepare();
    EXPECT_EQ(two.height(), 157 + 16 + CaptionHeight - 36);
}

TEST_F(KavelDialogTest, LongAndStrangeTextsGrowTheBlockByStartedWidths) {
    const QString texts[] = {
        QString(10000, QLatin1Char('w')),
        QString(300, QChar(0x05d0)) + QStringLiteral("\x01\x02\t"),
        QStringLiteral("\u202eevil\u202c"),
    };
    for (const QString& text : texts) {
        COneButtonDialog box;
        box.m_strMessage = text;
        box.Prepare();
        // The whole text is measured as one run and each started 340 pixels adds a line: a width
        // of 1000 gives 3 lines and a height of 3 * 16 + 141 = 189. A width of exactly 340 already
        // counts as 2.
        const int w = QFontMetrics(box.font()).horizontalAdvance(text);
        EXPECT_EQ(box.height(), (w / 340 + 1) * 16 + 141);
        EXPECT_EQ(box.GetMessageLabel()->text(), text);
    }
}

TEST_F(KavelDialogTest, TheOneButtonBoxIsPlacedOverTheMainWindow) {
    // The box is not given the frame and has to find it by itself, so the frame must exist before
    // Prepare places the box.
    CMainFrame frame;
    frame.setGeometry(100, 50, 1024, 768);
    COneButtonDialog box;
    box.m_strMessage = QStringLiteral("Saved.");
    box.Prepare();
    const QRect r = frame.frameGeometry();
    // Not r.center(), which comes out a pixel less for even sizes. With the frame rectangle at
    // 100, 50 and 1024 by 768, cx is 612 and cy 434, and 175 / 2 is cut to 87, so the box goes to
    // 376, 347.
    const int cx = r.left() + r.width() / 2;
    const int cy = r.top() + r.height() / 2;
    EXPECT_EQ(box.pos(), QPoint(cx - 236, cy - (16 + 159) / 2));
}

TEST_F(KavelDialogTest, TheButtonTextDefaultsToCancel) {
    COneButtonDialog box;
    box.Prepare();
    EXPECT_EQ(box.GetButton()->text(), QStringLiteral("Cancel"));
    box.m_strButtonText = QStringLiteral("OK");
    box.m_strTitle = QStringLiteral("Kavel");
    // Prepare may run again on the same box and takes up the texts set since.
    box.Prepare();
    EXPECT_EQ(box.GetButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Kavel"));
    box.SetDuplicateTagMessage(QStringLiteral("work"));
    EXPECT_EQ(box.m_strMessage, QStringLiteral("There is already a tag called work.\n"
                                               "Try again with a different name."));
}

TEST_F(KavelDialogTest, OneButtonBoxKeys) {
    const struct {
        Qt::Key key;
        int result;
    } cases[] = {{Qt::Key_Return, IDOK}, {Qt::Key_Escape, IDOK}, {Qt::Key_Enter, IDOK}};
    for (const auto& c : cases) {
        COneButtonDialog box;
        box.m_strMessage = QStringLiteral("Saved.");
        const int result = RunModalWith(box, [&box, c] {
            // Arrows on the box or its button move nothing and keep it open.
            for (Qt::Key arrow : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right}) {
                QTest::keyClick(box.GetButton(), arrow);
                QTest::keyClick(&box, arrow);
            }
            EXPECT_TRUE(box.isVisible());
            QTest::keyClick(box.GetButton(), c.key);
        });
        EXPECT_EQ(result, c.result) << c.key;
    }
    // The keys above end with IDOK, Escape included, while a click on the same button and closing
    // the window give IDCANCEL.
    COneButtonDialog clicked;
    EXPECT_EQ(RunModalWith(clicked, [&clicked] { clicked.GetButton()->click(); }), IDCANCEL);
    COneButtonDialog closed;
    EXPECT_EQ(RunModalWith(closed, [&closed] { closed.close(); }), IDCANCEL);
}

TEST_F(KavelDialogTest, YesNoTitlesAndResults) {
    const struct {
        // The recording title wins over the title id; without it, 59448 gives Close and 0 gives
        // Kavel.
        bool recording;
        int titleId;
        const char* title;
    } cases[] = {
        {false, 0, "Kavel"},
        {true, 0, "Delete sketch recording"},
        {true, 59448, "Delete sketch recording"},
        {false, 59448, "Close"},
    };
    for (const auto& c : cases) {
        CYesNoDialog box;
        box.m_bRecordingTitle = c.recording;
        box.m_nTitleId = c.titleId;
        box.SetMessage(QStringLiteral("Delete?"));
        box.Prepare();
        EXPECT_EQ(box.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(box.size(), QSize(458, CaptionHeight + 133));
        EXPECT_EQ(box.GetOkButton()->geometry(), QRect(262, 97, 86, 26));
        EXPECT_EQ(box.GetCancelButton()->geometry(), QRect(358, 97, 86, 26));
        EXPECT_EQ(box.GetOkButton()->text(), QStringLiteral("OK"));
        EXPECT_EQ(box.GetMessageLabel()->text(), QStringLiteral("Delete?"));
    }
    CYesNoDialog ok;
    EXPECT_EQ(RunModalWith(ok, [&ok] { ok.GetOkButton()->click(); }), IDOK);
    CYesNoDialog escape;
    EXPECT_EQ(RunModalWith(escape, [&escape] { QTest::keyClick(&escape, Qt::Key_Escape); }),
              IDCANCEL);
}

TEST_F(KavelDialogTest, YesNoCancelLayoutAndResults) {
    for (bool low : {false, true}) {
        CYesNoCancelDialog box;
        box.m_bLowMessage = low;
        box.Prepare();
        // m_bLowMessage moves only the text, 10 pixels down; the buttons stay.
        EXPECT_EQ(box.GetMessageLabel()->geometry(), QRect(86, low ? 33 : 23, 300, 30));
        EXPECT_EQ(box.GetYesButton()->geometry(), QRect(166, 97, 86, 26));
        EXPECT_EQ(box.GetNoButton()->geometry(), QRect(262, 97, 86, 26));
        EXPECT_EQ(box.GetCancelButton()->geometry(), QRect(358, 97, 86, 26));
        EXPECT_EQ(box.GetYesButton()->text(), QStringLiteral("Yes"));
        EXPECT_EQ(box.GetNoButton()->text(), QStringLiteral("No"));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Kavel"));
    }
    CYesNoCancelDialog no;
    EXPECT_EQ(RunModalWith(no, [&no] { no.GetNoButton()->click(); }), IDNO);
    CYesNoCancelDialog yes;
    // Yes gives IDOK, not IDYES, so a caller has to compare with IDOK.
    EXPECT_EQ(RunModalWith(yes, [&yes] { yes.GetYesButton()->click(); }), IDOK);
    CYesNoCancelDialog escape;
    EXPECT_EQ(RunModalWith(escape, [&escape] { QTest::keyClick(&escape, Qt::Key_Escape); }),
              IDCANCEL);
}

TEST_F(KavelDialogTest, TheShownFlagStaysUntilTheLastDialogCloses) {
    EXPECT_EQ(DialogShownFlag(), 0);
    auto first = std::make_unique<CKavelDialog>(1);
    auto second = std::make_unique<CKavelDialog>(2);
    first->show();
    EXPECT_EQ(DialogShownFlag(), 1);
    second->show();
    first->hide();
    EXPECT_EQ(DialogShownFlag(), 1);  // the second is still open
    first->show();
    // No hide() comes first, so destruction itself has to give up this dialog's share of the flag;
    // otherwise it would stay 1 after the second closes.
    first.reset();  // destroyed while shown
    EXPECT_EQ(DialogShownFlag(), 1);
    second->hide();
    EXPECT_EQ(DialogShownFlag(), 0);
    second->show();
    // Now no other dialog is open, so the flag must drop to 0 by destruction alone.
    second.reset();
    EXPECT_EQ(DialogShownFlag(), 0);
}

// A modeless bar (a find bar) is not counted while it shows; shown modally, it is, as every
// dialog shown modally is.
TEST_F(KavelDialogTest, AModelessBarIsNotCountedAsAShownDialog) {
    ASSERT_EQ(DialogShownFlag(), 0);
    CKavelDialog bar(3);
    bar.SetModelessBar(true);
    bar.show();
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(DialogShownFlag(), 0);
    CKavelDialog other(4);
    other.show();
    EXPECT_EQ(DialogShownFlag(), 1);
    // The bar is still up, and the flag goes to 0 all the same.
    other.hide();
    EXPECT_EQ(DialogShownFlag(), 0);
    // The bar was not counted when it showed, so hiding it must not take anything off either.
    bar.hide();
    EXPECT_EQ(DialogShownFlag(), 0);
    // Stays -1 if the action never runs, so the check after the box closes would fail.
    int seen = -1;
    EXPECT_EQ(RunModalWith(bar,
                           [&bar, &seen] {
                               seen = DialogShownFlag();
                               bar.done(IDCANCEL);
                           }),
              IDCANCEL);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(DialogShownFlag(), 0);
}

TEST_F(KavelDialogTest, TheIconsArePicturesWithTheirRedMadeTransparent) {
    const QImage info = KavelIconPicture(1468);
    // pixel() is only valid inside the picture, so the size is settled first.
    ASSERT_EQ(info.size(), QSize(30, 30));
    EXPECT_EQ(qAlpha(info.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(info.pixel(15, 15)), 255);
    const QImage warning = KavelIconPicture(1469);
    ASSERT_EQ(warning.size(), QSize(35, 29));
    EXPECT_EQ(qAlpha(warning.pixel(0, 0)), 0);
    // An id without a picture gives a null image, not a blank one.
    EXPECT_TRUE(KavelIconPicture(99999).isNull());
}

}  // namespace
