#pragma once

#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"

class QWidget;

namespace Orvi {

class List;
class String;
class OrviContextMenuImpl;

// One entry of a context menu. A plain record: it owns neither its name nor its sub-list; the
// caller that builds a list frees the list, its records, their names and sub-lists once every
// menu built from it is gone.
class ORVI_EXPORT OrviContextMenuItemInfo {
public:
    // A separator (id -1, no name, enabled, no pictures).
    OrviContextMenuItemInfo();
    OrviContextMenuItemInfo(int id, String* name, bool enabled);
    OrviContextMenuItemInfo(int id, int imageId, int imageId2, int imageId3, String* name,
                            bool enabled);

    List* subItems =
        nullptr;             // OrviContextMenuItemInfo* entries of a sub-menu; null or empty: plain
    int id = -1;             // the caller's id; the entry's command is id + 1
    String* name = nullptr;  // the entry text; null for none
    int imageId = -1;        // the picture drawn beside the text; -1 (or an unknown id): none
    int imageId2 = -1;       // kept for callers
    int imageId3 = -1;       // kept for callers
    bool isSeparator = true;
    bool enabled = true;
};

// Told which entry of a menu was chosen.
class ORVI_EXPORT OrviContextMenuEventListener {
public:
    OrviContextMenuEventListener() = default;
    OrviContextMenuEventListener(const OrviContextMenuEventListener&) = default;
    OrviContextMenuEventListener& operator=(const OrviContextMenuEventListener&) = default;
    virtual ~OrviContextMenuEventListener();
    virtual void OnSelected(int itemId) = 0;
};

// The popup menu shown next to a selected object or selected text on the canvas. It is built
// from a caller's list of records, rebuilt whole when an entry is enabled or disabled, and never
// runs itself: show posts the canvas view's command event (CONTEXTMENU_MESSAGE_ID) to the parent
// window, which pops the menu up; a chosen entry comes back to the parent as a menu-choice
// command event carrying id + 1, which the view hands to its control and the control to
// handleSelectMenuItem. UI thread only.
class ORVI_EXPORT OrviContextMenu {
public:
    static const int CONTEXTMENU_MESSAGE_ID;  // 9999
    static const int TYPE_DEFAULT;            // 0
    static const int TYPE_WIDE;               // 1

    // parent receives the show requests and choices (may be null: the menu is never shown);
    // items (may be null) must outlive the menu; listener may be null.
    OrviContextMenu(QWidget* parent, List* items, OrviContextMenuEventListener* listener);
    // The popup goes (released once the event loop is free of it); the items stay the caller's.
    virtual ~OrviContextMenu();
    OrviContextMenu(const OrviContextMenu&) = delete;
    OrviContextMenu& operator=(const OrviContextMenu&) = delete;

    // Asks the parent to pop the menu up with its top-left corner at (x, y), screen pixels.
    void show(int x, int y);
    // show(0, 0); the delay is not used.
    void show(int delay);
    // Closes the popup if it is open; the menu can be shown again.
    void hide();
    bool close();
    bool isShowing();
    RectF getRect();
    void setRect(RectF rect);
    // Sets the enabled flag of the first record with the id (depth first, in list order) and
    // rebuilds the menu; nothing when no record has it.
    void setItemEnabled(int id, bool enabled);
    // The flag of the first top-level record with the id; false when none.
    bool getItemEnabled(int id);
    // A chosen command: tells the listener about item command - 1 when a record has that id.
    void handleSelectMenuItem(int command);
    void playScrollAnimation(int);

    static int getType();
    static void setType(int type);

protected:
    static const int DEFAULT_WIDTH;
    static const int DEFAULT_ITEM_WIDTH;
    static const int DEFAULT_SEPERATOR_WIDTH;
    static const int DEFAULT_ITEM_WIDTH_N1;
    static const int DEFAULT_SEPERATOR_WIDTH_N1;

    int getCountMenuItem();
    void scrollToMenuItem(int);

private:
    friend class OrviContextMenuImpl;
    // The control's menu holder measures the built popup to place it.
    friend class CContextMenuHolder;
    static const int DEFAULT_HEIGHT;
    static const int DEFAULT_HEIGHT_2;
    static const int DEFAULT_TEXT_SIZE;
    static const int DEFAULT_MINIMUM_DELAY;
    static const int DEFAULT_HEIGHT_N1;
    static const int DEFAULT_HEIGHT_2_N1;
    static const int DEFAULT_TEXT_SIZE_N1;
    static const float MAX_RATE_PER_WIDTH;

    void updateTimer(int);
    void updateContextMenuLocation();
    bool isNormalMode();

    std::unique_ptr<OrviContextMenuImpl> m_impl;
};

}  // namespace Orvi
