#pragma once

#include <cstdint>

#include "orvi/Export.h"

namespace Orvi {

class String;

// A text box on a page (object type 2). It styles its text with two lists of small records:
// span records give one character attribute to a range of characters, paragraph records one
// paragraph attribute to a range of lines. The engine's text editor, the program and the undo
// history build, copy and read these records.
class ORVI_EXPORT ObjectTextBox {
public:
    // Kinds of span records (TextSpanInfo::type).
    enum SpanType : int32_t {
        SPAN_TYPE_NONE = 0,
        SPAN_TYPE_FOREGROUND_COLOR = 1,  // value.color, ARGB
        SPAN_TYPE_BACKGROUND_COLOR = 2,  // value.color, ARGB
        SPAN_TYPE_FONT_SIZE = 3,         // value.size
        SPAN_TYPE_FONT_NAME = 4,         // value.name, owned by the record
        SPAN_TYPE_BOLD = 5,              // value.flag
        SPAN_TYPE_ITALIC = 6,            // value.flag
        SPAN_TYPE_UNDERLINE = 7,         // value.flag
        SPAN_TYPE_TEXT_DIRECTION = 8,    // value.number: 0 left to right, 1 right to left
        SPAN_TYPE_HYPER_TEXT = 9,        // value.number, the hypertext kind
        SPAN_TYPE_SHADOW = 10,           // value.number, 1
        SPAN_TYPE_STRIKETHROUGH = 11,    // value.number: 1 single line, 2 double line
        SPAN_TYPE_LETTER_SPACING = 12,   // value.number, 0 or more
        SPAN_TYPE_SUBSCRIPT = 13,        // value.number, 0 to 2
        SPAN_TYPE_TEXT_14 = 14,          // value.name, owned by the record
    };

    // Kinds of paragraph records (TextParagraphInfo::type).
    enum ParagraphType : int32_t {
        PARAGRAPH_TYPE_STYLE = 1,         // value.number, 0 to 6
        PARAGRAPH_TYPE_INDENT = 2,        // value.number
        PARAGRAPH_TYPE_ALIGN = 3,         // value.flag byte: 0 to 3
        PARAGRAPH_TYPE_LINE_SPACING = 4,  // value byte 0 absolute, 1 factor; spacing
        PARAGRAPH_TYPE_BULLET = 5,        // value.number, 0 to 7
    };

    // One character attribute over the units [start, end) of the text. A record of kind 4 or 14
    // owns its name: copies copy it, Release frees it.
    struct ORVI_EXPORT TextSpanInfo {
        TextSpanInfo();

        int32_t type;
        uint16_t start;
        uint16_t end;
        // How the span grows when text is inserted at one of its ends: 0 at its start only,
        // 1 at both, 2 at neither, 3 at its end only.
        int32_t intervalType;
        // The attribute, typed by kind; flags live in the first byte.
        union {
            uint32_t color;
            float size;
            int32_t number;
            bool flag;
            String* name;
        } value;
        // Read by no operation; copied and stored with the record.
        uint32_t reserved;

        // Whether the record owns value.name.
        bool OwnsName() const { return type == SPAN_TYPE_FONT_NAME || type == SPAN_TYPE_TEXT_14; }
        // A new record with the source's fields and its own copy of an owned name (a null name
        // stays null). Null on allocation failure (E_OUT_OF_MEMORY) or a null source.
        static TextSpanInfo* Clone(const TextSpanInfo* source);
        // Frees a record made with new or Clone, with the name it owns. Null does nothing.
        static void Release(TextSpanInfo* span);
    };

    // One paragraph attribute over the lines [start, end). Owns nothing.
    struct ORVI_EXPORT TextParagraphInfo {
        TextParagraphInfo();

        int32_t type;
        uint16_t start;
        uint16_t end;
        union {
            int32_t number;
            uint8_t flag;
        } value;
        // The line spacing of kind 4; no other kind reads it.
        float spacing;

        // A new record with the source's fields; null on allocation failure or a null source.
        static TextParagraphInfo* Clone(const TextParagraphInfo* source);
        static void Release(TextParagraphInfo* paragraph);
    };
};

}  // namespace Orvi
