// The tag scanner over the input's bytes as one part file: the whole scan and the filtered scan
// of the master part's prefixes. Every element handed over keeps its names and values within
// their fields and at most 384 attributes, and every text lies within the part.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ZbkTagScanner/ZbkTagScanner.h"

namespace {

using namespace ZbkConvert;

void Check(bool ok) {
    if (!ok) std::abort();
}

const std::string& ScratchFile() {
    static const std::string path = [] {
        std::string dir = "/tmp/zbk-tags-fuzz-XXXXXX";
        Check(mkdtemp(dir.data()) != nullptr);
        return dir + "/part.xml";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = ScratchFile();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    Check(f != nullptr);
    // An empty input may come without a buffer: nothing to write then.
    Check(size == 0 || std::fwrite(data, 1, size, f) == size);
    std::fclose(f);

    size_t textBytes = 0;
    ZbkTagHandlers handlers;
    handlers.onStart = [](std::string_view name, const ZbkElement& e) {
        Check(name.size() < ZbkElement::kNameSize);
        Check(e.count <= ZbkElement::kMaxAttributes && e.count <= e.attributes.size());
        for (size_t i = 0; i < e.count; ++i) {
            Check(e.attributes[i].name.size() < ZbkElement::kNameSize);
            Check(e.attributes[i].value.size() < ZbkElement::kValueSize);
        }
    };
    handlers.onEnd = [&textBytes, size](std::string_view name, std::string_view text) {
        Check(name.size() < ZbkElement::kNameSize);
        textBytes += text.size();
        Check(textBytes <= size);
    };
    Check(scanZbkFile(path, handlers) == ZbkTagScanner::kEnd);
    const std::vector<std::string_view> prefixes = {
        "<kv:pagePr", "<v:imagedata", "<kv:page", "<kv:KavelObj", "</kv:page", "</kv:KavelObj"};
    textBytes = 0;
    Check(scanZbkFile(path, handlers, &prefixes) == ZbkTagScanner::kEnd);
    Check(textBytes == 0);
    return 0;
}
