#include "orvi/Handle.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#define KAVEL_TEST_REPLACE_OPERATOR_NEW
#include "kavel_test/AllocationFailure.h"

namespace {

constexpr Orvi::FailSite kSilent{nullptr, 0};

struct Body {
    explicit Body(int n) : values(static_cast<size_t>(n), 7) {}
    std::vector<int> values;
};

TEST(Handle, ConstructsOnceThenRefuses) {
    std::unique_ptr<Body> impl;
    ASSERT_TRUE(ORVI_CONSTRUCT_BODY(impl, kSilent, 3));
    ASSERT_TRUE(impl);
    EXPECT_EQ(impl->values.size(), 3u);
    Body* first = impl.get();
    EXPECT_FALSE(ORVI_CONSTRUCT_BODY(impl, kSilent, 5));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_ALREADY_INIT);
    EXPECT_EQ(impl.get(), first);  // the existing body is kept
}

TEST(Handle, AllocationFailuresAreOutOfMemory) {
    // The body itself cannot be allocated.
    {
        std::unique_ptr<Body> impl;
        kavel_test::FailAllocationOfSize fail(sizeof(Body));
        EXPECT_FALSE(ORVI_CONSTRUCT_BODY(impl, kSilent, 3));
        EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_OUT_OF_MEMORY);
        EXPECT_FALSE(impl);
    }
    // The body's constructor throws bad_alloc (its vector's storage fails); the half-made body
    // is released and nothing escapes.
    {
        std::unique_ptr<Body> impl;
        kavel_test::FailAllocationOfSize fail(1000 * sizeof(int));
        EXPECT_FALSE(ORVI_CONSTRUCT_BODY(impl, kSilent, 1000));
        EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_OUT_OF_MEMORY);
        EXPECT_FALSE(impl);
    }
}

}  // namespace
