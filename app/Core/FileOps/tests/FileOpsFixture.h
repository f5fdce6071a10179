#pragma once

// A scratch library of real notes with rows for the file operations: a host that answers the
// file-exists question from a list and records every message, question and announced path, and
// the operation journal beside the scratch database.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DiskSteps/DiskSteps.h"
#include "FaultPoint/FaultPoint.h"
#include "FileInfo/FileInfo.h"
#include "FileOperation/FileOperation.h"
#include "OperationJournal/OperationJournal.h"
#include "RealNotes.h"
#include "RowRefresh/RowRefresh.h"
#include "kavel_test/Files.h"

namespace file_ops_test {

struct Question {
    bool folder = false;
    std::string name;
    bool showApplyAll = false;
};

// Answers the file-exists question from a list and records every message, question and announced
// path; the base is the host interface of the operation under test.
template <class Base>
class RecordingHostOf : public Base {
public:
    using Answer = typename Base::Answer;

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
    void libraryChanged() override { ++changes; }

    std::deque<Answer> answers;
    std::vector<Question> questions;
    std::vector<int> messages;
    std::vector<std::string> texts;
    std::set<std::string> openNotes;
    std::vector<std::string> announced;
    int clears = 0;
    int changes = 0;
};

using RecordingHost = RecordingHostOf<FileOps::FileOperationHost>;

class FileOpsTest : public real_notes::RealNotesTest {
protected:
    void SetUp() override {
        real_notes::RealNotesTest::SetUp();
        std::filesystem::create_directories(std::filesystem::path(dbPath()).parent_path());
        journal_ = std::make_unique<FileOps::OperationJournal>(
            FileOps::OperationJournal::pathBeside(dbPath()));
        operation_ = std::make_unique<FileOps::FileOperation>(host_, *journal_);
    }
    void TearDown() override {
        FileOps::SetFaultHook(nullptr);
        operation_.reset();
        journal_.reset();
        real_notes::RealNotesTest::TearDown();
    }

    // A real note of one page with its rows.
    std::string NoteWithRows(const std::string& path, int pages = 1) {
        RealNote(path, real_notes::Pages(pages));
        EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kInserted) << path;
        return path;
    }
    std::string FolderWithRow(const std::string& path) {
        std::filesystem::create_directories(path);
        EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kInserted) << path;
        return path;
    }
    static bool HasRow(const std::string& path) { return FileInfo::isFileInDb(path); }
    static int PageRows(const std::string& path) {
        std::vector<PageInfoRecord> pages;
        DbManager::getPageInfoList(path, pages);
        return static_cast<int>(pages.size());
    }

    FileOps::FileOperation::PasteResult Paste(const std::vector<std::string>& items, bool copy,
                                              const std::string& destination) {
        operation_->setCopyList(items, copy);
        return operation_->paste(destination);
    }

    // Every regular file below the data folder, by path.
    std::vector<std::string> FilesOnDisk() const {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data()))
            if (entry.is_regular_file()) files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }
    // Live note and folder rows below the data folder.
    std::vector<std::string> LiveRows() const {
        auto rows = Sql("SELECT path FROM Files WHERE deleted = 0 ORDER BY path");
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [this](const std::string& row) {
                                      return !FileInfo::isBelowFolder(row, data());
                                  }),
                   rows.end());
        return rows;
    }

    RecordingHost host_;
    std::unique_ptr<FileOps::OperationJournal> journal_;
    std::unique_ptr<FileOps::FileOperation> operation_;
};

}  // namespace file_ops_test
