#pragma once

// The web-video search's feed reader: the feed's address for a search text, the feed's JSON
// answer read into result records, the thumbnail cache folder and one thumbnail's download. Every
// request goes through ObjectHttpGet and is bounded (connect 10 s; the feed 30 s and 4 MiB, a
// thumbnail 15 s and 2 MiB). What the feed sends is untrusted: at most 20 items are read, an
// item or member of the wrong JSON type is left out, an id that is not 1 to 64 characters of
// A-Z, a-z, 0-9, "_" and "-" is left out, texts are cut to kMaxTextBytes, and thumbnails are
// fetched over http or https only. Qt-free; blocking: run it on a worker.

#include <cstddef>
#include <string>
#include <vector>

#include "Object/ObjectYoutubeItem.h"

class CObjectYoutubeListParser {
public:
    static constexpr size_t kMaxItems = 20;
    static constexpr size_t kMaxTextBytes = 4096;
    static constexpr size_t kMaxUrlBytes = 2048;
    static constexpr size_t kMaxFeedBytes = size_t(4) << 20;
    static constexpr size_t kMaxThumbnailBytes = size_t(2) << 20;
    static constexpr long kConnectMs = 10000;
    static constexpr long kFeedMs = 30000;
    static constexpr long kThumbnailMs = 15000;
    static constexpr const char* kNetError = "NetError";
    static constexpr const char* kNoThumbnail = "about:blank";
    static constexpr const char* kDefaultSearchBase = "https://gdata.youtube.com";
    static constexpr const char* kAgent = "Kavel";

    CObjectYoutubeListParser() = default;
    virtual ~CObjectYoutubeListParser() = default;

    // The search base ("https://host[:port]", or plain http on 127.0.0.1), the cache folder and
    // the search text already in UTF-8 and percent-encoded.
    void SetSearchBase(std::string base) { m_base = std::move(base); }
    void SetCacheFolder(std::string folder) { m_cacheFolder = std::move(folder); }
    void SetEncodedText(std::string text) { m_encodedText = std::move(text); }
    const std::string& GetCacheFolder() const { return m_cacheFolder; }

    // Empties the cache folder, asks the feed and reads it: the records whose thumbnails are to
    // be fetched, in the feed's order; none when the base is refused or the request fails.
    std::vector<CObjectYoutubeItem> Search();

    // "scheme://host[:port]" of an https address or of a plain http one on 127.0.0.1 (a
    // trailing "/" dropped); empty for anything else.
    static std::string SearchBase(const std::string& setting);
    // The feed's address; empty when the base is refused.
    static std::string BuildSearchUrl(const std::string& base, const std::string& encodedText);
    // The answer's body, or "NetError" for no connection, a time-out, an answer other than 2xx
    // or one larger than the bound.
    static std::string HttpGetText(const std::string& url);
    // The feed's items as records (thumbnailPath empty), at most kMaxItems read.
    static std::vector<CObjectYoutubeItem> ParseFeed(const std::string& body);
    // Empties the folder of its regular files (no link followed) or makes it; false when it
    // can be neither.
    static bool MakeCacheFolder(const std::string& folder);
    // "<videoId>_<hhmmss>_<segment>": the address's last segment (after its last '/'; every
    // byte other than A-Z, a-z, 0-9, '.', '_' and '-' as '_') cut to three characters after its
    // last '.', or to its first three characters when it has none.
    static std::string ThumbnailFileName(const std::string& videoId, const std::string& hhmmss,
                                         const std::string& url);
    // Fetches the record's thumbnail into the folder (a file beside its name, renamed into
    // place). False, the record to be left out, when the address is refused or does not answer,
    // or the file cannot be made; true otherwise, with thumbnailPath set only for a whole 200
    // answer written (an answer of another status, or one cut short, keeps no picture).
    static bool DownloadThumbnail(CObjectYoutubeItem& item, const std::string& folder);

private:
    std::string m_base;
    std::string m_cacheFolder;
    std::string m_encodedText;
};
