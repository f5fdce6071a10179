/*
 * Draws page objects (strokes, text boxes, images and containers of these) onto a caller's ARGB32
 * bitmap through cairo. DrawObject wraps the caller's pixels in a canvas, and DrawTarget picks the
 * routine by object type, going down into containers. A stroke is replayed as one batched pen
 * event to a pen or to the eraser; a text box or image is first rendered upright into a scratch
 * picture, which DrawImage then turns about the object's centre and paints. The top-left of the
 * area passed in is the page point that falls on pixel (0, 0) of the target. Pens, eraser,
 * background and text view live in one CanvasDrawingBody, which Construct builds and which has to
 * exist before objects are drawn.
 */
#include "Canvas/Drawing/CanvasDrawing.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Background/Background.h"
#include "Canvas/CanvasLayer/CanvasEraser.h"
#include "Canvas/PenManager/DefaultPenName.h"
#include "Canvas/PenManager/PenManager.h"
#include "Text/TextDrawing/TextDrawing.h"
#include "Text/TextView/TextView.h"
#include "Util/CairoPicture.h"
#include "Util/EngineLog.h"
#include "Util/EngineMath.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Error.h"
#include "orvi/Handle.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/Pen.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] CanvasDrawing: ", 0};

// A stroke whose pen name equals this one goes to the CanvasEraser of the body and is never looked
// up in the PenManager.
constexpr const char* kEraserPenName = "Eraser";

// Pen attributes a pen answers through GetPenAttribute.
constexpr int kAttributeSize = 0;
constexpr int kAttributeColor = 2;
constexpr int kAttributeCurve = 3;
constexpr int kAttributeAdvanced = 4;

// Five units drawn, five left out. With the phase of 1 the pattern starts one unit in, so the
// first dash is 4 long and the later ones 5.
constexpr double kBorderDash[] = {5.0, 5.0};
constexpr double kBorderDashPhase = 1.0;
// Used when an image's hint text size is not finite or not above zero.
constexpr double kHintTextSize = 40.0;
constexpr double kHintLineSpacing = 1.1;
constexpr float kMaxEraserSize = 2.0f * kMaxCanvasBitmapSide;

// Draws the source part (sx0, sy0)-(sx1, sy1) scaled onto the destination part, clipped to the
// destination. The part is a surface of its own whose edge pixels pad beyond it, so filtering
// never reaches a neighbouring part.
void DrawPart(cairo_t* cr, cairo_surface_t* source, double sx0, double sy0, double sx1, double sy1,
              double dx0, double dy0, double dx1, double dy1) {
    // Besides sparing the divisions below a zero width, this lets callers pass empty strips: a
    // nine-patch whose inner rectangle touches the picture's edge has a strip of width 0, which is
    // simply left out.
    if (sx1 <= sx0 || sy1 <= sy0 || dx1 <= dx0 || dy1 <= dy0) return;
    cairo_surface_t* part =
        cairo_surface_create_for_rectangle(source, sx0, sy0, sx1 - sx0, sy1 - sy0);
    if (cairo_surface_status(part) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(part);
        return;
    }
    cairo_save(cr);
    cairo_rectangle(cr, dx0, dy0, dx1 - dx0, dy1 - dy0);
    cairo_clip(cr);
    cairo_translate(cr, dx0, dy0);
    cairo_scale(cr, (dx1 - dx0) / (sx1 - sx0), (dy1 - dy0) / (sy1 - sy0));
    // Set after the translate and scale on purpose: cairo ties a source to the coordinate system
    // in force when it is set, so the part is scaled onto the destination. Set earlier, it would
    // be painted unscaled at the old origin.
    cairo_set_source_surface(cr, part, 0, 0);
    // The pattern is borrowed from cr, so it must not be destroyed here; it goes when the restore
    // below puts the previous source back.
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(part);
}

// A source rectangle cut to the picture; false when nothing of it is left.
bool ClampToPicture(Rect* r, int width, int height) {
    // Works in place, so callers pass a copy. A rectangle from 90 to 120 on a picture 100 wide
    // becomes 90 to 100; one from 110 to 120 becomes 110 to 100 and gives false.
    r->left = std::max(r->left, 0);
    r->top = std::max(r->top, 0);
    r->right = std::min(r->right, width);
    r->bottom = std::min(r->bottom, height);
    return r->left < r->right && r->top < r->bottom;
}

// Draws the whole of a sw x sh picture scaled onto the destination part, clipped to it, from a
// surface that holds only the part of the picture whose top-left pixel is (ox, oy); the part's
// edge pixels pad beyond it.
void DrawWholeFrom(cairo_t* cr, cairo_surface_t* part, double ox, double oy, double sw, double sh,
                   double dx0, double dy0, double dx1, double dy1) {
    if (sw <= 0 || sh <= 0 || dx1 <= dx0 || dy1 <= dy0) return;
    cairo_save(cr);
    cairo_rectangle(cr, dx0, dy0, dx1 - dx0, dy1 - dy0);
    cairo_clip(cr);
    cairo_translate(cr, dx0, dy0);
    cairo_scale(cr, (dx1 - dx0) / sw, (dy1 - dy0) / sh);
    // The scale comes from the size of the whole picture, not from the part. With a picture 1000
    // wide drawn onto 500, a part with ox = 400 starts 200 to the right of dx0, exactly where it
    // would lie had the whole picture been there.
    cairo_set_source_surface(cr, part, ox, oy);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Pixels a scratch picture made for only a part of an object keeps around the part the target
// shows, for the filter that turns and scales it.
constexpr int kPartMargin = 2;

// v in whole pixels within [0, limit]; a value that is not a number becomes 0.
int PixelWithin(double v, int limit) {
    // Written as a negated comparison because every comparison with NaN is false, so NaN takes
    // this exit too.
    if (!(v > 0)) return 0;
    // The limit is tested before the cast, since casting a double too large for int is undefined
    // behaviour.
    return v >= limit ? limit : static_cast<int>(v);
}

// The part [x0, x1] x [y0, y1] of a picture, grown by the margin, in whole pixels within the
// picture's width x height; empty when nothing of it is left.
Rect PartWithin(double x0, double y0, double x1, double y1, int width, int height) {
    // In a picture 100 wide, 10.3 to 20.1 becomes 8 to 23: floor and ceil give 10 and 21, then the
    // margin of 2 is added on each side. A span from -50 to -10 ends as 0 to 0 and so counts as
    // empty.
    Rect r{PixelWithin(std::floor(x0) - kPartMargin, width),
           PixelWithin(std::floor(y0) - kPartMargin, height),
           PixelWithin(std::ceil(x1) + kPartMargin, width),
           PixelWithin(std::ceil(y1) + kPartMargin, height)};
    if (r.left >= r.right || r.top >= r.bottom) return Rect{};
    return r;
}

// The part of a W x H picture that a draw onto a tw x th target shows, the picture's centre put
// at (cx, cy) and the picture turned by rotation degrees about it: the bounds of the target's
// corners taken back into the picture. Empty when nothing shows.
Rect ShownPart(int W, int H, int tw, int th, double cx, double cy, float rotation) {
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rotation)) return Rect{};
    const double a = rotation * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (const double px : {0.0, double(tw)})
        for (const double py : {0.0, double(th)}) {
            // The inverse of the transform DrawImage paints with, so the two must change together.
            // For a 1000 x 1000 picture centred at (50, 50) on a 100 x 100 target without
            // rotation, the corner x values 0 and 100 map to 450 and 550, and PartWithin widens
            // them to 448 and 552.
            const double dx = px - cx, dy = py - cy;
            const double qx = dx * c + dy * s + W / 2.0;
            const double qy = -dx * s + dy * c + H / 2.0;
            x0 = std::min(x0, qx), x1 = std::max(x1, qx);
            y0 = std::min(y0, qy), y1 = std::max(y1, qy);
        }
    return PartWithin(x0, y0, x1, y1, W, H);
}

// The part of a picture that the scratch picture of an object is made for: all of it while the
// picture has no more pixels than the target, so that it can be kept as the object's cache;
// else only the part the target shows, so that a picture near the size limit costs what its
// visible part costs and no more memory than about twice the target.
Rect RenderedPart(const CanvasBitmap* target, int W, int H, double cx, double cy, float rotation,
                  bool* whole) {
    // The pixel counts are compared as doubles because the int product can overflow. On a 100 x
    // 100 target a 200 x 50 picture is still rendered whole, while 200 x 51 is rendered in part.
    const int tw = target->GetWidth(), th = target->GetHeight();
    *whole = double(W) * H <= double(tw) * th;
    return *whole ? Rect{0, 0, W, H} : ShownPart(W, H, tw, th, cx, cy, rotation);
}

// The widths an object's picture is framed by on each side (left, top, right, bottom): an
// image border's own widths, or the line border's width; false when one is not a finite width.
bool BorderPads(ObjectBase* object, int borderType, float borderWidth, double pad[4]) {
    // Zeroed first, so that an object without a border gets four zero widths and the result true.
    pad[0] = pad[1] = pad[2] = pad[3] = 0;
    auto* image =
        object->GetType() == ObjectBase::TYPE_IMAGE ? static_cast<ObjectImage*>(object) : nullptr;
    const double bw = borderWidth;
    // The image border has its own four widths and applies even when the line width is 0. A line
    // border of 4 gives 4 on each side, so a 100 wide object makes a picture 108 wide.
    if (borderType == ObjectImage::BORDER_TYPE_IMAGE && image) {
        pad[0] = image->GetImageBorderLeftWidth();
        pad[1] = image->GetImageBorderTopWidth();
        pad[2] = image->GetImageBorderRightWidth();
        pad[3] = image->GetImageBorderBottomWidth();
    } else if (bw > 0 && borderType > 0) {
        pad[0] = pad[1] = pad[2] = pad[3] = bw;
    }
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(pad[i]) || pad[i] < 0) return false;
    return true;
}

// Where the centre of the object's drawn rectangle lies on a target whose top-left pixel is the
// page point (x, y).
void CentreOnTarget(ObjectBase* object, float x, float y, double* cx, double* cy) {
    // For a drawn rectangle from 100 to 300 and a target starting at page x 150, the centre lies
    // at 50. The result can be negative or beyond the target when the object is only partly shown.
    const RectF drawn = object->GetDrawnRect();
    *cx = (static_cast<double>(drawn.left) + drawn.right) / 2 - x;
    *cy = (static_cast<double>(drawn.top) + drawn.bottom) / 2 - y;
}

std::string Utf8BeforeNul(const String* s) {
    if (!s) return {};
    const int size = s->GetUTF8Size();
    // The size counts the terminating NUL, so 1 already means an empty text. The resize below then
    // drops that NUL and whatever follows an earlier one inside the string.
    if (size <= 1) return {};
    std::string out(static_cast<size_t>(size), '\0');
    if (!s->GetUTF8(out.data(), size)) return {};
    out.resize(std::strlen(out.c_str()));
    return out;
}

// A rendered size: finite, at least one pixel, within a canvas bitmap's side and the byte bound.
bool RenderSize(double w, double h, int* width, int* height) {
    if (!std::isfinite(w) || !std::isfinite(h)) return false;
    // Rounded up so that a fractional size keeps its last partial pixel: 100.2 x 50 gives 101 x
    // 50. The byte bound is checked in double, where the product cannot overflow as it could in
    // int.
    const double cw = std::ceil(w);
    const double ch = std::ceil(h);
    if (cw < 1 || ch < 1 || cw > CanvasDrawing::kMaxRenderSide ||
        ch > CanvasDrawing::kMaxRenderSide || cw * ch * 4 > CanvasDrawing::kMaxRenderBytes)
        return false;
    *width = static_cast<int>(cw);
    *height = static_cast<int>(ch);
    return true;
}

// Lays the hint text into a box of width x height: lines split at line breaks and at spaces
// where a line would not fit, each centred, the block centred vertically and moved down by
// offset.
void DrawHintText(cairo_t* cr, const std::string& text, double width, double height, double offset,
                  double size, uint32_t color) {
    // Size and offset come from the object and may be any float. A bad size falls back to the
    // default, a huge one is capped, and a bad offset counts as 0, so that the positions below
    // stay finite.
    if (!std::isfinite(size) || size <= 0) size = kHintTextSize;
    size = std::min(size, 4096.0);
    if (!std::isfinite(offset)) offset = 0;
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    std::vector<std::string> lines;
    size_t start = 0;
    // The comparison includes the end of the text, so an empty paragraph still yields one empty
    // line. Blank lines between paragraphs, and one after a final line break, therefore keep their
    // height in the centred block.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string paragraph = text.substr(start, end - start);
        // Break at spaces where the line would be wider than the box.
        std::string line;
        size_t at = 0;
        while (at <= paragraph.size()) {
            size_t space = paragraph.find(' ', at);
            if (space == std::string::npos) space = paragraph.size();
            std::string word = paragraph.substr(at, space - at);
            std::string tried = line.empty() ? word : line + " " + word;
            cairo_text_extents_t e;
            cairo_text_extents(cr, tried.c_str(), &e);
            // The test for an empty line makes sure a word wider than the box still gets a line.
            // It stands alone there and, being centred, sticks out on both sides.
            if (!line.empty() && e.x_advance > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = tried;
            }
            at = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
        if (lines.size() > 10000) break;
    }
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    const double lineHeight = fe.height * kHintLineSpacing;
    const double total = lineHeight * static_cast<double>(lines.size());
    double y = (height - total) / 2 + offset;
    SetSourceArgb(cr, color);
    for (const std::string& line : lines) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, line.c_str(), &e);
        // cairo_show_text places the baseline at the current point, so the ascent is added to get
        // from the line's top to its baseline.
        cairo_move_to(cr, (width - e.x_advance) / 2, y + fe.ascent);
        cairo_show_text(cr, line.c_str());
        y += lineHeight;
    }
}

}  // namespace

// A stroke's arrays: from the table of a shared drawing, else from the stroke.
CanvasDrawing::StrokeArrays SharedArraysOf(const CanvasDrawing::StrokeArrayTable* table,
                                           const ObjectStroke* stroke) {
    if (table) {
        // The key is the stroke's address. A stroke that is not in the table falls through to its
        // own arrays, so an incomplete table still draws.
        const auto found = table->find(stroke);
        if (found != table->end()) return found->second;
    }
    return CanvasDrawing::ArraysOf(stroke);
}

// The state behind a CanvasDrawing, shared by its drawing methods. The pens and the eraser are
// reused from one object to the next, so each draw has to lend them its target and take it back.
struct CanvasDrawingBody {
    PenManager penManager;
    String eraserPenName;
    // Constructed with the address of background, so the two have to stay in the same body.
    CanvasEraser eraser;
    Background background;
    // Handed to each pen before it draws. It either owns a copy of the pixels (SetBackground) or
    // wraps those of backgroundShared (ShareBackground).
    CanvasBitmap* backgroundCopy = nullptr;
    // The shared picture whose pixels backgroundCopy wraps (ShareBackground); null when the copy
    // owns its pixels.
    Bitmap* backgroundShared = nullptr;
    bool hyperTextViewEnabled = false;
    int displayInfo = 0;
    // The arrays of the strokes drawn while other drawings draw them too; null when not shared.
    const CanvasDrawing::StrokeArrayTable* sharedObjects = nullptr;
    // Lays out and draws the text of text boxes; without it (no ICU) a box draws its border.
    TextView textView;
    // False when the text view could not be constructed; textView is then not used by any method
    // here.
    bool hasTextView = false;

    ~CanvasDrawingBody() { DropBackgroundCopy(); }

    // The wrapper goes before the shared picture, because it points into that picture's pixels.
    // Both pointers are cleared, so calling this again does nothing harmful.
    void DropBackgroundCopy() {
        DeleteCanvasBitmap(backgroundCopy);
        backgroundCopy = nullptr;
        if (backgroundShared) BitmapFactory::DestroyBitmap(backgroundShared);
        backgroundShared = nullptr;
    }
};

CanvasDrawing::CanvasDrawing() = default;
// Defined here, where CanvasDrawingBody is a complete type, as deleting the body through m_impl
// requires.
CanvasDrawing::~CanvasDrawing() = default;

bool CanvasDrawing::Construct() {
    ENGINE_LOG("CanvasDrawing %s", "Orvi::CanvasDrawing::Construct");
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail)) return false;
    CanvasDrawingBody& b = *m_impl;
    // Either the whole body stands or none of it: on a failure the body is dropped, and
    // SetSharedObjects and PrepareStroke, for example, then see a null m_impl and do nothing. The
    // background has to be constructed before the eraser that is given its address.
    if (!b.penManager.Construct() || !b.eraserPenName.Construct(kEraserPenName) ||
        !b.background.Construct() || !b.eraser.Construct(&b.background)) {
        m_impl.reset();
        return false;
    }
    // A missing text view is not a failure. Strokes and images need none of it, and DrawObjectText
    // checks the flag before each use.
    b.hasTextView = b.textView.Construct();
    if (!b.hasTextView) ENGINE_LOG("CanvasDrawing %s", "text boxes draw their border only");
    return true;
}

// Takes its own copy of the pixels, so the caller's bitmap may change or go away afterwards. Use
// ShareBackground to avoid the copy. Null empties the background and counts as success.
bool CanvasDrawing::SetBackground(Bitmap* bitmap) {
    ORVI_BODY_OR(false, kFail);
    CanvasDrawingBody& b = *m_impl;
    if (!bitmap) {
        b.background.SetCanvasSize(0, 0);
        b.background.SetBackground(nullptr, 1.0f);
        return true;
    }
    b.DropBackgroundCopy();
    const int w = bitmap->GetWidth();
    const int h = bitmap->GetHeight();
    const int rowBytes = bitmap->GetRowBytes();
    const uint8_t* pixels = bitmap->GetBuffer();
    // Rows may be longer than the pixels need but not shorter, or the copy below would read past a
    // row. For a width of 100, 400 and 416 bytes both pass, 396 does not.
    if (!pixels || bitmap->GetFormat() != Bitmap::FORMAT_ARGB32 || w < 1 || h < 1 ||
        rowBytes < w * 4)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "SetBackground: %d x %d, rows %d bytes apart", w, h,
                         rowBytes);
    b.backgroundCopy = GetCanvasBitmap(w, h, nullptr);
    if (!b.backgroundCopy) {
        ENGINE_LOG("CanvasDrawing %s GetCanvasBitmap failed to get the bitmap",
                   "Orvi::CanvasDrawing::SetBackground");
        return false;
    }
    // Row by row: the source's rows may be longer than the copy's.
    cairo_surface_flush(b.backgroundCopy->surface);
    uint8_t* to = cairo_image_surface_get_data(b.backgroundCopy->surface);
    const int toStride = cairo_image_surface_get_stride(b.backgroundCopy->surface);
    // Only w * 4 bytes of each row are copied, so padding stays behind: with rows of 416 bytes and
    // a width of 100, 400 are taken. The offsets are computed in size_t because y times the stride
    // can exceed an int.
    for (int y = 0; y < h; ++y)
        std::memcpy(to + static_cast<size_t>(y) * toStride,
                    pixels + static_cast<size_t>(y) * rowBytes, static_cast<size_t>(w) * 4);
    cairo_surface_mark_dirty(b.backgroundCopy->surface);
    b.background.SetCanvasSize(w, h);
    return b.background.SetBackground(b.backgroundCopy, 1.0f);
}

// Like SetBackground, but without copying the pixels into a new canvas bitmap: the wrapper made
// here points at the buffer of the cloned picture, which the body holds until the background is
// replaced or the drawing is destroyed.
bool CanvasDrawing::ShareBackground(const Bitmap* picture) {
    ORVI_BODY_OR(false, kFail);
    CanvasDrawingBody& b = *m_impl;
    if (!picture) return SetBackground(nullptr);
    b.DropBackgroundCopy();
    const int w = picture->GetWidth();
    const int h = picture->GetHeight();
    // Stricter than SetBackground: the wrapper below is told only width, height and address, so
    // rows have to follow each other without padding.
    if (!picture->GetBuffer() || picture->GetFormat() != Bitmap::FORMAT_ARGB32 || w < 1 || h < 1 ||
        picture->GetRowBytes() != w * 4)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "ShareBackground: %d x %d, rows %d bytes apart", w,
                         h, picture->GetRowBytes());
    // A reference of the drawing's own keeps the pixels for the wrapper lent to pens.
    b.backgroundShared = BitmapFactory::CreateClone(picture);
    if (!b.backgroundShared) return false;
    b.backgroundCopy = GetCanvasBitmap(w, h, const_cast<uint8_t*>(b.backgroundShared->GetBuffer()));
    if (!b.backgroundCopy) {
        // Gives the clone back, so that backgroundShared is never left set without a wrapper.
        b.DropBackgroundCopy();
        return false;
    }
    b.background.SetCanvasSize(w, h);
    return b.background.SetBackground(b.backgroundShared, 1.0f);
}

// Only the pointer is kept, so the table must outlive its use here or be replaced with null first.
// While it is set, stroke drawing takes arrays from it and no longer writes the default pen name
// into strokes.
void CanvasDrawing::SetSharedObjects(const StrokeArrayTable* table) {
    if (m_impl) m_impl->sharedObjects = table;
}

// Gathers pointers only; the arrays stay the stroke's own. Tilt and orientation may be null, which
// DrawObjectStrokePen treats as angles of 0.
CanvasDrawing::StrokeArrays CanvasDrawing::ArraysOf(const ObjectStroke* stroke) {
    return StrokeArrays{stroke->GetPoint(), stroke->GetPressure(), stroke->GetTimeStamp(),
                        stroke->GetTilt(), stroke->GetOrientation()};
}

// Does ahead of time the one write to the stroke that DrawObjectStrokePen leaves out while a
// shared table is set. The conditions follow the drawing path: strokes that are hidden, outside
// the area or drawn by the eraser need no default pen name.
void CanvasDrawing::PrepareStroke(ObjectStroke* stroke, const RectF* area) {
    if (!m_impl || !stroke || !area || !stroke->IsVisible() ||
        !Intersects(stroke->GetDrawnRect(), *area))
        return;
    LastErrorKeeper keep;
    const String* penName = stroke->GetPenName();
    if (!penName || penName->CompareTo(&m_impl->eraserPenName) == 0) return;
    PenEntry* entry = m_impl->penManager.GetStrokePen(penName);
    if (entry && entry->pen) SetDefaultPenNameOf(stroke, penName, entry->standIn);
}

// The area is in page coordinates. Its top-left fixes where the object lands, while its size only
// decides whether the object is drawn at all; the target is not clipped to it. For an area
// starting at (100, 0), a page x of 120 lands on pixel 20.
bool CanvasDrawing::DrawObject(Bitmap* target, ObjectBase* object, const RectF* area,
                               bool textFlag) {
    if (!target || !object || !area) return false;
    const int w = target->GetWidth();
    const int h = target->GetHeight();
    // The surface laid over the pixels is given no row length, so the rows have to be exactly w *
    // 4 bytes apart.
    if (target->GetFormat() != Bitmap::FORMAT_ARGB32 || !target->GetBuffer() ||
        target->GetRowBytes() != w * 4)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "target %d x %d, rows %d bytes apart", w, h,
                         target->GetRowBytes());
    if (!Finite(area->left) || !Finite(area->top))
        return ORVI_FAIL(kFail, E_INVALID_ARG, "area at %f, %f", area->left, area->top);
    // Draw through a surface over the caller's pixels.
    CanvasBitmap* canvas = GetCanvasBitmap(w, h, const_cast<uint8_t*>(target->GetBuffer()));
    if (!canvas) return false;
    const bool ok = DrawTarget(canvas, object, area, textFlag);
    // Makes cairo finish pending drawing into the caller's pixels before the surface over them is
    // deleted.
    cairo_surface_flush(canvas->surface);
    DeleteCanvasBitmap(canvas);
    return ok;
}

// The target has to be a CanvasBitmap, since it is cast without a check; DrawObject passes one,
// and the recursion for containers hands on the same one.
bool CanvasDrawing::DrawTarget(Bitmap* target, ObjectBase* object, const RectF* area,
                               bool textFlag) {
    CanvasBitmap* canvas = static_cast<CanvasBitmap*>(target);
    const RectF drawn = object->GetDrawnRect();
    // Having nothing to show is a success, not a failure. For a container this test also covers
    // its children: they are not visited when the container is hidden or its drawn rectangle
    // misses the area.
    if (!object->IsVisible() || !Intersects(drawn, *area)) return true;
    switch (object->GetType()) {
        case ObjectBase::TYPE_STROKE:
            return DrawObjectStroke(canvas, static_cast<ObjectStroke*>(object), area->left,
                                    area->top);
        case ObjectBase::TYPE_TEXT_BOX:
            return DrawObjectText(canvas, static_cast<ObjectTextBox*>(object), area->left,
                                  area->top);
        case ObjectBase::TYPE_IMAGE:
            return DrawObjectImage(canvas, static_cast<ObjectImage*>(object), area->left,
                                   area->top);
        case ObjectBase::TYPE_CONTAINER: {
            auto* container = static_cast<ObjectContainer*>(object);
            bool result = false;
            const int count = container->GetObjectCount(true);
            for (int i = 0; i < count; ++i) {
                // Children are drawn in index order, so a later one covers an earlier one. Each
                // goes through DrawTarget with the same area and gets its own visibility test, and
                // nested containers recurse.
                ObjectBase* child = container->GetObject(i);
                result = child ? DrawTarget(target, child, area, false) : false;
            }
            (void)textFlag;
            return result;
        }
        default:
            return false;
    }
}

// x and y are the page point of the target's top-left pixel, here and in the other object
// routines.
bool CanvasDrawing::DrawObjectStroke(CanvasBitmap* target, ObjectStroke* stroke, float x, float y) {
    ORVI_BODY_OR(false, kFail);
    const String* penName = stroke->GetPenName();
    if (!penName) return false;
    if (penName->CompareTo(&m_impl->eraserPenName) == 0)
        return DrawObjectStrokeEraser(target, stroke, x, y);
    return DrawObjectStrokePen(target, stroke, x, y, penName);
}

// Replays the whole stroke in one call: the last point becomes an ACTION_UP event, the earlier
// points become its batch, and the pen redraws from that event. The pen comes from the body's
// PenManager and is configured anew from the stroke each time.
bool CanvasDrawing::DrawObjectStrokePen(CanvasBitmap* target, ObjectStroke* stroke, float x,
                                        float y, const String* penName) {
    ENGINE_LOG("CanvasDrawing %s", "Orvi::CanvasDrawing::DrawObjectStrokePen");
    ORVI_BODY_OR(false, kFail);
    CanvasDrawingBody& b = *m_impl;
    PenEntry* entry = b.penManager.GetStrokePen(penName);
    if (!entry || !entry->pen) {
        const std::string name = Utf8BeforeNul(penName);
        ENGINE_LOG("There is not such pen %s", name.c_str());
        return ORVI_FAIL(kFail, E_UNSUPPORTED_TYPE, "There is not such pen %s", name.c_str());
    }
    // With a shared table other drawings may be reading this stroke, so it must not be written
    // here; PrepareStroke does this step beforehand.
    if (!b.sharedObjects) SetDefaultPenNameOf(stroke, penName, entry->standIn);
    const int count = stroke->GetPointCount();
    if (count < 2) return ORVI_FAIL(kFail, E_INVALID_ARG, "stroke of %d points", count);
    const StrokeArrays arrays = SharedArraysOf(b.sharedObjects, stroke);
    const PointF* points = arrays.points;
    const float* pressures = arrays.pressures;
    const int32_t* times = arrays.times;
    const float* tilts = arrays.tilts;
    const float* orientations = arrays.orientations;
    // Both arrays or neither: with only one present, both angles are taken as 0.
    const bool angles = tilts && orientations;
    if (!points || !pressures || !times) return ORVI_FAIL(kFail, E_INVALID_ARG);
    const int last = count - 1;
    const int64_t t = static_cast<int64_t>(times[last]);
    PenEvent event;
    if (!event.Construct(PenEvent::ACTION_UP, static_cast<int>(stroke->GetToolType()), t, t,
                         points[last].x, points[last].y, points[last].x, points[last].y,
                         pressures[last], angles ? tilts[last] : 0.0f,
                         angles ? orientations[last] : 0.0f))
        return false;
    // The last point is left out because the event itself already carries it. A stroke of 4 points
    // batches points 0, 1 and 2 and puts point 3 in the event.
    for (int i = 0; i < last; ++i)
        event.addBatch(static_cast<int64_t>(times[i]), points[i].x, points[i].y, pressures[i],
                       angles ? tilts[i] : 0.0f, angles ? orientations[i] : 0.0f);

    Pen* pen = entry->pen;
    pen->SetBitmap(target);
    if (b.backgroundCopy) pen->SetBackgroundBitmap(b.backgroundCopy);
    {
        LastErrorKeeper keep;
        // Only settings the pen says it has are passed on.
        if (pen->GetPenAttribute(kAttributeAdvanced)) {
            if (const String* setting = stroke->GetAdvancedPenSetting()) {
                String copy;
                if (copy.Construct(setting)) pen->SetAdvancedSetting(copy);
            }
        }
        if (pen->GetPenAttribute(kAttributeSize)) pen->SetSize(stroke->GetPenSize());
        if (pen->GetPenAttribute(kAttributeColor))
            pen->SetColor(static_cast<int>(stroke->GetColor()));
        if (pen->GetPenAttribute(kAttributeCurve)) pen->SetCurveEnabled(stroke->IsCurveEnabled());
    }
    // The points stay in page coordinates and the event carries the shift: with x = 100, a point
    // at 120 is drawn at 20.
    event.setDeltaPosition(-x, -y);
    RectF dirty{};
    pen->RedrawPen(&event, &dirty);
    // The pen outlives this draw but the canvas does not: DrawObject deletes it right after, so
    // the pen must not keep pointing to it.
    pen->SetBitmap(nullptr);
    return true;
}

// The counterpart of DrawObjectStrokePen for the eraser: the same single event with a batch, but
// without tilt, orientation or pen attributes. The eraser was constructed over the body's
// background.
bool CanvasDrawing::DrawObjectStrokeEraser(CanvasBitmap* target, ObjectStroke* stroke, float x,
                                           float y) {
    ENGINE_LOG("CanvasDrawing %s", "Orvi::CanvasDrawing::DrawObjectStrokeEraser");
    ORVI_BODY_OR(false, kFail);
    CanvasDrawingBody& b = *m_impl;
    const int n = stroke->GetPointCount() - 1;
    if (n < 2) return ORVI_FAIL(kFail, E_INVALID_ARG, "eraser stroke of %d points", n + 1);
    const StrokeArrays arrays = SharedArraysOf(b.sharedObjects, stroke);
    const PointF* points = arrays.points;
    const float* pressures = arrays.pressures;
    const int32_t* times = arrays.times;
    if (!points || !pressures || !times) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!b.eraser.SetBitmap(target)) return false;
    // A width past twice the largest bitmap's side erases nothing more, only costs the stroker.
    const float size = stroke->GetPenSize();
    // A size that is not finite becomes 0, because min would let NaN through.
    b.eraser.SetSize(std::isfinite(size) ? std::min(size, kMaxEraserSize) : 0.0f);
    const int at = n - 1;
    const int64_t t = static_cast<int64_t>(times[at]);
    PenEvent event;
    bool ok = event.Construct(PenEvent::ACTION_UP, static_cast<int>(stroke->GetToolType()), t, t,
                              points[at].x, points[at].y, points[at].x, points[at].y, pressures[at],
                              0.0f, 0.0f);
    if (ok) {
        for (int i = 0; i < at; ++i)
            event.addBatch(static_cast<int64_t>(times[i]), points[i].x, points[i].y, pressures[i],
                           0.0f, 0.0f);
        event.setDeltaPosition(-x, -y);
        RectF dirty{};
        b.eraser.Draw(&event, &dirty);
    }
    // Reached also when the event could not be constructed, so that the eraser never keeps a
    // target that is about to be deleted.
    b.eraser.SetBitmap(nullptr);
    return ok;
}

// Lays the text out upright in a bitmap of the box's size, then lets DrawImage frame, turn and
// paint it as it does an image. A box with an unusable size or border is skipped and counts as
// drawn.
bool CanvasDrawing::DrawObjectText(CanvasBitmap* target, ObjectTextBox* textBox, float x, float y) {
    ENGINE_LOG("CanvasDrawing %s", "Orvi::CanvasDrawing::DrawObjectText");
    ORVI_BODY_OR(false, kFail);
    const RectF r = textBox->GetRect();
    const double w0 = static_cast<double>(r.right) - r.left;
    const double h0 = static_cast<double>(r.bottom) - r.top;
    const int borderType = static_cast<int>(textBox->GetBorderType());
    const float borderWidth = textBox->GetLineBorderWidth();
    int w = 0, h = 0, W = 0, H = 0;
    double pad[4];
    if (!RenderSize(w0, h0, &w, &h) || !BorderPads(textBox, borderType, borderWidth, pad) ||
        !RenderSize(w0 + pad[0] + pad[2], h0 + pad[1] + pad[3], &W, &H)) {
        ENGINE_LOG("CanvasDrawing text box of %f x %f not drawn", w0, h0);
        return true;
    }
    // The part of the text the picture needs: all of it, or for a box larger than the target
    // the part the target shows. The text lies scaled from w x h onto the picture inside its
    // border.
    double cx = 0, cy = 0;
    CentreOnTarget(textBox, x, y, &cx, &cy);
    bool whole = true;
    const Rect shown = RenderedPart(target, W, H, cx, cy, textBox->GetRotation(), &whole);
    Rect part{0, 0, w, h};
    if (!whole) {
        // The picture's size is rounded up with its borders, the text's without, so the scale can
        // differ slightly from 1. A box 100.4 wide with borders of 1.2 gives W = 103 and w = 101;
        // the space inside the border is 100.6 and sx about 1.004.
        const double sx = w / (W - pad[0] - pad[2]), sy = h / (H - pad[1] - pad[3]);
        part = PartWithin((shown.left - pad[0]) * sx, (shown.top - pad[1]) * sy,
                          (shown.right - pad[0]) * sx, (shown.bottom - pad[1]) * sy, w, h);
        if (IsEmpty(shown) || IsEmpty(part)) return true;  // nothing of it shows
    }
    CanvasBitmap* bitmap = GetCanvasBitmap(part.right - part.left, part.bottom - part.top, nullptr);
    if (!bitmap) return false;
    // The text at the box's own scroll position; without a text view, the border alone.
    CanvasDrawingBody& b = *m_impl;
    if (b.hasTextView) {
        TextView& view = b.textView;
        // Either way the view lays out for the full w x h, so line breaks do not depend on how
        // much of the box shows. In the partial case the bitmap stands for the piece starting at
        // (part.left, part.top).
        const bool target =
            whole ? view.SetBitmap(bitmap)
                  : view.GetTextDrawing()->SetBitmapPart(bitmap, w, h, part.left, part.top);
        if (target && view.SetObjectText(textBox)) {
            const float pan = textBox->GetVerticalPan();
            view.SetPan(std::isfinite(pan) ? pan : 0.0f);
            if (view.Measure(w, false)) view.Update(false);
        }
        // The view is reused for the next box, so it lets go of this text box and of the bitmap,
        // which is deleted below.
        view.SetObjectText(nullptr);
        view.SetBitmap(nullptr);
    }
    // The part's origin and the full w x h tell DrawImage whether the bitmap is only a piece of
    // the text. The empty crop and nine-patch and the null hint and cache leave it with just text
    // and border.
    const bool ok = DrawImage(target, textBox, x, y, bitmap, borderType, borderWidth,
                              static_cast<uint32_t>(textBox->GetLineBorderColor()), Rect{}, Rect{},
                              nullptr, nullptr, part.left, part.top, w, h);
    DeleteCanvasBitmap(bitmap);
    return ok;
}

bool CanvasDrawing::DrawObjectImage(CanvasBitmap* target, ObjectImage* image, float x, float y) {
    ENGINE_LOG("CanvasDrawing %s", "Orvi::CanvasDrawing::DrawObjectImage");
    const Bitmap* cache = image->GetCacheImage();
    // With a cache at hand the picture itself is not fetched. If there is neither, DrawImage
    // returns false.
    const Bitmap* picture = cache ? nullptr : image->GetImage();
    const String* hint = image->IsHintTextEnabled() ? image->GetHintText() : nullptr;
    const int width = picture ? picture->GetWidth() : 0;
    const int height = picture ? picture->GetHeight() : 0;
    const bool ok =
        DrawImage(target, image, x, y, picture, static_cast<int>(image->GetBorderType()),
                  image->GetLineBorderWidth(), image->GetLineBorderColor(), image->GetCropRect(),
                  image->GetNinePatchRect(), hint, cache, 0, 0, width, height);
    // Each image fetched above is released once, and only after DrawImage, which reads its pixels.
    if (picture) image->ReleaseImage();
    if (cache) {
        ENGINE_LOG("Release cacheBitmap!!! (%d, %d) %x", cache->GetWidth(), cache->GetHeight(),
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(cache->GetBuffer())));
        image->ReleaseCacheImage();
    }
    return ok;
}

// Works in two steps. First an upright W x H picture is obtained, either from the cache or by
// drawing picture, border and hint into a scratch canvas; then it is painted onto the target,
// turned about the object's centre. An object whose size or borders cannot be rendered, or that
// does not show, is skipped with the result true.
bool CanvasDrawing::DrawImage(CanvasBitmap* target, ObjectBase* object, float x, float y,
                              const Bitmap* picture, int borderType, float borderWidth,
                              uint32_t borderColor, Rect crop, Rect ninePatch,
                              const String* hintText, const Bitmap* cache, int pictureLeft,
                              int pictureTop, int pictureWidth, int pictureHeight) {
    ENGINE_LOG("CanvasDrawing %s", "Orvi::CanvasDrawing::DrawImage");
    ORVI_BODY_OR(false, kFail);
    if (!picture && !cache) {
        ENGINE_LOG("%s image is NULL", "Orvi::CanvasDrawing::DrawImage");
        return false;
    }
    const RectF rect = object->GetRect();
    const double w0 = static_cast<double>(rect.right) - rect.left;
    const double h0 = static_cast<double>(rect.bottom) - rect.top;
    const bool isImage = object->GetType() == ObjectBase::TYPE_IMAGE;

    cairo_surface_t* rendered = nullptr;  // D
    CanvasBitmap* made = nullptr;
    int W = 0, H = 0;
    Rect part{};  // the part of the W x H picture rendered holds
    if (cache) {
        ENGINE_LOG("Use cacheBitmap!!! (%d, %d) %x", cache->GetWidth(), cache->GetHeight(),
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(cache->GetBuffer())));
        // The cached picture was saved with border, crop and hint already in it, so those
        // arguments have no effect on this branch, and W and H come from the cache instead of the
        // object's rectangle.
        rendered = WrapPicture(cache, kMaxCanvasBitmapSide);
        if (!rendered) {
            ENGINE_LOG("CanvasDrawing cache image not drawn");
            return true;
        }
        W = cache->GetWidth();
        H = cache->GetHeight();
        part = Rect{0, 0, W, H};
    } else {
        ENGINE_LOG("Make cacheBitmap!!!");
        double pad[4];  // border widths around the picture
        auto* image = isImage ? static_cast<ObjectImage*>(object) : nullptr;
        const double bw = borderWidth;
        const bool padded = BorderPads(object, borderType, borderWidth, pad);
        const double pl = pad[0], pt = pad[1], pr = pad[2], pb = pad[3];
        if (!padded || !RenderSize(w0 + pl + pr, h0 + pt + pb, &W, &H)) {
            ENGINE_LOG("CanvasDrawing image of %f x %f with borders %f %f %f %f not drawn", w0, h0,
                       pl, pt, pr, pb);
            return true;
        }
        // The whole picture, kept as the image's cache, or only the part the target shows.
        double cx = 0, cy = 0;
        CentreOnTarget(object, x, y, &cx, &cy);
        bool whole = true;
        part = RenderedPart(target, W, H, cx, cy, object->GetRotation(), &whole);
        if (IsEmpty(part)) return true;  // nothing of it shows
        made = GetCanvasBitmap(part.right - part.left, part.bottom - part.top, nullptr);
        if (!made) return true;
        cairo_t* cr = made->canvas;
        cairo_save(cr);
        // From here on everything is drawn in the coordinates of the whole W x H picture, also
        // when the canvas holds only a part of it; what falls outside the canvas is cut off.
        cairo_translate(cr, -part.left, -part.top);
        // The space inside the border as left, top, right, bottom. The right and bottom are
        // measured from W and H, so rounding up stretches the picture by under a pixel instead of
        // leaving a gap. A 100 wide object with a border of 4 has W = 108 and the span 4 to 104.
        const double P[4] = {pl, pt, W - pr, H - pb};
        cairo_surface_t* source = WrapPicture(picture, kMaxCanvasBitmapSide);
        if (source) {
            const int sw = picture->GetWidth();
            const int sh = picture->GetHeight();
            // True for a text box larger than the target, whose bitmap holds just the piece that
            // shows. Images and whole text boxes pass an origin of (0, 0) and the bitmap's own
            // size.
            const bool partOfPicture =
                pictureLeft != 0 || pictureTop != 0 || pictureWidth != sw || pictureHeight != sh;
            // Copies, because ClampToPicture changes its argument. A crop goes before a
            // nine-patch, and either one that is empty or lies outside the picture falls through
            // to the next case, ending with the whole picture.
            Rect c = crop;
            Rect np = ninePatch;
            if (partOfPicture) {
                DrawWholeFrom(cr, source, pictureLeft, pictureTop, pictureWidth, pictureHeight,
                              P[0], P[1], P[2], P[3]);
            } else if (!IsEmpty(c) && ClampToPicture(&c, sw, sh)) {
                DrawPart(cr, source, c.left, c.top, c.right, c.bottom, P[0], P[1], P[2], P[3]);
            } else if (!IsEmpty(np) && ClampToPicture(&np, sw, sh)) {
                ENGINE_LOG("drawing ninepatch (%ld, %ld), (%ld, %ld)", static_cast<long>(np.left),
                           static_cast<long>(np.top), static_cast<long>(np.right),
                           static_cast<long>(np.bottom));
                // Draws on the canvas of made, which is cr, so the translation above applies here
                // as well. The destination is cut to whole pixels: an edge at 4.6 becomes 4.
                DrawNinePatchImage(made, picture,
                                   RectF{static_cast<float>(static_cast<int>(P[0])),
                                         static_cast<float>(static_cast<int>(P[1])),
                                         static_cast<float>(static_cast<int>(P[2])),
                                         static_cast<float>(static_cast<int>(P[3]))},
                                   np, image ? image->GetNinePatchRatio() : 1.0f);
            } else {
                DrawPart(cr, source, 0, 0, sw, sh, P[0], P[1], P[2], P[3]);
            }
            cairo_surface_destroy(source);
        }
        if ((bw > 0 && borderType > 0) || borderType == ObjectImage::BORDER_TYPE_IMAGE) {
            const double half = bw / 2;
            // The line is centred on this rectangle, so it sits half a width outside the picture.
            // With a border of 4 and an inner left edge of 4, the line runs at 2 and covers 0 to
            // 4, just filling the padding.
            const double B[4] = {P[0] - half, P[1] - half, P[2] + half, P[3] + half};
            cairo_save(cr);
            SetSourceArgb(cr, borderColor);
            cairo_set_line_width(cr, bw);
            if (borderType == ObjectImage::BORDER_TYPE_LINE) {
                cairo_rectangle(cr, B[0], B[1], B[2] - B[0], B[3] - B[1]);
                cairo_stroke(cr);
            } else if (borderType == ObjectImage::BORDER_TYPE_LINE_STYLE2) {
                // Draws the bottom edge from left to right, then the right edge upwards; the left
                // and top edges stay open.
                cairo_move_to(cr, B[0], B[3]);
                cairo_line_to(cr, B[2], B[3]);
                cairo_line_to(cr, B[2], B[1]);
                cairo_stroke(cr);
            } else if (borderType == ObjectImage::BORDER_TYPE_LINE_STYLE3) {
                cairo_set_dash(cr, kBorderDash, 2, kBorderDashPhase);
                cairo_rectangle(cr, B[0], B[1], B[2] - B[0], B[3] - B[1]);
                cairo_stroke(cr);
            } else if (borderType == ObjectImage::BORDER_TYPE_IMAGE && image) {
                const Bitmap* border = image->GetImageBorder();
                if (!border) {
                    ENGINE_LOG("ERROR: ((ObjectImage*)object)->GetImageBorder() is NULL");
                } else {
                    // The border spans the full W x H and goes on after the picture, so it covers
                    // the picture wherever its own middle is opaque.
                    DrawNinePatchImage(made, border,
                                       RectF{0, 0, static_cast<float>(W), static_cast<float>(H)},
                                       image->GetImageBorderNinePatchRect(),
                                       image->GetImageBorderNinePatchRatio());
                }
                image->ReleaseImageBorder();
            }
            cairo_restore(cr);
        }
        if (hintText && image) {
            int hw = 0, hh = 0;
            if (RenderSize(w0, h0, &hw, &hh)) {
                // The hint lies scaled from hw x hh onto the picture inside its border; only
                // the part of it the picture's part needs is laid out.
                Rect hp{0, 0, hw, hh};
                if (!whole) {
                    // The same mapping as for text boxes: from the picture's part, less the
                    // border, to the hint's own pixels. An empty result means no hint shows, and
                    // no bitmap is made for it.
                    const double sx = hw / (P[2] - P[0]), sy = hh / (P[3] - P[1]);
                    hp = PartWithin((part.left - P[0]) * sx, (part.top - P[1]) * sy,
                                    (part.right - P[0]) * sx, (part.bottom - P[1]) * sy, hw, hh);
                }
                CanvasBitmap* hint =
                    IsEmpty(hp) ? nullptr
                                : GetCanvasBitmap(hp.right - hp.left, hp.bottom - hp.top, nullptr);
                if (hint) {
                    cairo_save(hint->canvas);
                    cairo_translate(hint->canvas, -hp.left, -hp.top);
                    // Given the full box size even when the bitmap holds a part, so that line
                    // breaks and centring stay the same whatever part shows.
                    DrawHintText(hint->canvas, Utf8BeforeNul(hintText), hw, hh,
                                 image->GetHintTextVerticalOffset(), image->GetHintTextFontSize(),
                                 image->GetHintTextColor());
                    cairo_restore(hint->canvas);
                    cairo_surface_flush(hint->surface);
                    if (whole)
                        DrawPart(cr, hint->surface, 0, 0, hw, hh, P[0], P[1], P[2], P[3]);
                    else
                        DrawWholeFrom(cr, hint->surface, hp.left, hp.top, hw, hh, P[0], P[1], P[2],
                                      P[3]);
                    DeleteCanvasBitmap(hint);
                }
            }
        }
        cairo_restore(cr);
        cairo_surface_flush(made->surface);
        // Only a whole picture may become the cache. A part depends on where the target lies over
        // the object and would be wrong for the next draw from another position.
        if (isImage && whole) {
            ENGINE_LOG("Save cacheBitmap!!! (%d, %d) %x", W, H,
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(made->GetBuffer())));
            LastErrorKeeper keep;
            static_cast<ObjectImage*>(object)->SetCacheImage(made);
        }
        // Takes a reference of its own, so that rendered is released once below whether it came
        // from the cache or from made.
        rendered = cairo_surface_reference(made->surface);
    }

    const RectF drawn = object->GetDrawnRect();
    const double cx = (static_cast<double>(drawn.left) + drawn.right) / 2 - x;
    const double cy = (static_cast<double>(drawn.top) + drawn.bottom) / 2 - y;
    const float rotation = object->GetRotation();
    cairo_t* cr = target->canvas;
    if (std::isfinite(cx) && std::isfinite(cy) && std::isfinite(rotation)) {
        // The object's position may be any float, so this is skipped when a value is not finite;
        // the surfaces are still released below.
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, rotation * M_PI / 180.0);
        ENGINE_LOG("CanvasDrawing draw at (%f, %f)", -W / 2.0, -H / 2.0);
        // The whole picture is centred on the origin, and a part is moved to its place within it.
        // For W = 1000 and part.left = 448 the part starts at -52 from the centre; with the centre
        // at 50 that is -2, just left of the target's edge.
        cairo_set_source_surface(cr, rendered, -W / 2.0 + part.left, -H / 2.0 + part.top);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_surface_destroy(rendered);
    DeleteCanvasBitmap(made);
    target->CheckCanvas();
    return true;
}

// Cuts the source into 3 x 3 fields along the inner rectangle. The corners are scaled by ratio,
// the edge fields stretch along their side, and the middle stretches both ways. An inner rectangle
// wholly outside the source gives false and draws nothing.
bool CanvasDrawing::DrawNinePatchImage(CanvasBitmap* target, const Bitmap* source,
                                       RectF destination, Rect ninePatch, float ratio) {
    if (!target || !source) return false;
    cairo_surface_t* s = WrapPicture(source, kMaxCanvasBitmapSide);
    if (!s) return false;
    const double sw = source->GetWidth();
    const double sh = source->GetHeight();
    Rect n = ninePatch;
    if (!ClampToPicture(&n, source->GetWidth(), source->GetHeight())) {
        cairo_surface_destroy(s);
        return false;
    }
    // A ratio that is not finite or not positive counts as 1, which keeps the corners at their
    // source size.
    const double r = std::isfinite(ratio) && ratio > 0 ? ratio : 1.0;
    const RectF& d = destination;
    const double srcX[4] = {0, static_cast<double>(n.left), static_cast<double>(n.right), sw};
    const double srcY[4] = {0, static_cast<double>(n.top), static_cast<double>(n.bottom), sh};
    // The inner borders are rounded to whole pixels so that neighbouring fields meet without
    // half-covered pixels. A source 30 wide with the inner part 10 to 20, ratio 2 and destination
    // 0 to 100 gives 0, 20, 80, 100. In a destination too narrow for both corners the middle
    // field's width comes out negative, and DrawPart leaves it out.
    double dstX[4] = {d.left, std::ceil(d.left + n.left * r),
                      std::floor(d.right - r * (sw - n.right)), d.right};
    double dstY[4] = {d.top, std::ceil(d.top + n.top * r),
                      std::floor(d.bottom - r * (sh - n.bottom)), d.bottom};
    ENGINE_LOG("DrawNinePatchImage srcX %f %f %f %f", srcX[0], srcX[1], srcX[2], srcX[3]);
    ENGINE_LOG("DrawNinePatchImage srcY %f %f %f %f", srcY[0], srcY[1], srcY[2], srcY[3]);
    ENGINE_LOG("DrawNinePatchImage dstX %f %f %f %f", dstX[0], dstX[1], dstX[2], dstX[3]);
    ENGINE_LOG("DrawNinePatchImage dstY %f %f %f %f", dstY[0], dstY[1], dstY[2], dstY[3]);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            DrawPart(target->canvas, s, srcX[col], srcY[row], srcX[col + 1], srcY[row + 1],
                     dstX[col], dstY[row], dstX[col + 1], dstY[row + 1]);
    cairo_surface_destroy(s);
    return true;
}

// The flag is kept in the body as well, so that IsHyperTextViewEnabled answers correctly even
// without a text view.
bool CanvasDrawing::SetHyperTextViewEnabled(bool enabled) {
    ORVI_BODY_OR(false, kFail);
    m_impl->hyperTextViewEnabled = enabled;
    if (m_impl->hasTextView) m_impl->textView.SetHyperTextViewEnabled(enabled);
    return true;
}

bool CanvasDrawing::IsHyperTextViewEnabled() {
    ORVI_BODY_OR(false, kFail);
    return m_impl->hyperTextViewEnabled;
}

bool CanvasDrawing::SetDisplayInfo(int info) {
    ORVI_BODY_OR(false, kFail);
    m_impl->displayInfo = info;
    // The text view keeps sizes it can scale its markers by.
    if (m_impl->hasTextView) m_impl->textView.SetDisplayInfo(info);
    return true;
}

// Decides whether a failed object should count against the page. Failures with the three codes
// below return false; a failure with another code, such as E_INVALID_ARG, returns true, so one bad
// object does not stop the rest.
bool DrawPageObject(CanvasDrawing& drawing, Bitmap* target, ObjectBase* object, const RectF* area) {
    const unsigned long before = Error::GetError();
    // Cleared so that the code read after a failure comes from this object and not from an earlier
    // call. On success the previous code is put back; on failure the new one stays for the caller
    // to read.
    Error::SetError(0);
    if (drawing.DrawObject(target, object, area, false)) {
        Error::SetError(before);
        return true;
    }
    const unsigned long code = Error::GetError();
    return code != ErrorCodes::E_UNSUPPORTED_TYPE && code != ErrorCodes::E_OUT_OF_MEMORY &&
           code != ErrorCodes::E_FILE_CAN_NOT_OPEN;
}

}  // namespace Orvi

extern "C" {

// Returns null when memory runs out, as no exception may cross into C callers. The handle still
// needs native_CanvasDrawing_construct before use and native_CanvasDrawing_finalize at the end.
Orvi::CanvasDrawing* native_CanvasDrawing_init() {
    return new (std::nothrow) Orvi::CanvasDrawing();
}

// A null handle is allowed, since deleting null does nothing.
void native_CanvasDrawing_finalize(Orvi::CanvasDrawing* handle) {
    delete handle;
}

// Like the calls below, gives false for a null handle instead of using it.
bool native_CanvasDrawing_construct(Orvi::CanvasDrawing* handle) {
    return handle && handle->Construct();
}

bool native_CanvasDrawing_setBackground(Orvi::CanvasDrawing* handle, Orvi::Bitmap* bitmap) {
    return handle && handle->SetBackground(bitmap);
}

// The rect is the page area described at DrawObject, and the bitmap has to be ARGB32 with rows
// that follow each other without padding.
bool native_CanvasDrawing_drawObject(Orvi::CanvasDrawing* handle, Orvi::Bitmap* bitmap,
                                     Orvi::ObjectBase* object, const Orvi::RectF* rect) {
    return handle && handle->DrawObject(bitmap, object, rect, false);
}

bool native_CanvasDrawing_setHyperTextViewEnabled(Orvi::CanvasDrawing* handle, bool enabled) {
    return handle && handle->SetHyperTextViewEnabled(enabled);
}

// False can mean either that the setting is off or that the handle is null or has not been
// constructed.
bool native_CanvasDrawing_isHyperTextViewEnabled(Orvi::CanvasDrawing* handle) {
    return handle && handle->IsHyperTextViewEnabled();
}

}  // extern "C"
