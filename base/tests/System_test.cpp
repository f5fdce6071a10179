#include "orvi/System.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs first: nothing has set the values yet in this program.
TEST(System, ValuesStartEmpty) {
    EXPECT_EQ(Orvi::System::GetScreenWidth(), 0);
    EXPECT_EQ(Orvi::System::GetScreenHeight(), 0);
    EXPECT_STREQ(Orvi::System::GetSDKCacheDirectoryPath(), "");
}

TEST(System, ScreenSize) {
    Orvi::System::SetScreenSize(1080, 1920);
    EXPECT_EQ(Orvi::System::GetScreenWidth(), 1080);
    EXPECT_EQ(Orvi::System::GetScreenHeight(), 1920);
}

TEST(System, CachePathUpTo1024Bytes) {
    ASSERT_TRUE(Orvi::System::SetSDKCacheDirectoryPath("/home/u/.cache/Kavel/OrviSDK30"));
    EXPECT_STREQ(Orvi::System::GetSDKCacheDirectoryPath(), "/home/u/.cache/Kavel/OrviSDK30");

    const std::string longest = "/" + std::string(1023, 'a');
    ASSERT_TRUE(Orvi::System::SetSDKCacheDirectoryPath(longest.c_str()));
    EXPECT_EQ(Orvi::System::GetSDKCacheDirectoryPath(), longest);

    ASSERT_TRUE(Orvi::System::SetSDKCacheDirectoryPath("/keep"));
    const std::string tooLong = longest + "b";
    EXPECT_FALSE(Orvi::System::SetSDKCacheDirectoryPath(tooLong.c_str()));
    EXPECT_FALSE(Orvi::System::SetSDKCacheDirectoryPath(nullptr));
    EXPECT_STREQ(Orvi::System::GetSDKCacheDirectoryPath(), "/keep");

    // A shorter path after a longer one leaves nothing of the old text behind.
    ASSERT_TRUE(Orvi::System::SetSDKCacheDirectoryPath(longest.c_str()));
    ASSERT_TRUE(Orvi::System::SetSDKCacheDirectoryPath("/c"));
    EXPECT_STREQ(Orvi::System::GetSDKCacheDirectoryPath(), "/c");
}

}  // namespace
