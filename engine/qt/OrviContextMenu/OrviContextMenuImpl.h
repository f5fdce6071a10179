#pragma once

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "OrviContextMenu/ContextMenuModel.h"
#include "orvi/Geometry.h"
#include "orvi/OrviContextMenu.h"

namespace Orvi {

class ContextMenuKeyHandOver;

// The body of a context menu: its parentless popup, rebuilt in place from the item records.
class OrviContextMenuImpl {
public:
    OrviContextMenuImpl(OrviContextMenu* owner, QWidget* parent, List* items,
                        OrviContextMenuEventListener* listener);
    ~OrviContextMenuImpl();

    // Empties the popup and fills it again from the records.
    void Build();

    OrviContextMenu* owner;
    RectF rect;
    QPointer<QWidget> parent;
    OrviContextMenuEventListener* listener;
    List* items;
    QMenu* popup;  // owned; released with deleteLater, as it may be running when the menu goes
    ContextMenuKeyHandOver* keys = nullptr;  // a child of the popup

private:
    void Fill(QMenu* menu, const std::vector<ContextMenuModel::Entry>& entries);
};

}  // namespace Orvi
