#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NoteDoc/NoteHeader.h"

namespace Orvi::Doc {

// How a note is opened: the width and rotation the caller asked for.
struct NoteLoadOptions {
    bool skipIdentity = false;  // the note was given a fresh id: keep it, times start at 0
    bool recoverCache = false;  // a kept folder with unsaved changes: lists may fall back to .bak
    int32_t loadWidth = 0;      // 0: the stored width
    int32_t openRotation = 0;   // degrees, a multiple of 90
};

// What the header files of a cache folder give the note.
struct NoteLoadResult {
    NoteHeader header;
    std::vector<std::u16string> pageIds;
    std::vector<std::u16string> templatePageIds;
    AttachTable attachments;
    bool attachmentsRead = true;  // false: the table was unreadable and the note has none of it
    int32_t width = 0;            // the working page size after scaling and rotation
    float height = 0;
    int32_t orientation = 0;  // as given by the end tag; flipped by a quarter turn
    int32_t rotation = 0;     // the open rotation plus the stored one, modulo 360
};

// Reads "note.note", the page-id lists (inline in notes before format version 4, the template
// list from version 22) and the attachment table of a cache folder, then fits the page to the
// width and rotation of the open. An unreadable page-id list fails the load; the template list
// and the attachment table only leave their parts empty.
bool LoadNoteFiles(const std::string& cacheDir, const NoteLoadOptions& options, int32_t orientation,
                   NoteLoadResult* out);

}  // namespace Orvi::Doc
