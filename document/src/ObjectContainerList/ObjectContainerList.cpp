// The typed container list: a thin front over Orvi::List that checks construction and types.
#include "orvi/ObjectContainerList.h"

#include "_Common/DocLog.h"
#include "orvi/Handle.h"
#include "orvi/List.h"

namespace Orvi {

// Puts a typed face on an untyped List, so that container pointers go in and the same pointers
// come out. The body exists only after a successful Construct; until then the methods fail with a
// neutral value such as false, 0, -1 or null. Calls that take another list first look up its inner
// List through BodyOf. To walk the list, take a cursor from BeginTraversal, pass it to the move
// and data calls, and hand it back to EndTraversal.
class ObjectContainerListImpl {
public:
    List list;

    // The other list's body, or null when it is missing or not constructed.
    static const List* BodyOf(const ObjectContainerList* other) {
        return other && other->m_impl ? &other->m_impl->list : nullptr;
    }
};

ObjectContainerList::ObjectContainerList() = default;
ObjectContainerList::~ObjectContainerList() = default;

bool ObjectContainerList::Construct() {
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail)) return false;
    if (m_impl->list.Construct()) return true;
    // Dropping the body returns the object to its unconstructed state, so Construct can be tried
    // again.
    m_impl.reset();
    return false;
}

bool ObjectContainerList::Construct(const ObjectContainerList* other) {
    // Checked before the source is looked at, so constructing a list from itself reports
    // E_ALREADY_INIT.
    if (m_impl) return ORVI_FAIL(Doc::kFail, E_ALREADY_INIT);
    const List* source = ObjectContainerListImpl::BodyOf(other);
    if (!source) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail)) return false;
    // The new list is built whole or not at all: if adding the entries fails, the body goes too.
    if (m_impl->list.Construct() && m_impl->list.Add(source)) return true;
    m_impl.reset();
    return false;
}

bool ObjectContainerList::Construct(ObjectContainer* const* containers, int count) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail)) return false;
    bool built = m_impl->list.Construct();
    // A null array or a count of 0 or less gives an empty list. The first failed Add ends the
    // loop, and the entries added so far are dropped with the body.
    for (int i = 0; built && containers && i < count; ++i) built = m_impl->list.Add(containers[i]);
    if (built) return true;
    m_impl.reset();
    return false;
}

bool ObjectContainerList::Add(ObjectContainer* container) {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.Add(container);
}

bool ObjectContainerList::Add(const ObjectContainerList* other) {
    ORVI_BODY_OR(false, Doc::kFail);
    const List* source = ObjectContainerListImpl::BodyOf(other);
    // Tells a missing or unconstructed list, which is an error, from a constructed empty one,
    // which is passed on.
    if (!source) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    return m_impl->list.Add(source);
}

bool ObjectContainerList::Insert(ObjectContainer* container, int index) {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.Insert(container, index);
}

bool ObjectContainerList::Remove(ObjectContainer* container) {
    ORVI_BODY_OR(false, Doc::kFail);
    // The cast picks the overload that removes by pointer, not by index.
    return m_impl->list.Remove(static_cast<void*>(container));
}

bool ObjectContainerList::Remove(int index) {
    ORVI_BODY_OR(false, Doc::kFail);
    // With 3 entries the indexes 0 to 2 pass and 3 is refused.
    if (index < 0 || index >= m_impl->list.GetCount()) {
        return ORVI_FAIL(kSilentFail, E_OUT_OF_RANGE);
    }
    return m_impl->list.Remove(index);
}

bool ObjectContainerList::Remove(int index, int count) {
    ORVI_BODY_OR(false, Doc::kFail);
    const int n = m_impl->list.GetCount();
    if (index < 0 || index >= n || count < 0 || count > n) {
        return ORVI_FAIL(kSilentFail, E_OUT_OF_RANGE);
    }
    // The index stays put because later entries move down after a removal. A count that runs past
    // the end removes up to the end: with 5 entries, index 3 and count 4, two go, then Remove(3)
    // fails and the loop stops.
    for (int i = 0; i < count; ++i)
        if (!Remove(index)) break;
    return true;
}

bool ObjectContainerList::RemoveAll() {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.RemoveAll();
}

ObjectContainer* ObjectContainerList::Get(int index) const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    // Entries went in as ObjectContainer pointers, so casting back from void gives the same
    // pointer. Storing them through another class type would break this.
    return static_cast<ObjectContainer*>(m_impl->list.Get(index));
}

int ObjectContainerList::GetCount() const {
    ORVI_BODY_OR(0, Doc::kFail);
    return m_impl->list.GetCount();
}

int ObjectContainerList::GetIndex(ObjectContainer* container) const {
    // -1 stands for an unconstructed list, as index 0 would name a real entry.
    ORVI_BODY_OR(-1, Doc::kFail);
    return m_impl->list.GetIndex(container);
}

bool ObjectContainerList::IsContained(ObjectContainer* container) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.IsContained(static_cast<void*>(container));
}

bool ObjectContainerList::IsContained(const ObjectContainerList* other) const {
    ORVI_BODY_OR(false, Doc::kFail);
    const List* source = ObjectContainerListImpl::BodyOf(other);
    if (!source) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    return m_impl->list.IsContained(source);
}

int ObjectContainerList::BeginTraversal() const {
    ORVI_BODY_OR(-1, Doc::kFail);
    return m_impl->list.BeginTraversal();
}

bool ObjectContainerList::EndTraversal(int cursor) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.EndTraversal(cursor);
}

bool ObjectContainerList::MoveFirst(int cursor) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.MoveFirst(cursor);
}

bool ObjectContainerList::MoveLast(int cursor) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.MoveLast(cursor);
}

bool ObjectContainerList::Move(int cursor, int index) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.Move(cursor, index);
}

ObjectContainer* ObjectContainerList::GetData(int cursor) const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    const List& list = m_impl->list;
    // Through a const List the data comes back const; that belongs to the list, not to the
    // container, so it is cast away.
    return static_cast<ObjectContainer*>(const_cast<void*>(list.GetData(cursor)));
}

bool ObjectContainerList::NextData(int cursor) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.NextData(cursor);
}

bool ObjectContainerList::PrevData(int cursor) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.PrevData(cursor);
}

}  // namespace Orvi
