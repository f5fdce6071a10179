// Opens the input as the library database and runs a fixed set of reads and writes on it.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "QuietRun.h"
#include "orvi/Log.h"

namespace {}  // namespace

// Runs one input from start to end: it makes a folder, writes the bytes there as the database,
// runs the fixed calls, then closes the connection and clears the path so that the next input
// starts on a file of its own. What the calls return is ignored, so only a crash or a sanitizer
// report counts as a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Failures of the layer are expected here; their log lines would only slow the run.
    Orvi::Log::SetSink([](const char*, int, const char*) {});
    // mkdtemp overwrites the six X in place, so the string must be writable; after the call it
    // holds the real folder name.
    std::string folder = (std::filesystem::temp_directory_path() / "kavel-dbfuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return 0;
    const std::string path = folder + "/Kavel.db";
    // The bytes must be on disk before the layer opens the path. An empty input still makes a
    // file, of zero length.
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    DbManager::setDatabasePath(path);
    DbManager::setScribletFolderPath("/L/Data/Scriblet");

    // The remainders vary the order along with the kind: kind 14 gives 3, 2 and 0. As 11 and 3
    // share no factor, the 33 passes meet each pair of the first two arguments once.
    for (int kind = 0; kind <= 32; ++kind) {
        DbCondition condition;
        DbManager::makeFileListCondition(kind, "/L/Data", condition);
        DbOrder order;
        DbManager::makeFileListOrder(kind % 11, kind % 3, kind % 2, order);
        std::vector<FileRecord> rows;
        DbManager::getFileList(&condition, &order, rows);
        DbManager::getFileCount(&condition);
        FileRecord record;
        DbManager::get(condition, record);
    }
    // The insert comes first so that, where the input's tables accept it, the update and the
    // column reads below have a row to work on.
    FileRecord row;
    row.path = "/L/Data/a.kvx";
    row.name = "a.kvx";
    row.FolderPath = "/L/Data/";
    QuietRun([&] { DbManager::insertFile(row); });
    row.FileSize = 5;
    DbManager::updateFile(row);
    DbManager::updateFileIntColumn(row.path, DbColumn::HasTag, int64_t{1});
    std::string text;
    int64_t number = 0;
    uint8_t flag = 0;
    DbManager::getFileStringColumn(row.path, DbColumn::Name, text);
    DbManager::getFileIntColumn(row.path, DbColumn::ModifiedTime, number);
    DbManager::getFileBoolColumn(row.path, DbColumn::HasTag, flag);
    DbManager::getPathBySyncName("key", text);
    DbManager::getPathByEvernoteNoteId("id", text);
    DbManager::deleteFile(row.path);

    // Page, tag, text and small-table rows.
    std::vector<PageInfoRecord> pages(3);
    for (int i = 0; i < 3; ++i) {
        pages[i].path = row.path;
        pages[i].pageIndex = i;
        pages[i].thumbnailPath = "t" + std::to_string(i);
    }
    QuietRun([&] { DbManager::insertPageInfoList(pages); });
    std::vector<PageInfoRecord> pageRows;
    DbManager::getPageInfoList(row.path, pageRows);
    DbManager::copyPageInfoToTemp(row.path);
    std::vector<std::string> texts;
    DbManager::getStaleThumbnails(row.path, texts, true);
    DbManager::getMonthList(texts, "/L");
    DbManager::getLocationCount("/L");
    DbManager::getRecentPageInfo(row.path);
    TagInfoRecord tag;
    tag.tag = "t";
    tag.path = row.path;
    QuietRun([&] { DbManager::insertTag(tag); });
    DbManager::getFolderTagList(texts, "/L", true);
    DbManager::getLiveTagList(texts, "t");
    std::vector<TagInfoRecord> tags;
    DbManager::getTaggedNoteList(tags, "t", "/L");
    DbManager::deleteTagEverywhere("t");
    // Both _ and % are wildcards of SQL LIKE, so this keyword brings pattern characters into the
    // search.
    const std::string keyword = "a_%";
    std::vector<TextInfoRecord> found;
    DbManager::searchTextInfo(row.path, &keyword, true, found);
    std::vector<DeletedFileRecord> trash;
    DbManager::getDeletedFileList(nullptr, trash);
    std::vector<FileDetailRecord> details;
    DbManager::getDetailItemList(nullptr, details);
    std::string token, user;
    DbManager::getNimbraAuth(token, user);
    DbManager::getNimbraProxy(token, user);
    DbManager::deletePageInfo(row.path);
    DbManager::deleteTempPageInfo(row.path);

    // The connection goes before the folder is removed, while its file still exists.
    DbManager::closeThreadConnection();
    DbManager::setDatabasePath("");
    std::error_code ec;
    // The error code form reports a failed removal without throwing, which would end the whole
    // run.
    std::filesystem::remove_all(folder, ec);
    return 0;
}
