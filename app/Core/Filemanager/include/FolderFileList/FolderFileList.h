#pragma once

// The rows of one folder view (a folder, the favourites, the Scriblet memos, the trash) and the
// counts the library shows beside them. Folders are given without their trailing "/"; every
// "below" is component-exact ("Data" never takes in "Data2").

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "FileRecord/FileRecord.h"

// Runs the listings of a folder and owns the records it hands out: they stay valid until the
// object goes, also when it lists again.
class FolderFileList {
public:
    // Sort kinds: 0 date, 1 name, 2 size, 3 favourites first.
    static constexpr int kSortByDate = 0;
    static constexpr int kSortByName = 1;
    static constexpr int kSortBySize = 2;
    static constexpr int kSortByFavorite = 3;

    FolderFileList();
    ~FolderFileList();
    FolderFileList(const FolderFileList&) = delete;
    FolderFileList& operator=(const FolderFileList&) = delete;

    // Binds the object to the folder; false when already bound.
    bool construct(const std::string& folder);
    // The listings after this read only these Files columns of each row (all when empty); the
    // records' other fields keep their defaults. A view that shows a few fields of thousands of
    // rows reads just those.
    void setColumns(std::vector<int> columns);

    // Live notes and subfolders of the folder, without Scriblet memos and the Scriblet folder.
    bool listNotes(std::vector<const FileRecord*>& out, int sortKind, bool reverse);
    // What listNotes gives, as the listing's fields of each row only; rows the sort leaves tied
    // come in path order.
    bool listNoteEntries(std::vector<FileListEntry>& out, int sortKind, bool reverse);
    // The start of that listing as a grid shows it (folders, and notes whose name has a "."):
    // at most limit rows, those of listNoteEntries in its order, and total the number of such
    // rows in the whole listing.
    bool listFirstNoteEntries(std::vector<FileListEntry>& out, int sortKind, bool reverse,
                              int limit, int& total);
    // What listNotes gives for the folder and for every folder below it, in one listing: the
    // rows grouped by FolderPath (in byte order), each folder's rows in the sort kind's order.
    bool listNotesBelow(std::vector<const FileRecord*>& out, int sortKind, bool reverse);
    // What listNotesBelow gives, as the listing's fields of each row only (the folder tree's
    // one listing of the library).
    bool listNoteEntriesBelow(std::vector<FileListEntry>& out, int sortKind, bool reverse);
    // Favourite notes of the whole library.
    bool listFavorites(std::vector<const FileRecord*>& out, int sortKind, bool reverse);
    // Scriblet memos anywhere in the data folder.
    bool listScribletMemos(std::vector<const FileRecord*>& out, int sortKind, bool reverse);
    // The rows of the items the recycle bin holds directly in the folder.
    bool listTrash(std::vector<const FileRecord*>& out, int sortKind, bool reverse);
    // Unsorted: notes anywhere below the folder; live items directly in it.
    bool listNotesInTree(std::vector<const FileRecord*>& out);
    bool listItems(std::vector<const FileRecord*>& out);
    // The rows of any condition and order into the sorted list.
    bool query(const DbOrder* order, const DbCondition& condition, bool reverse);

    const std::string& folder() const;

private:
    struct Body;
    bool sorted(std::vector<const FileRecord*>& out, DbCondition condition, int sortKind,
                bool reverse, bool favoritesIgnoreReverse);
    std::unique_ptr<Body> m_body;
};

// ---- Counts -------------------------------------------------------------------------------------

int getSubFolderCount(const std::string& folder);
int getNoteCount(const std::string& folder);
int getNoteCountInTree(const std::string& folder, bool withScriblet);
int getScribletMemoCount();
bool hasLockedNotes(const std::string& folder);
int getTrashRootItemCount();
int getTrashItemCountInTree();
bool getTrashItemPaths(std::vector<std::string>& paths);
int getTrashSubFolderCount(const std::string& folder);
int getTrashNoteCount(const std::string& folder);
int getTrashNoteCountInTree(const std::string& folder);
// The note that stands for the folder: the newest (names breaking ties) of its notes, or of the
// notes the recycle bin holds directly in it.
bool getNewestNote(const std::string& folder, std::string& path, bool inTrash);

// ---- Folder views over the page and tag rows of the live notes in the folder or below it ------
// Counts answer 0 also when the database cannot be read.

int getFolderTagCount(const std::string& folder);  // distinct tags on pages, no created tags
bool hasFolderTags(const std::string& folder);
int getTaggedNoteCount(const std::string& tag, const std::string& folder);  // the tag's rows
bool getTaggedNoteList(std::vector<TagInfoRecord>& list, const std::string& tag,
                       const std::string& folder);
int getMonthCount(const std::string& folder);  // distinct months of the pages
int getPageCountInMonth(const std::string& month, const std::string& folder);
bool getPageListInMonth(std::vector<PageInfoRecord>& list, const std::string& month,
                        const std::string& folder);  // newest first
int getLocationCount(const std::string& folder);     // distinct places, both coordinates set
