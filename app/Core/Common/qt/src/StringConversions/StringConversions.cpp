/*
 * Converts text between QString, the SDK's Orvi::String and UTF-8 bytes. Null input gives an empty
 * result, and a null target gives false.
 */
#include "StringConversions/StringConversions.h"

#include "orvi/SdkUtils.h"
#include "orvi/String.h"

bool cstringToString(const QString& text, Orvi::String* out) {
    if (!out) return false;
    // Up to the first NUL, as the SDK's own text ends there.
    return out->Construct(reinterpret_cast<const unsigned short*>(text.utf16()));
}

QString stringToCString(const Orvi::String* text) {
    return Orvi::SdkUtils::String::Set(text);
}

QString ansiToCString(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

std::string cstringToAnsi(const QString& text) {
    return text.toStdString();
}

std::string stringToStdString(const Orvi::String* text) {
    std::string out;
    // A failed conversion may have put something into out, so a fresh empty string is returned
    // instead.
    if (!text || Orvi::ToUtf8(text, out) != 0) return std::string();
    return out;
}

QString stdStringToCString(const std::string& text) {
    return QString::fromStdString(text);
}
