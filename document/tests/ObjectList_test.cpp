// The typed object list: construction, the checks it adds to Orvi::List, and that it never
// touches the objects it lists.
#include "orvi/ObjectList.h"

#include <gtest/gtest.h>

#include "orvi/Error.h"

using namespace Orvi;

namespace {

// Distinct addresses standing in for objects; the list never dereferences them.
struct Slots {
    // One Slots yields four different addresses. A second Slots object has addresses of its own,
    // which is how the tests below get a pointer that is surely not in the list.
    int storage[4] = {};
    ObjectBase* operator[](int i) { return reinterpret_cast<ObjectBase*>(&storage[i]); }
};

TEST(ObjectListTest, UnconstructedListFailsEveryOperation) {
    ObjectList list;
    Slots o;
    // GetCount answers 0 for an unconstructed list as for an empty one, so only the error code
    // tells them apart. It is cleared first to show that this call set it.
    Error::SetError(0);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_FALSE(list.Add(o[0]));
    EXPECT_EQ(list.Get(0), nullptr);
    EXPECT_EQ(list.GetIndex(o[0]), -1);
    EXPECT_EQ(list.BeginTraversal(), -1);
    EXPECT_FALSE(list.RemoveAll());
}

TEST(ObjectListTest, ConstructionForms) {
    Slots o;
    ObjectList list;
    ASSERT_TRUE(list.Construct());
    Error::SetError(0);
    EXPECT_FALSE(list.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);

    // o[0] is passed twice on purpose: construction from an array keeps duplicates and order, so
    // the count is 3 and index 2 gives o[0] again.
    ObjectBase* items[3] = {o[0], o[1], o[0]};
    ObjectList fromArray;
    ASSERT_TRUE(fromArray.Construct(items, 3));
    EXPECT_EQ(fromArray.GetCount(), 3);
    EXPECT_EQ(fromArray.Get(2), o[0]);
    ObjectList emptyArray;
    ASSERT_TRUE(emptyArray.Construct(items, 0));
    EXPECT_EQ(emptyArray.GetCount(), 0);

    ObjectList copy;
    ASSERT_TRUE(copy.Construct(&fromArray));
    EXPECT_EQ(copy.GetCount(), 3);
    ObjectList unbuilt, fromUnbuilt;
    Error::SetError(0);
    EXPECT_FALSE(fromUnbuilt.Construct(&unbuilt));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(fromUnbuilt.Construct(static_cast<const ObjectList*>(nullptr)));
    EXPECT_TRUE(fromUnbuilt.Construct());  // the failures left it unconstructed
}

TEST(ObjectListTest, EditingAndQueries) {
    Slots o;
    ObjectList list;
    ASSERT_TRUE(list.Construct());
    ASSERT_TRUE(list.Add(o[0]));
    ASSERT_TRUE(list.Add(o[1]));
    ASSERT_TRUE(list.Insert(o[2], 2));  // at the count: appends
    // Inserting at 0 shifts the rest up: o0, o1, o2 becomes o3, o0, o1, o2. Valid indices for Get
    // are then 0 to 3, so Get(4) fails below.
    ASSERT_TRUE(list.Insert(o[3], 0));
    EXPECT_EQ(list.Get(0), o[3]);
    EXPECT_EQ(list.Get(3), o[2]);
    Error::SetError(0);
    EXPECT_FALSE(list.Insert(o[0], -1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(list.Get(4), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);

    Slots other;
    EXPECT_TRUE(list.Remove(other[0]));  // not listed: true, nothing changes
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_TRUE(list.Remove(o[3]));
    EXPECT_EQ(list.GetIndex(o[1]), 1);
    EXPECT_EQ(list.GetIndex(other[0]), -1);
    EXPECT_FALSE(list.IsContained(static_cast<const ObjectBase*>(nullptr)));

    ObjectList part;
    ASSERT_TRUE(part.Construct());
    // An empty list counts as contained in any constructed list. Once it has entries, a single one
    // that is not listed, such as other[1], makes the answer false.
    EXPECT_TRUE(list.IsContained(&part));
    ASSERT_TRUE(part.Add(o[1]));
    EXPECT_TRUE(list.IsContained(&part));
    ASSERT_TRUE(part.Add(other[1]));
    EXPECT_FALSE(list.IsContained(&part));
    // Adding a list appends its entries, not the list itself: 3 + 2 = 5. o[1] is now listed twice.
    ASSERT_TRUE(list.Add(&part));
    EXPECT_EQ(list.GetCount(), 5);
    ObjectList unbuilt;
    EXPECT_FALSE(list.Add(&unbuilt));

    ASSERT_TRUE(list.RemoveAll());
    EXPECT_FALSE(list.Remove(o[0]));  // an empty list refuses
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST(ObjectListTest, TraversalAndCursorLimit) {
    Slots o;
    ObjectList list;
    ASSERT_TRUE(list.Construct());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(list.Add(o[i]));
    const int cursor = list.BeginTraversal();
    ASSERT_NE(cursor, -1);
    int seen = 0;
    // The loop ends because GetData returns null once NextData has moved past the last entry.
    for (ObjectBase* obj = list.GetData(cursor); obj;
         list.NextData(cursor), obj = list.GetData(cursor)) {
        EXPECT_EQ(obj, o[seen]);
        ++seen;
    }
    EXPECT_EQ(seen, 3);
    ASSERT_TRUE(list.MoveLast(cursor));
    EXPECT_EQ(list.GetData(cursor), o[2]);
    EXPECT_FALSE(list.Move(cursor, 3));
    EXPECT_TRUE(list.EndTraversal(cursor));

    // The first cursor was ended above, so all ten places are free here. The eleventh request gets
    // -1 until cursors are given back.
    int cursors[10];
    for (int& c : cursors) ASSERT_NE(c = list.BeginTraversal(), -1);
    EXPECT_EQ(list.BeginTraversal(), -1);
    for (int c : cursors) list.EndTraversal(c);
}

}  // namespace
