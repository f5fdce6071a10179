/*
 * Checks the text ids that Orvi::Uuid::Generate writes into an Orvi::String. NewUuid turns one id
 * into a std::string, and the tests on form, uniqueness and forking build on it. Uniqueness is
 * checked by putting ids in a std::set and comparing its size with the number made, so one repeat
 * makes the count fall short.
 */
#include "orvi/Uuid.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "orvi/String.h"

namespace {

// Returns an empty string when the conversion fails, which callers notice by the length or by
// looking for "" in their set.
std::string NewUuid() {
    Orvi::String s;
    if (!s.Construct()) return {};
    Orvi::Uuid::Generate(&s);
    std::string text(static_cast<size_t>(s.GetUTF8Size()), '\0');
    if (!s.GetUTF8(text.data(), static_cast<int>(text.size()))) return {};
    text.pop_back();  // the NUL
    return text;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;  // upper case counts as wrong too
}

TEST(Uuid, TextFormIsVersion1WithMulticastNode) {
    for (int round = 0; round < 50; ++round) {
        const std::string id = NewUuid();
        ASSERT_EQ(id.size(), 36u) << id;
        for (size_t i = 0; i < id.size(); ++i) {
            if (i == 8 || i == 13 || i == 18 || i == 23)
                EXPECT_EQ(id[i], '-') << id;
            else
                EXPECT_GE(HexValue(id[i]), 0) << id << " at " << i;
        }
        EXPECT_EQ(id[14], '1') << id;                  // version 1
        // The mask keeps the top two bits of the digit, so 8, 9, a and b pass: b is 1011, and 1011
        // & 1100 is 1000.
        EXPECT_EQ(HexValue(id[19]) & 0xC, 0x8) << id;  // RFC 4122 variant
        // The node's first octet (digits 24-25) has its multicast bit set: a random node,
        // not the network card's address.
        EXPECT_EQ(HexValue(id[25]) & 1, 1) << id;
    }
}

TEST(Uuid, UniqueAcrossCallsAndThreads) {
    std::set<std::string> seen;
    std::mutex guard;
    constexpr int kThreads = 8, kPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            // Ids gather in a list private to the thread and the lock is taken once at the end, so
            // the threads generate side by side instead of queueing on the mutex.
            std::vector<std::string> mine;
            for (int i = 0; i < kPerThread; ++i) mine.push_back(NewUuid());
            std::lock_guard<std::mutex> lock(guard);
            seen.insert(mine.begin(), mine.end());
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kPerThread; ++i) seen.insert(NewUuid());
    // Eight threads and the main thread make 500 each: 9 * 500 = 4500.
    EXPECT_EQ(seen.size(), size_t{kThreads + 1} * kPerThread);
    EXPECT_EQ(seen.count(""), 0u);
}

TEST(Uuid, ReplacesPreviousTextAndToleratesNull) {
    Orvi::String s;
    ASSERT_TRUE(s.Construct("some earlier text that is longer than a uuid is"));
    Orvi::Uuid::Generate(&s);
    EXPECT_EQ(s.GetLength(), 36);
    Orvi::Uuid::Generate(nullptr);
}

// A child process made while a thread has generated ids goes on with ids of its own, none of
// them one its parent makes.
TEST(Uuid, AForkedChildMakesIdsOfItsOwn) {
    // Made before the fork, so the child inherits a generator that has already been used.
    const std::string before = NewUuid();
    ASSERT_EQ(before.size(), 36u);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    constexpr int kEach = 200;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        for (int i = 0; i < kEach; ++i) {
            const std::string id = NewUuid();
            // The child reports through its exit status and leaves by _exit, so it never runs the
            // parent's remaining tests or exit handlers.
            if (id.size() != 36 || ::write(fds[1], id.data(), id.size()) != 36) ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::set<std::string> seen{before};
    for (int i = 0; i < kEach; ++i) seen.insert(NewUuid());
    char id[36];
    int fromChild = 0;
    // Ends at end of file, which comes only because the parent closed its own write end. Reading
    // before waitpid keeps a child blocked on a full pipe from hanging both.
    while (::read(fds[0], id, sizeof id) == static_cast<ssize_t>(sizeof id)) {
        seen.insert(std::string(id, sizeof id));
        ++fromChild;
    }
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(fromChild, kEach);
    // 200 from each process and the one made before the fork: 401.
    EXPECT_EQ(seen.size(), size_t{2 * kEach + 1});
}

}  // namespace
