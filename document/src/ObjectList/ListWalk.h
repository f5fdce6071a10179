#pragma once

// Linear walks over the linked lists of the library. Reading a list by index walks it from its
// front on every call, which makes a loop over a long list (a layer or a container of tens of
// thousands of objects) quadratic; these walks go through a traversal cursor instead.

#include <cstdint>
#include <new>
#include <vector>

#include "_Common/DocLog.h"
#include "orvi/Error.h"
#include "orvi/List.h"
#include "orvi/ObjectList.h"

namespace Orvi::Doc {

// Calls visit with each entry in order (nulls included) until it returns false; false when the
// walk stopped early. The visitor must not change the list. When every cursor of the list is in
// use the entries are read by index, and the last error is left as it was.
template <typename ListType, typename Visit>
bool VisitItems(const ListType& list, Visit&& visit) {
    const int count = list.GetCount();
    if (count <= 0) return true;
    const unsigned long previous = Error::GetError();
    const int cursor = list.BeginTraversal();
    if (cursor == -1) {
        Error::SetError(previous);
        for (int i = 0; i < count; ++i) {
            if (!visit(list.Get(i))) return false;
        }
        return true;
    }
    bool whole = true;
    for (int i = 0; i < count; ++i) {
        if (!visit(list.GetData(cursor))) {
            whole = false;
            break;
        }
        list.NextData(cursor);
    }
    list.EndTraversal(cursor);
    return whole;
}

// Calls visit(ObjectBase*) with each entry of an object list in order.
template <typename Visit>
void ForEachObject(const ObjectList& list, Visit&& visit) {
    VisitItems(list, [&](ObjectBase* object) {
        visit(object);
        return true;
    });
}

// The entries of an object list in order; false with E_OUT_OF_MEMORY when the copy cannot be made.
inline bool CopyObjects(const ObjectList& list, std::vector<ObjectBase*>* out) {
    out->clear();
    try {
        out->reserve(static_cast<size_t>(list.GetCount() > 0 ? list.GetCount() : 0));
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    VisitItems(list, [&](ObjectBase* object) {
        out->push_back(object);
        return true;
    });
    return true;
}

// The integers a List of indices holds (each stored in an item pointer), in order.
inline bool CopyIndices(const List& list, std::vector<int>* out) {
    out->clear();
    try {
        out->reserve(static_cast<size_t>(list.GetCount() > 0 ? list.GetCount() : 0));
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    VisitItems(list, [&](const void* item) {
        out->push_back(static_cast<int>(reinterpret_cast<intptr_t>(item)));
        return true;
    });
    return true;
}

}  // namespace Orvi::Doc
