/*
 * Checks the pointer List: how it is constructed, how items are added, removed and looked up, and
 * how integer cursor handles walk it. Fill builds a List from the addresses that P hands out, and
 * Items reads it back by index, so a test can compare whole contents in one step. The Error code
 * is shared by the calls in a test, so a test sets it to a known value just before the call whose
 * code it checks. The later tests open cursors with BeginTraversal, follow them through moves,
 * additions and removals, and close them with EndTraversal.
 */
#include "orvi/List.h"

#include <gtest/gtest.h>

#include <vector>

#include "orvi/Error.h"

namespace {

using Orvi::Error;
using Orvi::List;

// The ints are never read or written; only their addresses serve, as eight distinct item pointers.
// P therefore takes 0 to 7.
int g_items[8];
void* P(int i) {
    return &g_items[i];
}

// The items of a List in order, read by index.
std::vector<void*> Items(const List& list) {
    std::vector<void*> out;
    // An unconstructed List reports a count of -1, so the loop does not run and the result is
    // empty, just as for an empty List. A stored null item is kept as a null entry.
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.Get(i));
    return out;
}

// A constructed List holding P(0) .. P(n - 1).
void Fill(List& list, int n) {
    // A failed ASSERT returns from Fill alone, not from the test that called it. The List must not
    // be constructed yet, since a second Construct fails.
    ASSERT_TRUE(list.Construct());
    for (int i = 0; i < n; ++i) ASSERT_TRUE(list.Add(P(i)));
}

// Code 0 stands for "none set" in the expectations below.
void ClearListError() {
    Error::SetError(0);
}

TEST(List, UnconstructedFailsWithInvalidState) {
    List list;
    List other;
    ASSERT_TRUE(other.Construct());
    // A positive number, so the cursor calls are not simply handed the 0 or -1 that are refused on
    // a constructed List too.
    int cursor = 1;
    struct Case {
        const char* name;
        bool failed;
    };
    ClearListError();
    // The calls run here, in order, while the array is being filled; the loop below only reports
    // their stored results.
    const Case cases[] = {
        {"Add", !list.Add(P(0))},
        {"AddList", !list.Add(&other)},
        {"Insert", !list.Insert(P(0), 0)},
        {"RemoveItem", !list.Remove(P(0))},
        {"RemoveIndex", !list.Remove(0)},
        {"RemoveN", !list.Remove(0, 1)},
        {"RemoveAll", !list.RemoveAll()},
        {"Get", list.Get(0) == nullptr},
        {"GetCount", list.GetCount() == -1},
        {"GetIndex", list.GetIndex(P(0)) == -1},
        {"IsContained", !list.IsContained(P(0))},
        {"IsContainedList", !list.IsContained(&other)},
        {"Begin", list.BeginTraversal() == -1},
        {"End", !list.EndTraversal(cursor)},
        {"MoveFirst", !list.MoveFirst(cursor)},
        {"MoveLast", !list.MoveLast(cursor)},
        {"Move", !list.Move(cursor, 0)},
        {"GetData", list.GetData(cursor) == nullptr},
        {"Next", !list.NextData(cursor)},
        {"Prev", !list.PrevData(cursor)},
    };
    for (const auto& c : cases) EXPECT_TRUE(c.failed) << c.name;
    // This sees only what the calls left behind together, not which one of them set the code.
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    // Each one sets the code itself.
    ClearListError();
    EXPECT_EQ(list.GetCount(), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
}

TEST(List, ConstructForms) {
    List a;
    EXPECT_TRUE(a.Construct());
    EXPECT_EQ(a.GetCount(), 0);
    ClearListError();
    // A second Construct is refused even though the List is still empty.
    EXPECT_FALSE(a.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);

    // Null is a legal item when constructing from an array; it takes up an index like any other.
    void* items[] = {P(0), nullptr, P(2)};
    List b;
    EXPECT_TRUE(b.Construct(items, 3));
    EXPECT_EQ(Items(b), std::vector<void*>({P(0), nullptr, P(2)}));

    List c;
    EXPECT_TRUE(c.Construct(&b));
    EXPECT_EQ(Items(c), Items(b));

    // Each bad argument gets a List of its own, as one that was already constructed would fail
    // with E_ALREADY_INIT instead.
    List badItems, badCount, badOther;
    ClearListError();
    EXPECT_FALSE(badItems.Construct(nullptr, 1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(badItems.GetCount(), -1);  // nothing created
    ClearListError();
    EXPECT_FALSE(badCount.Construct(items, -1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    ClearListError();
    EXPECT_FALSE(badOther.Construct(static_cast<const List*>(nullptr)));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);

    List zero;
    // A count of 0 is valid and gives a constructed, empty List: GetCount is 0 here, not the -1 of
    // a failed Construct.
    EXPECT_TRUE(zero.Construct(items, 0));
    EXPECT_EQ(zero.GetCount(), 0);
}

TEST(List, InsertPlacesItems) {
    struct Case {
        int initial;
        int index;
        std::vector<int> expected;  // item numbers, 7 is the new one
    };
    // With two items, index 5 is cut down to the end, so the new item lands at index 2. An index
    // that is too large is thus no error, while a negative one is, as checked after the loop.
    const Case cases[] = {
        {2, 5, {0, 1, 7}},     // past the end appends as the third
        {2, 2, {0, 1, 7}},     // index == count appends
        {2, 0, {7, 0, 1}},     // first
        {3, 1, {0, 7, 1, 2}},  // in the middle: the new item gets that index
        {0, 0, {7}},          {0, 3, {7}},
    };
    for (const auto& c : cases) {
        List list;
        Fill(list, c.initial);
        ASSERT_TRUE(list.Insert(P(7), c.index));
        std::vector<void*> expected;
        for (int i : c.expected) expected.push_back(P(i));
        EXPECT_EQ(Items(list), expected) << c.initial << " @ " << c.index;
    }
    List list;
    Fill(list, 2);
    ClearListError();
    EXPECT_FALSE(list.Insert(P(7), -1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // The refused insert must leave the two items as they were.
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(List, RemoveByItem) {
    List list;
    Fill(list, 3);
    ASSERT_TRUE(list.Add(P(1)));  // 0 1 2 1
    ASSERT_TRUE(list.Remove(P(1)));
    EXPECT_EQ(Items(list), std::vector<void*>({P(0), P(2), P(1)}));  // the first one only

    // A code that is neither 0 nor the expected error serves as a marker: if it is still there
    // afterwards, the call neither set nor cleared anything.
    Error::SetError(Error::E_UNKNOWN);
    EXPECT_TRUE(list.Remove(P(5)));  // absent: true, no code
    EXPECT_EQ(Error::GetError(), Error::E_UNKNOWN);
    EXPECT_EQ(list.GetCount(), 3);

    ClearListError();
    EXPECT_FALSE(list.Remove(static_cast<void*>(nullptr)));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);

    List empty;
    ASSERT_TRUE(empty.Construct());
    ClearListError();
    // An empty List treats an absent item differently from a filled one: the call fails with
    // E_INVALID_ARG instead of returning true.
    EXPECT_FALSE(empty.Remove(P(0)));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

// The index must name an existing item and n must not be negative; otherwise the call returns
// false and removes nothing. If n runs past the end, the items up to the end go and the result is
// still true, but E_OUT_OF_RANGE is set. So {3, 1, 5} removes items 1 and 2 and keeps 0. A caller
// who needs all n removed has to look at the code as well as the result.
TEST(List, RemoveByIndexAndRange) {
    struct Case {
        int initial;
        int index;
        int n;  // -99: Remove(index) alone
        bool result;
        unsigned long error;  // 0: none set
        std::vector<int> left;
    };
    // The index is judged even when n is 0: {5, 2, 0} succeeds without removing anything, but {0,
    // 0, 0} fails because an empty List has no index 0.
    const Case cases[] = {
        {3, 1, -99, true, 0, {0, 2}},
        {3, 2, -99, true, 0, {0, 1}},
        {3, 3, -99, false, Error::E_OUT_OF_RANGE, {0, 1, 2}},
        {3, -1, -99, false, Error::E_OUT_OF_RANGE, {0, 1, 2}},
        {5, 1, 2, true, 0, {0, 3, 4}},
        {5, 0, 5, true, 0, {}},
        {5, 2, 0, true, 0, {0, 1, 2, 3, 4}},
        {3, 1, 2, true, 0, {0}},
        {3, 1, 3, true, Error::E_OUT_OF_RANGE, {0}},  // stopped early at the end
        {3, 1, 5, true, Error::E_OUT_OF_RANGE, {0}},  // 5 items asked of a List of 3
        {0, 0, 0, false, Error::E_OUT_OF_RANGE, {}},
        {3, 3, 1, false, Error::E_OUT_OF_RANGE, {0, 1, 2}},
        {3, -1, 1, false, Error::E_OUT_OF_RANGE, {0, 1, 2}},
        {3, 0, -1, false, Error::E_OUT_OF_RANGE, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        List list;
        Fill(list, c.initial);
        ClearListError();
        // The marker -99 keeps clear of -1, which is itself a tested value of n.
        const bool r = c.n == -99 ? list.Remove(c.index) : list.Remove(c.index, c.n);
        EXPECT_EQ(r, c.result) << c.initial << " " << c.index << " " << c.n;
        EXPECT_EQ(Error::GetError(), c.error) << c.initial << " " << c.index << " " << c.n;
        std::vector<void*> left;
        for (int i : c.left) left.push_back(P(i));
        EXPECT_EQ(Items(list), left) << c.initial << " " << c.index << " " << c.n;
    }
}

TEST(List, QueriesAndNullItems) {
    void* items[] = {P(0), nullptr, P(2), P(0)};
    List list;
    ASSERT_TRUE(list.Construct(items, 4));
    // A null result alone does not tell a stored null from a failed Get; the failing calls further
    // down also set E_OUT_OF_RANGE.
    EXPECT_EQ(list.Get(1), nullptr);
    // P(0) is stored at 0 and 3, and the lowest index is the one returned.
    EXPECT_EQ(list.GetIndex(P(0)), 0);
    EXPECT_EQ(list.GetIndex(P(2)), 2);
    Error::SetError(Error::E_UNKNOWN);
    EXPECT_EQ(list.GetIndex(P(5)), -1);
    EXPECT_EQ(Error::GetError(), Error::E_UNKNOWN);  // absent sets no code
    // Null cannot be looked up, although this List holds one at index 1. The code is
    // E_INVALID_STATE here, whereas IsContained below answers null with E_INVALID_ARG.
    EXPECT_EQ(list.GetIndex(nullptr), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);

    ClearListError();
    EXPECT_EQ(list.Get(4), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    ClearListError();
    EXPECT_EQ(list.Get(-1), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);

    EXPECT_TRUE(list.IsContained(P(2)));
    EXPECT_FALSE(list.IsContained(P(3)));
    ClearListError();
    EXPECT_FALSE(list.IsContained(static_cast<void*>(nullptr)));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST(List, IsContainedList) {
    List list;
    Fill(list, 4);
    List sub, notSub, empty, unconstructed, withNull;
    // The order is the reverse of that in the big List: containment asks only whether each item is
    // present, not where.
    void* subItems[] = {P(3), P(1)};
    void* notItems[] = {P(1), P(6)};
    void* nullItems[] = {P(1), nullptr};
    ASSERT_TRUE(sub.Construct(subItems, 2));
    ASSERT_TRUE(notSub.Construct(notItems, 2));
    ASSERT_TRUE(empty.Construct());
    ASSERT_TRUE(withNull.Construct(nullItems, 2));

    EXPECT_TRUE(list.IsContained(&sub));
    EXPECT_FALSE(list.IsContained(&notSub));
    EXPECT_TRUE(list.IsContained(&empty));
    EXPECT_TRUE(list.IsContained(&list));
    ClearListError();
    // An unconstructed List counts as contained, like an empty one, but leaves E_INVALID_STATE
    // behind, so only the code tells the two apart.
    EXPECT_TRUE(list.IsContained(&unconstructed));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    ClearListError();
    // P(1) is present, so it is the null item that makes the call fail, with the same code as for
    // a null List pointer.
    EXPECT_FALSE(list.IsContained(&withNull));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    ClearListError();
    EXPECT_FALSE(list.IsContained(static_cast<const List*>(nullptr)));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST(List, AddList) {
    List list;
    Fill(list, 2);
    // The two items present at the start are copied and the copies are not copied again; a loop
    // that kept following the growing end would never finish.
    ASSERT_TRUE(list.Add(&list));  // to itself: appended once
    EXPECT_EQ(Items(list), std::vector<void*>({P(0), P(1), P(0), P(1)}));

    List unconstructed;
    ClearListError();
    // Adding an unconstructed List succeeds, adds nothing and still sets a code.
    EXPECT_TRUE(list.Add(&unconstructed));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_EQ(list.GetCount(), 4);

    ClearListError();
    // The cast is needed: a bare nullptr would fit the item form and the List form of Add equally
    // well.
    EXPECT_FALSE(list.Add(static_cast<const List*>(nullptr)));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);

    List other;
    void* items[] = {P(5), P(6)};
    ASSERT_TRUE(other.Construct(items, 2));
    ASSERT_TRUE(list.Add(&other));
    EXPECT_EQ(list.GetCount(), 6);
    EXPECT_EQ(list.Get(5), P(6));
    // The source List keeps its items; they are now in both Lists.
    EXPECT_EQ(other.GetCount(), 2);
}

TEST(List, WalkForwardAndBackward) {
    List list;
    Fill(list, 4);
    // A new cursor stands on the first item. -1 reports failure and 0 is never a valid handle, so
    // both are ruled out.
    const int cursor = list.BeginTraversal();
    ASSERT_NE(cursor, -1);
    ASSERT_NE(cursor, 0);
    std::vector<void*> seen;
    // The walk ends when GetData gives null, which works because Fill stores no null items.
    for (const void* p; (p = list.GetData(cursor)) != nullptr; list.NextData(cursor))
        seen.push_back(const_cast<void*>(p));
    EXPECT_EQ(seen, Items(list));

    // The forward walk left the cursor past the end, so it has to be placed again before walking
    // back.
    ASSERT_TRUE(list.MoveLast(cursor));
    seen.clear();
    for (const void* p; (p = list.GetData(cursor)) != nullptr; list.PrevData(cursor))
        seen.push_back(const_cast<void*>(p));
    EXPECT_EQ(seen, std::vector<void*>({P(3), P(2), P(1), P(0)}));

    // Past the end, PrevData goes back to the first item, not the last.
    ClearListError();
    // The result is false although the cursor now stands on a valid item; the position changes
    // even on this failure.
    EXPECT_FALSE(list.PrevData(cursor));
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    EXPECT_EQ(list.GetData(cursor), P(0));

    ASSERT_TRUE(list.Move(cursor, 2));
    EXPECT_EQ(list.GetData(cursor), P(2));
    ClearListError();
    EXPECT_FALSE(list.Move(cursor, 4));
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    EXPECT_EQ(list.GetData(cursor), P(2));  // unchanged
    ASSERT_TRUE(list.MoveFirst(cursor));
    EXPECT_EQ(list.GetData(cursor), P(0));
    EXPECT_TRUE(list.EndTraversal(cursor));
}

// The positions form a ring with one extra place past the end. Stepping off the last item returns
// true and lands there; the next step returns false with E_DATA_NOT_FOUND and wraps to the first
// item. A loop must therefore test GetData, since the result of NextData comes one step too late.
TEST(List, OneItemCursorCycle) {
    List list;
    Fill(list, 1);
    const int cursor = list.BeginTraversal();
    EXPECT_EQ(list.GetData(cursor), P(0));
    EXPECT_TRUE(list.NextData(cursor));
    EXPECT_EQ(list.GetData(cursor), nullptr);
    ClearListError();
    EXPECT_FALSE(list.NextData(cursor));
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    EXPECT_EQ(list.GetData(cursor), P(0));
    EXPECT_TRUE(list.EndTraversal(cursor));
}

TEST(List, CursorsOnEmptyList) {
    List list;
    ASSERT_TRUE(list.Construct());
    const int cursor = list.BeginTraversal();
    Error::SetError(Error::E_UNKNOWN);
    EXPECT_EQ(list.GetData(cursor), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_UNKNOWN);  // past the end is not an error
    // With no items there is nowhere to go, yet both moves succeed and leave the cursor past the
    // end.
    EXPECT_TRUE(list.MoveFirst(cursor));
    EXPECT_TRUE(list.MoveLast(cursor));
    EXPECT_EQ(list.GetData(cursor), nullptr);
    ASSERT_TRUE(list.Add(P(1)));
    EXPECT_EQ(list.GetData(cursor), nullptr);  // adding does not move a cursor
    EXPECT_TRUE(list.EndTraversal(cursor));
}

TEST(List, TenCursorsAtMost) {
    List list;
    Fill(list, 3);
    std::vector<int> cursors;
    for (int i = 0; i < 10; ++i) {
        const int c = list.BeginTraversal();
        // ASSERT rather than EXPECT, because the handles are used by position in the steps below.
        ASSERT_GT(c, 0);
        cursors.push_back(c);
    }
    for (size_t i = 0; i < cursors.size(); ++i)
        for (size_t j = i + 1; j < cursors.size(); ++j) EXPECT_NE(cursors[i], cursors[j]);
    ClearListError();
    // The eleventh cursor is refused; the ten open ones stay usable.
    EXPECT_EQ(list.BeginTraversal(), -1);
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY);

    // Each cursor is its own: moving one leaves the others.
    ASSERT_TRUE(list.Move(cursors[4], 2));
    EXPECT_EQ(list.GetData(cursors[3]), P(0));
    EXPECT_EQ(list.GetData(cursors[4]), P(2));

    ASSERT_TRUE(list.EndTraversal(cursors[4]));
    // Ending one cursor makes room for exactly one more, which starts on the first item and not
    // where the ended one stood.
    const int again = list.BeginTraversal();
    EXPECT_GT(again, 0);
    EXPECT_EQ(list.GetData(again), P(0));
    // The ended handle no longer names a cursor, even though its slot is in use again.
    ClearListError();
    EXPECT_EQ(list.GetData(cursors[4]), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // The stale handle must not close the new cursor by mistake; the next check shows that it is
    // still open.
    EXPECT_FALSE(list.EndTraversal(cursors[4]));
    EXPECT_EQ(list.GetData(again), P(0));
    // The stale handle is replaced so that the last loop ends ten live cursors.
    cursors[4] = again;
    for (int c : cursors) EXPECT_TRUE(list.EndTraversal(c));
}

TEST(List, ForeignAndZeroHandlesAreRefused) {
    List list, other;
    Fill(list, 2);
    Fill(other, 2);
    const int mine = list.BeginTraversal();
    // One cursor is open, so the List does have handles to compare with. The last value is built
    // from the live handle and must still be refused.
    for (int bad : {0, -1, 5, 0x7fffffff, mine + 16}) {
        ClearListError();
        EXPECT_FALSE(list.NextData(bad)) << bad;
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG) << bad;
    }
    // A handle from another List whose cursor table is empty.
    ClearListError();
    EXPECT_FALSE(other.MoveFirst(mine));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // A handle from another List that has a cursor open in the same slot: refused, and the
    // other List's cursor does not move.
    const int theirs = other.BeginTraversal();
    ASSERT_NE(theirs, -1);
    // Their cursor is moved to index 1 first, so that a MoveFirst wrongly acting on it would show
    // up as item 0 below.
    ASSERT_TRUE(other.NextData(theirs));
    ClearListError();
    EXPECT_FALSE(other.MoveFirst(mine));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // The same check the other way round: this List must not end a cursor that belongs to the
    // other one.
    EXPECT_FALSE(list.EndTraversal(theirs));
    EXPECT_EQ(other.GetData(theirs), other.Get(1));
    EXPECT_TRUE(other.EndTraversal(theirs));
    EXPECT_TRUE(list.EndTraversal(mine));
}

// A cursor follows its item, not an index. When that item is removed, the cursor goes to the item
// after it, or past the end if there was none.
TEST(List, RemovalMovesCursorsToTheSuccessor) {
    List list;
    Fill(list, 4);
    const int a = list.BeginTraversal();
    const int b = list.BeginTraversal();
    const int c = list.BeginTraversal();
    // Two cursors share item 1, to show that a removal moves every cursor standing on the item and
    // not just the first one found.
    ASSERT_TRUE(list.Move(a, 1));
    ASSERT_TRUE(list.Move(b, 1));
    ASSERT_TRUE(list.Move(c, 3));

    ASSERT_TRUE(list.Remove(P(1)));
    EXPECT_EQ(list.GetData(a), P(2));
    EXPECT_EQ(list.GetData(b), P(2));

    ASSERT_TRUE(list.Remove(2));  // P(3), the last: its cursor goes past the end
    EXPECT_EQ(list.GetData(c), nullptr);

    ASSERT_TRUE(list.Insert(P(5), 1));  // 0 5 2: inserting keeps cursors on their items
    // P(2) has gone from index 1 to index 2, and the cursor has gone with it.
    EXPECT_EQ(list.GetData(a), P(2));

    ASSERT_TRUE(list.Remove(0, 3));  // all, item by item
    EXPECT_EQ(list.GetData(a), nullptr);

    // Removing while walking visits each remaining item once.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(list.Add(P(i)));
    // Cursor a was left past the end and the additions did not move it, so the walk has to place
    // it first.
    ASSERT_TRUE(list.MoveFirst(a));
    std::vector<void*> seen;
    while (const void* p = list.GetData(a)) {
        seen.push_back(const_cast<void*>(p));
        // When P(1) is removed the cursor already stands on P(2). A NextData in this branch would
        // skip P(2), so only the other branch steps on.
        if (p == P(1) || p == P(2)) {
            ASSERT_TRUE(list.Remove(const_cast<void*>(p)));  // the cursor already moved on
        } else {
            list.NextData(a);
        }
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(Items(list), std::vector<void*>({P(0), P(3), P(4)}));
    for (int h : {a, b, c}) EXPECT_TRUE(list.EndTraversal(h));
}

TEST(List, RemoveAllLeavesCursorsOpenPastTheEnd) {
    List list;
    Fill(list, 3);
    const int cursor = list.BeginTraversal();
    // The cursor starts in the middle, so the null below comes from RemoveAll and not from a walk
    // that had ended.
    ASSERT_TRUE(list.Move(cursor, 1));
    EXPECT_TRUE(list.RemoveAll());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetData(cursor), nullptr);
    EXPECT_TRUE(list.RemoveAll());  // already empty
    ASSERT_TRUE(list.Add(P(4)));
    // The handle outlives the items: it needs no new BeginTraversal, only a move onto the new
    // item.
    EXPECT_TRUE(list.MoveFirst(cursor));
    EXPECT_EQ(list.GetData(cursor), P(4));
    EXPECT_TRUE(list.EndTraversal(cursor));
}

TEST(List, LongListWalkIsLinear) {
    // A walk over many items by cursor; by index this would be quadratic.
    List list;
    ASSERT_TRUE(list.Construct());
    // The vector gets its full size before any address is taken, as growing it later could move
    // the ints and leave the List with dead pointers.
    std::vector<int> values(100000);
    for (auto& v : values) ASSERT_TRUE(list.Add(&v));
    const int cursor = list.BeginTraversal();
    size_t n = 0;
    for (const void* p; (p = list.GetData(cursor)) != nullptr; list.NextData(cursor)) {
        // Stops at the first wrong item instead of reporting up to 100000 of them.
        ASSERT_EQ(p, &values[n]);
        ++n;
    }
    EXPECT_EQ(n, values.size());
    list.EndTraversal(cursor);
}

}  // namespace
