/*
 * Builds the engine's command events and lets a receiver check that a show request's menu is still
 * there: the owner's address is kept as a property on the popup, which the event follows through a
 * QPointer.
 */
#include "CommandEvent/OrviCommandEvent.h"

#include <QVariant>

namespace Orvi {

namespace {
// The popup's property naming the context menu that owns it.
constexpr const char* kOwnerProperty = "orviContextMenu";
}  // namespace

QEvent::Type OrviCommandEvent::EventType() {
    // Registered once, on the first call; the static then gives later events the same number.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

OrviCommandEvent::OrviCommandEvent(int command, int code, bool menuChoice)
    : QEvent(EventType()), command(command), code(code), menuChoice(menuChoice) {}

OrviCommandEvent::OrviCommandEvent(int command, int x, int y, OrviContextMenu* menu, QMenu* popup)
    : QEvent(EventType()),
      command(command),
      code(0),
      menuChoice(false),
      x(x),
      y(y),
      menu(menu),
      popup(popup) {}

bool IsClearAllCommand(const OrviCommandEvent& command) {
    return !command.menuChoice && command.command == kClearAllCommand;
}

OrviContextMenu* OrviCommandEvent::ShownMenu() const {
    if (!popup || !menu) return nullptr;
    // The pointers are only compared, so a menu already deleted is not dereferenced here.
    return PopupOwner(popup) == menu ? menu : nullptr;
}

void OrviCommandEvent::SetPopupOwner(QMenu* popup, OrviContextMenu* menu) {
    if (!popup) return;
    // An invalid QVariant removes the dynamic property, so PopupOwner then returns null.
    popup->setProperty(kOwnerProperty,
                       menu ? QVariant::fromValue(reinterpret_cast<quintptr>(menu)) : QVariant());
}

OrviContextMenu* OrviCommandEvent::PopupOwner(const QMenu* popup) {
    if (!popup) return nullptr;
    const QVariant owner = popup->property(kOwnerProperty);
    if (!owner.isValid()) return nullptr;
    return reinterpret_cast<OrviContextMenu*>(owner.value<quintptr>());
}

}  // namespace Orvi
