#include "orvi/String.h"

#include <QString>
#include <new>
#include <string>

#include "orvi/SdkUtils.h"

namespace Orvi {

QString SdkUtils::String::Set(const Orvi::String* str) {
    const unsigned short* units = str ? str->GetPointer() : nullptr;
    if (!units) return QString();
    // Up to the first NUL, units unchanged: no decoding, so a leading U+FEFF or U+FFFE is not
    // taken for a byte order mark.
    const char16_t* text = reinterpret_cast<const char16_t*>(units);
    const size_t length = std::char_traits<char16_t>::length(text);
    return QString(reinterpret_cast<const QChar*>(text), static_cast<qsizetype>(length));
}

Orvi::String* SdkUtils::String::Set(const QString& text) {
    Orvi::String* str = new (std::nothrow) Orvi::String;
    if (!str) return nullptr;
    if (!str->Construct(reinterpret_cast<const unsigned short*>(text.utf16()))) {
        delete str;
        return nullptr;
    }
    return str;
}

}  // namespace Orvi
