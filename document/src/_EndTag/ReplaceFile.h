#pragma once

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "_Common/DocLog.h"
#include "_Common/FaultPoint.h"
#include "_Common/LateRelease.h"

namespace Orvi::Doc {

// The new version of a file, written beside it and put in its place by one rename once it is
// complete and on disk. Until Commit succeeds the target is never touched; a replacement that is
// not committed is deleted when the object goes away.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates an empty file in the folder of target (a link is followed to the file it names).
    // errno tells why it failed.
    bool Create(const std::string& target);
    // The temporary file, which a writer may also open and rewrite by path.
    const std::string& Path() const { return m_temp; }

    // Appends bytes; every byte must be written.
    bool Append(const void* data, size_t size);
    // Appends the first count bytes of the file open at descriptor (its offset is not used).
    bool AppendFrom(int descriptor, long long count);
    // Flushes the file to disk, gives it the target's permissions and renames it over the target;
    // then flushes the folder.
    bool Commit();

private:
    bool OpenForAppend();

    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
    bool m_committed = false;
};

// Within a scope of deferred syncs (on its thread), commits put their files in place without
// flushing the files or their folders: a note save writes hundreds of cache files whose versions
// only need to be durable together, once the archive they went into is. The caller marks the
// folder changed before the scope (so an open after a crash does not trust it as saved) and makes
// the batch durable with one SyncFileSystemOf when the scope wrote any file.
class DeferredSyncScope {
public:
    DeferredSyncScope();
    ~DeferredSyncScope();
    DeferredSyncScope(const DeferredSyncScope&) = delete;
    DeferredSyncScope& operator=(const DeferredSyncScope&) = delete;
    // A commit inside the scope left its file unflushed.
    bool WroteAny() const;
    // The files those commits put in place (their target paths), each once; complete only when
    // Listed() is true (a list that could not grow stops being kept).
    const std::vector<std::string>& Written() const;
    bool Listed() const;
};

// Flushes the file system that holds folder (one syncfs for every file written to it).
bool SyncFileSystemOf(const std::string& folder);
// Flushes each file at paths (their write-back started together), then each folder naming one.
// False when one cannot be opened or flushed (links are not followed).
bool SyncFiles(const std::vector<std::string>& paths);

// Flushes files, then the folders naming them, on a thread of its own while the caller goes on
// (a save flushes its cache files while it writes the archive). The thread only flushes: it
// allocates nothing and passes no fault point.
class BackgroundFileSync {
public:
    BackgroundFileSync() = default;
    ~BackgroundFileSync();  // waits for the flushes
    BackgroundFileSync(const BackgroundFileSync&) = delete;
    BackgroundFileSync& operator=(const BackgroundFileSync&) = delete;

    // Starts flushing the files at paths and their folders (links are not followed). False when
    // nothing was started (a file that cannot be opened, no memory or no thread): the caller
    // flushes them itself.
    bool Start(const std::vector<std::string>& paths);
    // Waits for the flushes; true when they were started and every one succeeded.
    bool Wait();

private:
    void CloseAll();

    std::vector<int> m_fds;  // the files, then their folders
    std::thread m_thread;
    bool m_started = false;
    bool m_ok = false;  // written by the thread, read once it is joined
};

// Deletes, in folder, the replacement files of any target whose writer process has ended, and
// lets ReplacementFile::Create skip its own look for them there from now on: a note sweeps its
// folders once when it is opened instead of at every file it writes.
void SweepAbandonedReplacements(const std::string& folder);

}  // namespace Orvi::Doc
