#include "orvi/Handle.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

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

// Reference-counted bodies are kept by a plain pointer; the same preamble makes them.
TEST(Handle, SharedBodiesKeptByPlainPointers) {
    Body* impl = nullptr;
    ASSERT_TRUE(ORVI_CONSTRUCT_BODY(impl, kSilent, 2));
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->values.size(), 2u);
    Body* first = impl;
    EXPECT_FALSE(ORVI_CONSTRUCT_BODY(impl, kSilent, 4));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_ALREADY_INIT);
    EXPECT_EQ(impl, first);
    delete impl;

    impl = nullptr;
    {
        kavel_test::FailAllocationOfSize fail(sizeof(Body));
        EXPECT_FALSE(ORVI_CONSTRUCT_BODY(impl, kSilent, 1));
    }
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_OUT_OF_MEMORY);
    EXPECT_EQ(impl, nullptr);
}

}  // namespace
