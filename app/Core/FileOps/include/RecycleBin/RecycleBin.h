#pragma once

// The library's recycle bin: moving notes and folders into the bin folder, removing bin entries
// for good, and restoring them where they were deleted from, with their confirmations, password
// prompts and rows (FileDbOperation). The questions go to a host (the file manager window answers
// them with its dialogs; tests answer them from tables). Paths are UTF-8 with "/" separators,
// compared exactly (also the origin of a restore: "Work" is never restored into "work").
//
// Into the bin is one rename when the bin lies on the library's file system, the bin's numbered
// names tried when a name is taken; across file systems the bin's copy is placed and its rows
// committed before the original goes. Restore goes the same way back, a replaced note replaced
// in one rename. Every step is announced in the operation journal first, so that a process
// killed at any point is finished by the next start's replay.
//
// Stored paths are outside input: a step acts only inside the data folder and the bin folder and
// never through a link; an origin outside the data folder restores into the data folder.

#include <string>
#include <vector>

#include "FileOperation/FileOperation.h"
#include "FileRecord/FileRecord.h"
#include "OperationJournal/OperationJournal.h"

namespace FileOps {

// The confirmation's kinds.
enum ConfirmKind : int {
    kConfirmDelete = 1,
    kConfirmEmpty = 2,
    kConfirmRestore = 3,
    kConfirmEmptyAll = 4,
    kConfirmRestoreAll = 5,
};

enum class PasswordAnswer { Right, Wrong, Cancel };

class RecycleBinHost : public FileOperationHost {
public:
    // The delete confirmation with its counts; true on OK.
    virtual bool confirm(int kind, int notes, int folders, int scriblets) = 0;
    // The password prompt of a locked note (title: its file name without the extension).
    virtual PasswordAnswer askPassword(const std::string& path, const std::string& title) = 0;
    virtual void setWaitCursor(bool /*on*/) {}
};

class RecycleBin {
public:
    struct Counts {
        int notes = 0;
        int folders = 0;
        int scriblets = 0;
        bool none() const { return notes == 0 && folders == 0 && scriblets == 0; }
    };

    struct Result {
        bool ran = false;  // confirmed and carried out
        int changed = 0;   // items whose place or rows changed (the library pane is refreshed)
        std::vector<std::string> kept;  // items left where they were (open, refused by the disk)
    };

    RecycleBin(RecycleBinHost& host, OperationJournal& journal);

    // Moves the library items to the bin after the checks and the confirmation.
    Result deleteItems(const std::vector<std::string>& paths);
    // Removes the bin entries (or, everything, all of the bin) for good after the confirmation.
    Result emptyItems(const std::vector<std::string>& binPaths, bool everything);
    // Puts the bin entries (or everything) back where they came from after the confirmation.
    Result restoreItems(const std::vector<std::string>& binPaths, bool everything);

    // The counts of the confirmation: existing entries as folders, Scriblet memos and notes.
    static Counts count(const std::vector<std::string>& paths);
    // The n-th numbered name: a file's "<stem>_N<extension>" (split at the last "."), a
    // folder's "<name>_N"; n 0 is the path itself.
    static std::string numberedBinPath(const std::string& path, bool file, int n);

private:
    bool moveFileToBin(const std::string& source, const std::string& binFolder);
    void deleteFolder(const std::string& source, Result& result);
    bool moveFolderContents(const std::string& source, const std::string& binFolder, int& moved);
    bool askUnlocked(const std::string& path);
    void emptyFile(const std::string& path);
    void emptyFolder(const std::string& folder);
    int restoreFile(const std::string& binPath, const std::string& targetFolder, bool inFolder);
    int restoreFolder(const std::string& binFolder, const std::string& targetFolder);
    std::string originOf(const DeletedFileRecord& record, const std::string& binPath,
                         const std::string& targetFolder) const;
    bool makeFolders(const std::string& folder);
    std::vector<std::string> binEntries(const std::string& folder) const;

    RecycleBinHost& m_host;
    OperationJournal& m_journal;
    std::vector<std::string> m_cancelled;  // locked notes of the running delete left in place
    bool m_overwriteAll = false;
    bool m_skipAll = false;
    int m_restoreItemCount = 0;
};

}  // namespace FileOps
