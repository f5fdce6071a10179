#pragma once

// Writes legacy memo files for tests and the fuzz corpus: host content, then the EKT block
// (start marker, 89-byte header, body, trailer). The body is written field by field by the
// caller with the helpers below, in the order of its sections.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"

// Records are written with designated initializers that name only the fields they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace kolv_test {

inline const std::string kStartMarker("EKT\xEEVELMORA EKT", 15);
inline const std::string kEndMarker("EKT\xFF\xFFVelmora", 12);

// The header fields, by offset within the block.
struct HeaderSpec {
    uint8_t appVersion = 1;     // 15
    int8_t revision = 1;        // 16
    int8_t pageCount = 1;       // 17
    int8_t backgroundKind = 0;  // 18
    uint32_t backgroundColor = 0;
    int8_t customBackgroundIndex = 0;  // 23
    uint32_t backgroundPictureSize = 0;
    int8_t stickerCount = 0;
    uint32_t objectBits = 0;
    int16_t objectCount = 0;
    int16_t encodeWidth = 540;
    int16_t encodeHeight = 960;
    int8_t backgroundAudioKind = 0;
    uint32_t backgroundAudioSize = 0;
    int16_t titleLength = 0;
    // Offsets 56 to 72 in order: app name, author, reserved field, preference, page memo,
    // attached file, hyperlink, geo tag, extra data, unrecorded image, file version, clear image,
    // additional image, fill image, foreground image, thumbnail, video.
    std::array<int8_t, 17> flags{};
};
enum Flag {
    kAppName,
    kAuthor,
    kReservedField,
    kPreference,
    kPageMemo,
    kAttachFile,
    kHyperlink,
    kGeoTag,
    kExtraData,
    kUnrecordedImage,
    kFileVersion,
    kClearImage,
    kAdditionalImage,
    kFillImage,
    kForegroundImage,
    kThumbnail,
    kVideo,
};

inline std::vector<uint8_t> HeaderBytes(const HeaderSpec& h) {
    std::vector<uint8_t> out;
    Orvi::ByteWriter w(out);
    w.u8(h.appVersion);
    w.u8(static_cast<uint8_t>(h.revision));
    w.u8(static_cast<uint8_t>(h.pageCount));
    w.u8(static_cast<uint8_t>(h.backgroundKind));
    w.u32be(h.backgroundColor);
    w.u8(static_cast<uint8_t>(h.customBackgroundIndex));
    w.u16(0);
    w.u32(h.backgroundPictureSize);
    w.u8(static_cast<uint8_t>(h.stickerCount));
    w.u8(0);
    w.u32(0);
    w.u32(h.objectBits);
    w.u16(static_cast<uint16_t>(h.objectCount));
    w.u16(static_cast<uint16_t>(h.encodeWidth));
    w.u16(static_cast<uint16_t>(h.encodeHeight));
    w.u8(static_cast<uint8_t>(h.backgroundAudioKind));
    w.u8(0);
    w.u32(h.backgroundAudioSize);
    w.u16(static_cast<uint16_t>(h.titleLength));
    w.u16(0);
    for (int8_t flag : h.flags) w.u8(static_cast<uint8_t>(flag));
    out.resize(89, 0xA5);  // the reserved tail
    return out;
}

// host + block; dataLength overrides the stored L when set.
inline std::string MemoFile(const HeaderSpec& h, const std::vector<uint8_t>& body,
                            const std::string& host = "host picture bytes",
                            std::optional<int32_t> dataLength = std::nullopt) {
    std::string out = host + kStartMarker;
    const std::vector<uint8_t> header = HeaderBytes(h);
    out.append(header.begin(), header.end());
    out.append(body.begin(), body.end());
    std::vector<uint8_t> trailer;
    Orvi::ByteWriter w(trailer);
    const int32_t length = static_cast<int32_t>(15 + 89 + body.size() + 16 - 20);
    w.i32(dataLength.value_or(length));
    out.append(trailer.begin(), trailer.end());
    return out + kEndMarker;
}

// s16 count and UTF-16LE units.
inline void Text(Orvi::ByteWriter& w, const std::u16string& text) {
    w.u16(static_cast<uint16_t>(text.size()));
    for (char16_t c : text) w.u16(c);
}
inline void Units(Orvi::ByteWriter& w, const std::u16string& text) {
    for (char16_t c : text) w.u16(c);
}
// s32 size and the bytes.
inline void Blob(Orvi::ByteWriter& w, const std::vector<uint8_t>& bytes) {
    w.i32(static_cast<int32_t>(bytes.size()));
    w.bytes(bytes.data(), bytes.size());
}

// The common part of an object record; the presence flags follow from what is set.
struct RecordHead {
    std::optional<int8_t> kind, style, size;
    std::optional<uint32_t> color;
    std::optional<int8_t> additionalId, page;
    std::optional<std::array<int16_t, 4>> rect;
    std::optional<int16_t> rotation;
    std::optional<std::u16string> description, hyperlink;
    std::optional<std::pair<int32_t, int32_t>> location;
    std::optional<std::vector<uint8_t>> extraBlock;  // written as given
    bool reserved = false;                           // every reserved field present
};

inline void Head(Orvi::ByteWriter& w, const RecordHead& r) {
    uint32_t flags = 0;
    auto bit = [&flags](bool on, uint32_t value) {
        if (on) flags |= value;
    };
    bit(r.kind.has_value(), 0x1), bit(r.style.has_value(), 0x2), bit(r.size.has_value(), 0x4);
    bit(r.color.has_value(), 0x8), bit(r.reserved, 0x1F0), bit(r.additionalId.has_value(), 0x200);
    bit(r.page.has_value(), 0x400), bit(r.rect.has_value(), 0x800);
    bit(r.rotation.has_value(), 0x1000), bit(r.reserved, 0x2000);
    bit(r.description.has_value(), 0x4000), bit(r.hyperlink.has_value(), 0x8000);
    bit(r.location.has_value(), 0x10000), bit(r.extraBlock.has_value(), 0x20000);
    w.u32(0xDEADBEEF);
    w.u32(flags);
    if (r.kind) w.u8(static_cast<uint8_t>(*r.kind));
    if (r.style) w.u8(static_cast<uint8_t>(*r.style));
    if (r.size) w.u8(static_cast<uint8_t>(*r.size));
    if (r.color) w.u32be(*r.color);
    if (r.reserved) w.u8(1), w.u8(2), w.u8(3), w.u16(4), w.u8(5);
    if (r.additionalId) w.u8(static_cast<uint8_t>(*r.additionalId));
    if (r.page) w.u8(static_cast<uint8_t>(*r.page));
    if (r.rect)
        for (int16_t side : *r.rect) w.u16(static_cast<uint16_t>(side));
    if (r.rotation) w.u16(static_cast<uint16_t>(*r.rotation));
    if (r.reserved) w.u16(0x7777);
    if (r.description) Text(w, *r.description);
    if (r.hyperlink) Text(w, *r.hyperlink);
    if (r.location) w.i32(r.location->first), w.i32(r.location->second);
    if (r.extraBlock) w.bytes(r.extraBlock->data(), r.extraBlock->size());
}

// Stroke part: points, then as many pressures as given, then the tool type when given.
inline void StrokePart(Orvi::ByteWriter& w, const std::vector<std::pair<int16_t, int16_t>>& points,
                       const std::vector<int16_t>& pressures, std::optional<int16_t> tool) {
    std::vector<uint8_t> part;
    Orvi::ByteWriter p(part);
    p.u16(static_cast<uint16_t>(points.size()));
    for (auto [x, y] : points) p.u16(static_cast<uint16_t>(x)), p.u16(static_cast<uint16_t>(y));
    for (int16_t pressure : pressures) p.u16(static_cast<uint16_t>(pressure));
    if (tool) p.u16(static_cast<uint16_t>(*tool));
    w.i32(static_cast<int32_t>(part.size()));
    w.bytes(part.data(), part.size());
}

inline void TextPart(Orvi::ByteWriter& w, const std::u16string& text,
                     std::optional<std::u16string> font = std::nullopt,
                     std::optional<uint32_t> background = std::nullopt,
                     std::optional<std::pair<uint8_t, uint8_t>> alignGravity = std::nullopt) {
    std::vector<uint8_t> part;
    Orvi::ByteWriter p(part);
    Text(p, text);
    if (font) Text(p, *font);
    if (background) p.u32be(*background);
    if (alignGravity) p.u8(alignGravity->first), p.u8(alignGravity->second);
    w.i32(static_cast<int32_t>(part.size()));
    w.bytes(part.data(), part.size());
}

inline void ImagePart(Orvi::ByteWriter& w) {
    w.u32(0);
}
inline void FillPart(Orvi::ByteWriter& w, std::optional<int32_t> id) {
    w.i32(id ? 8 : 4);
    w.u32(0);
    if (id) w.i32(*id);
}
// The members follow as records.
inline void GroupPart(Orvi::ByteWriter& w, int32_t members) {
    w.u32(0);
    w.i32(members);
}
inline void VideoPart(Orvi::ByteWriter& w, const std::u16string& path) {
    w.u32(0);
    Text(w, path);
}

// Object extra-data items.
struct ExtraItemSpec {
    int8_t type;
    std::u16string key;
    std::vector<uint8_t> value;  // the value's bytes as they follow the key
};
// An object's item size counts key and value; a note's counts what follows the key.
inline std::vector<uint8_t> ExtraItems(const std::vector<ExtraItemSpec>& items, bool countFirst,
                                       bool noteForm = false) {
    std::vector<uint8_t> out;
    Orvi::ByteWriter w(out);
    if (countFirst) w.i32(static_cast<int32_t>(items.size()));
    for (const ExtraItemSpec& item : items) {
        w.u8(static_cast<uint8_t>(item.type));
        w.i32(static_cast<int32_t>((noteForm ? 0 : 2 + 2 * item.key.size()) + item.value.size()));
        Text(w, item.key);
        w.bytes(item.value.data(), item.value.size());
    }
    return out;
}
inline std::vector<uint8_t> I32(int32_t v) {
    std::vector<uint8_t> out;
    Orvi::ByteWriter(out).i32(v);
    return out;
}
inline std::vector<uint8_t> TextBytes(const std::u16string& text) {
    std::vector<uint8_t> out;
    Orvi::ByteWriter w(out);
    Text(w, text);
    return out;
}

// A small PNG-like picture (bytes only; nothing decodes them in the readers).
inline std::vector<uint8_t> Picture(uint8_t fill, size_t size = 24) {
    std::vector<uint8_t> out(size, fill);
    const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (size_t i = 0; i < 8 && i < size; ++i) out[i] = png[i];
    return out;
}

// A memo using every section: three pages, strokes, a text box, images, a nested group, a video
// frame, stickers, background picture and audio, strings, author, page memos, attachments,
// hyperlink, geo tag, extra data, the picture sections, fill images and videos.
inline std::string FullMemo() {
    HeaderSpec h;
    h.pageCount = 3;
    h.backgroundKind = 3;
    h.backgroundColor = 0xFF102030;
    h.customBackgroundIndex = 2;
    h.backgroundPictureSize = 24;
    h.stickerCount = 2;
    h.encodeWidth = 540;
    h.encodeHeight = 960;
    h.backgroundAudioKind = 3;
    h.backgroundAudioSize = 10;
    h.titleLength = 5;
    h.flags.fill(1);
    h.flags[kPreference] = 4;

    std::vector<uint8_t> body;
    Orvi::ByteWriter w(body);
    int objects = 0;
    // 1: a stroke with everything.
    RecordHead stroke{
        .kind = 1,
        .style = 5,
        .size = 3,
        .color = 0xFF00FF00,
        .additionalId = 7,
        .page = 0,
        .rect = std::array<int16_t, 4>{10, 20, 110, 220},
        .rotation = 4500,
        .description = u"desc",
        .hyperlink = u"http://x",
        .location = std::pair<int32_t, int32_t>{37, 127},
        .extraBlock = ExtraItems({{0, u"n", I32(5)}, {1, u"s", TextBytes(u"v")}}, true),
        .reserved = true};
    Head(w, stroke);
    StrokePart(w, {{1, 2}, {3, 4}}, {4096, 2048}, 1);
    ++objects;
    // 2: inherits everything.
    Head(w, {});
    StrokePart(w, {{5, 6}}, {}, std::nullopt);
    ++objects;
    // 3: a text box.
    Head(w, {.kind = 2,
             .style = 5,
             .size = 10,
             .color = 0xFF0000FF,
             .page = 1,
             .rect = std::array<int16_t, 4>{0, 0, 50, 20}});
    TextPart(w, u"Hello", u"Serif", 0xFFFFFFFF, std::pair<uint8_t, uint8_t>{1, 2});
    ++objects;
    // 4: a sticker image (style 2, id 1).
    Head(w, {.kind = 3, .style = 2, .additionalId = 1});
    ImagePart(w);
    ++objects;
    // 5: a group of three, one a group of two.
    Head(w, {.kind = 5, .style = 1});
    GroupPart(w, 5);
    Head(w, {.kind = 4, .style = 0});
    FillPart(w, 0);
    Head(w, {.kind = 5});
    GroupPart(w, 2);
    Head(w, {.kind = 3, .style = 2, .additionalId = 0});
    ImagePart(w);
    Head(w, {.kind = 1});
    StrokePart(w, {{7, 8}}, {100}, 2);
    Head(w, {.kind = 6, .style = 0, .additionalId = 0});
    VideoPart(w, u"old.mp4");
    objects += 6;
    h.objectCount = static_cast<int16_t>(objects);
    h.objectBits = static_cast<uint32_t>(body.size() * 8);

    w.bytes(Picture(0xB0).data(), 24);        // background picture
    Blob(w, Picture(0x50));                   // sticker 0
    Blob(w, Picture(0x51));                   // sticker 1
    for (int i = 0; i < 10; ++i) w.u8(0xAA);  // background audio
    Units(w, u"Title");
    Text(w, u"MemoApp");
    w.u16(2), w.u16(5);
    Text(w, u"2.5b");
    // author with an image
    {
        std::vector<uint8_t> a;
        Orvi::ByteWriter aw(a);
        Text(aw, u"Ann");
        Text(aw, u"");
        Text(aw, u"a@b");
        Blob(aw, Picture(0xA0));
        w.i32(static_cast<int32_t>(a.size()));
        w.bytes(a.data(), a.size());
    }
    w.u64(0x0102030405060708ULL);  // reserved field
    // page memos
    w.u16(1);
    w.u32(0), w.u16(1), w.i32(4), Units(w, u"memo"), Text(w, u"Sans");
    w.u8(0x5), w.u16(12), w.u32be(0xFF112233), w.u32be(0xFFFFFF00), w.u8(1), w.u8(0);
    // attachments: the same name twice, one with folders
    w.u16(2);
    for (const char16_t* name : {u"a\\b\\photo.jpg", u"photo.jpg"}) {
        std::vector<uint8_t> r;
        Orvi::ByteWriter rw(r);
        Text(rw, name);
        Text(rw, u"about");
        Blob(rw, Picture(0x70));
        Blob(rw, Picture(0x71));
        rw.u8(2);
        rw.u32(0);  // trailing bytes of the record
        w.i32(static_cast<int32_t>(r.size()));
        w.bytes(r.data(), r.size());
    }
    Text(w, u"http://memo");          // hyperlink
    w.u32(0), w.i32(37), w.i32(127);  // geo tag
    {
        std::vector<uint8_t> items =
            ExtraItems({{0, u"Count", I32(3)},
                        {1, u"KOLV___LIBRARY___TAG___KEY", TextBytes(u"Work")},
                        {2, u"On", {1}},
                        {5, u"S", {0x34, 0x12}},
                        {9, u"Odd", {1, 2, 3}}},
                       true, true);
        w.bytes(items.data(), items.size());
    }
    Blob(w, Picture(0x11));  // unrecorded image
    Text(w, u"1.6");         // file version
    Blob(w, Picture(0x12));  // clear image
    Blob(w, Picture(0x13));  // additional image
    {
        std::vector<uint8_t> fill;
        Orvi::ByteWriter fw(fill);
        fw.i32(1);
        fw.u32(0);
        Blob(fw, Picture(0x14));
        w.i32(static_cast<int32_t>(fill.size()));
        w.bytes(fill.data(), fill.size());
    }
    Blob(w, Picture(0x15));  // foreground
    Blob(w, Picture(0x16));  // thumbnail
    {
        std::vector<uint8_t> videos;
        Orvi::ByteWriter vw(videos);
        vw.i32(1);
        vw.u32(0), vw.i32(4);
        Blob(vw, Picture(0x17, 40));
        Blob(vw, Picture(0x18));
        w.i32(static_cast<int32_t>(videos.size()));
        w.bytes(videos.data(), videos.size());
    }
    return MemoFile(h, body);
}

}  // namespace kolv_test
