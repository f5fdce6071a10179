#include "sync/EvernoteSignIn.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

#include "Common/CommonUtil.h"
#include "orvi/Log.h"

namespace {

constexpr int kSignInTemplate = 873;
constexpr int kSignInUserTop = 140;
constexpr int kSignInPasswordTop = 179;
constexpr int kSignInBandHeight = 31;

QFont SignInFont(int pixels) {
    QFont font = KavelDialogFont(500);
    font.setPixelSize(pixels);
    return font;
}

void SetSignInTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QLabel* SignInLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLineEdit* SignInEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFrame(false);
    edit->setTextMargins(9, 0, 9, 0);
    edit->setMaxLength(CEvernoteSignIn::kMaxLength);
    return edit;
}

// The 10 x 10 mark beside the error line.
void DrawSignInErrorMark(QPainter& p, int x, int y) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(221, 15, 15));
    p.drawEllipse(QRectF(x, y, 10, 10));
    p.setPen(QPen(Qt::white, 1.4));
    p.drawLine(QPointF(x + 5, y + 2.5), QPointF(x + 5, y + 6));
    p.drawPoint(QPointF(x + 5, y + 7.8));
    p.restore();
}

}  // namespace

CEvernoteSignIn::CEvernoteSignIn(QWidget* parent) : CKavelDialog(kSignInTemplate, parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    m_intro1 = SignInLabel(this, "Intro1");
    m_intro2 = SignInLabel(this, "Intro2");
    for (QLabel* intro : {m_intro1, m_intro2}) intro->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_accountLabel = SignInLabel(this, "AccountLabel");
    m_idLabel = SignInLabel(this, "IdLabel");
    m_passwordLabel = SignInLabel(this, "PasswordLabel");
    for (QLabel* l : {m_idLabel, m_passwordLabel})
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_userEdit = SignInEdit(this, "UserEdit");
    m_passwordEdit = SignInEdit(this, "PasswordEdit");
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_error = SignInLabel(this, "ErrorLine");
    m_stay = new QCheckBox(this);
    m_stay->setObjectName(QStringLiteral("StayBox"));
    m_stayText = SignInLabel(this, "StayText");
    m_link = SignInLabel(this, "AccountLink");
    m_link->setCursor(Qt::PointingHandCursor);
    m_keychainNote = SignInLabel(this, "KeychainNote");
    m_keychainNote->hide();
    m_separator = MakeDialogSeparator(this);
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    for (QWidget* w : {static_cast<QWidget*>(m_userEdit), static_cast<QWidget*>(m_passwordEdit),
                       static_cast<QWidget*>(m_stayText), static_cast<QWidget*>(m_link)})
        w->installEventFilter(this);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

CEvernoteSignIn::~CEvernoteSignIn() = default;

bool CEvernoteSignIn::Run(QWidget* parent, bool showError, int mode, QString& user,
                          QString& password, bool& staySignedIn, bool keychain,
                          const QString& accountPage) {
    CEvernoteSignIn dialog(parent);
    dialog.m_showError = showError;
    dialog.m_keychainMissing = !keychain;
    dialog.m_accountPage = accountPage;
    dialog.m_mode = mode;
    if (dialog.DoModal() != IDOK) return false;
    user = dialog.GetUserId();
    password = dialog.GetPassword();
    staySignedIn = dialog.m_stayOption;
    return true;
}

QString CEvernoteSignIn::AccountPageUrl(const QString& setting) {
    const QUrl url(setting, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return QString();
    return url.toString();
}

QColor CEvernoteSignIn::FrameColour(int state) {
    switch (state) {
        case kHover:
            return QColor(197, 218, 237);
        case kFocus:
            return QColor(183, 217, 237);
        case kError:
            return QColor(255, 69, 70);
        default:
            return QColor(226, 227, 234);
    }
}

QColor CEvernoteSignIn::TopLineColour(int state) {
    switch (state) {
        case kHover:
            return QColor(87, 148, 191);
        case kFocus:
            return QColor(61, 123, 173);
        case kError:
            return QColor(221, 15, 15);
        default:
            return QColor(171, 173, 179);
    }
}

void CEvernoteSignIn::Prepare() {
    ORVI_LOG(1, "", "sync\\EvernoteSignIn OnInitDialog()");
    // The window manager's caption comes on top of the client area.
    setFixedSize(kWidth, kHeight);
    if (QWidget* owner =
            parentWidget() ? parentWidget() : qobject_cast<QWidget*>(GetMainFrameWindow()))
        MoveCentredOver(this, owner);
    const QFont big = SignInFont(16);
    const QFont small = SignInFont(12);
    m_labelWidth = QFontMetrics(big).horizontalAdvance(KavelString(2164));
    m_errorWidth = QFontMetrics(small).horizontalAdvance(KavelString(2096));
    const int w = m_labelWidth;
    m_intro1->setGeometry(0, 20, kWidth, 15);
    m_intro2->setGeometry(0, 40, kWidth, 15);
    m_accountLabel->setGeometry(30, 102, kWidth, 22);
    m_idLabel->setGeometry(30, 140, w, 30);
    m_passwordLabel->setGeometry(30, 179, w, 30);
    m_userEdit->setGeometry(w + 40, 147, 264, 15);
    m_passwordEdit->setGeometry(w + 40, 186, 264, 15);
    m_error->setGeometry(w + 40, 213, m_errorWidth, 17);
    m_stay->setGeometry(30, 244, 280, 15);
    m_stayText->setGeometry(0, 0, 0, 0);
    m_link->setGeometry(30, 274, 400, 20);
    m_separator->setGeometry(0, 306, kWidth, 1);
    m_ok->setGeometry(264, 314, 86, 26);
    m_cancel->setGeometry(358, 314, 86, 26);
    static const int kTitles[] = {2093, 2094, 2095};
    setWindowTitle(KavelString(kTitles[m_mode >= 0 && m_mode <= 2 ? m_mode : 2]));
    for (QWidget* widget :
         {static_cast<QWidget*>(m_intro1), static_cast<QWidget*>(m_intro2),
          static_cast<QWidget*>(m_idLabel), static_cast<QWidget*>(m_userEdit),
          static_cast<QWidget*>(m_passwordLabel), static_cast<QWidget*>(m_passwordEdit),
          static_cast<QWidget*>(m_stay), static_cast<QWidget*>(m_stayText),
          static_cast<QWidget*>(m_accountLabel), static_cast<QWidget*>(m_ok),
          static_cast<QWidget*>(m_cancel)})
        widget->setFont(big);
    m_error->setFont(small);
    m_link->setFont(small);
    SetSignInTextColour(m_intro1, QColor(51, 51, 51));
    SetSignInTextColour(m_intro2, QColor(51, 51, 51));
    SetSignInTextColour(m_error, QColor(221, 15, 15));
    SetSignInTextColour(m_link, QColor(40, 132, 224));
    for (QWidget* widget :
         {static_cast<QWidget*>(m_accountLabel), static_cast<QWidget*>(m_idLabel),
          static_cast<QWidget*>(m_passwordLabel), static_cast<QWidget*>(m_stay),
          static_cast<QWidget*>(m_userEdit), static_cast<QWidget*>(m_passwordEdit)})
        SetSignInTextColour(widget, Qt::black);
    m_intro1->setText(KavelString(2098));
    m_intro2->setText(KavelString(2099));
    m_accountLabel->setText(KavelString(2089));
    m_idLabel->setText(KavelString(2116));
    m_passwordLabel->setText(KavelString(2164));
    m_error->setText(KavelString(2096));
    m_stay->setText(QStringLiteral("  %1").arg(KavelString(2201)));
    m_stayText->setText(KavelString(2201));
    m_link->setText(KavelString(2097));
    m_ok->setText(KavelString(2196));
    m_cancel->setText(KavelString(59442));
    m_stay->setChecked(!m_keychainMissing);
    m_stay->setEnabled(!m_keychainMissing);
    m_keychainNote->setGeometry(30, 259, 400, 15);
    m_keychainNote->setFont(small);
    SetSignInTextColour(m_keychainNote, QColor(51, 51, 51));
    m_keychainNote->setText(QCoreApplication::translate(
        "Kavel", "No keychain: the password is kept until Kavel closes."));
    m_keychainNote->setVisible(m_keychainMissing);
    m_error->setVisible(m_showError);
}

void CEvernoteSignIn::showEvent(QShowEvent* event) {
    Prepare();
    CKavelDialog::showEvent(event);
}

void CEvernoteSignIn::paintEvent(QPaintEvent* event) {
    CKavelDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(QColor(188, 188, 188));
    p.drawLine(0, 80, kWidth, 80);
    p.setPen(Qt::white);
    p.drawLine(0, 82, kWidth, 82);
    const int w = m_labelWidth;
    const auto frame = [&](int top, int state) {
        p.setPen(FrameColour(state));
        p.setBrush(Qt::NoBrush);
        p.drawRect(w + 39, top, 266,
                   29);  // the outline covers (w + 39, top) to (w + 305, top + 29)
        p.setPen(TopLineColour(state));
        p.drawLine(w + 40, top, w + 305, top);
    };
    frame(kSignInUserTop, m_accountBoxState);
    frame(kSignInPasswordTop, m_showError ? kError : m_passwordBoxState);
    if (m_showError) DrawSignInErrorMark(p, m_errorWidth + w + 41, 214);
}

void CEvernoteSignIn::SetBoxState(bool account, int state) {
    int& current = account ? m_accountBoxState : m_passwordBoxState;
    if (current == state) return;
    current = state;
    update(QRect(0, account ? kSignInUserTop : kSignInPasswordTop, kWidth, kSignInBandHeight));
}

bool CEvernoteSignIn::eventFilter(QObject* watched, QEvent* event) {
    const bool account = watched == m_userEdit;
    if (account || watched == m_passwordEdit) {
        const int state = account ? m_accountBoxState : m_passwordBoxState;
        switch (event->type()) {
            case QEvent::FocusIn:
                SetBoxState(account, kFocus);
                break;
            case QEvent::FocusOut:
                SetBoxState(account, kNormal);
                break;
            case QEvent::Enter:
                if (state == kNormal) SetBoxState(account, kHover);
                break;
            case QEvent::Leave:
                if (state == kHover) SetBoxState(account, kNormal);
                break;
            default:
                break;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_stayText) {
            m_stay->toggle();
            return true;
        }
        if (watched == m_link) {
            OpenAccountPage();
            return true;
        }
    }
    return CKavelDialog::eventFilter(watched, event);
}

void CEvernoteSignIn::OnOk() {
    m_userId = m_userEdit->text();
    m_password = m_passwordEdit->text();
    m_stayOption = m_stay->isChecked() && !m_keychainMissing;
    done(IDOK);
}

void CEvernoteSignIn::OpenAccountPage() {
    const QString url = AccountPageUrl(m_accountPage);
    if (!url.isEmpty()) QDesktopServices::openUrl(QUrl(url));
}
