/*
 * Keeps a lazily built tool dialog inside a dock pane and matches the pane's height to its docked
 * or floating state. Editor messages arrive in event(), which first offers them to ForwardToDialog
 * and then handles the pane's own, so a message can be what builds the dialog. The body's resize
 * callback, the show event and the building itself all end in CentreDialog. Scrolling moves the
 * dialog inside the body by a negative offset, and m_floatingHeight carries the last chosen height
 * between layout calls.
 */
#include "NoteToolPane.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <functional>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Common/RegisteredWindow.h"
#include "Note/NoteActiveNote.h"
#include "Note/NoteToolDlg.h"
#include "Note/NoteToolFormSelection.h"
#include "Note/NoteToolFormText.h"
#include "Note/NoteUndoRedoBar.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kToolPaneLogPrefix = "[APP] ";
constexpr QRgb kPaneBackground = 0xFFFAFAFA;

// The pane's client area, filled with the panes' background; the pane hears its resizes.
class PaneBody : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> resized;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(kPaneBackground));
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The callback is assigned after the body is constructed, and calling an empty
        // std::function throws, so the test is needed for a body without one.
        if (resized) resized();
    }
};

// Narrows a message parameter. A value that does not fit, such as 4294967296, becomes -1, where a
// bare cast would cut it down to 0 and pass for a real number.
int PaneInt(intptr_t value) {
    return value >= INT32_MIN && value <= INT32_MAX ? static_cast<int>(value) : -1;
}

// Scans the same list the pane's constructor subscribes by, so a message added to that list is
// both heard and handed to the text form.
bool IsTextFormMessage(int message) {
    for (int m : CNoteToolFormText::kSubscribedMessages)
        if (m == message) return true;
    return false;
}

}  // namespace

CNoteToolPane::CNoteToolPane(QWidget* parent, std::shared_ptr<INoteInsertDialogs> dialogs,
                             std::shared_ptr<INoteInsertChoosers> choosers)
    : CKavelDockablePane(QStringLiteral("Toolbox"), parent),
      m_dialogs(std::move(dialogs)),
      m_choosers(std::move(choosers)) {
    // QMainWindow finds dock widgets by object name when it saves and restores its layout, so a
    // changed name loses the pane's stored place.
    setObjectName(QStringLiteral("ToolPane"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // The frame's separator cannot drag a pane whose width is fixed.
    setFixedWidth(kWidth);
    auto* body = new PaneBody(this);
    body->resized = [this] { CentreDialog(); };
    m_body = body;
    m_scrollBar = new QScrollBar(Qt::Vertical, m_body);
    m_scrollBar->setObjectName(QStringLiteral("ToolPaneScrollBar"));
    m_scrollBar->setGeometry(0, 0, 10, 10);
    m_scrollBar->setRange(0, 100);
    m_scrollBar->setPageStep(70);
    m_scrollBar->setValue(0);
    m_scrollBar->hide();
    // Qt emits actionTriggered when the slider position has moved but value() has not. OnVScroll
    // can therefore count a step from the old value, while a drag must pass sliderPosition() to
    // say where the thumb is.
    connect(m_scrollBar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        switch (action) {
            case QAbstractSlider::SliderSingleStepSub:
                OnVScroll(SB_LINEUP);
                break;
            case QAbstractSlider::SliderSingleStepAdd:
                OnVScroll(SB_LINEDOWN);
                break;
            case QAbstractSlider::SliderPageStepSub:
                OnVScroll(SB_PAGEUP);
                break;
            case QAbstractSlider::SliderPageStepAdd:
                OnVScroll(SB_PAGEDOWN);
                break;
            case QAbstractSlider::SliderMove:
                OnVScroll(SB_THUMBTRACK, m_scrollBar->sliderPosition());
                break;
            default:
                break;
        }
    });
    setWidget(m_body);
    // Docked and floating panes have different height limits, so each change between the two
    // applies them again.
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool) { RecalcLayout(); });
    // The editor's messages: the text-object state for the pane; the history and the replay
    // state for its dialog, the selection's colours for the selection form, the style keys and
    // the property panes' text values for the text form, handed on by the pane.
    SubscribeWindowMessage(this, UM_TEXT_OBJECT_STATE);
    // Each message subscribed here needs its match in ForwardToDialog; one without it falls
    // through to the switch in event() and is answered with 0.
    SubscribeWindowMessage(this, CNoteToolDlg::UM_REFRESH_UNDO_REDO);
    SubscribeWindowMessage(this, CNoteToolDlg::UM_REPLAY_STATE);
    SubscribeWindowMessage(this, CNoteToolFormSelection::UM_SELECTION_LINE_COLOR);
    SubscribeWindowMessage(this, CNoteToolFormSelection::UM_SELECTION_FILL_COLOR);
    for (int message : CNoteToolFormText::kSubscribedMessages)
        SubscribeWindowMessage(this, message);
}

CNoteToolDlg* CNoteToolPane::GetToolDialog() {
    if (m_dialog != nullptr) return m_dialog;
    ORVI_LOG(1, kToolPaneLogPrefix, "CNoteToolPane: the tool dialog is made");
    m_dialog = new CNoteToolDlg(m_body, m_dialogs, m_choosers);
    m_dialog->hide();
    // Below the scroll bar, as when both were made together.
    m_dialog->stackUnder(m_scrollBar);
    // A pane already on screen gets no further show event, so a dialog first built by a message
    // must be placed and shown here. In a hidden pane it stays hidden until showEvent.
    if (isVisible()) {
        CentreDialog();
        m_dialog->show();
    }
    return m_dialog;
}

// Collects the receivers first and then sends them the same event object, so with several
// receivers each sees what the one before left in the event's result. Asking for a target builds
// the dialog if need be.
bool CNoteToolPane::ForwardToDialog(QEvent* event, int message) {
    std::vector<QObject*> targets;
    if (message == CNoteToolDlg::UM_REFRESH_UNDO_REDO || message == CNoteToolDlg::UM_REPLAY_STATE)
        targets.push_back(GetToolDialog());
    if (message == CNoteToolFormSelection::UM_SELECTION_LINE_COLOR ||
        message == CNoteToolFormSelection::UM_SELECTION_FILL_COLOR)
        targets.push_back(GetToolDialog()->GetForm(CNoteEditModeBar::kSelection));
    if (IsTextFormMessage(message))
        targets.push_back(GetToolDialog()->GetForm(CNoteEditModeBar::kText));
    if (targets.empty()) return false;
    // A form that GetForm does not return is skipped, yet the message still counts as handed on
    // and does not reach the pane's own switch.
    for (QObject* target : targets)
        if (target != nullptr) QCoreApplication::sendEvent(target, event);
    return true;
}

CNoteToolPane::~CNoteToolPane() = default;

// Returning false passes the question along the command route. The dialog is read through m_dialog
// rather than GetToolDialog, so a mere state query never builds it.
bool CNoteToolPane::OnUpdateCommand(CCmdUI& ui) {
    if (ui.m_nID != ID_TB_UNDO && ui.m_nID != ID_TB_REDO) return false;
    // Without the dialog there is no bar: the note window decides.
    if (m_dialog == nullptr) return false;
    const CNoteUndoRedoBar* bar = m_dialog->GetUndoRedoBar();
    if (bar == nullptr || CNoteActiveNote::GetActiveNoteHelper() == nullptr) return false;
    const int state = bar->CommandState(ui.m_nID);
    // A button that shows what the note allows leaves the command to the note window.
    if (state < 0) return false;
    // State 1 enables the command and any other non-negative state disables it; negative ones have
    // already left above.
    ui.Enable(state == 1);
    return true;
}

// Every Kavel message ends here with true, even an unknown one, whose result is set to 0; the base
// class sees only the other event types.
bool CNoteToolPane::event(QEvent* event) {
    if (event->type() != CKavelMessageEvent::EventType()) return CKavelDockablePane::event(event);
    auto& message = static_cast<CKavelMessageEvent&>(*event);
    if (ForwardToDialog(event, message.message)) return true;
    switch (message.message) {
        case UM_TEXT_OBJECT_STATE:
            GetToolDialog()->RefreshTextOrSelectionForm(PaneInt(message.wParam),
                                                        PaneInt(message.lParam));
            message.result = 1;
            break;
        case UM_REFRESH_PANE:
            RecalcLayout();
            message.result = 1;
            break;
        case UM_ENSURE_TOOL_PANE:
            // A note window became active: the form of its canvas mode.
            GetToolDialog()->ShowFormForMode();
            message.result = 1;
            break;
        default:
            message.result = 0;
            break;
    }
    return true;
}

void CNoteToolPane::ApplyFloatingHeight() {
    if (isFloating()) {
        // The position is taken before the height changes and set again afterwards, so the
        // floating pane's top left corner stays where the user put it.
        const QPoint topLeft = pos();
        // With the initial client height of 415 this fixes the pane at 415 + 25 = 440.
        setFixedHeight(m_floatingHeight + kFloatingFrame);
        move(topLeft);
    } else {
        // setFixedHeight sets both the minimum and the maximum, so both must be released or the
        // dock could not size the pane.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void CNoteToolPane::RecalcLayout() {
    const int mode = CNoteToolDlg::GetFormModeFromCanvas();
    // A docked pane leaves m_floatingHeight alone; the mode's height is picked up when
    // topLevelChanged calls this again on undocking.
    if (!isFloating()) {
        ApplyFloatingHeight();
        return;
    }
    // Without a note the floating pane keeps its height.
    if (mode < 0) return;
    m_floatingHeight = CNoteToolDlg::LayoutOf(mode).floatingHeight;
    ApplyFloatingHeight();
}

void CNoteToolPane::CentreDialog() {
    if (m_dialog == nullptr) return;
    if (CNoteActiveNote::GetActiveChildFrame() == nullptr) return;
    const int width = m_body->width();
    // Only a body wider than the dialog moves it. For example, a body of 215 and a dialog of 201
    // give x = 14 / 2 = 7.
    if (width <= m_dialog->width()) return;
    m_dialog->move((width - m_dialog->width()) / 2, 0);
}

void CNoteToolPane::showEvent(QShowEvent* event) {
    CKavelDockablePane::showEvent(event);
    ORVI_LOG(1, kToolPaneLogPrefix, "CNoteToolPane::OnShowWindow() - %s",
             isFloating() ? "floating" : "docked");
    ApplyFloatingHeight();
    GetToolDialog();
    // GetToolDialog places and shows only a dialog it has just built, so one that existed before
    // needs both steps here.
    CentreDialog();
    m_dialog->show();
}

void CNoteToolPane::hideEvent(QHideEvent* event) {
    CKavelDockablePane::hideEvent(event);
    // This comes before the test for the dialog, so a floating pane returns to the default height
    // even if no dialog was ever built.
    if (isFloating()) {
        m_floatingHeight = CNoteToolDlg::kHeight;
        ApplyFloatingHeight();
    }
    // The forms close their pop-ups.
    if (m_dialog == nullptr) return;
    // findChildren searches the whole tree below the dialog, so controls nested inside the forms
    // get the message too.
    for (QWidget* child : m_dialog->findChildren<QWidget*>())
        SendKavelMessage(child, UM_CLOSE_POPUPS, 0, 0, {}, 0);
}

void CNoteToolPane::resizeEvent(QResizeEvent* event) {
    update();
    CKavelDockablePane::resizeEvent(event);
}

void CNoteToolPane::focusInEvent(QFocusEvent* event) {
    CKavelDockablePane::focusInEvent(event);
    SendToLibraryBar(UM_LIBRARY_INPUT, 0, 0);
}

void CNoteToolPane::OnVScroll(int code, int trackPosition) {
    // The ends are no codes of the pane's bar.
    const std::optional<int> asked =
        ScrolledPosition(m_scrollBar->value(), code, trackPosition, false, m_scrollBar->maximum());
    // No position means the code asks for no movement, and then neither the bar nor the dialog
    // changes.
    if (!asked || m_dialog == nullptr) return;
    int position = *asked;
    ORVI_LOG(2, kToolPaneLogPrefix, "CNoteToolPane::OnVScroll() - %d", code);
    // The bar keeps the position inside its range.
    m_scrollBar->setValue(position);
    // Read back because setValue limits to 0 to 100: a request for 130 is kept as 100, and the
    // dialog must follow the kept value.
    position = m_scrollBar->value();
    // The division comes first and drops the remainder: a dialog 446 high moves 4 pixels per unit,
    // so position 30 puts it at y = -120.
    m_dialog->move(m_dialog->x(), -(position * (m_dialog->height() / 100)));
}
