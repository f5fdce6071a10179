#include "orvi/OrviContextMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>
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

}  // namespace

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
