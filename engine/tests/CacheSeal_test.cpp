/*
 * Checks the keyed hash and the per-folder key file that the cache seal rests on. The hash is
 * compared with fixed vectors, then CacheKeyOf runs against scratch folders: the first call
 * creates the key file, a later one returns the same bytes, and a file of the wrong size makes it
 * fail. The last test races eight threads on one empty folder and expects a single key.
 */
#include "Canvas/CanvasLayer/CacheSeal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The reference vectors of SipHash-2-4: key 00 01 .. 0f, messages 00 01 .. (n - 1).
TEST(CacheSeal, SipHashMatchesTheReferenceVectors) {
    uint8_t key[16], message[64];
    for (int i = 0; i < 16; ++i) key[i] = uint8_t(i);
    for (int i = 0; i < 64; ++i) message[i] = uint8_t(i);
    const struct {
        size_t length;
        uint64_t hash;
    } cases[] = {{0, 0x726fdb47dd0e0e31ULL}, {15, 0xa129ca6149be45e5ULL}};
    // Length 0 hashes no message bytes at all; 15 is one full 8-byte word plus the longest
    // possible tail of 7.
    for (const auto& c : cases) EXPECT_EQ(Orvi::SipHash24(key, message, c.length), c.hash);
}

TEST(CacheSeal, TheKeyIsMadeOnceAndKeptPrivate) {
    kavel_test::TempDir root;
    uint8_t first[Orvi::kCacheKeyBytes], again[Orvi::kCacheKeyBytes];
    ASSERT_TRUE(Orvi::CacheKeyOf(root.path(), first));
    const fs::path file = fs::path(root.path()) / Orvi::kCacheKeyName;
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::file_size(file), Orvi::kCacheKeyBytes);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode, leaving the permissions: read and write for
    // the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(Orvi::CacheKeyOf(root.path(), again));
    EXPECT_EQ(std::memcmp(first, again, sizeof first), 0);
    // Another root, another key.
    kavel_test::TempDir other;
    ASSERT_TRUE(Orvi::CacheKeyOf(other.path(), again));
    EXPECT_NE(std::memcmp(first, again, sizeof first), 0);
    // A key file of another size is no key: nothing is sealed or accepted with it.
    kavel_test::WriteFile(file, "short");
    EXPECT_FALSE(Orvi::CacheKeyOf(root.path(), again));
    // The refused file must also stay as it was, not be replaced by a fresh key.
    EXPECT_EQ(kavel_test::ReadFile(file), "short");
}

TEST(CacheSeal, MakersAtOnceAgreeOnOneKey) {
    kavel_test::TempDir root;
    constexpr int kMakers = 8;
    // All buffers get their size before a thread starts, so each thread writes through its own
    // data() pointer and nothing reallocates.
    std::vector<std::vector<uint8_t>> keys(kMakers, std::vector<uint8_t>(Orvi::kCacheKeyBytes));
    std::vector<int> made(kMakers);  // one element per thread: no bit packing
    std::vector<std::thread> makers;
    for (int i = 0; i < kMakers; ++i)
        makers.emplace_back([&, i] { made[i] = Orvi::CacheKeyOf(root.path(), keys[i].data()); });
    for (auto& t : makers) t.join();
    for (int i = 0; i < kMakers; ++i) {
        EXPECT_NE(made[i], 0);
        EXPECT_EQ(keys[i], keys[0]);
    }
    // Only the key is left in the folder.
    int files = 0;
    for (auto& e : fs::directory_iterator(fs::path(root.path()))) {
        ++files;
        EXPECT_EQ(e.path().filename(), Orvi::kCacheKeyName);
    }
    EXPECT_EQ(files, 1);
}

}  // namespace
