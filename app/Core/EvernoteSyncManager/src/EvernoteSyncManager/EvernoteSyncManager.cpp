#include "EvernoteSyncManager/EvernoteSyncManager.h"

#include <fcntl.h>
#include <json/json.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "ControlCore/ControlCoreListeners.h"
#include "DbManager/DbCondition.h"
#include "DbManager/DbManager.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "LibraryContext/ProgramPaths.h"
#include "NoteReader/NoteReader.h"
#include "SdkText/SdkText.h"
#include "SyncRows/SyncRows.h"
#include "orvi/Log.h"
#include "orvi/NoteFile.h"

namespace ControlCore {

namespace {

constexpr const char* kTag = "[EverNote] ";
constexpr const char* kServerRoot = "KavelData/";
constexpr const char* kNoteExtension = ".kvx";
// Application data beyond this is not a note's place.
constexpr size_t kMaxAppData = 64 * 1024;
// Numbered names tried for a free place before the merge gives up.
constexpr int kMaxNumberedNames = 10000;
constexpr size_t kMaxNameBytes = 255;

void Log(const char* text) {
    ORVI_LOG(1, kTag, "%s", text);
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsBelow(const std::string& path, const std::string& root) {
    return path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 &&
           path[root.size()] == '/';
}

// A relative path of plain components: none empty, ".", ".." or too long, no NUL.
bool IsCleanRelative(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || part.size() > kMaxNameBytes ||
            part.find('\0') != std::string::npos)
            return false;
        start = end + 1;
    }
    return true;
}

// JSON string text of the value, "/" written as "\/" (the service's form of separators).
std::string Quoted(const std::string& value) {
    std::string out = "\"";
    for (const char c : value) {
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '/':
                out += "\\/";
                break;
            default:
                if (u < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

const char* Flag(uint8_t value) {
    return value ? "true" : "false";
}

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += kDigits[static_cast<unsigned char>(c) >> 4];
        out += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

// The listed archive hash as hexadecimal text: the service gives the 16 digest bytes.
std::string HashText(const std::string& hash) {
    return hash.size() == 16 ? Hex(hash) : hash;
}

bool ReadWhole(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes the bytes to a new file at path (an old one is replaced); false when it cannot be
// made or written whole.
bool WriteNew(const std::string& path, const std::string& bytes) {
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(path.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

// Whether the file is a note this program can take: its end tag reads and it opens (a locked
// note is taken as it stands; it opens only with its password).
bool IsNoteArchive(const std::string& path) {
    if (!Orvi::NoteFile::IsValid(SdkText(path).get())) return false;
    if (Orvi::NoteFile::IsLocked(SdkText(path).get())) return true;
    return useReadOnlyNote(path, nullptr, [](Orvi::NoteDoc&) { return true; });
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

EvernoteSyncManager::EvernoteSyncManager() = default;

EvernoteSyncManager::~EvernoteSyncManager() = default;

bool EvernoteSyncManager::createEngine(AddIgnoreWatcherListListener* listener,
                                       std::shared_ptr<EvernoteSyncConnection> connection) {
    if (!connection) return false;
    m_engine = std::make_unique<EvernoteSyncEngine>(std::move(connection));
    m_listener = listener;
    return true;
}

void EvernoteSyncManager::failWith(int code, std::string text, int kind) {
    errorCode = code;
    errorText = std::move(text);
    errorKind = kind;
}

void EvernoteSyncManager::SetError() {
    if (!m_engine) return;
    errorText = m_engine->errorMessage();
    errorCode = m_engine->errorCode();
    errorKind = m_engine->errorKind();
}

bool EvernoteSyncManager::connectEverNote(const std::string& userName,
                                          const std::string& password) {
    Log("connectEverNote()");
    if (!m_engine) return false;
    if (m_engine->signIn(userName, password)) return true;
    SetError();
    return false;
}

bool EvernoteSyncManager::fullSyncEverNote() {
    Log("fullSyncEverNote()");
    if (!m_engine) return false;
    if (m_engine->listAllNotes()) return true;
    SetError();
    return false;
}

int EvernoteSyncManager::getTotalCount() const {
    return m_engine ? static_cast<int>(m_engine->listedNotes().size()) : 0;
}

void EvernoteSyncManager::getAllitem(const std::string& account,
                                     std::vector<std::unique_ptr<EvernoteItem>>& items) const {
    if (!m_engine) return;
    for (const ListedNote& listed : m_engine->listedNotes()) {
        auto item = std::make_unique<EvernoteItem>();
        item->account = account;
        item->noteGuid = listed.noteGuid;
        item->resourceGuid = listed.resourceGuid;
        item->path = listed.fileName;
        item->bodyHash = HashText(listed.bodyHash);
        item->updated = listed.updated / 100;
        item->deleted = listed.deleted / 100;
        items.push_back(std::move(item));
    }
}

void EvernoteSyncManager::ForceStop() {
    m_forceStop = true;
    if (m_engine) {
        m_engine->requestStop();
        m_engine->forceStop();
    }
}

void EvernoteSyncManager::closeConnections(EvernoteSyncConnection* connection) {
    if (connection) connection->forceStop();
}

bool EvernoteSyncManager::isChangedLocally(const FileRecord& row) const {
    if (!row.EvernoteNoteId.empty() && row.EvernoteResourceId.empty()) return true;
    return m_openChanges && m_openChanges(row.path);
}

std::string EvernoteSyncManager::serverPathText(const std::string& path,
                                                const std::string& dataRoot) {
    std::string relative;
    if (IsBelow(path, dataRoot))
        relative = path.substr(dataRoot.size() + 1);
    else if (path == dataRoot || path == dataRoot + "/")
        relative.clear();
    else
        relative = path.substr(path.rfind('/') + 1);
    return Quoted(kServerRoot + relative);
}

bool EvernoteSyncManager::readLibraryPlace(const std::string& appData, std::string& relativePath) {
    if (appData.empty() || appData.size() > kMaxAppData) return false;
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder.settings_["stackLimit"] = 16;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    std::string errors;
    try {
        if (!reader->parse(appData.data(), appData.data() + appData.size(), &parsed, &errors))
            return false;
    } catch (const std::exception&) {
        // The reader throws for nesting beyond its stack limit.
        return false;
    }
    if (!parsed.isObject()) return false;
    const Json::Value& path = parsed["path"];
    if (!path.isString()) return false;
    const std::string root = kServerRoot;
    const std::string text = path.asString();
    if (text.compare(0, root.size(), root) != 0) return false;
    const std::string relative = text.substr(root.size());
    if (!IsCleanRelative(relative) || !EndsWith(relative, kNoteExtension) || relative.size() == 4 ||
        EndsWith(relative, "/.kvx"))
        return false;
    // The folder, when given, must be the note's own.
    const Json::Value& folder = parsed["FolderPath"];
    if (!folder.isNull()) {
        if (!folder.isString()) return false;
        std::string expected = root + ParentOf(relative);
        if (expected.back() != '/') expected += '/';
        if (folder.asString() != expected) return false;
    }
    relativePath = relative;
    return true;
}

std::string EvernoteSyncManager::listedFileName(const std::string& listedName,
                                                const std::string& guid) {
    std::string name;
    for (const char c : listedName)
        if (c != '"') name += c;
    const bool usable = !name.empty() && name.front() != '.' &&
                        name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
    if (!usable) {
        name.clear();
        for (const char c : guid)
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') name += c;
        if (name.empty()) name = "note";
    }
    if (!EndsWith(name, kNoteExtension)) name += kNoteExtension;
    if (name.size() > kMaxNameBytes) name = name.substr(0, kMaxNameBytes - 4) + kNoteExtension;
    return name;
}

void EvernoteSyncManager::tellListener(const std::string& path) {
    if (m_listener) m_listener->addSyncIgnorePath(path);
}

bool EvernoteSyncManager::removeLocalNote(const FileRecord& row) {
    tellListener(row.path);
    std::error_code error;
    std::filesystem::remove(row.path, error);
    return FileDbOperation::fileDeleteComplete(row.path) == FileDbOperation::kDone;
}

void EvernoteSyncManager::fillMetadata(const FileRecord& r) {
    m_engine->clearMetadata();
    NoteMetadata& m = m_engine->metadata;
    const std::string root = programPaths().dataRoot;
    m.TemplateType = std::to_string(r.TemplateType);
    m.FileSize = std::to_string(r.FileSize);
    m.HasVoiceRecord = Flag(r.HasVoiceRecord);
    m.IsLocked = Flag(r.IsLocked);
    m.InnerNoteCount = std::to_string(r.InnerNoteCount);
    std::string folder = r.FolderPath;
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    const std::string relativeFolder = IsBelow(folder, root) ? folder.substr(root.size() + 1) : "";
    m.FolderPath = Quoted(kServerRoot + relativeFolder + (relativeFolder.empty() ? "" : "/"));
    m.HasFavorites = Flag(r.HasFavorites);
    m.CoverType = std::to_string(r.CoverType);
    m.name = Quoted(r.name);
    m.path = serverPathText(r.path, root);
    m.ModifiedTime = std::to_string(static_cast<int64_t>(r.ModifiedTime) * 1000);
    m.IsFolder = Flag(r.IsFolder);
    m.HasTag = Flag(r.HasTag);
}

bool EvernoteSyncManager::copyToUploadTemp(const FileRecord& record, std::string& temp) {
    temp = m_workFolder + "/" + kUploadTemp;
    std::string bytes;
    if (m_workFolder.empty() || !ReadWhole(record.path, bytes) || !WriteNew(temp, bytes)) {
        failWith(kSaveFailCode, "Save Fail", 0);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool EvernoteSyncManager::writeRow(const FileRecord& record) {
    // The row as it is now, with the sync columns of this upload.
    FileRecord row;
    if (!FileInfo::getFileRecord(record.path, row)) row = record;
    row.EvernoteId = m_engine->userName();
    row.EvernoteNoteId = m_engine->lastResult().noteGuid;
    row.EvernoteResourceId = m_engine->lastResult().resourceGuid;
    row.EvernoteSyncTime = m_engine->lastResult().updated / 100;
    return DbManager::updateFile(row);
}

bool EvernoteSyncManager::upLoadKavelNote(const FileRecord& record,
                                          const std::vector<std::string>& pageImages) {
    Log("upLoadKavelNote()");
    if (!m_engine) return false;
    std::string temp;
    if (!copyToUploadTemp(record, temp)) return false;
    fillMetadata(record);
    if (m_forceStop) {
        ::unlink(temp.c_str());
        return false;
    }
    const bool sent = m_engine->createNote(temp, pageImages);
    ::unlink(temp.c_str());
    if (!sent) {
        SetError();
        return false;
    }
    if (!writeRow(record)) {
        failWith(0, "the note's row cannot be written", 0);
        return false;
    }
    return true;
}

bool EvernoteSyncManager::upDateKavelNote(const FileRecord& record,
                                          const std::vector<std::string>& pageImages) {
    Log("upDateKavelNote()");
    if (!m_engine) return false;
    std::string temp;
    if (!copyToUploadTemp(record, temp)) return false;
    fillMetadata(record);
    if (m_forceStop) {
        ::unlink(temp.c_str());
        return false;
    }
    const bool sent = m_engine->updateNote(record.EvernoteNoteId, temp, pageImages);
    ::unlink(temp.c_str());
    if (!sent) {
        SetError();
        return false;
    }
    if (!writeRow(record)) {
        failWith(0, "the note's row cannot be written", 0);
        return false;
    }
    return true;
}

bool EvernoteSyncManager::upLoadKavelNote(const FileRecord& record) {
    Log("upLoadKavelNote()");
    if (!m_engine) return false;
    if (!m_engine->deleteNote(record.EvernoteNoteId)) {
        SetError();
        return false;
    }
    return SyncRows::clearSyncColumns(record.path, SyncRows::kEvernote);
}

int EvernoteSyncManager::deleteOnServer(const EvernoteItem& item, const FileRecord& record) {
    Log("deleteOnServer()");
    if (!m_engine || !m_engine->deleteNote(item.noteGuid)) {
        SetError();
        return kSaveDeleteFailed;
    }
    SyncRows::detachSyncedFile(record.path, SyncRows::kEvernote, &record.EvernoteNoteId);
    return kSaveDeletedOnServer;
}

bool EvernoteSyncManager::linkCreatedNote(EvernoteItem& item, const std::string& target,
                                          bool placeKnown) {
    if (item.bodyHash.empty()) return false;
    const auto sameArchive = [&](const FileRecord& row) {
        std::string bytes;
        return row.EvernoteNoteId.empty() && !row.IsFolder && row.deleted == 0 &&
               ReadWhole(row.path, bytes) && EvernoteSyncEngine::md5Hex(bytes) == item.bodyHash;
    };
    FileRecord row;
    bool found = FileInfo::getFileRecord(target, row) && sameArchive(row);
    if (!found && !placeKnown) {
        // A pass killed before the note's place was written there: the note is one of the
        // library's unlinked notes of that name with the same archive.
        DbCondition named;
        named.where(DbColumn::Name, "=", target.substr(target.rfind('/') + 1))
            .where(DbColumn::EvernoteNoteId, "=", std::string());
        std::vector<FileRecord> rows;
        if (DbManager::getFileList(&named, nullptr, rows))
            for (const FileRecord& candidate : rows)
                if (sameArchive(candidate)) {
                    row = candidate;
                    found = true;
                    break;
                }
    }
    if (!found) return false;
    row.EvernoteId = item.account;
    row.EvernoteNoteId = item.noteGuid;
    row.EvernoteResourceId = item.resourceGuid;
    row.EvernoteSyncTime = item.updated / 100;
    if (!DbManager::updateFile(row)) return false;
    item.path = row.path;
    return true;
}

int EvernoteSyncManager::saveKavelNote(size_t index, const std::string& dataRoot,
                                       EvernoteItem& item, std::vector<std::string>& changedPaths) {
    Log("saveKavelNote()");
    if (!m_engine) return kSaveFailed;
    FileRecord row;
    const bool found = FileInfo::getFileRecordByEvernoteNoteId(item.noteGuid, row);
    bool replacement = false;
    bool keepBoth = false;
    if (found) {
        if (m_forceStop) return kSaveStopped;
        if (item.deleted > 0) {
            Log("DeleteFile form server");
            if (row.deleted == 1) {
                tellListener(row.path);
                SyncRows::detachSyncedFile(row.path, SyncRows::kEvernote, &row.EvernoteNoteId);
            } else if (isChangedLocally(row)) {
                // Changed here since: kept, and it goes up as a new note.
                SyncRows::clearSyncColumns(row.path, SyncRows::kEvernote);
                return kSaveUpToDate;
            } else {
                // Into the recycle bin, never away for good: a service that says every note
                // was deleted leaves them all for the user to restore.
                tellListener(row.path);
                const std::string binned = SyncRows::moveToRecycleBin(row.path);
                if (binned.empty()) {
                    // Kept here as a local note, which goes up as a new one.
                    SyncRows::clearSyncColumns(row.path, SyncRows::kEvernote);
                    return kSaveUpToDate;
                }
                SyncRows::detachSyncedFile(binned, SyncRows::kEvernote, &row.EvernoteNoteId);
            }
            item.path = row.path;
            return kSaveRemovedLocal;
        }
        if (row.deleted != 0) {
            Log("DeleteFile ");
            return deleteOnServer(item, row);
        }
        if (item.updated / 100 <= row.EvernoteSyncTime) return kSaveUpToDate;
        Log("update ");
        if (m_forceStop) return kSaveStopped;
        keepBoth = isChangedLocally(row);
        replacement = !keepBoth;
    } else {
        if (item.deleted > 0) return kSaveGoneBoth;
        if (m_forceStop) return kSaveStopped;
    }

    // Where the note goes: the place its application data names, else the data root.
    std::string relative;
    std::string appData;
    bool placeKnown = false;
    if (m_engine->getNoteMetadata(index, appData)) {
        Log("get lazy ");
        placeKnown = readLibraryPlace(appData, relative);
    }
    if (!placeKnown) relative = listedFileName(item.path, item.noteGuid);
    std::string target = dataRoot + "/" + relative;

    if (!found && linkCreatedNote(item, target, placeKnown)) return kSaveUpToDate;

    const std::string stem = target.substr(0, target.size() - 4);
    const bool numbered = replacement ? (FileInfo::isFileInDb(target) && target != row.path)
                                      : FileInfo::isFileInDb(target);
    if (numbered) {
        Log(replacement ? "ready upade " : "ready save ");
        int n = 1;
        for (; n <= kMaxNumberedNames; ++n) {
            const std::string candidate =
                replacement ? stem + "_" + std::to_string(n) + kNoteExtension
                            : stem + "(" + std::to_string(n) + ")" + kNoteExtension;
            if (!FileInfo::isFileInDb(candidate) && !std::filesystem::exists(candidate)) {
                target = candidate;
                break;
            }
        }
        if (n > kMaxNumberedNames) {
            failWith(0, "no free name for the note", 0);
            return kSaveFailed;
        }
    }
    item.path = target;
    if (m_forceStop) return kSaveStopped;
    std::string archive;
    if (!m_engine->getResourceData(index, archive)) {
        SetError();
        return kSaveFailed;
    }
    const int result =
        downloadNote(item, changedPaths, found ? &row : nullptr, archive, dataRoot, replacement);
    if (result == kSaveNew && keepBoth) {
        // The local version stays as a note of its own and goes up as a new note.
        SyncRows::clearSyncColumns(row.path, SyncRows::kEvernote);
    }
    return result;
}

int EvernoteSyncManager::downloadNote(EvernoteItem& item, std::vector<std::string>& changedPaths,
                                      const FileRecord* replaced, const std::string& archive,
                                      const std::string& dataRoot, bool replacement) {
    Log("downloadNote()");
    if (m_forceStop) return kSaveStopped;

    // The archive is written to the work folder and checked before the library sees it.
    const std::string temp = m_workFolder + "/" + kDownloadTemp;
    if (m_workFolder.empty() || !WriteNew(temp, archive)) {
        errorCode = kSaveFailCode;
        errorText += "Save Fail";
        errorKind = 0;
        return kSaveFailed;
    }
    if (!IsNoteArchive(temp)) {
        ::unlink(temp.c_str());
        failWith(0, "the received archive is not a note", 0);
        return kSaveFailed;
    }

    // Folders of the note's place that are missing.
    std::vector<std::string> madeFolders;
    const std::string folder = ParentOf(item.path);
    if (folder != dataRoot) {
        std::string prefix = dataRoot;
        const std::string rest = folder.substr(dataRoot.size() + 1);
        size_t start = 0;
        while (start <= rest.size()) {
            size_t end = rest.find('/', start);
            if (end == std::string::npos) end = rest.size();
            prefix += "/" + rest.substr(start, end - start);
            start = end + 1;
            struct stat st;
            if (::lstat(prefix.c_str(), &st) == 0) {
                if (!S_ISDIR(st.st_mode)) {
                    ::unlink(temp.c_str());
                    failWith(0, "the note's folder is not a folder", 0);
                    return kSaveFailed;
                }
                continue;
            }
            tellListener(prefix);
            if (::mkdir(prefix.c_str(), 0755) != 0) {
                ::unlink(temp.c_str());
                failWith(0, "the note's folder cannot be made", 0);
                return kSaveFailed;
            }
            if (!FileInfo::isFileInDb(prefix) &&
                FileDbOperation::folderCreated(prefix) == FileDbOperation::kDone)
                madeFolders.push_back(prefix);
        }
    }

    // Beside its place, then one rename: the local note stays whole until the new one is there.
    Log("save ");
    std::string beside = folder + "/.kavel-sync-XXXXXX";
    const int fd = ::mkstemp(beside.data());
    if (fd < 0) {
        ::unlink(temp.c_str());
        failWith(0, "the note cannot be written", 0);
        return kSaveFailed;
    }
    ::close(fd);
    if (m_listener) m_listener->addIgnorePath(beside);
    const bool written = WriteNew(beside, archive);
    ::unlink(temp.c_str());
    if (!written || m_forceStop) {
        ::unlink(beside.c_str());
        if (m_forceStop) return kSaveStopped;
        failWith(0, "the note cannot be written", 0);
        return kSaveFailed;
    }
    tellListener(item.path);
    FileInfo::setNoteFileMode(beside);
    if (::rename(beside.c_str(), item.path.c_str()) != 0) {
        ::unlink(beside.c_str());
        failWith(0, "the note cannot be put in place", 0);
        return kSaveFailed;
    }
    if (replacement && replaced) {
        changedPaths.push_back(replaced->path);
        // The replaced note moved: its old file and rows go.
        if (replaced->path != item.path) removeLocalNote(*replaced);
    }
    changedPaths.insert(changedPaths.end(), madeFolders.begin(), madeFolders.end());
    return replacement ? kSaveReplaced : kSaveNew;
}

}  // namespace ControlCore
