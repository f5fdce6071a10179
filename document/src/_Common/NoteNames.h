#pragma once

#include <string>

namespace Orvi {
class String;
}

namespace Orvi::Doc {

// Checks on names that come from outside a note (its end tag, "note.note", a caller's path) before
// they name anything in a cache folder.

// A cover entry is a plain file name at the root of the archive that is none of the note's own
// files: anything else could leave the working folder, overwrite a part of the note, or leave a
// part of a locked note unencrypted.
bool IsCoverEntryName(const String* cover);
// The same check on the name in UTF-8 (no conversion that could fail).
bool IsCoverEntryName(const std::string& name);

// A note id names its cache folder only in the canonical UUID form (36 characters, hexadecimal
// digits with dashes at 8, 13, 18 and 23).
bool IsUuidText(const std::u16string& text);
bool IsUuidText(const String* text);

// The folder name of a temporary note path "orvi-temp://<rest>": "temp@@<rest>". The rest may
// hold neither a separator nor "..", so the folder stays under the cache root. False for a path
// without the prefix at its start or with such a rest.
bool TemporaryNoteFolderName(const std::string& path, std::string* folderName);

inline constexpr const char* kTemporaryNotePrefix = "orvi-temp://";

}  // namespace Orvi::Doc
