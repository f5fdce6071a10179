#pragma once

// The pages of a PDF document rendered to JPEG pictures with Poppler, one file per page named
// "page-%04d.jpg" (index from 0) in the output folder, in page order. Every page is rendered at
// 100 dpi at its own size (a side of more than 16,384 pixels, or a page of more than 64 million
// pixels, is scaled down to fit) on white, and saved at quality 100. A document is read only
// when it is a regular file of at most kMaxDocumentBytes; of a document with a password only
// that it is locked is asked. At most kNotePageLimit pages are rendered: the note's page limit.
//
// The running flag is read before the load and between pages; clearing it ends the rendering
// with kCancelled. Poppler's own messages go to the program's log.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace DocumentImport {

// Results of generateDocumentPageThumbnails.
constexpr int kRendered = 0;            // the pictures were written (possibly none)
constexpr int kLoadFailed = -1;         // not a readable PDF document (or too large)
constexpr int kWriteFailed = -2;        // a picture could not be written
constexpr int kCancelled = -5;          // the running flag was cleared
constexpr int kPasswordProtected = -7;  // locked with a password

constexpr int kRenderDpi = 100;
constexpr int kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = 64ll * 1024 * 1024;
constexpr int kNotePageLimit = 500;
constexpr int64_t kMaxDocumentBytes = 1ll << 30;
constexpr int kJpegQuality = 100;

// One rendered page.
struct PagePicture {
    std::string path;
    int width = 0;
    int height = 0;
    bool blank = false;  // the page could not be rendered: a white picture of its size
};

struct PageRendering {
    std::vector<PagePicture> pictures;
    int documentPages = 0;  // pages the document has; more than pictures when over the limit
};

// Called after each page with the number of pages done (from 1) and the pages to render.
using PageProgress = std::function<void(int done, int total)>;

// Called on the calling thread with each picture (index from 0, of count) once it and every
// picture before it are written, in page order, while the later pages are still being drawn;
// false stops the rendering.
using PageReady = std::function<bool(int index, int count, const PagePicture& picture)>;

// Renders the document's pages into outputFolder (which exists); one of the results above (a
// ready that answers false ends it with kCancelled).
int generateDocumentPageThumbnails(const std::string& documentPath,
                                   const std::atomic<bool>& running,
                                   const std::string& outputFolder, PageRendering& rendering,
                                   const PageProgress& progress = {}, const PageReady& ready = {});

// The picture size of a page of the given size in points at the dpi, capped as above; at least
// 1 by 1.
void pagePictureSize(double widthPoints, double heightPoints, int dpi, int& width, int& height);

}  // namespace DocumentImport
