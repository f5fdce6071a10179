#include "DocumentImport/PdfPageRenderer.h"

#include <fcntl.h>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#include <sched.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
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

// A document over the bytes, which stay the caller's and must outlive it.
poppler::document* LoadDocument(const poppler::byte_array& bytes) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return nullptr;
    return poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size()));
}

// The threads a rendering uses: the processors this process may run on, at most four.
int RenderThreads() {
    constexpr int kMaxThreads = 4;
    cpu_set_t set;
    CPU_ZERO(&set);
    int processors = 1;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) processors = CPU_COUNT(&set);
    return std::clamp(processors, 1, kMaxThreads);
}

// Renders page index of the document into picture (its path set) and saves it; false when the
// picture could not be written.
bool RenderPage(poppler::document* document, poppler::page_renderer& renderer, int index,
                const std::string& documentPath, PagePicture& picture,
                const std::function<void(int64_t)>& reserve) {
    std::unique_ptr<poppler::page> page(document ? document->create_page(index) : nullptr);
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
    reserve(int64_t{picture.width} * picture.height);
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
        ORVI_LOG(0, kLogPrefix, "page %d of %s could not be drawn", index, documentPath.c_str());
        picture.blank = true;
        saved = SaveBlankPicture(picture.width, picture.height, picture.path);
    }
    if (!saved) {
        ORVI_LOG(0, kLogPrefix, "cannot write %s", picture.path.c_str());
        return false;
    }
    ORVI_LOG(1, kLogPrefix, "Page: %d\t dpi: %d\t%d x %d", index, int(dpi), picture.width,
             picture.height);
    return true;
}

// The pages of one rendering, shared by its threads: each takes the next page not taken,
// renders it with a document of its own (Poppler documents are not shared between threads) and
// writes its picture once. The pixels of the pages being drawn at once stay within one capped
// page's, so that the threads never hold more picture memory than the largest page needs.
class RenderJob {
public:
    struct Outcome {
        int whole = 0;  // the pages done from the first without a gap
        bool failed = false;
        bool refused = false;  // ready did not take a picture
    };

    RenderJob(const poppler::byte_array& bytes, const std::string& documentPath,
              const std::string& outputFolder, const std::atomic<bool>& running, int count)
        : pictures(static_cast<size_t>(count)),
          m_bytes(bytes),
          m_documentPath(documentPath),
          m_running(running),
          m_count(count),
          m_done(static_cast<size_t>(count), false) {
        for (int i = 0; i < count; ++i)
            pictures[static_cast<size_t>(i)].path = PictureName(outputFolder, i);
    }

    // One thread's work; document null: the thread loads its own.
    void Work(poppler::document* document) {
        std::unique_ptr<poppler::document> own;
        if (!document) {
            own.reset(LoadDocument(m_bytes));
            document = own.get();
        }
        if (document) {
            poppler::page_renderer renderer;
            renderer.set_render_hints(poppler::page_renderer::antialiasing |
                                      poppler::page_renderer::text_antialiasing);
            renderer.set_image_format(poppler::image::format_argb32);
            renderer.set_paper_color(kWhite);
            for (;;) {
                const int index = m_next.fetch_add(1);
                if (index >= m_count || m_stop.load() || !m_running.load()) break;
                PagePicture picture;
                picture.path = pictures[static_cast<size_t>(index)].path;
                int64_t held = 0;
                const bool saved = RenderPage(document, renderer, index, m_documentPath, picture,
                                              [&](int64_t pixels) { held = Reserve(pixels); });
                std::lock_guard<std::mutex> lock(m_lock);
                m_pixels -= held;
                pictures[static_cast<size_t>(index)] = std::move(picture);
                m_done[static_cast<size_t>(index)] = saved;
                if (!saved) {
                    m_failed = true;
                    m_stop = true;
                }
                ++m_finishedPages;
                m_changed.notify_all();
            }
        }
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_finishedThreads;
        m_changed.notify_all();
    }

    // On the calling thread: reports each page done until every thread has ended, and stops
    // the threads when the running flag is cleared.
    Outcome Follow(size_t threads, const PageProgress& progress, const PageReady& ready) {
        constexpr auto kCancelCheck = std::chrono::milliseconds(20);
        std::unique_lock<std::mutex> lock(m_lock);
        int reported = 0;
        for (;;) {
            m_changed.wait_for(lock, kCancelCheck, [&] {
                return m_finishedPages > reported || m_finishedThreads == threads;
            });
            if (!m_running.load()) m_stop = true;
            // Once stopped, the pages that still end are not reported.
            if (m_stop.load()) reported = m_finishedPages;
            while (reported < m_finishedPages) {
                ++reported;
                if (!progress) continue;
                lock.unlock();
                progress(reported, m_count);
                lock.lock();
                if (!m_running.load()) m_stop = true;
                if (m_stop.load()) reported = m_finishedPages;
            }
            // The pictures written without a gap go to ready, in page order.
            const auto deliverable = [&] {
                return ready && !m_stop.load() && m_delivered < m_count &&
                       m_done[static_cast<size_t>(m_delivered)];
            };
            while (deliverable()) {
                const int index = m_delivered++;
                lock.unlock();
                const bool taken = ready(index, m_count, pictures[static_cast<size_t>(index)]);
                lock.lock();
                if (!taken) {
                    m_refused = true;
                    m_stop = true;
                }
            }
            // Pages may have ended while ready ran: the loop ends once every thread has ended
            // and nothing is left to report or hand over.
            if (m_finishedThreads == threads && reported == m_finishedPages && !deliverable())
                break;
        }
        Outcome outcome;
        outcome.failed = m_failed;
        outcome.refused = m_refused;
        while (outcome.whole < m_count && m_done[static_cast<size_t>(outcome.whole)])
            ++outcome.whole;
        return outcome;
    }

    std::vector<PagePicture> pictures;

private:
    // Waits until the page's pixels fit beside those being drawn (a page always goes when it
    // would be drawn alone); the pixels taken.
    int64_t Reserve(int64_t pixels) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock,
                       [&] { return m_pixels == 0 || m_pixels + pixels <= kMaxPicturePixels; });
        m_pixels += pixels;
        return pixels;
    }

    const poppler::byte_array& m_bytes;
    const std::string& m_documentPath;
    const std::atomic<bool>& m_running;
    const int m_count;
    std::atomic<int> m_next{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<bool> m_done;
    int m_finishedPages = 0;
    int m_delivered = 0;  // the pictures handed to ready
    size_t m_finishedThreads = 0;
    int64_t m_pixels = 0;
    bool m_failed = false;
    bool m_refused = false;
};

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
                                   const PageProgress& progress, const PageReady& ready) {
    rendering = PageRendering();
    if (!running.load()) return kCancelled;
    RoutePopplerMessages();

    poppler::byte_array bytes;
    if (!ReadDocument(documentPath, bytes)) return kLoadFailed;
    if (!running.load()) return kCancelled;
    std::unique_ptr<poppler::document> document(LoadDocument(bytes));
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

    RenderJob job(bytes, documentPath, outputFolder, running, count);
    const int workers = std::min(RenderThreads(), count);
    std::vector<std::thread> threads;
    try {
        threads.reserve(static_cast<size_t>(std::max(workers, 1)));
        // The first worker takes the document loaded here; the others load their own.
        threads.emplace_back([&job, &document] { job.Work(document.get()); });
        for (int i = 1; i < workers; ++i) threads.emplace_back([&job] { job.Work(nullptr); });
    } catch (const std::system_error&) {
        // Fewer threads than asked: those that started do the work.
        if (threads.empty()) job.Work(document.get());
    }
    const RenderJob::Outcome outcome = job.Follow(threads.size(), progress, ready);
    for (std::thread& thread : threads) thread.join();
    rendering.pictures = std::move(job.pictures);
    rendering.pictures.resize(static_cast<size_t>(outcome.whole));
    if (outcome.failed) return kWriteFailed;
    return running.load() && !outcome.refused && outcome.whole == count ? kRendered : kCancelled;
}

}  // namespace DocumentImport
