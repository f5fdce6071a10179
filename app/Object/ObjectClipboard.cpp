// The web-page pictures of the editor's clipboard object.

#include "Object/ObjectClipboard.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QSize>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/LoadingAniDlg.h"
#include "Common/ThreadName.h"
#include "Note/NoteObjectClipboard.h"
#include "Object/ObjectHttpGet.h"
#include "Object/ObjectTagReader.h"
#include "ThreadWake/ThreadWake.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

// Covers four ASCII blanks; others, such as a no-break space, are not trimmed and make the scheme
// comparison fail.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

}  // namespace

void CObjectClipboard::Install() {
    // The maker builds a new object with default limits at each call, so views share no tag
    // reader.
    CNoteObjectClipboard::SetMaker([]() -> std::unique_ptr<CNoteObjectClipboard> {
        return std::make_unique<CObjectClipboard>();
    });
}

// The reader is given the text and moved to the body first, so img tags before it are not seen.
// The limit counts sources found, not pictures fetched: a src that is refused later still uses up
// a place.
std::vector<std::u16string> CObjectClipboard::ImageSources(CObjectTagReader& reader,
                                                           const std::u16string& html, size_t max) {
    std::vector<std::u16string> sources;
    if (html.empty()) return sources;
    reader.SetText(html);
    reader.SkipToBody();
    while (!reader.IsEnd() && sources.size() < max) {
        reader.ReadNext();
        if (reader.Name().empty() || !CObjectTagReader::NameEquals(reader.Name(), "img")) continue;
        for (const CObjectTagAttribute& attribute : reader.Attributes()) {
            if (!CObjectTagReader::NameEquals(attribute.name, "src")) continue;
            sources.push_back(attribute.value);
            // Stops at the first src, so a repeated one in the same tag is ignored. A tag without
            // src adds nothing.
            break;
        }
    }
    return sources;
}

std::string CObjectClipboard::HttpUrlOf(const std::u16string& src) {
    const size_t colon = src.find(u':');
    if (colon == std::u16string::npos) return std::string();
    size_t begin = 0, end = colon;
    while (begin < end && IsBlank(src[begin])) ++begin;
    while (end > begin && IsBlank(src[end - 1])) --end;
    // The whole trimmed scheme must match, so "https" and "data" give an empty URL, as does a src
    // without a colon, such as a relative path.
    if (!CObjectTagReader::NameEquals(src.substr(begin, end - begin), "http")) return std::string();
    // ":" and "//" are skipped whatever they are, as the scheme is followed by them.
    const size_t hostBegin = colon + 3;
    // With the colon at index 4 the host starts at 7. substr throws for a start beyond the end, so
    // shorter values leave here; a start exactly at the end gives an empty host, refused below.
    if (hostBegin > src.size()) return std::string();
    const size_t slash = src.find(u'/', hostBegin);
    const std::u16string host = src.substr(
        hostBegin, slash == std::u16string::npos ? std::u16string::npos : slash - hostBegin);
    const std::u16string path =
        slash == std::u16string::npos ? std::u16string() : src.substr(slash);
    // Only a plain host name: a port, user, query or blank in it names no host.
    if (host.empty()) return std::string();
    // The allowed characters are all ASCII, which also makes the narrowing to char below lossless.
    // A query straight after the host, with no slash between, is refused because of its '?'.
    for (char16_t c : host) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                        (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'_';
        if (!ok) return std::string();
    }
    std::string url = "http://";
    for (char16_t c : host) url.push_back(static_cast<char>(c));
    // The path as UTF-8, with what a request line cannot carry percent-encoded.
    const QByteArray encoded =
        QString::fromStdU16String(path).toUtf8().toPercentEncoding("/?&=%:;,+@!$'()*[]~#");
    // '%' is among the characters left alone, so an existing "%20" stays as it is and is not
    // encoded twice, while a raw blank becomes "%20".
    url.append(encoded.constData(), static_cast<size_t>(encoded.size()));
    // '#' was kept unencoded above so that the fragment can be found and cut here; a fragment is
    // not part of an HTTP request.
    const size_t fragment = url.find('#');
    if (fragment != std::string::npos) url.resize(fragment);
    return url;
}

QImage CObjectClipboard::DecodePicture(const std::string& bytes) {
    if (bytes.empty()) return QImage();
    // fromRawData copies nothing, so bytes must stay unchanged while the buffer and reader use it.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return QImage();
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // A picture whose size is not known before decoding is not decoded.
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0 ||
        size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
        static_cast<long long>(size.width()) * size.height() > kMaxPicturePixels)
        return QImage();
    // The decoded sides are checked again, as the check above relied on the size announced before
    // decoding.
    QImage image = reader.read();
    if (image.isNull() || image.width() > kMaxPictureSide || image.height() > kMaxPictureSide)
        return QImage();
    // The buffer's bytes are the caller's: the picture keeps its own copy.
    image.detach();
    return image;
}

// Pictures keep the order of their tags, but failed sources leave no gap, so positions in the
// result need not match those of the tags. It uses the member reader, so two calls on one object
// must not overlap.
QList<QImage> CObjectClipboard::FetchPictures(const QString& html) {
    QList<QImage> pictures;
    const std::vector<std::u16string> sources =
        ImageSources(m_reader, html.toStdU16String(), static_cast<size_t>(m_limits.maxPictures));
    ObjectHttpGet getter(kAgent, m_limits.picture);
    // One deadline covers all sources. The steady clock keeps it unaffected by changes of the
    // system time.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_limits.pasteMs);
    std::string body;
    for (const std::u16string& src : sources) {
        const std::string url = HttpUrlOf(src);
        if (url.empty()) continue;
        // The time left is worked out anew for each source and passed to Get: after 28000 of 30000
        // ms, 2000 remain. At zero the loop ends and the pictures fetched so far are returned.
        const long left = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                deadline - std::chrono::steady_clock::now())
                                                .count());
        if (left <= 0) break;
        if (getter.Get(url, &body, left) != ObjectHttpGet::Result::kOk) continue;
        QImage picture = DecodePicture(body);
        if (!picture.isNull()) pictures.append(picture);
    }
    return pictures;
}

QList<QImage> CObjectClipboard::FetchHtmlImages(const QString& html) {
    ORVI_LOG(1, kLogPrefix, "CObjectClipboard::FetchHtmlImages()");
    // The fetch runs on a worker; the paste waits behind the veil. The worker's last act wakes
    // this thread, which joins it (everything the worker did is then ordered before what
    // follows) and ends the veil.
    QList<QImage> pictures;
    CLoadingAniDlg veil;
    std::thread worker;
    // The callback refers to worker and veil, so both are declared before it and outlive it.
    ControlCore::ThreadWake wake([&worker, &veil] {
        if (worker.joinable()) worker.join();
        veil.End(CLoadingAniDlg::kEndMessage);
    });
    // Read before the thread starts, so the worker has a fixed choice: wake this thread, or end
    // the veil itself when no wake is available.
    const bool woken = wake.isValid();
    worker = std::thread([this, &html, &pictures, &veil, &wake, woken] {
        SetDebuggerThreadName("ClipboardFetch");
        pictures = FetchPictures(html);
        if (woken)
            wake.Wake();
        else
            veil.End(CLoadingAniDlg::kEndMessage);
    });
    veil.Prepare();
    veil.DoModal();
    // Joins when the callback has not done so, as on the path without a wake. The worker writes to
    // locals of this function, so they must not be read or destroyed before it ends, and
    // destroying a joinable thread would terminate the program.
    if (worker.joinable()) worker.join();
    return pictures;
}
