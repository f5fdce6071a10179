#include "orvi/System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using Orvi::System;

// Puts back the values a test changes, so that no test sees another's settings.
class SystemTest : public testing::Test {
protected:
    ~SystemTest() override {
        System::SetScreenSize(width_, height_);
        System::SetSDKCacheDirectoryPath(path_.c_str());
    }

private:
    int width_ = System::GetScreenWidth();
    int height_ = System::GetScreenHeight();
    std::string path_ = System::GetSDKCacheDirectoryPath();
};

// The first values can only be seen in a fresh process: the threadsafe death-test style runs
// this check in a new run of the program, before anything else sets them.
TEST(SystemDeathTest, ValuesStartEmpty) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool empty = System::GetScreenWidth() == 0 && System::GetScreenHeight() == 0 &&
                               System::GetSDKCacheDirectoryPath()[0] == '\0';
            std::_Exit(empty ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(SystemTest, ScreenSize) {
    System::SetScreenSize(1080, 1920);
    EXPECT_EQ(System::GetScreenWidth(), 1080);
    EXPECT_EQ(System::GetScreenHeight(), 1920);
}

TEST_F(SystemTest, CachePathUpTo1024Bytes) {
    ASSERT_TRUE(System::SetSDKCacheDirectoryPath("/home/u/.cache/Kavel/OrviSDK30"));
    EXPECT_STREQ(System::GetSDKCacheDirectoryPath(), "/home/u/.cache/Kavel/OrviSDK30");

    const std::string longest = "/" + std::string(1023, 'a');
    ASSERT_TRUE(System::SetSDKCacheDirectoryPath(longest.c_str()));
    EXPECT_EQ(System::GetSDKCacheDirectoryPath(), longest);

    ASSERT_TRUE(System::SetSDKCacheDirectoryPath("/keep"));
    const std::string tooLong = longest + "b";
    EXPECT_FALSE(System::SetSDKCacheDirectoryPath(tooLong.c_str()));
    EXPECT_FALSE(System::SetSDKCacheDirectoryPath(nullptr));
    EXPECT_STREQ(System::GetSDKCacheDirectoryPath(), "/keep");

    // A shorter path after a longer one leaves nothing of the old text behind.
    ASSERT_TRUE(System::SetSDKCacheDirectoryPath(longest.c_str()));
    ASSERT_TRUE(System::SetSDKCacheDirectoryPath("/c"));
    EXPECT_STREQ(System::GetSDKCacheDirectoryPath(), "/c");
}

}  // namespace
