/*
 * Draws note tabs, their close icons, dock titles and pane pins in the program's own way and
 * passes other elements on to Fusion. Tab drawing applies only to a tab bar whose parent is an MDI
 * area, which IsNoteTabBar decides. polish makes the style an event filter of such bars, so their
 * paint, resize and show events reach PlaceAddTabButton. That method creates one add-tab button
 * when it is first needed and moves it between the bars. ApplyApplicationLook installs this style
 * or plain Fusion for the whole application.
 */
#include "KavelVisualManager.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QToolTip>

#include "AppPaths/AppPaths.h"
#include "Application.h"
#include "Common/CommonUtil.h"
#include "KavelDockablePane.h"
#include "MainFrm.h"

namespace {

// Tab layout.
constexpr int kCapWidth = 5;
// Only a tab wider than this gets the base style's shape under its pictures.
constexpr int kThemeMinimumWidth = 25;
// A tab narrower than its icon plus this gets neither pictures nor label: with a 16 pixel icon, 23
// is too narrow and 24 is enough.
constexpr int kImageMargin = 8;
constexpr int kTextIndent = 6;
constexpr int kCloseRoom = 15;
// The add-tab button's place behind the last tab and the room it needs before the note
// window's right edge.
constexpr int kAddTabGap = 2;
// Measured from the last tab's right edge, so the gap is part of it and the button itself is 32 -
// 2 = 30 wide.
constexpr int kAddTabReach = 32;
constexpr int kAddTabRoom = 20;
const QColor kInactiveText(96, 96, 96);

}  // namespace

CKavelAddTabButton::CKavelAddTabButton(QWidget* parent) : CSelectButton(parent) {
    setObjectName(QStringLiteral("AddTabButton"));
    setFocusPolicy(Qt::NoFocus);
    // The cast gives null under any other application class, and a click then does nothing.
    connect(this, &QAbstractButton::clicked, this, [] {
        if (auto* app = qobject_cast<CApplicationApp*>(QCoreApplication::instance()))
            app->CreateNewNote(QString::fromStdString(getDataFolder()), -1);
    });
}

void CKavelAddTabButton::SetUpToolTip() {
    setToolTip(tr("New Note"));
}

// Shows the tip here instead of in the base class, because its window can be recoloured only once
// showText has made it.
bool CKavelAddTabButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && !toolTip().isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), toolTip(), this);
        // Black on white, whatever the look's tooltip colours: the shown tip alone is coloured.
        for (QWidget* tip : QApplication::topLevelWidgets()) {
            // Qt's tip window is a private class, so it is recognised by its class name.
            if (!tip->inherits("QTipLabel") || !tip->isVisible()) continue;
            QPalette colours = tip->palette();
            colours.setColor(QPalette::ToolTipBase, Qt::white);
            colours.setColor(QPalette::Window, Qt::white);
            colours.setColor(QPalette::ToolTipText, Qt::black);
            colours.setColor(QPalette::WindowText, Qt::black);
            tip->setPalette(colours);
        }
        // The event ends here; the base class would show the tip again.
        return true;
    }
    return CSelectButton::event(event);
}

// The proxy style takes ownership of the Fusion style it is given.
CKavelVisualManager::CKavelVisualManager() : QProxyStyle(QStyleFactory::create("Fusion")) {
    setObjectName(QStringLiteral("KavelVisualManager"));
}

// The pointer is already null if the button went with the tab bar that was its parent.
CKavelVisualManager::~CKavelVisualManager() {
    delete m_addTab.data();
}

bool CKavelVisualManager::IsNoteTabBar(const QWidget* widget) {
    return qobject_cast<const QTabBar*>(widget) != nullptr && widget->parentWidget() != nullptr &&
           qobject_cast<const QMdiArea*>(widget->parentWidget()) != nullptr;
}

// Pressed wins over hovered: State_On with State_Sunken and State_MouseOver gives 3882, State_On
// with State_MouseOver 3881, and no flag at all 3883.
unsigned CKavelVisualManager::PinPicture(QStyle::State state) {
    const unsigned* pictures = (state & State_On) ? kPinHorizontal : kPinVertical;
    if (state & State_Sunken) return pictures[2];
    return (state & State_MouseOver) ? pictures[1] : pictures[0];
}

int CKavelVisualManager::styleHint(StyleHint hint, const QStyleOption* option,
                                   const QWidget* widget, QStyleHintReturn* data) const {
    if (hint == CKavelPinButton::kPanePinHint) return 1;
    return QProxyStyle::styleHint(hint, option, widget, data);
}

void CKavelVisualManager::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                        QPainter* painter, const QWidget* widget) const {
    if (element == CKavelPinButton::kPanePinElement) {
        // Loaded for each drawing, drawn in its own size in the middle of the button.
        const QImage pin = LoadPngResourceImage(PinPicture(option->state));
        // A 10 pixel pin in a button spanning 0 to 19 starts at 9 - 4 = 5, which leaves 5 pixels
        // on each side.
        painter->drawImage(option->rect.center().x() - (pin.width() - 1) / 2,
                           option->rect.center().y() - (pin.height() - 1) / 2, pin);
        return;
    }
    // The widget here is the close button, so it is its parent that must be the note tab bar.
    if (element == PE_IndicatorTabClose && widget != nullptr &&
        IsNoteTabBar(widget->parentWidget())) {
        unsigned id = kCloseNormal;
        // The pressed picture also needs the pointer over the button: held down with the pointer
        // moved off, it shows the normal one.
        if (option->state & State_MouseOver)
            id = (option->state & State_Sunken) ? kClosePressed : kCloseHighlighted;
        const QImage icon = LoadPngResourceImage(id);
        painter->drawImage(option->rect.center().x() - (icon.width() - 1) / 2,
                           option->rect.center().y() - (icon.height() - 1) / 2, icon);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void CKavelVisualManager::drawControl(ControlElement element, const QStyleOption* option,
                                      QPainter* painter, const QWidget* widget) const {
    if (element == CE_DockWidgetTitle) {
        // A flat caption whose text has the caption's own colour: no text is drawn at all.
        painter->fillRect(option->rect, QColor::fromRgb(kCaptionColor));
        return;
    }
    if (element == CE_TabBarTab && IsNoteTabBar(widget)) {
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
            DrawTab(*tab, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

// Paints in layers: the base shape, then the cap and strip pictures, then the label, cut with an
// ellipsis to the width left over.
void CKavelVisualManager::DrawTab(const QStyleOptionTab& tab, QPainter* painter,
                                  const QWidget* widget) const {
    const bool active = tab.state & State_Selected;
    const bool highlighted = !active && (tab.state & State_MouseOver);
    const unsigned cap = active ? kCapActive : highlighted ? kCapHighlighted : kCapNormal;
    const unsigned strip = active ? kStripActive : highlighted ? kStripHighlighted : kStripNormal;
    const QRect r = tab.rect;
    if (r.width() > kThemeMinimumWidth)
        baseStyle()->drawControl(CE_TabBarTabShape, &tab, painter, widget);

    const int imageWidth = tab.icon.isNull() ? 0 : tab.iconSize.width();
    if (r.width() < imageWidth + kImageMargin) return;
    // A tab at x 100, 120 wide with a 16 pixel icon, has its label from 122 to 219, 98 pixels.
    QRect text(QPoint(r.left() + imageWidth + kTextIndent, r.top()), r.bottomRight());
    if (text.width() < 2 * imageWidth) text.setRight(text.right() - 3);

    // The cap and the strip composed off screen, at the tab's size.
    QImage back(r.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would show through transparent parts of the
    // pictures.
    back.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is drawn onto the tab.
        QPainter composer(&back);
        composer.drawImage(QRect(0, 0, kCapWidth, r.height()), LoadPngResourceImage(cap));
        if (r.width() > kCapWidth)
            composer.drawImage(QRect(kCapWidth, 0, r.width() - kCapWidth, r.height()),
                               LoadPngResourceImage(strip));
    }
    painter->drawImage(r.topLeft(), back);

    // Only the active tab gives up label room for its close button: the 98 pixels above become 83.
    if (active && tab.rightButtonSize.isValid() && !tab.rightButtonSize.isEmpty())
        text.setRight(text.right() - kCloseRoom);
    painter->save();
    painter->setPen(active ? tab.palette.color(QPalette::WindowText) : kInactiveText);
    const QString label = tab.fontMetrics.elidedText(tab.text, Qt::ElideRight, text.width());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    painter->restore();
}

void CKavelVisualManager::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (IsNoteTabBar(widget)) {
        // Tabs keep their own width, leaving room behind the last one for the add-tab button.
        static_cast<QTabBar*>(widget)->setExpanding(false);
        widget->installEventFilter(this);
    }
}

void CKavelVisualManager::unpolish(QWidget* widget) {
    if (IsNoteTabBar(widget)) widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

// Places the button before the bar handles the event, and the base class's answer lets the event
// go on to the bar.
bool CKavelVisualManager::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint || type == QEvent::Resize || type == QEvent::Show) {
        auto* bar = qobject_cast<QTabBar*>(watched);
        if (bar != nullptr && IsNoteTabBar(bar)) PlaceAddTabButton(bar);
    }
    return QProxyStyle::eventFilter(watched, event);
}

void CKavelVisualManager::PlaceAddTabButton(QTabBar* bar) {
    auto* area = bar != nullptr ? qobject_cast<QMdiArea*>(bar->parentWidget()) : nullptr;
    if (area == nullptr) return;
    int last = -1;
    for (int i = bar->count() - 1; i >= 0; --i) {
        if (bar->isTabVisible(i) && bar->tabRect(i).intersects(bar->rect())) {
            last = i;
            break;
        }
    }
    if (last < 0) return;
    // The tab's index is used as the index of its note window in creation order; with no window at
    // that index the button stays as it was.
    const QList<QMdiSubWindow*> notes = area->subWindowList(QMdiArea::CreationOrder);
    if (last >= notes.size() || notes[last] == nullptr) return;
    const QRect client = notes[last]->contentsRect();
    const QRect tab = bar->tabRect(last);
    const int tabRight = tab.x() + tab.width();
    const QRect place(tabRight + kAddTabGap, tab.y(), kAddTabReach - kAddTabGap, tab.height() - 1);
    // With the last tab ending at 300 the sum is 302 + 30 + 20 = 352, so the note window must be
    // at least 353 wide. An empty rectangle counts as room.
    const bool room = place.x() + place.width() + kAddTabRoom < client.width() || client.isEmpty();
    if (!room) {
        // A button that sits on another group's bar is left alone.
        if (!m_addTab.isNull() && m_addTab->parentWidget() == bar) m_addTab->hide();
        return;
    }
    if (m_addTab.isNull()) {
        auto* button = new CKavelAddTabButton;
        button->SetImages(CKavelAddTabButton::kNormal, CKavelAddTabButton::kPressed,
                          CKavelAddTabButton::kHover, CKavelAddTabButton::kDisabled, 0);
        button->Create(QString(), 0, place, bar, CKavelAddTabButton::kId, 0);
        button->SetUpToolTip();
        // The bar owns the button; if the bar is destroyed this pointer turns null and a later
        // event makes a new button.
        m_addTab = button;
    } else if (m_addTab->parentWidget() != bar) {
        // With several groups the button goes only to the active group's bar.
        auto* frame = qobject_cast<CMainFrame*>(bar->window());
        if (frame != nullptr && frame->GetTabGroups().size() > 1 && frame->GetMdiClient() != area)
            return;
        m_addTab->setParent(bar);
    }
    if (m_addTab->geometry() != place) m_addTab->setGeometry(place);
    // setParent hides a widget, so a button that has just changed bars must be shown again.
    if (!m_addTab->isVisible()) m_addTab->show();
    m_addTab->raise();
}

// QApplication takes ownership of the new style and deletes the one it replaces.
void ApplyApplicationLook(int look) {
    if (look == CKavelVisualManager::kLook)
        QApplication::setStyle(new CKavelVisualManager);
    else
        QApplication::setStyle(QStyleFactory::create("Fusion"));
}
