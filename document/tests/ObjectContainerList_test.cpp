// The typed container list: construction, range checks of removal and copying.
#include "orvi/ObjectContainerList.h"

#include <gtest/gtest.h>

#include <vector>

#include "orvi/Error.h"

using namespace Orvi;

namespace {

// The list never looks at its entries, so fake addresses stand in for containers.
ObjectContainer* Fake(intptr_t n) {
    // The factor of 16 keeps the addresses distinct, so Fake(2) is address 32. Start from 1:
    // Fake(0) would be null, which the walk in Entries takes for the end of the list.
    return reinterpret_cast<ObjectContainer*>(n * 16);
}

// Walks with a cursor until GetData gives null. A null entry would therefore cut the result short,
// so use this only on lists without one.
std::vector<ObjectContainer*> Entries(const ObjectContainerList& list) {
    std::vector<ObjectContainer*> out;
    const int cursor = list.BeginTraversal();
    for (ObjectContainer* c; (c = list.GetData(cursor)) != nullptr; list.NextData(cursor))
        out.push_back(c);
    list.EndTraversal(cursor);
    return out;
}

TEST(ObjectContainerListTest, ConstructTwiceKeepsTheEntries) {
    ObjectContainerList list;
    ASSERT_TRUE(list.Construct());
    ASSERT_TRUE(list.Add(Fake(1)));
    // Cleared first, so that the code checked below can only come from the second Construct.
    Error::SetError(0);
    EXPECT_FALSE(list.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(ObjectContainerListTest, CopyingConstructNeedsAConstructedList) {
    ObjectContainerList never, copy;
    Error::SetError(0);
    EXPECT_FALSE(copy.Construct(&never));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(copy.Construct(static_cast<const ObjectContainerList*>(nullptr)));
    EXPECT_EQ(copy.GetCount(), 0);  // still unconstructed
    // The error code is what tells this 0 from the count of an empty list.
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);

    ObjectContainer* items[] = {Fake(1), Fake(2), Fake(3)};
    ObjectContainerList source;
    ASSERT_TRUE(source.Construct(items, 3));
    // The two refused attempts left copy unconstructed. Had either half built it, this call would
    // fail as a second construction.
    ASSERT_TRUE(copy.Construct(&source));
    EXPECT_EQ(Entries(copy), Entries(source));
    ASSERT_TRUE(source.RemoveAll());
    EXPECT_EQ(copy.GetCount(), 3);  // a list of its own
}

TEST(ObjectContainerListTest, ArrayOfNoneIsAnEmptyList) {
    ObjectContainerList list;
    ASSERT_TRUE(list.Construct(nullptr, 0));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.Get(0), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
}

TEST(ObjectContainerListTest, RemovalRangeChecks) {
    ObjectContainer* items[] = {Fake(1), Fake(2), Fake(3)};
    struct Case {
        int index, count;
        bool ok;
        std::vector<ObjectContainer*> left;
        // Expected even where ok is true: {2, 2} removes the one entry there is and returns true,
        // yet leaves E_OUT_OF_RANGE. {1, 5} also runs past the end but is refused whole.
        uint32_t error;
    } cases[] = {
        {3, 1, false, {Fake(1), Fake(2), Fake(3)}, Error::E_OUT_OF_RANGE},
        {1, 5, false, {Fake(1), Fake(2), Fake(3)}, Error::E_OUT_OF_RANGE},
        {-1, 1, false, {Fake(1), Fake(2), Fake(3)}, Error::E_OUT_OF_RANGE},
        {2, 2, true, {Fake(1), Fake(2)}, Error::E_OUT_OF_RANGE},  // stops at the end
        {0, 3, true, {}, 0},
        {1, 0, true, {Fake(1), Fake(2), Fake(3)}, 0},
    };
    for (const auto& c : cases) {
        ObjectContainerList list;
        ASSERT_TRUE(list.Construct(items, 3));
        Error::SetError(0);
        EXPECT_EQ(list.Remove(c.index, c.count), c.ok) << c.index << "," << c.count;
        // This walk runs between Remove and the error check, so the rows expecting 0 also need the
        // traversal to leave the error code alone.
        EXPECT_EQ(Entries(list), c.left) << c.index << "," << c.count;
        EXPECT_EQ(Error::GetError(), c.error) << c.index << "," << c.count;
    }
    ObjectContainerList list;
    ASSERT_TRUE(list.Construct(items, 3));
    EXPECT_FALSE(list.Remove(3));
    EXPECT_EQ(list.GetCount(), 3);
    ASSERT_TRUE(list.Remove(1));
    EXPECT_EQ(Entries(list), (std::vector<ObjectContainer*>{Fake(1), Fake(3)}));
}

TEST(ObjectContainerListTest, UnconstructedListFailsEveryOperation) {
    ObjectContainerList list;
    Error::SetError(0);
    EXPECT_EQ(list.GetIndex(Fake(1)), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_FALSE(list.Add(Fake(1)));
    EXPECT_EQ(list.BeginTraversal(), -1);
    // A count of zero succeeds on a constructed list, as the {1, 0} row above shows, but the state
    // is still checked here.
    EXPECT_FALSE(list.Remove(0, 0));
}

TEST(ObjectContainerListTest, ElementOperationsForward) {
    ObjectContainerList list, other;
    ASSERT_TRUE(list.Construct());
    ASSERT_TRUE(other.Construct());
    ASSERT_TRUE(list.Add(Fake(1)));
    // Null is a valid entry and is counted. The cast picks the overload for a single container.
    ASSERT_TRUE(list.Add(static_cast<ObjectContainer*>(nullptr)));
    ASSERT_TRUE(list.Insert(Fake(2), 0));
    ASSERT_TRUE(other.Add(Fake(2)));
    EXPECT_TRUE(list.IsContained(&other));
    // Appends the entries of other one after another: 2, 1, null becomes 2, 1, null, 2.
    ASSERT_TRUE(list.Add(&other));
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetIndex(Fake(1)), 1);
    EXPECT_TRUE(list.Remove(Fake(9)));  // not listed
    ASSERT_TRUE(list.Remove(Fake(2)));  // the first one
    // The list is now 1, null, 2, so the second Fake(2) has moved from index 3 to 2.
    EXPECT_EQ(list.GetIndex(Fake(2)), 2);
    EXPECT_FALSE(list.IsContained(static_cast<const ObjectContainerList*>(nullptr)));
}

}  // namespace
