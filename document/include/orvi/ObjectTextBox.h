#pragma once

#include <cstdint>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/ObjectBase.h"

namespace Orvi {

class List;
class String;
class ObjectTextBoxImpl;

// A text box on a page (object type 2): a rectangle holding a styled text of at most 5,000
// UTF-16 units. It styles its text with two lists of small records: span records give one
// character attribute to a range of characters, paragraph records one paragraph attribute to a
// range of lines. It also carries an outline, a hint text shown while it is empty, and options
// that steer how the engine lays it out and edits it.
//
// Built in two phases: the constructor, then one Construct overload. While the box is attached
// to a page with a history, every change is one undo command (typing into one box within one
// history step merges into one command); unattached boxes change without commands.
//
// Text that does not fit is never dropped silently: an operation that could keep only part of
// what it was given stores what fits (never half a surrogate pair), and returns false with
// E_OUT_OF_RANGE.
class ORVI_EXPORT ObjectTextBox : public ObjectBase {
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

    // The kinds of hypertext that ParseHyperText marks (value of a span of kind 9).
    enum HyperTextType : int32_t {
        HYPER_TEXT_EMAIL = 1,
        HYPER_TEXT_TEL = 2,
        HYPER_TEXT_URL = 3,
        HYPER_TEXT_DATE = 4,
    };

    enum BorderType : int32_t {
        BORDER_TYPE_NONE = 0,
        BORDER_TYPE_SHAPE = 1,
        BORDER_TYPE_DOT = 2,
        BORDER_TYPE_IMAGE = 3,
    };
    enum GravityType : int32_t {
        GRAVITY_TOP = 0,
        GRAVITY_CENTER = 1,
        GRAVITY_BOTTOM = 2,
    };
    // Bit 1: the width follows the text; bit 2: the height follows the text.
    enum AutoFitOption : int32_t {
        AUTO_FIT_NONE = 0,
        AUTO_FIT_HORIZONTAL = 1,
        AUTO_FIT_VERTICAL = 2,
        AUTO_FIT_BOTH = 3,
    };
    enum EllipsisType : int32_t {
        ELLIPSIS_NONE = 0,
        ELLIPSIS_DOTS = 1,
        ELLIPSIS_CUT = 2,
    };
    enum IMEActionType : int32_t {
        IME_ACTION_UNSPECIFIED = 0,
        IME_ACTION_NONE = 1,
        IME_ACTION_GO = 2,
        IME_ACTION_SEARCH = 3,
        IME_ACTION_SEND = 4,
        IME_ACTION_NEXT = 5,
        IME_ACTION_DONE = 6,
        IME_ACTION_PREVIOUS = 7,
    };
    enum TextInputType : int32_t {
        INPUT_TYPE_NONE = 0,
        INPUT_TYPE_TEXT = 1,
        INPUT_TYPE_NUMBER = 2,
        INPUT_TYPE_PHONE = 3,
        INPUT_TYPE_DATETIME = 4,
    };
    enum DirectionType : int32_t {
        DIRECTION_LEFT_TO_RIGHT = 0,
        DIRECTION_RIGHT_TO_LEFT = 1,
    };
    enum SubscriptType : int32_t {
        SUBSCRIPT_NONE = 0,
        SUBSCRIPT_SUB = 1,
        SUBSCRIPT_SUPER = 2,
    };
    enum ParagraphStyle : int32_t {
        PARAGRAPH_STYLE_0 = 0,
        PARAGRAPH_STYLE_6 = 6,
    };
    enum AlignType : int32_t {
        ALIGN_LEFT = 0,
        ALIGN_RIGHT = 1,
        ALIGN_CENTER = 2,
        ALIGN_BOTH = 3,
    };
    enum LineSpacingType : int32_t {
        LINE_SPACING_PIXEL = 0,
        LINE_SPACING_PERCENT = 1,
    };
    enum BulletType : int32_t {
        BULLET_NONE = 0,
        BULLET_LAST = 7,
    };
    // Where loading a box from its byte form puts the cursor: 0 at the start, 1 after the text.
    enum InitialCursorPos : int32_t {
        INITIAL_CURSOR_START = 0,
        INITIAL_CURSOR_END = 1,
    };

    // The style bits of SetTextStyle and GetTextStyle.
    static constexpr unsigned char STYLE_NONE = 0x00;
    static constexpr unsigned char STYLE_BOLD = 0x01;
    static constexpr unsigned char STYLE_ITALIC = 0x02;
    static constexpr unsigned char STYLE_UNDERLINE = 0x04;
    static constexpr unsigned char STYLE_SHADOW = 0x08;
    static constexpr unsigned char STYLE_STRIKE_SINGLE = 0x10;
    static constexpr unsigned char STYLE_STRIKE_DOUBLE = 0x20;
    static constexpr unsigned char STYLE_MASK = 0x3F;

    // The most UTF-16 units a box holds.
    static constexpr int MAX_TEXT_LENGTH = 5000;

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

    // Where loading puts the cursor, for every box of the process (0 by default).
    static InitialCursorPos initialCursorPos;

    ObjectTextBox();
    ~ObjectTextBox() override;

    // Construction. A text given here is stored as it is up to 65,535 units (what the byte form
    // can count; longer: E_OUT_OF_RANGE, the box stays constructed without it). Span and
    // paragraph lists are copied record by record; the caller keeps them.
    bool Construct();
    bool Construct(bool templateProperty);
    bool Construct(const String* text);
    bool Construct(const String* text, bool templateProperty);
    bool Construct(const String* text, List* spans);
    bool Construct(const String* text, List* spans, bool templateProperty);
    bool Construct(const String* text, List* spans, List* paragraphs);
    bool Construct(const String* text, List* spans, List* paragraphs, bool templateProperty);

    // The whole text. SetText keeps the spans of interval type 1 (stretched over the new text)
    // and the first three paragraph records (over all its lines). Null removes the text. The
    // returned String is the box's own and follows later edits.
    bool SetText(const String* text);
    const String* GetText() const;

    bool SetMargin(float left, float top, float right, float bottom);
    float GetLeftMargin() const;
    float GetTopMargin() const;
    float GetRightMargin() const;
    float GetBottomMargin() const;

    // Span and paragraph lists. The lists handed out are the box's own, valid until its next
    // change; Find* lists are refilled by the next call (and by the whole-text getters).
    bool SetSpan(List* spans);
    const List* GetSpans() const;
    const List* FindSpans(int start, int end) const;
    bool RemoveSpan(const TextSpanInfo* span);
    bool AppendSpan(const TextSpanInfo* span);
    bool SetParagraph(List* paragraphs);
    const List* GetParagraphs() const;
    const List* FindParagraphs(int start, int end) const;
    bool RemoveParagraph(TextParagraphInfo* paragraph);
    bool AppendParagraph(TextParagraphInfo* paragraph);

    // Whole-text styles: each setter covers the current text; each getter reads at the cursor.
    bool SetTextColor(unsigned long color);
    unsigned long GetTextColor() const;
    bool SetBackgroundColor(unsigned long color);
    unsigned long GetBackgroundColor() const;
    bool SetFontSize(float size);
    float GetFontSize() const;
    bool SetFont(const String* name);
    const String* GetFont() const;
    bool SetTextDirection(DirectionType direction);
    DirectionType GetTextDirection() const;
    bool SetTextStyle(char style);
    char GetTextStyle() const;
    bool SetLetterSpacing(int spacing);
    int GetLetterSpacing() const;
    bool SetSubscriptType(SubscriptType type);
    SubscriptType GetSubscriptType() const;
    bool SetTextParagraphStyle(ParagraphStyle style);
    ParagraphStyle GetTextParagraphStyle() const;
    bool SetTextAlignment(AlignType align);
    AlignType GetTextAlignment() const;
    bool SetTextLineSpacingInfo(LineSpacingType type, float spacing);
    LineSpacingType GetTextLineSpacingType() const;
    float GetTextLineSpacing() const;
    bool SetTextIndentLevel(int level);
    int GetTextIndentLevel() const;
    bool SetBulletType(BulletType type);
    BulletType GetBulletType() const;

    // Outline and hint text.
    bool SetLineBorderColor(unsigned long color);
    unsigned long GetLineBorderColor() const;
    bool SetLineBorderWidth(float width);
    float GetLineBorderWidth() const;
    bool SetBorderType(BorderType type);
    BorderType GetBorderType() const;
    bool SetHintText(const String* text);
    const String* GetHintText() const;
    bool SetHintTextColor(unsigned long color);
    unsigned long GetHintTextColor() const;
    bool SetHintTextFontSize(float size);
    float GetHintTextFontSize() const;
    bool SetHintTextEnabled(bool enabled);
    bool IsHintTextEnabled() const;

    // Behaviour options.
    bool SetReadOnlyEnabled(bool enabled);
    bool IsReadOnlyEnabled() const;
    bool SetGravity(GravityType gravity);
    GravityType GetGravity() const;
    bool SetAutoFitOption(AutoFitOption option);
    AutoFitOption GetAutoFitOption() const;
    bool SetEllipsisType(EllipsisType type);
    EllipsisType GetEllipsisType() const;
    bool SetIMEActionType(IMEActionType type);
    IMEActionType GetIMEActionType() const;
    bool SetTextInputType(TextInputType type);
    TextInputType GetTextInputType() const;
    bool SetVerticalPan(float pan);
    float GetVerticalPan() const;

    // Editing. Positions and counts are UTF-16 units; a negative count reaches back from start.
    bool InsertChar(unsigned short unit, int position);
    bool InsertCharAtCursor(unsigned short unit);
    bool InsertText(const String* text, int position);
    bool InsertTextAtCursor(const String* text);
    bool RemoveText(int start, int count);
    bool ReplaceTextW(const String* text, int start, int count);
    bool RemoveAllText();
    bool SetCursorPos(int position);
    int GetCursorPos() const;
    static bool SetInitialCursorPos(InitialCursorPos mode);
    void SetTextBoxEdited(bool edited);
    bool IsEdited() const;

    // Marks e-mail addresses, phone numbers, web addresses and dates as hypertext spans.
    bool ParseHyperText();

    // ObjectBase.
    RectF GetDrawnRect() const override;
    bool Copy(const ObjectBase* source) override;
    void ClearChangedFlag() override;
    bool IsChanged() const override;
    int GetMinFormatVersion() const override;
    int GetBinarySize() const override;
    int GetBinary(unsigned char* buffer) const override;
    bool ApplyBinary(const unsigned char* data, unsigned int formatVersion, int size, float scale,
                     int rotation, int width, int height) override;
    bool HasDrawableProperty() const override;

protected:
    bool Construct(Type type, bool templateProperty);

private:
    friend class ObjectTextBoxImpl;
    std::unique_ptr<ObjectTextBoxImpl> m_impl;
};

}  // namespace Orvi
