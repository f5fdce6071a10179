#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "NoteDoc/NoteDocImpl.h"
#include "NoteDoc/NoteHeader.h"

namespace Orvi {
class PageDoc;
class String;
}  // namespace Orvi

namespace Orvi::Doc {

// Longest texts the note header reader takes back, in UTF-16 units.
inline constexpr int kMaxNoteTextUnits = kMaxNoteStringLength;
// The end tag of a saved note holds the note id (36 units), the cover name (at most 32 of the
// names this library chooses), the application name and the patch name in 65,535 bytes after its
// 82 fixed ones; the patch name gets what the others may need, so every note can be saved.
inline constexpr int kMaxCoverNameUnits = 32;
inline constexpr int kMaxPatchNameUnits =
    (0xFFFF - 82) / 2 - 36 - kMaxCoverNameUnits - kMaxNoteTextUnits;
static_assert(kMaxPatchNameUnits == 31634);
inline constexpr const char16_t* kTemplateScheme = u"template_name://";
inline constexpr size_t kTemplateSchemeLength = 16;

// The note's properties as "note.note" stores them: application name and version, author,
// geo tag, extra data, template URI and the two page summaries. hasAuthor tells the writer to
// store the author record.
bool FillNoteHeaderProperties(const NoteDocImpl& note, NoteHeader* header, bool* hasAuthor);

// Attaches a constructed page at index of list (the note's pages or template pages): a fresh
// attach record, the list entry under the page's id, then the page registry's count. False
// leaves the page with the caller (E_OUT_OF_MEMORY when the list cannot grow).
bool AttachNewPage(NoteDocImpl& note, std::vector<NotePageEntry>& list, size_t index,
                   std::unique_ptr<PageDoc>& page);
// Takes the entry at index out of list, detaches the page and releases it in the page registry
// under the page mutex.
void RemovePageEntryAt(std::vector<NotePageEntry>& list, size_t index);

// What a page run changes on disk, taken before it and put back after a failed run: the
// page-id list's bytes (or its absence) and the page files the run wrote.
class PageRunRollback {
public:
    explicit PageRunRollback(NoteDocImpl& note);
    // Removes the pages from start to start + count - 1 of the note's pages (highest first),
    // deletes their page files and puts "pageIdInfo.dat" back as it was.
    void Undo(size_t start, size_t count);

private:
    NoteDocImpl& m_note;
    std::string m_dir;
    enum class ListState { kAbsent, kRead, kUnknown } m_listState = ListState::kUnknown;
    std::vector<uint8_t> m_list;
};

// Makes a page from template page T and attaches it at index of list: constructed at T's size,
// a copy of T with the template URI uri, saved into the cache folder with its layers marked
// unchanged. Null on failure (nothing attached); names prefix the log texts.
struct TemplatePageNames {
    const char* noPage;
    const char* notConstructed;
    const char* indexLine;  // null: no index check
};
PageDoc* MakePageFromTemplate(NoteDocImpl& note, PageDoc* templatePage, const String* uri,
                              std::vector<NotePageEntry>& list, int index,
                              const TemplatePageNames& names);

}  // namespace Orvi::Doc
