#pragma once

// The operation journal: before a move, rename, copy or merge step touches the disk, a record
// {kind, source, target} is appended to a file beside the library database and flushed; once the
// step's rows have committed the record is dropped (the file is emptied when no record is left).
// A start-up replays what a killed process left: the disk is the truth, the rows follow it, and
// no note is left twice or lost.
//
// Records: a byte of type (1 begun, 2 done), the record's number (64 bits), for a begun record the
// kind (a byte) and the two paths (32-bit length and UTF-8 bytes each), then a 32-bit check of the
// record's bytes; little-endian. A torn or damaged record ends the reading.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace FileOps {

class OperationJournal {
public:
    enum class Kind : uint8_t {
        FileCopy = 1,      // a note copied (its rows through fileCopy)
        FileMove = 2,      // a note moved to another folder (fileMove)
        FileRename = 3,    // a note renamed in its folder (fileRenamed)
        FolderMove = 4,    // a folder moved or renamed whole in one rename (folderRenamed)
        FolderCreate = 5,  // a folder made for a copy, merge or move item by item (folderCopy)
        BinStep = 6,     // a note or folder moved into the recycle bin (fileDeleted, folderDeleted)
        BinRestore = 7,  // a bin entry moved back into the library (fileRestored, folderRestored)
        BinEmpty = 8,    // a bin entry removed for good (its rows dropped or retired)
        LibraryMove = 9,  // the whole library moved to another data folder (moveLibrary)
    };

    struct Record {
        uint64_t id = 0;
        Kind kind = Kind::FileCopy;
        std::string source;
        std::string target;
    };

    // What a replay did, for the log and the tests.
    struct ReplayResult {
        int records = 0;            // pending records found
        int rowSteps = 0;           // row steps run for disk steps that had taken place
        int removedTargets = 0;     // unfinished copies removed
        int removedSources = 0;     // moved sources whose rows had committed, removed
        int failed = 0;             // row steps that failed (left for the library refresh)
        std::string libraryFolder;  // a library move finished: the folder the library now is in
    };

    // The journal file itself; the folder must exist before the first append.
    explicit OperationJournal(std::string path);

    // The journal's path beside the database file: "Kavel.journal" in its folder.
    static std::string pathBeside(const std::string& databasePath);

    const std::string& path() const { return m_path; }

    // Appends a begun record and flushes it; its number, or 0 when it could not be written (the
    // operation must not go on then).
    uint64_t append(Kind kind, const std::string& source, const std::string& target);
    // Drops the record once its rows committed; false when the file could not be written.
    bool drop(uint64_t id);

    // The begun records not yet done, in order, read from the file (at most kMaxRecords; paths of
    // at most kMaxPath bytes, or the reading stops there).
    std::vector<Record> pending() const;

    // Brings the disk and the rows to one state for every pending record, then empties the file.
    // Run before anything else reads the library (the start-up, before the folder tree is built).
    ReplayResult replay();

    static constexpr size_t kMaxRecords = 100000;
    static constexpr uint32_t kMaxPath = 4096;
    static constexpr size_t kMaxFileSize = 64u << 20;

private:
    bool writeRecord(const std::string& bytes);
    bool truncate();

    std::string m_path;
    uint64_t m_nextId = 1;
    std::set<uint64_t> m_open;
};

}  // namespace FileOps
