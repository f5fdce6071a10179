#include "DocumentImport/PdfPageRenderer.h"

#include <fcntl.h>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "SdkText/SdkText.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Log.h"

namespace DocumentImport {

namespace {

constexpr const char* kLogPrefix = "[DocumentImport] ";
constexpr double kPointsPerInch = 72.0;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Poppler's complaints about a document are the program's log lines, not the terminal's.
void PopplerMessage(const std::string& message, void*) {
    ORVI_LOG(1, kLogPrefix, "poppler: %s", message.c_str());
}

void RoutePopplerMessages() {
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function(PopplerMessage, nullptr); });
}

// The document's bytes, read only from a regular file of a bounded size (a FIFO or a device is
// never read: it could block or never end).
bool ReadDocument(const std::string& path, std::vector<char>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        ORVI_LOG(0, kLogPrefix, "cannot open %s: %s", path.c_str(), strerror(errno));
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              st.st_size <= kMaxDocumentBytes;
    if (!ok) ORVI_LOG(0, kLogPrefix, "not a document file of a usable size: %s", path.c_str());
    if (ok) {
        try {
            bytes.resize(static_cast<size_t>(st.st_size));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ORVI_LOG(0, kLogPrefix, "short read of %s", path.c_str());
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return ok;
}

bool SavePicture(const uint8_t* pixels, int width, int height, int rowBytes,
                 const std::string& path) {
    Orvi::Bitmap* bitmap = Orvi::BitmapFactory::CreateBitmap(pixels, width, height, rowBytes,
                                                             Orvi::Bitmap::FORMAT_ARGB32, false);
    if (!bitmap) return false;
    const SdkText target(path);
    const bool saved =
        target.ok && Orvi::BitmapFactory::SaveBitmap(bitmap, target.get(), kJpegQuality);
    Orvi::BitmapFactory::DestroyBitmap(bitmap);
    return saved;
}

// A white picture of the size, for a page Poppler could not draw.
bool SaveBlankPicture(int width, int height, const std::string& path) {
    std::vector<uint32_t> pixels;
    try {
        pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kWhite);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return SavePicture(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, width * 4,
                       path);
}

std::string PictureName(const std::string& folder, int index) {
    char name[32];
    snprintf(name, sizeof name, "page-%04d.jpg", index);
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

}  // namespace

void pagePictureSize(double widthPoints, double heightPoints, int dpi, int& width, int& height) {
    const auto pixels = [dpi](double points) {
        const double value = std::round(std::max(points, 0.0) * dpi / kPointsPerInch);
        return std::isfinite(value) ? value : 0.0;
    };
    double w = std::max(pixels(widthPoints), 1.0);
    double h = std::max(pixels(heightPoints), 1.0);
    double scale = std::min({1.0, kMaxPictureSide / w, kMaxPictureSide / h});
    const double area = w * scale * h * scale;
    if (area > double(kMaxPicturePixels)) scale *= std::sqrt(double(kMaxPicturePixels) / area);
    width = std::clamp(int(std::floor(w * scale)), 1, kMaxPictureSide);
    height = std::clamp(int(std::floor(h * scale)), 1, kMaxPictureSide);
}

int generateDocumentPageThumbnails(const std::string& documentPath,
                                   const std::atomic<bool>& running,
                                   const std::string& outputFolder, PageRendering& rendering,
                                   const PageProgress& progress) {
    rendering = PageRendering();
    if (!running.load()) return kCancelled;
    RoutePopplerMessages();

    poppler::byte_array bytes;
    if (!ReadDocument(documentPath, bytes)) return kLoadFailed;
    if (!running.load()) return kCancelled;
    std::unique_ptr<poppler::document> document(poppler::document::load_from_data(&bytes));
    if (!document) {
        ORVI_LOG(0, kLogPrefix, "not a PDF document: %s", documentPath.c_str());
        return kLoadFailed;
    }
    // Of a locked document nothing else may be asked.
    if (document->is_locked()) {
        ORVI_LOG(0, kLogPrefix, "password protected: %s", documentPath.c_str());
        return kPasswordProtected;
    }
    const int pages = std::max(document->pages(), 0);
    rendering.documentPages = pages;
    const int count = std::min(pages, kNotePageLimit);
    ORVI_LOG(1, kLogPrefix, "Document has %d pages", pages);

    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing |
                              poppler::page_renderer::text_antialiasing);
    renderer.set_image_format(poppler::image::format_argb32);
    renderer.set_paper_color(kWhite);

    for (int index = 0; index < count; ++index) {
        if (!running.load()) return kCancelled;
        PagePicture picture;
        picture.path = PictureName(outputFolder, index);
        std::unique_ptr<poppler::page> page(document->create_page(index));
        double widthPoints = 0;
        double heightPoints = 0;
        if (page) {
            const poppler::rectf box = page->page_rect(poppler::crop_box);
            widthPoints = box.width();
            heightPoints = box.height();
            const poppler::page::orientation_enum turn = page->orientation();
            if (turn == poppler::page::landscape || turn == poppler::page::seascape)
                std::swap(widthPoints, heightPoints);
        }
        pagePictureSize(widthPoints, heightPoints, kRenderDpi, picture.width, picture.height);
        // The resolution that gives the capped size; the page at its own size otherwise.
        const double longest = std::max(widthPoints, heightPoints);
        double dpi = kRenderDpi;
        if (longest > 0) {
            const double full = std::round(longest * kRenderDpi / kPointsPerInch);
            const int side = std::max(picture.width, picture.height);
            if (full > side) dpi = kRenderDpi * (side - 0.5) / full;
        }
        poppler::image image;
        if (page && widthPoints > 0 && heightPoints > 0)
            image = renderer.render_page(page.get(), dpi, dpi);
        bool saved = false;
        if (image.is_valid() && image.width() > 0 && image.height() > 0 &&
            image.width() <= kMaxPictureSide && image.height() <= kMaxPictureSide &&
            image.format() == poppler::image::format_argb32) {
            picture.width = image.width();
            picture.height = image.height();
            saved = SavePicture(reinterpret_cast<const uint8_t*>(image.const_data()), image.width(),
                                image.height(), image.bytes_per_row(), picture.path);
        } else {
            ORVI_LOG(0, kLogPrefix, "page %d of %s could not be drawn", index,
                     documentPath.c_str());
            picture.blank = true;
            saved = SaveBlankPicture(picture.width, picture.height, picture.path);
        }
        if (!saved) {
            ORVI_LOG(0, kLogPrefix, "cannot write %s", picture.path.c_str());
            return kWriteFailed;
        }
        ORVI_LOG(1, kLogPrefix, "Page: %d\t dpi: %d\t%d x %d", index, int(dpi), picture.width,
                 picture.height);
        rendering.pictures.push_back(std::move(picture));
        if (progress) progress(index + 1, count);
    }
    return running.load() ? kRendered : kCancelled;
}

}  // namespace DocumentImport
