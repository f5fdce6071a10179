#pragma once

// The library's copy, cut and paste, rename and folder-tree removal over the disk steps and the
// rows (FileDbOperation). The questions and messages go to a host (the file manager window
// answers them with its dialogs; tests answer them from tables). Paths are UTF-8 with "/"
// separators, compared exactly.
//
// A moved source goes only once its target is in place and its rows committed; every step that
// touches the disk is announced in the operation journal first. Items that could not be written
// (a full disk, a refused name, a folder not made, a source that is no longer there) stay where
// they were and are named to the user once at the end.

#include <string>
#include <vector>

#include "OperationJournal/OperationJournal.h"

namespace FileOps {

// The texts of the operation's messages, by their string ids.
enum MessageId : int {
    kMessageNameTooLong = 116,
    kMessageSameFolder = 132,
    kMessageSubfolder = 135,
    kMessageNoteOpen = 142,
    kMessageFolderNoteOpen = 143,
    kMessageNoFile = 145,
    kMessageSamePath = 59588,
    kMessageNotWritten = 0,  // the items a paste could not write
};
std::string messageText(int id);

// Kinds of the paste's status-bar summary.
enum SummaryKind : int {
    kSummaryCopied = 5,
    kSummaryMoved = 8,
    kSummaryCopyFailed = 9,
    kSummaryMoveFailed = 10,
};

class FileOperationHost {
public:
    virtual ~FileOperationHost() = default;

    struct Answer {
        bool replace = false;   // Yes
        bool applyAll = false;  // "Apply to all selected files" was ticked
    };
    // The file-exists question: name is the folder's name, or the file's name with a leading "/".
    virtual Answer askReplace(bool folder, const std::string& name, bool showApplyAll) = 0;
    // A one-button message with the program's title.
    virtual void showMessage(int id, const std::string& text) = 0;
    virtual bool isNoteOpen(const std::string& path) = 0;
    virtual bool hasOpenNoteInFolder(const std::string& folder) = 0;
    // The folder watcher's list of the program's own writes.
    virtual void addIgnorePath(const std::string& path) = 0;
    virtual void clearIgnoreList() = 0;
    // The library pane's page shows a folder listing that changed (a level of a folder removal).
    virtual void libraryChanged() {}
};

class FileOperation {
public:
    static constexpr size_t kMaxFolderPath = 247;  // a folder path stays below 248 characters
    static constexpr size_t kMaxNotePath = 256;

    struct PasteResult {
        bool ran = false;  // there was a pending list
        int summaryKind = 0;
        int files = 0;  // the summary's counts: written, or the totals when none was written
        int folders = 0;
        std::string lastPasted;
        std::vector<std::string> notWritten;  // items a disk step refused
    };

    FileOperation(FileOperationHost& host, OperationJournal& journal);

    // Remembers the items of a copy (copy true) or cut. True when paste becomes available: the
    // list is not empty and its first path is neither the data folder nor the recycle bin.
    bool setCopyList(const std::vector<std::string>& paths, bool copy);
    const std::vector<std::string>& copyList() const { return m_copyList; }
    bool isCopyMode() const { return m_copyMode; }

    // Pastes the remembered items into the folder and empties the list.
    PasteResult paste(const std::string& destination);

    // Renames a note or folder on disk and in the rows; never over an existing entry. False when
    // the old path is not there or the disk refused (errno says why).
    bool rename(const std::string& oldPath, const std::string& newPath);

    // Removes the folder and everything below it from the disk and the rows; what cannot be
    // removed stays with its rows. False when the folder is not there.
    bool deleteFolderTree(const std::string& folder);

    // The file-exists dialog's answers for the rest of the running paste.
    void setOverwriteAll(bool on) { m_overwriteAll = on; }
    void setSkipAll(bool on) { m_skipAll = on; }

    // Whether the path lies in the folder or below it, by whole components.
    static bool isSameOrBelow(const std::string& path, const std::string& folder);
    // The first free numbered copy name: "<stem> - Copy (N)<extension>" for a file (the
    // extension after its last "."), "<name> - Copy (N)" for a folder.
    static std::string numberedCopyPath(const std::string& path, bool file);

private:
    void checkFolder(const std::string& source, const std::string& destination);
    void checkFile(const std::string& source, const std::string& destination);
    bool pasteFolder(const std::string& source, const std::string& destination, int total);
    bool pasteFile(const std::string& source, const std::string& destination, int total);
    bool copyFolderContents(const std::string& source, const std::string& target);
    bool writeFile(const std::string& source, const std::string& target, bool replace);
    bool moveFolderWhole(const std::string& source, const std::string& target, bool& crossDevice);
    void removeTree(const std::string& folder);
    void notWritten(const std::string& path);

    FileOperationHost& m_host;
    OperationJournal& m_journal;
    std::vector<std::string> m_copyList;
    std::vector<std::string> m_notWritten;
    bool m_copyMode = true;
    bool m_overwriteAll = false;
    bool m_skipAll = false;
    std::string m_lastPasted;
};

}  // namespace FileOps
