#pragma once

// The editor's clipboard object with the pictures of a copied web page: the img tags of the
// clipboard's HTML are read from its body on, the first src of each fetched over plain HTTP
// (http URLs only, a host without a port) and decoded within the canvas bitmap bounds. The
// fetch runs on a worker while the paste waits behind the busy veil; it is bounded in bytes a
// picture, pictures a paste and time (connect, a picture, the whole paste).

#include <QImage>
#include <QList>
#include <QString>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Note/NoteObjectClipboard.h"
#include "Object/ObjectHttpGet.h"
#include "Object/ObjectTagReader.h"

class CObjectClipboard : public CNoteObjectClipboard {
public:
    struct FetchLimits {
        ObjectHttpGet::Limits picture{};  // 20 MB, connect 5 s, 15 s a picture
        long pasteMs = 30000;             // all the pictures of one paste
        int maxPictures = kMaxHtmlImages;
    };
    // Pictures decode only within these bounds.
    static constexpr int kMaxPictureSide = 30000;
    static constexpr long long kMaxPicturePixels = 1LL << 28;
    static constexpr const char* kAgent = "Kavel CopyClipboard";

    CObjectClipboard() = default;
    explicit CObjectClipboard(FetchLimits limits) : m_limits(limits) {}

    // Makes this the clipboard object of every editor view.
    static void Install();

    // The src values of the img tags after the body tag, in order: the first src of each tag,
    // trimmed names compared without regard to case; at most max.
    static std::vector<std::u16string> ImageSources(CObjectTagReader& reader,
                                                    const std::u16string& html, size_t max);
    // The URL a src value is fetched at: scheme "http" in any case, then "//", a host up to the
    // first '/', and the rest as the path. Empty for any other scheme and for a host with a port
    // (which names no host).
    static std::string HttpUrlOf(const std::u16string& src);
    // The picture in the bytes; null when it is not one or passes the bounds.
    static QImage DecodePicture(const std::string& bytes);

    // The pictures of the HTML, fetched by the calling thread (no veil).
    QList<QImage> FetchPictures(const QString& html);

protected:
    QList<QImage> FetchHtmlImages(const QString& html) override;

private:
    FetchLimits m_limits{};
    CObjectTagReader m_reader;
};
