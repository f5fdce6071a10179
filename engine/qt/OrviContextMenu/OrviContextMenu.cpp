#include "orvi/OrviContextMenu.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPixmap>
#include <QTimer>
#include <climits>

#include "CommandEvent/OrviCommandEvent.h"
#include "OrviContextMenu/OrviContextMenuImpl.h"
#include "orvi/CGdiPlusBitmapResource.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

int g_menuType = 0;

QString TextOf(const String* name) {
    if (!name) return QString();
    const unsigned short* text = name->GetPointer();
    return text ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text)) : QString();
}

// The entry's picture from the program's pictures (the engine's copy when the program has
// none); transparency is kept. No picture for an id that names none.
QIcon IconOf(int imageId) {
    if (imageId < 0) return QIcon();
    CGdiPlusBitmapResource picture;
    if (!picture.Construct() || !picture.Load(static_cast<unsigned>(imageId), u"PNG", nullptr))
        return QIcon();
    const QImage* image = picture.GetGdiplusBitmap();
    return image ? QIcon(QPixmap::fromImage(*image)) : QIcon();
}

// Whether the key belongs to the window under the menu rather than to the menu: the menu walks
// its entries with arrows, Return, Escape and letters, never with Ctrl, Delete or function keys.
bool IsWindowKey(const QKeyEvent& key) {
    const int k = key.key();
    if (k == Qt::Key_Control || k == Qt::Key_Shift || k == Qt::Key_Alt || k == Qt::Key_Meta ||
        k == Qt::Key_unknown)
        return false;
    const Qt::KeyboardModifiers mods = key.modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) return true;
    if (k == Qt::Key_Delete) return true;
    return k >= Qt::Key_F1 && k <= Qt::Key_F12 && k != Qt::Key_F10;
}

// The window a widget an action was added to stands in: a menu's is the window of the widget
// that holds the menu (its menu bar or tool button).
QWidget* WindowOf(QWidget* widget) {
    for (int depth = 0; widget != nullptr && qobject_cast<QMenu*>(widget) && depth < 16; ++depth)
        widget = qobject_cast<QWidget*>(widget->parent());
    return widget ? widget->window() : nullptr;
}

// Whether the action's shortcut applies with the focus there, as the shortcut's context says.
bool ShortcutApplies(QAction* action, QWidget* window, QWidget* focus) {
    const Qt::ShortcutContext context = action->shortcutContext();
    if (context == Qt::ApplicationShortcut) return true;
    for (QObject* object : action->associatedObjects()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget == nullptr) continue;
        switch (context) {
            case Qt::WidgetShortcut:
                if (widget == focus) return true;
                break;
            case Qt::WidgetWithChildrenShortcut:
                if (widget->isVisible() && (widget == focus || widget->isAncestorOf(focus)))
                    return true;
                break;
            default:
                if (WindowOf(widget) == window) return true;
                break;
        }
    }
    return false;
}

// Gives the key to the window as if no menu had shown: the focused widget may claim it first
// (a shortcut override, as an editor does for its editing keys), else an enabled shortcut that
// applies there takes it, else the focused widget gets it as a key press.
void DeliverToWindow(QWidget* target, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QWidget* window = target->window();
    QWidget* focus = window->focusWidget() ? window->focusWidget() : target;
    QKeyEvent override(QEvent::ShortcutOverride, key, mods, text);
    override.ignore();
    QApplication::sendEvent(focus, &override);
    if (!override.isAccepted()) {
        const QKeySequence sequence(
            QKeyCombination(mods & ~Qt::KeypadModifier, static_cast<Qt::Key>(key)));
        QList<QAction*> actions = window->actions();
        actions += window->findChildren<QAction*>();
        for (QAction* action : actions) {
            if (!action->isEnabled() || !action->isVisible() ||
                !action->shortcuts().contains(sequence) || !ShortcutApplies(action, window, focus))
                continue;
            action->trigger();
            return;
        }
    }
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(focus, &press);
}

}  // namespace

// While the popup shows it holds the keyboard: the window's own keys (save, undo, delete the
// selection, zoom) close it and go on to the window, so that a menu shown beside a new or selected
// object never swallows them.
class ContextMenuKeyHandOver : public QObject {
public:
    ContextMenuKeyHandOver(OrviContextMenuImpl* menu, QObject* owner)
        : QObject(owner), m_menu(menu) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!IsWindowKey(*key) || m_menu->parent.isNull()) return false;
        for (QMenu* sub : m_menu->popup->findChildren<QMenu*>()) sub->hide();
        m_menu->popup->hide();
        // Once the popup has let go of the keyboard and the window's focus is back.
        QPointer<QWidget> target = m_menu->parent;
        const int code = key->key();
        const Qt::KeyboardModifiers mods = key->modifiers();
        const QString text = key->text();
        QTimer::singleShot(0, target.data(), [target, code, mods, text] {
            if (target) DeliverToWindow(target, code, mods, text);
        });
        return true;
    }

private:
    OrviContextMenuImpl* m_menu;
};

const int OrviContextMenu::CONTEXTMENU_MESSAGE_ID = 9999;
const int OrviContextMenu::TYPE_DEFAULT = 0;
const int OrviContextMenu::TYPE_WIDE = 1;
const int OrviContextMenu::DEFAULT_WIDTH = 310;
const int OrviContextMenu::DEFAULT_HEIGHT = 61;
const int OrviContextMenu::DEFAULT_HEIGHT_2 = 78;
const int OrviContextMenu::DEFAULT_TEXT_SIZE = 12;
const int OrviContextMenu::DEFAULT_MINIMUM_DELAY = 1000;
const int OrviContextMenu::DEFAULT_ITEM_WIDTH = 72;
const int OrviContextMenu::DEFAULT_SEPERATOR_WIDTH = 1;
const int OrviContextMenu::DEFAULT_ITEM_WIDTH_N1 = 98;
const int OrviContextMenu::DEFAULT_SEPERATOR_WIDTH_N1 = 2;
const int OrviContextMenu::DEFAULT_HEIGHT_N1 = 72;
const int OrviContextMenu::DEFAULT_HEIGHT_2_N1 = 92;
const int OrviContextMenu::DEFAULT_TEXT_SIZE_N1 = 17;
const float OrviContextMenu::MAX_RATE_PER_WIDTH = 0.9f;

OrviContextMenuImpl::OrviContextMenuImpl(OrviContextMenu* owner, QWidget* parent, List* items,
                                         OrviContextMenuEventListener* listener)
    : owner(owner), parent(parent), listener(listener), items(items), popup(new QMenu()) {
    OrviCommandEvent::SetPopupOwner(popup, owner);
    keys = new ContextMenuKeyHandOver(this, popup);
    popup->installEventFilter(keys);
    Build();
}

OrviContextMenuImpl::~OrviContextMenuImpl() {
    // A show request still on its way finds the popup without owner and is skipped.
    OrviCommandEvent::SetPopupOwner(popup, nullptr);
    popup->hide();
    popup->deleteLater();
}

void OrviContextMenuImpl::Build() {
    // Sub-menus are children of the popup; they go with the actions that showed them.
    for (QMenu* sub : popup->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        sub->hide();
        sub->deleteLater();
        sub->setParent(nullptr);
    }
    popup->clear();
    Fill(popup, ContextMenuModel::Build(items));
}

void OrviContextMenuImpl::Fill(QMenu* menu, const std::vector<ContextMenuModel::Entry>& entries) {
    using Entry = ContextMenuModel::Entry;
    for (const Entry& entry : entries) {
        switch (entry.kind) {
            case Entry::SEPARATOR:
                menu->addSeparator();
                break;
            case Entry::SUBMENU: {
                QMenu* sub = new QMenu(TextOf(entry.name), popup);
                sub->installEventFilter(keys);
                Fill(sub, entry.children);
                menu->addMenu(sub);
                break;
            }
            case Entry::ITEM: {
                QAction* action = menu->addAction(IconOf(entry.imageId), TextOf(entry.name));
                action->setEnabled(entry.enabled);
                // The choice goes to the parent as a posted command: the listener it reaches may
                // delete the control and this menu, which must not happen inside the popup.
                const int command = entry.itemId + 1;
                QPointer<QWidget> target = parent;
                QObject::connect(action, &QAction::triggered, action, [target, command] {
                    if (target)
                        QCoreApplication::postEvent(
                            target, new OrviCommandEvent(command, 0, /*menuChoice=*/true));
                });
                break;
            }
        }
    }
}

OrviContextMenu::OrviContextMenu(QWidget* parent, List* items,
                                 OrviContextMenuEventListener* listener)
    : m_impl(std::make_unique<OrviContextMenuImpl>(this, parent, items, listener)) {}

OrviContextMenu::~OrviContextMenu() = default;

void OrviContextMenu::show(int x, int y) {
    if (!m_impl->parent) return;
    QCoreApplication::postEvent(
        m_impl->parent, new OrviCommandEvent(CONTEXTMENU_MESSAGE_ID, x, y, this, m_impl->popup));
}

void OrviContextMenu::show(int) {
    show(0, 0);
}

void OrviContextMenu::hide() {
    m_impl->popup->hide();
}

bool OrviContextMenu::close() {
    hide();
    return true;
}

bool OrviContextMenu::isShowing() {
    return true;
}

RectF OrviContextMenu::getRect() {
    return m_impl->rect;
}

void OrviContextMenu::setRect(RectF rect) {
    m_impl->rect = rect;
}

void OrviContextMenu::setItemEnabled(int id, bool enabled) {
    OrviContextMenuItemInfo* record = ContextMenuModel::Find(m_impl->items, id);
    if (!record) return;
    record->enabled = enabled;
    m_impl->Build();
}

bool OrviContextMenu::getItemEnabled(int id) {
    return ContextMenuModel::IsTopLevelEnabled(m_impl->items, id);
}

void OrviContextMenu::handleSelectMenuItem(int command) {
    if (!m_impl->listener || command == INT_MIN) return;
    const int itemId = command - 1;
    if (ContextMenuModel::Find(m_impl->items, itemId)) m_impl->listener->OnSelected(itemId);
}

void OrviContextMenu::playScrollAnimation(int) {}

int OrviContextMenu::getType() {
    return g_menuType;
}

void OrviContextMenu::setType(int type) {
    g_menuType = type;
}

int OrviContextMenu::getCountMenuItem() {
    return ContextMenuModel::CountTopLevel(m_impl->items);
}

void OrviContextMenu::scrollToMenuItem(int) {}
void OrviContextMenu::updateTimer(int) {}
void OrviContextMenu::updateContextMenuLocation() {}

bool OrviContextMenu::isNormalMode() {
    return true;
}

}  // namespace Orvi
