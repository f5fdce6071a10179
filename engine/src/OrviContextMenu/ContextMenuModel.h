#pragma once

#include <vector>

#include "orvi/OrviContextMenu.h"

namespace Orvi {

class List;
class String;

// What a context menu shows, worked out from the caller's item records without any window: the
// window class turns the entries into menu actions. The records are read, never kept: a menu
// asks again after every change.
namespace ContextMenuModel {

struct Entry {
    enum Kind { SEPARATOR, ITEM, SUBMENU };
    Kind kind = SEPARATOR;
    int itemId = -1;               // ITEM: the record's id (its command is itemId + 1)
    const String* name = nullptr;  // ITEM and SUBMENU; may be null
    int imageId = -1;              // ITEM
    bool enabled = true;           // ITEM
    std::vector<Entry> children;   // SUBMENU, in display order
};

// The entries of one menu in display order. For each record in list order: a null record ends
// the list; a separator is appended; a record without sub-items (or a disabled one with
// sub-items) is a plain entry inserted at position id + 1, or appended when the menu holds fewer
// entries than that; an enabled record with sub-items appends a sub-menu built by the same
// rules. A record whose command id + 1 would not fit an int is left out (and logged), as is a
// sub-list that contains itself.
std::vector<Entry> Build(const List* items);

// The first record with the id, depth first in list order: a null top-level record ends the
// search, a null record in a sub-list is skipped, a record with sub-items is not compared itself.
OrviContextMenuItemInfo* Find(const List* items, int id);

// The enabled flag of the first top-level record (nulls skipped) with the id; false when none.
bool IsTopLevelEnabled(const List* items, int id);

// The number of top-level records, 0 without a list.
int CountTopLevel(const List* items);

}  // namespace ContextMenuModel

}  // namespace Orvi
