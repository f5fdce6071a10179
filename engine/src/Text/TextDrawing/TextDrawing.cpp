/*
 * Lays out the text of a text box and paints it through cairo into a bitmap the caller supplies,
 * painting the box's hint instead when the layout holds no text. Construct must succeed first;
 * until then the other calls return false, zero or null. Measure copies the box's text and
 * settings into a layout, and Update later paints from those copies, so a change to the box's text
 * shows only after another Measure. Pan, display info and the hypertext switch are read while
 * painting and need only a new Update. All state lives in one body object that the getters and
 * both painting paths share.
 */
#include "Text/TextDrawing/TextDrawing.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "Text/ICUEngine/ICUEngine.h"
#include "Text/TextDrawing/TextPaint.h"
#include "Util/CairoPicture.h"
#include "Util/EngineLog.h"
#include "Util/OrviEngineUtil.h"
#include "orvi/Bitmap.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] ", 0};

constexpr uint32_t kHyperTextColor = 0xFF0054FF;
constexpr int kMaxDisplayInfo = 65535;
// The hint is laid out as one line in a box this wide.
constexpr float kHintLayoutWidth = 16777216.0f;

// What drawing follows of the box besides its text, copied with the text so that drawing
// never reads the box.
struct DrawSettings {
    int32_t gravity = 0;
    int32_t ellipsisType = 0;
    bool hintEnabled = false;
    bool hasHint = false;        // a hint string, perhaps without buffer
    bool hintHasBuffer = false;  // its units are in `hint`
    std::u16string hint;
    float hintSize = 0;
    uint32_t hintColor = 0;
    bool hasFontName = false;
    std::string fontName;
    // From here on the fields serve the hint only; DrawText takes just gravity and ellipsisType
    // from this struct.
    float leftMargin = 0;
    float topMargin = 0;
    float rightMargin = 0;
    float bottomMargin = 0;
    int32_t alignment = 0;
    int32_t lineSpacingType = 0;
    float lineSpacing = 0;

    // Starts from defaults, so a hint or font the box no longer has leaves nothing behind. A
    // string copy can throw std::bad_alloc halfway, and the callers then reset the struct.
    void CopyFrom(const ObjectTextBox& box) {
        *this = DrawSettings{};
        gravity = box.GetGravity();
        ellipsisType = box.GetEllipsisType();
        hintEnabled = box.IsHintTextEnabled();
        if (const String* h = box.GetHintText()) {
            hasHint = true;
            const unsigned short* units = h->GetPointer();
            // A null buffer is kept apart from an empty hint: LayoutHint reports the first as a
            // failure, while the second just draws nothing.
            hintHasBuffer = units != nullptr;
            if (units && h->GetLength() > 0) hint.assign(units, units + h->GetLength());
        }
        hintSize = box.GetHintTextFontSize();
        hintColor = uint32_t(box.GetHintTextColor());
        if (const String* name = box.GetFont()) {
            char* utf8 = nullptr;
            StringToUTF8(name, &utf8);
            // Takes ownership before the assignment to fontName, which can throw. If no string
            // came back, hasFontName stays false and the hint is laid out without a font name.
            std::unique_ptr<char[]> owned(utf8);
            if (owned) {
                hasFontName = true;
                fontName = owned.get();
            }
        }
        leftMargin = box.GetLeftMargin();
        topMargin = box.GetTopMargin();
        rightMargin = box.GetRightMargin();
        bottomMargin = box.GetBottomMargin();
        alignment = box.GetTextAlignment();
        lineSpacingType = box.GetTextLineSpacingType();
        lineSpacing = box.GetTextLineSpacing();
    }
};

// One NaN or infinite margin would otherwise spread through the sums that place the hint.
float FiniteOr0(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// What to do when the text is taller than the target: end it with "...", show scroll markers, or
// simply stop drawing. DrawText picks one from ellipsisType, and kNoOverflow stands while the text
// fits.
enum OverflowMode { kNoOverflow, kDots, kMarkers, kClip };

}  // namespace

struct TextDrawingBody {
    TextLayoutEngine engine;
    // Not owned. Measure reads through this pointer, so the box must outlive the last Measure made
    // before SetObjectText replaces it.
    ObjectTextBox* objectText = nullptr;
    // The wrapper is owned here, but the pixels stay the caller's and must outlive it.
    CanvasBitmap* bitmap = nullptr;
    int bitmapWidth = 0;
    int bitmapHeight = 0;
    // The part of the bitmapWidth x bitmapHeight target the bitmap holds.
    int partLeft = 0;
    int partTop = 0;
    // Only a height is kept because DrawText skips units by their vertical position alone.
    int partHeight = 0;
    TextLayoutResult layout;
    DrawSettings settings;
    // Distance the text is scrolled: a positive pan moves it up. The hint ignores it.
    float pan = 0;
    int displayInfo = 0;
    bool hyperTextViewEnabled = false;
    // Kept apart from `layout`, so asking for the hint's width leaves the measured text untouched.
    TextLayoutResult hintLayout;

    TextDrawingBody(const ICUBidiFunctions* bidi, const ICUScriptFunctions* script)
        : engine(bidi, script, FontManager::GetInstance()) {}
    ~TextDrawingBody() { DeleteCanvasBitmap(bitmap); }

    bool HasLine(int line) const { return line >= 0 && line < layout.lines.Count(); }

    bool DrawText();
    bool DrawHintText();
    // Lays the hint out into hintLayout; its width in *width. False when there is nothing to
    // draw (*failed: a hint without buffer).
    bool LayoutHint(float* width, bool* failed);
    // How a unit is painted: its span's style, hypertext coloured and underlined while the
    // switch is on.
    GlyphPaint PaintOf(const TextLayoutResult& r, int32_t unit) const;
    // The face of the unit, or of the nearest unit that has one.
    TypefaceRef FaceNear(const TextLayoutResult& r, int32_t unit) const;
    // Paints the unit's glyphs moved by (dx, dy).
    void PaintUnit(cairo_t* cr, const TextLayoutResult& r, int32_t unit, float dx, float dy) const;
    // The "." to draw an ellipsis at the unit with, in its face or a fallback.
    bool DotGlyph(const TextLayoutResult& r, int32_t unit, TypefaceRef* face, uint32_t* glyph,
                  float* advance) const;
    // Where "..." goes when the text stops at `stop` (at least 1).
    int32_t EllipsisPosition(int32_t stop) const;
};

TextDrawing::TextDrawing() = default;

TextDrawing::~TextDrawing() {
    ENGINE_LOG("TextDrawing %s", "Orvi::TextDrawing::~TextDrawing");
}

// m_impl is set last, so a failed call leaves the object unconstructed and Construct can be tried
// again.
bool TextDrawing::Construct() {
    ENGINE_LOG("TextDrawing %s", "Orvi::TextDrawing::Construct");
    if (m_impl) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    ICUEngine* icu = ICUEngine::GetInstance();
    const ICUBidiFunctions* bidi = icu ? icu->GetBidiFunctions() : nullptr;
    if (!bidi)
        return ORVI_FAIL_MESSAGE(kFail, E_INVALID_STATE, "Engine Failed to create bidiHandle");
    const ICUScriptFunctions* script = icu->GetScriptFunctions();
    if (!script)
        return ORVI_FAIL_MESSAGE(kFail, E_INVALID_STATE, "Engine Failed to create scriptHandle");
    std::unique_ptr<TextDrawingBody> body;
    // The nothrow form covers only the memory of the body itself; its members may still throw
    // while being constructed.
    try {
        body.reset(new (std::nothrow) TextDrawingBody(bidi, script));
    } catch (const std::bad_alloc&) {
        body.reset();
    }
    if (!body) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "Engine Failed to create m");
    if (!body->engine.IsReady())
        return ORVI_FAIL_MESSAGE(kFail, E_OUT_OF_MEMORY, "Engine Failed to create bidi");
    m_impl = std::move(body);
    return true;
}

// Copies the settings at once, so the hint can be measured and drawn without a Measure. The layout
// is left as it is until the next Measure.
bool TextDrawing::SetObjectText(ObjectTextBox* object) {
    if (!m_impl) return false;
    m_impl->objectText = object;
    try {
        if (object)
            m_impl->settings.CopyFrom(*object);
        else
            m_impl->settings = DrawSettings{};
    } catch (const std::bad_alloc&) {
        m_impl->settings = DrawSettings{};
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    return true;
}

// Drops the old canvas before checking the new bitmap, so after any failure there is no canvas and
// Update returns false. Passing null just detaches and counts as success.
bool TextDrawing::SetBitmap(Bitmap* bitmap) {
    ENGINE_LOG("TextDrawing %s", "Orvi::TextDrawing::SetBitmap");
    if (!m_impl) return false;
    TextDrawingBody& b = *m_impl;
    DeleteCanvasBitmap(b.bitmap);
    b.bitmap = nullptr;
    b.bitmapWidth = b.bitmapHeight = 0;
    b.partLeft = b.partTop = b.partHeight = 0;
    if (!bitmap) return true;
    const int width = bitmap->GetWidth();
    const int height = bitmap->GetHeight();
    const uint8_t* pixels = bitmap->GetBuffer();
    if (width <= 0 || height <= 0 || !pixels) return false;
    // The canvas takes rows of width ARGB pixels, packed.
    if (bitmap->GetFormat() != Bitmap::FORMAT_ARGB32 || bitmap->GetRowBytes() != width * 4)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "TextDrawing bitmap format %d row %d",
                         int(bitmap->GetFormat()), bitmap->GetRowBytes());
    // The canvas draws straight into the caller's pixels.
    b.bitmap = ::GetCanvasBitmap(width, height, const_cast<uint8_t*>(pixels));
    if (!b.bitmap) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    b.bitmapWidth = width;
    b.bitmapHeight = height;
    b.partHeight = height;
    return true;
}

// Makes the bitmap one tile of a larger target, inside which it must lie wholly. With a 1000 x
// 3000 target and a 1000 x 500 bitmap at top 1000, 3000 - 1000 = 2000 leaves room for 500, so it
// is accepted. Overflow and gravity are then worked out against 3000, not 500. The subtraction is
// done in 64 bits so that extreme arguments cannot overflow. Unlike SetBitmap, null is refused.
bool TextDrawing::SetBitmapPart(Bitmap* bitmap, int width, int height, int left, int top) {
    if (!bitmap || left < 0 || top < 0 || int64_t(width) - left < int64_t(bitmap->GetWidth()) ||
        int64_t(height) - top < int64_t(bitmap->GetHeight()))
        return ORVI_FAIL(kFail, E_INVALID_ARG, "TextDrawing part at %d, %d of %d x %d", left, top,
                         width, height);
    if (!SetBitmap(bitmap)) return false;
    TextDrawingBody& b = *m_impl;
    // Must follow SetBitmap, which resets these fields to the bitmap's own size and a zero offset.
    b.bitmapWidth = width;
    b.bitmapHeight = height;
    b.partLeft = left;
    b.partTop = top;
    return true;
}

// Empty or absent text is a success with an empty layout, which is what makes Update draw the
// hint. A failure also leaves the layout empty.
bool TextDrawing::Measure(int width, bool useDefaultFamily) {
    if (!m_impl) return false;
    TextDrawingBody& b = *m_impl;
    b.layout.Clear();
    if (!b.objectText) return false;
    ENGINE_LOG("TextDrawing %s", "Orvi::TextDrawing::GetMeasureData");
    try {
        // Copied again because the box may have changed since SetObjectText.
        b.settings.CopyFrom(*b.objectText);
        TextLayoutSource source;
        source.CopyFrom(*b.objectText);
        if (!source.hasText || source.text.empty()) return true;
        // The height test is written as a negated comparison so that NaN is rejected along with
        // zero and negative heights.
        if (!b.engine.Layout(source, width, useDefaultFamily, &b.layout) ||
            !(b.layout.height > 0)) {
            b.layout.Clear();
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        b.layout.Clear();
        b.settings = DrawSettings{};
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
}

int TextDrawing::GetLineCount() const {
    return m_impl ? m_impl->layout.lines.Count() : 0;
}

int TextDrawing::GetHeight() const {
    return m_impl ? SaturatingCeil(m_impl->layout.height) : 0;
}

// Gives (0, 0) before Construct but (-1, -1) for a line that does not exist.
PointF TextDrawing::GetLinePosition(int line) const {
    if (!m_impl) return PointF{};
    if (!m_impl->HasLine(line)) return PointF{-1, -1};
    return m_impl->layout.lines.positions[size_t(line)];
}

// 0 is also the answer for a missing line, so check the line against GetLineCount first.
int TextDrawing::GetLineStartIndex(int line) const {
    if (!m_impl || !m_impl->HasLine(line)) return 0;
    return m_impl->layout.lines.starts[size_t(line)];
}

int TextDrawing::GetLineEndIndex(int line) const {
    if (!m_impl || !m_impl->HasLine(line)) return 0;
    return m_impl->layout.lines.ends[size_t(line)];
}

RectF TextDrawing::GetTextRect(int index) const {
    if (!m_impl || index < 0 || index >= GetTextLength()) return RectF{};
    return m_impl->layout.measure[size_t(index)].rect;
}

// Counts the units of the last layout, not of the box's present text.
int TextDrawing::GetTextLength() const {
    return m_impl ? int(m_impl->layout.measure.size()) : 0;
}

const TextLayoutResult* TextDrawing::GetLayout() const {
    return m_impl ? &m_impl->layout : nullptr;
}

// When it returns false, *rect is left unwritten. A null rect just asks whether the layout was
// widened.
bool TextDrawing::GetAutoFitRect(RectF* rect) const {
    if (!m_impl || !m_impl->layout.autoFitWidened) return false;
    if (rect) *rect = m_impl->layout.rect;
    return true;
}

CanvasBitmap* TextDrawing::GetCanvasBitmap() const {
    return m_impl ? m_impl->bitmap : nullptr;
}

int TextDrawing::GetBitmapWidth() const {
    return m_impl ? m_impl->bitmapWidth : 0;
}

int TextDrawing::GetBitmapHeight() const {
    return m_impl ? m_impl->bitmapHeight : 0;
}

bool TextDrawing::Update(bool useDefaultFamily) {
    ENGINE_LOG("TextDrawing %s", "Orvi::TextDrawing::Update");
    // The layout chose every unit's face already, the default family included.
    (void)useDefaultFamily;
    if (!m_impl || !m_impl->bitmap) return false;
    TextDrawingBody& b = *m_impl;
    b.bitmap->CheckCanvas();
    cairo_t* cr = b.bitmap->canvas;
    cairo_save(cr);
    // SOURCE replaces the pixels with transparent ones; under the default OVER operator, painting
    // transparent black would change nothing. This comes before the translation, and the restore
    // brings the old operator back.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    bool ok = false;
    cairo_save(cr);
    // Lets the drawing code work in coordinates of the whole target: with partTop 1000, y = 1000
    // lands on the bitmap's first row.
    cairo_translate(cr, -b.partLeft, -b.partTop);
    try {
        ok = b.layout.measure.empty() ? b.DrawHintText() : b.DrawText();
    } catch (const std::bad_alloc&) {
        ok = ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    // Reached after a failed allocation too, since the exception is caught above; otherwise the
    // translation would pile up from one Update to the next.
    cairo_restore(cr);
    // Completes pending cairo drawing, so the caller can read the pixels directly.
    cairo_surface_flush(b.bitmap->surface);
    return ok;
}

// Lays the hint out anew on each call. A hint that is off, missing or failed gives 0.
float TextDrawing::GetHintTextWidth() {
    if (!m_impl) return 0;
    float width = 0;
    bool failed = false;
    try {
        return m_impl->LayoutHint(&width, &failed) ? width : 0;
    } catch (const std::bad_alloc&) {
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        return 0;
    }
}

// Every comparison with NaN is false, so a NaN pan would defeat the overflow tests in DrawText. A
// finite pan is not clamped to the text's height.
bool TextDrawing::SetPan(float pan) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_STATE);
    if (!std::isfinite(pan)) return ORVI_FAIL(kFail, E_INVALID_ARG, "TextDrawing pan %f", pan);
    m_impl->pan = pan;
    return true;
}

float TextDrawing::GetPan() const {
    return m_impl ? m_impl->pan : 0;
}

bool TextDrawing::SetDisplayInfo(int info) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_STATE);
    if (info < 0 || info > kMaxDisplayInfo)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "TextDrawing display %d", info);
    m_impl->displayInfo = info;
    return true;
}

int TextDrawing::GetDisplayInfo() const {
    return m_impl ? m_impl->displayInfo : 0;
}

bool TextDrawing::SetHyperTextViewEnabled(bool enabled) {
    ENGINE_LOG("TextDrawing %s", "Orvi::TextDrawing::SetHyperTextViewEnabled");
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_STATE);
    m_impl->hyperTextViewEnabled = enabled;
    return true;
}

bool TextDrawing::IsHyperTextViewEnabled() const {
    return m_impl && m_impl->hyperTextViewEnabled;
}

// The underline is added to the span's other style flags, while the hypertext colour replaces the
// span's own.
GlyphPaint TextDrawingBody::PaintOf(const TextLayoutResult& r, int32_t unit) const {
    const CharSpan& span = r.spans[size_t(unit)];
    GlyphPaint paint{r.measure[size_t(unit)].fontSize, span.color, span.styleFlags};
    if (span.hyperText && hyperTextViewEnabled) {
        paint.color = kHyperTextColor;
        paint.styleFlags |= CHAR_STYLE_UNDERLINE;
    }
    return paint;
}

// Looks at the unit itself, then backwards, then forwards. If only units 1 and 3 have faces, unit
// 2 gets the face of 1 and unit 0 also gets that of 1. Null means no unit has a face.
TypefaceRef TextDrawingBody::FaceNear(const TextLayoutResult& r, int32_t unit) const {
    const int32_t n = int32_t(r.unitGlyphs.size());
    auto faceAt = [&r](int32_t i) -> TypefaceRef {
        const int32_t face = r.unitGlyphs[size_t(i)].face;
        return face >= 0 && size_t(face) < r.faces.size() ? r.faces[size_t(face)] : nullptr;
    };
    for (int32_t i = std::min(unit, n - 1); i >= 0; --i)
        if (TypefaceRef face = faceAt(i)) return face;
    for (int32_t i = std::max(unit + 1, 0); i < n; ++i)
        if (TypefaceRef face = faceAt(i)) return face;
    return nullptr;
}

// A unit without glyphs is still painted if it is underlined and has width, so the underline runs
// on across it. It then borrows a neighbour's face, as PaintGlyphs takes one by reference.
void TextDrawingBody::PaintUnit(cairo_t* cr, const TextLayoutResult& r, int32_t unit, float dx,
                                float dy) const {
    const MeasureData& m = r.measure[size_t(unit)];
    const UnitGlyphs& ug = r.unitGlyphs[size_t(unit)];
    const GlyphPaint paint = PaintOf(r, unit);
    // `first` is checked before the subtraction because the sizes are unsigned: with 10 glyphs and
    // first 12, 10 - 12 would wrap to a huge number and pass.
    const bool hasGlyphs = ug.count > 0 && ug.face >= 0 && size_t(ug.face) < r.faces.size() &&
                           ug.first <= r.glyphs.size() && ug.count <= r.glyphs.size() - ug.first;
    if (!hasGlyphs && !(paint.styleFlags & CHAR_STYLE_UNDERLINE && m.width > 0)) return;
    const TypefaceRef face = hasGlyphs ? r.faces[size_t(ug.face)] : FaceNear(r, unit);
    if (!face) return;
    PaintGlyphs(cr, *face, hasGlyphs ? r.glyphs.data() + ug.first : nullptr,
                hasGlyphs ? ug.count : 0, paint, m.x + dx, m.y + dy, m.width);
}

// The glyph and advance are usable only when this returns true. The advance is for the unit's own
// font size.
bool TextDrawingBody::DotGlyph(const TextLayoutResult& r, int32_t unit, TypefaceRef* face,
                               uint32_t* glyph, float* advance) const {
    *face = FaceNear(r, unit);
    if (!*face || !(*face)->HasCharacter(U'.'))
        *face = FontManager::GetInstance()->GetFallbackTypeface(*face, U'.');
    if (!*face) return false;
    *advance = CharacterAdvance(**face, U'.', r.measure[size_t(unit)].fontSize, glyph);
    return true;
}

// Tries the two units before `stop` and otherwise takes the third without measuring it. With a
// width of 100 and dots 4 wide, a unit must end at 88 or less: for stop 10, if unit 9 ends at 95
// and unit 8 at 85, the answer is 8. With stop 1, a unit 0 that does not fit gives -2, which is
// raised to 0.
int32_t TextDrawingBody::EllipsisPosition(int32_t stop) const {
    const TextLayoutResult& r = layout;
    // "..." replaces the last character before the stop that leaves room for it, measured in
    // that character's own size.
    auto fits = [&](int32_t i) {
        TypefaceRef face;
        uint32_t glyph = 0;
        float dot = 0;
        if (!DotGlyph(r, i, &face, &glyph, &dot)) dot = 0;
        return float(bitmapWidth) >= 3 * dot + r.measure[size_t(i)].rect.right;
    };
    int32_t position = stop - 1;
    if (!fits(stop - 1)) position = stop - 2 >= 0 && fits(stop - 2) ? stop - 2 : stop - 3;
    position = std::max(position, 0);
    // Onto the start of its cluster: the cluster's other units carry no glyphs of their own.
    while (position > 0 && r.unitGlyphs[size_t(position)].face < 0 &&
           r.measure[size_t(position)].type == MEASURE_TYPE_ORDINARY &&
           r.measure[size_t(position)].width == 0)
        --position;
    return position;
}

// Backgrounds are painted in a first pass and characters in a second, so a unit's background
// cannot cover glyphs that reach over from its neighbour.
bool TextDrawingBody::DrawText() {
    const TextLayoutResult& r = layout;
    const int32_t n = int32_t(r.measure.size());
    // The three arrays are indexed by the same unit number, so their sizes must agree.
    if (n == 0 || r.spans.size() != size_t(n) || r.unitGlyphs.size() != size_t(n)) {
        ENGINE_LOG("TextDrawing %s", "view->textLength == 0 || !view->spans || !view->measureData");
        return false;
    }
    cairo_t* cr = bitmap->canvas;
    const float width = float(bitmapWidth);
    const float height = float(bitmapHeight);

    float offset = 0;
    if (settings.gravity == ObjectTextBox::GRAVITY_CENTER)
        offset = (height - r.height) / 2;
    else if (settings.gravity == ObjectTextBox::GRAVITY_BOTTOM)
        offset = height - r.height;
    OverflowMode mode = kNoOverflow;
    // The fraction of the text height is dropped: text 40.7 high fits a target of 40, while 41.0
    // does not.
    if (double(bitmapHeight) < std::trunc(double(r.height))) {
        ENGINE_LOG(
            "TextDrawing %s view->bitmapWidth = %d %d(view->bitmapHeight) < %f(view->height)",
            "Orvi::TextDrawing::DrawText", bitmapWidth, bitmapHeight, double(r.height));
        // Overflowing text starts at the top. Centring text of 300 in a target of 100 would
        // otherwise put its first lines at -100.
        offset = 0;
        mode = settings.ellipsisType == ObjectTextBox::ELLIPSIS_DOTS  ? kDots
               : settings.ellipsisType == ObjectTextBox::ELLIPSIS_CUT ? kMarkers
                                                                      : kClip;
    }
    // Every mode but kNoOverflow has offset 0, so there dy equals -pan. The overflow tests below
    // rely on this when they subtract only pan.
    const float dy = offset - pan;

    // Backgrounds: each run of one colour on one line is filled once, so a translucent colour
    // keeps one alpha along the run.
    int32_t ellipsis = -1;
    uint32_t runColor = 0;
    RectF run;
    // A runColor of 0 means no run is open, so a background value of 0 counts as no background.
    auto flush = [&] {
        if (!runColor) return;
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        SetSourceArgb(cr, runColor);
        cairo_rectangle(cr, run.left, double(run.top) + dy, double(run.right) - run.left,
                        double(run.bottom) - run.top);
        cairo_fill(cr);
        cairo_restore(cr);
        runColor = 0;
    };
    for (int32_t i = 0; i < n; ++i) {
        const MeasureData& m = r.measure[size_t(i)];
        if ((mode == kMarkers || mode == kClip) && m.rect.top - pan > height) break;
        if (mode == kDots && i > 0 && m.rect.bottom - pan > height) {
            ellipsis = EllipsisPosition(i);
            break;
        }
        const uint32_t color = r.spans[size_t(i)].backgroundColor;
        // An equal top is what marks two units as being on one line. Units spanning 0 to 10 and 10
        // to 18 in one colour become a single rectangle from 0 to 18.
        if (color && color == runColor && m.rect.top == run.top) {
            run.left = std::min(run.left, m.rect.left);
            run.right = std::max(run.right, m.rect.right);
            run.bottom = std::max(run.bottom, m.rect.bottom);
            continue;
        }
        flush();
        if (color) {
            runColor = color;
            run = m.rect;
        }
    }
    // The last run is still open here, also when the loop ended early.
    flush();

    // The characters.
    int32_t stopped = -1;
    for (int32_t i = 0; i < n; ++i) {
        const MeasureData& m = r.measure[size_t(i)];
        if (mode == kDots && i == ellipsis) {
            stopped = i;
            break;
        }
        // A line that is only partly visible is still drawn. At height 100, pan 0 and font size
        // 20, a unit ending at 115 gives 95 and is painted; one ending at 125 gives 105 and stops
        // the loop.
        if ((mode == kMarkers || mode == kClip) && m.rect.bottom - m.fontSize - pan > height) {
            stopped = i;
            break;
        }
        // Units wholly above or below the part drawn paint nothing there.
        if (m.bounds.bottom + dy < float(partTop)) continue;
        // Allows one font size of extra room above the unit's bounds. It skips instead of ending
        // the loop, so that `stopped` is still found when the part lies above the overflow.
        if (m.bounds.top + dy - m.fontSize > float(partTop + partHeight)) continue;
        if (m.type == MEASURE_TYPE_LINE_BREAK || m.type == MEASURE_TYPE_TAB) continue;
        PaintUnit(cr, r, i, 0, dy);
    }

    if (mode == kMarkers) {
        // A displayInfo of 1280 gives kMarkerSide itself and 640 gives half of it; the initial 0
        // gives a side of 0.
        const int side = kMarkerSide * displayInfo / 1280;
        // This marker appears once the first unit has scrolled out above the view, the next one
        // when drawing stopped below it. Both sit 2 from the right edge.
        if (pan > r.measure[0].rect.bottom) PaintMarker(cr, true, width - side - 2, 2, side);
        if (stopped >= 0 && r.measure[size_t(stopped)].rect.bottom > height + pan)
            PaintMarker(cr, false, width - side - 2, height - side - 2, side);
    } else if (mode == kDots && stopped >= 0) {
        TypefaceRef face;
        uint32_t glyph = 0;
        float dot = 0;
        if (DotGlyph(r, stopped, &face, &glyph, &dot)) {
            // With an advance of 4 the dots start at 0, 4 and 8 and cover 12. They take the colour
            // and style of the unit they replace.
            const LaidOutGlyph dots[3] = {
                {glyph, 0, 0, dot}, {glyph, dot, 0, dot}, {glyph, 2 * dot, 0, dot}};
            const MeasureData& m = r.measure[size_t(stopped)];
            PaintGlyphs(cr, *face, dots, 3, PaintOf(r, stopped), m.x, m.y + dy, 3 * dot);
        }
    }
    return true;
}

bool TextDrawingBody::LayoutHint(float* width, bool* failed) {
    *width = 0;
    *failed = false;
    hintLayout.Clear();
    if (!settings.hintEnabled || !settings.hasHint) return false;
    if (!settings.hintHasBuffer) {
        ENGINE_LOG("TextDrawing %s textString is null", "Orvi::TextDrawing::DrawHintText");
        *failed = true;
        return false;
    }
    if (settings.hint.empty()) return false;
    // One line: line breaks of the hint count as spaces.
    TextLayoutSource source;
    source.hasText = true;
    source.text = settings.hint;
    for (char16_t& unit : source.text)
        if (unit == u'\n' || unit == u'\r') unit = u' ';
    const int32_t end = int32_t(source.text.size());
    TextSpanRecord size;
    size.type = ObjectTextBox::SPAN_TYPE_FONT_SIZE;
    size.end = end;
    // Both kinds of span share one value field: the colour is stored as it is, the size as the raw
    // bits of the float.
    std::memcpy(&size.value, &settings.hintSize, sizeof size.value);
    TextSpanRecord color;
    color.type = ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR;
    color.end = end;
    color.value = settings.hintColor;
    source.spans = {size, color};
    if (settings.hasFontName) {
        TextSpanRecord name;
        name.type = ObjectTextBox::SPAN_TYPE_FONT_NAME;
        name.end = end;
        name.hasName = true;
        name.name = settings.fontName;
        source.spans.push_back(std::move(name));
    }
    // 16777216 is 2 to the 24th, which a float holds exactly, so the conversion to int in the
    // Layout call loses nothing.
    source.rect = RectF{0, 0, kHintLayoutWidth, kHintLayoutWidth};
    if (!engine.Layout(source, int(kHintLayoutWidth), false, &hintLayout) ||
        hintLayout.measure.empty()) {
        hintLayout.Clear();
        *failed = true;
        return false;
    }
    // Takes the furthest right edge over all units, because in right-to-left text the last unit
    // need not be the rightmost.
    for (const MeasureData& m : hintLayout.measure) *width = std::max(*width, m.rect.right);
    return true;
}

bool TextDrawingBody::DrawHintText() {
    ENGINE_LOG("IsHintTextEnabled = %d", int(settings.hintEnabled));
    float w = 0;
    bool failed = false;
    // A hint that is off, absent or empty is a success that leaves the bitmap cleared.
    if (!LayoutHint(&w, &failed)) return !failed;
    const DrawSettings& s = settings;
    const float size = hintLayout.measure[0].fontSize;
    // x is the left edge of the hint and y its baseline. With a top margin of 10, percent spacing
    // of 1.5 and size 20, y becomes 10 + 30 - 6 = 34.
    float x = FiniteOr0(s.leftMargin);
    float y = FiniteOr0(s.topMargin);
    if (s.lineSpacingType == ObjectTextBox::LINE_SPACING_PIXEL)
        y += FiniteOr0(s.lineSpacing);
    else if (s.lineSpacingType == ObjectTextBox::LINE_SPACING_PERCENT)
        y += FiniteOr0(s.lineSpacing) * size;
    y -= 0.3f * size;
    // With a width of 300, margins of 10 and a hint 100 wide, room is 280 and centring gives x =
    // 10 + 90 = 100. A hint wider than the room makes the difference negative and starts left of
    // the margin.
    const float room = float(bitmapWidth) - FiniteOr0(s.leftMargin) - FiniteOr0(s.rightMargin);
    if (s.alignment == ObjectTextBox::ALIGN_CENTER || s.alignment == ObjectTextBox::ALIGN_BOTH)
        x += (room - w) / 2;
    else if (s.alignment == ObjectTextBox::ALIGN_RIGHT)
        x += room - w;
    // Centring moves the baseline halfway from where it is to the bottom margin: for height 100, y
    // 34 and margin 6 it becomes 34 + 30 = 64. Bottom gravity discards the top margin and line
    // spacing and gives 94.
    if (s.gravity == ObjectTextBox::GRAVITY_CENTER)
        y += (float(bitmapHeight) - y - FiniteOr0(s.bottomMargin)) / 2;
    else if (s.gravity == ObjectTextBox::GRAVITY_BOTTOM)
        y = float(bitmapHeight) - FiniteOr0(s.bottomMargin);
    // Subtracting the first unit's own baseline puts that unit exactly at y, while the others keep
    // their offsets from it.
    const float baseline = hintLayout.measure[0].y;
    for (int32_t i = 0; i < int32_t(hintLayout.measure.size()); ++i) {
        const int32_t type = hintLayout.measure[size_t(i)].type;
        if (type == MEASURE_TYPE_LINE_BREAK || type == MEASURE_TYPE_TAB) continue;
        PaintUnit(bitmap->canvas, hintLayout, i, x, y - baseline);
    }
    return true;
}

}  // namespace Orvi
