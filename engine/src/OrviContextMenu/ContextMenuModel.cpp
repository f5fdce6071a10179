#include "OrviContextMenu/ContextMenuModel.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "Util/EngineLog.h"
#include "orvi/List.h"

namespace Orvi::ContextMenuModel {

namespace {

// The records of a list in order, read with one traversal (List::Get walks from the front each
// time). The caller's last error is left as it was.
std::vector<OrviContextMenuItemInfo*> RecordsOf(const List* list) {
    std::vector<OrviContextMenuItemInfo*> records;
    if (!list) return records;
    LastErrorKeeper keep;
    const int count = list->GetCount();
    if (count <= 0) return records;
    records.reserve(static_cast<size_t>(count));
    const int cursor = list->BeginTraversal();
    if (cursor == -1) {
        for (int i = 0; i < count; ++i)
            records.push_back(static_cast<OrviContextMenuItemInfo*>(list->Get(i)));
        return records;
    }
    for (int i = 0; i < count; ++i) {
        records.push_back(
            static_cast<OrviContextMenuItemInfo*>(const_cast<void*>(list->GetData(cursor))));
        list->NextData(cursor);
    }
    list->EndTraversal(cursor);
    return records;
}

bool HasSubItems(const OrviContextMenuItemInfo* record) {
    if (!record->subItems) return false;
    LastErrorKeeper keep;
    return record->subItems->GetCount() > 0;
}

// The lists from the top down to the one being read; a sub-list already on it is a loop.
using Path = std::vector<const List*>;

bool OnPath(const Path& path, const List* list) {
    return std::find(path.begin(), path.end(), list) != path.end();
}

void BuildLevel(const List* list, Path& path, std::vector<Entry>& out) {
    path.push_back(list);
    for (OrviContextMenuItemInfo* record : RecordsOf(list)) {
        if (!record) break;
        if (record->isSeparator) {
            out.push_back(Entry{});
            continue;
        }
        const bool subMenu = HasSubItems(record);
        if (subMenu && record->enabled) {
            if (OnPath(path, record->subItems)) {
                ENGINE_LOG("buildMenu : a sub-menu contains itself, left out.");
                continue;
            }
            Entry entry;
            entry.kind = Entry::SUBMENU;
            entry.name = record->name;
            BuildLevel(record->subItems, path, entry.children);
            out.push_back(std::move(entry));
            continue;
        }
        if (record->id == INT_MAX) {
            ENGINE_LOG("buildMenu : item id %d has no command, left out.", record->id);
            continue;
        }
        Entry entry;
        entry.kind = Entry::ITEM;
        entry.itemId = record->id;
        entry.name = record->name;
        entry.imageId = record->imageId;
        entry.enabled = record->enabled;
        // Inserted by position id + 1; a position past the end (or below 0) appends.
        const long long position = static_cast<long long>(record->id) + 1;
        if (position >= 0 && position < static_cast<long long>(out.size()))
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(position), std::move(entry));
        else
            out.push_back(std::move(entry));
    }
    path.pop_back();
}

OrviContextMenuItemInfo* FindIn(const List* list, int id, Path& path, bool topLevel) {
    path.push_back(list);
    OrviContextMenuItemInfo* found = nullptr;
    for (OrviContextMenuItemInfo* record : RecordsOf(list)) {
        if (!record) {
            if (topLevel) break;
            continue;
        }
        if (HasSubItems(record)) {
            if (OnPath(path, record->subItems)) continue;
            found = FindIn(record->subItems, id, path, false);
            if (found) break;
        } else if (record->id == id) {
            found = record;
            break;
        }
    }
    path.pop_back();
    return found;
}

}  // namespace

std::vector<Entry> Build(const List* items) {
    std::vector<Entry> entries;
    if (!items) return entries;
    Path path;
    BuildLevel(items, path, entries);
    return entries;
}

OrviContextMenuItemInfo* Find(const List* items, int id) {
    if (!items) return nullptr;
    Path path;
    return FindIn(items, id, path, true);
}

bool IsTopLevelEnabled(const List* items, int id) {
    for (OrviContextMenuItemInfo* record : RecordsOf(items))
        if (record && record->id == id) return record->enabled;
    return false;
}

int CountTopLevel(const List* items) {
    return static_cast<int>(RecordsOf(items).size());
}

}  // namespace Orvi::ContextMenuModel
