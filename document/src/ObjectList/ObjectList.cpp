// The typed object list: a thin front over Orvi::List that checks construction and types.
#include "orvi/ObjectList.h"

#include <utility>

#include "_Common/DocLog.h"
#include "orvi/Handle.h"
#include "orvi/List.h"

namespace Orvi {

// Keeps a list of ObjectBase pointers on top of the untyped Orvi::List, which holds them as void
// pointers. An object starts without a body, and a Construct overload has to succeed before the
// other calls work; until then they fail with the fallback named in ORVI_BODY_OR, such as 0 for a
// count or -1 for a cursor. A Construct that fails while filling the list drops the body again.
// Methods that take another ObjectList first resolve it to its inner list through BodyOf.
class ObjectListImpl {
public:
    List list;

    // The other list's body, or null when it is missing or not constructed.
    static const List* BodyOf(const ObjectList* other) {
        return other && other->m_impl ? &other->m_impl->list : nullptr;
    }
};

namespace {

void* Item(const ObjectBase* object) {
    // The list takes pointers without const, so the const is removed here in one place.
    return const_cast<ObjectBase*>(object);
}

}  // namespace

ObjectList::ObjectList() = default;
// Defined here because ObjectListImpl is complete only in this file, and deleting the body needs
// that.
ObjectList::~ObjectList() = default;

bool ObjectList::Construct() {
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail)) return false;
    if (m_impl->list.Construct()) return true;
    m_impl.reset();
    return false;
}

bool ObjectList::Construct(const ObjectList* other) {
    // Tested before the source, so a constructed list reports E_ALREADY_INIT whatever other is. An
    // unconstructed list passed to itself has no body and ends in E_INVALID_ARG.
    if (m_impl) return ORVI_FAIL(Doc::kFail, E_ALREADY_INIT);
    const List* source = ObjectListImpl::BodyOf(other);
    if (!source) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail)) return false;
    if (m_impl->list.Construct(source)) return true;
    m_impl.reset();
    return false;
}

bool ObjectList::Construct(ObjectBase** objects, int count) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail)) return false;
    bool built = m_impl->list.Construct();
    // A null array or a count of 0 or less gives an empty list. The first Add that fails ends the
    // loop, and the partly filled body is dropped below.
    for (int i = 0; built && objects && i < count; ++i) built = m_impl->list.Add(objects[i]);
    if (built) return true;
    m_impl.reset();
    return false;
}

bool ObjectList::Add(const ObjectBase* object) {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.Add(Item(object));
}

bool ObjectList::Add(const ObjectList* other) {
    ORVI_BODY_OR(false, Doc::kFail);
    const List* source = ObjectListImpl::BodyOf(other);
    if (!source) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    return m_impl->list.Add(source);
}

bool ObjectList::Insert(const ObjectBase* object, int index) {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.Insert(Item(object), index);
}

bool ObjectList::Remove(const ObjectBase* object) {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.Remove(Item(object));
}

bool ObjectList::RemoveAll() {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.RemoveAll();
}

ObjectBase* ObjectList::Get(int index) const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return static_cast<ObjectBase*>(m_impl->list.Get(index));
}

int ObjectList::GetCount() const {
    ORVI_BODY_OR(0, Doc::kFail);
    return m_impl->list.GetCount();
}

int ObjectList::GetIndex(const ObjectBase* object) const {
    ORVI_BODY_OR(-1, Doc::kFail);
    return m_impl->list.GetIndex(Item(object));
}

bool ObjectList::IsContained(const ObjectBase* object) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.IsContained(Item(object));
}

bool ObjectList::IsContained(const ObjectList* other) const {
    ORVI_BODY_OR(false, Doc::kFail);
    const List* source = ObjectListImpl::BodyOf(other);
    if (!source) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    return m_impl->list.IsContained(source);
}

int ObjectList::BeginTraversal() const {
    // A cursor taken here is given back with EndTraversal; VisitItems reads -1 as no cursor and
    // goes by index instead.
    ORVI_BODY_OR(-1, Doc::kFail);
    return m_impl->list.BeginTraversal();
}

bool ObjectList::EndTraversal(int cursor) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.EndTraversal(cursor);
}

bool ObjectList::MoveFirst(int cursor) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.MoveFirst(cursor);
}

bool ObjectList::MoveLast(int cursor) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.MoveLast(cursor);
}

bool ObjectList::Move(int cursor, int index) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.Move(cursor, index);
}

ObjectBase* ObjectList::GetData(int cursor) const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    // m_impl points to a mutable list even in a const method, so as_const is what selects the
    // const GetData.
    return static_cast<ObjectBase*>(const_cast<void*>(std::as_const(m_impl->list).GetData(cursor)));
}

bool ObjectList::NextData(int cursor) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.NextData(cursor);
}

bool ObjectList::PrevData(int cursor) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->list.PrevData(cursor);
}

}  // namespace Orvi
