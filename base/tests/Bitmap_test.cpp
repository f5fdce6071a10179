// The bitmap handle: construction, pixel reads, identity, user data and the shared body's release.
#include "orvi/Bitmap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ImageTestSupport.h"
#include "kavel_test/Text.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Error.h"

namespace {

using Orvi::Bitmap;
using Orvi::Error;

TEST(Bitmap, GetPixelSwapsRedAndBlueByFormat) {
    uint8_t argb[8] = {0x00, 0x00, 0xFF, 0x80, 0x11, 0x22, 0x33, 0x44};
    Bitmap a;
    ASSERT_TRUE(a.Construct(argb, 2, 1, 8, Bitmap::FORMAT_ARGB32, true, false));
    EXPECT_EQ(uint32_t(a.GetPixel(0, 0)), 0x800000FFu);
    EXPECT_EQ(uint32_t(a.GetPixel(1, 0)), 0x44112233u);

    uint8_t eight[4] = {1, 2, 0xAB, 4};
    Bitmap b;
    ASSERT_TRUE(b.Construct(eight, 2, 2, 2, Bitmap::FORMAT_8BIT, true, false));
    EXPECT_EQ(b.GetPixel(0, 1), 0x00AB0000);

    uint8_t sixteen[4] = {0x34, 0x12, 0xCD, 0xAB};
    Bitmap c;
    ASSERT_TRUE(c.Construct(sixteen, 2, 1, 4, Bitmap::FORMAT_16BIT, true, false));
    EXPECT_EQ(c.GetPixel(1, 0), 0x00CDAB00);

    Bitmap d;
    ASSERT_TRUE(d.Construct(argb, 2, 1, 8, Bitmap::Format(9), true, false));
    EXPECT_EQ(d.GetPixel(0, 0), 0);
}

TEST(Bitmap, ConstructOnceAndUnconstructedState) {
    uint8_t px[4] = {};
    Bitmap a;
    EXPECT_EQ(a.GetWidth(), 0);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_EQ(a.Lock(), nullptr);
    EXPECT_EQ(a.GetRefCount(), 0);
    EXPECT_EQ(a.GetType(), 0);
    ASSERT_TRUE(a.Construct(px, 1, 1, 4, Bitmap::FORMAT_ARGB32, false, false));
    EXPECT_FALSE(a.Construct(px, 2, 2, 8, Bitmap::FORMAT_ARGB32, true, false));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    EXPECT_EQ(a.GetWidth(), 1);
    EXPECT_FALSE(a.IsMutable());
    EXPECT_EQ(a.GetBuffer(), px);
    EXPECT_EQ(a.GetRefCount(), 1);
    EXPECT_NE(a.GetId(), 0);
}

TEST(Bitmap, IsSame) {
    uint8_t px[4] = {};
    Bitmap mut, fixed;
    mut.Construct(px, 1, 1, 4, Bitmap::FORMAT_ARGB32, true, false);
    fixed.Construct(px, 1, 1, 4, Bitmap::FORMAT_ARGB32, false, false);
    EXPECT_TRUE(Bitmap::IsSame(nullptr, nullptr));
    EXPECT_FALSE(Bitmap::IsSame(&mut, &mut));
    EXPECT_TRUE(Bitmap::IsSame(&fixed, &fixed));
    EXPECT_FALSE(Bitmap::IsSame(&fixed, nullptr));
    EXPECT_FALSE(Bitmap::IsSame(&fixed, &mut));  // one buffer, two bodies
}

TEST(Bitmap, UserData) {
    uint8_t px[4] = {};
    Bitmap a;
    a.Construct(px, 1, 1, 4, Bitmap::FORMAT_ARGB32, true, false);
    auto key = kavel_test::Str("owner");
    auto other = kavel_test::Str("Owner");
    Orvi::String empty;  // no text: the empty key
    int value = 0;
    EXPECT_EQ(a.GetUserData(key.get()), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    a.SetUserData(key.get(), &value);
    EXPECT_EQ(a.GetUserData(key.get()), &value);
    EXPECT_EQ(a.GetUserData(other.get()), nullptr);
    a.SetUserData(key.get(), nullptr);
    Error::SetError(0);
    EXPECT_EQ(a.GetUserData(key.get()), nullptr);
    EXPECT_EQ(Error::GetError(), 0u);
    a.SetUserData(&empty, &value);
    EXPECT_EQ(a.GetUserData(&empty), &value);
    a.SetUserData(nullptr, &value);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

std::atomic<int> g_released{0};
void CountRelease(void*) {
    g_released++;
}

TEST(Bitmap, SharedBodyIsReleasedOnceByTheLastHandle) {
    // A caller-owned buffer is never freed by the body; a body that owns its buffer frees it.
    uint8_t px[16] = {1, 2, 3, 4};
    Bitmap* source = Orvi::BitmapFactory::CreateBitmap(px, 2, 2, 8, Bitmap::FORMAT_ARGB32, false);
    ASSERT_NE(source, nullptr);
    Bitmap* second = Orvi::BitmapFactory::CreateClone(source);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetRefCount(), 2);
    EXPECT_EQ(second->GetId(), source->GetId());
    EXPECT_TRUE(Bitmap::IsSame(source, second));

    Bitmap::SetReleaseCallback(CountRelease);
    g_released = 0;
    Orvi::BitmapFactory::DestroyBitmap(source);
    EXPECT_EQ(g_released, 0);
    EXPECT_EQ(second->GetBuffer()[0], 1);  // still readable through the other handle
    EXPECT_EQ(second->GetRefCount(), 1);
    Orvi::BitmapFactory::DestroyBitmap(second);
    EXPECT_EQ(g_released, 1);
    Bitmap::SetReleaseCallback(nullptr);

    {
        Bitmap borrowed;
        borrowed.Construct(px, 2, 2, 8, Bitmap::FORMAT_ARGB32, false, false);
    }
    EXPECT_EQ(px[0], 1);  // the caller's buffer is untouched (and not freed: ASan would say)
}

// Handles on one body are made and released on many threads at once.
TEST(Bitmap, ReferenceCountSurvivesThreads) {
    uint8_t px[16] = {};
    Bitmap* root = Orvi::BitmapFactory::CreateBitmap(px, 2, 2, 8, Bitmap::FORMAT_ARGB32, false);
    ASSERT_NE(root, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([root] {
            for (int i = 0; i < 2000; ++i) {
                Bitmap* clone = Orvi::BitmapFactory::CreateClone(root);
                delete clone;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(root->GetRefCount(), 1);
    Orvi::BitmapFactory::DestroyBitmap(root);
}

}  // namespace
