#include <gtest/gtest.h>

#include <QApplication>
#include <thread>

#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "NoteHelperTestRig.h"

namespace {

using namespace note_test;
using ControlCore::NoteHelper;
using ControlCore::NoteOpenInfo;

class NoteHelperThreadsTest : public NoteTest {};

// Another thread is refused every operation: the document is the opening thread's.
TEST_F(NoteHelperThreadsTest, AnotherThreadIsRefused) {
    WriteNote("thread.kvx", 1);
    NoteHelper helper;
    NoteOpenInfo info = Info("thread.kvx");
    ASSERT_TRUE(helper.construct(&info));
    bool constructed = true, changedSet = false;
    ControlCore::CNoteDocHelper* doc = helper.getNoteDocHelper();
    QString path = "x";
    std::thread other([&] {
        constructed = helper.isConstructed();
        doc = helper.getNoteDocHelper();
        path = helper.getCurrentNoteFullPath();
        helper.setNoteChanged(true);
        helper.destruct();
    });
    other.join();
    changedSet = helper.isNoteChanged();
    EXPECT_FALSE(constructed);
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(path, QString());
    EXPECT_FALSE(changedSet);
    EXPECT_TRUE(helper.isConstructed());
    EXPECT_NE(helper.getNoteDocHelper(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
