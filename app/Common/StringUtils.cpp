#include "Common/StringUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "StringConversions/StringConversions.h"
#include "orvi/Log.h"

namespace {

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
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    // Counted past the int range at most: a longer run of digits stays at the limit.
    constexpr int64_t kLimit = int64_t(INT32_MAX) + 1;
    int64_t value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i].unicode() - u'0'), kLimit);
    if (negative) return static_cast<int>(std::max<int64_t>(-value, INT32_MIN));
    return static_cast<int>(std::min<int64_t>(value, INT32_MAX));
}
