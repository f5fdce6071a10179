#include "_Common/NoteNames.h"

#include <cstring>

#include "_Common/Common.h"
#include "orvi/String.h"

namespace Orvi::Doc {

bool IsCoverEntryName(const String* cover) {
    std::string name;
    return ToUtf8(cover, name) == 0 && IsCoverEntryName(name);
}

bool IsCoverEntryName(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    std::string lower;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
        lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    static const char* const kNoteParts[] = {
        "note.note",   "pageidinfo.dat", "templatepageidinfo.dat",
        "end_tag.bin", "state.dat",      "size.dat",
        "size.data",   "media",          "attach",
        "canvas"};
    for (const char* part : kNoteParts)
        if (lower == part) return false;
    auto endsWith = [&lower](const char* tail) {
        const size_t n = std::strlen(tail);
        return lower.size() >= n && lower.compare(lower.size() - n, n, tail) == 0;
    };
    return !endsWith(".page") && !endsWith(".bak");
}

bool IsUuidText(const std::u16string& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
                     (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

bool IsUuidText(const String* text) {
    if (!text || !text->GetPointer()) return false;
    const unsigned short* units = text->GetPointer();
    const int length = text->GetLength();
    if (length != 36) return false;
    return IsUuidText(std::u16string(units, units + length));
}

bool TemporaryNoteFolderName(const std::string& path, std::string* folderName) {
    const size_t prefix = std::strlen(kTemporaryNotePrefix);
    if (path.compare(0, prefix, kTemporaryNotePrefix) != 0) return false;
    const std::string rest = path.substr(prefix);
    if (rest.find('/') != std::string::npos || rest.find('\\') != std::string::npos ||
        rest.find("..") != std::string::npos || rest.find('\0') != std::string::npos)
        return false;
    *folderName = "temp@@" + rest;
    return true;
}

}  // namespace Orvi::Doc
