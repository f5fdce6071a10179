#pragma once

#include <QEvent>
#include <QMenu>
#include <QPointer>

namespace Orvi {

class OrviContextMenu;
class OrviCommandEvent;

// The command that clears a canvas view's bound page of every object ("Clear all" of the eraser
// windows, sent by the program).
inline constexpr int kClearAllCommand = 5001;

// Whether a command is a canvas view's clear-all: the window's own command 5001, not the choice
// of a context-menu entry that happens to carry the same number.
bool IsClearAllCommand(const OrviCommandEvent& command);

// The engine windows' command, posted or sent to a canvas view or another engine window: the
// command id as a whole int, a notification code, and whether it is the choice of a context-menu
// entry (then the command is the entry's id + 1) rather than a command of the window itself.
// A show request of a context menu (CONTEXTMENU_MESSAGE_ID, 9999) also carries where the menu
// goes, in screen pixels, and the menu; it owns nothing, so a receiver frees nothing.
class OrviCommandEvent : public QEvent {
public:
    // The one registered event type of these commands.
    static QEvent::Type EventType();

    explicit OrviCommandEvent(int command, int code = 0, bool menuChoice = false);
    // A context menu's show request.
    OrviCommandEvent(int command, int x, int y, OrviContextMenu* menu, QMenu* popup);

    int command;
    int code;
    bool menuChoice;
    int x = 0;
    int y = 0;
    // The menu that asked, for comparison only: it may be gone by the time the request is
    // handled. ShownMenu tells whether it is still there.
    OrviContextMenu* menu = nullptr;
    QPointer<QMenu> popup;

    // The menu of a show request when it still exists and still owns the popup it posted;
    // null otherwise (the menu was deleted, or its address reused by another).
    OrviContextMenu* ShownMenu() const;

    // Marks a popup as belonging to a context menu (null: to none, as its menu goes).
    static void SetPopupOwner(QMenu* popup, OrviContextMenu* menu);
    static OrviContextMenu* PopupOwner(const QMenu* popup);
};

}  // namespace Orvi
