// The image button and the Print button: the pieces and caption colour of each drawing state,
// the press across a leave, Return as the command, the page indicator's centred text, and the
// pieces an image button lacks.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Note/PrintButton.h"
#include "Note/SImageButton.h"
#include "orvi/CGdiPlusBitmapResource.h"
#include "tests/WindowTestSupport.h"

namespace {

using kavel_app_test::SendLeave;
using kavel_app_test::SendMouse;

class PrintPreviewButtonsTest : public testing::Test {
protected:
    // UiLogFont outlives the test, so it is saved before PinUiFace and put back in TearDown;
    // otherwise later tests would run with this face. The pictures are loaded before any button or
    // helper asks for one.
    void SetUp() override {
        saved_ = UiLogFont;
        kavel_app_test::PinUiFace();
        LoadKavelPictures();
    }
    void TearDown() override { UiLogFont = saved_; }

    // A pixel of the named picture of the program's resources.
    static QRgb PiecePixel(unsigned id, QPoint at) {
        auto picture = KavelPicture(id);
        const QImage* image = picture->GetGdiplusBitmap();
        EXPECT_TRUE(image != nullptr && !image->isNull()) << id;
        // The expectation above records a failure but does not leave the function, and a fatal
        // assertion cannot be used where a value is returned. This return keeps the next line from
        // reading a missing picture.
        if (image == nullptr || image->isNull()) return 0;
        return image->convertToFormat(QImage::Format_ARGB32).pixel(at);
    }
    // How many pixels of the area have exactly the colour.
    static int Count(const QImage& image, QRect area, QRgb colour) {
        // Converted once before the loops, so that each pixel compares as plain ARGB whatever
        // format the face has.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        int n = 0;
        // bottom() and right() of a QRect are the last row and column inside it, hence the <= in
        // both loops.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (argb.pixel(x, y) == colour) ++n;
        return n;
    }
    static QRgb At(const QImage& image, QPoint at) {
        return image.convertToFormat(QImage::Format_ARGB32).pixel(at);
    }
    // The smallest rectangle holding the pixels that differ from the background colour.
    static QRect InkBounds(const QImage& image, QRect area, QRgb background) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        // Stays null when the whole area has the background colour, which the caller tests with
        // isEmpty.
        QRect out;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (argb.pixel(x, y) != background) out |= QRect(x, y, 1, 1);
        return out;
    }

    QFont saved_;
};

// The Print button made as the print preview makes it.
struct PrintRig {
    QWidget parent;
    // Nothing here deletes the button; it is left to the parent passed to CreateButton, which is
    // declared first and so exists before the button is placed on it.
    CPrintButton* button = new CPrintButton;
    PrintRig() {
        parent.resize(200, 60);
        // The face is 73 x 27, the size the state test expects of the prepared picture, and 1350
        // is the id the button sends as its command.
        button->CreateButton(QString(), 0, QRect(10, 4, 73, 27), &parent, 1350);
        button->SetIcon(927);
        button->LoadNormalImages();
        button->LoadHoverImages();
        button->LoadPressedImages();
    }
};

TEST_F(PrintPreviewButtonsTest, ThePrintButtonShowsThePiecesAndCaptionColourOfEachState) {
    PrintRig rig;
    CPrintButton* button = rig.button;
    // The caption area spans columns 34 to 69, clear of the icon's sampled point at column 17.
    const QRect caption(34, 5, 36, 17);
    // Row 1 lies above the icon, which starts at row 6, so the bare middle piece shows here.
    const QPoint middle(30, 1);
    struct Case {
        const char* name;
        int state;
        unsigned middlePiece;
        bool whiteText;
    };
    // Each state uses three pictures with consecutive ids, and the table names the middle one: 929
    // stands for 928 at the left, 929 between and 930 at the right. The disabled state shares the
    // pieces and the black caption of the rest state.
    const Case cases[] = {
        {"rest", CPictureButton::kNormal, 929, false},
        {"hover", CPictureButton::kHover, 932, false},
        {"pressed", CPictureButton::kPressed, 935, true},
        {"disabled", CPictureButton::kDisabled, 929, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is not set directly but derived from these three properties. All three are
        // written in each round, so nothing carries over from the row before.
        button->setEnabled(c.state != CPictureButton::kDisabled);
        button->m_bHover = c.state == CPictureButton::kHover ? 1 : 0;
        button->m_nPressed = c.state == CPictureButton::kPressed ? 2 : 0;
        ASSERT_EQ(button->DrawState(), c.state);
        const QImage face = button->PreparedPicture();
        ASSERT_EQ(face.size(), QSize(73, 27));
        EXPECT_EQ(At(face, middle), PiecePixel(c.middlePiece, QPoint(0, 1)));
        EXPECT_EQ(At(face, QPoint(2, 13)), PiecePixel(c.middlePiece - 1, QPoint(2, 13)));
        // Column 70 of the face is column 2 of the right piece, which therefore starts at 68 and
        // fills the last 5 of the 73 columns.
        EXPECT_EQ(At(face, QPoint(70, 13)), PiecePixel(c.middlePiece + 1, QPoint(2, 13)));
        // Blended glyph edges match neither colour, so the counts take in full ink alone and ask
        // for a modest number of pixels.
        const int white = Count(face, caption, 0xFFFFFFFF);
        const int black = Count(face, caption, 0xFF000000);
        if (c.whiteText) {
            EXPECT_GT(white, 10);
            EXPECT_EQ(black, 0);
        } else {
            EXPECT_GT(black, 10);
            EXPECT_EQ(white, 0);
        }
        // The icon sits at (10, 6).
        EXPECT_EQ(At(face, QPoint(17, 14)), PiecePixel(927, QPoint(7, 8)));
    }
}

TEST_F(PrintPreviewButtonsTest, FocusCountsAsHover) {
    PrintRig rig;
    rig.parent.show();
    // A widget has focus only inside the active window, so the parent is shown and activated
    // first, and the focus is waited for.
    rig.parent.activateWindow();
    rig.button->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.button->hasFocus(); }));
    // m_bHover is not touched in this test, so the hover state here comes from the focus.
    EXPECT_EQ(rig.button->DrawState(), CPictureButton::kHover);
    rig.button->clearFocus();
    EXPECT_EQ(rig.button->DrawState(), CPictureButton::kNormal);
}

TEST_F(PrintPreviewButtonsTest, LeavingEndsThePrintButtonsPressButNotTheImageButtons) {
    PrintRig rig;
    SendMouse(rig.button, QEvent::MouseButtonPress, QPoint(20, 10));
    EXPECT_EQ(rig.button->DrawState(), CPictureButton::kPressed);
    SendLeave(rig.button);
    EXPECT_EQ(rig.button->DrawState(), CPictureButton::kNormal);
    // Finishes the press that was begun above, although the leave had already ended the pressed
    // look.
    SendMouse(rig.button, QEvent::MouseButtonRelease, QPoint(20, 10));

    QWidget parent;
    auto* image = new CSImageButton;
    image->CreateButton(QString(), 0, QRect(0, 0, 100, 35), &parent, 7071);
    SendMouse(image, QEvent::MouseButtonPress, QPoint(20, 10));
    EXPECT_EQ(image->DrawState(), CPictureButton::kPressed);
    SendLeave(image);
    EXPECT_EQ(image->DrawState(), CPictureButton::kPressed);
    // Column 300 is far outside the 100 wide button. The press survives both the leave and this
    // drag, and ends with the release, even though that comes outside too.
    kavel_app_test::SendDrag(image, QPoint(300, 10));
    EXPECT_EQ(image->DrawState(), CPictureButton::kPressed);
    SendMouse(image, QEvent::MouseButtonRelease, QPoint(300, 10));
    EXPECT_EQ(image->DrawState(), CPictureButton::kNormal);
}

TEST_F(PrintPreviewButtonsTest, ReturnOnEitherButtonSendsItsCommand) {
    PrintRig rig;
    QWidget parent;
    auto* image = new CSImageButton;
    image->CreateButton(QString(), 0, QRect(0, 0, 100, 35), &parent, 7071);
    for (CPictureButton* button :
         {static_cast<CPictureButton*>(rig.button), static_cast<CPictureButton*>(image)}) {
        // A new spy for each button starts its count at 0. The letter key goes first to show that
        // a key press by itself sends no command.
        QSignalSpy spy(button, &CPictureButton::commandIssued);
        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        QApplication::sendEvent(button, &other);
        EXPECT_EQ(spy.count(), 0);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(button, &enter);
        ASSERT_EQ(spy.count(), 1);
        // The first argument of the signal is the id given to CreateButton, by which a receiver
        // can tell the buttons apart.
        EXPECT_EQ(spy.at(0).at(0).toInt(), button->GetCtrlId());
    }
    EXPECT_EQ(rig.button->GetCtrlId(), 1350);
    EXPECT_EQ(image->GetCtrlId(), 7071);
}

TEST_F(PrintPreviewButtonsTest, ThePageIndicatorCentresItsTextInTheTopOfTheBar) {
    QWidget parent;
    auto* indicator = new CSImageButton;
    indicator->CreateButton(QString(), 0, QRect(0, 0, 100, 35), &parent, 7071);
    indicator->SetIcon(3535);
    indicator->m_strCaption = QStringLiteral("12");
    indicator->m_restColor = 0xFF4C4B48;
    indicator->m_pressedColor = 0xFF808080;
    // One pixel stands for the whole background, so the ink bounds below hold only if the bar has
    // this same colour across its top 29 rows.
    const QRgb bar = PiecePixel(3535, QPoint(50, 2));
    for (const bool pressed : {false, true}) {
        SCOPED_TRACE(pressed ? "pressed" : "rest");
        indicator->m_nPressed = pressed ? 2 : 0;
        const QImage face = indicator->PreparedPicture();
        ASSERT_EQ(face.size(), QSize(100, 35));
        const QRgb ink = pressed ? 0xFF808080 : 0xFF4C4B48;
        EXPECT_GT(Count(face, QRect(0, 0, 100, 32), ink), 5);
        // The colour of the other state must be wholly absent, which shows that the caption is
        // drawn once, in one colour.
        EXPECT_EQ(Count(face, QRect(0, 0, 100, 32), pressed ? 0xFF4C4B48 : 0xFF808080), 0);
        const QRect text = InkBounds(face, QRect(0, 0, 100, 29), bar);
        ASSERT_FALSE(text.isEmpty());
        // About 20 pixels tall, centred on (50, 16).
        EXPECT_GE(text.height(), 12);
        EXPECT_LE(text.height(), 20);
        EXPECT_NEAR(text.center().x(), 50, 2);
        EXPECT_NEAR(text.center().y(), 16, 3);
    }
}

TEST_F(PrintPreviewButtonsTest, AnImageButtonWithoutCaptionDrawsBackgroundAndPictureOnly) {
    QWidget parent;
    auto* button = new CSImageButton;
    button->CreateButton(QString(), 0, QRect(0, 0, 60, 27), &parent, 1);
    button->SetPieces(CPictureButton::kNormal, 928, 929, 930);
    button->SetIcon(927);
    QImage expected(60, 27, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::white);
    {
        // The inner scope ends the painter before the expected picture is compared.
        QPainter p(&expected);
        // The returned 5 is the column where the content starts after the left piece, and the
        // picture is drawn at that x below.
        const int c = DrawButtonPieces(p, expected.size(), KavelPicture(928)->GetGdiplusBitmap(),
                                       KavelPicture(929)->GetGdiplusBitmap(),
                                       KavelPicture(930)->GetGdiplusBitmap());
        EXPECT_EQ(c, 5);
        p.drawImage(QPoint(5, 0), *KavelPicture(927)->GetGdiplusBitmap());
    }
    EXPECT_EQ(button->PreparedPicture(), expected);
    // A caption changes the face; taking it away again gives the same face as before.
    button->m_strCaption = QStringLiteral("7");
    // The caption member is written directly, with no call to tell the button, so the face has to
    // follow its present value and not an earlier picture.
    EXPECT_NE(button->PreparedPicture(), expected);
    button->m_strCaption.clear();
    EXPECT_EQ(button->PreparedPicture(), expected);
}

TEST_F(PrintPreviewButtonsTest, APressedMiddlePieceTilesWithoutAHoverOne) {
    QWidget parent;
    auto* button = new CSImageButton;
    button->CreateButton(QString(), 0, QRect(0, 0, 60, 27), &parent, 1);
    // The arguments after the state are the left, middle and right pieces, and 0 means that there
    // is none.
    button->SetPieces(CPictureButton::kPressed, 0, 935, 0);
    const QRgb blue = PiecePixel(935, QPoint(0, 13));
    button->m_nPressed = 2;
    QImage face = button->PreparedPicture();
    // Without a left piece the middle covers the whole width.
    EXPECT_EQ(Count(face, QRect(0, 13, 60, 1), blue), 60);
    button->m_nPressed = 0;
    button->m_bHover = 1;
    face = button->PreparedPicture();
    // No pieces were set for hover, and those of the pressed state must not stand in for them: all
    // 1620 pixels stay white.
    EXPECT_EQ(Count(face, QRect(0, 0, 60, 27), 0xFFFFFFFF), 60 * 27);
}

}  // namespace
