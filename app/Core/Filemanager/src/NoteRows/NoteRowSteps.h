#pragma once

// NoteRowSteps: the steps of the note rows (reading a note, preparing and writing its page and
// text rows, path parts) that the refreshes and the file operations run inside their own change.

#include <atomic>
#include <string>
#include <vector>

#include "FileRecord/FileRecord.h"
#include "NoteRows/NoteRows.h"
#include "RowTransaction/RowTransaction.h"

struct NoteContent;

namespace NoteRowSteps {

// Reads the note through the database layer's note reader; false without a reader or when the
// note cannot be read.
bool readNote(const std::string& path, NoteContent& content);

// The path's folder part with its trailing "/", and its last component.
std::string folderOf(const std::string& path);
std::string lastComponentOf(const std::string& path);
// Whether the path lies strictly below the folder (given without its trailing "/").
bool isBelow(const std::string& path, const std::string& folder);

// The rows of a note made ready before any is written: captures take their time, and the
// database is not held meanwhile.
struct PreparedPageRows {
    std::vector<PageInfoRecord> pages;
    std::vector<TextInfoRecord> texts;
    std::vector<std::string> made;  // the thumbnail files made for the pages
    bool stopped = false;
};

// Reads the note and captures its first page (the thumbnail files made are in rows.made; the
// other pages' files stay empty and are drawn on demand, as is a page whose file cannot be made,
// which keeps the name alone).
void preparePageRows(const std::string& path, const std::atomic<bool>* cancel,
                     const std::atomic<bool>* running,
                     ControlCore::updatePageProgressListener* listener, PreparedPageRows& rows);
// The same from a content the caller has read already.
void preparePageRows(const std::string& path, const NoteContent& content,
                     const std::atomic<bool>* cancel, const std::atomic<bool>* running,
                     ControlCore::updatePageProgressListener* listener, PreparedPageRows& rows);

// fillFileRecordFromNote from a content the caller has read already (null: the note could not
// be read).
int fillFileRecordFromContent(const std::string& path, const NoteContent* content,
                              FileRecord& record);

// What syncPageRows changes, worked out and captured before any row is written: the pages whose
// row is rewritten or added, and the rows of pages the note no longer has.
struct PreparedPageSync {
    struct Page {
        PageInfoRecord row;
        std::vector<TextInfoRecord> texts;
        bool hadRow = false;
        std::string oldThumbnail;
    };
    struct Gone {
        int32_t pageIndex = 0;
        bool hadRow = false;
        std::string oldThumbnail;
    };
    std::string path;
    std::vector<Page> pages;
    std::vector<Gone> gone;
    std::vector<std::string> made;  // the thumbnail files made for the pages
};
// Compares the note's page rows with the content and captures the changed pages (raises
// RowFailure when a row cannot be read; the thumbnail files made so far are in sync.made, and a
// page whose file cannot be made keeps the name alone).
void preparePageSync(const std::string& path, const NoteContent& content, PreparedPageSync& sync);
// Writes the prepared changes within the change, which takes over the new thumbnails and removes
// the replaced ones after it commits.
void writePageSync(RowTransaction& change, const PreparedPageSync& sync);
// Removes the thumbnails of a prepared sync that will not be written.
void discardPageSync(const PreparedPageSync& sync);
// Page rows and text rows together, within the change, which takes over their thumbnails.
void writePageRows(RowTransaction& change, const PreparedPageRows& rows);
// Removes the thumbnails of rows that will not be written.
void discardPageRows(const PreparedPageRows& rows);

// Writes the note's page and text rows as buildPageRows does, within the change; false when
// stopped (nothing written, its thumbnails removed).
bool buildPageRows(RowTransaction& change, const std::string& path, const std::atomic<bool>* cancel,
                   const std::atomic<bool>* running,
                   ControlCore::updatePageProgressListener* listener);
void copyPageRows(RowTransaction& change, const std::string& source, const std::string& target);
void copyTextRows(const std::string& source, const std::string& target);
bool copyTagRows(const std::string& source, const std::string& target);

}  // namespace NoteRowSteps
