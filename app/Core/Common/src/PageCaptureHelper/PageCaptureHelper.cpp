#include "PageCaptureHelper/PageCaptureHelper.h"

#include <cmath>

#include "AppPaths/AppPaths.h"
#include "NoteReader/NoteReader.h"
#include "SdkText/SdkText.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Log.h"
#include "orvi/NoteDoc.h"
#include "orvi/OrviCapturePage.h"
#include "orvi/PageDoc.h"

namespace {

constexpr const char* kCaptureTag = "[CORE] ";
constexpr int kThumbnailQuality = 100;

}  // namespace

struct PageCaptureHelper::Record {
    Orvi::OrviCapturePage capture;
    bool constructed = false;
    bool pageBound = false;
};

PageCaptureHelper::PageCaptureHelper() : m_record(std::make_unique<Record>()) {
    ORVI_LOG(1, kCaptureTag, "PageCaptureHelper()");
    m_record->constructed = m_record->capture.Construct();
    if (!m_record->constructed) ORVI_LOG(0, kCaptureTag, "capturePage.Construct() FAIL!");
}

PageCaptureHelper::~PageCaptureHelper() {
    ORVI_LOG(1, kCaptureTag, "~PageCaptureHelper()");
}

void PageCaptureHelper::setPageDoc(Orvi::PageDoc* page) {
    ORVI_LOG(1, kCaptureTag, "setPageDoc()");
    m_record->capture.SetPageDoc(page);
    m_record->pageBound = true;
}

Orvi::Bitmap* PageCaptureHelper::capturePage(float scale) {
    ORVI_LOG(1, kCaptureTag, "capturePage()");
    if (!m_record->pageBound) return nullptr;
    return m_record->capture.CapturePage(scale);
}

void PageCaptureHelper::destroyBitmap(Orvi::Bitmap* bitmap) {
    ORVI_LOG(1, kCaptureTag, "destroyBitmap()");
    if (bitmap) m_record->capture.DestroyBitmap(bitmap);
}

void PageCaptureHelper::SetHyperTextViewEnabled(bool enabled) {
    ORVI_LOG(1, kCaptureTag, "SetHyperTextViewEnabled()");
    m_record->capture.SetHyperTextViewEnabled(enabled);
}

bool NoteThumbnailer::savePageThumbnail(const std::string& notePath, int32_t pageIndex,
                                        double scale, const std::string& pngPath) {
    return savePageThumbnails(notePath, {{pageIndex, pngPath}}, scale) == 1;
}

int NoteThumbnailer::savePageThumbnails(const std::string& notePath, const std::vector<Page>& pages,
                                        double scale) {
    if (pages.empty() || !std::isfinite(scale) || scale <= 0) return 0;
    int saved = 0;
    useReadOnlyNote(notePath, nullptr, [&](Orvi::NoteDoc& note) {
        PageCaptureHelper capture;
        for (const Page& entry : pages) {
            Orvi::PageDoc* page = entry.pageIndex >= 0 ? note.GetPage(entry.pageIndex) : nullptr;
            if (!page) continue;
            {
                // Binding a page for a capture shares the engine's page state with the canvases.
                PenSdkLock lock;
                capture.setPageDoc(page);
            }
            Orvi::Bitmap* bitmap = capture.capturePage(static_cast<float>(scale));
            if (!bitmap) continue;
            const SdkText path(entry.pngPath);
            if (path.ok && Orvi::BitmapFactory::SaveBitmap(bitmap, path.get(), kThumbnailQuality))
                ++saved;
            capture.destroyBitmap(bitmap);
        }
        return saved > 0;
    });
    return saved;
}
