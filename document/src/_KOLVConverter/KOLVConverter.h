#pragma once

#include <memory>

namespace Orvi {

class NoteDoc;
class String;
class KOLVConverterImpl;

// The converter of legacy memos into notes: one converter per conversion.
class KOLVConverter {
public:
    KOLVConverter();
    ~KOLVConverter();
    KOLVConverter(const KOLVConverter&) = delete;
    KOLVConverter& operator=(const KOLVConverter&) = delete;

    // Builds note (not yet constructed) from the memo at kolvPath with pages of the given width
    // (0: the memo's own width). False when the memo is bad (E_INVALID_DATA) or the note could
    // not take it; the memo file is never changed.
    bool LoadKOLVToKVX(NoteDoc* note, const String* kolvPath, const String* appDir, int width);

private:
    std::unique_ptr<KOLVConverterImpl> m_impl;
};

}  // namespace Orvi
