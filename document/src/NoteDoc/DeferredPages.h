#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "NoteDoc/NoteDocImpl.h"
#include "NoteDoc/NoteDocOpenStream.h"
#include "_Zip/Unzip.h"
#include "orvi/FileInputStream.h"

namespace Orvi {

class PageDoc;

namespace Doc {

// The archive file an open reads: the file, the block buffer over it and the unzip on top.
struct NoteArchiveReader {
    FileInputStream file;
    std::unique_ptr<BufferedInputStream> buffered;
    Unzip unzip;
    bool fileOpen = false;

    ~NoteArchiveReader() {
        if (fileOpen) file.Close();
    }
    // Opens the file at path; the stream to read the archive through.
    IInputStream* Open(const String* path);
};

// The page files an open left in the note's archive: the open writes the note's own files and
// the pages it reads first into the cache folder, and each other page file goes there when
// something first needs it (its objects are loaded, a save that packs the whole folder, a caller
// asking for the folder). Each is written beside its name and renamed into place, and a file
// already there is kept (a page saved meanwhile is newer than the archive's). A close that keeps
// the folder, or a process killed before every page is in place, leaves a folder whose files all
// belong to the note; the next open of the note leaves the ones it lacks in the archive alike.
// A page file whose entry is damaged in the archive (its bytes do not decrypt, inflate or match
// their CRC) never goes into the folder: it costs that page only, and a save carries its entry as
// it is stored, from the archive the open read (kept open for it). Every open treats it alike,
// whether it takes the file out at once (a reused folder) or leaves it in the archive: the page's
// header is read from the entry, and the page is dropped at the open (kept in the page list) when
// that read meets the damage or the entry is one it reads whole; otherwise the page is listed and
// its objects do not load.
// A locked note's deferred page files are encrypted in the archive: the password the open
// checked (UTF-8) is kept here, in memory only, until the last of them is in place (and no
// damaged one is left in the archive) or the note closes, and wiped then.
class DeferredPages {
public:
    DeferredPages(std::unique_ptr<NoteArchiveReader> reader, std::vector<std::string> names,
                  std::string archivePath, const ArchiveStamp& stamp, bool stamped,
                  const char* password = nullptr, std::vector<std::string> damaged = {});
    ~DeferredPages();
    DeferredPages(const DeferredPages&) = delete;
    DeferredPages& operator=(const DeferredPages&) = delete;

    // Whether the page file name (e.g. "<id>.page") is still only in the archive (damaged or
    // not).
    bool Has(const std::string& name) const;
    bool Empty() const;
    std::vector<std::string> Names() const;
    // Leaves a page file in the archive for good (its page left the note).
    void Forget(const std::string& name);
    // A save replaced the archive at path (now as stamped) with one that holds the entries named
    // in carried as they were stored: when every page file still left is among them, what is
    // taken out from now on is recorded against the new archive.
    void ArchiveReplaced(const std::string& path, const ArchiveStamp& stamp,
                         const std::set<std::string>& carried);
    // The page files whose entries are damaged in the archive, and that archive's descriptor
    // (read at offsets only) to copy them from as they are stored.
    std::vector<std::string> Damaged() const;
    int ArchiveDescriptor() const;
    // Puts one page file into the note's folder; true when it was not deferred, or its entry is
    // damaged (then it stays out, among Damaged).
    bool Fill(NoteDocImpl& note, const std::string& name);
    // Puts every deferred page file into the note's folder.
    bool FillAll(NoteDocImpl& note);
    // Loads the header of a deferred page, or of one whose entry is damaged, from the archive
    // (page files too large to be read in memory go into the folder first and are read from
    // there); false, and the page file counts as damaged, when the entry's bytes that the read
    // inflates, or the whole entry when the read inflates all of it, are damaged.
    bool LoadHeader(NoteDocImpl& note, PageDoc* page, const std::string& name, const String* path);

private:
    bool FillLocked(NoteDocImpl& note, const std::string& name);
    // The archive's password, or null for an unlocked note.
    const char* Password() const { return m_locked ? m_password.c_str() : nullptr; }
    // Closes the archive and wipes the password once nothing is left in it.
    void Release();

    mutable std::mutex m_mutex;
    std::unique_ptr<NoteArchiveReader> m_reader;
    std::set<std::string> m_names;
    std::set<std::string> m_damaged;
    std::string m_archivePath;
    ArchiveStamp m_stamp;
    bool m_stamped;
    bool m_locked;
    std::string m_password;
};

// Overwrites the characters of text with zeros (a password no longer needed) and empties it.
void WipeText(std::string& text);

// The attach record's fillPageFile: the note's deferred page file at path into its folder.
bool FillDeferredPageFile(NoteDocImpl* note, const std::string& path);

// Every page file the note left in its archive into its folder, before anything that reads or
// packs the whole folder; true when there is none.
bool FillDeferredPages(NoteDocImpl& note);

}  // namespace Doc

}  // namespace Orvi
