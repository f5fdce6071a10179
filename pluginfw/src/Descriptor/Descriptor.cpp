#include "Descriptor/Descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>

#include "Descriptor/FrameworkLog.h"
#include "Descriptor/PluginPaths.h"
#include "orvi/Split.h"
#include "orvi/String.h"

namespace Orvi::Descriptor {

const char* const kBuiltInLines[kBuiltInLineCount] = {
    "Pen;1;OrviPenInterface;1;native;0;fountainpen_unselect;fountainpen_select;pen_preset_pen;"
    "extraInfo;uuidInfo;FountainPen;com.velmora.mobile.sdk.pen.pen.preload;FountainPen",
    "Pen;1;OrviPenInterface;1;native;0;obliquepen_unselect;obliquepen_select;pen_preset_pen;"
    "extraInfo;uuidInfo;ObliquePen;com.velmora.mobile.sdk.pen.pen.preload;ObliquePen",
    "Pen;1;OrviPenInterface;1;native;0;inkpen_unselect;inkpen_select;pen_preset_pen;extraInfo;"
    "uuidInfo;InkPen;com.velmora.mobile.sdk.pen.pen.preload;InkPen",
    "Pen;1;OrviPenInterface;1;native;0;pencil_unselect;pencil_select;pen_preset_pencil;extraInfo;"
    "uuidInfo;Pencil;com.velmora.mobile.sdk.pen.pen.preload;Pencil",
    "Pen;1;OrviPenInterface;1;native;0;brush_unselect;brush_select;pen_preset_brush;extraInfo;"
    "uuidInfo;Brush;com.velmora.mobile.sdk.pen.pen.preload;Brush",
    "Pen;1;OrviPenInterface;1;native;0;marker_unselect;marker_select;pen_preset_marker;extraInfo;"
    "uuidInfo;Marker;com.velmora.mobile.sdk.pen.pen.preload;Marker",
    "Pen;1;OrviPenInterface;1;native;0;chinabrush_unselect;chinabrush_select;"
    "pen_preset_chinabrush;extraInfo;uuidInfo;ChineseBrush;com.velmora.mobile.sdk.pen.pen.preload;"
    "ChineseBrush",
    "Pen;1;OrviPenInterface;1;native;0;magicpen_unselect;magicpen_select;pen_preset_magicpen;"
    "extraInfo;uuidInfo;MagicPen;com.velmora.mobile.sdk.pen.pen.preload;MagicPen",
    "ObjectRuntime;1;OrviObjectRuntimeInterface;1;java;defaultIconImageURI;0;selectedIconImageURI;"
    "sourceURL;extraInfo;58db232b-2b64-419d-83a7-3a8763571234;Video;"
    "com.velmora.mobile.sdk.pen.objectruntime.preload;Video",
    "ObjectRuntime;1;OrviObjectRuntimeInterface;1;java;defaultIconImageURI;0;selectedIconImageURI;"
    "sourceURL;extraInfo;58db232b-2b64-419d-83a7-3a8763571235;VideoFrame;"
    "com.velmora.mobile.sdk.pen.objectruntime.preload;VideoFrame",
    "recognition;1;OrviLanguageRecognitionInterface;1;java;0;uriInfo;selectedIconImageURI;urlInfo;"
    "extraInfo;VoText;Text;com.velmora.text;TextRecognitionPlugin",
    "TextRecognition;1;OrviLanguageRecognitionInterface;1;java;uriInfo;1;selectedIconImageURI;"
    "urlInfo;1/4;VIText;Text;com.velmora.mobile.sdk.pen.recognition.preload;TextRecognitionPlugin",
    "EquationRecognition;1;OrviRecognitionInterface;1;java;uriInfo;1;selectedIconImageURI;urlInfo;"
    "1/4;VIEquation;Equation;com.velmora.mobile.sdk.pen.recognition.preload;"
    "EquationRecognitionPlugin",
    "ShapeRecognition;1;OrviRecognitionInterface;1;java;uriInfo;1;selectedIconImageURI;urlInfo;"
    "1/4;VIShape;Shape;com.velmora.mobile.sdk.pen.recognition.preload;ShapeRecognitionPlugin",
    "SignatureVerification;1;OrviSignatureVerificationInterface;1;java;0;uriInfo;uriInfo;uriInfo;"
    "extraInfo;uuidInfo;Signature;com.velmora.mobile.sdk.pen.recognition.preload;Signature",
};

void SplitLines(std::string_view text, std::vector<std::string>& lines) {
    size_t start = 0;
    size_t number = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        std::string_view line = text.substr(start, last ? std::string_view::npos : end - start);
        if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number;
        if (lines.size() >= kMaxLines) {
            PLUGINFW_LOG("plugin list: more than %zu lines, the rest is ignored", kMaxLines);
            return;
        }
        if (line.size() > kMaxLineBytes) {
            PLUGINFW_LOG("plugin list: line %zu has %zu bytes (at most %zu), skipped", number,
                         line.size(), kMaxLineBytes);
        } else {
            lines.emplace_back(line);
        }
        if (last) return;
        start = end + 1;
    }
}

bool ReadListFile(const std::string& path, std::vector<std::string>& lines) {
    if (path.empty()) return false;
    // Opened without blocking and read only when it is a regular file: a FIFO or a device under
    // the list's name would otherwise hold the caller until someone writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        PLUGINFW_LOG("plugin list %s: not a regular file, not read", path.c_str());
        return false;
    }
    // Read as it comes, a block at a time: a list is a few kilobytes.
    std::string bytes;
    char block[4096];
    while (bytes.size() <= kMaxFileBytes) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(block, static_cast<size_t>(n));
    }
    if (bytes.size() > kMaxFileBytes) {
        // Only whole lines of the first kMaxFileBytes count.
        PLUGINFW_LOG("plugin list %s: larger than %zu bytes, the rest is ignored", path.c_str(),
                     kMaxFileBytes);
        bytes.resize(kMaxFileBytes);
        const size_t lastFeed = bytes.rfind('\n');
        bytes.resize(lastFeed == std::string::npos ? 0 : lastFeed);
    }
    SplitLines(bytes, lines);
    return true;
}

void ReadDescriptorLines(std::vector<std::string>& lines) {
    if (ReadListFile(PluginPaths::ListFile(), lines)) return;
    for (const char* line : kBuiltInLines) lines.emplace_back(line);
}

int AsInt(const std::string& field) {
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    long long value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = value * 10 + (field[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

bool Parse(const std::string& line, OrviPluginInfo& info) {
    std::vector<std::string> f;
    Split(f, line, ';');
    if (f.size() < static_cast<size_t>(kFieldCount)) return false;
    info.version = AsInt(f[1]);
    info.interfaceVersion = AsInt(f[3]);
    info.binaryType = f[4] == kNativeBinaryType ? 1 : 0;
    info.reservedFlag = AsInt(f[5]) != 0;
    return AssignText(info.type, f[0]) && AssignText(info.interfaceName, f[2]) &&
           AssignText(info.iconImageUri, f[6]) && AssignText(info.selectedIconImageUri, f[7]) &&
           AssignText(info.sourceUrl, f[8]) && AssignText(info.extraInfo, f[9]) &&
           AssignText(info.uuid, f[10]) && AssignText(info.nameUri, f[11]) &&
           AssignText(info.packageName, f[12]) && AssignText(info.className, f[13]);
}

bool ClassNameField(const std::string& line, std::string& className) {
    size_t start = 0;
    for (int field = 1; field < kFieldCount; ++field) {
        const size_t separator = line.find(';', start);
        if (separator == std::string::npos) return false;
        start = separator + 1;
    }
    const size_t end = line.find(';', start);
    className.assign(line, start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

String* NewString(const char* utf8) {
    String* s = new (std::nothrow) String();
    if (!s) return nullptr;
    if (!s->Construct(utf8)) {
        delete s;
        return nullptr;
    }
    return s;
}

String* CopyString(const String* source) {
    String* s = new (std::nothrow) String();
    if (!s) return nullptr;
    if (!(source ? s->Construct(source) : s->Construct())) {
        delete s;
        return nullptr;
    }
    return s;
}

bool AssignText(String*& member, const std::string& text) {
    if (!member) {
        member = NewString(text.c_str());
        return member != nullptr;
    }
    return member->Set(text.empty() ? nullptr : text.c_str());
}

std::string TextOf(const String* text) {
    std::string out;
    if (text && ToUtf8(text, out) != 0) out.clear();
    return out;
}

bool SameText(const String* a, const String* b) {
    return a && b && a->CompareTo(b) == 0;
}

bool SameText(const String* a, const char* b) {
    return a && b && a->CompareTo(b) == 0;
}

}  // namespace Orvi::Descriptor
