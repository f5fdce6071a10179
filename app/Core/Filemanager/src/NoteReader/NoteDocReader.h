#pragma once

// The note reader of the library core over the document library: each read opens the note
// read-only into the document cache (programPaths().cacheFolder), takes what the rows need and
// closes it again with its cache folder removed.

#include <string>

#include "NoteReader/NoteReader.h"

class NoteDocReader : public NoteReader {
public:
    // A locked note without a password gives its summary (favourite, application name, cover,
    // orientation) and isLocked, no pages. Reads of one path are serialised: the read-only cache
    // folder of a note is shared by name.
    bool read(const std::string& path, const std::string* password, NoteContent& content) override;
};

// The library's own reader, used while no other is set.
NoteReader* defaultNoteReader();
