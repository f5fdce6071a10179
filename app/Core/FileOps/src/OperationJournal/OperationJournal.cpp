/*
 * Keeps a file of operations under way so that one cut short can be settled later. append writes a
 * record to disk before the operation starts and drop marks it finished; m_open holds the ids in
 * between. pending reads the file back and returns the records without a finish mark, and replay
 * compares each with disk and rows, newest first, then empties the file. Replay belongs before the
 * first append, because a drop that leaves m_open empty clears the whole file, including records
 * from an earlier run.
 */
#include "OperationJournal/OperationJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "BinReplay.h"
#include "DiskSteps/DiskSteps.h"
#include "FaultPoint/FaultPoint.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "OperationJournal/LibraryMove.h"
#include "RowRefresh/RowRefresh.h"
#include "orvi/ByteReader.h"
#include "orvi/Log.h"
#include "orvi/UniqueFd.h"

namespace FileOps {

namespace {

constexpr const char* kLogPrefix = "[CORE] ";
constexpr uint8_t kBegun = 1;
constexpr uint8_t kDone = 2;
constexpr const char* kJournalName = "Kavel.journal";

// FNV-1a over the bytes, meant to reveal a torn or damaged record. The unsigned char keeps bytes
// above 127 from being sign-extended, and the multiplication is meant to wrap at 32 bits.
uint32_t Check(const std::string& bytes) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// Lowest byte first, whatever the machine: 0x01020304 is written as 04 03 02 01.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The length goes in front and no terminator follows, so a path may hold any byte. The cast loses
// nothing because append has already refused texts above kMaxPath.
void PutText(std::string& out, const std::string& text) {
    PutU32(out, static_cast<uint32_t>(text.size()));
    out += text;
}

bool ReadText(Orvi::ByteReader& in, std::string& text) {
    uint32_t size = 0;
    const uint8_t* bytes = nullptr;
    // The length comes from the file, so it is held against kMaxPath before any bytes are taken by
    // it.
    if (!in.u32(size) || size > OperationJournal::kMaxPath || !in.view(bytes, size)) return false;
    text.assign(reinterpret_cast<const char*>(bytes), size);
    return true;
}

// Relies on FileCopy and LibraryMove being the lowest and highest values of Kind. A kind added
// outside them would be refused here, and pending would stop reading at its record.
bool ValidKind(uint8_t kind) {
    return kind >= static_cast<uint8_t>(OperationJournal::Kind::FileCopy) &&
           kind <= static_cast<uint8_t>(OperationJournal::Kind::LibraryMove);
}

// The journal's bytes, at most the size the journal may reach.
bool ReadJournal(const std::string& path, std::string& bytes) {
    // O_NOFOLLOW makes the open fail if the journal's name is a link; the check after it turns
    // away anything but a regular file.
    Orvi::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.ok()) return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const size_t size = static_cast<size_t>(st.st_size) < OperationJournal::kMaxFileSize
                            ? static_cast<size_t>(st.st_size)
                            : OperationJournal::kMaxFileSize;
    bytes.resize(size);
    size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, size - filled);
        if (got < 0 && errno == EINTR) continue;
        // End of file or a read error keeps what has arrived so far. A record cut off by that
        // fails its own checks in pending.
        if (got <= 0) break;
        filled += static_cast<size_t>(got);
    }
    bytes.resize(filled);
    return true;
}

bool IsLiveFile(const std::string& path) {
    return FileInfo::isFileInDb(path);
}

}  // namespace

OperationJournal::OperationJournal(std::string path) : m_path(std::move(path)) {
    // New ids start above those still pending: with 3 and 7 open, the next is at least 8. A reused
    // id would be ignored as a duplicate when the journal is read.
    for (const Record& record : pending())
        if (record.id >= m_nextId) m_nextId = record.id + 1;
}

std::string OperationJournal::pathBeside(const std::string& databasePath) {
    const std::string folder = folderOf(databasePath);
    // Without a folder part the journal lies in the working directory, as "./Kavel.journal".
    return (folder.empty() ? std::string(".") : folder) + "/" + kJournalName;
}

bool OperationJournal::writeRecord(const std::string& bytes) {
    // Must be asked before the open, which creates the file. A new file's name is only sure to
    // survive a power loss once its folder is synced as well, which happens at the end.
    const bool existed = entryExists(m_path);
    Orvi::UniqueFd fd(
        ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.ok()) return false;
    if (!Orvi::WriteAllBytes(fd.get(), bytes.data(), bytes.size())) return false;
    // The record has to be on disk before the caller touches any file, or a crash could leave a
    // change that no record explains.
    while (::fdatasync(fd.get()) != 0) {
        if (errno != EINTR) return false;
    }
    if (!existed) syncFolder(folderOf(m_path));
    return true;
}

bool OperationJournal::truncate() {
    Orvi::UniqueFd fd(::open(m_path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    // A journal that does not exist counts as emptied.
    if (!fd.ok()) return errno == ENOENT;
    if (::ftruncate(fd.get(), 0) != 0) return false;
    return ::fdatasync(fd.get()) == 0;
}

// Returns the id to hand to drop later, or 0 when nothing was recorded and the operation must not
// start. The layout is type, id, kind, source, target, check; for "/a" and "/b" that makes 1 + 8 +
// 1 + 6 + 6 + 4 = 26 bytes.
uint64_t OperationJournal::append(Kind kind, const std::string& source, const std::string& target) {
    if (source.size() > kMaxPath || target.size() > kMaxPath) {
        errno = ENAMETOOLONG;
        return 0;
    }
    // The id is used up even if the write fails, so a later record cannot share it.
    const uint64_t id = m_nextId++;
    std::string bytes;
    bytes.push_back(static_cast<char>(kBegun));
    PutU64(bytes, id);
    bytes.push_back(static_cast<char>(kind));
    PutText(bytes, source);
    PutText(bytes, target);
    // Covers everything written so far, so it has to come last.
    PutU32(bytes, Check(bytes));
    if (!passFaultPoint("journal-append") || !writeRecord(bytes)) {
        ORVI_LOG(0, kLogPrefix, "OperationJournal::append() - FAIL cannot write %s",
                 m_path.c_str());
        return 0;
    }
    m_open.insert(id);
    passFaultPoint("journal-appended");
    return id;
}

bool OperationJournal::drop(uint64_t id) {
    // An id of 0, an unknown one or a second drop of the same one changes nothing in the file.
    if (id == 0 || m_open.erase(id) == 0) return false;
    if (m_open.empty()) {
        // Nothing else is under way: the whole journal goes.
        const bool emptied = truncate();
        passFaultPoint("journal-dropped");
        return emptied;
    }
    // Other operations are still open, so their records must stay. A finish mark of 13 bytes
    // (type, id, check) is added instead.
    std::string bytes;
    bytes.push_back(static_cast<char>(kDone));
    PutU64(bytes, id);
    PutU32(bytes, Check(bytes));
    const bool written = writeRecord(bytes);
    passFaultPoint("journal-dropped");
    return written;
}

// Reads up to the first record that is cut short or damaged and keeps what came before it. A
// missing journal gives an empty list.
std::vector<OperationJournal::Record> OperationJournal::pending() const {
    std::string bytes;
    if (!ReadJournal(m_path, bytes)) return {};
    Orvi::ByteReader in(bytes.data(), bytes.size());
    std::vector<Record> begun;
    std::map<uint64_t, size_t> index;
    std::set<uint64_t> done;
    while (!in.atEnd()) {
        // Remembered so that the check can be computed over exactly this record's bytes.
        const size_t start = in.offset();
        uint8_t type = 0;
        Record record;
        if (!in.u8(type) || !in.u64(record.id)) break;
        if (type == kBegun) {
            uint8_t kind = 0;
            if (!in.u8(kind) || !ValidKind(kind) || !ReadText(in, record.source) ||
                !ReadText(in, record.target))
                break;
            record.kind = static_cast<Kind>(kind);
        } else if (type != kDone) {
            // The length of an unknown type is unknown too, so the next record cannot be found.
            break;
        }
        const size_t end = in.offset();
        uint32_t check = 0;
        if (!in.u32(check) || check != Check(bytes.substr(start, end - start))) break;
        if (type == kDone) {
            done.insert(record.id);
        } else if (begun.size() < kMaxRecords && !index.count(record.id)) {
            // The first record with an id wins. Once kMaxRecords are held, further ones are passed
            // over, but reading goes on because finish marks for the held ones may still follow.
            index[record.id] = begun.size();
            begun.push_back(std::move(record));
        }
    }
    std::vector<Record> open;
    // Keeps the order of writing, which replay needs to go through the records from the newest
    // back.
    for (Record& record : begun)
        if (!done.count(record.id)) open.push_back(std::move(record));
    return open;
}

OperationJournal::ReplayResult OperationJournal::replay() {
    ReplayResult result;
    const std::vector<Record> records = pending();
    result.records = static_cast<int>(records.size());
    auto rowStep = [&result](bool ok) {
        ++result.rowSteps;
        if (!ok) ++result.failed;
    };
    // Later records first: a folder made for a merge is answered after the items moved into it.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const Record& record = *it;
        ORVI_LOG(0, kLogPrefix, "OperationJournal::replay() %d %s -> %s",
                 static_cast<int>(record.kind), record.source.c_str(), record.target.c_str());
        // Clears a file left under the target's temporary name. Only a regular file is taken here;
        // finishLibraryMove clears the temporary names of its own entries.
        if (!record.target.empty()) {
            const std::string part = temporaryNameFor(record.target);
            if (isRegularFile(part) && removeFile(part)) ++result.removedTargets;
        }
        switch (record.kind) {
            case Kind::FileCopy: {
                if (!isRegularFile(record.target)) break;
                // Equal bytes show that the copy is whole, so its normal row step runs. If the
                // source is gone or differs, the target is recorded on its own, and only when it
                // has no live row yet.
                if (isRegularFile(record.source) && sameBytes(record.source, record.target))
                    rowStep(FileDbOperation::fileCopy(record.source, record.target) ==
                            FileDbOperation::kDone);
                else if (!IsLiveFile(record.target))
                    rowStep(RowRefresh::refreshFileRecord(record.target) != RowRefresh::kSkipped);
                break;
            }
            case Kind::FileMove:
            case Kind::FileRename: {
                const bool source = isRegularFile(record.source);
                const bool target = isRegularFile(record.target);
                // The file has moved. A live row at the source still has to follow; with no live
                // row on either side the target gets a fresh one; a row at the target alone means
                // all is done. A source without a target means the move did not happen, and no
                // branch touches it.
                if (!source && target) {
                    if (IsLiveFile(record.source)) {
                        const int done =
                            record.kind == Kind::FileMove
                                ? FileDbOperation::fileMove(record.source, record.target)
                                : FileDbOperation::fileRenamed(record.source, record.target);
                        rowStep(done == FileDbOperation::kDone);
                    } else if (!IsLiveFile(record.target)) {
                        rowStep(RowRefresh::refreshFileRecord(record.target) !=
                                RowRefresh::kSkipped);
                    }
                } else if (source && target && sameBytes(record.source, record.target)) {
                    // A copy across file systems: the rows say whether the move had committed.
                    const bool rowsAtTarget = IsLiveFile(record.target);
                    const bool rowsAtSource = IsLiveFile(record.source);
                    if (rowsAtTarget && !rowsAtSource) {
                        if (removeFile(record.source)) ++result.removedSources;
                    } else if (!rowsAtTarget) {
                        // The source holds the same bytes, so taking the copy back loses no
                        // content.
                        if (removeFile(record.target)) ++result.removedTargets;
                    } else {
                        // The copy went over a target the user had agreed to replace: the
                        // old target's bytes are gone, so the move is carried to its end.
                        const int done =
                            record.kind == Kind::FileMove
                                ? FileDbOperation::fileMove(record.source, record.target)
                                : FileDbOperation::fileRenamed(record.source, record.target);
                        rowStep(done == FileDbOperation::kDone);
                        // The source goes only after its rows have moved; if that step fails, both
                        // files stay.
                        if (done == FileDbOperation::kDone && removeFile(record.source))
                            ++result.removedSources;
                    }
                }
                break;
            }
            case Kind::FolderMove:
                // Acts only when the folder is wholly at the target. With both folders present,
                // nothing is changed.
                if (!isRealFolder(record.source) && isRealFolder(record.target))
                    rowStep(FileDbOperation::folderRenamed(record.source, record.target) ==
                            FileDbOperation::kDone);
                break;
            case Kind::FolderCreate:
                // Adds the missing row of a folder that was made; a folder that is not there is
                // not made now.
                if (isRealFolder(record.target) && !FileInfo::isFileInDb(record.target))
                    rowStep(FileDbOperation::folderCopy(record.source, record.target) ==
                            FileDbOperation::kDone);
                break;
            case Kind::LibraryMove:
                if (finishLibraryMove(record.source, record.target)) {
                    ++result.rowSteps;
                    // Set only on success, so the caller learns the library's new place only when
                    // disk and rows agree on it. A failure adds to failed but, unlike rowStep, not
                    // to rowSteps.
                    result.libraryFolder = record.target;
                } else {
                    ++result.failed;
                }
                break;
            case Kind::BinStep:
            case Kind::BinRestore:
            case Kind::BinEmpty: {
                // replayBinRecord checks the paths itself; its four counts are added to the totals
                // here.
                const BinReplay done = replayBinRecord(record);
                result.rowSteps += done.rowSteps;
                result.failed += done.failed;
                result.removedSources += done.removedSources;
                result.removedTargets += done.removedTargets;
                break;
            }
        }
    }
    // Each record has had its one try, so the journal is emptied even if some steps failed. What
    // remains of those is the count in result.failed.
    m_open.clear();
    if (!truncate())
        ORVI_LOG(0, kLogPrefix, "OperationJournal::replay() - FAIL cannot empty %s",
                 m_path.c_str());
    return result;
}

}  // namespace FileOps
