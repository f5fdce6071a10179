#pragma once

#include <cstdint>

#include "orvi/Export.h"

namespace Orvi {

class String;

// The tool setting records that the program and the engine pass by value. Their field order and
// widths are part of the interface between the libraries. A text or pen record owns its Strings:
// copies hold Strings of their own with the same text, never shared ones. A String field is null
// only when memory ran out while the record was made.

// Text: the span and paragraph values of a text box's new text.
class ORVI_EXPORT OrviSettingTextInfo {
public:
    static constexpr int STYLE_BOLD = 1;
    static constexpr int STYLE_ITALIC = 2;
    static constexpr int STYLE_UNDERLINE = 4;

    OrviSettingTextInfo();
    OrviSettingTextInfo(const OrviSettingTextInfo& other);
    OrviSettingTextInfo& operator=(const OrviSettingTextInfo& other);
    ~OrviSettingTextInfo();

    int32_t color;            // ARGB, opaque black
    int32_t backgroundColor;  // ARGB, 0
    int32_t style;            // STYLE_ bits, 0
    float size;               // 10
    String* font;             // "Roboto-Regular"
    int32_t direction;        // 0 left to right, 1 right to left
    int32_t align;            // paragraph alignment, 0
    int32_t lineSpacingType;  // 1
    float lineSpacing;        // 1.3
    int32_t indent;           // paragraph indent level, 0
};

// Pen: the plug-in by its short name and its settings.
class ORVI_EXPORT OrviSettingPenInfo {
public:
    OrviSettingPenInfo();
    OrviSettingPenInfo(const OrviSettingPenInfo& other);
    OrviSettingPenInfo& operator=(const OrviSettingPenInfo& other);
    ~OrviSettingPenInfo();

    String* name;             // "InkPen"
    float size;               // 10
    int32_t color;            // ARGB (the alpha byte is the opacity), 0
    bool isCurvable;          // true
    String* advancedSetting;  // empty, never null
};

class ORVI_EXPORT OrviSettingEraserInfo {
public:
    static const int ERASER_TYPE_PEN;   // 0
    static const int ERASER_TYPE_TEXT;  // 1

    OrviSettingEraserInfo();
    OrviSettingEraserInfo(const OrviSettingEraserInfo& other);
    OrviSettingEraserInfo& operator=(const OrviSettingEraserInfo& other);
    ~OrviSettingEraserInfo();

    int32_t type;  // ERASER_TYPE_PEN
    float size;    // 10
};

// The stroke cutter.
class ORVI_EXPORT OrviSettingRemoverInfo {
public:
    static const int CUTTER_TYPE_CUT;     // 0
    static const int CUTTER_TYPE_REMOVE;  // 1

    OrviSettingRemoverInfo();
    OrviSettingRemoverInfo(const OrviSettingRemoverInfo& other);
    OrviSettingRemoverInfo& operator=(const OrviSettingRemoverInfo& other);
    ~OrviSettingRemoverInfo();

    int32_t type;  // CUTTER_TYPE_REMOVE
    float size;    // 0
};

class ORVI_EXPORT OrviSettingSelectionInfo {
public:
    static const int TYPE_LASSO;      // 0
    static const int TYPE_RECTANGLE;  // 1

    OrviSettingSelectionInfo();
    OrviSettingSelectionInfo(const OrviSettingSelectionInfo& other);
    OrviSettingSelectionInfo& operator=(const OrviSettingSelectionInfo& other);
    ~OrviSettingSelectionInfo();

    int32_t type;  // TYPE_LASSO
};

}  // namespace Orvi
