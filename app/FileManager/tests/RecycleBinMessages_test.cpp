// The file manager's recycle-bin messages over real notes and the real database: delete (1155),
// empty (1159) and restore (1160), the confirmation they show and what they tell the library.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "FileInfo/FileInfo.h"
#include "FileManager/DeleteMessage.h"
#include "FileManager/KVXFileManager.h"
#include "FileManagerTestSupport.h"
#include "RealNotes.h"
#include "RecordingFrame.h"
#include "RowRefresh/RowRefresh.h"

namespace fs = std::filesystem;

namespace {

// The arguments of one confirmation, in the order the prompt receives them.
struct Asked {
    int kind, notes, folders, scriblets;
};

// Each test starts with one two-page note in the Work folder, present on disk and in the database,
// and an empty record of questions and messages.
class RecycleBinMessagesTest : public filemanager_test::NotesLibraryTest {
protected:
    void SetUp() override {
        NotesLibraryTest::SetUp();
        InitDialogGlobals();
        fs::create_directories(trash());
        fs::create_directories(data() + "/Work");
        RowRefresh::refreshFileRecord(data());
        RowRefresh::refreshFileRecord(data() + "/Work");
        note_ = data() + "/Work/n.kvx";
        EXPECT_TRUE(real_notes::WriteNote(cache_, note_, real_notes::Pages(2)));
        RowRefresh::refreshFileRecord(note_);
        manager_ = std::make_unique<CKVXFileManager>();
        // Lets the frame pass relayed messages on to this manager, so that they are handled as
        // well as recorded.
        frame_.fileManager = manager_.get();
        manager_->SetMessagePrompt([this](int id, const QString&) { messages_.push_back(id); });
    }
    void TearDown() override {
        // The manager goes first, while the base fixture's library and the recording frame still
        // exist.
        manager_.reset();
        NotesLibraryTest::TearDown();
    }
    // The list travels as a bare pointer in the last parameter, so it must live until the call
    // returns. Null is passed where no list applies.
    intptr_t Send(int message, intptr_t w, const QStringList* list) {
        return SendKavelMessage(manager_.get(), message, w, reinterpret_cast<intptr_t>(list));
    }
    // Replaces the modal dialog by a fixed answer and notes each question. Without it a delete
    // opens the real box and blocks until somebody closes it.
    void AnswerConfirm(bool ok) {
        manager_->SetConfirmPrompt([this, ok](int kind, int notes, int folders, int scriblets) {
            asked_.push_back({kind, notes, folders, scriblets});
            return ok;
        });
    }

    // Declared before the manager, and so destroyed after it.
    filemanager_test::RecordingFrame frame_;
    std::unique_ptr<CKVXFileManager> manager_;
    std::vector<int> messages_;
    std::vector<Asked> asked_;
    std::string note_;
};

}  // namespace

// Delete on a note shows the dialog with "The selected item will be deleted."; OK moves it.
TEST_F(RecycleBinMessagesTest, DeleteAsksWithTheDialogAndMovesTheNoteToTheBin) {
    QString shown;
    // Has to be queued before the send, which does not return while the dialog is open; the timer
    // fires inside the dialog's own event loop. If another window or none is active, the text
    // stays empty and the comparison below fails.
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<CDeleteMessage*>(QApplication::activeModalWidget());
        if (!box) return;
        shown = box->GetMessageLabel()->text();
        box->GetOkButton()->click();
    });
    const QStringList items{QString::fromStdString(note_)};
    EXPECT_EQ(Send(UM_FM_DELETE, 0, &items), 0);
    EXPECT_EQ(shown, QStringLiteral("The selected item will be deleted."));
    EXPECT_FALSE(fs::exists(note_));
    EXPECT_TRUE(FileInfo::isInTrash(trash() + "/n.kvx"));
    ASSERT_EQ(frame_.Of(1155).size(), 1u);
    EXPECT_EQ(frame_.Of(1155)[0].text, items.front());
}

// Restore puts the note back, recreating its folder; Empty asks and removes it for good.
TEST_F(RecycleBinMessagesTest, RestoreAndEmptyAskAndRefreshTheLibrary) {
    AnswerConfirm(true);
    const QStringList items{QString::fromStdString(note_)};
    Send(UM_FM_DELETE, 0, &items);
    // Works because the delete has just moved out the folder's only file: fs::remove throws on a
    // directory that is not empty.
    fs::remove(data() + "/Work");
    const QStringList binned{QString::fromStdString(trash() + "/n.kvx")};
    Send(UM_FM_RESTORE, 0, &binned);
    // Question 0 was the delete, question 1 the restore.
    ASSERT_EQ(asked_.size(), 2u);
    EXPECT_EQ(asked_[1].kind, CDeleteMessage::kRestore);
    EXPECT_EQ(asked_[1].notes, 1);
    EXPECT_TRUE(fs::exists(note_) && FileInfo::isFileInDb(note_));
    EXPECT_TRUE(FileInfo::isFileInDb(data() + "/Work"));
    EXPECT_EQ(frame_.Of(1358).size(), 1u);
    // One 1155 came from the delete and one from the restore.
    EXPECT_EQ(frame_.Of(1155).size(), 2u);
    // Nothing listed exists: no dialog. Then the whole bin.
    Send(UM_FM_DELETE, 0, &items);
    // The delete before this asks for the third time and moves the note away again. The path
    // listed here is therefore gone from disk, and the count stays at 3.
    Send(UM_FM_EMPTY, 0, &items);
    EXPECT_EQ(asked_.size(), 3u);
    // With 1 and no list the whole bin is meant, which has its own kind of question.
    Send(UM_FM_EMPTY, 1, nullptr);
    ASSERT_EQ(asked_.size(), 4u);
    EXPECT_EQ(asked_[3].kind, CDeleteMessage::kEmptyAll);
    EXPECT_FALSE(fs::exists(trash() + "/n.kvx"));
    EXPECT_FALSE(FileInfo::isInTrash(trash() + "/n.kvx"));
    EXPECT_EQ(frame_.Of(1358).size(), 2u);
}

// Cancel changes nothing and tells nobody.
TEST_F(RecycleBinMessagesTest, CancelChangesNothing) {
    AnswerConfirm(false);
    // The note lies inside the folder listed with it, and still the question counts one folder and
    // one note, not two notes.
    const QStringList items{QString::fromStdString(note_),
                            QString::fromStdString(data() + "/Work")};
    Send(UM_FM_DELETE, 0, &items);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].folders, 1);
    EXPECT_EQ(asked_[0].notes, 1);
    EXPECT_TRUE(fs::exists(note_));
    EXPECT_TRUE(frame_.Of(1155).empty());
}
