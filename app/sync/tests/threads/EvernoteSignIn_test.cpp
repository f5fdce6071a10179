// The second sync service's sign-in dialog: its painted frames by state, the error line, the
// limits of its boxes, its answers, and the account page's address.

#include "sync/EvernoteSignIn.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace second_sign_in_test {

// The colour of the dialog's pixel at (x, y) as it paints now.
QColor PixelAt(CEvernoteSignIn& dialog, int x, int y) {
    // Each call renders the dialog anew, so a state set just before it is in the image. The point
    // is scaled by image size over dialog size, because grab() can give more pixels than the
    // dialog has units: at a device pixel ratio of 2, x = 100 reads column 200.
    const QImage image = dialog.grab().toImage();
    return image.pixelColor(x * image.width() / dialog.width(),
                            y * image.height() / dialog.height());
}

// The left edge of the boxes' frames, and their top lines.
struct Frames {
    QColor userFrame, userTop, passwordFrame, passwordTop;
};
// The probes start from the width of the caption text in the edit's own font, so they follow the
// boxes when font or language changes. Both boxes use the same offsets, the password's 39 lower:
// 155 and 194 for the frame, 140 and 179 for the top line.
Frames FramesOf(CEvernoteSignIn& dialog) {
    const int w = QFontMetrics(dialog.UserEdit()->font()).horizontalAdvance(KavelString(2164));
    return {PixelAt(dialog, w + 39, 155), PixelAt(dialog, w + 100, 140),
            PixelAt(dialog, w + 39, 194), PixelAt(dialog, w + 100, 179)};
}

// sendEvent() delivers at once, so the handlers have run when this returns, and it leaves the
// event with the caller, which is why a stack object will do. Enter needs its own branch because
// Qt hands it to enterEvent() as a QEnterEvent; a plain QEvent of that type would be the wrong
// object.
void Send(QWidget* target, QEvent::Type type) {
    if (type == QEvent::Enter) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(target, &enter);
    } else {
        QEvent event(type);
        QApplication::sendEvent(target, &event);
    }
}

TEST(SecondSignInDialog, TheErrorLookIsThereAtTheFirstPaint) {
    for (bool showError : {false, true}) {
        SCOPED_TRACE(showError);
        CEvernoteSignIn dialog;
        dialog.m_showError = showError;
        dialog.Prepare();
        const Frames f = FramesOf(dialog);
        // The dialog is never shown here, so isVisible() would be false in both rounds;
        // isVisibleTo() tells whether the line would show with its dialog.
        EXPECT_EQ(dialog.ErrorLine()->isVisibleTo(&dialog), showError);
        // Only the password box takes the error colours; the account box is expected in its normal
        // ones in both rounds.
        const int state = showError ? CEvernoteSignIn::kError : CEvernoteSignIn::kNormal;
        EXPECT_EQ(f.passwordFrame, CEvernoteSignIn::FrameColour(state));
        EXPECT_EQ(f.passwordTop, CEvernoteSignIn::TopLineColour(state));
        EXPECT_EQ(f.userFrame, CEvernoteSignIn::FrameColour(CEvernoteSignIn::kNormal));
        EXPECT_EQ(f.userTop, CEvernoteSignIn::TopLineColour(CEvernoteSignIn::kNormal));
        EXPECT_EQ(dialog.size(), QSize(458, 354));
    }
}

TEST(SecondSignInDialog, BoxesTakeSixtyFourCharactersAndThePasswordIsHidden) {
    CEvernoteSignIn dialog;
    dialog.Prepare();
    for (QLineEdit* edit : {dialog.UserEdit(), dialog.PasswordEdit()}) {
        edit->setFocus();
        // One character more than the limit is typed, so a length of 64 shows that the last one
        // was refused.
        QTest::keyClicks(edit, QString(65, QLatin1Char('a')));
        EXPECT_EQ(edit->text().size(), 64);
    }
    EXPECT_EQ(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.UserEdit()->echoMode(), QLineEdit::Normal);
}

TEST(SecondSignInDialog, HoverAndFocusColourTheBoxes) {
    CEvernoteSignIn dialog;
    dialog.Prepare();
    QLineEdit* user = dialog.UserEdit();
    // The events are made by hand, so the test needs neither a shown window nor the real mouse and
    // focus.
    Send(user, QEvent::Enter);
    EXPECT_EQ(dialog.AccountBoxState(), CEvernoteSignIn::kHover);
    EXPECT_EQ(FramesOf(dialog).userTop, CEvernoteSignIn::TopLineColour(CEvernoteSignIn::kHover));
    Send(user, QEvent::Leave);
    EXPECT_EQ(dialog.AccountBoxState(), CEvernoteSignIn::kNormal);
    // A focused box keeps its focus colours while the mouse passes over and leaves it.
    Send(user, QEvent::FocusIn);
    for (QEvent::Type type : {QEvent::Enter, QEvent::Leave}) {
        Send(user, type);
        EXPECT_EQ(dialog.AccountBoxState(), CEvernoteSignIn::kFocus);
        const Frames f = FramesOf(dialog);
        EXPECT_EQ(f.userFrame, CEvernoteSignIn::FrameColour(CEvernoteSignIn::kFocus));
        EXPECT_EQ(f.userTop, CEvernoteSignIn::TopLineColour(CEvernoteSignIn::kFocus));
    }
    Send(user, QEvent::FocusOut);
    EXPECT_EQ(dialog.AccountBoxState(), CEvernoteSignIn::kNormal);
    EXPECT_EQ(dialog.PasswordBoxState(), CEvernoteSignIn::kNormal);
}

// Answers the modal dialog once it shows, for as long as the test runs.
class Answer {
public:
    // Run() blocks in the dialog's own event loop, so an Answer must exist before that call. The
    // zero-interval timer then fires inside the loop and tries again until a visible sign-in
    // dialog is the active modal window.
    explicit Answer(std::function<void(CEvernoteSignIn&)> act) : act_(std::move(act)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<CEvernoteSignIn*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            // Stopped before acting, so the answer is given once even if the action lets further
            // events run.
            timer_.stop();
            act_(*dialog);
        });
        timer_.start();
    }

private:
    std::function<void(CEvernoteSignIn&)> act_;
    // Declared after act_ and so destroyed before it: the timer is gone before the function its
    // callback uses.
    QTimer timer_;
};

TEST(SecondSignInDialog, TheAnswersAndTheCheckBoxSetEachTime) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        bool checkedAtStart = false;
        Answer answer([&](CEvernoteSignIn& d) {
            checkedAtStart = d.StayBox()->isChecked();
            d.UserEdit()->setText(QStringLiteral("alice"));
            d.PasswordEdit()->setText(QStringLiteral("s3cret"));
            if (round == 1) d.StayBox()->setChecked(false);
            d.OkButton()->click();
        });
        QString user, password;
        // Starts as the opposite of the expected answer (false, then true), so the check passes
        // only if Run() writes the value. The box is checked at the start in both rounds, whatever
        // came in here.
        bool stay = round == 0 ? false : true;
        ASSERT_TRUE(CEvernoteSignIn::Run(nullptr, false, 2, user, password, stay));
        EXPECT_TRUE(checkedAtStart);
        EXPECT_EQ(user, QStringLiteral("alice"));
        EXPECT_EQ(password, QStringLiteral("s3cret"));
        EXPECT_EQ(stay, round == 0);
    }
}

TEST(SecondSignInDialog, WithoutAKeychainStayingSignedInIsOff) {
    for (bool keychain : {true, false}) {
        SCOPED_TRACE(keychain);
        bool noteShown = false;
        bool stayEnabled = false;
        Answer answer([&](CEvernoteSignIn& d) {
            // Read inside the answer, while the dialog is up. Without a keychain the note shows
            // and the box is disabled, yet the account and password are still handed back.
            noteShown = d.KeychainNote()->isVisible();
            stayEnabled = d.StayBox()->isEnabled();
            d.UserEdit()->setText(QStringLiteral("alice"));
            d.PasswordEdit()->setText(QStringLiteral("pw"));
            d.OkButton()->click();
        });
        QString user, password;
        bool stay = false;
        ASSERT_TRUE(CEvernoteSignIn::Run(nullptr, false, 2, user, password, stay, keychain));
        EXPECT_EQ(noteShown, !keychain);
        EXPECT_EQ(stayEnabled, keychain);
        EXPECT_EQ(stay, keychain);
        EXPECT_EQ(password, QStringLiteral("pw"));
    }
}

TEST(SecondSignInDialog, CancelAnswersNothing) {
    Answer answer([](CEvernoteSignIn& d) {
        EXPECT_EQ(d.windowTitle(), KavelString(2095));
        d.UserEdit()->setText(QStringLiteral("alice"));
        d.CancelButton()->click();
    });
    // Filled beforehand, so the last check can tell that a cancel leaves the caller's value alone
    // although the dialog's box held another name.
    QString user = QStringLiteral("before");
    QString password;
    bool stay = false;
    EXPECT_FALSE(CEvernoteSignIn::Run(nullptr, true, 2, user, password, stay));
    EXPECT_EQ(user, QStringLiteral("before"));
}

TEST(SecondSignInDialog, TheAccountPageMustBeHttps) {
    struct Case {
        const char* setting;
        const char* url;
    } cases[] = {
        {"https://example.com/account", "https://example.com/account"},
        {"http://example.com/account", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"https://", ""},
        {"", ""},
        {"not a url", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CEvernoteSignIn::AccountPageUrl(QString::fromUtf8(c.setting)),
                  QString::fromUtf8(c.url))
            << c.setting;
}

}  // namespace second_sign_in_test
