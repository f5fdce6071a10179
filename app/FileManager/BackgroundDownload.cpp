/*
 * Fetches background catalogues, previews and packages over https with libcurl, reads the replies
 * by plain text search and installs packages as folders below the download folder. Text and file
 * fetches differ in their Sink and share Perform, which turns curl and HTTP failures into a Fetch.
 * A CDownloadWorker takes its jobs in order on one thread: item reply, package address, zip in a
 * private folder, unpacking, rename into place. Its owner learns the outcome from events in
 * m_queue, where Ended is the last one. The atomic m_run is shared by transfers, pauses and Stop,
 * so clearing it cuts all of them short.
 */
#include "FileManager/BackgroundDownload.h"

#include <curl/curl.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "Common/ThreadName.h"
#include "ExtractZip/ExtractZip.h"
#include "orvi/Log.h"

namespace bkdownload {

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr const char* kUserAgent = "Kavel";
constexpr long kMaxRedirects = 5;
constexpr const char* kListFolder = "list";
// The longest name derived from a title ("<title>_Landscape", "<title>.png", "<title>.zip")
// must fit a file name of 255 bytes.
constexpr int kMaxTitleBytes = 255 - 10;

// curl's global setup has to be complete before the first handle is made; call_once also holds
// back a second thread until the first has finished it.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

// Where a body goes and what may end it. With text set the bytes are appended there, otherwise
// they are written to fd, which stays the caller's to close. received never exceeds limit, and a
// null run means the transfer cannot be stopped from outside.
struct Sink {
    std::string* text = nullptr;
    int fd = -1;
    size_t limit = 0;
    size_t received = 0;
    bool overLimit = false;
    bool writeFailed = false;
    const std::atomic<bool>* run = nullptr;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    // Compared by subtraction, as received + n could wrap while limit - received cannot. With a
    // limit of 100 and 90 received, a chunk of 10 passes and one of 11 ends the transfer.
    if (n > sink->limit - sink->received) {
        sink->overLimit = true;
        // A count other than n makes curl give up with a write error.
        return 0;
    }
    if (sink->text) {
        sink->text->append(data, n);
    } else {
        size_t done = 0;
        // write may take just part of the chunk, so the rest is offered again; an interrupted call
        // is repeated and not counted as a failure.
        while (done < n) {
            const ssize_t w = ::write(sink->fd, data + done, n - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                sink->writeFailed = true;
                return 0;
            }
            done += static_cast<size_t>(w);
        }
    }
    sink->received += n;
    return n;
}

// Ends the transfer once the run flag is cleared.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero result makes curl abort the transfer. curl also calls this while no data arrives,
    // so a stalled transfer can be stopped too.
    const auto* sink = static_cast<const Sink*>(user);
    return sink->run != nullptr && !sink->run->load() ? 1 : 0;
}

// Result is ok when the address is https, the transfer completed and the final status is 200 to
// 299. Otherwise code holds a CURLcode or kErrorHttpStatus, and the sink may already have taken
// part of a body.
Fetch Perform(const std::string& url, const Limits& limits, Sink& sink) {
    Fetch result;
    if (!IsHttpsUrl(url)) {
        result.code = CURLE_UNSUPPORTED_PROTOCOL;
        return result;
    }
    InitCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> h(curl_easy_init());
    if (!h) {
        result.code = CURLE_FAILED_INIT;
        return result;
    }
    CURL* c = h.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
    // IsHttpsUrl has seen the first address alone; the redirect setting keeps a server from
    // leading the transfer to another protocol.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Transfers run on a worker thread, where curl must not use signals for its timeouts.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!limits.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, limits.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    // Less than one byte a second for stallSeconds counts as a stall. There is no limit on the
    // total time, so a large package on a slow line can still finish.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // Refuses a body whose announced size is too large before it is read; WriteBody's own count
    // covers bodies that announce none.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.limit));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    // Progress is not called unless this is 0, and then a stop would go unnoticed during a
    // transfer.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        ORVI_LOG(1, kLogPrefix, "MakeDownListHttpByGet():Error(%d)", static_cast<int>(rc));
        result.code = static_cast<int>(rc);
        return result;
    }
    // FAILONERROR covers 400 and above; this catches other answers that are no success, such as a
    // redirect status without a target.
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        result.code = kErrorHttpStatus;
        return result;
    }
    result.ok = true;
    return result;
}

// A value that is missing, not a number or 0 gives the fallback, so a setting cannot turn a limit
// into "nothing allowed".
size_t SettingBytes(QSettings& settings, const char* key, size_t fallback) {
    bool ok = false;
    const qulonglong v = settings.value(key).toULongLong(&ok);
    return ok && v > 0 ? static_cast<size_t>(v) : fallback;
}

// Decimal as the catalogues write it: leading blanks and a sign, digits up to the first other
// character, 0 without digits; values beyond int are clamped.
int ReadNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    // Capping v at every digit keeps v * 10 + 9 within long long however long the text is. The cap
    // is 2147483648, one above the largest int, so that the smallest int can still be reached; the
    // clamp below brings the positive case to 2147483647. " -12px" gives -12.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min<long long>(v * 10 + (text[i] - '0'), 1LL << 31);
    if (negative) v = -v;
    return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// The text between start and end, both found in text[at, limit); at moves past the end text.
bool Between(std::string_view text, size_t& at, size_t limit, std::string_view start,
             std::string_view end, std::string* value) {
    // The view is cut at its end only, so positions in it are also positions in text. On failure
    // at and value keep what they had.
    const std::string_view window = text.substr(0, limit);
    const size_t s = window.find(start, at);
    if (s == std::string_view::npos) return false;
    const size_t from = s + start.size();
    const size_t e = window.find(end, from);
    if (e == std::string_view::npos) return false;
    value->assign(window.substr(from, e - from));
    at = e + end.size();
    return true;
}

std::string Parent(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // "/a/b/" gives "/a", "/a" gives "/", and a bare name gives ".", the current folder.
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

std::string Trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

// While this is set, InstallPackage calls it with "unpacked" just before the rename; a false
// result ends the installation there.
bool (*g_installFaultPoint)(const char* step) = nullptr;

Limits ReadLimits(QSettings& settings) {
    Limits limits;
    // Trailing slashes go because the paths appended in CatalogueUrl and ItemUrl start with one.
    limits.server = settings.value("Download/BackgroundServer").toString().toStdString();
    while (!limits.server.empty() && limits.server.back() == '/') limits.server.pop_back();
    limits.caFile = settings.value("Download/CaFile").toString().toStdString();
    limits.catalogueBytes =
        SettingBytes(settings, "Download/CatalogueLimit", limits.catalogueBytes);
    limits.previewBytes = SettingBytes(settings, "Download/PreviewLimit", limits.previewBytes);
    limits.packageBytes = SettingBytes(settings, "Download/PackageLimit", limits.packageBytes);
    bool ok = false;
    // The pause is in milliseconds and capped at 1000, so 5000 becomes 1000. 0 switches the pauses
    // off; a negative value or no number keeps the default.
    const int pause = settings.value("Download/StepPause").toInt(&ok);
    if (ok && pause >= 0) limits.pauseMs = std::min(pause, 1000);
    return limits;
}

// Landscape swaps width and height of the preview (429 by 300 against 300 by 429) and of the
// picture; the thumbnail is 201 by 201 in both.
std::string CatalogueUrl(const std::string& server, bool landscape) {
    return server + (landscape
                         ? "/kavel/background/list?version=2&thwidth=201&thheight=201"
                           "&prwidth=429&prheight=300&width=1920&height=1080&contenttype=xml"
                         : "/kavel/background/list?version=2&thwidth=201&thheight=201"
                           "&prwidth=300&prheight=429&width=1080&height=1920&contenttype=xml");
}

// The reply to this address is not the package itself but a text that PackageUrl takes the package
// address from.
std::string ItemUrl(const std::string& server, bool landscape, int id) {
    return server +
           (landscape ? "/kavel/background/download?width=1920&height=1080&id="
                      : "/kavel/background/download?width=1080&height=1920&id=") +
           std::to_string(id) + "&contenttype=xml";
}

bool IsHttpsUrl(const std::string& url) {
    // The scheme alone has 8 characters, so at least one must follow it. This check also keeps the
    // loop below inside the string.
    if (url.size() <= 8) return false;
    for (size_t i = 0; i < 8; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != "https://"[i]) return false;
    // Blanks and control characters are refused; the cast keeps bytes above 0x7F from counting as
    // negative and failing too.
    for (const char ch : url)
        if (static_cast<unsigned char>(ch) <= ' ') return false;
    return true;
}

// A title becomes a file name in DownloadPreviewImage and a folder name in InstallPackage, so
// separators and the dot names must not get through.
bool IsValidTitle(const QString& title) {
    if (title.isEmpty() || title == QLatin1String(".") || title == QLatin1String(".."))
        return false;
    // The limit is in bytes, not characters: 100 characters of three bytes each make 300 and are
    // refused, as the limit is 245.
    if (title.toUtf8().size() > kMaxTitleBytes) return false;
    for (const QChar ch : title) {
        if (ch.unicode() < 0x20 || ch == QLatin1Char('/') || ch == QLatin1Char('\\')) return false;
        if (QStringLiteral("<>:\"|?*").contains(ch)) return false;
    }
    // Names that end in a blank or a dot do not survive on every file system.
    return !title.endsWith(QLatin1Char(' ')) && !title.endsWith(QLatin1Char('.'));
}

// body is emptied first and may hold a partial reply after a failure, so look at ok before using
// it.
Fetch FetchText(const std::string& url, const Limits& limits, size_t limit,
                const std::atomic<bool>* run, std::string* body) {
    body->clear();
    Sink sink;
    sink.text = body;
    sink.limit = limit;
    sink.run = run;
    return Perform(url, limits, sink);
}

Fetch FetchFile(const std::string& url, const Limits& limits, size_t limit,
                const std::atomic<bool>* run, int fd) {
    Sink sink;
    sink.fd = fd;
    sink.limit = limit;
    sink.run = run;
    return Perform(url, limits, sink);
}

bool FindBetween(const std::string& text, const std::string& start, const std::string& end,
                 std::string* value) {
    size_t at = 0;
    return Between(text, at, text.size(), start, end, value);
}

// Adds one catalogue to packages. Items whose title matches a downloaded package refresh that
// entry; the others are appended to m_offered. The lists are not cleared here, so a second
// catalogue adds to the first.
void ParseDownList(std::string response, bool landscape, CBackgroundPackages& packages) {
    static const std::string kItemStart = "<backgrounditem id=\"";
    // Each search starts where the last one ended; an item's elements are looked for in the
    // item only, up to the next item's start tag.
    const std::string_view text(response);
    size_t at = 0;
    std::string value;
    // The number itself is not used. The pair must be there, or no items are read, and the item
    // search starts after it.
    if (Between(text, at, text.size(), "<count>", "</count>", &value)) {
        while (true) {
            std::string id, thumbnail, preview, size, title;
            if (!Between(text, at, text.size(), kItemStart, "\">", &id)) break;
            // at already stands behind this item's start tag, so the search finds the following
            // one; for the last item npos becomes the end of the text.
            const size_t next = std::min(text.find(kItemStart, at), text.size());
            // Each hit moves at forward, so the elements must come in this order. An item lacking
            // one ends the reading, and the items before it are kept.
            if (!Between(text, at, next, "<thumbnailurl>", "</thumbnailurl>", &thumbnail) ||
                !Between(text, at, next, "<previewurl>", "</previewurl>", &preview) ||
                !Between(text, at, next, "<filesize>", "</filesize>", &size) ||
                !Between(text, at, next, "<title lang=\"en\">", "</title>", &title))
                break;
            // Skips whatever else the item holds.
            at = next;
            const QString name = QString::fromUtf8(title);
            auto match =
                std::find_if(packages.m_downloaded.begin(), packages.m_downloaded.end(),
                             [&name](const CImgDownloadedData& d) { return d.m_name == name; });
            if (match != packages.m_downloaded.end()) {
                match->m_id = ReadNumber(id);
                match->m_thumbnailUrl = QString::fromUtf8(thumbnail);
                match->m_previewUrl = QString::fromUtf8(preview);
                match->m_fileSize = ReadNumber(size);
                continue;
            }
            CImgDownData item;
            item.m_id = ReadNumber(id);
            item.m_thumbnailUrl = QString::fromUtf8(thumbnail);
            item.m_previewUrl = QString::fromUtf8(preview);
            item.m_fileSize = ReadNumber(size);
            item.m_title = name;
            item.m_landscape = landscape ? 1 : 0;
            packages.m_offered.push_back(std::move(item));
            ++(landscape ? packages.m_offeredLandscape : packages.m_offeredPortrait);
        }
    }
    // Built from the two running counters, so it stays right when both orientations are read one
    // after the other.
    packages.m_offeredTotal = packages.m_offeredPortrait + packages.m_offeredLandscape;
}

std::string PackageUrl(const std::string& reply) {
    std::string url;
    return FindBetween(reply, "<backgroundurl>", "</backgroundurl>", &url) ? url : std::string();
}

// Returns the picture's path, or an empty string. fetch starts as ok, so an empty path with ok set
// means that the title, the address or a local file step failed, and not the transfer.
QString DownloadPreviewImage(const std::string& url, const QString& title,
                             const std::string& downloadFolder, const Limits& limits,
                             const std::atomic<bool>* run, Fetch* fetch) {
    *fetch = Fetch{true, kErrorNone};
    if (!IsValidTitle(title) || !IsHttpsUrl(url)) return {};
    const std::string list = downloadFolder + "/" + kListFolder;
    ::mkdir(downloadFolder.c_str(), 0700);
    ::mkdir(list.c_str(), 0700);
    const std::string target = list + "/" + title.toStdString() + ".png";
    // Fetched into a private file and renamed into place: a reader never sees half a picture.
    std::string temp = list + "/.previewXXXXXX";
    // mkstemp puts the final name into temp, which the rename and unlink below rely on. The mkdir
    // results are not looked at because the folders may exist already; if one is really missing,
    // this call fails.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return {};
    *fetch = FetchFile(url, limits, limits.previewBytes, run, fd);
    ::close(fd);
    // rename replaces an earlier preview of the same title in one step.
    if (!fetch->ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return {};
    }
    return QString::fromStdString(target);
}

// The suffix lets the portrait and landscape packages of one title lie side by side.
QString PackageFolderName(const QString& title, bool landscape) {
    return landscape ? title + QLatin1String(kLandscapeSuffix) : title;
}

namespace {

// The name of the private folders without their random end.
std::string PrivatePrefix(const std::string& downloadFolder) {
    // "/data/Pictures/" gives ".Pictures.part-". MakePrivateFolder and RemoveStalePrivateFolders
    // must agree on this form, or leftovers would not be found.
    const std::string top = Trimmed(downloadFolder);
    const size_t slash = top.rfind('/');
    return "." + (slash == std::string::npos ? top : top.substr(slash + 1)) + ".part-";
}

}  // namespace

// The folder lies beside the download folder, not in it, so half-unpacked content does not appear
// among the packages, and the later rename normally stays on one file system. The caller has to
// remove it; empty means it could not be made.
std::string MakePrivateFolder(const std::string& downloadFolder) {
    std::string path =
        Parent(Trimmed(downloadFolder)) + "/" + PrivatePrefix(downloadFolder) + "XXXXXX";
    if (::mkdtemp(path.data()) == nullptr) return {};
    return path;
}

// Removes what an interrupted run left behind. The folder of a job in progress fits the same
// pattern, so call this while no worker is using the download folder.
void RemoveStalePrivateFolders(const std::string& downloadFolder) {
    const std::string parent = Parent(Trimmed(downloadFolder));
    const std::string prefix = PrivatePrefix(downloadFolder);
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    std::vector<std::string> stale;
    // closedir closes the descriptor it was given, and fd is still needed for the removal below.
    const int listed = ::dup(fd);
    if (DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr) {
        while (const dirent* d = ::readdir(dir)) {
            const std::string name = d->d_name;
            // Only the names MakePrivateFolder gives: the prefix and six characters.
            if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
                stale.push_back(name);
        }
        ::closedir(dir);
    } else if (listed >= 0) {
        ::close(listed);
    }
    // Removal waits until the listing is closed, so the directory does not change while it is
    // read. A file or symbolic link with a fitting name is left alone.
    for (const std::string& name : stale) {
        struct stat st;
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            RemoveTree(fd, name);
    }
    ::close(fd);
}

// Returns true when nothing of that name is left, also when there was nothing to begin with.
// Symbolic links are removed themselves and not followed.
bool RemoveTree(int dirfd, const std::string& name) {
    struct stat st;
    if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirfd, name.c_str(), 0) == 0;
    // If the folder was replaced by a link since the check above, O_NOFOLLOW makes the open fail
    // instead of emptying the link's target.
    const int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool whole = true;
    const int listed = ::dup(fd);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (dir == nullptr) {
        if (listed >= 0) ::close(listed);
        ::close(fd);
        return false;
    }
    std::vector<std::string> children;
    while (const dirent* d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        children.emplace_back(d->d_name);
    }
    ::closedir(dir);
    // The call stands to the left of &&, so the remaining children are still removed after one has
    // failed.
    for (const std::string& child : children) whole = RemoveTree(fd, child) && whole;
    ::close(fd);
    return whole && ::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) == 0;
}

// Deletes direct children of the download folder and nothing else: with "/d" as the download
// folder, "/d/x" is accepted, "/d/x/y" and "/d" itself are not. A package that is already gone
// counts as deleted.
bool DeletePackageFolder(const std::string& downloadFolder, const QString& folder) {
    const std::string path = Trimmed(folder.toStdString());
    const std::string top = Trimmed(downloadFolder);
    if (Parent(path) != top) return false;
    const std::string name = path.substr(path.rfind('/') + 1);
    // "/d/.." has "/d" as its parent by text and passes the check above, so the dot names are
    // refused here.
    if (name.empty() || name == "." || name == "..") return false;
    const int topFd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (topFd < 0) return false;
    struct stat st;
    bool removed = false;
    if (::fstatat(topFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        removed = S_ISDIR(st.st_mode) && RemoveTree(topFd, name);
    else
        removed = errno == ENOENT;  // already gone
    ::close(topFd);
    return removed;
}

// Unpacks into the private folder, checks for the pictures and renames last, so the target name
// appears with complete content or not at all. On failure it returns an empty string and leaves
// the private folder to the caller.
QString InstallPackage(const std::string& zipPath, const std::string& privateFolder,
                       const std::string& downloadFolder, const QString& folderName) {
    const std::string content = privateFolder + "/content";
    const int rc = extractZipFile(zipPath.c_str(), content.c_str(), nullptr);
    if (rc != 0) {
        ORVI_LOG(1, kLogPrefix, "BKImgDNThread():extractZipFile(%d)", rc);
        return {};
    }
    // A throwaway list: the scan is told to work on entry 0, so that entry must exist first.
    CBackgroundPackages probe;
    probe.m_downloaded.emplace_back();
    probe.ScanPackage(QString::fromStdString(content), 0);
    const CImgDownloadedData& found = probe.m_downloaded.front();
    if (found.m_thumbnailPath.isEmpty() || found.m_backgroundPath.isEmpty()) {
        ORVI_LOG(1, kLogPrefix, "BKImgDNThread():package without pictures");
        return {};
    }
    if (g_installFaultPoint != nullptr && !g_installFaultPoint("unpacked")) return {};
    ::mkdir(downloadFolder.c_str(), 0700);
    const std::string target = Trimmed(downloadFolder) + "/" + folderName.toStdString();
    // Without RENAME_NOREPLACE an empty folder of that name would be replaced silently; with it,
    // an existing target of any kind makes the installation fail.
    if (::renameat2(AT_FDCWD, content.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        ORVI_LOG(1, kLogPrefix, "BKImgDNThread():rename(%d)", errno);
        return {};
    }
    return QString::fromStdString(target);
}

CDownloadWorker::CDownloadWorker(std::vector<DownloadJob> jobs, std::string downloadFolder,
                                 Limits limits, ControlCore::ThreadWake* wake)
    : m_jobs(std::move(jobs)),
      m_downloadFolder(std::move(downloadFolder)),
      m_limits(std::move(limits)),
      m_queue(wake) {}

// Destroying a joinable std::thread ends the program, and the thread uses this object's members,
// so it is joined first.
CDownloadWorker::~CDownloadWorker() {
    Stop();
}

void CDownloadWorker::Start() {
    // A thread that has run to its end stays joinable until Stop, so a second Start has no effect
    // before that.
    if (m_thread.joinable()) return;
    m_run = true;
    m_thread = std::thread([this] { Run(); });
}

void CDownloadWorker::Stop() {
    {
        // The flag is cleared under the mutex so that it cannot change between Pause's test and
        // its wait; the wake-up would be lost and the pause would last its full time.
        std::lock_guard<std::mutex> lock(m_pauseMutex);
        m_run = false;
    }
    m_pauseWake.notify_all();
    // Waits until the current step notices the flag, so this must not be called on the worker
    // thread itself.
    if (m_thread.joinable()) m_thread.join();
}

// Returns false once the worker is to stop. With 0 it does not wait and just tells the state.
bool CDownloadWorker::Pause(int ms) {
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    m_pauseWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_run.load(); });
    return m_run.load();
}

// The event is pushed before the pause, so the step is shown while the worker waits. Pause's
// result is dropped here; RunJob looks at m_run itself.
void CDownloadWorker::Report(int percent, const QString& text, int pauseMs) {
    DownloadEvent e;
    e.kind = DownloadEvent::Progress;
    e.percent = percent;
    e.text = text;
    m_queue.Push(std::move(e));
    if (pauseMs > 0) Pause(pauseMs);
}

void CDownloadWorker::Run() {
    SetDebuggerThreadName("BKImgDNThread");
    ORVI_LOG(1, kLogPrefix, "BKImgDNThread()");
    for (const DownloadJob& job : m_jobs)
        if (!RunJob(job)) break;
    // Sent after a normal end, an error and a stop alike; m_lastError tells them apart only as far
    // as a transfer set it.
    DownloadEvent end;
    end.kind = DownloadEvent::Ended;
    end.lastError = m_lastError;
    m_queue.Push(std::move(end));
    ORVI_LOG(1, kLogPrefix, "BKImgDNThread():Finished");
    m_run = false;
    // Comes after the last Push, so Ended is in the queue before it is finished.
    m_queue.Finish();
}

// Returns true to go on with the next job and false to end the whole run. A failed transfer ends
// the run, while a package that cannot be installed costs just its own job.
bool CDownloadWorker::RunJob(const DownloadJob& job) {
    const int pause = m_limits.pauseMs;
    const std::string itemUrl = ItemUrl(m_limits.server, job.landscape, job.id);
    if (!m_run) return false;
    Report(0, job.title, pause);
    std::string reply;
    const Fetch item = FetchText(itemUrl, m_limits, m_limits.catalogueBytes, &m_run, &reply);
    if (!item.ok) {
        m_lastError = item.code;
        return false;
    }
    Report(10, {}, pause);
    if (!m_run) return false;
    const std::string packageUrl = PackageUrl(reply);
    // An item without a package, or with one outside https, is left out.
    if (packageUrl.empty() || !IsHttpsUrl(packageUrl)) return true;
    if (!m_run) return false;
    Report(30, {}, pause);
    // A title that cannot name a file ends the run, as a package file that cannot be made does.
    if (!IsValidTitle(job.title)) return false;
    const std::string privateFolder = MakePrivateFolder(m_downloadFolder);
    if (privateFolder.empty()) return false;
    // Runs on every return below, including those after a failure. After a successful install the
    // content has been moved out, and what remains is the zip and its folder.
    struct Cleanup {
        std::string path;
        ~Cleanup() { RemoveTree(AT_FDCWD, path); }
    } cleanup{privateFolder};
    const std::string zipPath = privateFolder + "/package.zip";
    const int fd = ::open(zipPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const Fetch package = FetchFile(packageUrl, m_limits, m_limits.packageBytes, &m_run, fd);
    // A write error may show up only at close, so a failed close counts as a failed download.
    const bool closed = ::close(fd) == 0;
    if (!package.ok || !closed) {
        m_lastError = package.ok ? kErrorNone : package.code;
        return false;
    }
    Report(60, {}, pause);
    if (!m_run) return false;
    const QString folder = InstallPackage(zipPath, privateFolder, m_downloadFolder,
                                          PackageFolderName(job.title, job.landscape));
    Report(80, {}, 0);
    // A stop cuts this pause short but does not return here, because the outcome of the install
    // must still be reported below.
    Pause(pause);
    if (folder.isEmpty()) {
        // Refused (damaged, unsafe or without its pictures): the user is told, the next goes.
        DownloadEvent refused;
        refused.kind = DownloadEvent::Refused;
        refused.index = job.index;
        refused.text = job.title;
        m_queue.Push(std::move(refused));
        return m_run.load();
    }
    // In place: the package counts as downloaded from now on, so it is recorded even when a stop
    // came meanwhile.
    DownloadEvent finished;
    finished.kind = DownloadEvent::Finished;
    finished.index = job.index;
    finished.folder = folder;
    Report(90, {}, pause);
    m_queue.Push(std::move(finished));
    if (!m_run) return false;
    // The full bar stays three times as long as other steps: a pause of 200 gives 600 ms.
    Report(100, {}, 3 * pause);
    return m_run.load();
}

}  // namespace bkdownload
