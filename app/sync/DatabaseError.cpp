/*
 * Shows a modal error box with a read-only, scrolling text and a Close button that holds the
 * focus. The caller fills m_strMessage first; DoModal then lays out and labels the widgets through
 * Prepare and runs the dialog until it is closed. The constructor makes the dialog the event
 * filter of the text field, its viewport, its scroll bar and the button, so their keys, focus
 * changes and wheel turns are decided in one place. Keys caught there and keys sent to the dialog
 * itself both end in HandleKey.
 */
#include "sync/DatabaseError.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
const QColor kTextColour(0x33, 0x33, 0x33);
const QColor kSeparatorBackground(0xBC, 0xBC, 0xBC);
const QColor kSeparatorBrush(0x9A, 0x9A, 0x9A);

// The label draws its text with the WindowText role and the edit field with Text, so setting both
// lets one helper serve either widget.
void SetTextColour(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, kTextColour);
    palette.setColor(QPalette::Text, kTextColour);
    widget->setPalette(palette);
}

}  // namespace

CDatabaseError::CDatabaseError(QWidget* parent) : CKavelDialog(kTemplateId, parent) {
    ORVI_LOG(2, kLogPrefix, "CDatabaseError()");
    m_textLine = new QLabel(this);
    m_textLine->setObjectName(QStringLiteral("TextLine"));
    m_message = new QPlainTextEdit(this);
    m_message->setObjectName(QString::number(kMessageId));
    m_message->setReadOnly(true);
    m_message->setFrameShape(QFrame::Box);
    m_message->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_message->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The text is only read: the focus stays on Close.
    m_message->setFocusPolicy(Qt::NoFocus);
    m_message->viewport()->setFocusPolicy(Qt::NoFocus);
    m_message->installEventFilter(this);
    // A scroll area gets its mouse and wheel events on the viewport, and the scroll bar is a
    // widget of its own, so a filter on the edit field alone would miss them.
    m_message->viewport()->installEventFilter(this);
    m_message->verticalScrollBar()->installEventFilter(this);
    m_separator = new QWidget(this);
    m_separator->setObjectName(QString::number(kSeparatorId));
    // A plain child widget paints no background by itself; with this it is filled with its Window
    // colour, kSeparatorBrush.
    m_separator->setAutoFillBackground(true);
    QPalette line = m_separator->palette();
    line.setColor(QPalette::Window, kSeparatorBrush);
    line.setColor(QPalette::Base, kSeparatorBackground);
    m_separator->setPalette(line);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("CloseButton"));
    // Enter is this dialog's own key, not the button's.
    m_close->setAutoDefault(false);
    // The filter also keeps Space from pressing the focused button.
    m_close->installEventFilter(this);
    connect(m_close, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    for (QWidget* child : {static_cast<QWidget*>(m_textLine), static_cast<QWidget*>(m_message)})
        SetTextColour(child);
    for (QWidget* child : {static_cast<QWidget*>(m_textLine), static_cast<QWidget*>(m_message),
                           static_cast<QWidget*>(m_close)})
        child->setFont(KavelDialogFont(500));
}

CDatabaseError::~CDatabaseError() {
    ORVI_LOG(2, kLogPrefix, "~CDatabaseError()");
}

void CDatabaseError::Prepare() {
    ORVI_LOG(2, kLogPrefix, "OnInitDialog()");
    setFixedSize(458, 275 + CaptionHeight);
    if (parentWidget() != nullptr) MoveCentredOver(this, parentWidget());
    m_textLine->setGeometry(38, 23, 299, 17);
    m_message->setGeometry(38, 58, 375, 145);
    m_separator->setGeometry(0, 230, 458, 1);
    m_close->setGeometry(358, 239, 86, 26);
    setWindowTitle(KavelString(2062));
    m_textLine->setText(KavelString(2063));
    m_close->setText(KavelString(59448));
    // An empty message leaves the text field as it is.
    if (!m_strMessage.isEmpty()) m_message->setPlainText(m_strMessage);
    m_close->setFocus(Qt::OtherFocusReason);
}

int CDatabaseError::DoModal() {
    Prepare();
    return exec();
}

// Return and the keypad's Enter close the dialog with the same result as a click on Close.
bool CDatabaseError::HandleKey(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) done(IDCANCEL);
    return true;  // every other key is swallowed
}

bool CDatabaseError::eventFilter(QObject* watched, QEvent* event) {
    const bool onEdit = watched == m_message || watched == m_message->viewport() ||
                        watched == m_message->verticalScrollBar();
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            if (watched == m_close || onEdit) {
                // Qt sends ShortcutOverride ahead of the KeyPress for the same key. Both are
                // swallowed, but only the KeyPress is acted on, so one stroke closes the dialog
                // once.
                if (event->type() == QEvent::KeyPress) HandleKey(static_cast<QKeyEvent*>(event));
                event->accept();
                return true;
            }
            break;
        case QEvent::FocusIn:
            if (onEdit) {
                // Focus that still lands on the text goes straight back to Close.
                m_close->setFocus(Qt::OtherFocusReason);
                return true;
            }
            break;
        case QEvent::Enter:
        case QEvent::HoverEnter:
        case QEvent::MouseMove:
            // Entering or moving over the Close button clears the flag too, as onEdit is false
            // there.
            m_bMouseOverEdit = onEdit;
            break;
        case QEvent::Leave:
            if (onEdit) m_bMouseOverEdit = false;
            break;
        case QEvent::Wheel:
            if (onEdit) {
                const auto* wheel = static_cast<QWheelEvent*>(event);
                const int delta = wheel->angleDelta().y();
                // One wheel event moves the text by one single step, whatever its size: a delta of
                // 120 goes one step up, -120 one step down. A purely sideways turn has delta 0 and
                // moves nothing.
                if (m_bMouseOverEdit && delta != 0)
                    m_message->verticalScrollBar()->triggerAction(
                        delta > 0 ? QAbstractSlider::SliderSingleStepSub
                                  : QAbstractSlider::SliderSingleStepAdd);
                // Taken even when nothing moved, so that the field's own wheel scrolling does not
                // come on top.
                return true;
            }
            break;
        default:
            break;
    }
    return CKavelDialog::eventFilter(watched, event);
}

// The base class is not called, so Escape does not reach QDialog's own handling and leaves the
// dialog open.
void CDatabaseError::keyPressEvent(QKeyEvent* event) {
    HandleKey(event);
}
