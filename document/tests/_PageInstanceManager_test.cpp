// The page and layer registries: how each reports instances it does not count, page handles and
// their look-up, and deletion through each registry's own callback.
#include <gtest/gtest.h>

#include <vector>

#include "_PageInstanceManager/LayerInstanceManager.h"
#include "_PageInstanceManager/PageInstanceManager.h"
#include "kavel_test/LogCapture.h"
#include "orvi/Error.h"

using namespace Orvi;
using kavel_test::LogCapture;

namespace {

struct FakePageEntry {
    int unused = 0;
};

PageDoc* AsPage(FakePageEntry& f) {
    return reinterpret_cast<PageDoc*>(&f);
}
LayerDoc* AsLayer(FakePageEntry& f) {
    return reinterpret_cast<LayerDoc*>(&f);
}

// The registries are process-wide: a test puts its own callbacks in and the previous ones back.
struct PageRegistryTest : ::testing::Test {
    static inline std::vector<void*> deleted;
    PageInstanceManager::DeleteCallback previousPage = nullptr;
    LayerInstanceManager::DeleteCallback previousLayer = nullptr;
    void SetUp() override {
        deleted.clear();
        previousPage = PageInstanceManager::GetCallback();
        previousLayer = LayerInstanceManager::GetCallback();
        PageInstanceManager::SetCallback([](PageDoc* p) { deleted.push_back(p); });
        LayerInstanceManager::SetCallback([](LayerDoc* l) { deleted.push_back(l); });
    }
    void TearDown() override {
        PageInstanceManager::SetCallback(previousPage);
        LayerInstanceManager::SetCallback(previousLayer);
    }
};

TEST_F(PageRegistryTest, PageWithoutEntryFailsWithoutErrorLine) {
    FakePageEntry page;
    LogCapture capture(5);
    Error::SetError(0);
    EXPECT_FALSE(PageInstanceManager::Release(AsPage(page)));
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    Error::SetError(0);
    EXPECT_FALSE(PageInstanceManager::Release(0x7FFFFFF0));
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    EXPECT_EQ(LogCapture::NativeErrors("[OrviSDK-Model] ", "9"), 0u);
    // Remove does log.
    EXPECT_FALSE(PageInstanceManager::Remove(AsPage(page)));
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    EXPECT_EQ(LogCapture::NativeErrors("[OrviSDK-Model] ", "9"), 1u);
}

TEST_F(PageRegistryTest, FindPageDocOfAnUnknownHandleLogsAndSetsNoCode) {
    FakePageEntry page;
    const int handle = PageInstanceManager::Register(AsPage(page));
    EXPECT_GT(handle, 0);
    EXPECT_EQ(PageInstanceManager::FindPageDoc(handle), AsPage(page));
    LogCapture capture(5);
    Error::SetError(0);
    EXPECT_EQ(PageInstanceManager::FindPageDoc(0x7FFFFFF1), nullptr);
    EXPECT_EQ(Error::GetError(), 0u);
    EXPECT_TRUE(LogCapture::Has("FindPageDoc - Can't find the handle[2147483633]"));
    PageInstanceManager::Unregister(handle);
    EXPECT_EQ(PageInstanceManager::FindPageDoc(handle), nullptr);
}

TEST_F(PageRegistryTest, PageReleasedByHandleIsDeletedAtZero) {
    FakePageEntry page;
    const int handle = PageInstanceManager::Register(AsPage(page));
    PageInstanceManager::Bind(AsPage(page));
    PageInstanceManager::Bind(AsPage(page));
    EXPECT_TRUE(PageInstanceManager::Release(handle));
    EXPECT_TRUE(PageInstanceManager::IsExist(AsPage(page)));
    EXPECT_TRUE(PageInstanceManager::Release(AsPage(page)));
    EXPECT_EQ(deleted, std::vector<void*>{&page});
    PageInstanceManager::Unregister(handle);
}

TEST_F(PageRegistryTest, LayerWithoutEntryFailsAndLeavesTheLastError) {
    FakePageEntry layer;
    Error::SetError(Error::E_INVALID_ARG);
    EXPECT_FALSE(LayerInstanceManager::Release(AsLayer(layer)));
    EXPECT_FALSE(LayerInstanceManager::Remove(AsLayer(layer)));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST_F(PageRegistryTest, LayersAndPagesQueueIndependently) {
    FakePageEntry page, layer;
    PageInstanceManager::Bind(AsPage(page));
    LayerInstanceManager::Bind(AsLayer(layer));
    LayerInstanceManager::Lock();
    EXPECT_TRUE(PageInstanceManager::Release(AsPage(page)));  // the page registry is not locked
    EXPECT_TRUE(LayerInstanceManager::Release(AsLayer(layer)));
    EXPECT_EQ(deleted, std::vector<void*>{&page});
    LayerInstanceManager::Unlock();
    EXPECT_EQ(deleted, (std::vector<void*>{&page, &layer}));
}

}  // namespace
