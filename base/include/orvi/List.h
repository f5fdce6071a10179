#pragma once

#include <memory>

#include "orvi/Export.h"

namespace Orvi {

class ListImpl;

// The SDK's general list: an ordered, doubly linked list of untyped item pointers. The List only
// links its items; it never frees or otherwise touches them, and null items are allowed.
//
// Built in two phases: the constructor makes an empty handle, a Construct overload creates the
// body. Failures return false, -1 or null and set the thread's last error (Orvi::Error); any
// operation on a List that was never constructed fails with E_INVALID_STATE. No operation logs.
//
// Long walks use traversal cursors (at most 10 open at once per List): a cursor handle is a
// non-zero int (never -1) that stays valid until EndTraversal, and removing the item a cursor
// stands on moves the cursor to the following item. A List is used by one thread at a time.
class ORVI_EXPORT List {
public:
    List();
    virtual ~List();

    List(const List&) = delete;
    List& operator=(const List&) = delete;

    // Construction. A second Construct fails with E_ALREADY_INIT.
    bool Construct();
    bool Construct(void** items, int count);  // adds items[0] .. items[count - 1] in order
    bool Construct(const List* other);        // adds the other List's items

    // Changing the list.
    bool Add(void* item);
    bool Add(const List* other);  // appends the other's items (as many as it held at the start)
    bool Insert(void* item, int index);  // an index >= the count appends
    bool Remove(void* item);             // the first node holding the item; absent: true
    bool Remove(int index);
    bool Remove(int index, int n);  // up to n items at index, stopping at the end
    bool RemoveAll();               // open cursors are put past the end

    // Queries.
    void* Get(int index) const;
    int GetCount() const;
    int GetIndex(void* item) const;  // -1 when absent
    bool IsContained(void* item) const;
    bool IsContained(const List* other) const;  // every item of other is in this List

    // Traversal. BeginTraversal returns a cursor on the first item (-1 when 10 are open);
    // GetData gives null once the cursor is past the end.
    int BeginTraversal() const;
    bool EndTraversal(int cursor) const;
    bool MoveFirst(int cursor) const;
    bool MoveLast(int cursor) const;
    bool Move(int cursor, int index) const;
    void* GetData(int cursor);
    const void* GetData(int cursor) const;
    bool NextData(int cursor) const;
    bool PrevData(int cursor) const;

private:
    std::unique_ptr<ListImpl> m_impl;
};

}  // namespace Orvi
