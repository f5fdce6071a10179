/*
 * Keeps untyped pointers in a doubly linked list and lets up to ten numbered cursors walk it at
 * once. The list stores the pointers only and deletes none of the items. A successful Construct
 * creates the body, which holds both nodes and cursors, so const methods can open and move
 * cursors. A walk runs from BeginTraversal through GetData and NextData or PrevData to
 * EndTraversal, which frees the slot. Insertions leave the nodes under cursors valid; removals
 * must go through Unlink or RemoveAll, which move affected cursors before they are used again.
 */
#include "orvi/List.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <new>

#include "orvi/Fail.h"
#include "orvi/Handle.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{nullptr, 0};

constexpr int kMaxCursors = 10;

// A cursor handle is its table slot (1 to 10 in the low 4 bits) plus a generation above them.
// Generations come from one counter for all Lists, so a handle that was ended, or that came from
// another List, is refused instead of moving someone else's cursor. Handles stay positive: never
// 0 and never -1.
constexpr int kSlotBits = 4;
// With 4 slot bits below them, 26 generation bits fill 30 bits, so the sign bit of a 32-bit handle
// stays clear.
constexpr uint32_t kGenerationMask = (1u << 26) - 1;

// Relaxed order is enough, as the atomic add alone gives threads different numbers and no other
// data depends on it. If the mask wraps to 0, the handle is still nonzero because its slot part is
// at least 1.
uint32_t NextGeneration() {
    static std::atomic<uint32_t> counter{0};
    return (counter.fetch_add(1, std::memory_order_relaxed) + 1) & kGenerationMask;
}

}  // namespace

class ListImpl {
public:
    using Nodes = std::list<void*>;
    using Node = Nodes::iterator;

    struct Cursor {
        bool open = false;
        uint32_t generation = 0;
        Node node;  // nodes.end() when past the end
    };

    Nodes nodes;
    std::array<Cursor, kMaxCursors> cursors;
    int openCursors = 0;

    // The cursor a handle names, or null when the handle is not an open cursor of this List.
    Cursor* Find(int handle) {
        if (handle <= 0) return nullptr;
        // Undoes the packing in BeginTraversal: handle 49 is 3 * 16 + 1, so slot index 0 and
        // generation 3. Low bits of 0 or 11 to 15 name no slot and are refused below.
        const int slot = (handle & ((1 << kSlotBits) - 1)) - 1;
        const uint32_t generation = static_cast<uint32_t>(handle) >> kSlotBits;
        if (slot < 0 || slot >= kMaxCursors) return nullptr;
        Cursor& c = cursors[slot];
        if (!c.open || c.generation != generation) return nullptr;
        return &c;
    }

    // Walks from the front, so the cost grows with the index. Callers check the range first; an
    // index equal to the count would give end().
    Node At(int index) {
        auto it = nodes.begin();
        for (int i = 0; i < index; ++i) ++it;
        return it;
    }

    // Removes one node; cursors standing on it move to its successor.
    void Unlink(Node node) {
        // The successor must be read, and the cursors moved, while the node still exists; erasing
        // it first would leave both working on a dead iterator.
        const Node next = std::next(node);
        for (Cursor& c : cursors)
            if (c.open && c.node == node) c.node = next;
        nodes.erase(node);
    }

    // Turns a failed allocation into a false return. The list is unchanged then, since push_back
    // either completes or has no effect.
    bool Append(void* item) {
        try {
            nodes.push_back(item);
        } catch (const std::bad_alloc&) {
            return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        }
        return true;
    }

    int Count() const { return static_cast<int>(nodes.size()); }
};

List::List() = default;

List::~List() = default;

bool List::Construct() {
    return ORVI_CONSTRUCT_BODY(m_impl, kFail);
}

bool List::Construct(void** items, int count) {
    if (m_impl) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    if (!items || count < 0) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!Construct()) return false;
    // A failure partway leaves the List constructed, holding the items appended so far.
    for (int i = 0; i < count; ++i)
        if (!m_impl->Append(items[i])) return false;
    return true;
}

bool List::Construct(const List* other) {
    if (m_impl) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    if (!other) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!Construct()) return false;
    // A source without a body gives an empty List and success, as Add decides.
    return Add(other);
}

bool List::Add(void* item) {
    ORVI_BODY_OR(false, kFail);
    return m_impl->Append(item);
}

bool List::Add(const List* other) {
    ORVI_BODY_OR(false, kFail);
    if (!other) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!other->m_impl) {
        ORVI_FAIL(kFail, E_INVALID_STATE);  // nothing to add; still a success
        return true;
    }
    // The count is taken first, so adding a List to itself appends its items once.
    const int n = other->m_impl->Count();
    auto it = other->m_impl->nodes.begin();
    for (int i = 0; i < n; ++i, ++it)
        if (!m_impl->Append(*it)) return false;
    return true;
}

bool List::Insert(void* item, int index) {
    ORVI_BODY_OR(false, kFail);
    if (index < 0) return ORVI_FAIL(kFail, E_INVALID_ARG);
    // An index past the end is not an error: with 3 items, index 7 appends the item at position 3.
    if (index >= m_impl->Count()) return m_impl->Append(item);
    try {
        m_impl->nodes.insert(m_impl->At(index), item);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    return true;
}

bool List::Remove(void* item) {
    ORVI_BODY_OR(false, kFail);
    // Removing from an empty List fails, while an item that is not found in a filled one is still
    // a success.
    if (!item || m_impl->nodes.empty()) return ORVI_FAIL(kFail, E_INVALID_ARG);
    for (auto it = m_impl->nodes.begin(); it != m_impl->nodes.end(); ++it) {
        if (*it == item) {
            m_impl->Unlink(it);
            // Only the first match is removed. The loop must stop here, because the iterator died
            // with its node.
            break;
        }
    }
    return true;
}

bool List::Remove(int index) {
    ORVI_BODY_OR(false, kFail);
    if (index < 0 || index >= m_impl->Count()) return ORVI_FAIL(kFail, E_OUT_OF_RANGE);
    m_impl->Unlink(m_impl->At(index));
    return true;
}

bool List::Remove(int index, int n) {
    ORVI_BODY_OR(false, kFail);
    // The start must name an existing item even when n is 0. With 5 items, index 3 and n 4, two
    // items go and the call then succeeds early.
    if (index < 0 || index >= m_impl->Count() || n < 0) return ORVI_FAIL(kFail, E_OUT_OF_RANGE);
    auto it = m_impl->At(index);
    for (int i = 0; i < n; ++i) {
        if (it == m_impl->nodes.end()) {
            ORVI_FAIL(kFail, E_OUT_OF_RANGE);  // fewer than n items were left: still a success
            return true;
        }
        const auto next = std::next(it);
        m_impl->Unlink(it);
        it = next;
    }
    return true;
}

bool List::RemoveAll() {
    ORVI_BODY_OR(false, kFail);
    // Clearing kills every node iterator but not end(), so open cursors are parked there. They
    // stay open until EndTraversal.
    m_impl->nodes.clear();
    for (auto& c : m_impl->cursors)
        if (c.open) c.node = m_impl->nodes.end();
    return true;
}

void* List::Get(int index) const {
    ORVI_BODY_OR(nullptr, kFail);
    if (index < 0 || index >= m_impl->Count()) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_RANGE);
    // A stored null reads the same as a failed call, since Add accepts null items.
    return *m_impl->At(index);
}

int List::GetCount() const {
    ORVI_BODY_OR(-1, kFail);
    return m_impl->Count();
}

int List::GetIndex(void* item) const {
    ORVI_BODY_OR(-1, kFail);
    if (!item) return ORVI_FAIL_AS(-1, kFail, E_INVALID_STATE);
    int index = 0;
    for (void* p : m_impl->nodes) {
        if (p == item) return index;
        ++index;
    }
    // Not found raises no failure code, unlike a null argument, though both return -1.
    return -1;
}

bool List::IsContained(void* item) const {
    ORVI_BODY_OR(false, kFail);
    if (!item) return ORVI_FAIL(kFail, E_INVALID_ARG);
    for (void* p : m_impl->nodes)
        if (p == item) return true;
    return false;
}

bool List::IsContained(const List* other) const {
    ORVI_BODY_OR(false, kFail);
    if (!other) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!other->m_impl) {
        ORVI_FAIL(kFail, E_INVALID_STATE);  // counts as an empty List
        return true;
    }
    // Each item is searched for separately and repeats are not counted: a List of a, a is
    // contained in one of a, b.
    for (void* item : other->m_impl->nodes) {
        if (!item) return ORVI_FAIL(kFail, E_INVALID_ARG);
        if (!IsContained(item)) return false;
    }
    return true;
}

// Takes the lowest free slot. On an empty List the cursor starts past the end; with all ten slots
// open the result is -1.
int List::BeginTraversal() const {
    ORVI_BODY_OR(-1, kFail);
    for (int slot = 0; slot < kMaxCursors; ++slot) {
        auto& c = m_impl->cursors[slot];
        if (c.open) continue;
        c.open = true;
        c.generation = NextGeneration();
        c.node = m_impl->nodes.begin();
        ++m_impl->openCursors;
        return static_cast<int>((c.generation << kSlotBits) | static_cast<uint32_t>(slot + 1));
    }
    return ORVI_FAIL_AS(-1, kFail, E_OUT_OF_MEMORY);
}

bool List::EndTraversal(int cursor) const {
    ORVI_BODY_OR(false, kFail);
    auto* c = m_impl->Find(cursor);
    if (!c) return ORVI_FAIL(kFail, E_INVALID_ARG);
    // The slot can be reused at once, because the next BeginTraversal gives it a new generation
    // and the old handle no longer matches.
    c->open = false;
    c->node = m_impl->nodes.end();
    --m_impl->openCursors;
    return true;
}

bool List::MoveFirst(int cursor) const {
    ORVI_BODY_OR(false, kFail);
    auto* c = m_impl->Find(cursor);
    if (!c) return ORVI_FAIL(kFail, E_INVALID_ARG);
    c->node = m_impl->nodes.begin();
    return true;
}

bool List::MoveLast(int cursor) const {
    ORVI_BODY_OR(false, kFail);
    auto* c = m_impl->Find(cursor);
    if (!c) return ORVI_FAIL(kFail, E_INVALID_ARG);
    // Stepping back from end() is undefined on an empty list, hence the separate case.
    c->node = m_impl->nodes.empty() ? m_impl->nodes.end() : std::prev(m_impl->nodes.end());
    return true;
}

bool List::Move(int cursor, int index) const {
    ORVI_BODY_OR(false, kFail);
    auto* c = m_impl->Find(cursor);
    if (!c) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (index < 0 || index >= m_impl->Count()) return ORVI_FAIL(kFail, E_OUT_OF_RANGE);
    c->node = m_impl->At(index);
    return true;
}

void* List::GetData(int cursor) {
    // Dropping const is allowed here because the items are stored as plain void*; the const
    // version only adds it on return.
    return const_cast<void*>(static_cast<const List*>(this)->GetData(cursor));
}

const void* List::GetData(int cursor) const {
    ORVI_BODY_OR(nullptr, kFail);
    auto* c = m_impl->Find(cursor);
    if (!c) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    return c->node == m_impl->nodes.end() ? nullptr : *c->node;
}

// Stepping off the last item succeeds, and only the next call fails and rewinds. With two items,
// calls from the first return true, true (now past the end), then false at the first again.
bool List::NextData(int cursor) const {
    ORVI_BODY_OR(false, kFail);
    auto* c = m_impl->Find(cursor);
    if (!c) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (c->node == m_impl->nodes.end()) {
        c->node = m_impl->nodes.begin();
        return ORVI_FAIL(kFail, E_DATA_NOT_FOUND);
    }
    ++c->node;
    return true;
}

bool List::PrevData(int cursor) const {
    ORVI_BODY_OR(false, kFail);
    auto* c = m_impl->Find(cursor);
    if (!c) return ORVI_FAIL(kFail, E_INVALID_ARG);
    // From past the end the cursor wraps to the first item, not the last. This branch also catches
    // an empty List, where begin() equals end().
    if (c->node == m_impl->nodes.end()) {
        c->node = m_impl->nodes.begin();
        return ORVI_FAIL(kFail, E_DATA_NOT_FOUND);
    }
    // Before the first item the cursor goes past the end.
    c->node = c->node == m_impl->nodes.begin() ? m_impl->nodes.end() : std::prev(c->node);
    return true;
}

}  // namespace Orvi
