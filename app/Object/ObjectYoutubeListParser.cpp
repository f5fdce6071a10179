// The web-video search's feed reader.

#include "Object/ObjectYoutubeListParser.h"

#include <fcntl.h>
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Object/ObjectHttpGet.h"
#include "ObjectUtil/ObjectUtil.h"
#include "orvi/Log.h"

namespace {

// Turns a search base and an encoded text into a feed address, fetches the feed and reads it into
// records, and later fetches one thumbnail per call into the cache folder. Search runs the first
// part in order: empty the folder, build the address, get the body, parse it. DownloadThumbnail is
// static and works only on the record and folder it is given, so several threads can each run it
// on their own record. Failures come back as empty results or false.
constexpr const char* kYoutubeParserLog = "[APP] ";
constexpr const char* kYoutubeParserFeedPath = "/feeds/api/videos?q=";
constexpr const char* kYoutubeParserFeedQuery = "&start-index=1&max-results=20&v=2&alt=jsonc";
constexpr const char* kYoutubeParserPartSuffix = ".part";

bool YoutubeParserStartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool YoutubeParserIsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

// "host[:port]" of letters, digits, '.' and '-', the port 1..65535.
bool YoutubeParserIsHostPort(const std::string& text, std::string* host) {
    // Only the first colon splits the text. A second one, or a path after the port, lands in the
    // port and fails the digit test; a path without a port fails the host test, as '/' is not a
    // host character.
    const size_t colon = text.find(':');
    *host = text.substr(0, colon);
    if (host->empty() || host->size() > 253) return false;
    for (char c : *host)
        if (!YoutubeParserIsHostChar(c)) return false;
    if (colon == std::string::npos) return true;
    const std::string port = text.substr(colon + 1);
    // Five digits at most keep the value at 99999 or below, so the sum cannot overflow before the
    // range test.
    if (port.empty() || port.size() > 5) return false;
    long value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

// Cuts the text to at most max bytes without splitting a UTF-8 sequence, and turns control
// characters (NUL included) into blanks.
std::string YoutubeParserCleanText(std::string text) {
    if (text.size() > CObjectYoutubeListParser::kMaxTextBytes) {
        // Steps back while the first byte to be dropped is a continuation byte, so the cut falls
        // in front of a whole character. For a three-byte character starting at 4095, text[4096]
        // is a continuation byte, end moves to 4095 and the character is dropped whole.
        size_t end = CObjectYoutubeListParser::kMaxTextBytes;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text.resize(end);
    }
    for (char& c : text) {
        // The unsigned value matters: where char is signed, UTF-8 bytes from 0x80 up would be
        // negative, pass as below 0x20 and be blanked.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
    }
    return text;
}

// The member's string, its name when it is missing; false for a member of another type.
bool YoutubeParserReadText(const Json::Value& item, const char* name, std::string* out) {
    const Json::Value* member = item.find(name, name + std::strlen(name));
    if (member == nullptr || member->isNull()) {
        *out = name;
        return true;
    }
    if (!member->isString()) return false;
    *out = YoutubeParserCleanText(member->asString());
    return true;
}

bool YoutubeParserReadItem(const Json::Value& item, CObjectYoutubeItem* record) {
    // Comes first because jsoncpp's find may only be called on an object or null; the same test
    // guards the thumbnail member below.
    if (!item.isObject()) return false;
    if (!YoutubeParserReadText(item, "id", &record->videoId) ||
        !YoutubeParserReadText(item, "title", &record->title) ||
        !YoutubeParserReadText(item, "updated", &record->updated) ||
        !YoutubeParserReadText(item, "description", &record->description) ||
        !YoutubeParserReadText(item, "uploader", &record->uploader))
        return false;
    if (!ObjectUtil::checkWebVideoId(record->videoId).empty()) return false;
    // Stays in place when "thumbnail" or its "hqDefault" is missing or null. Either one with a
    // wrong type drops the whole record instead.
    record->thumbnailUrl = CObjectYoutubeListParser::kNoThumbnail;
    const Json::Value* thumbnail = item.find("thumbnail", "thumbnail" + std::strlen("thumbnail"));
    if (thumbnail != nullptr && !thumbnail->isNull()) {
        if (!thumbnail->isObject()) return false;
        const Json::Value* hq =
            thumbnail->find("hqDefault", "hqDefault" + std::strlen("hqDefault"));
        if (hq != nullptr && !hq->isNull()) {
            if (!hq->isString()) return false;
            record->thumbnailUrl = hq->asString();
        }
    }
    return true;
}

bool YoutubeParserIsSafeNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

std::string YoutubeParserLocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form, because several download threads can ask for the time at once. 9:05:07
    // gives "090507".
    localtime_r(&now, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Writes the bytes to path through a new file beside it renamed into place; no link followed.
bool YoutubeParserWriteFileInPlace(const std::string& path, const std::string& bytes,
                                   bool* created) {
    const std::string part = path + kYoutubeParserPartSuffix;
    *created = false;
    // O_NOFOLLOW makes the open fail when the ".part" name is a link, and O_TRUNC discards what an
    // earlier broken write left there. From here on created is true, even if the writing fails
    // later.
    const int fd =
        ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    *created = true;
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop goes on from done; an interrupted
        // call is repeated and any other failure, or a write of nothing, ends it.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // A delayed write error may show up only at close, so it counts as a failure too. The rename
    // then happens only for complete bytes, and readers of path never see half a file.
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(part.c_str(), path.c_str()) == 0) return true;
    ::unlink(part.c_str());
    return false;
}

}  // namespace

std::string CObjectYoutubeListParser::SearchBase(const std::string& setting) {
    std::string text = setting;
    // Drops one slash only: with two at the end, the remaining one fails the host test and the
    // base is refused.
    if (!text.empty() && text.back() == '/') text.pop_back();
    std::string host;
    if (YoutubeParserStartsWith(text, "https://")) {
        if (!YoutubeParserIsHostPort(text.substr(8), &host)) return {};
        return text;
    }
    if (YoutubeParserStartsWith(text, "http://")) {
        // The host is compared as text, so "localhost" is refused although it usually means the
        // same machine; any valid port is accepted.
        if (!YoutubeParserIsHostPort(text.substr(7), &host) || host != "127.0.0.1") return {};
        return text;
    }
    return {};
}

std::string CObjectYoutubeListParser::BuildSearchUrl(const std::string& base,
                                                     const std::string& encodedText) {
    // The base is checked here again, so a caller cannot get an address from an unchecked one. The
    // search text is appended as it is and must already be encoded: a raw '&' in it would start a
    // new query parameter.
    const std::string checked = SearchBase(base);
    if (checked.empty()) return {};
    return checked + kYoutubeParserFeedPath + encodedText + kYoutubeParserFeedQuery;
}

std::string CObjectYoutubeListParser::HttpGetText(const std::string& url) {
    ObjectHttpGet::Limits limits;
    limits.maxBytes = kMaxFeedBytes;
    limits.connectMs = kConnectMs;
    limits.totalMs = kFeedMs;
    limits.allowHttps = true;
    ObjectHttpGet getter(kAgent, limits);
    std::string body;
    // The error travels in the same string as a body, so callers must compare with kNetError
    // before parsing.
    if (getter.Get(url, &body) != ObjectHttpGet::Result::kOk) return kNetError;
    return body;
}

std::vector<CObjectYoutubeItem> CObjectYoutubeListParser::ParseFeed(const std::string& body) {
    std::vector<CObjectYoutubeItem> records;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value document;
    std::string errors;
    if (!reader->parse(body.data(), body.data() + body.size(), &document, &errors)) return records;
    if (!document.isObject()) return records;
    const Json::Value* data = document.find("data", "data" + std::strlen("data"));
    if (data == nullptr || !data->isObject()) return records;
    const Json::Value* items = data->find("items", "items" + std::strlen("items"));
    if (items == nullptr || !items->isArray()) return records;
    // The limit counts items read, not records kept: if 3 of the first 20 are left out, 17 come
    // back and the 21st is not tried.
    const Json::ArrayIndex count =
        std::min<Json::ArrayIndex>(items->size(), static_cast<Json::ArrayIndex>(kMaxItems));
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        CObjectYoutubeItem record;
        if (YoutubeParserReadItem((*items)[i], &record)) records.push_back(std::move(record));
    }
    return records;
}

bool CObjectYoutubeListParser::MakeCacheFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path(folder);
    // symlink_status does not follow links, so a link to a folder does not count as the folder and
    // the files behind it are not removed.
    if (fs::is_directory(fs::symlink_status(path, ec))) {
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            // Subfolders and links inside are left alone. A file that cannot be removed is logged
            // and the loop goes on; the folder still counts as usable.
            if (!fs::is_regular_file(it->symlink_status(typeError))) continue;
            const std::string name = it->path().filename().string();
            std::error_code removeError;
            if (fs::remove(it->path(), removeError))
                ORVI_LOG(1, kYoutubeParserLog, "MakeCacheFolder( Success : %s )", name.c_str());
            else
                ORVI_LOG(0, kYoutubeParserLog, "MakeCacheFolder( Fail : %s : %s )", name.c_str(),
                         removeError.message().c_str());
        }
        return true;
    }
    // create_directories returns true only when it made a folder, so a path already taken by
    // something else ends in the failure below.
    if (!folder.empty() && fs::create_directories(path, ec) && !ec) return true;
    ORVI_LOG(0, kYoutubeParserLog, "MakeCacheFolder(make folder failed!)");
    return false;
}

std::string CObjectYoutubeListParser::ThumbnailFileName(const std::string& videoId,
                                                        const std::string& hhmmss,
                                                        const std::string& url) {
    const size_t slash = url.rfind('/');
    std::string segment = slash == std::string::npos ? url : url.substr(slash + 1);
    // Replacing comes before cutting, and no '/' is left, so the name stays inside the folder.
    // With id "abc" and time "090507", "vi/hq.jpeg" gives "abc_090507_hq.jpe", "vi/pic.jpg?a=b"
    // gives "abc_090507_pic.jpg", and "vi/default" gives "abc_090507_def".
    for (char& c : segment)
        if (!YoutubeParserIsSafeNameChar(c)) c = '_';
    const size_t dot = segment.rfind('.');
    if (dot == std::string::npos)
        segment.resize(std::min<size_t>(segment.size(), 3));
    else
        segment.resize(std::min(segment.size(), dot + 4));
    return videoId + "_" + hhmmss + "_" + segment;
}

bool CObjectYoutubeListParser::DownloadThumbnail(CObjectYoutubeItem& item,
                                                 const std::string& folder) {
    // Cleared first, so that each early return leaves the record without a picture path.
    item.thumbnailPath.clear();
    if (item.thumbnailUrl.size() > kMaxUrlBytes) return false;
    // Checked here as well as in the parser, because the id becomes part of a file name and this
    // method can be called with any record.
    if (!ObjectUtil::checkWebVideoId(item.videoId).empty()) return false;
    ObjectHttpGet::Limits limits;
    limits.maxBytes = kMaxThumbnailBytes;
    limits.connectMs = kConnectMs;
    limits.totalMs = kThumbnailMs;
    limits.allowHttps = true;
    ObjectHttpGet getter(kAgent, limits);
    std::string bytes;
    const ObjectHttpGet::Result result = getter.Get(item.thumbnailUrl, &bytes);
    // No answer at all (a refused address, no connection): the video is left out.
    if (result == ObjectHttpGet::Result::kRefused || getter.Status() == 0) return false;
    // An answer of another status, or one cut short: the video stays without a picture.
    if (result != ObjectHttpGet::Result::kOk || getter.Status() != 200) return true;
    const std::string path =
        folder + "/" +
        ThumbnailFileName(item.videoId, YoutubeParserLocalTimeText(), item.thumbnailUrl);
    bool created = false;
    // If the temporary file could not be opened, created is false and the video is left out; if a
    // later write or the rename failed, it is true and the video stays without a picture.
    if (!YoutubeParserWriteFileInPlace(path, bytes, &created)) return created;
    item.thumbnailPath = path;
    return true;
}

std::vector<CObjectYoutubeItem> CObjectYoutubeListParser::Search() {
    // Runs before the base is checked, so even a refused search empties the folder, and thumbnail
    // paths from an earlier search in it go stale. A failure does not stop the search; the
    // downloads then fail to make their files.
    MakeCacheFolder(m_cacheFolder);
    const std::string url = BuildSearchUrl(m_base, m_encodedText);
    if (url.empty()) {
        ORVI_LOG(0, kYoutubeParserLog, "Search(base = refused)");
        return {};
    }
    const std::string body = HttpGetText(url);
    if (body == kNetError) return {};
    return ParseFeed(body);
}
