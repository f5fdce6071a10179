#pragma once

// One page of a note drawn into a bitmap through the engine's page capture: the library's page
// thumbnails, and the windows' page previews. Bind the page while holding the engine lock
// (PenSdkLock), capture, use the bitmap, give it back with destroyBitmap. When the engine refuses
// the capturer the helper stays usable and every capture is null; a capture before a page is
// bound is null too.

#include <memory>
#include <string>

#include "PageThumbnailer/PageThumbnailer.h"

namespace Orvi {
class Bitmap;
class PageDoc;
}  // namespace Orvi

class PageCaptureHelper {
public:
    PageCaptureHelper();
    ~PageCaptureHelper();
    PageCaptureHelper(const PageCaptureHelper&) = delete;
    PageCaptureHelper& operator=(const PageCaptureHelper&) = delete;

    // Binds the page to capture; a later page replaces it.
    void setPageDoc(Orvi::PageDoc* page);
    // A new bitmap of the bound page at its own size times the scale, or null.
    Orvi::Bitmap* capturePage(float scale);
    // Gives back a bitmap capturePage made; null does nothing.
    void destroyBitmap(Orvi::Bitmap* bitmap);
    // Whether captures draw the decoration of the hypertext in text boxes.
    void SetHyperTextViewEnabled(bool enabled);

private:
    struct Record;
    std::unique_ptr<Record> m_record;
};

// The library's page thumbnailer over the page capture: each thumbnail opens its note read-only,
// binds the page under the engine lock, captures it at the scale and saves it as a PNG (quality
// 100) in the file the library made. Safe from any thread: every call works on a note of its own.
class NoteThumbnailer : public PageThumbnailer {
public:
    bool savePageThumbnail(const std::string& notePath, int32_t pageIndex, double scale,
                           const std::string& pngPath) override;
    // The pages of one note from a single read-only open.
    int savePageThumbnails(const std::string& notePath, const std::vector<Page>& pages,
                           double scale) override;
};
