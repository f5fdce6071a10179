#pragma once

// Rows from what lies on disk: a Files row filled from a note or a folder, a note's page rows
// with their thumbnails, the text rows of its text boxes, and copies of these rows when a note is
// copied or moved. Notes are read through the note reader of the library context; thumbnails are
// drawn by the installed PageThumbnailer. The database layer only stores the rows made here. Paths
// are UTF-8 with "/" separators.
//
// The operations that write rows do so in one transaction: a failure leaves the rows as they
// were (0 and the thread's last error), and thumbnail files made for them are removed again.
// A thumbnail folder that takes no file fails none of them: the page rows keep the names of
// their thumbnails, which makePageThumbnail draws once the folder takes files.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "FileRecord/FileRecord.h"

struct NoteContent;

namespace ControlCore {
class updatePageProgressListener;
}

namespace NoteRows {

// Results of the fill operations.
constexpr int kFilled = 1;
constexpr int kCannotOpenFile = 3;      // also: the folder is not there
constexpr int kCannotOpenDocument = 4;  // the note cannot be read

// Fills the record from the note file: favourite, locked, Scriblet memo and cover kind from the
// note's summary; orientation, tag flag, page count and voice flag only for a note that is not
// locked (a locked note keeps the record's values); then path, name, time, folder and size.
int fillFileRecordFromNote(const std::string& path, FileRecord& record);
// Fills the record from the folder at exactly this path.
int fillFolderRecord(const std::string& path, FileRecord& record);

// The cover kind of a cover picture's file name: the number before the first "_" of the last
// path component when it is 1, 2, 4, 7 or 10 to 18; 0 for anything else.
int getTemplateTypeFromName(const std::string& coverFileName);
// The colour of a page bookmark: its text's last two characters as a number; 0 when they are
// not digits.
int32_t pageIndexColorFromText(const std::string& text);

// Reads the note, captures its first page (the other pages' thumbnail files are made empty and
// drawn on demand by makePageThumbnail(s)) and writes its page rows and text rows together at the
// end.
// A cancel set or a running flag cleared stops it: no row is written and its thumbnails are
// removed. 1 done or stopped; 0 when the rows could not be written.
int buildPageRows(const std::string& path, const std::atomic<bool>* cancel,
                  const std::atomic<bool>* running,
                  ControlCore::updatePageProgressListener* listener);

// Brings the page and text rows of a note whose rows exist in line with the note, recapturing
// only pages whose time or id changed. A note that cannot be read is left as it is. 1 or 0.
int syncPageRows(const std::string& path);

// Copies of the source's rows for the target: page rows with copies of their thumbnails (under
// new names), text rows with new ids, tag rows one per tag. 1, or 0 on failure; copyTagRows also
// gives 0 (without an error) when the source has no tag rows.
int copyPageRows(const std::string& source, const std::string& target);
int copyTextRows(const std::string& source, const std::string& target);
int copyTagRows(const std::string& source, const std::string& target);

// The stored thumbnail path of the page, after drawing the file when it is missing or empty,
// noCapture is false, the note is not locked and a thumbnailer is installed. False when the page
// has no row. Rows are not changed.
bool makePageThumbnail(const std::string& path, int32_t pageIndex, std::string& thumbnailPath,
                       bool noCapture);
// The stored thumbnail paths of the pages, in order (empty for a page without a row), drawing the
// missing and empty files as makePageThumbnail does, the note read once for all of them.
std::vector<std::string> makePageThumbnails(const std::string& path,
                                            const std::vector<int32_t>& pageIndices,
                                            bool noCapture);

// The tag rows of a note as its pages give them: one per tag of each page, in page order.
std::vector<TagInfoRecord> tagRowsOf(const std::string& path, const NoteContent& content);
// The tag rows of a note file read through the note reader, for the database layer's tag
// operations (installed in the process's library context).
TagRowSource& tagRowSource();

}  // namespace NoteRows
