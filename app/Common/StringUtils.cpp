/*
 * Encodes QString text into a temporary byte array and copies it to the heap for callers that need
 * plain char arrays, forwards the Orvi::String conversions, and reads a leading integer from text.
 */
#include "Common/StringUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "NumberText/NumberText.h"
#include "StringConversions/StringConversions.h"
#include "orvi/Log.h"

namespace {

// An empty text still gives a one-byte array holding only the NUL. A failed allocation sets *out
// to null and returns false instead of throwing.
bool CopyToNewArray(const QByteArray& bytes, char** out) {
    if (out == nullptr) {
        return false;
    }
    char* copy = new (std::nothrow) char[static_cast<size_t>(bytes.size()) + 1];
    if (copy == nullptr) {
        *out = nullptr;
        return false;
    }
    std::memcpy(copy, bytes.constData(), static_cast<size_t>(bytes.size()));
    copy[bytes.size()] = '\0';
    *out = copy;
    return true;
}

}  // namespace

bool WChar2Char(const QString& text, char** out) {
    ORVI_LOG(2, "[APP] ", "WChar2Char()");
    return CopyToNewArray(text.toLocal8Bit(), out);
}

bool WChar2Utf8Char(const QString& text, char** out) {
    ORVI_LOG(2, "[APP] ", "WChar2Char()");
    return CopyToNewArray(text.toUtf8(), out);
}

bool CstringToSstring(const QString& text, Orvi::String* out) {
    ORVI_LOG(2, "[APP] ", "CstringToSstring()");
    return cstringToString(text, out);
}

QString SstringToCstring(const Orvi::String* text) {
    ORVI_LOG(2, "[APP] ", "SstringToCstring()");
    return stringToCString(text);
}

QString SstringToCstringCrLf(const Orvi::String* text) {
    ORVI_LOG(2, "[APP] ", "SstringToCstring()");
    QString result = stringToCString(text);
    result.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return result;
}

int WtoiSaturated(const QString& text) {
    // The view borrows the QString's own UTF-16 buffer without a copy, so it must not outlive this
    // call.
    return wtoiSaturated(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                             static_cast<size_t>(text.size())));
}
