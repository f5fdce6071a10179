#include "FileManager/TagRename.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr char16_t kForbidden[] = u"\"*/:<>?\\|";

QString TrimmedStart(const QString& text) {
    int i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    return text.mid(i);
}

}  // namespace

CTagRename::CTagRename(QWidget* parent) : CKavelDialog(1712, parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    const QFont font = KavelDialogFont(500);
    m_hidden = new QLineEdit(this);
    m_hidden->setObjectName(QStringLiteral("Hidden"));
    m_hidden->setFocusPolicy(Qt::NoFocus);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("NameBox"));
    m_name->setMaxLength(kMaxNameLength);
    m_name->setFont(font);
    m_separator = MakeDialogSeparator(this);
    m_ok = new QPushButton(KavelString(59441), this);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_cancel = new QPushButton(KavelString(59442), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_ok->setFont(font);
    m_cancel->setFont(font);
    m_ok->setDefault(true);
    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_ok->setEnabled(!TrimmedStart(text).isEmpty()); });
    // Typed, pasted, dropped or composed: every edit the user makes is checked.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (HasForbiddenCharacter(text)) {
            RefuseEdit();
            return;
        }
        m_lastGood = text;
    });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        const QString name = m_name->text().trimmed();
        m_newName = name.isEmpty() ? m_initialName : name;
        done(IDOK);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

bool CTagRename::HasForbiddenCharacter(const QString& text) {
    for (const QChar c : text) {
        for (const char16_t f : kForbidden) {
            if (f != 0 && c.unicode() == f) return true;
        }
    }
    return false;
}

void CTagRename::Prepare() {
    setFixedSize(250, 113);
    if (parentWidget() != nullptr) MoveCentredOver(this, parentWidget());
    m_hidden->setGeometry(0, 0, 0, 0);
    m_name->setGeometry(10, 20, 220, 25);
    m_separator->setGeometry(0, 68, 250, 1);
    m_ok->setGeometry(54, 77, 86, 26);
    m_cancel->setGeometry(150, 77, 86, 26);
    if (m_bRenameMode) {
        m_name->setText(m_initialName.left(kMaxNameLength));
        setWindowTitle(KavelString(2337));
    } else {
        m_name->clear();
        setWindowTitle(KavelString(2338));
    }
    m_lastGood = m_name->text();
    m_ok->setEnabled(false);
    m_name->setFocus();
}

void CTagRename::showEvent(QShowEvent* event) {
    Prepare();
    CKavelDialog::showEvent(event);
}

void CTagRename::RefuseEdit() {
    const QString kept = m_lastGood;
    COneButtonDialog warning(this);
    warning.m_strTitle = KavelString(57344);
    warning.m_strMessage = KavelString(59460);
    warning.m_strButtonText = KavelString(59441);
    warning.DoModal();
    setFocus();
    m_name->setText(kept);
    m_name->selectAll();
}
