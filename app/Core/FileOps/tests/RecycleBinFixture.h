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

class BinHost : public RecordingHostOf<FileOps::RecycleBinHost> {
public:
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

    std::deque<FileOps::PasswordAnswer> passwords;
    bool confirmAnswer = true;
    std::vector<Confirmation> confirmations;
    std::vector<std::string> prompts;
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
