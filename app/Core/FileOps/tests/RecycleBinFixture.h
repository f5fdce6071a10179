#pragma once

// The recycle bin over the scratch library: a host answering the confirmation, the password
// prompts and the file-exists question from lists, and the checks that every note is once in
// the library or the bin with its rows.

#include <deque>
#include <map>

#include "FileOpsFixture.h"
#include "RecycleBin/RecycleBin.h"

namespace file_ops_test {

struct Confirmation {
    int kind = 0;
    int notes = 0;
    int folders = 0;
    int scriblets = 0;
};

class BinHost : public FileOps::RecycleBinHost {
public:
    Answer askReplace(bool folder, const std::string& name, bool showApplyAll) override {
        questions.push_back({folder, name, showApplyAll});
        if (answers.empty()) return Answer{};
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showMessage(int id, const std::string& text) override {
        messages.push_back(id);
        texts.push_back(text);
    }
    bool isNoteOpen(const std::string& path) override { return openNotes.count(path) > 0; }
    bool hasOpenNoteInFolder(const std::string& folder) override {
        for (const std::string& note : openNotes)
            if (FileInfo::isBelowFolder(note, folder)) return true;
        return false;
    }
    void addIgnorePath(const std::string& path) override { announced.push_back(path); }
    void clearIgnoreList() override { ++clears; }
    bool confirm(int kind, int notes, int folders, int scriblets) override {
        confirmations.push_back({kind, notes, folders, scriblets});
        return confirmAnswer;
    }
    FileOps::PasswordAnswer askPassword(const std::string& path,
                                        const std::string& title) override {
        prompts.push_back(path + "|" + title);
        if (passwords.empty()) return FileOps::PasswordAnswer::Cancel;
        const FileOps::PasswordAnswer answer = passwords.front();
        passwords.pop_front();
        return answer;
    }

    std::deque<Answer> answers;
    std::deque<FileOps::PasswordAnswer> passwords;
    bool confirmAnswer = true;
    std::vector<Question> questions;
    std::vector<Confirmation> confirmations;
    std::vector<std::string> prompts;
    std::vector<int> messages;
    std::vector<std::string> texts;
    std::set<std::string> openNotes;
    std::vector<std::string> announced;
    int clears = 0;
};

class RecycleBinTest : public FileOpsTest {
protected:
    void SetUp() override {
        FileOpsTest::SetUp();
        bin_ = std::make_unique<FileOps::RecycleBin>(binHost_, *journal_);
    }
    void TearDown() override {
        bin_.reset();
        FileOpsTest::TearDown();
    }

    std::string LockedNote(const std::string& path) {
        real_notes::NoteSpec spec = real_notes::Pages(1);
        spec.password = "secret";
        RealNote(path, spec);
        EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kInserted) << path;
        return path;
    }
    static bool InBin(const std::string& path) {
        return FileInfo::isInTrash(path) && std::filesystem::exists(path);
    }
    // Every note below the folder, with its bytes.
    static std::map<std::string, std::string> NotesBelow(const std::string& folder) {
        std::map<std::string, std::string> notes;
        if (!std::filesystem::exists(folder)) return notes;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && FileInfo::isKVXfile(entry.path().string()))
                notes[entry.path().string()] = kavel_test::ReadFile(entry.path().string());
        return notes;
    }

    BinHost binHost_;
    std::unique_ptr<FileOps::RecycleBin> bin_;
};

}  // namespace file_ops_test
