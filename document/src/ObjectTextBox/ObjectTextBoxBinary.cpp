// The text box's record of the object byte form: the common block, then the text box block.
//
//   u32 property offset (from the record's first byte; 0 = no properties)
//   u8 state-flag length, state flags (bit 0 read-only, bit 1 hint text enabled)
//   u8 mask length, property mask
//   u16 text length N, N UTF-16 units
//   the properties whose mask bits are set, in bit order
//
// A record is read whole into scratch values, and checked against its bytes, before the box
// changes.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ObjectBase/ObjectBaseImpl.h"
#include "ObjectBase/ObjectRecord.h"
#include "ObjectTextBox/ObjectTextBoxImpl.h"
#include "ObjectTextBox/RecordWalk.h"
#include "_Common/DocLog.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/Handle.h"

namespace Orvi {

namespace {

// Span entries carry their last field from version 8 on.
constexpr unsigned int kSpanLastFieldVersion = 8;
// The IME action and text input types are stored from version 15 on.
constexpr unsigned int kInputTypesVersion = 15;
// Paragraph ranges are kept from version 21 on; older ones cover every line.
constexpr unsigned int kParagraphRangeVersion = 21;
constexpr int kTextBoxMinFormatVersion = 18;
constexpr int kInputTypesWrittenVersion = 15;

constexpr uint8_t kStateReadOnly = 0x01;
constexpr uint8_t kStateHintEnabled = 0x02;
// The header's flag fields as written (a count of bytes, then the flags): the state and the mask.
constexpr uint8_t kStateBytes = 1;
constexpr uint8_t kMaskBytes = 2;
constexpr size_t kTextBoxHeaderSize = 9;  // offset, two lengths, one flag byte, two mask bytes
constexpr size_t kSpanEntrySize = 20;
constexpr size_t kOldSpanEntrySize = 16;
constexpr size_t kParagraphEntrySize = 16;

enum PropertyBit : uint16_t {
    kBoxColor = 0x0001,
    kLineBorderColor = 0x0002,
    kLineBorderWidth = 0x0004,
    kBorderType = 0x0008,
    kMargins = 0x0010,
    kGravity = 0x0020,
    kSpans = 0x0040,
    kParagraphs = 0x0080,
    kHintText = 0x0100,
    kHintColor = 0x0200,
    kHintFontSize = 0x0400,
    kEllipsis = 0x0800,
    kAutoFit = 0x1000,
    kImeAction = 0x2000,
    kTextInput = 0x4000,
};

constexpr uint32_t kDefaultHintColor = 0xFF000000;
constexpr float kDefaultHintFontSize = 10.0f;
constexpr int32_t kDefaultAutoFit = 3;
constexpr int32_t kDefaultInputType = 1;

uint32_t Word(const void* value) {
    uint32_t w = 0;
    std::memcpy(&w, value, sizeof w);
    return w;
}

uint16_t MaskOf(const ObjectTextBoxImpl& b) {
    uint16_t mask = 0;
    if (b.boxColor != 0) mask |= kBoxColor;
    if (b.lineBorderColor != 0) mask |= kLineBorderColor;
    if (b.lineBorderWidth != 0) mask |= kLineBorderWidth;
    if (b.borderType != 0) mask |= kBorderType;
    if (b.margin[0] != 0 || b.margin[1] != 0 || b.margin[2] != 0 || b.margin[3] != 0) {
        mask |= kMargins;
    }
    if (b.gravity != 0) mask |= kGravity;
    if (b.spans.Get() && b.spans.Get()->GetCount() > 0) mask |= kSpans;
    if (b.paragraphs && b.paragraphs->GetCount() > 0) mask |= kParagraphs;
    if (b.hintText) mask |= kHintText;
    if (b.hintTextColor != kDefaultHintColor) mask |= kHintColor;
    if (b.hintTextFontSize != kDefaultHintFontSize) mask |= kHintFontSize;
    if (b.ellipsis != 0) mask |= kEllipsis;
    if (b.autoFit != kDefaultAutoFit) mask |= kAutoFit;
    if (b.imeAction != kDefaultInputType) mask |= kImeAction;
    if (b.textInput != kDefaultInputType) mask |= kTextInput;
    return mask;
}

void WriteUnits(ByteWriter& w, const String* s) {
    const int n = s ? s->GetLength() : 0;
    w.u16(static_cast<uint16_t>(n));
    const unsigned short* units = n > 0 ? s->GetPointer() : nullptr;
    for (int i = 0; i < n; ++i) w.u16(units[i]);
}

// The text box block; basePosition is where it starts in the record (4 + B). False when the box
// holds more than the form can count (E_OUT_OF_RANGE) or a name cannot be converted.
bool WriteBlock(const ObjectTextBoxImpl& b, size_t basePosition, std::vector<uint8_t>* out,
                uint16_t* maskOut) {
    const int textLength = b.TextLength();
    const int spanCount = b.spans.Get() ? b.spans.Get()->GetCount() : 0;
    const int paragraphCount = b.paragraphs ? b.paragraphs->GetCount() : 0;
    const int hintLength = b.hintText ? b.hintText->GetLength() : 0;
    if (textLength > kTextBoxMaxCount || spanCount > kTextBoxMaxCount ||
        paragraphCount > kTextBoxMaxCount || hintLength > kTextBoxMaxCount) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE, "text box: more than the record can count");
    }
    const uint16_t mask = MaskOf(b);
    *maskOut = mask;
    try {
        out->clear();
        ByteWriter w(*out);
        const size_t propertyOffset =
            basePosition + kTextBoxHeaderSize + 2 + 2 * size_t(textLength);
        w.u32(mask ? static_cast<uint32_t>(propertyOffset) : 0);
        w.flags((b.readOnly ? kStateReadOnly : 0) | (b.hintTextEnabled ? kStateHintEnabled : 0),
                kStateBytes);
        w.flags(mask, kMaskBytes);
        WriteUnits(w, b.text.get());
        if (mask & kBoxColor) w.u32(b.boxColor);
        if (mask & kLineBorderColor) w.u32(b.lineBorderColor);
        if (mask & kLineBorderWidth) w.f32(b.lineBorderWidth);
        if (mask & kBorderType) w.u16(static_cast<uint16_t>(b.borderType));
        if (mask & kMargins) {
            for (float m : b.margin) w.f32(m);
        }
        if (mask & kGravity) w.u8(static_cast<uint8_t>(b.gravity));
        if (mask & kSpans) {
            w.u16(static_cast<uint16_t>(spanCount));
            TextRecords::RecordWalk<const List> walk(b.spans.Get());
            for (int i = 0; i < spanCount; ++i, walk.Next()) {
                const auto* s = static_cast<const Span*>(walk.Current());
                const Span empty;
                if (!s) s = &empty;
                w.i32(s->type);
                w.u16(s->start);
                w.u16(s->end);
                w.i32(s->intervalType);
                w.u32(s->OwnsName() ? 0 : Word(&s->value));
                w.u32(s->reserved);
                if (!s->OwnsName()) continue;
                std::string name;
                if (s->value.name) {
                    if (ToUtf8(s->value.name, name) != 0) {
                        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
                    }
                    name.push_back('\0');
                }
                if (name.size() > size_t(kTextBoxMaxCount)) {
                    return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE, "text box: a font name too long");
                }
                w.u16(static_cast<uint16_t>(name.size()));
                w.bytes(name.data(), name.size());
            }
        }
        if (mask & kParagraphs) {
            w.u16(static_cast<uint16_t>(paragraphCount));
            TextRecords::RecordWalk<const List> walk(b.paragraphs);
            for (int i = 0; i < paragraphCount; ++i, walk.Next()) {
                const auto* p = static_cast<const Paragraph*>(walk.Current());
                const Paragraph empty;
                if (!p) p = &empty;
                w.i32(p->type);
                w.u16(p->start);
                w.u16(p->end);
                w.u32(Word(&p->value));
                w.f32(p->spacing);
            }
        }
        if (mask & kHintText) WriteUnits(w, b.hintText.get());
        if (mask & kHintColor) w.u32(b.hintTextColor);
        if (mask & kHintFontSize) w.f32(b.hintTextFontSize);
        if (mask & kEllipsis) w.u8(static_cast<uint8_t>(b.ellipsis));
        if (mask & kAutoFit) w.u8(static_cast<uint8_t>(b.autoFit));
        if (mask & kImeAction) w.u8(static_cast<uint8_t>(b.imeAction));
        if (mask & kTextInput) w.u8(static_cast<uint8_t>(b.textInput));
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    return true;
}

// What a record holds, read in full before the box changes.
struct TextBoxBlock {
    uint32_t flags = 0;
    uint32_t mask = 0;
    std::unique_ptr<String> text;
    uint32_t boxColor = 0;
    uint32_t lineBorderColor = 0;
    float lineBorderWidth = 0;
    uint16_t borderType = 0;
    float margin[4] = {};
    uint8_t gravity = 0;
    SpanList spans;
    ParagraphList paragraphs;
    std::unique_ptr<String> hintText;
    uint32_t hintColor = 0;
    float hintFontSize = 0;
    uint8_t ellipsis = 0;
    uint8_t autoFit = 0;
    uint8_t imeAction = 0;
    uint8_t textInput = 0;
};

bool Bad(const char* what) {
    return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "text box record: %s", what);
}

// A String of n units read from the reader; null (with *ok false) when the bytes are missing or
// the String cannot be made.
std::unique_ptr<String> ReadUnits(ByteReader& r, uint16_t n, bool* ok) {
    *ok = false;
    const uint8_t* bytes = nullptr;
    if (!r.view(bytes, size_t{n} * 2)) {
        Bad("a text runs past the record");
        return nullptr;
    }
    std::vector<unsigned short> units(size_t{n} + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        units[i] = static_cast<unsigned short>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    std::unique_ptr<String> s(new (std::nothrow) String());
    if (!s || !s->Construct(units.data())) {
        ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        return nullptr;
    }
    *ok = true;
    return s;
}

bool ReadSpans(ByteReader& r, unsigned int version, float scale, TextBoxBlock* block) {
    uint16_t count = 0;
    if (!r.u16(count)) return Bad("the span count runs past the record");
    if (count == 0) return true;
    const bool lastField = version >= kSpanLastFieldVersion;
    if (r.remaining() < size_t{count} * (lastField ? kSpanEntrySize : kOldSpanEntrySize)) {
        return Bad("span entries run past the record");
    }
    block->spans.reset(NewRecordList());
    if (!block->spans) return false;
    for (uint16_t i = 0; i < count; ++i) {
        auto* span = new (std::nothrow) Span();
        if (!span) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        std::unique_ptr<Span, void (*)(Span*)> owned(span, &Span::Release);
        uint32_t value = 0, reserved = 0;
        if (!r.i32(span->type) || !r.u16(span->start) || !r.u16(span->end) ||
            !r.i32(span->intervalType) || !r.u32(value) || (lastField && !r.u32(reserved))) {
            return Bad("a span entry runs past the record");
        }
        if (span->start > span->end) return Bad("a span ends before it starts");
        span->reserved = reserved;
        if (span->OwnsName()) {
            uint16_t bytes = 0;
            const uint8_t* name = nullptr;
            if (!r.u16(bytes) || !r.view(name, bytes))
                return Bad("a span name runs past the record");
            if (bytes > 0) {
                const std::string text(reinterpret_cast<const char*>(name),
                                       strnlen(reinterpret_cast<const char*>(name), bytes));
                auto* s = new (std::nothrow) String();
                if (!s) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
                span->value.name = s;
                if (!s->Construct(text.c_str())) return Bad("a span name is not UTF-8 text");
            }
        } else {
            std::memcpy(&span->value, &value, sizeof value);
            if (span->type == ObjectTextBox::SPAN_TYPE_FONT_SIZE && scale != 1.0f) {
                span->value.size *= scale;
            }
        }
        if (!block->spans->Add(span)) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        owned.release();
    }
    return true;
}

bool ReadParagraphs(ByteReader& r, unsigned int version, float scale, int lines,
                    TextBoxBlock* block) {
    uint16_t count = 0;
    if (!r.u16(count)) return Bad("the paragraph count runs past the record");
    if (count == 0) return true;
    if (r.remaining() < size_t{count} * kParagraphEntrySize) {
        return Bad("paragraph entries run past the record");
    }
    block->paragraphs.reset(NewRecordList());
    if (!block->paragraphs) return false;
    for (uint16_t i = 0; i < count; ++i) {
        auto* p = new (std::nothrow) Paragraph();
        if (!p) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        uint32_t value = 0;
        const bool read =
            r.i32(p->type) && r.u16(p->start) && r.u16(p->end) && r.u32(value) && r.f32(p->spacing);
        std::memcpy(&p->value, &value, sizeof value);
        if (read && p->start > p->end) {
            delete p;
            return Bad("a paragraph ends before it starts");
        }
        if (p->type == ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING && (value & 0xFF) == 0 &&
            scale != 1.0f) {
            p->spacing *= scale;
        }
        if (version < kParagraphRangeVersion) {
            p->start = 0;
            p->end = static_cast<uint16_t>(lines);
        }
        if (!read || !block->paragraphs->Add(p)) {
            delete p;
            return read ? ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY)
                        : Bad("a paragraph entry runs past the record");
        }
    }
    return true;
}

bool ReadProperties(ByteReader& r, unsigned int version, float scale, TextBoxBlock* block) {
    const uint32_t mask = block->mask;
    const int length = block->text ? block->text->GetLength() : 0;
    const int lines =
        1 + (block->text ? TextRecords::CountBreaks(block->text->GetPointer(), length) : 0);
    if ((mask & kBoxColor) && !r.u32(block->boxColor)) return Bad("box colour cut short");
    if ((mask & kLineBorderColor) && !r.u32(block->lineBorderColor)) {
        return Bad("line border colour cut short");
    }
    if ((mask & kLineBorderWidth) && !r.f32(block->lineBorderWidth)) {
        return Bad("line border width cut short");
    }
    if ((mask & kBorderType) && !r.u16(block->borderType)) return Bad("border type cut short");
    if (mask & kMargins) {
        for (float& m : block->margin) {
            if (!r.f32(m)) return Bad("margins cut short");
        }
    }
    if ((mask & kGravity) && !r.u8(block->gravity)) return Bad("gravity cut short");
    if ((mask & kSpans) && !ReadSpans(r, version, scale, block)) return false;
    if ((mask & kParagraphs) && !ReadParagraphs(r, version, scale, lines, block)) return false;
    if (mask & kHintText) {
        uint16_t n = 0;
        bool ok = false;
        if (!r.u16(n)) return Bad("hint text cut short");
        block->hintText = ReadUnits(r, n, &ok);
        if (!ok) return false;
    }
    if ((mask & kHintColor) && !r.u32(block->hintColor)) return Bad("hint colour cut short");
    if ((mask & kHintFontSize) && !r.f32(block->hintFontSize)) return Bad("hint size cut short");
    if ((mask & kEllipsis) && !r.u8(block->ellipsis)) return Bad("ellipsis cut short");
    if ((mask & kAutoFit) && !r.u8(block->autoFit)) return Bad("auto-fit option cut short");
    if (version >= kInputTypesVersion) {
        if ((mask & kImeAction) && !r.u8(block->imeAction)) return Bad("IME action cut short");
        if ((mask & kTextInput) && !r.u8(block->textInput)) return Bad("input type cut short");
    }
    return true;
}

}  // namespace

int ObjectTextBox::GetMinFormatVersion() const {
    return kTextBoxMinFormatVersion;
}

int ObjectTextBox::GetBinarySize() const {
    ORVI_BODY_OR(-1, Doc::kFail);
    std::vector<uint8_t> block;
    uint16_t mask = 0;
    return Doc::ObjectRecordSize(*this, [&](size_t blockStart, std::span<const uint8_t>* out) {
        if (!WriteBlock(*m_impl, blockStart, &block, &mask)) return false;
        *out = block;
        return true;
    });
}

int ObjectTextBox::GetBinary(unsigned char* buffer) const {
    ORVI_BODY_OR(0, Doc::kFail);
    if (!buffer) return ORVI_FAIL_AS(0, Doc::kFail, E_INVALID_ARG);
    std::vector<uint8_t> block;
    uint16_t mask = 0;
    int version = Doc::WriteObjectRecord(*this, buffer,
                                         [&](size_t blockStart, std::span<const uint8_t>* out) {
                                             if (!WriteBlock(*m_impl, blockStart, &block, &mask))
                                                 return false;
                                             *out = block;
                                             return true;
                                         });
    if (version <= 0) return version;
    if ((mask & (kImeAction | kTextInput)) && version < kInputTypesWrittenVersion) {
        version = kInputTypesWrittenVersion;
    }
    return version;
}

bool ObjectTextBox::ApplyBinary(const unsigned char* data, unsigned int formatVersion, int size,
                                float scale, int rotation, int width, int height) try {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!data || size < 0) return ORVI_FAIL(Doc::kFail, E_INVALID_DATA);
    ByteReader r(data, static_cast<size_t>(size));

    uint32_t baseSize = 0;
    size_t baseOffset = 0;
    if (formatVersion >= Doc::kCommonBlockFirstVersion) {
        if (!r.u32(baseSize) || !r.skip(baseSize)) return Bad("common block cut short");
        baseOffset = 4;
    }
    TextBoxBlock block;
    uint32_t propertyOffset = 0;
    if (!r.u32(propertyOffset)) return Bad("header cut short");
    if (!Doc::ReadFlagField(r, &block.flags) || !Doc::ReadFlagField(r, &block.mask)) {
        return Bad("flag fields cut short or longer than 4 bytes");
    }
    if (formatVersion < Doc::kCommonBlockFirstVersion) {
        if (!r.u32(baseSize)) return Bad("common block cut short");
        baseOffset = r.offset();
        if (!r.skip(baseSize)) return Bad("common block cut short");
    }
    uint16_t textLength = 0;
    if (!r.u16(textLength)) return Bad("text length cut short");
    bool ok = false;
    std::unique_ptr<String> text = ReadUnits(r, textLength, &ok);
    if (!ok) return false;
    if (textLength > 0 || m_impl->text) block.text = std::move(text);
    if (propertyOffset != 0) {
        if (!r.seek(propertyOffset)) return Bad("property offset outside the record");
        if (!ReadProperties(r, formatVersion, scale, &block)) return false;
    }

    if (!ObjectBase::ApplyBinary(data + baseOffset, formatVersion, static_cast<int>(baseSize),
                                 scale, rotation, width, height)) {
        ORVI_DOC_LOG("ObjectBase::ApplyBinary() fail");
        return false;
    }

    ObjectTextBoxImpl& b = *m_impl;
    b.readOnly = (block.flags & kStateReadOnly) != 0;
    b.hintTextEnabled = (block.flags & kStateHintEnabled) != 0;
    if (block.text && b.text) {
        if (!b.text->Set(block.text.get())) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    } else if (block.text) {
        b.text = std::move(block.text);
    }
    const uint32_t mask = propertyOffset != 0 ? block.mask : 0;
    if (mask & kBoxColor) b.boxColor = block.boxColor;
    if (mask & kLineBorderColor) b.lineBorderColor = block.lineBorderColor;
    if (mask & kLineBorderWidth) b.lineBorderWidth = block.lineBorderWidth;
    if (scale != 1.0f) b.lineBorderWidth *= scale;
    if (mask & kBorderType) b.borderType = block.borderType;
    // Writers store the margins whenever one is not 0, so their absence means four zeros.
    for (int i = 0; i < 4; ++i) {
        b.margin[i] = scale != 1.0f ? block.margin[i] * scale : block.margin[i];
    }
    if (mask & kGravity) b.gravity = block.gravity;
    if (block.spans) b.AdoptSpans(block.spans.release());
    if (block.paragraphs) b.AdoptParagraphs(block.paragraphs.release());
    if (mask & kHintText) b.hintText = std::move(block.hintText);
    if (mask & kHintColor) b.hintTextColor = block.hintColor;
    if (mask & kHintFontSize) b.hintTextFontSize = block.hintFontSize;
    // Writers store the ellipsis type whenever it is not 0, so its absence means 0.
    b.ellipsis = (mask & kEllipsis) ? block.ellipsis : 0;
    if (mask & kAutoFit) b.autoFit = block.autoFit;
    const bool inputTypes = formatVersion >= kInputTypesVersion;
    b.imeAction = inputTypes && (mask & kImeAction) ? block.imeAction : kDefaultInputType;
    b.textInput = inputTypes && (mask & kTextInput) ? block.textInput : kDefaultInputType;
    if (scale != 1.0f) b.hintTextFontSize *= scale;

    b.edited = HasDrawableProperty();
    b.changed = false;
    const int length = b.TextLength();
    if (initialCursorPos == INITIAL_CURSOR_END && length > 0) b.cursor = length;
    if (b.cursor > length) b.cursor = length;
    return true;
} catch (const std::bad_alloc&) {
    // Reading the record ran out of memory before the box took any of it.
    return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
}

}  // namespace Orvi
