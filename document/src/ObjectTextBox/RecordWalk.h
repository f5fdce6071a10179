#pragma once

// A front-to-back walk over a span or paragraph list. Reading a List by index walks it from its
// front on every call, so a loop of Get(i) over a box's records is quadratic; the walk holds a
// traversal cursor instead and reads each record in constant time. When every cursor of the list
// is taken it reads by index (slowly, but the same records), leaving the last error as it was.

#include <type_traits>

#include "orvi/Error.h"
#include "orvi/List.h"

namespace Orvi::TextRecords {

template <class ListType>  // List or const List
class RecordWalk {
public:
    using Item = std::conditional_t<std::is_const_v<ListType>, const void*, void*>;

    explicit RecordWalk(ListType* list) : m_list(list) {
        if (!m_list) return;
        const unsigned long previous = Error::GetError();
        m_cursor = m_list->BeginTraversal();
        if (m_cursor == -1) Error::SetError(previous);
    }
    ~RecordWalk() {
        if (m_cursor != -1) m_list->EndTraversal(m_cursor);
    }
    RecordWalk(const RecordWalk&) = delete;
    RecordWalk& operator=(const RecordWalk&) = delete;

    // The record at the walk's position (null past the end, or for a null entry).
    Item Current() const {
        if (!m_list || m_index >= m_list->GetCount()) return nullptr;
        if (m_cursor == -1) return m_list->Get(m_index);
        return m_list->GetData(m_cursor);
    }
    int Index() const { return m_index; }
    void Next() {
        ++m_index;
        if (m_cursor != -1) m_list->NextData(m_cursor);
    }
    // Removes the record at the walk's position from the list (not releasing it); the walk then
    // stands on the record that followed.
    bool RemoveCurrent() { return m_list->Remove(m_index); }

private:
    ListType* m_list;
    int m_cursor = -1;
    int m_index = 0;
};

// The same walk from the back of a list to its front (the list must not change meanwhile).
class RecordWalkBack {
public:
    explicit RecordWalkBack(const List* list)
        : m_list(list), m_index(list ? list->GetCount() - 1 : -1) {
        if (m_index < 0) return;
        const unsigned long previous = Error::GetError();
        m_cursor = m_list->BeginTraversal();
        if (m_cursor == -1) {
            Error::SetError(previous);
            return;
        }
        m_list->MoveLast(m_cursor);
    }
    ~RecordWalkBack() {
        if (m_cursor != -1) m_list->EndTraversal(m_cursor);
    }
    RecordWalkBack(const RecordWalkBack&) = delete;
    RecordWalkBack& operator=(const RecordWalkBack&) = delete;

    // The record at the walk's position (null before the front, or for a null entry).
    const void* Current() const {
        if (m_index < 0) return nullptr;
        if (m_cursor == -1) return m_list->Get(m_index);
        return m_list->GetData(m_cursor);
    }
    int Index() const { return m_index; }
    void Prev() {
        --m_index;
        if (m_cursor != -1 && m_index >= 0) m_list->PrevData(m_cursor);
    }

private:
    const List* m_list;
    int m_cursor = -1;
    int m_index;
};

}  // namespace Orvi::TextRecords
