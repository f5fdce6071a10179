#pragma once

// Page thumbnails of the library: where their files go and who draws them. The engine's page
// capture plugs in as the PageThumbnailer; without one, rows keep the names of their (empty)
// thumbnail files and makePageThumbnail draws them once a thumbnailer is there.

#include <cstdint>
#include <string>
#include <vector>

class PageThumbnailer {
public:
    // Thumbnails are captured at this scale of the page.
    static constexpr double kScale = 0.35;

    virtual ~PageThumbnailer() = default;
    // Captures the page of the note at the scale and saves it as a PNG file at pngPath (the file
    // exists, empty, and is overwritten); false when the page cannot be drawn.
    virtual bool savePageThumbnail(const std::string& notePath, int32_t pageIndex, double scale,
                                   const std::string& pngPath) = 0;

    // One page of a batch and the file made for its thumbnail.
    struct Page {
        int32_t pageIndex;
        std::string pngPath;
    };
    // Captures several pages of one note as savePageThumbnail does; how many were saved. A
    // thumbnailer that reads the note itself reads it once for all of them; by default each page
    // is drawn alone.
    virtual int savePageThumbnails(const std::string& notePath, const std::vector<Page>& pages,
                                   double scale) {
        int saved = 0;
        for (const Page& page : pages)
            saved += savePageThumbnail(notePath, page.pageIndex, scale, page.pngPath) ? 1 : 0;
        return saved;
    }
};

// The thumbnailer of the context in use (not owned; null when none is installed).
void setPageThumbnailer(PageThumbnailer* thumbnailer);
PageThumbnailer* pageThumbnailer();

namespace Thumbnails {

// The name of a new thumbnail without folder and extension: the note's file name without
// ".kvx", "_", the page index, "_" and the local time as "%04d%02d%02d_%02d%02d%02d%03ld" (year
// to milliseconds). A file name too long for the file system is cut short on a character
// boundary.
std::string makeThumbnailStem(const std::string& noteFileName, int32_t pageIndex);

// The thumbnail cache folder + "/" + the stem + ".png": the name makeThumbnailFileName gives.
std::string makeThumbnailFileName(const std::string& noteFileName, int32_t pageIndex);

// Creates the empty file of a new thumbnail of the page in the thumbnail cache folder,
// exclusively: a name already taken gets a counter ("_1", "_2", ...) before ".png". Gives its
// path, or empty when no file could be made.
std::string createThumbnailFile(const std::string& notePath, int32_t pageIndex);

// The thumbnail of a new page row: the file createThumbnailFile makes (made is set), or, when
// the thumbnail folder takes no file, the name makeThumbnailFileName gives (made is clear). A
// row with such a name is still written; its picture is drawn on demand once the folder takes
// files again.
std::string newThumbnailPath(const std::string& notePath, int32_t pageIndex, bool& made);

// "<English month name> <four-digit year>" of the time (seconds since 1970) in local time,
// whatever the locale.
std::string monthYearText(int64_t seconds);

}  // namespace Thumbnails
