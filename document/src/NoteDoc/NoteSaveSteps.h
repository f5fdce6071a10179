#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Orvi {
class NoteDocImpl;
class PageDoc;
class Zip;
}  // namespace Orvi

namespace Orvi::Doc {

// The backups one save makes. Before a file of the cache folder is rewritten the save notes which
// file it is (device and inode); the writer renames it to ".bak". A failed save puts back only
// backups that are still those files, so a ".bak" left by an earlier save, or by a writer that
// failed before renaming, is never put in place of a newer file.
class SaveBackups {
public:
    // Notes the file at path (full path) before its writer backs it up; a missing file is not
    // noted (there is nothing to put back). page is the page whose file it is, if any.
    void Before(const std::string& path, PageDoc* page = nullptr);
    // Puts back every noted backup that is still the noted file, newest first, each by one
    // rename. A page whose file goes back to its older version counts as changed again, so
    // that the next save writes it. The last error stays as the failed step set it.
    void RestoreAll();

private:
    struct Noted {
        std::string path;
        dev_t device;
        ino_t inode;
        PageDoc* page;
    };
    std::vector<Noted> m_noted;
};

// The steps of a save, in this order. Each adds its files to the entry list, noting in backups
// every file it replaces, and returns false with the code of what failed; the caller then puts
// back the backups this save made. newCacheFolder is the folder the save just moved the note to
// (empty: none).
bool SavePages(NoteDocImpl& note, Zip& zip, const std::string& newCacheFolder,
               SaveBackups& backups);
bool SaveTemplatePages(NoteDocImpl& note, Zip& zip, const std::string& newCacheFolder,
                       SaveBackups& backups);
bool SaveMedia(NoteDocImpl& note, Zip& zip, SaveBackups& backups);
// The page-id lists, the attachment table with the attached files, the cover image and
// "note.note".
bool SaveNote(NoteDocImpl& note, Zip& zip, SaveBackups& backups);
// Whether the note's cover file is in the cache folder. A cover file that is gone (or a name the
// note refuses) only means no cover; false (E_OUT_OF_MEMORY) when that could not be found out.
bool CoverPresent(const NoteDocImpl& note, const std::string& cacheDir, bool* present);
// Writes "end_tag.bin" into the cache folder; every byte is checked.
bool WriteEndTagFile(const NoteDocImpl& note, const std::string& cacheDir, const uint8_t* bytes,
                     size_t count);

// How long after its last change a cache file counts as settled: a save copies a file from the
// previous archive only when it had settled by the time that archive was written (a later change
// within the same timestamp tick would not show). Tests shorten it; returns the previous value.
int64_t SetSettledFileMargin(int64_t nanoseconds);

}  // namespace Orvi::Doc
