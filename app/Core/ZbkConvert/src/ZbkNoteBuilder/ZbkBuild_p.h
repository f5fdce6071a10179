#pragma once

// Small helpers the note builders share.

#include <string>

#include "ZbkNoteBuilder/ZbkNoteBuilder.h"
#include "orvi/String.h"

namespace ZbkConvert {

// An Orvi::String made from UTF-8 text for one call.
class ZbkText {
public:
    explicit ZbkText(const std::string& utf8) { m_text.Construct(utf8.c_str()); }
    explicit ZbkText(const char* utf8) { m_text.Construct(utf8); }
    const Orvi::String* get() const { return &m_text; }
    operator const Orvi::String*() const { return &m_text; }

private:
    Orvi::String m_text;
};

// A length in twips as pixels, bounded so that no product leaves the float range the document
// library keeps.
float zbkTwipsLength(int twips, float max);

// Longest path the converter makes (its path buffers hold 512 bytes with the terminator).
constexpr size_t kZbkMaxPathBytes = 511;

inline const ZbkObject& zbkPackageObject(const ZbkNoteBuilder& b, int pageIndex, int objectIndex) {
    return b.document->pages[static_cast<size_t>(pageIndex)]
        .objects[static_cast<size_t>(objectIndex)];
}

}  // namespace ZbkConvert
