#include "orvi/OrviSettingInfo.h"

#include <new>

#include "Util/EngineLog.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] OrviSettingInfo: ", 0};

// A new String holding the text; null (E_OUT_OF_MEMORY) when it cannot be made.
String* NewString(const char* utf8) {
    String* s = new (std::nothrow) String;
    if (s && s->Construct(utf8)) return s;
    delete s;
    ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    return nullptr;
}

// A String of its own with the source's text (a null source gives null).
String* CopyString(const String* source) {
    if (!source) return nullptr;
    String* s = new (std::nothrow) String;
    if (s && s->Construct(source)) return s;
    delete s;
    ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    return nullptr;
}

// Replaces the String a field owns by a copy of the source's.
void ReplaceString(String*& field, const String* source) {
    delete field;
    field = CopyString(source);
}

}  // namespace

const int OrviSettingEraserInfo::ERASER_TYPE_PEN = 0;
const int OrviSettingEraserInfo::ERASER_TYPE_TEXT = 1;
const int OrviSettingRemoverInfo::CUTTER_TYPE_CUT = 0;
const int OrviSettingRemoverInfo::CUTTER_TYPE_REMOVE = 1;
const int OrviSettingSelectionInfo::TYPE_LASSO = 0;
const int OrviSettingSelectionInfo::TYPE_RECTANGLE = 1;

OrviSettingTextInfo::OrviSettingTextInfo()
    : color(static_cast<int32_t>(0xFF000000u)),
      backgroundColor(0),
      style(0),
      size(10.0f),
      font(NewString("Roboto-Regular")),
      direction(0),
      align(0),
      lineSpacingType(1),
      lineSpacing(1.3f),
      indent(0) {}

OrviSettingTextInfo::OrviSettingTextInfo(const OrviSettingTextInfo& o)
    : color(o.color),
      backgroundColor(o.backgroundColor),
      style(o.style),
      size(o.size),
      font(CopyString(o.font)),
      direction(o.direction),
      align(o.align),
      lineSpacingType(o.lineSpacingType),
      lineSpacing(o.lineSpacing),
      indent(o.indent) {}

OrviSettingTextInfo& OrviSettingTextInfo::operator=(const OrviSettingTextInfo& o) {
    if (this == &o) return *this;
    color = o.color;
    backgroundColor = o.backgroundColor;
    style = o.style;
    size = o.size;
    ReplaceString(font, o.font);
    direction = o.direction;
    align = o.align;
    lineSpacingType = o.lineSpacingType;
    lineSpacing = o.lineSpacing;
    indent = o.indent;
    return *this;
}

OrviSettingTextInfo::~OrviSettingTextInfo() {
    delete font;
}

OrviSettingPenInfo::OrviSettingPenInfo()
    : name(NewString("InkPen")),
      size(10.0f),
      color(0),
      isCurvable(true),
      advancedSetting(NewString("")) {}

OrviSettingPenInfo::OrviSettingPenInfo(const OrviSettingPenInfo& o)
    : name(CopyString(o.name)),
      size(o.size),
      color(o.color),
      isCurvable(o.isCurvable),
      advancedSetting(CopyString(o.advancedSetting)) {}

OrviSettingPenInfo& OrviSettingPenInfo::operator=(const OrviSettingPenInfo& o) {
    if (this == &o) return *this;
    ReplaceString(name, o.name);
    size = o.size;
    color = o.color;
    isCurvable = o.isCurvable;
    ReplaceString(advancedSetting, o.advancedSetting);
    return *this;
}

OrviSettingPenInfo::~OrviSettingPenInfo() {
    delete name;
    delete advancedSetting;
}

OrviSettingEraserInfo::OrviSettingEraserInfo() : type(ERASER_TYPE_PEN), size(10.0f) {}
OrviSettingEraserInfo::OrviSettingEraserInfo(const OrviSettingEraserInfo&) = default;
OrviSettingEraserInfo& OrviSettingEraserInfo::operator=(const OrviSettingEraserInfo&) = default;
OrviSettingEraserInfo::~OrviSettingEraserInfo() = default;

OrviSettingRemoverInfo::OrviSettingRemoverInfo() : type(CUTTER_TYPE_REMOVE), size(0.0f) {}
OrviSettingRemoverInfo::OrviSettingRemoverInfo(const OrviSettingRemoverInfo&) = default;
OrviSettingRemoverInfo& OrviSettingRemoverInfo::operator=(const OrviSettingRemoverInfo&) = default;
OrviSettingRemoverInfo::~OrviSettingRemoverInfo() = default;

OrviSettingSelectionInfo::OrviSettingSelectionInfo() : type(TYPE_LASSO) {}
OrviSettingSelectionInfo::OrviSettingSelectionInfo(const OrviSettingSelectionInfo&) = default;
OrviSettingSelectionInfo& OrviSettingSelectionInfo::operator=(const OrviSettingSelectionInfo&) =
    default;
OrviSettingSelectionInfo::~OrviSettingSelectionInfo() = default;

}  // namespace Orvi
