#include "Object/VoiceTagRenameDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>

#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr int kCaptionText = 59414;  // "Rename"
constexpr int kOkText = 59441;       // "OK"
constexpr int kCancelText = 59442;   // "Cancel"
// 211 x 47 dialog units, then 13 x 15 pixels more.
constexpr int kWidth = 317 + 13;
constexpr int kHeight = 76 + 15;

// The text as a one-line edit keeps it: up to its first line break, at most the limit, and
// never ending in half of a surrogate pair.
QString OneLine(const QString& text) {
    QString line = text;
    const qsizetype cut = line.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    if (cut >= 0) line.truncate(cut);
    if (line.size() > CVoiceTagRenameDlg::kMaxLength) line.truncate(CVoiceTagRenameDlg::kMaxLength);
    if (!line.isEmpty() && line.back().isHighSurrogate()) line.chop(1);
    return line;
}

bool IsWhiteSpaceOnly(const QString& text) {
    for (QChar c : text)
        if (!c.isSpace()) return false;
    return true;
}

}  // namespace

CVoiceTagRenameDlg::CVoiceTagRenameDlg(QWidget* parent) : CKavelDialog(kTemplateId, parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("NameEdit"));
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &CVoiceTagRenameDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CVoiceTagRenameDlg::reject);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { OnEditChange(); });
}

CVoiceTagRenameDlg::~CVoiceTagRenameDlg() = default;

int CVoiceTagRenameDlg::DoModal() {
    OnInitDialog();
    return exec();
}

bool CVoiceTagRenameDlg::OnInitDialog() {
    if (m_initialised) return true;
    m_initialised = true;
    ORVI_LOG(1, kLogPrefix, "CVoiceTagRenameDlg::OnInitDialog()");
    setFixedSize(kWidth, kHeight);
    m_edit->setGeometry(11, 11, 296, 23);
    m_ok->setGeometry(149, 42, 75, 23);
    m_cancel->setGeometry(231, 42, 75, 23);
    // The limit is checked again on every change: a longer text set or pasted is cut.
    m_edit->setMaxLength(kMaxLength);
    m_changing = true;
    m_edit->setText(OneLine(m_name));
    m_changing = false;
    setWindowTitle(KavelString(kCaptionText));
    m_ok->setText(KavelString(kOkText));
    m_cancel->setText(KavelString(kCancelText));
    m_ok->setEnabled(false);
    return true;
}

void CVoiceTagRenameDlg::showEvent(QShowEvent* event) {
    CKavelDialog::showEvent(event);
    m_edit->setFocus();
    m_edit->selectAll();
}

void CVoiceTagRenameDlg::OnEditChange() {
    if (m_changing) return;
    m_changing = true;
    const QString text = m_edit->text();
    const QString line = OneLine(text);
    if (line != text) m_edit->setText(line);
    if (IsWhiteSpaceOnly(line)) {
        m_ok->setEnabled(false);
        if (!line.isEmpty()) m_edit->clear();
    } else {
        m_ok->setEnabled(true);
    }
    m_changing = false;
}

void CVoiceTagRenameDlg::accept() {
    // OK is the default button: Return reaches here with OK off too.
    if (!m_ok->isEnabled()) return;
    m_name = m_edit->text();
    CKavelDialog::accept();
}
