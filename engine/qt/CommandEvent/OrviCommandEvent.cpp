#include "CommandEvent/OrviCommandEvent.h"

#include "ContextMenu/OrviContextMenuImpl.h"

namespace Orvi {

QEvent::Type OrviCommandEvent::EventType() {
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

OrviContextMenu* OrviCommandEvent::ShownMenu() const {
    if (!popup || !menu) return nullptr;
    return OrviContextMenuImpl::OwnerOf(popup) == menu ? menu : nullptr;
}

}  // namespace Orvi
