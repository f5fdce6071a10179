#pragma once

#include <memory>

#include "orvi/Export.h"

namespace Orvi {

class ObjectBase;
class ObjectListImpl;

// A typed list of page objects: a page's objects, a selection, the results of hit tests, the
// objects a history step touched. It lists pointers only and never creates, copies or deletes
// the objects; the same object may be listed more than once. Order is insertion order.
//
// Built in two phases: the constructor makes an empty handle, a Construct overload creates the
// list. Every operation of a list that was never constructed fails with E_INVALID_STATE (false,
// null, 0 for GetCount, -1 for GetIndex and BeginTraversal). Walks use cursors (at most 10 open
// at once): BeginTraversal, GetData until it gives null, NextData, EndTraversal.
class ORVI_EXPORT ObjectList {
public:
    ObjectList();
    virtual ~ObjectList();

    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;

    bool Construct();
    // The other list's entries in order; a null or unconstructed other fails with E_INVALID_ARG.
    bool Construct(const ObjectList* other);
    // The count entries of the array in order (a count of 0 or less: an empty list).
    bool Construct(ObjectBase** objects, int count);

    bool Add(const ObjectBase* object);
    bool Add(const ObjectList* other);
    bool Insert(const ObjectBase* object, int index);  // an index >= the count appends
    bool Remove(const ObjectBase* object);             // not listed: true
    bool RemoveAll();

    ObjectBase* Get(int index) const;
    int GetCount() const;
    int GetIndex(const ObjectBase* object) const;
    bool IsContained(const ObjectBase* object) const;
    bool IsContained(const ObjectList* other) const;  // every entry of other is listed here

    int BeginTraversal() const;
    bool EndTraversal(int cursor) const;
    bool MoveFirst(int cursor) const;
    bool MoveLast(int cursor) const;
    bool Move(int cursor, int index) const;
    ObjectBase* GetData(int cursor) const;
    bool NextData(int cursor) const;
    bool PrevData(int cursor) const;

private:
    friend class ObjectListImpl;
    std::unique_ptr<ObjectListImpl> m_impl;
};

}  // namespace Orvi
