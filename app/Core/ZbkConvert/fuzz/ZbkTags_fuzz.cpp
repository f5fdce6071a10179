// The tag scanner over the input's bytes as one part file: the whole scan and the filtered scan
// of the master part's prefixes. Every element handed over keeps its names and values within
// their fields and at most 384 attributes, and every text lies within the part. The whole scan
// makes the same calls as the plainest reading of the part: CR LF as LF and no NUL, each '<'
// up to the first '>' after it, each tag copied alone and handed to parseZbkTag.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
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

// The handler calls written down, one line each.
struct Calls {
    std::vector<std::string> lines;
    ZbkTagHandlers handlers() {
        ZbkTagHandlers h;
        h.onStart = [this](std::string_view name, const ZbkElement& e) {
            std::string line = "S " + std::string(name);
            for (size_t i = 0; i < e.count; ++i)
                line += "\n " + std::string(e.attributes[i].name) + "=" +
                        std::string(e.attributes[i].value);
            lines.push_back(line);
        };
        h.onEnd = [this](std::string_view name, std::string_view text) {
            lines.push_back("E " + std::string(name) + "\n" + std::string(text));
        };
        return h;
    }
};

std::vector<std::string> PlainReading(const uint8_t* data, size_t size) {
    std::string s;
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\0' || (c == '\r' && i + 1 < size && data[i + 1] == '\n')) continue;
        s += c;
    }
    Calls calls;
    const ZbkTagHandlers h = calls.handlers();
    ZbkElement element;
    size_t begin = 0;
    for (size_t lt = s.find('<'); lt != std::string::npos; lt = s.find('<', begin)) {
        const size_t gt = s.find('>', lt);
        if (gt == std::string::npos) break;
        const size_t n = gt + 1 - lt;
        // Exactly sized: nothing past the tag can be read.
        const std::unique_ptr<char[]> tag(new char[n]);
        s.copy(tag.get(), n, lt);
        const std::string_view view(tag.get(), n);
        const bool textEnd = view == "</kv:t>" || view == "</kv:bulletText>";
        parseZbkTag(textEnd ? std::string_view(s).substr(begin, lt - begin) : std::string_view(),
                    view, &h, element);
        begin = gt + 1;
    }
    return calls.lines;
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
    Calls calls;
    Check(scanZbkFile(path, calls.handlers()) == ZbkTagScanner::kEnd);
    Check(calls.lines == PlainReading(data, size));
    const std::vector<std::string_view> prefixes = {
        "<kv:pagePr", "<v:imagedata", "<kv:page", "<kv:KavelObj", "</kv:page", "</kv:KavelObj"};
    textBytes = 0;
    Check(scanZbkFile(path, handlers, &prefixes) == ZbkTagScanner::kEnd);
    Check(textBytes == 0);
    return 0;
}
