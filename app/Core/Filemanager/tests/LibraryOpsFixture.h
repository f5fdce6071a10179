#pragma once

// A scratch library of real folders and files for the row operations: program places in the
// test's folder, a note reader that answers with hand-built note contents, a thumbnailer that
// writes a small PNG, and snapshots of every row table and of the thumbnail folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "LibraryDbFixture.h"
#include "NoteReader/NoteReader.h"
#include "PageThumbnailer/PageThumbnailer.h"
#include "SQLiteDBHelper/SQLiteDBHelper.h"
#include "kavel_test/Files.h"
#include "orvi/Error.h"

namespace library_ops {

// Answers with the contents registered for a path; anything else cannot be read.
class FakeNoteReader : public NoteReader {
public:
    bool read(const std::string& path, const std::string*, NoteContent& content) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++reads_;
        auto it = notes_.find(path);
        if (it == notes_.end()) return false;
        content = it->second;
        if (content.isLocked) content.pages.clear();
        return true;
    }
    void set(const std::string& path, const NoteContent& content) {
        std::lock_guard<std::mutex> lock(mutex_);
        notes_[path] = content;
    }
    void erase(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        notes_.erase(path);
    }
    int reads() const { return reads_; }

private:
    std::mutex mutex_;
    std::map<std::string, NoteContent> notes_;
    std::atomic<int> reads_{0};
};

// The bytes of a 1 x 1 PNG picture.
inline std::string TinyPng() {
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99,
        0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    return std::string(reinterpret_cast<const char*>(kPng), sizeof kPng);
}

// Writes a small PNG (with the page in its text so copies can be told apart) for each capture.
class PngThumbnailer : public PageThumbnailer {
public:
    bool savePageThumbnail(const std::string& notePath, int32_t pageIndex, double scale,
                           const std::string& pngPath) override {
        ++captures;
        lastScale = scale;
        if (onCapture) onCapture(pageIndex);
        kavel_test::WriteFile(pngPath, TinyPng() + notePath + "#" + std::to_string(pageIndex));
        return true;
    }
    int savePageThumbnails(const std::string& notePath, const std::vector<Page>& pages,
                           double scale) override {
        ++batches;
        batchPages.push_back(pages.size());
        return PageThumbnailer::savePageThumbnails(notePath, pages, scale);
    }
    std::atomic<int> captures{0};
    // The batches asked for (a batch reads the note once) and the pages of each.
    std::atomic<int> batches{0};
    std::vector<size_t> batchPages;
    double lastScale = 0.0;
    std::function<void(int32_t)> onCapture;
};

// A note's content with pages: page i has id "id-i", edited at base + i seconds, texts as given.
inline NoteContent MakeContent(int pages, int64_t baseSeconds = 1'400'000'000,
                               std::vector<std::string> texts = {"hello"}) {
    NoteContent c;
    c.pageCount = pages;
    for (int i = 0; i < pages; ++i) {
        NotePageContent& p = c.pages.emplace_back();
        p.pageId = "id-" + std::to_string(i);
        p.lastEditedTime = (baseSeconds + i) * 1000000;
        p.texts = texts;
    }
    return c;
}

class LibraryOpsTest : public LibraryDbTest {
protected:
    void SetUp() override {
        LibraryDbTest::SetUp();
        paths_.dataRoot = dir() / "Data";
        paths_.trashFolder = dir() / "Trash";
        paths_.scribletFolder = paths_.dataRoot + "/Scriblet";
        paths_.thumbnailCache = dir() / "thumbs";
        paths_.cacheFolder = dir() / "cache";
        for (const std::string& folder :
             {paths_.dataRoot, paths_.trashFolder, paths_.scribletFolder, paths_.thumbnailCache})
            std::filesystem::create_directories(folder);
        setProgramPaths(paths_);
        setNoteReader(&reader_);
        setPageThumbnailer(&thumbnailer_);
    }
    void TearDown() override {
        setPageThumbnailer(nullptr);
        setNoteReader(nullptr);
        setProgramPaths(ProgramPaths::defaults());
        LibraryDbTest::TearDown();
    }

    const std::string& data() const { return paths_.dataRoot; }
    const std::string& trash() const { return paths_.trashFolder; }
    const std::string& thumbs() const { return paths_.thumbnailCache; }

    // A note file on disk with the content the reader gives for it.
    std::string Note(const std::string& path, const NoteContent& content) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        kavel_test::WriteFile(path, "note bytes of " + path);
        reader_.set(path, content);
        return path;
    }
    std::string Folder(const std::string& path) {
        std::filesystem::create_directories(path);
        return path;
    }

    // Every row of the row tables, sorted, with text ids left out (they are new on each copy).
    std::vector<std::string> Rows() const {
        std::vector<std::string> all;
        for (const char* sql : {"SELECT 'F', * FROM Files", "SELECT 'D', * FROM DeletedFiles",
                                "SELECT 'P', * FROM PageInfo",
                                "SELECT 'X', TextInfoID, text, path, pageIndex FROM TextInfo",
                                "SELECT 'T', * FROM TagInfo"}) {
            auto rows = Sql(sql);
            all.insert(all.end(), rows.begin(), rows.end());
        }
        std::sort(all.begin(), all.end());
        return all;
    }
    // The files of the thumbnail folder with their contents.
    std::map<std::string, std::string> Thumbs() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(thumbs()))
            files[entry.path().string()] = kavel_test::ReadFile(entry.path().string());
        return files;
    }
    std::vector<PageInfoRecord> Pages(const std::string& path) const {
        std::vector<PageInfoRecord> pages;
        DbManager::getPageInfoList(path, pages);
        return pages;
    }
    static bool Live(const std::string& path, FileRecord& row) {
        DbCondition condition;
        DbManager::makeFileListCondition(6, path, condition);
        return DbManager::get(condition, row);
    }
    static bool AnyRow(const std::string& path, FileRecord& row) {
        DbCondition condition;
        DbManager::makeFileListCondition(7, path, condition);
        return DbManager::get(condition, row);
    }
    int Count(const std::string& sql) const { return std::stoi(Sql(sql).at(0)); }

    // Runs the operation with its 1st, 2nd, ... statement failing until it runs without meeting
    // the failure; every failed run must answer 0 with the last error set and leave the rows and
    // the thumbnail folder as they were. Gives the result of the run that completed.
    template <class Op>
    int ExpectEveryStatementFailureLeavesRows(Op op) {
        const auto rowsBefore = Rows();
        const auto thumbsBefore = Thumbs();
        for (int n = 1; n < 2000; ++n) {
            Orvi::Error::SetError(0);
            SQLiteDBHelper::failNthStatement(n);
            const int result = op();
            const bool fired = SQLiteDBHelper::statementsBeforeFailure() == 0;
            SQLiteDBHelper::failNthStatement(0);
            if (!fired) return result;
            SCOPED_TRACE("statement " + std::to_string(n) + " failing");
            EXPECT_EQ(result, 0);
            EXPECT_NE(Orvi::Error::GetError(), 0u);
            EXPECT_EQ(Rows(), rowsBefore);
            EXPECT_EQ(Thumbs(), thumbsBefore);
            if (::testing::Test::HasFailure()) return -1;
        }
        ADD_FAILURE() << "the operation never completed";
        return -1;
    }

    FakeNoteReader reader_;
    PngThumbnailer thumbnailer_;
    ProgramPaths paths_;
};

}  // namespace library_ops
