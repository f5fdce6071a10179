#pragma once

// What the library core reads of a closed note to build its rows. The implementation over the
// document library opens the note read-only once; tests hand-build the content.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct NotePageContent {
    std::string pageId;
    int64_t lastEditedTime = 0;  // as the page reports it: microseconds since 1970
    bool hasGeoTag = false;
    double latitude = 0.0;
    double longitude = 0.0;
    std::string pageIndexColor;      // the page's "PAGE_INDEX_COLOR" text
    std::vector<std::string> tags;   // in page order
    std::vector<std::string> texts;  // texts of the page's text boxes
};

struct NoteContent {
    int32_t orientation = 0;  // 0 portrait, 1 landscape
    int32_t pageCount = 0;
    bool isLocked = false;
    bool hasTaggedPage = false;
    bool hasVoiceMemo = false;
    std::vector<NotePageContent> pages;
    // The summary that the note's end tag gives without a password.
    bool isFavorite = false;
    std::string appName;     // "Quick Note" for a Scriblet memo
    std::string coverImage;  // the cover picture's entry name; empty without one
};

class NoteReader {
public:
    virtual ~NoteReader() = default;
    // Opens the note at the path (with the password when one is given) read-only and fills the
    // content; false when the note cannot be read. A locked note read without a password gives
    // its summary and isLocked, no pages, and true.
    virtual bool read(const std::string& path, const std::string* password,
                      NoteContent& content) = 0;
};

namespace Orvi {
class NoteDoc;
}

// Opens the note file at the path read-only (with the password when one is given), hands the
// open document to use, then closes it and removes its read-only cache folder. Reads of one path
// go one at a time, as the library reader's own do (they share that folder). False when the path
// is no regular file or the note does not open; otherwise use's answer. On the calling thread.
bool useReadOnlyNote(const std::string& path, const std::string* password,
                     const std::function<bool(Orvi::NoteDoc&)>& use);

// The note reader of the library context in use: the one set, else the library's own over the
// document library. Not owned; null sets the library's own again.
void setNoteReader(NoteReader* reader);
NoteReader* noteReader();
