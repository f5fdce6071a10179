#pragma once

// One web-video search result: the feed item's texts (UTF-8, as the feed sent them, bounded and
// without control characters) and the path of its downloaded thumbnail. Qt-free; copied by value.

#include <string>

class CObjectYoutubeItem {
public:
    CObjectYoutubeItem() = default;
    CObjectYoutubeItem(const CObjectYoutubeItem&) = default;
    CObjectYoutubeItem& operator=(const CObjectYoutubeItem&) = default;
    CObjectYoutubeItem(CObjectYoutubeItem&&) = default;
    CObjectYoutubeItem& operator=(CObjectYoutubeItem&&) = default;
    virtual ~CObjectYoutubeItem() = default;

    std::string videoId;
    std::string title;
    std::string updated;
    std::string description;
    std::string uploader;
    std::string thumbnailUrl;
    // The downloaded picture's full path; empty when there is none.
    std::string thumbnailPath;
};
