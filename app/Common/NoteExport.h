#pragma once

// Writing a note's pages as JPEG pictures and copying note files into a folder the user chose.
// Every file is first written to a private file beside its destination and renamed over it once
// complete, so an interrupted export never leaves half a picture or half a note behind. A name
// that would leave the folder (a separator, "." or "..") or exceed the system's name or path
// limits is refused.

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace NoteExport {

// The destination for name inside folder; empty when the name leaves the folder or is too long.
QString TargetInFolder(const QString& folder, const QString& name);

// Whether the picture at the path may be replaced (asked only when it exists).
using ConfirmReplace = std::function<bool(const QString& picture)>;

struct PagesOutcome {
    bool opened = false;      // the note (or its library row) could be read
    int pages = 0;            // pages the note holds
    int written = 0;          // pictures written
    std::vector<int> failed;  // page numbers (from 1) whose picture could not be made or written
    QString badName;          // a picture name refused for the folder
};

// The note's pages rendered at half size from the note opened read-only with the password,
// written as "<file name with extension>_<n>.jpg", n from 1, at JPEG quality 100.
PagesOutcome ExportRenderedPages(const QString& note, const QString& folder,
                                 const QString& password, const ConfirmReplace& confirm);

// The size a page's picture of an export is written at, when most of its pictures have the
// common size: the common size (turned for a page turned the other way); a page of another
// shape keeps its shape at the common scale. Without a common size, its own.
QSize ExportSizeOf(const QSize& own, const QSize& common);

// The note's page thumbnails from the library (pageCount of them, 1 to 500), drawn over opaque
// black and written as "<file name without extension>_<n>.jpg", n from 1, every one at the
// size most of them have (ExportSizeOf). A count out of range opens nothing.
PagesOutcome ExportThumbnailPages(const QString& note, const QString& folder, int pageCount,
                                  const ConfirmReplace& confirm);

// Whether anything has the path's name: a file, a folder, a link (dangling or not), or an entry
// that cannot be looked at. Such a name is asked about before it is replaced; a replaced entry is
// renamed over, never written through.
bool EntryExists(const QString& path);

// Copies the note file onto the destination through a private file beside it.
bool CopyNoteFile(const QString& source, const QString& destination);

// The note files (".kvx") below the folder, depth first in name order; links are not followed,
// and at most limit entries are looked at.
QStringList CollectNotes(const QString& folder, int limit = 100000);

}  // namespace NoteExport
