#pragma once

#include <memory>

#include "orvi/Export.h"
#include "orvi/FontTable.h"

namespace Orvi {

class FontFamilyImpl;
class List;
class String;

// The font family of one font file, as FreeType reads it: its family name and the file it came
// from. Families belong to the font table.
class ORVI_EXPORT FontFamily {
public:
    ~FontFamily();
    FontFamily(const FontFamily&) = delete;
    FontFamily& operator=(const FontFamily&) = delete;

    // The family name the file gives itself (its Unicode name record where there is one).
    const String* GetFamilyName() const;
    // The style name of the file's first face ("Regular", "Bold", ...); may be empty.
    const String* GetStyleName() const;
    // The font file's path.
    const String* GetPath() const;

    // The family of the first face of the file at path (UTF-8); null when the file holds no
    // readable font or names no family.
    static std::unique_ptr<FontFamily> Load(const char* path);

private:
    FontFamily();
    static std::unique_ptr<FontFamily> LoadFile(const char* path);
    std::unique_ptr<FontFamilyImpl> m_impl;
};

// The process-wide table of the fonts the SDK offers for text (a FontTable). Constructing an
// OrviFont with the two lists builds the table, or rebuilds it when one exists: it scans the SDK
// font folder for the SDK's own font files and both font folders for the extra fonts the lists
// name, then offers the system's font families after them, loads their families, and hands both
// folders to the engine library's font manager (which finds the system's families by name).
// close() ends the table. Everything is static; the objects carry no data. Used from the
// user-interface thread only; no error code is set and nothing is logged.
class ORVI_EXPORT OrviFont {
public:
    OrviFont();
    // names and paths are lists of Orvi::String matched by position: names[i] is offered for the
    // font file paths[i]. Either may be null; lists of different lengths are ignored.
    OrviFont(List* names, List* paths);
    ~OrviFont();
    OrviFont(const OrviFont&) = delete;
    OrviFont& operator=(const OrviFont&) { return *this; }

    // The font names offered to users, in the order found; null when there is no table. The
    // list and its Strings belong to the table.
    static List* getFontList();
    // The family of the index-th key (keys in UTF-16 order), or stored under key.
    static FontFamily* getTypeFace(int index);
    static FontFamily* getTypeFace(String* key);
    // The index-th key as a String (made once per index and kept), or the display name stored
    // under key.
    static String* getFontName(int index);
    static String* getFontName(String* key);
    // The key under which the font offered as name is stored (the same String getFontName(int)
    // gives for that key); null when no key has that display name.
    static String* getFontFileName(String* name);
    // Empties and destroys the table; nothing when there is none.
    static void close();

    // The SDK font folder (UTF-8): a setting of the program, by default "OrviFonts" in the
    // program's data folder ($XDG_DATA_HOME/Kavel, ~/.local/share/Kavel without it). Null
    // restores the default. Read when the table is next built.
    static void SetSdkFontFolder(const char* path);
    // The application font folder (UTF-8): by default "fonts" beside the running program. Null
    // restores the default.
    static void SetApplicationFontFolder(const char* path);
    // Whether the system's font families (fontconfig's, of the formats the engine draws) are
    // offered after the folders' fonts, each under its family name; by default they are. Read
    // when a table is next built.
    static void SetSystemFamilies(bool offered);

private:
    static void handFoldersToEngine();

    static FontTable* m;
    static bool mInit;
};

}  // namespace Orvi
