// Download: a key's item names the note's meta files; each is fetched and checked, the note is
// rebuilt beside its place, checked and put in place with one rename, then recorded.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <list>
#include <map>
#include <set>
#include <system_error>

#include "ControlCore/ControlCoreListeners.h"
#include "DbManager/DbManager.h"
#include "FileInfo/FileInfo.h"
#include "LibraryContext/ProgramPaths.h"
#include "Md5/Md5.h"
#include "NimbraAgent/NimbraAgent.h"
#include "NimbraAgentFiles.h"
#include "NimbraAgentImpl.h"
#include "NoteReader/NoteReader.h"
#include "RowRefresh/RowRefresh.h"
#include "SdkText/SdkText.h"
#include "SyncRows/SyncRows.h"
#include "ZipNimbra/ZipNimbra.h"
#include "orvi/NoteFile.h"
#include "orvi/ZipExtract.h"

namespace ControlCore {

using namespace nimbra;

namespace {

constexpr size_t kExtension = 4;  // ".kvx"
constexpr int kMaxNumberedNames = 10000;
constexpr int kPartialTransfer = 18;
constexpr int kNoSuchObject = 32002;

using Listener = NimbraAgentListener::OnSyncChangeListener;

bool EndsWithNote(const std::string& name) {
    return name.size() > kExtension &&
           name.compare(name.size() - kExtension, kExtension, ".kvx") == 0;
}

bool SameDigest(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool ValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t n = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xe0) == 0xc0) {
            n = 1;
            code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            n = 2;
            code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            n = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= text.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xc0) != 0x80) return false;
            code = (code << 6) | (t & 0x3f);
        }
        static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[n] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
        i += n + 1;
    }
    return true;
}

NimbraSyncInfo SyncValues(const std::string& key, const std::string& relative, uint64_t time,
                          const std::string& checksum) {
    NimbraSyncInfo values;
    values.sync1 = std::to_string(time);
    values.syncpath = relative;
    values.syncname = key;
    values.account_type = kNimbraAccountType;
    DbManager::getNimbraAccountId(values.account_name);
    values.nimbraPathChecksum = checksum;
    return values;
}

}  // namespace

// ---- names ----

bool NimbraAgent::isCleanRelativePath(const std::string& path) {
    if (path.empty() || path.size() > ZipNimbra::kMaxPathBytes || path.front() == '/' ||
        !ValidUtf8(path))
        return false;
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return false;
    }
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        const std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == ".." || part.size() > ZipNimbra::kMaxNameBytes)
            return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

std::string NimbraAgent::relativeName(const std::string& syncPath) {
    const size_t slash = syncPath.find('/');
    std::string relative = slash == std::string::npos ? syncPath : syncPath.substr(slash + 1);
    return isCleanRelativePath(relative) ? relative : std::string();
}

bool NimbraAgent::jsonParseMetaData(const std::string& text) {
    if (!m_impl) return false;
    Impl& d = *m_impl;
    d.metaPathList.clear();
    d.metaChecksumList.clear();
    std::list<file_detail_info> details;
    get_path_by_detailfiles(text, &details);
    if (details.empty() || details.size() > kMaxMetaFiles) {
        NIMBRA_LOG(0, "NimbraAgent::jsonParseMetaData() FAIL - %zu meta files", details.size());
        return false;
    }
    for (const file_detail_info& detail : details) {
        d.metaPathList.push_back(detail.path);
        d.metaChecksumList.push_back(detail.checksum);
    }
    NIMBRA_LOG(1, "NimbraAgent::jsonParseMetaData() end - success");
    return true;
}

namespace {

// Makes the missing library folders of the path (below the data folder), each told to the
// watcher first and given its row; false when a component is no folder (a link included).
bool MakeLibraryFolders(NimbraAgent& agent, NimbraAgent::Impl& d, const std::string& dataRoot,
                        const std::string& folder) {
    if (folder == dataRoot) return true;
    if (!isBelow(folder, dataRoot)) return false;
    size_t at = dataRoot.size();
    for (;;) {
        const size_t next = folder.find('/', at + 1);
        const std::string prefix = folder.substr(0, next);
        struct stat info {};
        if (::lstat(prefix.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) return false;
        } else {
            if (agent.ignoreListener) agent.ignoreListener->addIgnorePath(prefix);
            if (::mkdir(prefix.c_str(), 0755) != 0) return false;
            const int result = RowRefresh::refreshFileRecord(prefix, RowRefresh::kNimbraSync);
            if (d.listener && result == RowRefresh::kInserted)
                d.listener->onFileChanged(Listener::kAdded, prefix);
            else if (d.listener && result == RowRefresh::kUpdated)
                d.listener->onFileChanged(Listener::kChanged, prefix);
        }
        if (next == std::string::npos) return true;
        at = next;
    }
}

std::string ParentOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

// Whether the note at the path holds exactly the meta files given, byte for byte.
bool SameNote(const std::string& run, const std::string& path,
              const std::map<std::string, std::string>& metaFiles) {
    const std::string copy = run + "/check.kvx";
    const std::string folder = run + "/check";
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (!isRegularFile(path) || !copySnapshot(path, copy)) {
        ::unlink(copy.c_str());
        return false;
    }
    const int unpacked = Orvi::ExtractZipArchive(copy.c_str(), folder.c_str(), nullptr);
    ::unlink(copy.c_str());
    std::map<std::string, std::string> local;
    const bool read = unpacked == 0 && metaFilesOf(folder, local);
    std::filesystem::remove_all(folder, error);
    if (!read || local.size() != metaFiles.size()) return false;
    for (const auto& [inner, checksum] : metaFiles) {
        const auto it = local.find(inner);
        if (it == local.end() || !SameDigest(it->second, checksum)) return false;
    }
    return true;
}

// "Plan.kvx" -> the first of "Plan(1).kvx", "Plan(2).kvx", ... with nothing there.
std::string NumberedName(const std::string& path) {
    const std::string stem = path.substr(0, path.size() - kExtension);
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        const std::string candidate = stem + "(" + std::to_string(n) + ").kvx";
        if (!existsAt(candidate)) return candidate;
    }
    return {};
}

// Fetches every meta file into the folder, each checked against its checksum.
bool FetchMetaFiles(NimbraAgent::Impl& d, const std::string& key, const std::string& prefix,
                    const std::map<std::string, std::string>& metaFiles, const std::string& folder,
                    int* code) {
    for (const auto& [inner, checksum] : metaFiles) {
        if (d.stopSync) return false;
        download_file_output_data answer =
            cloud_download_file(d.userInfo, key, prefix + "/" + inner);
        if (answer.code != 0) {
            NIMBRA_LOG(0,
                       "NimbraAgent::downloadFileStream() - cloud_download_file - FAIL : output "
                       "rCode : %d",
                       static_cast<int>(answer.code));
            if (isOneOf(answer.code, kNetwork) || answer.code == kNoSuchObject) {
                NIMBRA_LOG(0, "NETWORK FAIL");
                writeCode(code, answer.code);
            }
            ::free(answer.data);
            return false;
        }
        const std::string digest = Md5::ofText(std::string_view(
            reinterpret_cast<const char*>(answer.data), answer.data ? answer.size : 0));
        const bool ok =
            SameDigest(digest, checksum) &&
            writeNewFile(folder + "/" + inner, answer.data, answer.data ? answer.size : 0);
        ::free(answer.data);
        if (!ok) {
            NIMBRA_LOG(0,
                       "NimbraAgent::downloadFileStream() - FAIL : a meta file is not its "
                       "checksum's, or cannot be written");
            return false;
        }
    }
    return true;
}

}  // namespace

bool NimbraAgent::downSync(int* code) {
    if (!m_impl) return false;
    Impl& d = *m_impl;
    if (d.stopSync) return true;
    d.skipPathList.clear();
    if (d.downloadList.empty()) {
        NIMBRA_LOG(1, "NimbraAgent::downSync() - downList == 0");
        return true;
    }
    for (const std::string& key : d.downloadList) {
        if (d.stopSync) return true;
        const file_details_output_data item = cloud_data_sync_get_file_details(d.userInfo, key);
        d.fileMetaInfo = item.files;
        if (item.code != 0) {
            NIMBRA_LOG(0,
                       "NimbraAgent::downSync() - cloud_data_sync_get_file_details() - FAIL Code "
                       ": %d",
                       static_cast<int>(item.code));
            if (isOneOf(item.code, kNetworkNoPartial)) {
                NIMBRA_LOG(0, "NETWORK FAIL");
                writeCode(code, item.code);
                return false;
            }
            continue;
        }
        int keyCode = 0;
        if (downSyncFolderAndFile(&keyCode, &item, key)) {
            ++d.progressDone;
            if (d.listener) d.listener->onProgress(d.progressDone, d.progressTotal);
        } else if (keyCode != 0 && keyCode != kPartialTransfer && keyCode != kNoSuchObject) {
            writeCode(code, keyCode);
            return false;
        }
    }
    return true;
}

bool NimbraAgent::downSyncFolderAndFile(int* code, const file_details_output_data* item,
                                        const std::string& key) {
    if (!m_impl) return false;
    if (!item) {
        NIMBRA_LOG(0,
                   "NimbraAgent::downSyncFolderAndFile() - vFileDetailsOuputData is NULL!! FAIL");
        return false;
    }
    Impl& d = *m_impl;
    const std::string dataRoot = programPaths().dataRoot;
    const file_meta_info& files = item->files;
    const std::string relative = relativeName(files.syncpath);
    const bool folder = files.IsFolder == "1";
    // A broken item is left on the server: another device may still read it.
    if (relative.empty() || (files.IsFolder != "0" && !folder) ||
        (!folder && (files.FileSize == "0" || !EndsWithNote(relative))) || dataRoot.empty()) {
        NIMBRA_LOG(0, "NimbraAgent::downSync() - a broken item is skipped : %s", key.c_str());
        return false;
    }
    const std::string local = dataRoot + "/" + relative;

    if (folder) {
        FileRecord row;
        if (liveRow(local, row) && !row.syncname.empty() && row.syncname != key) {
            // The folder is linked to another item already; the two stay apart.
            NIMBRA_LOG(0, "NimbraAgent::downSyncFolderAndFile() - the folder is linked already");
            return true;
        }
        if (!MakeLibraryFolders(*this, d, dataRoot, local)) {
            NIMBRA_LOG(0,
                       "NimbraAgent::downSyncFolderAndFile() - FAIL : the folder cannot be made");
            return false;
        }
        int result = 0;
        if (!SyncRows::recordNimbraTransfer(
                local, SyncValues(key, relative, item->timestamp, makeChecksum(local, true)),
                std::string(), std::string(), {}, true, &result))
            return false;
        if (d.listener)
            d.listener->onFileChanged(
                result == RowRefresh::kInserted ? Listener::kAdded : Listener::kChanged, local);
        return true;
    }

    // The meta files: each inside the note's prefix, once.
    const std::string prefix = relative.substr(0, relative.size() - kExtension);
    jsonParseMetaData(item->fileDetails);
    std::map<std::string, std::string> metaFiles;
    std::set<std::string> names;  // the store's object names: one per meta file
    for (size_t i = 0; i < d.metaPathList.size(); ++i) {
        const std::string& path = d.metaPathList[i];
        const std::string inner = path.size() > prefix.size() + 1 &&
                                          path.compare(0, prefix.size(), prefix) == 0 &&
                                          path[prefix.size()] == '/'
                                      ? path.substr(prefix.size() + 1)
                                      : std::string();
        if (!isCleanRelativePath(inner) ||
            !names.insert(inner.substr(inner.rfind('/') + 1)).second ||
            !metaFiles.emplace(inner, d.metaChecksumList[i]).second) {
            NIMBRA_LOG(0,
                       "NimbraAgent::downSync() - a meta path is refused, the key is skipped : %s",
                       key.c_str());
            return false;
        }
    }
    if (metaFiles.empty()) {
        NIMBRA_LOG(0, "NimbraAgent::downSync() - no meta file, the key is skipped : %s",
                   key.c_str());
        return false;
    }

    const std::string run = runFolder(d);
    if (run.empty()) return false;
    const std::string fetched = run + "/down";
    std::error_code error;
    std::filesystem::remove_all(fetched, error);
    if (!FetchMetaFiles(d, key, prefix, metaFiles, fetched, code)) {
        std::filesystem::remove_all(fetched, error);
        return false;
    }
    std::vector<FileDetailRecord> details;
    for (const auto& [inner, checksum] : metaFiles) {
        FileDetailRecord detail;
        detail.fileDetailPath = prefix + "/" + inner;
        detail.checksum = checksum;
        details.push_back(std::move(detail));
    }

    // Where it goes: over the note linked to the key when that is as its last sync left it;
    // beside it under a numbered name when it changed here; at its own name when nothing is
    // there, and beside an unlinked note of that name unless the two are the same bytes.
    FileRecord row;
    const bool keyed = rowOfKey(key, row) && row.deleted == 0 && isBelow(row.path, dataRoot);
    std::string target = keyed ? row.path : local;
    bool detach = false;
    if (existsAt(target) && !(keyed && isUnchangedSinceSync(row))) {
        // A note linked to another item is never taken over, even with the same bytes.
        FileRecord there;
        const bool free = keyed || !liveRow(target, there) || there.syncname.empty();
        if (free && SameNote(run, target, metaFiles)) {
            if (!SyncRows::recordNimbraTransfer(
                    target, SyncValues(key, relative, item->timestamp, std::string()),
                    makeSyncRecord(target, static_cast<int64_t>(item->timestamp)), std::string(),
                    details, true)) {
                std::filesystem::remove_all(fetched, error);
                return false;
            }
            d.skipPathList.push_back(target);
            if (d.listener) d.listener->onFileChanged(Listener::kChanged, target);
            std::filesystem::remove_all(fetched, error);
            return true;
        }
        detach = keyed;
        target = NumberedName(target);
        if (target.empty()) {
            std::filesystem::remove_all(fetched, error);
            return false;
        }
    }

    // The rebuilt note is written beside its place and checked before it takes it.
    const std::string folderOfTarget = ParentOf(target);
    if (!MakeLibraryFolders(*this, d, dataRoot, folderOfTarget)) {
        std::filesystem::remove_all(fetched, error);
        return false;
    }
    std::string rebuilt = folderOfTarget + "/.kavel-sync-XXXXXX";
    const int fd = ::mkstemp(rebuilt.data());
    if (fd < 0) {
        std::filesystem::remove_all(fetched, error);
        return false;
    }
    ::close(fd);
    if (ignoreListener) ignoreListener->addIgnorePath(rebuilt);
    const auto fail = [&] {
        ::unlink(rebuilt.c_str());
        std::filesystem::remove_all(fetched, error);
        return false;
    };
    if (ZipNimbra::Zip(rebuilt, fetched, nullptr) != ZipNimbra::kOk ||
        !Orvi::NoteFile::IsValid(SdkText(rebuilt).get()) ||
        !useReadOnlyNote(rebuilt, nullptr, [](Orvi::NoteDoc&) { return true; })) {
        NIMBRA_LOG(0, "NimbraAgent::downNewFile() - FAIL : the rebuilt note does not open");
        return fail();
    }
    if (files.HasFavorites == "1" && !Orvi::NoteFile::SetFavorite(SdkText(rebuilt).get(), true))
        return fail();
    // The note linked to the key may have changed while this one was built.
    if (keyed && !detach && target == row.path && existsAt(target) && !isUnchangedSinceSync(row)) {
        NIMBRA_LOG(0, "NimbraAgent::downNewFile() - the note changed meanwhile, retried later");
        return fail();
    }
    if (ignoreListener) ignoreListener->addIgnorePath(target);
    FileInfo::setNoteFileMode(rebuilt);
    if (::rename(rebuilt.c_str(), target.c_str()) != 0) return fail();
    std::filesystem::remove_all(fetched, error);

    // A note changed here keeps its file and goes up as a new note.
    if (detach && SyncRows::detachChangedNote(row.path, key, true) && d.listener)
        d.listener->onFileChanged(Listener::kChanged, row.path);
    int result = 0;
    if (!SyncRows::recordNimbraTransfer(
            target, SyncValues(key, relative, item->timestamp, makeChecksum(target, true)),
            makeSyncRecord(target, static_cast<int64_t>(item->timestamp)), std::string(), details,
            true, &result)) {
        NIMBRA_LOG(0, "NimbraAgent::downNewFile() - FAIL : the rows cannot be written");
        return false;
    }
    if (d.listener)
        d.listener->onFileChanged(
            result == RowRefresh::kInserted ? Listener::kAdded : Listener::kChanged, target);
    return true;
}

}  // namespace ControlCore
