#pragma once

#include <memory>

#include "orvi/Export.h"

namespace Orvi {

class ObjectContainer;
class ObjectContainerListImpl;

// A typed list of container objects. It lists pointers only and never creates, binds or deletes
// the containers; null and repeated entries are kept like any other. Order is insertion order.
//
// Built in two phases: the constructor makes an empty handle, a Construct overload creates the
// list. Every operation of a list that was never constructed fails with E_INVALID_STATE (false,
// null, 0 for GetCount, -1 for GetIndex and BeginTraversal). Walks use cursors (at most 10 open
// at once): BeginTraversal, GetData until it gives null, NextData, EndTraversal.
class ORVI_EXPORT ObjectContainerList {
public:
    ObjectContainerList();
    virtual ~ObjectContainerList();

    ObjectContainerList(const ObjectContainerList&) = delete;
    ObjectContainerList& operator=(const ObjectContainerList&) = delete;

    bool Construct();
    // The other list's entries in order; a null or unconstructed other fails with E_INVALID_ARG
    // and leaves this list unconstructed.
    bool Construct(const ObjectContainerList* other);
    // The count entries of the array in order (a count of 0 or less: an empty list).
    bool Construct(ObjectContainer* const* containers, int count);

    bool Add(ObjectContainer* container);
    bool Add(const ObjectContainerList* other);
    bool Insert(ObjectContainer* container, int index);  // an index >= the count appends
    bool Remove(ObjectContainer* container);             // not listed: true
    // An index outside [0, count) fails with E_OUT_OF_RANGE and removes nothing.
    bool Remove(int index);
    // Removes up to count entries at index; index outside [0, n) or count outside [0, n] fails
    // with E_OUT_OF_RANGE. Stops at the first removal that fails and still returns true.
    bool Remove(int index, int count);
    bool RemoveAll();

    ObjectContainer* Get(int index) const;
    int GetCount() const;
    int GetIndex(ObjectContainer* container) const;
    bool IsContained(ObjectContainer* container) const;
    bool IsContained(const ObjectContainerList* other) const;  // every entry of other is here

    int BeginTraversal() const;
    bool EndTraversal(int cursor) const;
    bool MoveFirst(int cursor) const;
    bool MoveLast(int cursor) const;
    bool Move(int cursor, int index) const;
    ObjectContainer* GetData(int cursor) const;
    bool NextData(int cursor) const;
    bool PrevData(int cursor) const;

private:
    friend class ObjectContainerListImpl;
    std::unique_ptr<ObjectContainerListImpl> m_impl;
};

}  // namespace Orvi
