// The picture-like objects of a converted note: pictures with their map links and borders,
// icon-cue containers, videos, VML shapes drawn into pictures, and the page's deferred image,
// whose file may be a zlib-compressed bitmap.

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "Vectorix/VectorixIF.h"
#include "ZbkNoteBuilder/ZbkBuild_p.h"
#include "ZbkNoteBuilder/ZbkNoteBuilder.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"

namespace ZbkConvert {

namespace {

// One row ties a VML type id to the icon part of a resource file name. The row's position in the
// table is the shape index used in all the functions below, and an id may occupy several rows.
struct ShapeEntry {
    const char* id;
    const char* icon;
};

// The VML shape types with the icon of their resource; entries 0 to 2 are the straight
// connector's variants and 8 and 11 the oval's.
constexpr ShapeEntry kZbkShapeTable[kZbkShapeCount] = {
    {"#_x0000_t32", "01_01"},  {"#_x0000_t32", "01_02"},  {"#_x0000_t32", "01_03"},
    {"#_x0000_t202", "02_01"}, {"#_x0000_t7", "02_02"},   {"#_x0000_t8", "02_03"},
    {"#_x0000_t4", "02_04"},   {"#_x0000_t2", "02_05"},   {"#_x0000_t3", "02_06"},
    {"#_x0000_t5", "02_07"},   {"#_x0000_t6", "02_08"},   {"#_x0000_t3", "02_09"},
    {"#_x0000_t9", "02_10"},   {"#_x0000_t11", "02_11"},  {"#_x0000_t56", "02_12"},
    {"#_x0000_t22", "02_13"},  {"#_x0000_t16", "02_14"},  {"#_x0000_t84", "02_15"},
    {"#_x0000_t65", "02_16"},  {"#_x0000_t96", "02_17"},  {"#_x0000_t23", "02_18"},
    {"#_x0000_t57", "02_19"},  {"#_x0000_t95", "02_20"},  {"#_x0000_t74", "02_21"},
    {"#_x0000_t73", "02_22"},  {"#_x0000_t183", "02_23"}, {"#_x0000_t184", "02_24"},
    {"#_x0000_t21", "02_25"},  {"#_x0000_t13", "03_01"},  {"#_x0000_t66", "03_02"},
    {"#_x0000_t68", "03_03"},  {"#_x0000_t67", "03_04"},  {"#_x0000_t69", "03_05"},
    {"#_x0000_t70", "03_06"},  {"#_x0000_t76", "03_07"},  {"#_x0000_t182", "03_08"},
    {"#_x0000_t91", "03_09"},  {"#_x0000_t101", "03_10"}, {"#_x0000_t89", "03_11"},
    {"#_x0000_t90", "03_12"},  {"#_x0000_t102", "03_13"}, {"#_x0000_t103", "03_14"},
    {"#_x0000_t104", "03_15"}, {"#_x0000_t105", "03_16"}, {"#_x0000_t93", "03_17"},
    {"#_x0000_t94", "03_18"},  {"#_x0000_t15", "03_19"},  {"#_x0000_t55", "03_20"},
    {"#_x0000_t78", "03_21"},  {"#_x0000_t77", "03_22"},  {"#_x0000_t79", "03_23"},
    {"#_x0000_t80", "03_24"},  {"#_x0000_t81", "03_25"},  {"#_x0000_t82", "03_26"},
    {"#_x0000_t83", "03_27"},  {"#_x0000_t99", "03_28"},  {"#_x0000_t112", "04_01"},
    {"#_x0000_t114", "04_02"}, {"#_x0000_t118", "04_03"}, {"#_x0000_t177", "04_04"},
    {"#_x0000_t121", "04_05"}, {"#_x0000_t122", "04_06"}, {"#_x0000_t130", "04_07"},
    {"#_x0000_t135", "04_08"}, {"#_x0000_t131", "04_09"}, {"#_x0000_t134", "04_10"},
    {"#_x0000_t71", "05_01"},  {"#_x0000_t72", "05_02"},  {"#_x0000_t187", "05_03"},
    {"#_x0000_t12", "05_04"},  {"#_x0000_t58", "05_05"},  {"#_x0000_t326", "05_06"},
    {"#_x0000_t60", "05_07"},  {"#_x0000_t108", "05_08"}, {"#_x0000_t107", "05_09"},
    {"#_x0000_t97", "05_10"},  {"#_x0000_t98", "05_11"},  {"#_x0000_t64", "05_12"},
    {"#_x0000_t188", "05_13"}, {"#_x0000_t61", "06_01"},  {"#_x0000_t62", "06_02"},
    {"#_x0000_t63", "06_03"},
};

// Positions in kZbkShapeTable, so inserting or moving a row before index 11 means changing these
// values too.
constexpr int kLine = 0, kLineEndArrow = 1, kLineBothArrows = 2, kCircle = 8, kEllipse = 11;
// Values of the kind argument of addZbkImageObject. They are a separate numbering from the numbers
// given to setObjectType: kind 6 is a video, stored as object type 12, while object type 6 marks
// the icon-cue container.
constexpr int kKindPicture = 0, kKindLinkedPicture = 1, kKindIconCue = 4, kKindVideo = 6,
              kKindShape = 7;
// Upper bound in pixels for stroke widths, and also for the text box margins of a shape.
constexpr float kMaxStrokeWidth = 1000.0f;
constexpr size_t kMaxShapeFileBytes = 1 << 20;
// Limits the compressed file to 256 MiB. The inflated size is bounded separately, through the
// pixel limits checked in decodeZbkDib.
constexpr size_t kMaxDibFileBytes = 256u << 20;
// Bytes that precede the pixels in the inflated data. DibHeader reads the width at offset 4 and
// the height at offset 8.
constexpr size_t kDibHeaderBytes = 40;
constexpr size_t kChunk = 16384;
constexpr const char* kVideoRuntime = "com.velmora.mobile.sdk.pen.objectruntime.preload.Video";

// Tells whether a fill is drawn at all, not whether it is fully opaque: "0.5" passes, and so does
// a missing value. "0", "0.0" and text that doesn't start with a number give 0 and fail.
bool Opaque(const ZbkObject& o) {
    return o.opacity.empty() || std::strtod(o.opacity.c_str(), nullptr) != 0;
}

// Text of five characters or fewer, such as "black" or "#FFF", becomes opaque black. Longer text
// is passed on unchanged, without a check that it is a colour.
std::string StrokeColourText(const ZbkObject& o) {
    return std::string(o.strokeColor.size() > 5 ? o.strokeColor.view() : "#FF000000");
}
// With no fill colour, or an opacity of zero, the result is a white whose alpha is 0. Any other
// opacity leaves the colour text as it is, since the value isn't blended in here.
std::string FillColourText(const ZbkObject& o) {
    return std::string(!o.fillColor.empty() && Opaque(o) ? o.fillColor.view() : "#00FFFFFF");
}

// The clamp also raises a negative length to 0, so callers can rely on a width from 0 to 1000.
float StrokeSize(const ZbkObject& o) {
    return std::clamp(zbkTwipsLength(o.strokeWeight, kMaxStrokeWidth), 0.0f, kMaxStrokeWidth);
}

// Draws a border just for the line style "simple". A colour that is neither "#..." nor "black"
// leaves the image's border colour unset here, while the line type and width still apply.
void ApplyBorderRule(Orvi::ObjectImage* image, const ZbkObject& o) {
    if (o.lineStyle != "simple") return;
    image->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_LINE);
    image->SetLineBorderWidth(StrokeSize(o));
    if (!o.strokeColor.empty() && o.strokeColor[0] == '#')
        image->SetLineBorderColor(zbkHexColour(o.strokeColor.view()));
    else if (o.strokeColor == "black")
        image->SetLineBorderColor(0xFF000000u);
}

// Reads at most 1 MiB. After a failure the text may hold the part read so far, so callers must go
// by the return value.
bool ReadShapeFile(const std::string& path, std::string* text) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    text->clear();
    char buffer[8192];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        // Tested before the append, so the text never grows past the limit; a file of exactly
        // 1,048,576 bytes still passes.
        if (text->size() + n > kMaxShapeFileBytes) {
            ok = false;
            break;
        }
        text->append(buffer, n);
    }
    // fread returns 0 both at the end of the file and on an error. ferror tells them apart, and
    // has to be asked before the file is closed.
    ok = ok && !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Draws resource d into the image; true when it rendered (with or without a picture).
bool RenderZbkShape(const ZbkNoteBuilder& b, Orvi::ObjectImage* image, const ZbkObject& o, int d,
                    float x1, float y1, float x2, float y2, int* bitmapWidth, int* bitmapHeight) {
    VectorixIF engine;
    std::string text;
    // The folder and the file name are joined as they stand, with no separator added. An unset
    // folder or an unreadable resource is what makes this function return false, and the caller
    // then skips placing the image.
    if (b.shapeFolder.empty() || !ReadShapeFile(b.shapeFolder + zbkShapeResourceName(d), &text))
        return false;
    engine.makeVectorData(text.c_str());
    engine.setStrokeSize(StrokeSize(o));
    engine.setStrokeColorStr(StrokeColourText(o).c_str());
    engine.setFillColorStr(FillColourText(o).c_str());
    // The three connector variants take real end points, because their direction matters; every
    // other shape is drawn from its width and height alone.
    const bool line = d == kLine || d == kLineEndArrow || d == kLineBothArrows;
    engine.setIsLineObject(line);
    if (d == kLineEndArrow) engine.setIsArrowEd(true);
    if (d == kLineBothArrows) {
        engine.setIsArrowSt(true);
        engine.setIsArrowEd(true);
    }
    if (engine.getIsLineObject())
        engine.makeLineBitmap(x1, y1, x2, y2);
    else if (engine.getIsValidEngine())
        engine.makeBitmap(std::fabs(x2 - x1), std::fabs(y2 - y1), 0);
    else
        return true;
    VMLBitmap* vml = engine.getBitmap();
    // A missing or empty bitmap still counts as rendered. The two size outputs are then left at
    // the values the caller gave them.
    if (!vml || !vml->pixels || vml->width <= 0 || vml->height <= 0) return true;
    Orvi::Bitmap bitmap;
    if (bitmap.Construct(vml->pixels, vml->width, vml->height, vml->width * vml->bytesPerPixel,
                         Orvi::Bitmap::FORMAT_ARGB32, false, false))
        image->SetImage(&bitmap);
    *bitmapWidth = vml->width;
    *bitmapHeight = vml->height;
    return true;
}

// Fills in the image and also changes r, which ends up holding the points saved as startX to endY.
// For a connector these are its flipped end points, for other shapes the enlarged rectangle. An
// unknown shape type returns before the image is touched.
void SetZbkShape(Orvi::RectF& r, int pageIndex, Orvi::ObjectImage* image, ZbkNoteBuilder& b,
                 int objectIndex) {
    const ZbkObject& o = zbkPackageObject(b, pageIndex, objectIndex);
    int d = zbkShapeIndex(o.shapeType.view());
    if (d < 0) return;
    // zbkShapeIndex returns the first row with a matching id, so the variants have to be picked
    // here from the object's attributes. An oval 200 by 100 arrives as 8 and becomes 11, while one
    // of equal sides stays 8. This must come before the resource name is stored, since each
    // variant has its own icon.
    if (d == kLine)
        d = o.startArrow == "open" ? kLineBothArrows : o.endArrow == "open" ? kLineEndArrow : kLine;
    else if (d == kCircle)
        d = o.width == o.height ? kCircle : kEllipse;
    // Encodes 0 for no flip, 1 for vertical, 2 for horizontal and 3 for both. The connector branch
    // tests for these same numbers.
    const int flip = o.flipX && o.flipY ? 3 : o.flipX ? 2 : o.flipY ? 1 : 0;
    image->SetExtraDataString(ZbkText("currentPage"),
                              ZbkText("preload/shape/" + zbkShapeResourceName(d)));
    setObjectType(image, 7);
    image->SetExtraDataInt(ZbkText("flipState"), flip);
    // Stored as pixels times 1500: a stroke of 2 pixels gives 3000. StrokeSize stops at 1000, so
    // the largest value is 1,500,000 and fits an int.
    const float weight = StrokeSize(o) * 1.5f * 1000.0f;
    image->SetOorDataInt(ZbkText("strokeWeight"), static_cast<int>(weight));
    image->SetOorDataString(ZbkText("strokeColor"), ZbkText(StrokeColourText(o)));
    image->SetOorDataString(ZbkText("fillColor"), ZbkText(FillColourText(o)));
    int bw = 0, bh = 0;
    if (d == kLine || d == kLineEndArrow || d == kLineBothArrows) {
        // A flip is done by swapping end points. With r = {10, 20, 110, 70} and flip 1 the line
        // runs from (10, 70) to (110, 20). r may then have its top below its bottom, which is why
        // the rectangle further down is built with min and max.
        float x1 = r.left, y1 = r.top, x2 = r.right, y2 = r.bottom;
        if (flip == 1 || flip == 3) std::swap(y1, y2);
        if (flip == 2 || flip == 3) std::swap(x1, x2);
        r = {x1, y1, x2, y2};
        if (RenderZbkShape(b, image, o, d, x1, y1, x2, y2, &bw, &bh)) {
            image->SetRotation(static_cast<float>(o.rotation));
            const float gx = (static_cast<float>(bw) - std::fabs(x2 - x1)) / 2;
            const float gy = (static_cast<float>(bh) - std::fabs(y2 - y1)) / 2;
            image->SetRect({std::min(x1, x2) - gx, std::min(y1, y2) - gy, std::max(x1, x2) + gx,
                            std::max(y1, y2) + gy},
                           true);
            image->SetExtraDataInt(ZbkText("shapeType"), 2);
            image->SetExtraDataInt(ZbkText("KeepRatio"), 1);
            image->SetOorDataInt(ZbkText("madeWidth"), b.noteWidth);
            image->SetOorDataInt(ZbkText("madeHeight"), b.noteHeight);
        }
    } else {
        // The fraction is added on each side, so a circle's rectangle becomes 1.8 times as large
        // and the others' 1.41 times. A circle from 50 to 150 gets dx = 40 and spans 10 to 190.
        const float f = d == kCircle ? 0.4f : 0.205f;
        const float dx = (r.right - r.left) * f, dy = (r.bottom - r.top) * f;
        r = {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
        // The enlarged rectangle gives both the size to render and the place of the image, so the
        // two must stay the same.
        if (RenderZbkShape(b, image, o, d, r.left, r.top, r.right, r.bottom, &bw, &bh)) {
            image->SetRotation(static_cast<float>(o.rotation));
            image->SetRect(r, true);
        }
        // Written even when rendering failed; a connector gets its shapeType of 2 only after it
        // rendered.
        image->SetExtraDataInt(ZbkText("shapeType"), 1);
        image->SetExtraDataInt(ZbkText("KeepRatio"), 0);
    }
    // Converting a float outside the int range is undefined behaviour, so the value is first
    // limited to 2,000,000,000 either way, which an int can hold.
    auto point = [](float v) { return static_cast<int>(std::clamp(v, -2.0e9f, 2.0e9f)); };
    image->SetOorDataInt(ZbkText("startX"), point(r.left));
    image->SetOorDataInt(ZbkText("startY"), point(r.top));
    image->SetOorDataInt(ZbkText("endX"), point(r.right));
    image->SetOorDataInt(ZbkText("endY"), point(r.bottom));
}

// Takes over the image: it goes into the container or is deleted on failure, so the caller must
// not touch it after this call.
bool AddIconCueContainer(ZbkNoteBuilder& b, int pageIndex, Orvi::ObjectImage* image,
                         const Orvi::RectF& r) {
    image->SetExtraDataInt(ZbkText("ContainerID"), 1);
    auto* container = static_cast<Orvi::ObjectContainer*>(
        Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_CONTAINER, true));
    auto* cue =
        static_cast<Orvi::ObjectImage*>(Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_IMAGE));
    // Appending the image is the last condition, so whenever this branch runs the image doesn't
    // belong to the container and is deleted on its own. Deleting a null container or cue does
    // nothing.
    if (!container || !cue || !container->AppendObject(image)) {
        delete container;
        delete cue;
        delete image;
        return false;
    }
    // A fifth of the width serves for both sides, making the cue a square in the bottom right
    // corner. For r = {0, 0, 200, 100}, s is 40 and the cue covers {160, 60, 200, 100}.
    const float s = 0.2f * (r.right - r.left);
    cue->SetRect({r.right - s, r.bottom - s, r.right, r.bottom}, true);
    cue->SetExtraDataString(ZbkText("iconCue"), ZbkText("true"));
    // A refused cue is dropped, and the container goes on with the picture alone.
    if (!container->AppendObject(cue)) delete cue;
    setObjectType(container, 6);
    container->SetExtraDataInt(ZbkText("ListType"), 1);
    container->SetExtraDataInt(ZbkText("State"), 0);
    container->SetExtraDataString(ZbkText("isCue"), ZbkText("true"));
    return appendZbkObject(b, pageIndex, container);
}

// Inflates the whole stream into at most max bytes; false for a damaged stream, one that ends
// early, or one giving more.
bool InflateExactly(const std::string& in, std::vector<uint8_t>* out, size_t expected) {
    // Zeroing the struct is required before inflateInit: null allocator fields select zlib's own
    // allocation, and there is no input yet.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    out->clear();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    uint8_t chunk[kChunk];
    int ret = Z_OK;
    bool ok = true;
    while (ret != Z_STREAM_END) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        ret = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR is left out of this list on purpose; it is handled below, once the bytes of
        // this pass have been counted.
        if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR ||
            ret == Z_STREAM_ERROR) {
            ok = false;
            break;
        }
        const size_t produced = sizeof chunk - z.avail_out;
        // Checked before the insert, so a small stream that expands hugely can't make the vector
        // grow beyond the expected size.
        if (out->size() + produced > expected) {
            ok = false;  // more than the header announces
            break;
        }
        out->insert(out->end(), chunk, chunk + produced);
        if (ret == Z_BUF_ERROR || (produced == 0 && z.avail_in == 0 && ret != Z_STREAM_END)) {
            ok = false;  // the input ended first
            break;
        }
    }
    inflateEnd(&z);
    // Reaching the end of the stream isn't enough: one that finishes early with too few bytes
    // fails here.
    return ok && out->size() == expected;
}

// The width and height of the header's first bytes, by inflating just the header.
bool DibHeader(const std::string& in, int32_t* width, int32_t* height) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    uint8_t header[kDibHeaderBytes];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = header;
    z.avail_out = sizeof header;
    int ret = Z_OK;
    while (z.avail_out > 0 && (ret == Z_OK)) ret = inflate(&z, Z_NO_FLUSH);
    // Judged by the filled buffer and not by ret, since a stream that ends right after 40 bytes
    // also has a full header. Input that runs out sooner makes inflate return something other than
    // Z_OK, which ends the loop with room left.
    const bool ok = z.avail_out == 0;
    inflateEnd(&z);
    if (!ok) return false;
    // Puts four bytes together with the lowest first, so 80 02 00 00 in hex gives 640. The bytes
    // are widened to unsigned before shifting, because shifting a set top bit into a signed int
    // would overflow.
    auto le32 = [&](size_t at) {
        return static_cast<int32_t>(static_cast<uint32_t>(header[at]) |
                                    static_cast<uint32_t>(header[at + 1]) << 8 |
                                    static_cast<uint32_t>(header[at + 2]) << 16 |
                                    static_cast<uint32_t>(header[at + 3]) << 24);
    };
    *width = le32(4);
    *height = le32(8);
    return true;
}

// Works like ReadShapeFile with the caller's limit, and may likewise leave partial data in out
// when it returns false.
bool ReadWholeFile(const std::string& path, size_t max, std::string* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    char buffer[kChunk];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        if (out->size() + n > max) {
            ok = false;
            break;
        }
        out->append(buffer, n);
    }
    ok = ok && !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

// An exact, case-sensitive search from the front, giving -1 for an unknown id. For an id with
// several rows the first wins: "#_x0000_t3" gives 8, never 11.
int zbkShapeIndex(std::string_view shapeType) {
    for (int i = 0; i < kZbkShapeCount; ++i)
        if (shapeType == kZbkShapeTable[i].id) return i;
    return -1;
}

// An index out of range gives an empty string, never null, so the result can be used as text
// without a check.
const char* zbkShapeTypeId(int index) {
    return index < 0 || index >= kZbkShapeCount ? "" : kZbkShapeTable[index].id;
}

// Index 4 gives "panel_shape_icon_02_02_normal.html"; an index out of range gives an empty name.
std::string zbkShapeResourceName(int index) {
    if (index < 0 || index >= kZbkShapeCount) return {};
    return std::string("panel_shape_icon_") + kZbkShapeTable[index].icon + "_normal.html";
}

// Inflates twice: first just the header, to learn and check the size, then the whole stream
// against that exact size. Returns four bytes per pixel without the header. Any failure returns an
// empty vector and leaves width and height unwritten.
std::vector<uint8_t> decodeZbkDib(const std::string& path, int* width, int* height) {
    std::string compressed;
    if (!ReadWholeFile(path, kMaxDibFileBytes, &compressed) || compressed.size() > UINT32_MAX)
        return {};
    int32_t w = 0, h = 0;
    // Both sides must be positive and within the side limit before they are multiplied, and the
    // product is taken as long long so it can't overflow an int. A negative height is refused as
    // well.
    if (!DibHeader(compressed, &w, &h) || w <= 0 || h <= 0 || w > kZbkMaxDibSide ||
        h > kZbkMaxDibSide || static_cast<long long>(w) * h > kZbkMaxDibPixels) {
        std::fputs("zpipe: invalid or incomplete deflate data\n", stderr);
        return {};
    }
    // For 2 by 3 pixels this is 24 bytes, so the stream has to inflate to exactly 64 with its
    // header.
    const size_t pixelBytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    std::vector<uint8_t> dib;
    if (!InflateExactly(compressed, &dib, kDibHeaderBytes + pixelBytes)) {
        std::fputs("zpipe: invalid or incomplete deflate data\n", stderr);
        return {};
    }
    dib.erase(dib.begin(), dib.begin() + kDibHeaderBytes);
    // BGRA to RGBA in every pixel.
    for (size_t i = 0; i + 3 < dib.size(); i += 4) std::swap(dib[i], dib[i + 2]);
    *width = w;
    *height = h;
    return dib;
}

// The result tells whether the picture, or the container around it, was accepted; what happens to
// a shape's text box doesn't affect it. A shape doesn't use path, because its picture comes from
// the resource folder.
bool addZbkImageObject(ZbkNoteBuilder& b, const std::string& path, int pageIndex, int objectIndex,
                       int kind) {
    const ZbkObject& o = zbkPackageObject(b, pageIndex, objectIndex);
    auto* image =
        static_cast<Orvi::ObjectImage*>(Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_IMAGE));
    if (!image) return false;
    Orvi::RectF r = zbkObjectRect(b, o);
    if (kind == kKindShape) {
        SetZbkShape(r, pageIndex, image, b, objectIndex);
    } else {
        image->SetRect(r, true);
        image->SetImage(ZbkText(path));
        if (kind == kKindPicture || kind == kKindLinkedPicture) {
            const std::vector<std::string>& links = b.package->fields.linkTargets;
            // The index is checked for a negative value before the cast, which would turn it into
            // a huge number. rfind with position 0 is a prefix test, so a target beginning with
            // "geo" counts. A linked picture failing any of these tests is treated as an ordinary
            // one.
            const bool linked = kind == kKindLinkedPicture && o.hyperlink >= 0 &&
                                static_cast<size_t>(o.hyperlink) < links.size() &&
                                links[static_cast<size_t>(o.hyperlink)].rfind("geo", 0) == 0;
            if (linked) {
                image->SetExtraDataString(ZbkText("geo"),
                                          ZbkText(links[static_cast<size_t>(o.hyperlink)]));
                setObjectType(image, 5);
            } else {
                setZbkObjectType(image, o.objectType);
            }
            image->SetExtraDataString(ZbkText("FilePath"), ZbkText(path));
            ApplyBorderRule(image, o);
        } else if (kind == kKindVideo) {
            // The video file comes from the page, while path supplies the still picture shown in
            // its place.
            const char* const video =
                b.document->pages[static_cast<size_t>(pageIndex)].video.c_str();
            image->SetResizeOption(Orvi::ObjectBase::RESIZE_OPTION_KEEP_RATIO);
            image->SetOorInfo(ZbkText(kVideoRuntime));
            image->SetOorDataString(ZbkText("VideoPath"), ZbkText(video));
            image->SetExtraDataString(ZbkText("VideoPath"), ZbkText(video));
            setObjectType(image, 12);
            image->SetOutOfCanvasEnabled(false);
        } else if (kind == kKindIconCue) {
            // Leaves before the rotation and append below, since the helper has taken over the
            // image and appends the container itself.
            return AddIconCueContainer(b, pageIndex, image, r);
        }
    }
    // For a shape whose rendering failed, this is where the rotation gets set, as SetZbkShape
    // skips it in that case.
    image->SetRotation(static_cast<float>(o.rotation));
    const bool accepted = appendZbkObject(b, pageIndex, image);
    // A shape goes on to get a second object, a text box appended after its picture. From here on
    // each exit returns the picture's result.
    if (kind != kKindShape) return accepted;

    auto* box = static_cast<Orvi::ObjectTextBox*>(
        Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX, false));
    if (!box) return accepted;
    // A count of 0 means there is nothing to show, so the box, not yet appended, is deleted here.
    if (setZbkText(b, pageIndex, objectIndex, box, kKindShape) == 0) {
        delete box;
        return accepted;
    }
    // The rectangle is computed afresh because SetZbkShape has changed r; the text belongs in the
    // object's own area, not in the enlarged one.
    box->SetRect(zbkObjectRect(b, o), true);
    if (o.rotation != 0) box->SetRotation(static_cast<float>(o.rotation));
    if (o.textboxStyle == "middle") box->SetGravity(Orvi::ObjectTextBox::GRAVITY_CENTER);
    if (o.hasInset)
        box->SetMargin(zbkTwipsLength(o.inset[0], kMaxStrokeWidth),
                       zbkTwipsLength(o.inset[1], kMaxStrokeWidth),
                       zbkTwipsLength(o.inset[2], kMaxStrokeWidth),
                       zbkTwipsLength(o.inset[3], kMaxStrokeWidth));
    setZbkObjectType(box, o.objectType);
    // With resizing and automatic fitting both off, the box keeps the rectangle set above whatever
    // the length of its text.
    box->SetResizeOption(Orvi::ObjectBase::RESIZE_OPTION_DISABLE);
    box->SetAutoFitOption(Orvi::ObjectTextBox::AUTO_FIT_NONE);
    appendZbkObject(b, pageIndex, box);
    return accepted;
}

void addZbkDeferredImage(int pageIndex, int objectIndex, ZbkNoteBuilder& b) {
    const ZbkObject& o = zbkPackageObject(b, pageIndex, objectIndex);
    if (!resolveZbkRelation(b, o.imageRelationId.view())) return;
    // Copied at once, because the buffer belongs to the shared builder and a later relation lookup
    // may overwrite it.
    const std::string path = b.pathBuffer;
    auto* image =
        static_cast<Orvi::ObjectImage*>(Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_IMAGE));
    if (!image) return;
    image->SetRect(zbkObjectRect(b, o), true);
    // The length test comes first, as size() - 4 would wrap around for a shorter path. The
    // comparison is case-sensitive and doesn't look for a dot.
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, "zdib") == 0) {
        int w = 0, h = 0;
        std::vector<uint8_t> pixels = decodeZbkDib(path, &w, &h);
        // If decoding fails the image stays without a picture, yet it is still appended with its
        // rectangle and type.
        if (!pixels.empty()) {
            Orvi::Bitmap* bitmap = Orvi::BitmapFactory::CreateBitmap(
                pixels.data(), w, h, w * 4, Orvi::Bitmap::FORMAT_ARGB32, true);
            if (bitmap) {
                image->SetImage(bitmap);
                Orvi::BitmapFactory::DestroyBitmap(bitmap);
            }
        }
    } else {
        image->SetImage(ZbkText(path));
    }
    image->SetTransparency(true);
    setObjectType(image, 1);
    appendZbkObject(b, pageIndex, image);
}

}  // namespace ZbkConvert
