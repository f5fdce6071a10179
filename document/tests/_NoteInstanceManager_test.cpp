// The note registry: counting, nested locks and how it reports notes it does not count.
#include <gtest/gtest.h>

#include <vector>

#include "_NoteInstanceManager/NoteInstanceManager.h"
#include "kavel_test/LogCapture.h"
#include "orvi/Error.h"

using namespace Orvi;
using kavel_test::LogCapture;

namespace {

struct FakeNoteEntry {
    int unused = 0;
};

NoteDoc* AsNote(FakeNoteEntry& f) {
    return reinterpret_cast<NoteDoc*>(&f);
}

// The registry is process-wide: a test puts its own callback in and the previous one back.
struct NoteRegistryTest : ::testing::Test {
    static inline std::vector<NoteDoc*> deleted;
    NoteInstanceManager::DeleteCallback previous = nullptr;
    void SetUp() override {
        deleted.clear();
        previous = NoteInstanceManager::GetCallback();
        NoteInstanceManager::SetCallback([](NoteDoc* n) { deleted.push_back(n); });
    }
    void TearDown() override { NoteInstanceManager::SetCallback(previous); }
};

TEST_F(NoteRegistryTest, UnknownNoteFailsWithDataNotFoundLogged) {
    FakeNoteEntry note;
    LogCapture capture(5);
    Error::SetError(0);
    EXPECT_FALSE(NoteInstanceManager::Release(AsNote(note)));
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    EXPECT_EQ(LogCapture::NativeErrors("[OrviSDK-Model] ", "9"), 1u);
}

TEST_F(NoteRegistryTest, NestedLocksDeleteAtTheOutermostUnlock) {
    FakeNoteEntry note;
    NoteInstanceManager::Bind(AsNote(note));
    NoteInstanceManager::Lock();
    NoteInstanceManager::Lock();
    EXPECT_TRUE(NoteInstanceManager::Release(AsNote(note)));
    NoteInstanceManager::Unlock();
    EXPECT_TRUE(deleted.empty());
    NoteInstanceManager::Unlock();
    EXPECT_EQ(deleted, std::vector<NoteDoc*>{AsNote(note)});
    EXPECT_FALSE(NoteInstanceManager::IsExist(AsNote(note)));
}

}  // namespace
