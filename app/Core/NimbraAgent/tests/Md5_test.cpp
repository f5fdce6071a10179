#include "Md5/Md5.h"

#include <gtest/gtest.h>

#include <string>

#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"

namespace {

// RFC 1321's test suite.
const struct {
    const char* input;
    const char* digest;
} kSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Test, TheSuiteWhole) {
    for (const auto& c : kSuite) EXPECT_EQ(Md5::ofText(c.input), c.digest) << c.input;
}

TEST(Md5Test, TheSuiteByteByByteAndAfterARestart) {
    for (const auto& c : kSuite) {
        const std::string input = c.input;
        Md5::State state;
        ASSERT_TRUE(state.start());
        ASSERT_TRUE(state.append("garbage", 7));
        ASSERT_TRUE(state.start());  // starting again forgets what was fed
        for (const char byte : input) ASSERT_TRUE(state.append(&byte, 1));
        ASSERT_TRUE(state.append(nullptr, 0));
        Md5::Digest digest{};
        ASSERT_TRUE(state.finish(digest));
        EXPECT_EQ(Md5::toText(digest), c.digest) << input;
        EXPECT_FALSE(state.append("a", 1)) << "a finished state takes nothing until started";
    }
}

TEST(Md5Test, FilesAcrossTheReadPieces) {
    kavel_test::TempDir dir;
    // Lengths around the 64 KiB read piece and the 64-byte block.
    for (const size_t length : {size_t{0}, size_t{63}, size_t{64}, size_t{65535}, size_t{65536},
                                size_t{65537}, size_t{200000}}) {
        std::string bytes(length, '\0');
        for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 31 + 7);
        kavel_test::WriteFile(dir / "f", bytes);
        std::string text;
        ASSERT_TRUE(Md5::ofFile(dir / "f", text)) << length;
        EXPECT_EQ(text, Md5::ofText(bytes)) << length;
    }
    std::string text = "kept";
    EXPECT_FALSE(Md5::ofFile(dir / "missing", text));
    EXPECT_FALSE(Md5::ofFile(dir.path(), text)) << "a folder is no file";
    EXPECT_EQ(text, "kept");
}

}  // namespace
