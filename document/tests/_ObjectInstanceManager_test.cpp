// The instance registries' shared rules (counting, deletion through the callback, the deletion
// queue while locked, handles) on fake instances, and the object registry's own reporting.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

#include "_ObjectInstanceManager/InstanceRegistry.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/LogCapture.h"
#include "orvi/Error.h"
#include "orvi/ObjectBase.h"

using namespace Orvi;
using kavel_test::LogCapture;

namespace {

// A fake instance: a container-like node that releases its children when it is deleted.
struct Node {
    std::vector<Node*> children;
};

// The registry under test and the instances its callback deleted, in order.
struct Fixture {
    Doc::InstanceRegistry<Node> registry;
    static inline Fixture* current = nullptr;
    std::vector<Node*> deleted;

    Fixture() {
        current = this;
        registry.SetCallback([](Node* node) {
            current->deleted.push_back(node);
            for (Node* child : node->children) current->registry.Release(child, true);
        });
    }
    ~Fixture() { current = nullptr; }
};

TEST(InstanceRegistryTest, HandlesStartAtOneAndAreNeverGivenTwice) {
    Fixture f;
    Node a, b, c, d;
    EXPECT_EQ(f.registry.Register(&a), 1);
    EXPECT_EQ(f.registry.Register(&b), 2);
    EXPECT_EQ(f.registry.Register(&a), 1);
    f.registry.Unregister(1);
    EXPECT_EQ(f.registry.Find(1), nullptr);
    EXPECT_EQ(f.registry.FindHandle(&a), -1);
    EXPECT_EQ(f.registry.Register(&c), 3);
    EXPECT_EQ(f.registry.Register(&a), 4);  // registered again: a new handle
    EXPECT_EQ(f.registry.Find(3), &c);
    f.registry.Unregister(99);  // never given: nothing happens
    EXPECT_EQ(f.registry.FindHandle(&d), -1);
    // Handles do not count holders.
    EXPECT_FALSE(f.registry.IsExist(&c));
}

TEST(InstanceRegistryTest, ReleaseAtZeroDeletesThroughTheCallback) {
    Fixture f;
    Node a;
    const int before = f.registry.Count();
    f.registry.Bind(&a);
    f.registry.Bind(&a);
    EXPECT_TRUE(f.registry.Release(&a, true));
    EXPECT_TRUE(f.deleted.empty());
    EXPECT_TRUE(f.registry.Release(&a, true));
    EXPECT_EQ(f.deleted, std::vector<Node*>{&a});
    EXPECT_FALSE(f.registry.IsExist(&a));
    EXPECT_EQ(f.registry.Count(), before);
    EXPECT_FALSE(f.registry.Release(&a, true));  // no entry left
}

TEST(InstanceRegistryTest, ReleaseWithoutDeletionKeepsTheEntryAtZero) {
    Fixture f;
    Node a;
    f.registry.Bind(&a);
    EXPECT_TRUE(f.registry.Release(&a, false));
    EXPECT_TRUE(f.registry.IsExist(&a));
    EXPECT_EQ(f.registry.GetCount(&a), 0);
    EXPECT_TRUE(f.registry.Release(&a, false));
    EXPECT_EQ(f.registry.GetCount(&a), -1);
    f.registry.Bind(&a);
    f.registry.Bind(&a);
    EXPECT_EQ(f.registry.GetCount(&a), 1);  // counts on from where it was
    EXPECT_TRUE(f.deleted.empty());
}

TEST(InstanceRegistryTest, LockedReleaseQueuesAndBindTakesBack) {
    Fixture f;
    Node a;
    f.registry.Bind(&a);
    f.registry.Lock();
    EXPECT_TRUE(f.registry.Release(&a, true));
    EXPECT_TRUE(f.deleted.empty());
    EXPECT_FALSE(f.registry.IsExist(&a));
    EXPECT_EQ(f.registry.DeleteReservedCount(), 1);
    f.registry.Bind(&a);  // the new holder takes it back
    EXPECT_EQ(f.registry.GetCount(&a), 1);
    EXPECT_EQ(f.registry.DeleteReservedCount(), 0);
    f.registry.Unlock();
    EXPECT_TRUE(f.deleted.empty());
    EXPECT_TRUE(f.registry.IsExist(&a));
}

TEST(InstanceRegistryTest, UnlockDeletesWhatIsStillQueued) {
    Fixture f;
    Node a, b;
    f.registry.Bind(&a);
    f.registry.Bind(&b);
    f.registry.Bind(&b);
    f.registry.Bind(&b);
    f.registry.Lock();
    f.registry.Release(&a, true);
    EXPECT_TRUE(f.registry.Remove(&b));  // whatever its count
    EXPECT_EQ(f.registry.DeleteReservedCount(), 2);
    f.registry.Unlock();
    EXPECT_EQ(f.deleted, (std::vector<Node*>{&a, &b}));
    EXPECT_EQ(f.registry.DeleteReservedCount(), 0);
    EXPECT_FALSE(f.registry.IsLocked());
}

TEST(InstanceRegistryTest, RemoveDeletesAtOnceWhenUnlocked) {
    Fixture f;
    Node a;
    for (int i = 0; i < 3; ++i) f.registry.Bind(&a);
    EXPECT_TRUE(f.registry.Remove(&a));
    EXPECT_EQ(f.deleted, std::vector<Node*>{&a});
    EXPECT_FALSE(f.registry.Remove(&a));
}

TEST(InstanceRegistryTest, ChildrenQueuedDuringUnlockAreDeletedInTheSameWalk) {
    Fixture f;
    Node child, container;
    container.children = {&child};
    f.registry.Bind(&child);
    f.registry.Bind(&container);
    f.registry.Lock();
    f.registry.Release(&container, true);
    f.registry.Unlock();
    EXPECT_EQ(f.deleted, (std::vector<Node*>{&container, &child}));
    EXPECT_EQ(f.registry.DeleteReservedCount(), 0);
    EXPECT_EQ(f.registry.Count(), 0);
}

TEST(InstanceRegistryTest, NestedLocksFlushOnlyAtTheOutermostUnlock) {
    Fixture f;
    Node a, b;
    f.registry.Bind(&a);
    f.registry.Bind(&b);
    f.registry.Lock();  // an outer caller moving a
    f.registry.Release(&a, true);
    f.registry.Lock();  // an inner operation
    f.registry.Release(&b, true);
    f.registry.Unlock();
    // The inner Unlock must not delete a, which the outer caller is about to bind again.
    EXPECT_TRUE(f.deleted.empty());
    EXPECT_TRUE(f.registry.IsLocked());
    f.registry.Bind(&a);
    f.registry.Unlock();
    EXPECT_EQ(f.deleted, std::vector<Node*>{&b});
    EXPECT_FALSE(f.registry.IsLocked());
    EXPECT_TRUE(f.registry.IsExist(&a));
    f.registry.Unlock();  // an Unlock too many changes nothing
    EXPECT_FALSE(f.registry.IsLocked());
}

TEST(InstanceRegistryTest, ClearDeletesCountedInstancesAndLeavesTheQueue) {
    Fixture f;
    Node child, container, queued;
    container.children = {&child};
    f.registry.Bind(&child);
    f.registry.Bind(&container);
    f.registry.Bind(&container);
    f.registry.Bind(&queued);
    f.registry.Lock();
    f.registry.Release(&queued, true);
    f.registry.Clear();
    // Each counted instance once; the container's release of its child finds no entry.
    EXPECT_EQ(f.deleted.size(), 2u);
    EXPECT_EQ(f.registry.Count(), 0);
    EXPECT_EQ(f.registry.DeleteReservedCount(), 1);
    f.registry.Unlock();
    EXPECT_EQ(f.deleted.back(), &queued);
}

TEST(InstanceRegistryTest, WithoutCallbackInstancesLeaveUndeleted) {
    Doc::InstanceRegistry<Node> registry;
    Node a;
    registry.Bind(&a);
    registry.Lock();
    EXPECT_TRUE(registry.Release(&a, true));
    registry.Unlock();
    EXPECT_EQ(registry.DeleteReservedCount(), 0);
    EXPECT_FALSE(registry.IsExist(&a));
}

// A hold that runs out of memory changes nothing: a queued instance stays queued (and is deleted
// at the unlock, not leaked), and a list is held all or none, every allocation failing in turn.
TEST(InstanceRegistryTest, AHoldWithoutMemoryChangesNothing) {
    Fixture f;
    Node queued;
    f.registry.Bind(&queued);
    f.registry.Lock();
    f.registry.Release(&queued, true);
    {
        kavel_test::FailAllocations fail;
        EXPECT_FALSE(f.registry.Bind(&queued));
    }
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY);
    EXPECT_FALSE(f.registry.IsExist(&queued));
    EXPECT_EQ(f.registry.DeleteReservedCount(), 1);
    f.registry.Unlock();
    EXPECT_EQ(f.deleted, std::vector<Node*>{&queued});

    bool held = false;
    for (size_t n = 1; n < 100 && !held; ++n) {
        SCOPED_TRACE(n);
        Fixture g;
        Node counted, taken, fresh;
        ASSERT_TRUE(g.registry.Bind(&counted));
        ASSERT_TRUE(g.registry.Bind(&taken));
        g.registry.Lock();
        g.registry.Release(&taken, true);
        // Listed twice: two holds, or none.
        Node* const list[] = {&counted, &taken, &fresh, &fresh};
        bool ranOut = false;
        {
            kavel_test::FailAllocationNumber fail(n);
            held = g.registry.BindAll(list, 4);
            ranOut = fail.Failed();
        }
        EXPECT_EQ(held, !ranOut);
        EXPECT_EQ(g.registry.GetCount(&counted), held ? 2 : 1);
        EXPECT_EQ(g.registry.GetCount(&taken), held ? 1 : INT_MIN);
        EXPECT_EQ(g.registry.GetCount(&fresh), held ? 2 : INT_MIN);
        EXPECT_EQ(g.registry.DeleteReservedCount(), held ? 0 : 1);
        g.registry.Unlock();
        EXPECT_EQ(g.deleted, held ? std::vector<Node*>{} : std::vector<Node*>{&taken});
    }
    EXPECT_TRUE(held);
}

TEST(InstanceRegistryTest, ConcurrentHoldersCountExactly) {
    Fixture f;
    Node a;
    f.registry.Bind(&a);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                f.registry.Bind(&a);
                f.registry.Register(&a);
                f.registry.Release(&a, true);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(f.registry.GetCount(&a), 1);
    EXPECT_TRUE(f.deleted.empty());
}

// The object registry's own reporting, on real objects: their class deletes them through the
// registry's callback, and each records its deletion.
class Tracked : public ObjectBase {
public:
    explicit Tracked(std::vector<Tracked*>* log) : m_log(log) {}
    ~Tracked() override { m_log->push_back(this); }
    bool Construct() { return ObjectBase::Construct(TYPE_IMAGE); }

private:
    std::vector<Tracked*>* m_log;
};

struct ObjectRegistryTest : ::testing::Test {
    std::vector<Tracked*> deleted;
    Tracked* Make() {
        auto* o = new Tracked(&deleted);
        EXPECT_TRUE(o->Construct());
        return o;
    }
};

TEST_F(ObjectRegistryTest, HandlesAreConsecutiveAndFound) {
    Tracked* a = Make();
    Tracked* b = Make();
    const int first = a->GetRuntimeHandle();
    EXPECT_GT(first, 0);
    EXPECT_EQ(b->GetRuntimeHandle(), first + 1);
    EXPECT_EQ(ObjectInstanceManager::Register(a), first);
    EXPECT_EQ(ObjectInstanceManager::FindObjectBase(first + 1), b);
    EXPECT_EQ(ObjectInstanceManager::FindObjectHandle(a), first);
    delete a;  // unregisters its handle
    Tracked* c = Make();
    EXPECT_EQ(c->GetRuntimeHandle(), first + 2);
    EXPECT_EQ(ObjectInstanceManager::FindObjectBase(first), nullptr);
    delete b;
    delete c;
    EXPECT_EQ(ObjectInstanceManager::FindObjectBase(first + 1), nullptr);
}

TEST_F(ObjectRegistryTest, ReleaseByHandleDeletesAtZero) {
    Tracked* a = Make();
    const int handle = a->GetRuntimeHandle();
    ASSERT_TRUE(ObjectInstanceManager::Bind(a));
    ASSERT_TRUE(ObjectInstanceManager::Bind(a));
    EXPECT_TRUE(ObjectInstanceManager::Release(a, false));
    EXPECT_TRUE(deleted.empty());
    EXPECT_TRUE(ObjectInstanceManager::Release(handle));
    EXPECT_EQ(deleted, std::vector<Tracked*>{a});
    EXPECT_EQ(ObjectInstanceManager::FindObjectBase(handle), nullptr);
}

TEST_F(ObjectRegistryTest, UnknownObjectsAndHandlesFailWithDataNotFound) {
    Tracked* a = Make();
    LogCapture capture(5);
    struct Case {
        const char* what;
        bool (*call)(ObjectBase*);
    } cases[] = {
        {"release", [](ObjectBase* o) { return ObjectInstanceManager::Release(o, true); }},
        {"release kept", [](ObjectBase* o) { return ObjectInstanceManager::Release(o, false); }},
        {"remove", [](ObjectBase* o) { return ObjectInstanceManager::Remove(o); }},
        {"handle", [](ObjectBase*) { return ObjectInstanceManager::Release(0x7FFFFFF0); }},
    };
    for (const auto& c : cases) {
        Error::SetError(0);
        EXPECT_FALSE(c.call(a)) << c.what;
        EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND) << c.what;
    }
    EXPECT_EQ(LogCapture::NativeErrors("[OrviSDK-Model] ", "9"), 4u);
    EXPECT_TRUE(deleted.empty());
    delete a;
}

// An object its owner deletes itself, after a holder let go without deleting it or while a holder
// still counts it, takes its entry with it: a later object at the same address is not counted.
TEST_F(ObjectRegistryTest, AnObjectDeletedByItsOwnerLeavesNoEntry) {
    const int before = ObjectInstanceManager::Count();
    Tracked* released = Make();
    ASSERT_TRUE(ObjectInstanceManager::Bind(released));
    ASSERT_TRUE(ObjectInstanceManager::Release(released, false));
    delete released;
    EXPECT_EQ(ObjectInstanceManager::Count(), before);
    Tracked* held = Make();
    ASSERT_TRUE(ObjectInstanceManager::Bind(held));
    delete held;
    EXPECT_EQ(ObjectInstanceManager::Count(), before);
    for (int i = 0; i < 4; ++i) {
        Tracked* next = Make();
        EXPECT_FALSE(ObjectInstanceManager::IsExist(next)) << i;
        delete next;
    }
    EXPECT_EQ(deleted.size(), 6u);
}

TEST_F(ObjectRegistryTest, ScopedLockDefersDeletionAndBindTakesBack) {
    Tracked* a = Make();
    Tracked* b = Make();
    ASSERT_TRUE(ObjectInstanceManager::Bind(a));
    ASSERT_TRUE(ObjectInstanceManager::Bind(b));
    const int reserved = ObjectInstanceManager::DeleteReservedCount();
    {
        ObjectInstanceManagerLock outer;
        ObjectInstanceManager::Release(a, true);
        {
            ObjectInstanceManagerLock inner;
            ObjectInstanceManager::Release(b, true);
        }
        EXPECT_TRUE(deleted.empty());  // the inner unlock deletes nothing
        EXPECT_EQ(ObjectInstanceManager::DeleteReservedCount(), reserved + 2);
        EXPECT_FALSE(ObjectInstanceManager::IsExist(a));
        ASSERT_TRUE(ObjectInstanceManager::Bind(b));  // b moves to a new holder
    }
    EXPECT_EQ(deleted, std::vector<Tracked*>{a});
    EXPECT_TRUE(ObjectInstanceManager::IsExist(b));
    EXPECT_TRUE(ObjectInstanceManager::Remove(b));
    EXPECT_EQ(deleted, (std::vector<Tracked*>{a, b}));
}

}  // namespace
