#pragma once

// The row steps of NoteRows that the file operations run inside their own change.

#include <atomic>
#include <string>
#include <vector>

#include "FileRecord/FileRecord.h"
#include "NoteRows/NoteRows.h"
#include "RowTransaction/RowTransaction.h"

struct NoteContent;

namespace NoteRows::detail {

// Reads the note through the database layer's note reader; false without a reader or when the
// note cannot be read.
bool readNote(const std::string& path, NoteContent& content);

// The path's folder part with its trailing "/", and its last component.
std::string folderOf(const std::string& path);
std::string lastComponentOf(const std::string& path);

// The rows of a note made ready before any is written: captures take their time, and the
// database is not held meanwhile.
struct PreparedPageRows {
    std::vector<PageInfoRecord> pages;
    std::vector<TextInfoRecord> texts;
    std::vector<std::string> made;  // the thumbnail files made for the pages
    bool stopped = false;
};

// Reads the note and captures its pages (raises RowFailure when a thumbnail file cannot be
// made; the files made so far are in rows.made).
void preparePageRows(const std::string& path, const std::atomic<bool>* cancel,
                     const std::atomic<bool>* running,
                     ControlCore::updatePageProgressListener* listener, PreparedPageRows& rows);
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

}  // namespace NoteRows::detail
