#include "FileManager/EnterLock.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "FileInfo/FileInfo.h"
#include "FileManager/KVXFileManager.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
const QColor kSeparatorBack(0xBC, 0xBC, 0xBC);
const QColor kSeparatorLine(0x9A, 0x9A, 0x9A);
const QColor kLabelText(0x33, 0x33, 0x33);

QString Text(int id, const char* fallback) {
    const QString text = KavelString(id);
    return text.isEmpty() ? QObject::tr(fallback) : text;
}

QLineEdit* PasswordEdit(QWidget* parent, const char* name, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(maxLength);
    return edit;
}

QLabel* Label(QWidget* parent, const char* name) {
    QLabel* label = MakeDialogText(parent, name);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kLabelText);
    label->setPalette(palette);
    return label;
}

void OneButton(QWidget* owner, const QString& title, const QString& text) {
    COneButtonDialog box(owner);
    box.SetTitle(title);
    box.SetMessage(text);
    box.m_strButtonText = Text(59441, "OK");
    box.DoModal();
}

// Overwrites the edit's text before it is cleared.
void Wipe(QLineEdit* edit) {
    edit->setText(QString(edit->text().size(), QLatin1Char(' ')));
    edit->clear();
}

void PaintSeparator(QWidget* dialog, int y) {
    QPainter painter(dialog);
    painter.fillRect(QRect(0, y, dialog->width(), 1), kSeparatorLine);
    painter.fillRect(QRect(0, y + 1, dialog->width(), dialog->height() - y - 1), kSeparatorBack);
}

}  // namespace

// ---- CEnterLock ---------------------------------------------------------------------------------

CEnterLock::CEnterLock(QWidget* parent) : CKavelDialog(kTemplateId, parent) {
    setObjectName(QStringLiteral("EnterLock"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_newLabel = Label(this, "Label1047");
    m_confirmLabel = Label(this, "Label1048");
    m_password = PasswordEdit(this, "Edit1049", kMaxLength);
    m_confirm = PasswordEdit(this, "Edit1050", kMaxLength);
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_ok->installEventFilter(this);
    m_cancel->installEventFilter(this);
    connect(m_ok, &QPushButton::clicked, this, &CEnterLock::OnBnClickedOk);
    connect(m_cancel, &QPushButton::clicked, this, &CEnterLock::reject);
    // OK comes on once both hold text and stays on.
    auto both = [this] {
        if (!m_password->text().isEmpty() && !m_confirm->text().isEmpty()) m_ok->setEnabled(true);
    };
    connect(m_password, &QLineEdit::textChanged, this, both);
    connect(m_confirm, &QLineEdit::textChanged, this, both);
}

CEnterLock::~CEnterLock() = default;

void CEnterLock::Prepare() {
    ORVI_LOG(0, kLogPrefix, "OnInitDialog()");
    setFixedSize(470, 153 + CaptionHeight);
    if (QWidget* owner = parentWidget()) MoveCentredOver(this, owner->window());
    const QFont font = KavelDialogFont(500);
    for (QWidget* w : std::initializer_list<QWidget*>{m_newLabel, m_confirmLabel, m_password,
                                                      m_confirm, m_ok, m_cancel})
        w->setFont(font);
    m_newLabel->setGeometry(23, 24, 164, 20);
    m_confirmLabel->setGeometry(23, 65, 164, 20);
    m_password->setGeometry(187, 17, 247, 25);
    m_confirm->setGeometry(187, 58, 247, 25);
    m_ok->setGeometry(274, 117, 86, 26);
    m_cancel->setGeometry(370, 117, 86, 26);
    setWindowTitle(Text(2055, "Enter password"));
    m_newLabel->setText(Text(2144, "Enter new password:"));
    m_confirmLabel->setText(Text(2054, "Confirm password:"));
    m_password->setPlaceholderText(Text(2055, "Enter password"));
    m_confirm->setPlaceholderText(Text(2055, "Enter password"));
    m_ok->setText(Text(59441, "OK"));
    m_cancel->setText(Text(59442, "Cancel"));
    m_ok->setEnabled(false);
}

void CEnterLock::showEvent(QShowEvent* event) {
    Prepare();
    CKavelDialog::showEvent(event);
    m_password->setFocus();
}

void CEnterLock::paintEvent(QPaintEvent* event) {
    CKavelDialog::paintEvent(event);
    PaintSeparator(this, 108);
}

bool CEnterLock::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_ok || watched == m_cancel) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            (key == Qt::Key_Left ? m_ok : m_cancel)->setFocus();
            return true;
        }
    }
    return CKavelDialog::eventFilter(watched, event);
}

void CEnterLock::OnBnClickedOk() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedOk()");
    QString password = m_password->text();
    const QString confirm = m_confirm->text();
    m_bResult = false;
    if (password.isEmpty() || confirm.isEmpty()) {
        OneButton(this, Text(59450, "Kavel"), Text(147, "Passwords do not match."));
        m_password->setFocus();
        return;
    }
    if (password != confirm) {
        OneButton(this, Text(59450, "Kavel"), Text(147, "Passwords do not match."));
        m_password->setFocus();
        done(IDOK);
        return;
    }
    Wipe(m_password);
    Wipe(m_confirm);
    done(IDOK);
    const QStringList* paths = m_paths.isEmpty() ? nullptr : &m_paths;
    SendMessageToFrameWindow(15, UM_FM_LOCK, reinterpret_cast<intptr_t>(paths),
                             reinterpret_cast<intptr_t>(&password));
    password.fill(QLatin1Char(' '));
    password.clear();
    m_bResult = true;
}

void CEnterLock::reject() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedCancel()");
    done(IDCANCEL);
}

// ---- CEnterUnlock -------------------------------------------------------------------------------

CEnterUnlock::CEnterUnlock(QWidget* parent) : CKavelDialog(kTemplateId, parent) {
    setObjectName(QStringLiteral("EnterUnlock"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_prompt = Label(this, "Prompt");
    m_label = Label(this, "Label1051");
    m_password = PasswordEdit(this, "Edit1052", kMaxLength);
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(m_ok, &QPushButton::clicked, this, &CEnterUnlock::OnBnClickedOk);
    connect(m_cancel, &QPushButton::clicked, this, &CEnterUnlock::reject);
    connect(m_password, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty()) m_ok->setEnabled(true);
    });
}

CEnterUnlock::~CEnterUnlock() = default;

void CEnterUnlock::Prepare() {
    ORVI_LOG(0, kLogPrefix, "OnInitDialog()");
    setFixedSize(458, 174 + CaptionHeight);
    if (QWidget* owner = parentWidget()) MoveCentredOver(this, owner->window());
    const QFont font = KavelDialogFont(500);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_prompt, m_label, m_password, m_ok, m_cancel})
        w->setFont(font);
    m_prompt->setGeometry(38, 23, 382, 17);
    m_label->setGeometry(38, 76, 164, 17);
    m_password->setGeometry(98, 71, 305, 25);
    m_ok->setGeometry(262, 138, 86, 26);
    m_cancel->setGeometry(358, 138, 86, 26);
    setWindowTitle(Text(2219, "Unlock"));
    m_prompt->setText(Text(2055, "Enter password"));
    m_label->setText(Text(2164, "Password"));
    m_ok->setText(Text(59441, "OK"));
    m_cancel->setText(Text(59442, "Cancel"));
    m_ok->setEnabled(false);
}

void CEnterUnlock::showEvent(QShowEvent* event) {
    Prepare();
    CKavelDialog::showEvent(event);
    m_password->setFocus();
}

void CEnterUnlock::paintEvent(QPaintEvent* event) {
    CKavelDialog::paintEvent(event);
    PaintSeparator(this, 129);
}

void CEnterUnlock::OnBnClickedOk() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedOk()");
    QString password = m_password->text();
    Wipe(m_password);
    QString path;
    SendMessageToMainFrame(UM_GET_SELECTED_NOTE_PATH, 0, reinterpret_cast<intptr_t>(&path));
    const bool accepted =
        !path.isEmpty() && FileInfo::checkNotePassword(path.toStdString(), password.toStdString());
    ClearWatcherIgnoreList();
    if (!accepted) {
        OneButton(this, Text(2164, "Password"),
                  Text(103, "Incorrect password. Enter valid password."));
        m_bResult = false;
        password.fill(QLatin1Char(' '));
        done(IDOK);
        return;
    }
    done(IDOK);
    m_bResult = true;
    if (GetMainFrameWindow() != nullptr)
        SendMessageToFrameWindow(15, UM_FM_UNLOCK, reinterpret_cast<intptr_t>(&path),
                                 reinterpret_cast<intptr_t>(&password));
    else
        ORVI_LOG(0, kLogPrefix, "OnBnClickedOk() : pFrame is NULL!!");
    password.fill(QLatin1Char(' '));
    password.clear();
}

void CEnterUnlock::reject() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedCancel()");
    done(IDCANCEL);
}
