#include "FileManager/RenameDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QValidator>

#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr const char16_t kRefused[] = u"\\/:*?\"<>|";

// Refuses every change that would put a refused character into the edit, and tells the dialog.
class NameValidator : public QValidator {
public:
    NameValidator(QObject* parent, std::function<void()> refused)
        : QValidator(parent), m_refused(std::move(refused)) {}
    State validate(QString& input, int&) const override {
        if (!CRenameDlg::HasRefusedChar(input)) return Acceptable;
        if (m_refused) m_refused();
        return Invalid;
    }

private:
    std::function<void()> m_refused;
};

}  // namespace

CRenameDlg::CRenameDlg(QWidget* parent) : CKavelDialog(kTemplateId, parent) {
    ORVI_LOG(2, kLogPrefix, "CRenameDlg()");
    setObjectName(QStringLiteral("RenameDlg"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_strCaption = tr("Rename");
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit1008"));
    m_edit->setValidator(new NameValidator(m_edit, [this] { OnRefused(); }));
    m_separator = MakeDialogSeparator(this);
    m_separator->setObjectName(QStringLiteral("Separator7061"));
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(m_ok, &QPushButton::clicked, this, &CRenameDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CRenameDlg::reject);
    connect(m_edit, &QLineEdit::textChanged, this, &CRenameDlg::OnEditChanged);
}

CRenameDlg::~CRenameDlg() {
    ORVI_LOG(2, kLogPrefix, "~CRenameDlg()");
}

bool CRenameDlg::IsRefusedChar(QChar c) {
    for (const char16_t r : kRefused)
        if (r != 0 && c.unicode() == r) return true;
    return c.category() == QChar::Other_Control;
}

bool CRenameDlg::HasRefusedChar(const QString& text) {
    for (const QChar c : text)
        if (IsRefusedChar(c)) return true;
    return false;
}

QString CRenameDlg::RefusedCharsMessage() {
    return tr("File names cannot contain the following characters :") +
           QStringLiteral("\n\\ / : * ? \" <> |");
}

void CRenameDlg::Prepare() {
    ORVI_LOG(2, kLogPrefix, "OnInitDialog()");
    setFixedSize(kWidth, CaptionHeight + kClientHeight);
    if (QWidget* owner = parentWidget()) MoveCentredOver(this, owner->window());
    m_edit->setGeometry(10, 20, 220, 25);
    m_separator->setGeometry(0, 68, 250, 1);
    m_ok->setGeometry(54, 77, 86, 26);
    m_cancel->setGeometry(150, 77, 86, 26);
    // The current name goes in as it is; the limit applies to what is typed.
    m_edit->blockSignals(true);
    m_edit->setMaxLength(m_nMaxLength > 0 ? m_nMaxLength : 32767);
    m_edit->setText(m_strName);
    m_edit->blockSignals(false);
    const QFont font = KavelDialogFont(500);
    m_ok->setFont(font);
    m_cancel->setFont(font);
    setWindowTitle(m_strCaption);
    m_ok->setText(KavelString(59441).isEmpty() ? tr("OK") : KavelString(59441));
    m_cancel->setText(KavelString(59442).isEmpty() ? tr("Cancel") : KavelString(59442));
    m_ok->setEnabled(false);
}

void CRenameDlg::showEvent(QShowEvent* event) {
    Prepare();
    CKavelDialog::showEvent(event);
    m_edit->setFocus();
    m_edit->selectAll();
}

void CRenameDlg::OnEditChanged(const QString& text) {
    // Blanks (the space character) alone do not make a name.
    bool something = false;
    for (const QChar c : text) something = something || c != QLatin1Char(' ');
    m_ok->setEnabled(something);
}

void CRenameDlg::OnRefused() {
    // The box comes after the edit has refused the change, once for each refusal in a row.
    if (m_refusedPending) return;
    m_refusedPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refusedPending = false;
        if (m_refusedPrompt) {
            m_refusedPrompt();
        } else {
            COneButtonDialog box(this);
            box.SetTitle(QStringLiteral("Kavel"));
            box.SetMessage(RefusedCharsMessage());
            box.m_strButtonText = KavelString(59441).isEmpty() ? tr("OK") : KavelString(59441);
            box.DoModal();
        }
        m_edit->setFocus();
    });
}

void CRenameDlg::reject() {
    done(IDCANCEL);
}

void CRenameDlg::accept() {
    ORVI_LOG(2, kLogPrefix, "OnOK()");
    m_strName = m_edit->text();
    done(IDOK);
}
