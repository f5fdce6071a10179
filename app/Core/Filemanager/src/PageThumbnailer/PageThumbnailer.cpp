#include "PageThumbnailer/PageThumbnailer.h"

#include <time.h>

#include <cstdio>

#include "LibraryContext/LibraryContext.h"
#include "StoredPathFiles/StoredPathFiles.h"

namespace {

// Room kept for "_<index>_<time>_<counter>.png" within a file name of 255 bytes.
constexpr size_t kMaxStemBytes = 180;

// The text cut to at most max bytes without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t max) {
    if (text.size() <= max) return text;
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string LastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void setPageThumbnailer(PageThumbnailer* thumbnailer) {
    LibraryContext::current().setPageThumbnailer(thumbnailer);
}

PageThumbnailer* pageThumbnailer() {
    return LibraryContext::current().pageThumbnailer();
}

namespace Thumbnails {

std::string makeThumbnailStem(const std::string& noteFileName, int32_t pageIndex) {
    std::string name = noteFileName;
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".kvx") == 0)
        name.resize(name.size() - 4);
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    const time_t seconds = now.tv_sec;
    ::localtime_r(&seconds, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d%03ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<long>(now.tv_nsec / 1000000));
    return CutUtf8(name, kMaxStemBytes) + "_" + std::to_string(pageIndex) + "_" + stamp;
}

std::string makeThumbnailFileName(const std::string& noteFileName, int32_t pageIndex) {
    return programPaths().thumbnailCache + "/" + makeThumbnailStem(noteFileName, pageIndex) +
           ".png";
}

std::string newThumbnailPath(const std::string& notePath, int32_t pageIndex, bool& made) {
    std::string file = createThumbnailFile(notePath, pageIndex);
    made = !file.empty();
    if (made) return file;
    // The folder as the stored-path checks read it: without trailing "/".
    std::string root = programPaths().thumbnailCache;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root + "/" + makeThumbnailStem(LastComponent(notePath), pageIndex) + ".png";
}

std::string createThumbnailFile(const std::string& notePath, int32_t pageIndex) {
    const std::string stem = makeThumbnailStem(LastComponent(notePath), pageIndex);
    return StoredPathFiles::createExclusive(programPaths().thumbnailCache, stem, ".png");
}

std::string monthYearText(int64_t seconds) {
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    struct tm local {};
    const time_t t = static_cast<time_t>(seconds);
    if (!::localtime_r(&t, &local) || local.tm_mon < 0 || local.tm_mon > 11) return {};
    char year[16];
    std::snprintf(year, sizeof year, "%04d", local.tm_year + 1900);
    return std::string(kMonths[local.tm_mon]) + " " + year;
}

}  // namespace Thumbnails
