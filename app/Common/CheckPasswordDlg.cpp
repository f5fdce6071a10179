#include "Common/CheckPasswordDlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "LibraryCoreQt.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

}  // namespace

CCheckPasswordDlg::CCheckPasswordDlg() : CKavelDialog(334, nullptr) {
    ORVI_LOG(2, kLogPrefix, "CCheckPasswordDlg()");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(KavelDialogFont(500));
    m_prompt = MakeDialogText(this, "Prompt");
    m_label = MakeDialogText(this, "Label");
    m_separator = MakeDialogSeparator(this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Password"));
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setMaxLength(kMaxLength);
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_ok->installEventFilter(this);
    m_cancel->installEventFilter(this);
    connect(m_ok, &QPushButton::clicked, this, &CCheckPasswordDlg::OnBnClickedOk);
    connect(m_cancel, &QPushButton::clicked, this, &CCheckPasswordDlg::reject);
    // OK comes on with the first character and stays on.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty()) m_ok->setEnabled(true);
    });
}

CCheckPasswordDlg::~CCheckPasswordDlg() {
    ORVI_LOG(2, kLogPrefix, "~CCheckPasswordDlg()");
}

void CCheckPasswordDlg::SetTile(const QString& title) {
    ORVI_LOG(2, kLogPrefix, "SetTile()");
    m_title = title;
}

void CCheckPasswordDlg::SetFilePath(const QString& path) {
    ORVI_LOG(2, kLogPrefix, "SetFilePath()");
    m_path = path;
}

void CCheckPasswordDlg::SetCheckPurpose(int purpose) {
    ORVI_LOG(2, kLogPrefix, "SetFilePath()");
    m_purpose = purpose;
}

void CCheckPasswordDlg::Prepare() {
    ORVI_LOG(2, kLogPrefix, "OnInitDialog()");
    setFixedSize(458, 174 + CaptionHeight);
    m_prompt->setGeometry(38, 23, 382, 17);
    m_label->setGeometry(38, 76, 164, 17);
    m_edit->setGeometry(98, 71, 305, 25);
    m_separator->setGeometry(0, 129, 470, 1);
    m_ok->setGeometry(262, 138, 86, 26);
    m_cancel->setGeometry(358, 138, 86, 26);
    setWindowTitle(IsScribletNote(m_path) ? tr("Locked memo") : tr("Locked note"));
    m_prompt->setText(tr("Enter password"));
    m_label->setText(tr("Password"));
    m_ok->setText(KavelString(59441));
    m_cancel->setText(KavelString(59442));
    if (GetMainFrameWindow() != nullptr) {
        m_ok->setEnabled(!m_edit->text().isEmpty());
        if (auto* frame = qobject_cast<QWidget*>(GetMainFrameWindow()))
            MoveCentredOver(this, frame);
    } else {
        ORVI_LOG(2, kLogPrefix, "OnInitDialog() : pFrame is NULL!!");
        m_ok->setEnabled(true);
    }
}

void CCheckPasswordDlg::showEvent(QShowEvent* event) {
    Prepare();
    CKavelDialog::showEvent(event);
    m_edit->setFocus();
}

void CCheckPasswordDlg::OnBnClickedOk() {
    ORVI_LOG(2, kLogPrefix, "OnBnClickedOk()");
    const QString text = m_edit->text();
    // Without a path, the note is the one selected in the library.
    if (m_path.isEmpty() && GetMainFrameWindow() != nullptr)
        SendMessageToMainFrame(UM_GET_SELECTED_NOTE_PATH, 0, reinterpret_cast<intptr_t>(&m_path));
    // A missing or damaged note fails like a wrong password.
    if (!m_path.isEmpty() && FileInfo::checkNotePassword(m_path, text)) {
        m_password = text;
        done(IDOK);
        return;
    }
    COneButtonDialog box;
    box.m_strTitle = tr("Password");
    box.m_strMessage = tr("Incorrect password. Enter valid password.");
    box.m_strButtonText = KavelString(59441);
    box.DoModal();
    done(kWrongPassword);
}

void CCheckPasswordDlg::reject() {
    // Cancel always ends the prompt, with or without a main window.
    ORVI_LOG(2, kLogPrefix, "OnBnClickedCancel()");
    done(IDCANCEL);
}

bool CCheckPasswordDlg::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_ok || watched == m_cancel) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left) {
            m_ok->setFocus();
            return true;
        }
        if (key == Qt::Key_Right) {
            m_cancel->setFocus();
            return true;
        }
    }
    return CKavelDialog::eventFilter(watched, event);
}
