#include "orvi/String.h"

#include <QString>
#include <new>

#include "orvi/SdkUtils.h"

namespace Orvi {

QString SdkUtils::String::Set(const Orvi::String* str) {
    const unsigned short* units = str ? str->GetPointer() : nullptr;
    if (!units) return QString();
    // Up to the first NUL, units unchanged.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(units));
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
