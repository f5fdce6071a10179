// Reads the input as the web-video feed's answer: at most 20 records, each id 1 to 64
// characters of A-Z, a-z, 0-9, "_" and "-", every text bounded and free of control characters,
// and no picture yet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Object/ObjectYoutubeListParser.h"

namespace {

bool IdOk(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool TextOk(const std::string& text) {
    if (text.size() > CObjectYoutubeListParser::kMaxTextBytes) return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const std::vector<CObjectYoutubeItem> records = CObjectYoutubeListParser::ParseFeed(body);
    if (records.size() > CObjectYoutubeListParser::kMaxItems) std::abort();
    for (const CObjectYoutubeItem& r : records) {
        if (!IdOk(r.videoId) || !TextOk(r.title) || !TextOk(r.uploader) || !TextOk(r.updated) ||
            !TextOk(r.description) || !r.thumbnailPath.empty())
            std::abort();
    }
    return 0;
}
