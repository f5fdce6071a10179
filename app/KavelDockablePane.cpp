/*
 * Moves a pane between the frame's dock layout and an auto-hidden state in which it is a child of
 * the central widget, with a tab on a tool bar at its side. SetAutoHideMode makes that change,
 * asked by the pin or by a close request. Hovering or clicking the tab calls SlideIn; the check
 * timer, started when that slide ends, calls SlideOut once nothing holds the pane. Both directions
 * share one animation, and m_slidIn tells OnSlideEnded which of them has finished.
 */
#include "KavelDockablePane.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QStyleOptionButton>
#include <QStyleOptionDockWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "Common/KavelMessage.h"

namespace {

// The caption: the style's dock title with the pin at its right end.
class PaneCaption : public QWidget {
public:
    explicit PaneCaption(QDockWidget* pane) : QWidget(pane), m_pane(pane) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 2, 2, 2);
        row->addStretch(1);
    }
    // The pin's 19 pixels and the row's margins of 2 above and below make a height of 23.
    QSize sizeHint() const override { return {80, CKavelPinButton::kSize + 4}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOptionDockWidget option;
        option.initFrom(m_pane);
        option.rect = rect();
        option.title = m_pane->windowTitle();
        option.closable = false;
        option.movable = m_pane->features() & QDockWidget::DockWidgetMovable;
        option.floatable = m_pane->features() & QDockWidget::DockWidgetFloatable;
        style()->drawControl(QStyle::CE_DockWidgetTitle, &option, &p, m_pane);
    }

private:
    QDockWidget* m_pane;
};

// The side's number is part of the name, such as "AutoHideStrip2" for the right, so SideStrip
// finds one strip per side and panes of the same side share it.
QString StripName(Qt::DockWidgetArea side) {
    return QStringLiteral("AutoHideStrip%1").arg(static_cast<int>(side));
}

Qt::ToolBarArea StripArea(Qt::DockWidgetArea side) {
    switch (side) {
        case Qt::RightDockWidgetArea:
            return Qt::RightToolBarArea;
        case Qt::TopDockWidgetArea:
            return Qt::TopToolBarArea;
        case Qt::BottomDockWidgetArea:
            return Qt::BottomToolBarArea;
        // Takes the left side and also a pane that has no dock area.
        default:
            return Qt::LeftToolBarArea;
    }
}

}  // namespace

CKavelPinButton::CKavelPinButton(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kSize, kSize);
    setObjectName(QStringLiteral("PanePin"));
}

QStyle::State CKavelPinButton::PinState() const {
    QStyle::State state = QStyle::State_None;
    if (isEnabled()) state |= QStyle::State_Enabled;
    if (isChecked()) state |= QStyle::State_On;
    if (m_hovered) state |= QStyle::State_MouseOver;
    if (isDown()) state |= QStyle::State_Sunken;
    return state;
}

void CKavelPinButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = rect();
    // Replaces the state that initFrom filled in, so the style gets exactly what PinState reports.
    option.state = PinState();
    // A style that does not know the hint answers 0, and the pin falls back to a standard icon.
    if (style()->styleHint(kPanePinHint, &option, this) != 0) {
        style()->drawPrimitive(kPanePinElement, &option, &p, this);
        return;
    }
    const QIcon icon = style()->standardIcon(
        isChecked() ? QStyle::SP_TitleBarUnshadeButton : QStyle::SP_TitleBarShadeButton, &option,
        this);
    icon.paint(&p, rect().adjusted(2, 2, -2, -2));
}

void CKavelPinButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CKavelPinButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

CKavelDockablePane::CKavelDockablePane(const QString& caption, QWidget* parent)
    : QDockWidget(caption, parent) {
    // Panes are never closed by the user, whatever features they are given.
    setFeatures(features() & ~DockWidgetClosable);
    // Catches features set later. The inner setFeatures raises the signal again, but now without
    // the closable flag, so it ends there.
    connect(this, &QDockWidget::featuresChanged, this, [this](DockWidgetFeatures now) {
        if (now & DockWidgetClosable) setFeatures(now & ~DockWidgetClosable);
    });
    m_caption = new PaneCaption(this);
    setTitleBarWidget(m_caption);
    // Needs m_caption, whose layout takes the pin.
    SetPinButton(new CKavelPinButton);
    m_slide = new QPropertyAnimation(this, "geometry", this);
    m_slide->setDuration(kSlideDuration);
    connect(m_slide, &QPropertyAnimation::finished, this, &CKavelDockablePane::OnSlideEnded);
    m_checkTimer = new QTimer(this);
    m_checkTimer->setInterval(kAutoHideTimeout);
    connect(m_checkTimer, &QTimer::timeout, this, [this] { OnTimer(kAutoHideCheckTimer); });
}

CKavelDockablePane::~CKavelDockablePane() {
    // The tab is a child of the frame's strip, not of the pane, so it would stay behind. If the
    // strip has already deleted it, the guarded pointer is null and nothing happens.
    delete m_tab.data();
}

bool CKavelDockablePane::Create(const QString& caption, QMainWindow* frame, const QSize& size,
                                Qt::DockWidgetArea area) {
    if (frame == nullptr) return false;
    if (!caption.isEmpty()) setWindowTitle(caption);
    setGeometry(QRect(QPoint(0, 0), size));
    frame->addDockWidget(area, this);
    // Just the width is asked of the dock layout; the height is left to the frame.
    frame->resizeDocks({this}, {size.width()}, Qt::Horizontal);
    m_frame = frame;
    return true;
}

void CKavelDockablePane::SetPinButton(QAbstractButton* pin) {
    delete m_pin.data();
    m_pin = pin;
    if (pin == nullptr) return;
    // The layout gives the pin to the caption as its child. A null pin has returned above, leaving
    // the pane without one.
    m_caption->layout()->addWidget(pin);
    pin->setCheckable(true);
    pin->setChecked(m_autoHide);
    // Listens to clicked, which setChecked does not emit, so updating the pin from SetAutoHideMode
    // cannot call back here.
    connect(pin, &QAbstractButton::clicked, this, [this] { SetAutoHideMode(!m_autoHide); });
}

QToolBar* CKavelDockablePane::SideStrip(bool create) {
    if (m_frame.isNull()) return nullptr;
    auto* strip = m_frame->findChild<QToolBar*>(StripName(m_side), Qt::FindDirectChildrenOnly);
    if (strip == nullptr && create) {
        strip = new QToolBar(m_frame);
        strip->setObjectName(StripName(m_side));
        strip->setMovable(false);
        strip->setFloatable(false);
        // Keeps the strip out of the frame's menu of tool bars, where the user could hide it and
        // lose the tabs.
        strip->toggleViewAction()->setVisible(false);
        m_frame->addToolBar(StripArea(m_side), strip);
    }
    return strip;
}

void CKavelDockablePane::SetAutoHideMode(bool autoHide) {
    if (autoHide == m_autoHide) return;
    if (autoHide) {
        auto* frame = qobject_cast<QMainWindow*>(parentWidget());
        // The pane slides over the central widget and becomes its child, so it cannot be pinned
        // without one. A click has already checked the pin by now, so it is unchecked again.
        if (frame == nullptr || isFloating() || frame->centralWidget() == nullptr) {
            if (m_pin) m_pin->setChecked(false);
            return;
        }
        m_frame = frame;
        // The side and the width are read while the pane is still docked; after removeDockWidget
        // the frame no longer knows its area.
        m_side = frame->dockWidgetArea(this);
        m_paneWidth = width();
        frame->removeDockWidget(this);
        QToolBar* strip = SideStrip(true);
        auto* tab = new QToolButton(strip);
        tab->setText(windowTitle());
        tab->setObjectName(QStringLiteral("AutoHideTab"));
        tab->installEventFilter(this);
        connect(tab, &QToolButton::clicked, this, &CKavelDockablePane::SlideIn);
        m_tabAction = strip->addWidget(tab);
        m_tab = tab;
        // The note area takes its new size now, so that the slides know their places.
        if (frame->layout() != nullptr) frame->layout()->activate();
        // Over the note area from now on, outside the dock layout.
        setParent(frame->centralWidget());
        // Comes after the new parent is set, because SlidOutRect measures the parent.
        setGeometry(SlidOutRect());
        hide();
        m_autoHide = true;
        m_slidIn = false;
    } else {
        // Stopped first, so that no running slide moves the pane and no check acts on it once it
        // is docked. Stopping does not emit finished, so OnSlideEnded is not called for the broken
        // slide.
        m_slide->stop();
        m_checkTimer->stop();
        m_autoHide = false;
        m_slidIn = false;
        QToolBar* strip = SideStrip(false);
        if (strip != nullptr && !m_tabAction.isNull()) strip->removeAction(m_tabAction);
        // The action owns the tab, so deleting it deletes the tab too; m_tab is then null and the
        // next delete does nothing.
        delete m_tabAction.data();
        delete m_tab.data();
        // The strip may still hold tabs of other panes at this side and goes just when it is
        // empty.
        if (strip != nullptr && strip->actions().isEmpty()) {
            m_frame->removeToolBar(strip);
            delete strip;
        }
        if (!m_frame.isNull()) {
            m_frame->addDockWidget(m_side, this);
            // Gives back the width the pane had when it was pinned.
            m_frame->resizeDocks({this}, {m_paneWidth}, Qt::Horizontal);
            show();
            if (m_frame->layout() != nullptr) m_frame->layout()->activate();
        }
    }
    if (m_pin) m_pin->setChecked(m_autoHide);
    emit autoHideModeChanged(m_autoHide);
}

QRect CKavelDockablePane::SlidInRect() const {
    const QWidget* area = parentWidget();
    if (area == nullptr) return {};
    // At least the minimum width, but no wider than the area, which wins when both apply. With a
    // stored width of 250 and an area 800 wide, a right pane rests at x = 550 and slides out to x
    // = 800; a left one uses 0 and -250. Top and bottom panes are placed as left ones.
    const int w = std::min(std::max(m_paneWidth, minimumSizeHint().width()), area->width());
    if (m_side == Qt::RightDockWidgetArea) return {area->width() - w, 0, w, area->height()};
    return {0, 0, w, area->height()};
}

QRect CKavelDockablePane::SlidOutRect() const {
    const QWidget* area = parentWidget();
    if (area == nullptr) return {};
    const QRect in = SlidInRect();
    if (m_side == Qt::RightDockWidgetArea) return in.translated(in.width(), 0);
    return in.translated(-in.width(), 0);
}

void CKavelDockablePane::SlideIn() {
    // m_slidIn is set before the slide starts, so entering the tab again during it does not
    // restart the movement.
    if (!m_autoHide || m_slidIn) return;
    m_slidIn = true;
    m_checkTimer->stop();
    m_slide->stop();
    setGeometry(SlidOutRect());
    show();
    // Puts the pane above the other children of the central widget, which would otherwise cover
    // it.
    raise();
    m_slide->setStartValue(SlidOutRect());
    m_slide->setEndValue(SlidInRect());
    m_slide->start();
}

void CKavelDockablePane::SlideOut() {
    if (!m_autoHide || !m_slidIn) return;
    m_slidIn = false;
    m_checkTimer->stop();
    m_slide->stop();
    // Starts from the present place, so a pane caught halfway in turns back without a jump.
    m_slide->setStartValue(geometry());
    m_slide->setEndValue(SlidOutRect());
    m_slide->start();
}

void CKavelDockablePane::OnSlideEnded() {
    if (m_slidIn) {
        // The check runs from here on, not during the slide, so the pane is fully in before it can
        // be sent away.
        m_checkTimer->start();
    } else {
        hide();
    }
    RelayoutFrame();
    emit slideFinished(m_slidIn);
}

void CKavelDockablePane::RelayoutFrame() {
    // The frame lays its client area out as after a size change.
    if (m_frame.isNull()) return;
    // Old and new size are equal, as just the layout work is wanted. sendEvent handles the event
    // before it returns, so it can live on the stack.
    QResizeEvent event(m_frame->size(), m_frame->size());
    QApplication::sendEvent(m_frame, &event);
}

bool CKavelDockablePane::CheckAutoHideCondition() {
    if (!m_autoHide || !m_slidIn || m_slide->state() == QAbstractAnimation::Running) return false;
    const QWidget* focus = QApplication::focusWidget();
    // Focus on the pane or on a widget inside it, such as a text field being typed in, keeps it
    // open.
    if (focus != nullptr && (focus == this || isAncestorOf(focus))) return false;
    if (QApplication::activePopupWidget() != nullptr || QToolTip::isVisible()) return false;
    // Not while the frame shows its page preview, nor without a frame.
    const intptr_t preview = SendKavelMessage(m_frame, UM_IS_PAGE_PREVIEW_VISIBLE, 0, 0);
    if (preview != 0) return false;
    const QPoint cursor = QCursor::pos();
    if (QRect(mapToGlobal(QPoint(0, 0)), size()).contains(cursor)) return false;
    // The tab counts as part of the pane. Otherwise the pane would slide away while the pointer
    // still rests on the tab that opened it.
    if (!m_tab.isNull() && QRect(m_tab->mapToGlobal(QPoint(0, 0)), m_tab->size()).contains(cursor))
        return false;
    SlideOut();
    return true;
}

void CKavelDockablePane::OnTimer(int id) {
    if (id == kAutoHideCheckTimer && CheckAutoHideCondition()) m_checkTimer->stop();
}

void CKavelDockablePane::closeEvent(QCloseEvent* event) {
    // An ignored close leaves the pane in place instead of hiding it.
    event->ignore();
    // Back to its last place at the side, then pinned there (or docked again when it was).
    if (isFloating()) setFloating(false);
    // Docking comes first because SetAutoHideMode refuses a floating pane.
    SetAutoHideMode(!m_autoHide);
}

bool CKavelDockablePane::eventFilter(QObject* watched, QEvent* event) {
    // The event's type first: the tab's own destruction sends events here, when it is no longer
    // a tool button that the pointer may name.
    if (event->type() == QEvent::Enter && watched == m_tab.data()) SlideIn();
    // The event is passed on, so the tab still behaves as an ordinary button.
    return QDockWidget::eventFilter(watched, event);
}
