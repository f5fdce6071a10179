#pragma once

#include <memory>

#include "orvi/Export.h"

namespace Orvi {

class FontFamily;
class FontTableImpl;
class List;
class String;

// A table of the fonts offered for text: the SDK's own font files found in the SDK font folder,
// and the extra fonts that two alias lists name, found in the SDK and the application font
// folders (the folders are OrviFont's settings), then the system's font families (fontconfig's),
// each listed and keyed under its family name. The utilities library keeps one for the SDK
// behind OrviFont, which also hands the folders to the engine; the program keeps one of its own
// for its windows, which does not. Used from one thread; no error code is kept and nothing is
// logged.
class ORVI_EXPORT FontTable {
public:
    FontTable();
    ~FontTable();
    FontTable(const FontTable&) = delete;
    FontTable& operator=(const FontTable&) = delete;

    // Makes the empty table; false with E_ALREADY_INIT or E_OUT_OF_MEMORY (no log line).
    bool Construct();

    // Empties the table and fills it from the folders. names and paths are lists of
    // Orvi::String matched by position: names[i] is offered for the font file paths[i]. Either
    // may be null; lists of different lengths are ignored. A table that runs out of memory stays
    // as far as it got. Keeps the caller's last error.
    void Build(List* names, List* paths);
    // Empties the table.
    void Clear();

    // The font names offered to users, in the order found; null without a body. The list and its
    // Strings belong to the table.
    List* getFontList();
    // The family of the index-th key (keys in UTF-16 order), or stored under key.
    FontFamily* getTypeFace(int index);
    FontFamily* getTypeFace(String* key);
    // The index-th key as a String (made once per index and kept), or the display name stored
    // under key.
    String* getFontName(int index);
    String* getFontName(String* key);
    // The key under which the font offered as name is stored (the String getFontName(int) gives
    // for that key); null when no key has that display name.
    String* getFontFileName(String* name);

private:
    std::unique_ptr<FontTableImpl> m_impl;
};

}  // namespace Orvi
