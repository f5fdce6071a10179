/*
 * Shows one line of text, a bar from 0 to 100 and a Cancel button. Text and position may be set
 * before the dialog is shown: members keep them, and showEvent puts them into the controls. Cancel
 * sends the cancel target or the owner a message chosen by the cancel kind. For an import or a
 * lock with a receiver the dialog then stays up until a close message reaches event; otherwise it
 * ends at once with IDCANCEL.
 */
#include "Common/ImportProgress.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
const QColor kBackground(0xBC, 0xBC, 0xBC);
const QColor kSeparator(0x9A, 0x9A, 0x9A);
const QColor kBarFrame(0xBC, 0xBC, 0xBC);
const QColor kBarEmpty(0xF2, 0xF2, 0xF2);
const QColor kBarDone(0x3C, 0x8C, 0xDC);

}  // namespace

void CImportProgressBar::setValue(int value) {
    const int clamped = std::clamp(value, 0, 100);
    // Repeated positions, and those clamped to the same end, cause no repaint.
    if (clamped == m_value) return;
    m_value = clamped;
    update();
}

void CImportProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect whole = rect();
    painter.fillRect(whole, kBarFrame);
    const QRect inside = whole.adjusted(1, 1, -1, -1);
    painter.fillRect(inside, kBarEmpty);
    // Whole-number division rounds down: a bar 378 pixels wide has 376 inside its frame, so 50
    // fills 188 pixels and 1 fills 3.
    const int done = inside.width() * m_value / 100;
    if (done > 0) painter.fillRect(QRect(inside.topLeft(), QSize(done, inside.height())), kBarDone);
}

CImportProgress::CImportProgress(QWidget* owner)
    : CKavelDialog(kTemplateId, owner), m_owner(owner) {
    setObjectName(QStringLiteral("ImportProgress"));
    m_text = MakeDialogText(this, "Text");
    m_bar = new CImportProgressBar(this);
    m_bar->setObjectName(QStringLiteral("Bar%1").arg(kBarId));
    m_separator = MakeDialogSeparator(this);
    m_separator->setObjectName(QStringLiteral("Separator7009"));
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CImportProgress::~CImportProgress() = default;

void CImportProgress::SetText(const QString& text) {
    m_strText = text;
    // Before showEvent, and after Cancel or a close message, the text is only stored and the label
    // keeps what it showed.
    if (m_bInitialised) m_text->setText(text);
}

void CImportProgress::SetPosition(int position) {
    m_nPosition = std::clamp(position, 0, 100);
    m_bar->setValue(m_nPosition);
}

void CImportProgress::showEvent(QShowEvent* event) {
    ORVI_LOG(2, kLogPrefix, "CImportProgress::OnInitDialog()");
    setWindowTitle(m_strTitle);
    setFixedSize(458, 179);
    if (QWidget* owner = qobject_cast<QWidget*>(m_owner.data()))
        MoveCentredOver(this, owner->window());
    const QFont font = KavelDialogFont(500);
    m_text->setGeometry(40, 30, 378, 17);
    m_text->setFont(font);
    m_text->setText(m_strText);
    m_bar->setGeometry(40, 54, 378, 18);
    m_bar->setValue(m_nPosition);
    m_separator->setGeometry(0, 109, 458, 1);
    m_cancel->setGeometry(358, 118, 86, 26);
    m_cancel->setFont(font);
    m_cancel->setText(tr("Cancel"));
    // OnCancel disables the button, so a dialog that is shown again needs it back.
    m_cancel->setEnabled(true);
    m_bInitialised = true;
    // Comes last because the base fits the texts to the geometry set above.
    CKavelDialog::showEvent(event);
}

void CImportProgress::paintEvent(QPaintEvent* event) {
    CKavelDialog::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(QRect(0, 109, width(), height() - 109), kBackground);
    painter.fillRect(QRect(0, 109, width(), 1), kSeparator);
}

bool CImportProgress::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto* message = static_cast<CKavelMessageEvent*>(event);
        if (message->message == kProgressCloseMessage || message->message == kCloseMessage) {
            m_bInitialised = false;
            done(IDOK);
            message->result = 1;
            return true;
        }
    }
    return CKavelDialog::event(event);
}

void CImportProgress::reject() {
    // Escape and the window's close button are Cancel.
    OnCancel();
}

void CImportProgress::OnCancel() {
    ORVI_LOG(1, kLogPrefix, "CImportProgress::OnCancel()");
    m_cancel->setEnabled(false);
    m_bInitialised = false;
    // The target is held by a weak pointer: once it is destroyed, Cancel goes to the owner again.
    QObject* owner = m_cancelTarget ? m_cancelTarget.data() : m_owner.data();
    switch (m_nCancelKind) {
        case kImportKind:
        case kLockKind:
            if (owner != nullptr) {
                // The worker stops at its next step and closes the dialog.
                SendKavelMessage(
                    owner, m_nCancelKind == kImportKind ? kCancelImportMessage : kCancelLockMessage,
                    0, 0);
                return;
            }
            break;
        case kDownloadKind:
            SendKavelMessage(owner, kCancelDownloadMessage, 0, 0);
            break;
        default:
            break;
    }
    // Reached by downloads, by unknown kinds, and by an import or lock that has no receiver and so
    // nobody who would close the dialog later.
    done(IDCANCEL);
}
