// Every test of this program must leave the object registry as it found it: an entry left behind
// (an object deleted while still counted, or a holder never released) names an address the
// allocator gives out again, and a later test's object at that address is then taken for a
// counted one and deleted under it. The check runs after each test, so the test that leaves the
// entry fails, not the one that happens to be next at that address.
#include <gtest/gtest.h>

#include "_ObjectInstanceManager/ObjectInstanceManager.h"

using namespace Orvi;

namespace {

class ObjectRegistryLeftoverCheck : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        m_counted = ObjectInstanceManager::Count();
        m_queued = ObjectInstanceManager::DeleteReservedCount();
    }
    // Listeners end a test in reverse order, so this runs before the result is printed and a
    // failure here counts against the test that just ran.
    void OnTestEnd(const ::testing::TestInfo&) override {
        EXPECT_EQ(ObjectInstanceManager::Count(), m_counted)
            << "the test left counted objects in the object registry";
        EXPECT_EQ(ObjectInstanceManager::DeleteReservedCount(), m_queued)
            << "the test left objects queued for deletion in the object registry";
    }

    int m_counted = 0;
    int m_queued = 0;
};

[[maybe_unused]] const bool kObjectRegistryLeftoverCheckInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ObjectRegistryLeftoverCheck);
    return true;
}();

}  // namespace
