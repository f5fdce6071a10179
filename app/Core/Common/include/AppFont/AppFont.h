#pragma once

// The program's own font table, read by its windows (the text settings and the object panels):
// the same folders, files and operations as the SDK's table (Orvi::OrviFont), kept apart from
// it, and without handing the font folders to the engine. Beside it, the use count that keeps
// both tables while notes are open. Used from the user-interface thread; nothing is reported.

namespace Orvi {
class FontFamily;
class List;
class String;
}  // namespace Orvi

class AppFont {
public:
    // Builds the program's table, or empties and rebuilds it (the text settings do so each time
    // they open). names and paths: lists of Orvi::String matched by position, as OrviFont's.
    static void construct(Orvi::List* names = nullptr, Orvi::List* paths = nullptr);
    // The font names offered to users; null while there is no table. Owned by the table.
    static Orvi::List* getFontList();
    // The index-th key, or the display name stored under key; the key of a display name.
    static Orvi::String* getFontName(int index);
    static Orvi::String* getFontName(Orvi::String* key);
    static Orvi::String* getFontFileName(Orvi::String* name);
    static Orvi::FontFamily* getTypeFace(Orvi::String* key);
    // Ends the table; nothing when there is none.
    static void close();
};

// The first acquisition builds the program's table and the SDK's (which hands the font folders
// to the engine); each note that is opened acquires once and releases once when it closes, and
// the last release closes both tables. A release without an acquisition changes nothing.
void acquireEngineFonts();
void releaseEngineFonts();
// The number of acquisitions not released yet.
int engineFontUses();
