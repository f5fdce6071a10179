/*
 * Has an off-screen canvas draw a page into a bitmap and gives the result out as a PNG file or a
 * new bitmap. SetPageDoc comes first: it fits m_bitmap to the page, hands it to the canvas and
 * then hands over the page. CompressPage and CapturePage read m_bitmap through BuildImage, while
 * CaptureRect has the canvas draw into a bitmap made for that call. The canvas is reached through
 * a table of function pointers taken at construction. Failures end in false or null.
 */
#include "OrviCapturePage/CapturePageImpl.h"

#include <QImage>
#include <QSaveFile>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "Glue/OrviCanvasGlue.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/CapturePageEntryPoints.h"
#include "orvi/Fail.h"
#include "orvi/Geometry.h"
#include "orvi/PageDoc.h"
#include "orvi/PluginManager.h"
#include "orvi/String.h"

namespace Orvi {
namespace {

constexpr FailSite kFail{"[OrviSDK-engine] CapturePage: ", 0};

// The engine's page capture, through its flat entry points.
constexpr CapturePageFunctions kEngineCapture{
    [] { return static_cast<void*>(native_CapturePage_init()); },
    [](void* h) { native_CapturePage_finalizer(static_cast<CapturePage*>(h)); },
    [](void* h, void* context) {
        return native_CapturePage_construct(static_cast<CapturePage*>(h), context);
    },
    [](void* h, int layerId, Bitmap* bitmap) {
        native_CapturePage_setCanvasBitmap(static_cast<CapturePage*>(h), layerId, bitmap);
    },
    [](void* h, PageDoc* page) {
        return native_CapturePage_setPageDoc(static_cast<CapturePage*>(h), page);
    },
    [](void* h, Bitmap* target, RectF* rect) {
        return native_CapturePage_captureRect(static_cast<CapturePage*>(h), target, rect);
    },
    [](void* h, int width, int height) {
        return native_CapturePage_setScreenSize(static_cast<CapturePage*>(h), width, height);
    },
    [](void* h, bool enabled) {
        native_CapturePage_setHyperTextViewEnabled(static_cast<CapturePage*>(h), enabled);
    },
};

// Guards the pointer g_functions, not the table it points to.
std::mutex g_functionsMutex;
const CapturePageFunctions* g_functions = &kEngineCapture;

// A side a captured picture may have.
bool UsableSide(double side) {
    // NaN fails both comparisons and is refused, as is a side that was truncated to 0.
    return side >= 1 && side <= kMaxCanvasBitmapSide;
}

// The blank pixels come from calloc, so they have to go back through free and not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

}  // namespace

const CapturePageFunctions& GetCapturePageFunctions() {
    std::lock_guard<std::mutex> lock(g_functionsMutex);
    return *g_functions;
}

// Keeps the pointer and not a copy, so the table must stay alive until another one replaces it.
// Captures that already exist go on with the table they took in their constructor.
void SetCapturePageFunctions(const CapturePageFunctions* functions) {
    std::lock_guard<std::mutex> lock(g_functionsMutex);
    g_functions = functions ? functions : &kEngineCapture;
}

// Failure shows only in the report, as a constructor returns nothing. Without a handle SetPageDoc
// does nothing; after a failed construct the handle stays set, so the destructor still finalizes
// it.
CapturePageImpl::CapturePageImpl() : m_functions(GetCapturePageFunctions()) {
    if (m_functions.init) m_handle = m_functions.init();
    if (m_handle &&
        (!m_functions.construct || !m_functions.construct(m_handle, &EnginePluginContext())))
        ORVI_FAIL(kFail, E_INVALID_STATE, "the capture canvas could not be constructed");
}

CapturePageImpl::~CapturePageImpl() {
    // The canvas goes before the bitmap it draws into.
    if (m_handle && m_functions.finalizer) m_functions.finalizer(m_handle);
    m_handle = nullptr;
    if (m_bitmap) BitmapFactory::DestroyBitmap(m_bitmap);
}

// A null page goes on to the canvas and leaves bitmap and size as they are. A page whose attached
// handle is 0 is ignored altogether.
void CapturePageImpl::SetPageDoc(PageDoc* page) {
    if (!m_handle) return;
    if (page && page->GetAttachedHandle() == 0) return;
    // Bitmap and screen size go ahead of the page, so the canvas has somewhere of the right size
    // to draw when the page arrives.
    ResizeLayerBitmaps(page);
    if (m_functions.setScreenSize) m_functions.setScreenSize(m_handle, m_width, m_height);
    if (m_functions.setPageDoc) m_functions.setPageDoc(m_handle, page);
}

// Replaces m_bitmap only when the page size changes. On failure the old bitmap and its size stay,
// and m_pageUsable turns false so that BuildImage does not pass an earlier page's picture off as
// this one.
void CapturePageImpl::ResizeLayerBitmaps(PageDoc* page) {
    if (!m_handle || !page || page->GetAttachedHandle() == 0) return;
    const int width = page->GetWidth();
    const int height = page->GetHeight();
    m_pageUsable = UsableSide(width) && UsableSide(height);
    if (!m_pageUsable) {
        // The canvas keeps drawing into the bitmap it has; nothing is captured from it.
        ORVI_FAIL(kFail, E_INVALID_DATA, "a page of %d x %d cannot be captured", width, height);
        return;
    }
    // m_pageUsable is already true again here, so a page of the old size can be captured after one
    // that was refused.
    if (m_bitmap && width == m_width && height == m_height) return;

    // One page-size bitmap serves every layer: the canvas draws into the last one it is given.
    const size_t rowBytes = size_t(width) * 4;
    std::unique_ptr<uint8_t, FreeDeleter> blank(
        static_cast<uint8_t*>(std::calloc(rowBytes * size_t(height), 1)));
    if (!blank) {
        m_pageUsable = false;
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        return;
    }
    Bitmap* bitmap = BitmapFactory::CreateBitmap(blank.get(), width, height, int(rowBytes),
                                                 Bitmap::FORMAT_ARGB32, true);
    blank.reset();
    if (!bitmap) {
        m_pageUsable = false;
        return;
    }
    // The new bitmap reaches the canvas before the old one goes.
    if (m_functions.setCanvasBitmap) {
        const int layers = page->GetLayerCount();
        // A page that reports no layers still gives the canvas its bitmap, under layer id 0.
        if (layers <= 0) m_functions.setCanvasBitmap(m_handle, 0, bitmap);
        for (int i = 0; i < layers; ++i)
            m_functions.setCanvasBitmap(m_handle, page->GetLayerIdByIndex(i), bitmap);
    }
    if (m_bitmap) BitmapFactory::DestroyBitmap(m_bitmap);
    m_bitmap = bitmap;
    // Set only after success, so the two always describe m_bitmap, and SetPageDoc passes them on
    // as the screen size.
    m_width = width;
    m_height = height;
}

// Fills image with the captured page at the given scale, in pixels of its own. Returns false for a
// scale that is not finite or not above 0, and when there is no usable page.
bool CapturePageImpl::BuildImage(float scale, QImage& image) const {
    if (!std::isfinite(scale) || scale <= 0)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "ratio %f", double(scale));
    if (!m_bitmap || !m_pageUsable) return ORVI_FAIL(kFail, E_INVALID_STATE);
    const int width = m_bitmap->GetWidth();
    const int height = m_bitmap->GetHeight();
    // Only wraps the bitmap's buffer without copying it, so it must not outlive this call.
    const QImage page(m_bitmap->GetBuffer(), width, height, m_bitmap->GetRowBytes(),
                      QImage::Format_ARGB32_Premultiplied);
    if (scale == 1.0f) {
        // copy detaches the result from the buffer, which the canvas may draw into again or which
        // may be destroyed.
        image = page.copy();
    } else {
        // Sides are truncated: 1001 x 1415 at 0.5 gives 500 x 707. A scale so small that a side
        // drops to 0 is refused below.
        const double scaledWidth = std::trunc(double(width) * scale);
        const double scaledHeight = std::trunc(double(height) * scale);
        if (!UsableSide(scaledWidth) || !UsableSide(scaledHeight))
            return ORVI_FAIL(kFail, E_INVALID_ARG, "ratio %f gives %.0f x %.0f", double(scale),
                             scaledWidth, scaledHeight);
        // Both sides are already worked out, so the aspect ratio is not applied a second time. The
        // conversion makes sure the format matches the unscaled branch.
        image = page.scaled(int(scaledWidth), int(scaledHeight), Qt::IgnoreAspectRatio,
                            Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // QImage signals a failed allocation by being null, not by throwing.
    if (image.isNull()) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    return true;
}

bool CapturePageImpl::CompressPage(String* path, float scale) {
    if (!path) return ORVI_FAIL(kFail, E_INVALID_ARG);
    std::string target;
    // ToUtf8 gives 0 on success; any other value is the error code and is reported as it is.
    if (const uint32_t code = ToUtf8(path, target)) return ORVI_FAIL(kFail, code);
    if (target.empty()) return ORVI_FAIL(kFail, E_INVALID_ARG);
    QImage image;
    if (!BuildImage(scale, image)) return false;
    // Written beside the target and put in place whole; a failure leaves nothing behind.
    QSaveFile file(QString::fromStdString(target));
    if (!file.open(QIODevice::WriteOnly))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "%s", qPrintable(file.errorString()));
    // commit runs only once save has written the whole picture, so a half-written PNG never
    // replaces the target.
    if (!image.save(&file, "PNG") || !file.commit())
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "%s", qPrintable(file.errorString()));
    return true;
}

// The caller owns the returned bitmap and gives it back through DestroyBitmap. Null means that the
// image or the bitmap could not be made.
Bitmap* CapturePageImpl::CapturePage(float scale) {
    QImage image;
    if (!BuildImage(scale, image)) return nullptr;
    return BitmapFactory::CreateBitmap(image.constBits(), image.width(), image.height(),
                                       int(image.bytesPerLine()), Bitmap::FORMAT_ARGB32, true);
}

// Does not cut from m_bitmap: the canvas draws the rectangle into a new bitmap, which then belongs
// to the caller.
Bitmap* CapturePageImpl::CaptureRect(RectF* rect) {
    if (!m_bitmap) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_STATE);
    if (!rect) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    // Subtracted as doubles and truncated: edges of 10.25 and 110.75 give a width of 100. An
    // inverted rectangle turns out negative and is refused by UsableSide.
    const double width = std::trunc(double(rect->right) - double(rect->left));
    const double height = std::trunc(double(rect->bottom) - double(rect->top));
    if (!UsableSide(width) || !UsableSide(height))
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG, "a rectangle of %f x %f", width, height);
    const size_t rowBytes = size_t(width) * 4;
    std::unique_ptr<uint8_t, FreeDeleter> blank(
        static_cast<uint8_t*>(std::calloc(rowBytes * size_t(height), 1)));
    if (!blank) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    Bitmap* bitmap = BitmapFactory::CreateBitmap(blank.get(), int(width), int(height),
                                                 int(rowBytes), Bitmap::FORMAT_ARGB32, true);
    if (!bitmap) return nullptr;
    // The bitmap leaves this method only if the canvas reports success; otherwise it is destroyed
    // here, as the caller gets null and could not release it.
    if (m_functions.captureRect && m_functions.captureRect(m_handle, bitmap, rect)) return bitmap;
    BitmapFactory::DestroyBitmap(bitmap);
    return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_STATE, "the capture canvas drew nothing");
}

void CapturePageImpl::DestroyBitmap(Bitmap* bitmap) {
    BitmapFactory::DestroyBitmap(bitmap);
}

// The flag is remembered even when there is no canvas to tell.
void CapturePageImpl::SetHyperTextViewEnabled(bool enabled) {
    if (m_handle && m_functions.setHyperTextViewEnabled)
        m_functions.setHyperTextViewEnabled(m_handle, enabled);
    m_hyperTextViewEnabled = enabled;
}

}  // namespace Orvi
