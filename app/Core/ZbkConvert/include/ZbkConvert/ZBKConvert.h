#pragma once

// The notebook converter's entry: a mobile notebook package (".zbk") made into a new note file.

#include <string>

namespace ControlCore {

class ZBKConvert {
public:
    ZBKConvert() = default;
    virtual ~ZBKConvert();
    ZBKConvert(const ZBKConvert&) = delete;
    ZBKConvert& operator=(const ZBKConvert&) = delete;

    // Converts the package at sourcePath (UTF-8) into a note written at targetPath, with the
    // program's cache folder as cache root; true when the note was saved. Runs on the caller's
    // thread; one conversion at a time.
    bool convert(const char* sourcePath, const char* targetPath);

    // The package pages beyond the note's limit that the last conversion left out (0 when all
    // came in), for the import to tell the user.
    int droppedPages() const { return m_droppedPages; }

private:
    int m_droppedPages = 0;
};

}  // namespace ControlCore

namespace ZbkConvert {

// Where a conversion finds what the program installs; empty fields take the program's own
// (the shape resources below the program folder, the engine library beside the program).
struct ZbkConvertEnvironment {
    std::string programFolder;      // holds "Asset/res/shape/"
    std::string engineLibraryPath;  // the engine library giving the text view
};

struct ZbkConvertOutcome {
    bool saved = false;
    int droppedPages = 0;
};

// The whole conversion: extraction into a private folder under cacheRoot, reading, building,
// saving at targetPath (locked with password when one is given; the archive's entries are then
// read with it too), the favourite mark, and the removal of the extraction folder on every
// path.
ZbkConvertOutcome zbkConvertCore(const std::string& sourcePath, const std::string& targetPath,
                                 const std::string& cacheRoot, const char* password,
                                 ControlCore::ZBKConvert* owner, int canvasWidth, int canvasHeight,
                                 const ZbkConvertEnvironment& environment = {});

}  // namespace ZbkConvert
