/*
 * Lays out, measures, edits and draws the text of one ObjectTextBox through a TextView. Layout has
 * the view break the text when it was marked changed or the box width differs; EnsureMeasured then
 * turns the result into line and character tables that the caret, hit-test and selection queries
 * read. Edits go through ReplaceRange or MoveText into the object, and SyncBuffer copies the text
 * to the editable buffer and drops layout and tables. Construct and SetObject come before useful
 * queries. Box units are the object's own; view units are box units times the host's ratio.
 */
#include "Text/TextBoxLayout/TextBoxLayout.h"

#include <unicode/ubrk.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Text/TextDrawing/TextDrawing.h"
#include "Text/TextLayout/TextLayout.h"
#include "Text/TextView/TextView.h"
#include "Util/EngineMath.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Fail.h"
#include "orvi/List.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/String.h"
#include "orvi/TextBoxViewEntryPoints.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] ", 0};

constexpr unsigned short kLF = 10;
constexpr unsigned short kCR = 13;
constexpr unsigned short kSpace = 32;
constexpr unsigned short kTab = 9;
// The start caret is this wide (box units).
constexpr int kCaretWidth = 2;
// The text view's command that takes the shorter screen side.
constexpr int kCommandDisplayInfo = 1;

#ifdef ORVI_TEXTBOX_LAYOUT_COUNTER
int g_layoutCount = 0;
#endif

int Trunc(double value) {
    return SaturatingTruncate(value);
}

int Ceil(double value) {
    return SaturatingCeil(value);
}

bool IsBreakUnit(unsigned short unit) {
    return unit == kSpace || unit == kTab || unit == kLF || unit == kCR;
}

// The spans of one kind at [start, end] as the object lists them; the list is the object's and
// valid until its next FindSpans.
template <typename Visit>
void ForEachSpan(const ObjectTextBox* object, int start, int end, int type, Visit visit) {
    // The visitor must not call FindSpans on the same object, directly or through another method,
    // as that would end the life of the list being walked.
    const List* spans = object->FindSpans(start, end);
    if (!spans) return;
    const int count = spans->GetCount();
    for (int i = 0; i < count; ++i) {
        auto* span = static_cast<const ObjectTextBox::TextSpanInfo*>(spans->Get(i));
        if (span && span->type == type) visit(*span);
    }
}

// The size of the last font-size span at position; 0 when there is none. With skipStarting,
// a span that begins exactly at position (not 0) does not count: it lies after the caret.
float SizeAt(const ObjectTextBox* object, int position, bool skipStarting) {
    // A later span overwrites an earlier one. With sizes 10 over 0..5 and 20 over 5..9 listed in
    // that order, position 5 gives 20, or 10 with skipStarting. Sizes that are not finite are
    // passed over.
    float size = 0;
    ForEachSpan(object, position, position, ObjectTextBox::SPAN_TYPE_FONT_SIZE,
                [&](const ObjectTextBox::TextSpanInfo& span) {
                    if (skipStarting && position != 0 && span.start == position) return;
                    if (std::isfinite(span.value.size)) size = span.value.size;
                });
    return size;
}

// The first font-size span at position; 0 when there is none.
float FirstSizeAt(const ObjectTextBox* object, int position) {
    float size = 0;
    // The flag marks the find, not the size, so a first span of size 0 ends the search too.
    bool found = false;
    ForEachSpan(object, position, position, ObjectTextBox::SPAN_TYPE_FONT_SIZE,
                [&](const ObjectTextBox::TextSpanInfo& span) {
                    if (found || !std::isfinite(span.value.size)) return;
                    size = span.value.size;
                    found = true;
                });
    return size;
}

}  // namespace

// The host is borrowed and may be null: the calls to it are guarded. The text view comes later,
// from Construct.
TextBoxLayout::TextBoxLayout(Host* host, float pageWidth, float pageHeight)
    : m_host(host), m_pageWidth(pageWidth), m_pageHeight(pageHeight) {}

TextBoxLayout::~TextBoxLayout() {
    Finalize();
}

// The members are set after both view steps have succeeded, so a failed call leaves the object as
// it was and may be repeated. A second call after a success fails with E_ALREADY_INIT.
bool TextBoxLayout::Construct(int screenShortSide) {
    if (m_view) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    TextView* view = native_textboxview_init();
    if (!view) return false;
    if (!native_textboxview_construct(view)) {
        LastErrorKeeper keep;
        native_textboxview_finalize(view);
        return false;
    }
    m_view = view;
    m_screenShortSide = screenShortSide;
    return true;
}

// The view lets go of the bitmap before either is destroyed, so it does not hold freed pixels. The
// pointers are cleared, which lets the destructor run this again after an explicit call, and lets
// Construct start anew.
void TextBoxLayout::Finalize() {
    if (m_view) {
        native_textboxview_setbitmap(m_view, nullptr);
        native_textboxview_finalize(m_view);
        m_view = nullptr;
    }
    if (m_bitmap) {
        BitmapFactory::DestroyBitmap(m_bitmap);
        m_bitmap = nullptr;
    }
    m_layoutValid = false;
    initMeasureInfo();
}

// The object stays the caller's and must outlive its use here; null detaches it. SyncBuffer runs
// after m_object is set because it reads the new text, and it marks the layout stale, so the next
// query measures afresh.
void TextBoxLayout::SetObject(ObjectTextBox* object) {
    m_object = object;
    if (m_view) native_textboxview_setobjecttext(m_view, object);
    SyncBuffer();
    // The caret starts after the text.
    m_editable.SetSelection(getTextLength());
}

// These are page margins, not the box's own: the right one limits getMaximumWidth and the bottom
// one limits growth in adjustTextBox. The text layout does not depend on them, so it stays valid.
void TextBoxLayout::SetMargin(int left, int top, int right, int bottom) {
    m_marginLeft = left;
    m_marginTop = top;
    m_marginRight = right;
    m_marginBottom = bottom;
}

// Needed after a change to the object's text or attributes made from outside, because Layout
// itself compares nothing but the width. A changed font size, for example, would otherwise go
// unnoticed.
void TextBoxLayout::MarkTextChanged() {
    m_layoutValid = false;
    m_tablesValid = false;
}

// Null and length 0 go together for a missing or empty text, so callers may test either. The
// pointer leads into the object's own string and must be fetched again after an edit.
const unsigned short* TextBoxLayout::Text(int* length) const {
    *length = 0;
    if (!m_object) return nullptr;
    const String* text = m_object->GetText();
    if (!text || !text->GetPointer() || text->GetLength() < 1) return nullptr;
    *length = text->GetLength();
    return text->GetPointer();
}

int TextBoxLayout::getTextLength() const {
    int length = 0;
    Text(&length);
    return length;
}

// The info is reset first, so without a host AcceptHostAnswer judges the reset values. Several
// callers ignore the answer and go on with what the info then holds.
bool TextBoxLayout::GetCoordinateInfo(ControlCoordinateInfo* info) {
    info->Reset();
    if (m_host) m_host->RequestCoordinateInfo(info);
    return info->AcceptHostAnswer();
}

RectF TextBoxLayout::BoxInView(const ControlCoordinateInfo& info) const {
    RectF box = m_object ? m_object->GetRect() : RectF{};
    info.ToView(&box);
    return box;
}

// m_clusterStarts has one entry per unit and one for the end of the text. For "e", a combining
// accent and "x" it becomes 1, 0, 1, 1: a caret may stand before e, before x and at the end, but
// not between e and its accent.
void TextBoxLayout::BuildClusters() {
    int length = 0;
    const unsigned short* text = Text(&length);
    m_clusterStarts.assign(size_t(length) + 1, 1);
    if (length < 2) return;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it =
        ubrk_open(UBRK_CHARACTER, nullptr, reinterpret_cast<const UChar*>(text), length, &status);
    if (U_FAILURE(status) || !it) {
        // Without ICU's rules a surrogate pair is still one character.
        for (int i = 1; i < length; ++i)
            if (U16_IS_TRAIL(text[i]) && U16_IS_LEAD(text[i - 1])) m_clusterStarts[size_t(i)] = 0;
        if (it) ubrk_close(it);
        return;
    }
    // The fill with 1 above served short text; here the marks start from 0 and are set at ICU's
    // boundaries.
    std::fill(m_clusterStarts.begin(), m_clusterStarts.end(), 0);
    for (int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it))
        if (b >= 0 && b <= length) m_clusterStarts[size_t(b)] = 1;
    // Both ends of the text are boundaries whatever the iterator reported, so a snapped index at
    // either end stays where it is.
    m_clusterStarts[0] = 1;
    m_clusterStarts[size_t(length)] = 1;
    ubrk_close(it);
}

// A differing length triggers a rebuild; an edit that keeps the length relies on SyncBuffer or
// Layout to rebuild the marks. With marks 1, 0, 1, 1, index 1 becomes 0 backward and 2 forward,
// and index 9 is first clamped to 3.
int TextBoxLayout::SnapToCluster(int index, bool forward) {
    const int length = getTextLength();
    if (m_clusterStarts.size() != size_t(length) + 1) BuildClusters();
    index = std::clamp(index, 0, length);
    if (forward) {
        while (index < length && !m_clusterStarts[size_t(index)]) ++index;
    } else {
        while (index > 0 && !m_clusterStarts[size_t(index)]) --index;
    }
    return index;
}

// A valid layout is reused while the truncated width is the same, so a box changed from 100.2 to
// 100.9 wide, or in height alone, is not measured again. True means that m_view and m_object are
// both set, which callers rely on.
bool TextBoxLayout::Layout() {
    if (!m_view) return ORVI_FAIL(kFail, E_INVALID_DATA, "TextBoxLayout: no text view");
    if (!m_object) return false;
    const RectF rect = m_object->GetRect();
    const int width = Trunc(double(rect.right) - double(rect.left));
    if (m_layoutValid && width == m_layoutWidth) return true;
    native_textboxview_measure(m_view, width);
#ifdef ORVI_TEXTBOX_LAYOUT_COUNTER
    ++g_layoutCount;
#endif
    m_layoutValid = true;
    m_layoutWidth = width;
    // The tables describe the previous line breaks; EnsureMeasured will see this and build them
    // again.
    m_tablesValid = false;
    BuildClusters();
    // Auto-fit widening: the layout used a wider box than the object's; the object takes it as
    // one edit, and the layout stays valid for it.
    RectF widened;
    TextDrawing* drawing = m_view->GetTextDrawing();
    if (drawing && drawing->GetAutoFitRect(&widened) && m_object->SetRect(widened, true)) {
        const RectF now = m_object->GetRect();
        // The width is recorded before the host is told, so that a query the host makes in reply
        // finds the layout valid and does not measure again.
        m_layoutWidth = Trunc(double(now.right) - double(now.left));
        if (m_host) m_host->ObjectChanged(false);
    }
    return true;
}

// The result is in view units, and the gravity is the caller's, not the object's. With a box 100
// high, text 40 high and ratio 2, the heights become 200 and 80: bottom gravity gives 120, centre
// 60. Text taller than its box starts at the top. Text without height counts as getDefaultHeight.
float TextBoxLayout::getDeltaY(int gravity) {
    ControlCoordinateInfo info;
    if (!GetCoordinateInfo(&info)) return ORVI_FAIL_AS(0.0f, kFail, E_INVALID_DATA);
    if (!m_object || !Layout()) return 0;
    const float boxHeight = Height(BoxInView(info));
    const int textHeight = native_textboxview_getheight(m_view);
    const float h =
        textHeight != 0 ? float(Trunc(double(textHeight) * info.ratio)) : float(getDefaultHeight());
    if (boxHeight < h) return 0;
    float offset = 0;
    if (gravity == ObjectTextBox::GRAVITY_BOTTOM)
        offset = boxHeight - h;
    else if (gravity == ObjectTextBox::GRAVITY_CENTER)
        offset = (boxHeight - h) / 2;
    return std::isfinite(offset) ? offset : 0;
}

// Turns the view-unit offset back into box units, as the view's line positions and cells are: 60
// at ratio 2 becomes 30. The finite check also covers a ratio of 0. The error a caller has already
// set is kept through the nested calls.
float TextBoxLayout::GravityOffset(const ControlCoordinateInfo& info) {
    if (!m_object) return 0;
    LastErrorKeeper keep;
    const float offset = getDeltaY(m_object->GetGravity()) / info.ratio;
    return std::isfinite(offset) ? offset : 0;
}

void TextBoxLayout::initMeasureInfo() {
    m_lineCount = 0;
    m_linePositions.clear();
    m_lineStarts.clear();
    m_lineEnds.clear();
    m_lineLeftToRight.clear();
    m_charRects.clear();
    m_charLeftToRight.clear();
    m_noLineStart = false;
}

// The ratio and offset are stored because they are baked into the tables; EnsureMeasured compares
// them to see whether a rebuild is due. The valid flag is set ahead of the early return, so empty
// tables count as built too.
void TextBoxLayout::BuildTables(const ControlCoordinateInfo& info, float offset) {
    m_tablesValid = true;
    m_tablesRatio = info.ratio;
    m_tablesOffset = offset;
    const int length = getTextLength();
    if (length < 1) {
        initMeasureInfo();
        return;
    }
    const int lines = std::max(0, native_textboxview_getlinecount(m_view));
    m_lineCount = lines;
    m_linePositions.assign(size_t(lines), PointF{});
    m_lineStarts.assign(size_t(lines), 0);
    m_lineEnds.assign(size_t(lines), 0);
    m_lineLeftToRight.assign(size_t(lines), 1);
    for (int i = 0; i < lines; ++i) {
        PointF position{};
        native_textboxview_getlineposition(m_view, i, &position);
        // Line positions get the gravity offset but not the ratio, unlike the character cells
        // below. Readers multiply by m_tablesRatio themselves.
        position.y += offset;
        m_linePositions[size_t(i)] = position;
        const int start = native_textboxview_getlinestartindex(m_view, i);
        m_lineStarts[size_t(i)] = start;
        m_lineEnds[size_t(i)] = native_textboxview_getlineendindex(m_view, i);
        if (start < 0) continue;
        const ObjectTextBox::TextSpanInfo* direction = nullptr;
        // Keeps the last direction span at the line's start. The pointer into the object's list is
        // good until the next FindSpans, which comes with the next line at the earliest.
        ForEachSpan(m_object, start, start, ObjectTextBox::SPAN_TYPE_TEXT_DIRECTION,
                    [&](const ObjectTextBox::TextSpanInfo& span) { direction = &span; });
        if (!direction) continue;
        // A span that reaches past the text is reported and skipped, and the line keeps its
        // default of left to right.
        if (direction->start > length || direction->end > length) {
            ORVI_FAIL(kFail, E_INVALID_DATA, "TextBoxLayout: direction span %d..%d past %d",
                      int(direction->start), int(direction->end), length);
            continue;
        }
        m_lineLeftToRight[size_t(i)] = direction->value.number == 0 ? 1 : 0;
    }
    m_noLineStart = native_textboxview_getlinestartindex(m_view, 0) == -1;
    m_charRects.assign(size_t(length), RectF{});
    for (int i = 0; i < length; ++i) {
        RectF cell{};
        native_textboxview_gettextrect(m_view, i, &cell);
        // The offset is added in box units, before the scaling. A cell at left 10, top 5 with
        // offset 30 and ratio 2 is stored at left 20, top 70.
        cell.top += offset;
        cell.bottom += offset;
        cell.left *= info.ratio;
        cell.top *= info.ratio;
        cell.right *= info.ratio;
        cell.bottom *= info.ratio;
        m_charRects[size_t(i)] = cell;
    }
    m_charLeftToRight.clear();
    const TextDrawing* drawing = m_view->GetTextDrawing();
    const TextLayoutResult* laidOut = drawing ? drawing->GetLayout() : nullptr;
    // Bidi levels are used when there is exactly one per unit; an even level runs left to right.
    // Otherwise the table stays empty and RunIsLeftToRight falls back to isL2R.
    if (laidOut && laidOut->levels.size() == size_t(length)) {
        m_charLeftToRight.resize(size_t(length));
        for (int i = 0; i < length; ++i)
            m_charLeftToRight[size_t(i)] = (laidOut->levels[size_t(i)] & 1) == 0 ? 1 : 0;
    }
}

void TextBoxLayout::measureText() {
    if (!m_view) {
        ORVI_FAIL(kFail, E_INVALID_DATA, "TextBoxLayout::measureText: no text view");
        return;
    }
    if (!m_object) return;
    // Asked for by name: the text is laid out again, whatever changed.
    MarkTextChanged();
    // Layout comes before GravityOffset because the offset depends on the height of the laid-out
    // text.
    if (!Layout()) return;
    ControlCoordinateInfo info;
    GetCoordinateInfo(&info);
    BuildTables(info, GravityOffset(info));
}

// The queries call this before they read the tables. Layout goes first, since a new layout clears
// m_tablesValid. The host is asked for its coordinates at each call, so a changed zoom rebuilds
// the tables without breaking the text into lines again.
void TextBoxLayout::EnsureMeasured() {
    if (!m_view || !m_object || !Layout()) return;
    ControlCoordinateInfo info;
    GetCoordinateInfo(&info);
    const float offset = GravityOffset(info);
    if (m_tablesValid && info.ratio == m_tablesRatio && offset == m_tablesOffset) return;
    BuildTables(info, offset);
}

// Keeps the view, which draws with the pan, and the object, which stores it, in step. The callers
// have checked m_view. The value is in box units.
void TextBoxLayout::SetPan(float pan) {
    if (!std::isfinite(pan)) pan = 0;
    native_textboxview_setpan(m_view, pan);
    if (m_object) m_object->SetVerticalPan(pan);
}

void TextBoxLayout::onRequestScroll(float dx, float dy) {
    if (m_host) m_host->RequestScroll(dx, dy);
}

// Brings the bitmap to the box's size and draws the text into it. The adjustment runs first
// because it may resize the box, and the bitmap takes its size from the result.
bool TextBoxLayout::fit(bool adjust) {
    if (!m_view) return ORVI_FAIL(kFail, E_INVALID_DATA, "TextBoxLayout::fit: no text view");
    if (adjust) adjustTextBox();
    if (!m_object) return false;
    const RectF rect = m_object->GetRect();
    const double w = double(rect.right) - double(rect.left);
    const double h = double(rect.bottom) - double(rect.top);
    // Written so that a size that is not a number fails the test. The upper bound is one more than
    // the largest side because the fraction is cut off below.
    if (!(w >= 1 && h >= 1 && w < MAX_BITMAP_SIDE + 1 && h < MAX_BITMAP_SIDE + 1)) {
        // No bitmap for a box of that size: the view forgets the old one before it goes.
        native_textboxview_setbitmap(m_view, nullptr);
        if (m_bitmap) BitmapFactory::DestroyBitmap(m_bitmap);
        m_bitmap = nullptr;
        return ORVI_FAIL(kFail, E_INVALID_ARG, "TextBoxLayout::fit: box %g x %g", w, h);
    }
    ControlCoordinateInfo info;
    GetCoordinateInfo(&info);
    const RectF inView = BoxInView(info);
    // A box with no extent in the view is not drawn; the existing bitmap, if there is one, is
    // kept.
    if (!(Width(inView) > 0 && Height(inView) > 0)) return false;
    const int width = int(w);
    const int height = int(h);
    bool made = false;
    if (!m_bitmap || m_bitmap->GetWidth() != width || m_bitmap->GetHeight() != height) {
        const size_t bytes = size_t(width) * size_t(height) * 4;
        // The trailing parentheses zero the buffer, so a new bitmap starts out fully transparent.
        uint8_t* pixels = new (std::nothrow) uint8_t[bytes]();
        Bitmap* fresh = pixels ? new (std::nothrow) Bitmap : nullptr;
        if (fresh && !fresh->Construct(pixels, width, height, width * 4, Bitmap::FORMAT_ARGB32,
                                       true, true)) {
            delete fresh;
            fresh = nullptr;
        }
        // Until a bitmap has been constructed over the pixels they belong to this function and are
        // freed here; afterwards DestroyBitmap disposes of the bitmap.
        if (!fresh) delete[] pixels;
        // The view takes the new pixels (or none) before the old ones are freed.
        const bool attached = fresh && native_textboxview_setbitmap(m_view, fresh);
        if (!attached) native_textboxview_setbitmap(m_view, nullptr);
        if (m_bitmap) BitmapFactory::DestroyBitmap(m_bitmap);
        m_bitmap = nullptr;
        // By now the old bitmap is gone as well, so a failure leaves both the view and m_bitmap
        // without one, and the next fit tries again.
        if (!attached) {
            if (fresh) BitmapFactory::DestroyBitmap(fresh);
            return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "TextBoxLayout::fit: %d x %d", width, height);
        }
        m_bitmap = fresh;
        made = true;
    }
    // The lines must match the current text and box before the view draws them.
    EnsureMeasured();
    List args;
    if (args.Construct()) {
        args.Add(&m_screenShortSide);
        native_textboxview_command(m_view, kCommandDisplayInfo, &args);
    }
    native_textboxview_update(m_view);
    // A redraw into the same bitmap does not reach the host here; a newly made one does.
    if (made && m_host) m_host->InvalidateParent();
    return true;
}

// The width the box would need to hold its widest paragraph, in view units. Line wraps are
// ignored: the running width restarts at a line feed alone. With margins 5 and 5, one line of
// three cells 10 wide and ratio 2, the base is 15, the width 45 and the answer 90.
float TextBoxLayout::getMaximumWidth() {
    if (!m_object) return 0;
    ControlCoordinateInfo info;
    if (!GetCoordinateInfo(&info))
        return ORVI_FAIL_AS(0.0f, kFail, E_INVALID_DATA, "getMaximumWidth: no coordinates");
    if (!Layout()) return 0;
    int length = 0;
    const unsigned short* text = Text(&length);
    double base = double(m_object->GetLeftMargin()) + double(m_object->GetRightMargin());
    const String* hint = m_object->GetHintText();
    // An empty box is sized for its hint text when that is shown; one without hint or lines gets
    // room for a character of the size at the cursor.
    if (length == 0 && m_object->IsHintTextEnabled() && hint && hint->GetLength() > 0)
        base += native_textboxview_gethinttextwidth(m_view);
    else if (native_textboxview_getlinecount(m_view) > 0)
        base += 5;
    else
        base += FirstSizeAt(m_object, m_object->GetCursorPos());
    const double boxLeft = m_object->GetRect().left;
    // The limit is a page position, so the box's left edge is added to the width when the two are
    // compared below.
    const double limit = double(m_pageWidth) - m_marginRight - 4;
    double w = base;
    double widest = base;
    double result = -1;
    for (int i = 0; i < length; ++i) {
        if (text[i] == kLF) {
            w = base;
            continue;
        }
        RectF cell{};
        native_textboxview_gettextrect(m_view, i, &cell);
        const double cw = Width(cell);
        // Once a paragraph would reach the limit, the box may extend just to it, and the remaining
        // text cannot change the answer.
        if (boxLeft + w + cw >= limit) {
            result = (limit - boxLeft) * info.ratio;
            break;
        }
        w += cw;
        widest = std::max(widest, w);
    }
    // Still -1 when the limit was not reached, so the widest paragraph decides.
    if (result < 0) result = widest * info.ratio;
    return float(Ceil(result));
}

// In box units, unlike getMaximumWidth, which applies the ratio.
float TextBoxLayout::getMaximumHeight() {
    if (!Layout()) return 0;
    return float(native_textboxview_getheight(m_view));
}

// Room for the widest single character between the box's margins, in view units. Margins 5 and 5,
// a widest cell of 12 and ratio 2 give (10 + 12 + 4) x 2 = 52. Without a layout the character
// counts as 0.
int TextBoxLayout::getDefaultWidth() {
    if (!m_object) return 0;
    ControlCoordinateInfo info;
    GetCoordinateInfo(&info);
    const int m = Trunc(double(m_object->GetLeftMargin()) + m_object->GetRightMargin() + 0.5);
    double c = 0;
    if (Layout()) {
        const int length = getTextLength();
        for (int i = 0; i < length; ++i) {
            RectF cell{};
            native_textboxview_gettextrect(m_view, i, &cell);
            c = std::max(c, double(Width(cell)));
        }
    }
    return Ceil((m + c + 4) * info.ratio);
}

// The height that stands in for the text's when nothing has been laid out, in view units. Margins
// 5 and 5, a proportional spacing of 1.5 at size 10 and ratio 2 give (10 + 15) x 2 = 50. A box
// with resizing disabled answers 0, which adjustTextBox takes as no wish to shrink.
int TextBoxLayout::getDefaultHeight() {
    if (!m_object || m_object->GetResizeOption() == ObjectBase::RESIZE_OPTION_DISABLE) return 0;
    ControlCoordinateInfo info;
    if (!GetCoordinateInfo(&info)) return 0;
    double h = Trunc(double(m_object->GetTopMargin()) + m_object->GetBottomMargin() + 0.5);
    const float s = FirstSizeAt(m_object, m_object->GetCursorPos());
    const List* paragraphs = m_object->GetParagraphs();
    const int count = paragraphs ? paragraphs->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        auto* p = static_cast<const ObjectTextBox::TextParagraphInfo*>(paragraphs->Get(i));
        if (!p || p->type != ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING) continue;
        h += p->value.flag == ObjectTextBox::LINE_SPACING_PERCENT ? Trunc(double(p->spacing) * s)
                                                                  : Trunc(p->spacing);
    }
    if (count == 0) {
        if (s > 0)
            h += Trunc(s * 1.3f);
        else
            h = Trunc(Height(m_object->GetRect()));
    }
    return Ceil(h * info.ratio);
}

// Takes view units and keeps the top left corner. The conversion to the object's units comes last,
// and the host is told once the object has its new rectangle.
void TextBoxLayout::resize(float width, float height) {
    ControlCoordinateInfo info;
    if (!GetCoordinateInfo(&info) || !m_object) return;
    const RectF old = BoxInView(info);
    RectF fresh{old.left, old.top, old.left + width, old.top + height};
    // A rotated box turns about its centre, so a change in one dimension is spread to both sides
    // to keep the centre in place. Going from 0..100 to a height of 60 gives 0..60, then a shift
    // of 20 to 20..80. When both dimensions change, the corner stays instead.
    if (m_object->GetRotation() != 0) {
        const bool sameWidth = Width(fresh) == Width(old);
        const bool sameHeight = Height(fresh) == Height(old);
        if (sameWidth && !sameHeight) {
            const float dy = (old.top + old.bottom) / 2 - (fresh.top + fresh.bottom) / 2;
            fresh.top += dy;
            fresh.bottom += dy;
        } else if (sameHeight && !sameWidth) {
            const float dx = (old.left + old.right) / 2 - (fresh.left + fresh.right) / 2;
            fresh.left += dx;
            fresh.right += dx;
        }
    }
    info.ToCanvas(&fresh);
    m_object->SetRect(fresh, true);
    if (m_host) m_host->ObjectChanged(false);
}

// Fits the box's height to its text where auto-fit allows it, then brings the caret into view.
// Heights h and H are in view units, rounded up; the page limits and textHeight are in box units.
void TextBoxLayout::adjustTextBox() {
    if (!m_object) return;
    // Taken before Layout, which may widen the object for auto-fit; the comparison near the end
    // detects that.
    const float w0 = Width(m_object->GetRect());
    if (!Layout()) return;
    ControlCoordinateInfo info;
    if (!GetCoordinateInfo(&info)) return;
    const RectF r = BoxInView(info);
    const int textHeight = native_textboxview_getheight(m_view);
    const float h =
        textHeight != 0 ? float(Ceil(double(textHeight) * info.ratio)) : float(getDefaultHeight());
    const float H = float(Ceil(Height(r)));
    const int option = m_object->GetAutoFitOption();
    if (option & ObjectTextBox::AUTO_FIT_VERTICAL) {
        // Shrinks to the text but not below the box's minimum height, which is scaled because it
        // is held in box units.
        if (H > h && h > 0) {
            const float minH = m_object->GetMinHeight();
            resize(Width(r), minH > 0 ? std::max(h, minH * info.ratio) : h);
        } else if (H < h) {
            const float top = std::fabs(m_object->GetRect().top);
            const float bottom = m_pageHeight - m_marginBottom;
            // With a page bottom at 950, a top at 900 and text 80 high, the text would reach 980,
            // so the room is 50, or 30 when the maximum height is 30.
            if (bottom <= top + textHeight) {
                // The box stops at the page's bottom margin, or at its own maximum height when
                // that comes first.
                const float maxH = m_object->GetMaxHeight();
                const float room = maxH > 0 ? std::min(bottom - top, maxH) : bottom - top;
                resize(Width(r), room * info.ratio);
                // Vertical fitting is switched off once the page's end is reached, so later calls
                // leave the height alone.
                m_object->SetAutoFitOption(
                    ObjectTextBox::AutoFitOption(option & ~int(ObjectTextBox::AUTO_FIT_VERTICAL)));
            } else {
                const float maxH = m_object->GetMaxHeight();
                resize(Width(r), maxH > 0 ? std::min(h, maxH * info.ratio) : h);
            }
        }
    }
    if ((option & ObjectTextBox::AUTO_FIT_HORIZONTAL) && Width(m_object->GetRect()) > w0 && m_host)
        m_host->ObjectChanged(false);
    // Comes last because the pan and the scroll request depend on the final box.
    checkCursorPosition();
}

// True means that horizontal fitting applies to the focused box, not that the width changed.
bool TextBoxLayout::checkForHorizontalScroll() {
    if (!m_view) return ORVI_FAIL(kFail, E_INVALID_DATA, "checkForHorizontalScroll: no view");
    ControlCoordinateInfo info;
    if (!GetCoordinateInfo(&info))
        return ORVI_FAIL(kFail, E_INVALID_DATA, "checkForHorizontalScroll: no coordinates");
    if (!m_object || !m_focused) return false;
    const int option = m_object->GetAutoFitOption();
    if (!(option & ObjectTextBox::AUTO_FIT_HORIZONTAL)) return false;
    const float maximum = getMaximumWidth();
    // Resizing tells the host about a change, so it is done when the whole-number width differs
    // from the last one and skipped otherwise.
    if (Trunc(maximum) != m_lastMaximumWidth) {
        m_lastMaximumWidth = Trunc(maximum);
        resize(maximum, Height(BoxInView(info)));
    }
    return true;
}

// Moves the text inside the box by dy box units, down for a positive value, and passes what the
// box cannot take on to the host. With text 300 high, a box of 100 and a pan of 190, dy 30 asks
// for 220; the pan stops at 200 and up to 20 goes to the host.
void TextBoxLayout::scrollTextbox(float dy) {
    if (!m_object || !m_focused || !m_view || !std::isfinite(dy)) return;
    ControlCoordinateInfo info;
    if (!GetCoordinateInfo(&info)) return;
    const float H = float(native_textboxview_getheight(m_view));
    const float B = Height(m_object->GetRect());
    const float r = info.ratio;
    const float windowHeight = m_host ? float(m_host->ParentHeight()) : 0;
    RectF s = BoxInView(info);
    float p = native_textboxview_getpan(m_view) + dy;
    if (dy <= 0) {
        if (p < 0) {
            // The box's top lies above the window. Both values are negative, so the larger one is
            // the shorter move: the page scrolls no further than it takes to show the top.
            if (s.top < 0) {
                // While this is false, checkCursorPosition hides the cursor handle and menu where
                // it would otherwise ask the host to scroll back to the caret.
                m_checkCursorOnScroll = false;
                m_pendingScroll = std::max(s.top / r, p);
                onRequestScroll(0, m_pendingScroll);
            }
            p = 0;
        }
        SetPan(p);
    } else if (p < H - B) {
        SetPan(p);
    } else if (B <= H) {
        SetPan(H - B);
        // Read again after the pan was set, then used to see how far the box's bottom hangs below
        // the window.
        s = BoxInView(info);
        if (s.bottom > windowHeight) {
            m_checkCursorOnScroll = false;
            m_pendingScroll = std::min(p - (H - B), (s.bottom - windowHeight) / r);
            onRequestScroll(0, m_pendingScroll);
        }
    } else {
        // The text is shorter than the box, so there is nothing to pan and the movement goes to
        // the page, limited to the part of the box still hidden below.
        SetPan(0);
        if (s.bottom > windowHeight) {
            m_checkCursorOnScroll = false;
            m_pendingScroll = std::min(dy, (s.bottom - windowHeight) / r);
            onRequestScroll(0, m_pendingScroll);
        }
    }
    if (float(Ceil(B)) < H) {
        // The pan moves the drawn text only: the tables stay, the bitmap is drawn again.
        List args;
        if (args.Construct()) {
            args.Add(&m_screenShortSide);
            native_textboxview_command(m_view, kCommandDisplayInfo, &args);
        }
        native_textboxview_update(m_view);
        if (m_host) m_host->ShowScrollBar();
        EnsureMeasured();
    }
}

bool TextBoxLayout::OnMouseWheel(bool control, int delta) {
    ControlCoordinateInfo info;
    if (!GetCoordinateInfo(&info)) return true;
    // The wheel's sign is reversed and the delta turned into box units: 120 at ratio 2 becomes
    // -60.
    const float d = -float(delta) / info.ratio;
    // What an earlier scroll left pending is added to this step once. The reset follows the call
    // because scrollTextbox may set the member again.
    if (m_pendingScroll != 0 || control) {
        scrollTextbox(m_pendingScroll + d);
        m_pendingScroll = 0;
    } else {
        scrollTextbox(d);
    }
    return true;
}

int TextBoxLayout::getLineFromIndex(int index) {
    EnsureMeasured();
    if (m_lineEnds.empty()) return 0;
    if (index < 0) return -1;
    for (int i = 0; i < m_lineCount; ++i)
        if (m_lineEnds[size_t(i)] >= index) return i;
    return 0;
}

int TextBoxLayout::getLineForVertical(float y) {
    EnsureMeasured();
    if (m_linePositions.empty()) return 0;
    for (int i = m_lineCount - 1; i >= 0; --i)
        if (m_linePositions[size_t(i)].y * m_tablesRatio <= y) return i;
    return 0;
}

// Answers the character under x, not the nearest caret place; getCursorIndex does that. The x is
// in view units, like the cells.
int TextBoxLayout::getOffsetForHorizontal(int line, float x) {
    EnsureMeasured();
    int length = 0;
    const unsigned short* text = Text(&length);
    if (!text || m_charRects.empty() || line < 0 || line >= m_lineCount) return 0;
    int first = std::clamp(m_lineStarts[size_t(line)], 0, length - 1);
    const int last = std::clamp(m_lineEnds[size_t(line)], 0, length - 1);
    // A line feed sits at the start of the line it opens and is not a character one can point at.
    if (text[first] == kLF || text[first] == kCR) ++first;
    for (int i = first; i <= last; ++i) {
        const RectF& c = m_charRects[size_t(i)];
        if (c.left <= x && x <= c.right) return SnapToCluster(i, false);
    }
    // In mixed-direction text the first unit need not be the leftmost, so the outer cells are
    // searched for. An x left of them takes the leftmost, and any other x outside the cells the
    // rightmost.
    int leftmost = last;
    int rightmost = last;
    for (int i = last; i >= first; --i) {
        if (m_charRects[size_t(i)].left < m_charRects[size_t(leftmost)].left) leftmost = i;
        if (m_charRects[size_t(i)].right > m_charRects[size_t(rightmost)].right) rightmost = i;
    }
    // The line holds nothing but its line break; the place after the break is the answer.
    if (first > last) return SnapToCluster(first, false);
    return SnapToCluster(x < m_charRects[size_t(leftmost)].left ? leftmost : rightmost, false);
}

// Turns a point on a line into a caret index, choosing the side of the character by the half that
// x falls in.
int TextBoxLayout::getCursorIndex(int line, float x) {
    EnsureMeasured();
    int length = 0;
    const unsigned short* text = Text(&length);
    if (!m_object || m_lineStarts.empty()) return 0;
    if (line >= m_lineCount) return SnapToCluster(m_lineEnds[size_t(m_lineCount - 1)], false);
    if (line < 0 || !text) return 0;
    const int start = m_lineStarts[size_t(line)];
    const int end = m_lineEnds[size_t(line)];
    if (start == end && m_noLineStart) return SnapToCluster(start + 1, true);
    int first = std::clamp(start, 0, length - 1);
    const int last = std::clamp(end, 0, length - 1);
    if (text[first] == kLF || text[first] == kCR) ++first;
    if (first > last) return SnapToCluster(first, false);
    // The position after c: the next cluster boundary past c, at most last + 1.
    auto stepPast = [&](int c) { return SnapToCluster(std::min(c + 1, last + 1), true); };
    for (int c = first; c <= last; ++c) {
        const RectF& cell = m_charRects[size_t(c)];
        if (!(cell.left <= x && x <= cell.right)) continue;
        const bool leftToRight = RunIsLeftToRight(c);
        const bool rightHalf = (cell.left + cell.right) / 2 <= x;
        // The right half is the far side of a left-to-right character but the near side of a
        // right-to-left one. For index 4 with a cell of 10..20, x 17 gives 5 left to right and 4
        // right to left; x 12 gives the reverse.
        if (rightHalf == leftToRight) return stepPast(c);
        return SnapToCluster(c, false);
    }
    int leftmost = last;
    int rightmost = last;
    for (int i = last; i >= first; --i) {
        if (m_charRects[size_t(i)].left < m_charRects[size_t(leftmost)].left) leftmost = i;
        if (m_charRects[size_t(i)].right > m_charRects[size_t(rightmost)].right) rightmost = i;
    }
    // Outside the cells the caret goes to the visual end of the line. At the right end that is
    // after a left-to-right character and before a right-to-left one; at the left end it is the
    // other way round.
    if (x >= m_charRects[size_t(leftmost)].left)
        return RunIsLeftToRight(rightmost) ? stepPast(rightmost) : SnapToCluster(rightmost, false);
    return RunIsLeftToRight(leftmost) ? SnapToCluster(leftmost, false) : stepPast(leftmost);
}

int TextBoxLayout::getCurrnetLineIndex(int index) {
    if (!m_view || !Layout()) return 0;
    const int lines = native_textboxview_getlinecount(m_view);
    for (int i = 0; i < lines; ++i)
        if (native_textboxview_getlineendindex(m_view, i) >= index - 1) return i;
    return 0;
}

// Looks at the line's first unit, since a line feed opens the line that follows it. Without text
// the answer is true.
bool TextBoxLayout::isLFIncluded(int line) {
    int length = 0;
    const unsigned short* text = Text(&length);
    if (!text) return true;
    if (!Layout()) return false;
    const int start = native_textboxview_getlinestartindex(m_view, line);
    return start >= 0 && start < length && text[start] == kLF;
}

// True when the index is the first unit of a line that began by wrapping. getCursorRect then draws
// the caret before that character rather than behind the last one of the line above. A line opened
// by a line break does not count.
bool TextBoxLayout::IsFrontPosition(int index) {
    EnsureMeasured();
    int length = 0;
    const unsigned short* text = Text(&length);
    if (!text || index <= 0 || index >= length) return false;
    for (int i = 0; i + 1 < m_lineCount; ++i)
        if (m_lineEnds[size_t(i)] + 1 == index) return text[index] != kLF && text[index] != kCR;
    return false;
}

// Stays within the index's line; *end is exclusive and either output may be null. In "ab cd",
// index 3 gives 3..5, while index 2, the space, gives the word before it, 0..2.
bool TextBoxLayout::findWord(int index, int* start, int* end) {
    int length = 0;
    const unsigned short* text = Text(&length);
    if (!text || index < 0 || index >= length) return false;
    EnsureMeasured();
    if (m_lineStarts.empty()) return false;
    const int line = std::max(0, getLineFromIndex(index));
    // The search starts from the whole line and narrows it, so a word without a space on one side
    // ends at the line's edge. Both ends are widened to whole clusters at the end.
    int wordStart = std::clamp(m_lineStarts[size_t(line)], 0, length);
    int wordEnd = std::clamp(m_lineEnds[size_t(line)] + 1, 0, length);
    for (int i = index - 1; i >= wordStart; --i) {
        if (IsBreakUnit(text[i])) {
            wordStart = i + 1;
            break;
        }
    }
    if (IsBreakUnit(text[index])) {
        wordEnd = index;
    } else {
        for (int i = index + 1; i < wordEnd; ++i) {
            if (text[i] == kSpace || text[i] == kTab) {
                wordEnd = i;
                break;
            }
        }
    }
    if (start) *start = SnapToCluster(wordStart, false);
    if (end) *end = SnapToCluster(wordEnd, true);
    return true;
}

// A direction span at the index outranks the direction of its line, and among several the last one
// listed wins. Left to right is the answer when nothing is known.
bool TextBoxLayout::isL2R(int index) {
    if (!m_object) return true;
    EnsureMeasured();
    if (m_lineStarts.empty()) return true;
    const int length = getTextLength();
    // Fetched after EnsureMeasured, because building the tables calls FindSpans too and would
    // replace this list.
    const List* spans = m_object->FindSpans(index, index);
    const int count = spans ? spans->GetCount() : 0;
    for (int i = count - 1; i >= 0; --i) {
        auto* span = static_cast<const ObjectTextBox::TextSpanInfo*>(spans->Get(i));
        if (!span || span->type != ObjectTextBox::SPAN_TYPE_TEXT_DIRECTION) continue;
        if (span->start > length || span->end > length) {
            ORVI_FAIL(kFail, E_INVALID_DATA, "isL2R: direction span past the text");
            break;
        }
        return span->value.number == 0;
    }
    const int line = getLineFromIndex(index);
    if (line < 0 || line >= m_lineCount) return true;
    return m_lineLeftToRight[size_t(line)] != 0;
}

// Prefers the direction the layout resolved for the character itself, so Latin letters inside a
// right-to-left line count as left to right. isL2R answers when there is no such entry.
bool TextBoxLayout::RunIsLeftToRight(int index) {
    EnsureMeasured();
    if (index >= 0 && size_t(index) < m_charLeftToRight.size())
        return m_charLeftToRight[size_t(index)] != 0;
    return isL2R(index);
}

bool TextBoxLayout::isItalicAttribute(int index) {
    if (!m_object) return false;
    const List* spans = m_object->FindSpans(index, index);
    const int count = spans ? spans->GetCount() : 0;
    for (int i = count - 1; i >= 0; --i) {
        auto* span = static_cast<const ObjectTextBox::TextSpanInfo*>(spans->Get(i));
        if (!span || span->type != ObjectTextBox::SPAN_TYPE_ITALIC) continue;
        // A caret takes the style of the character before it, so a span that starts right at the
        // index does not apply yet. At index 0 there is no character before, and an empty span has
        // no other place to apply.
        if (span->start == index && index != 0 && span->start != span->end) continue;
        // The spans are walked from the last, so a later span that turns italic off hides an
        // earlier one that turns it on.
        if (!span->value.flag) return false;
        if (span->start <= index && index <= span->end) return true;
    }
    return false;
}

// The point is compared with the cells as stored: in view units, with the gravity offset, and
// without the pan.
bool TextBoxLayout::checkSelectableArea(float x, float y) {
    EnsureMeasured();
    for (const RectF& c : m_charRects)
        if (c.left <= x && x <= c.right && c.top <= y && y <= c.bottom) return true;
    return false;
}

// The caret is in box units relative to the box and does not take the pan into account;
// checkCursorPosition subtracts it. An index inside a cluster moves back to its start.
Rect TextBoxLayout::getCursorRect(int index) {
    Rect caret{};
    if (!m_view) {
        ORVI_FAIL(kFail, E_INVALID_DATA, "getCursorRect: no text view");
        return caret;
    }
    if (!m_object) return caret;
    EnsureMeasured();
    const int length = getTextLength();
    index = SnapToCluster(index, false);
    // The cells are stored scaled, so they are divided by the ratio they were built with; 1 stands
    // in when no tables were built.
    const float ratio = m_tablesRatio > 0 ? m_tablesRatio : 1;
    auto cellOf = [&](int i) {
        RectF cell = m_charRects[size_t(i)];
        cell.left /= ratio;
        cell.top /= ratio;
        cell.right /= ratio;
        cell.bottom /= ratio;
        return cell;
    };
    auto caretAt = [&](float x, const RectF& cell) {
        return Rect{Trunc(x - 1), Trunc(cell.top), Trunc(x + 1), Trunc(cell.bottom)};
    };
    if (index < 1) {
        if (length > 0 && native_textboxview_getlinestartindex(m_view, 0) != -1 &&
            !m_charRects.empty()) {
            const RectF cell = cellOf(0);
            // The start of the text is the left edge of its first cell when that runs left to
            // right, else the right edge.
            return caretAt(RunIsLeftToRight(index) ? cell.left : cell.right, cell);
        }
        // No laid-out text: the caret comes from the attributes at the start.
        float size = SizeAt(m_object, 0, false);
        if (size == 0) size = m_object->GetFontSize();
        caret.top = Trunc(m_object->GetTopMargin());
        caret.bottom = caret.top + Trunc(size);
        caret.left = Trunc(m_object->GetLeftMargin());
        caret.right = caret.left + kCaretWidth;
        const List* paragraphs = m_object->GetParagraphs();
        const int count = paragraphs ? paragraphs->GetCount() : 0;
        for (int i = 0; i < count; ++i) {
            auto* p = static_cast<const ObjectTextBox::TextParagraphInfo*>(paragraphs->Get(i));
            if (!p) continue;
            if (p->type == ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING) {
                // A non-zero flag makes the spacing a factor, zero an absolute height. With top 5
                // and size 10, a factor of 1.5 puts the bottom at 20.
                if (p->value.flag != 0)
                    caret.bottom = Trunc(caret.top + double(caret.bottom - caret.top) * p->spacing);
                else
                    caret.bottom = caret.top + Trunc(p->spacing);
            } else if (p->type == ObjectTextBox::PARAGRAPH_TYPE_ALIGN) {
                const RectF box = m_object->GetRect();
                if (box.left == 0 && box.top == 0 && box.right == 0 && box.bottom == 0) {
                    ORVI_FAIL(kFail, E_INVALID_DATA, "getCursorRect: aligned in an empty box");
                    return caret;
                }
                if (p->value.flag == ObjectTextBox::ALIGN_CENTER) {
                    caret.left = caret.left + Trunc(Width(box) / 2);
                    caret.right = caret.left + kCaretWidth;
                } else if (p->value.flag == ObjectTextBox::ALIGN_RIGHT) {
                    caret.left = Trunc(Width(box) - m_object->GetRightMargin() - 4 - kCaretWidth);
                    caret.right = caret.left + kCaretWidth;
                }
            }
        }
        return caret;
    }
    if (m_charRects.empty() || m_lineStarts.empty()) return caret;
    const bool front = index < length && IsFrontPosition(index);
    const bool leftToRight = RunIsLeftToRight(index - 1);
    const RectF cell = cellOf(front ? index : index - 1);
    // Behind a left-to-right character is its right edge, before it the left; right to left swaps
    // them. Behind a left-to-right cell of 10..20 the caret spans 19..21.
    const bool leftEdge = front ? leftToRight : !leftToRight;
    return caretAt(leftEdge ? cell.left : cell.right, cell);
}

// Shrinks or grows the caret to the font size at start and keeps it near the baseline of a line
// with mixed sizes. For a line maximum of 40, a size of 20 and a bottom at 100, the bottom moves
// to 95 and the top to 95 - 26 = 69.
void TextBoxLayout::adjustCursorSize(Rect* caret, int start) {
    if (!caret || !m_object || !m_view || !Layout()) return;
    start = std::clamp(start, 0, getTextLength());
    const int lines = native_textboxview_getlinecount(m_view);
    int lineStart = 0;
    int lineEnd = 0;
    for (int i = 0; i < lines; ++i) {
        lineStart = native_textboxview_getlinestartindex(m_view, i);
        lineEnd = native_textboxview_getlineendindex(m_view, i);
        // lineEnd + 1 is included, so a caret behind the line's last character still finds that
        // line.
        if (lineStart <= start && start <= lineEnd + 1) break;
    }
    float lineMax = 0;
    ForEachSpan(m_object, lineStart, lineEnd, ObjectTextBox::SPAN_TYPE_FONT_SIZE,
                [&](const ObjectTextBox::TextSpanInfo& span) {
                    if (std::isfinite(span.value.size))
                        lineMax = std::max(lineMax, span.value.size);
                });
    // A size span that begins at the caret covers the next character, so it is left out except at
    // the start of the text.
    const float size = SizeAt(m_object, start, true);
    // Without a size of its own the caret keeps its character's laid-out height.
    if (size == 0) return;
    if (lineMax != 0) caret->bottom -= Trunc((lineMax - size) / 4);
    caret->top = caret->bottom - Trunc(size * 1.3f);
}

// One rectangle around the cells of the range, in view units and as seen on screen. The ends are
// widened to whole clusters; an empty or reversed range gives a zero rectangle.
RectF TextBoxLayout::getSelectionRect(int start, int end) {
    RectF result{};
    const int length = getTextLength();
    if (!m_object || length < 1) return result;
    start = SnapToCluster(start, false);
    end = SnapToCluster(end, true);
    if (!(start < end)) return result;
    EnsureMeasured();
    if (m_charRects.size() < size_t(end)) return result;
    result = m_charRects[size_t(start)];
    for (int i = start + 1; i < end; ++i) {
        const RectF& c = m_charRects[size_t(i)];
        result.left = std::min(result.left, c.left);
        result.top = std::min(result.top, c.top);
        result.right = std::max(result.right, c.right);
        result.bottom = std::max(result.bottom, c.bottom);
    }
    if (Width(result) > 0 || Height(result) > 0) {
        // The pan is held in box units and has to be scaled before it is taken off the scaled
        // cells.
        const float pan = native_textboxview_getpan(m_view) * m_tablesRatio;
        result.top -= pan;
        result.bottom -= pan;
    }
    return result;
}

// The bar's length is the visible share of the text and its top the panned share, in box units. A
// box 200 x 100 with text 400 high and pan 100 gives left 187, right 199, top 25 and bottom 50.
Rect TextBoxLayout::getScrollBarRect() {
    Rect bar{};
    if (!m_object || !m_view) return bar;
    const RectF rect = m_object->GetRect();
    const float w = Width(rect);
    const float h = Height(rect);
    const float textHeight = float(native_textboxview_getheight(m_view));
    // Without text there is nothing to scroll through.
    if (!(textHeight > 0)) return bar;
    const float pan = native_textboxview_getpan(m_view);
    bar.left = Trunc(w) - 13;
    bar.right = Trunc(w) - 1;
    bar.top = Trunc(pan / textHeight * h);
    bar.bottom = Trunc(h / textHeight * h + bar.top);
    return bar;
}

// First pans the text so that the caret is inside the box, then asks the host to scroll the page
// so that it is inside the frame. A box without focus or in view mode is left alone.
void TextBoxLayout::checkCursorPosition() {
    if (!m_object || !m_focused || m_viewMode || !m_view) return;
    ControlCoordinateInfo info;
    if (!GetCoordinateInfo(&info)) return;
    const RectF box = m_object->GetRect();
    const int position = SnapToCluster(m_object->GetCursorPos(), false);
    Rect caret = getCursorRect(position);
    if (caret.left == 0 && caret.top == 0 && caret.right == 0 && caret.bottom == 0) return;
    RectF cell{};
    native_textboxview_gettextrect(m_view, position, &cell);
    // Widened by the character at the caret, so that this character comes into view too.
    caret.right += Trunc(Width(cell) + 1);
    const float textHeight = float(native_textboxview_getheight(m_view));
    float pan = native_textboxview_getpan(m_view);
    const float m = std::min(m_object->GetTopMargin() + m_object->GetBottomMargin(), 0.0f);
    const float boxHeight = Height(box);
    if (textHeight <= boxHeight) {
        pan = 0;
    } else {
        // Pans no further than needed: up to the caret's top, or down until its bottom touches the
        // box. With a box of 100 and a caret at 120..140 the pan becomes 40; if the text ends at
        // 130, the check below takes it back to 30.
        if (pan > caret.top)
            pan = float(caret.top);
        else if (caret.bottom > boxHeight + pan)
            pan = caret.bottom - boxHeight;
        if (textHeight < boxHeight + m + pan) pan = textHeight - boxHeight - m;
    }
    if (pan < 0) pan = 0;
    SetPan(pan);
    const int line = getCurrnetLineIndex(position);
    if (line != m_lastLineIndex) {
        SetPan(pan);
        if (textHeight > std::ceil(boxHeight) && m_host) m_host->ShowScrollBar();
    }
    // From here on the caret is a page rectangle: the box's position is added and the pan taken
    // off.
    RectF pageCaret{float(caret.left) + box.left, float(caret.top) + box.top - pan,
                    float(caret.right) + box.left, float(caret.bottom) + box.top - pan};
    RectF viewCaret = pageCaret;
    info.ToView(&viewCaret);
    const RectF viewBox = BoxInView(info);
    if (m_pageWidth == 0 || m_pageHeight == 0) return;
    const double cx = (double(viewBox.left) + viewBox.right) / 2;
    const double cy = (double(viewBox.top) + viewBox.bottom) / 2;
    // The caret's four corners are turned about the box's centre, as the box is drawn, and the
    // surrounding upright rectangle is compared with the frame.
    const double a = double(m_object->GetRotation()) * M_PI / 180.0;
    const double xs[2] = {double(Trunc(viewCaret.left)), double(Trunc(viewCaret.right))};
    const double ys[2] = {double(Trunc(viewCaret.top)), double(Trunc(viewCaret.bottom))};
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (double x : xs) {
        for (double y : ys) {
            const double rx = cx + (x - cx) * std::cos(a) - (y - cy) * std::sin(a);
            const double ry = cy + (x - cx) * std::sin(a) + (y - cy) * std::cos(a);
            minX = std::min(minX, rx);
            maxX = std::max(maxX, rx);
            minY = std::min(minY, ry);
            maxY = std::max(maxY, ry);
        }
    }
    const double frameWidth = Trunc(Width(info.frame));
    const double frameHeight = Trunc(Height(info.frame));
    const double ratio = info.ratio;
    double dy = 0;
    double dx = 0;
    if (maxY > info.frame.bottom) {
        // The excess is turned back into page units with a little room added: at ratio 2, a caret
        // bottom at 640 in a frame 600 high gives 20 + 9 = 29.
        dy = (maxY - frameHeight) / ratio + 9;
    } else if (minY < 0 && maxY - minY < frameHeight) {
        dy = minY / ratio;
        if (pageCaret.top > 5) dy -= 9;
        if (m_pageHeight < maxY - dy) dy = 0;
    }
    if (maxX > info.frame.right) {
        dx = (maxX - frameWidth) / ratio;
        if (pageCaret.right < box.right - 5) dx += 5;
    } else if (minX < 0) {
        dx = minX / ratio;
        if (pageCaret.left > 35) dx -= 35;
    }
    if (dx != 0 || dy != 0) {
        if (m_checkCursorOnScroll)
            onRequestScroll(float(dx), float(dy));
        else if (m_host)
            m_host->HideCursorHandleAndMenu();
    }
    // Stored at the end, so the next call can tell whether the caret changed lines; the early
    // returns above leave the old value.
    m_lastLineIndex = line;
}

// Makes input fit the text model: CR and CR LF become one LF, tabs stay, other control characters
// go, and half a surrogate pair becomes U+FFFD. Four units "a", CR, LF, "b" turn into three. The
// result is not longer than the input, so the reserved space is enough.
std::u16string TextBoxLayout::CleanInput(const unsigned short* text, int length) {
    std::u16string out;
    if (!text || length <= 0) return out;
    out.reserve(size_t(length));
    for (int i = 0; i < length; ++i) {
        const char16_t unit = char16_t(text[i]);
        if (unit == kCR) {
            out.push_back(char16_t(kLF));
            if (i + 1 < length && text[i + 1] == kLF) ++i;
        } else if (unit == kLF || unit == kTab) {
            out.push_back(unit);
        } else if (unit < 0x20 || unit == 0x7F) {
            continue;
        } else if (U16_IS_LEAD(unit) && i + 1 < length && U16_IS_TRAIL(text[i + 1])) {
            out.push_back(unit);
            // The second half is consumed here, so the loop does not meet it again as a lone
            // surrogate.
            out.push_back(char16_t(text[++i]));
        } else if (U16_IS_SURROGATE(unit)) {
            out.push_back(u'\uFFFD');
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

// The longest prefix of at most room units that ends between clusters. For "e", an accent and "x",
// a room of 1 gives 0 and a room of 2 gives 2.
int TextBoxLayout::FitClusters(const std::u16string& text, int room) {
    const int length = int(text.size());
    if (room >= length) return length;
    if (room <= 0) return 0;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_CHARACTER, nullptr,
                                   reinterpret_cast<const UChar*>(text.data()), length, &status);
    int fit = 0;
    if (U_FAILURE(status) || !it) {
        fit = room;
        // room is below length here, so the unit at fit exists; a cut through a surrogate pair
        // steps back by one.
        if (U16_IS_LEAD(text[size_t(fit - 1)]) && U16_IS_TRAIL(text[size_t(fit)])) --fit;
    } else {
        // Asks for the last boundary before room + 1, which is the last one at or before room.
        const int32_t b = ubrk_preceding(it, room + 1);
        fit = b == UBRK_DONE ? 0 : std::min(int(b), room);
    }
    if (it) ubrk_close(it);
    return fit;
}

// Gives the copy a name string of its own where the span type owns one, so the copy outlives the
// object's span. The destination is written after the name was made and stays untouched on
// failure; its former name is not freed. The counterpart is FreeSpanCopy.
bool TextBoxLayout::CopySpan(ObjectTextBox::TextSpanInfo* destination,
                             const ObjectTextBox::TextSpanInfo* source) {
    if (!destination || !source) return false;
    ObjectTextBox::TextSpanInfo copy = *source;
    if (source->OwnsName() && source->value.name) {
        auto* name = new (std::nothrow) String;
        if (!name || !name->Construct(source->value.name)) {
            delete name;
            return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "TextBoxLayout: span name");
        }
        copy.value.name = name;
    } else if (source->OwnsName()) {
        copy.value.name = nullptr;
    }
    *destination = copy;
    return true;
}

// For spans filled by CopySpan. The name is nulled, so a second call does nothing.
void TextBoxLayout::FreeSpanCopy(ObjectTextBox::TextSpanInfo* span) {
    if (!span || !span->OwnsName()) return;
    delete span->value.name;
    span->value.name = nullptr;
}

// Takes the range out and inserts it at the target, which is an index into the text before the
// removal. In "abcdef", moving 2..4 to 6 gives "abefcd" and moving it to 0 gives "cdabef".
bool TextBoxLayout::MoveText(int start, int end, int target) {
    const int length = getTextLength();
    if (!m_object || start < 0 || end > length || start >= end || target < 0 || target > length)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "MoveText: %d..%d to %d in %d", start, end, target,
                         length);
    start = SnapToCluster(start, false);
    end = SnapToCluster(end, true);
    target = SnapToCluster(target, false);
    // Tested after the snapping, which may have widened the range over the target. Either edge of
    // the range counts as inside, since the text would stay where it is.
    if (start <= target && target <= end)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "MoveText: %d inside %d..%d", target, start, end);
    const std::u16string moved = GetText(false).substr(size_t(start), size_t(end - start));
    String part;
    if (!part.Construct(reinterpret_cast<const unsigned short*>(moved.data()), int(moved.size())))
        return false;
    // The spans over the range, as copies: the removal shortens or drops the object's own.
    std::vector<ObjectTextBox::TextSpanInfo> spans;
    if (const List* found = m_object->FindSpans(start, end)) {
        for (int i = 0; i < found->GetCount(); ++i) {
            auto* span = static_cast<const ObjectTextBox::TextSpanInfo*>(found->Get(i));
            // Spans that merely touch the range at an edge do not travel with it.
            if (!span || span->end <= start || span->start >= end) continue;
            ObjectTextBox::TextSpanInfo copy;
            if (!CopySpan(&copy, span)) {
                for (auto& s : spans) FreeSpanCopy(&s);
                return false;
            }
            spans.push_back(copy);
        }
    }
    const int count = end - start;
    // A target behind the range slides left by the removed length: 6 becomes 4 in the example
    // above.
    const int at = target < start ? target : target - count;
    bool done = m_object->RemoveText(start, count);
    if (done && !m_object->InsertText(&part, at)) {
        // Put the range back where it was rather than lose it.
        m_object->InsertText(&part, start);
        done = false;
    }
    if (done) {
        for (auto& span : spans) {
            // The copy is clipped to the range and shifted with it. A span 0..3 over a range 2..4
            // that lands at 4 becomes 4..5.
            span.start = uint16_t(std::max(int(span.start), start) - start + at);
            span.end = uint16_t(std::min(int(span.end), end) - start + at);
            m_object->AppendSpan(&span);
        }
    }
    for (auto& span : spans) FreeSpanCopy(&span);
    // Runs after a failure as well, because the object's text may have been changed on the way.
    SyncBuffer();
    if (!done) return false;
    m_object->SetCursorPos(at);
    m_editable.SetSelection(at, at + count);
    return true;
}

// Has to follow each change of the object's text: it renews the buffer's copy and the cluster
// marks and drops the layout. The selection is clamped at the end because the text may have become
// shorter than it.
void TextBoxLayout::SyncBuffer() {
    int length = 0;
    const unsigned short* text = Text(&length);
    String copy;
    if (text && copy.Construct(text, length)) {
        m_editable.SetText(&copy);
    } else {
        m_editable.Clear();
    }
    MarkTextChanged();
    BuildClusters();
    const int start = std::clamp(m_editable.GetSelectionStart(), 0, length);
    const int end = std::clamp(m_editable.GetSelectionEnd(), 0, length);
    m_editable.SetSelection(start, end);
}

// A selection may run backward, with its start behind its end; editing wants the two in order.
void TextBoxLayout::GetSelection(int* min, int* max) const {
    *min = std::min(m_editable.GetSelectionStart(), m_editable.GetSelectionEnd());
    *max = std::max(m_editable.GetSelectionStart(), m_editable.GetSelectionEnd());
}

// Steps back over a whole cluster: from behind "e" with its accent, index 2, it goes to 0.
// NextBoundary does the same forward.
int TextBoxLayout::PreviousBoundary(int index) {
    if (index <= 0) return 0;
    return SnapToCluster(index - 1, false);
}

int TextBoxLayout::NextBoundary(int index) {
    const int length = getTextLength();
    if (index >= length) return length;
    return SnapToCluster(index + 1, true);
}

// Insert, removal and replacement meet here, so that the buffer is synchronised after each. The
// caller passes a range that lies within the text and on cluster boundaries. Replacing nothing by
// nothing counts as done.
bool TextBoxLayout::ReplaceRange(int start, int count, const std::u16string& text) {
    if (!m_object) return false;
    String part;
    if (!part.Construct(reinterpret_cast<const unsigned short*>(text.data()), int(text.size())))
        return false;
    const String* current = m_object->GetText();
    bool done = false;
    if (count == 0) {
        done = text.empty() || m_object->InsertText(&part, start);
    } else if (text.empty()) {
        done = m_object->RemoveText(start, count);
    } else {
        done = current && m_object->ReplaceTextW(&part, start, count);
    }
    SyncBuffer();
    return done;
}

bool TextBoxLayout::SetText(const unsigned short* text, int length) {
    if (!m_object) return false;
    std::u16string clean = CleanInput(text, length);
    // Trimmed after the cleaning, since joined line breaks and dropped controls no longer take up
    // room.
    clean.resize(size_t(FitClusters(clean, m_textLimit)));
    const int old = getTextLength();
    if (!ReplaceRange(0, old, clean)) return false;
    const int end = getTextLength();
    m_object->SetCursorPos(end);
    // Set after ReplaceRange, whose synchronisation keeps the old selection where it still fits.
    m_editable.SetSelection(end);
    return true;
}

// Puts the input in place of the selection, or at the caret when there is none, and returns the
// units added. What does not fit is cut off at a cluster boundary.
int TextBoxLayout::AppendText(const unsigned short* text, int length) {
    if (!m_object) return 0;
    int min = 0, max = 0;
    GetSelection(&min, &max);
    min = SnapToCluster(min, false);
    max = SnapToCluster(max, true);
    const int textLength = getTextLength();
    std::u16string clean = CleanInput(text, length);
    // The selected units will go, so they count as free: a limit of 10 with 9 units in the box and
    // 3 of them selected leaves room for 4.
    const int room = m_textLimit - (textLength - (max - min));
    clean.resize(size_t(FitClusters(clean, room)));
    if (clean.empty()) {
        if (length > 0 && room <= 0)
            ORVI_FAIL(kFail, E_OUT_OF_RANGE, "TextBoxLayout: the box holds %d units already",
                      textLength);
        return 0;
    }
    if (!ReplaceRange(min, max - min, clean)) return 0;
    // Measured from the object's text, not from the input, so the caret follows what the object
    // really took.
    const int inserted = getTextLength() - (textLength - (max - min));
    const int caret = std::clamp(min + inserted, 0, getTextLength());
    m_object->SetCursorPos(caret);
    m_editable.SetSelection(caret);
    return inserted;
}

// Removes the selection, or the cluster before the caret when nothing is selected. False at the
// start of the text, where there is nothing to remove.
bool TextBoxLayout::RemoveText() {
    if (!m_object) return false;
    int min = 0, max = 0;
    GetSelection(&min, &max);
    min = SnapToCluster(min, false);
    max = SnapToCluster(max, true);
    if (min == max) {
        if (min == 0) return false;
        min = PreviousBoundary(min);
    }
    if (!ReplaceRange(min, max - min, std::u16string())) return false;
    m_object->SetCursorPos(min);
    m_editable.SetSelection(min);
    return true;
}

// As RemoveText, but an empty selection takes the cluster after the caret, and the end of the text
// answers false.
bool TextBoxLayout::RemoveForward() {
    if (!m_object) return false;
    int min = 0, max = 0;
    GetSelection(&min, &max);
    min = SnapToCluster(min, false);
    max = SnapToCluster(max, true);
    if (min == max) {
        if (min >= getTextLength()) return false;
        max = NextBoundary(min);
    }
    if (!ReplaceRange(min, max - min, std::u16string())) return false;
    m_object->SetCursorPos(min);
    m_editable.SetSelection(min);
    return true;
}

// Returns a copy, so it stays good across edits; MoveText depends on that. With selectedOnly and
// no selection it is empty.
std::u16string TextBoxLayout::GetText(bool selectedOnly) const {
    int length = 0;
    const unsigned short* text = Text(&length);
    if (!text) return std::u16string();
    int min = 0, max = length;
    if (selectedOnly) GetSelection(&min, &max);
    min = std::clamp(min, 0, length);
    max = std::clamp(max, min, length);
    return std::u16string(reinterpret_cast<const char16_t*>(text) + min, size_t(max - min));
}

bool TextBoxLayout::SetTextLimit(int limit) {
    if (limit < 0) return ORVI_FAIL(kFail, E_INVALID_ARG, "TextBoxLayout: limit %d", limit);
    // TEXT_INPUT_LIMITED is the highest limit; a larger one is lowered to it without an error.
    m_textLimit = std::min(limit, int(TEXT_INPUT_LIMITED));
    const int length = getTextLength();
    if (!m_object || length <= m_textLimit) return true;
    // Cuts before the cluster that crosses the limit, so the remaining text may be slightly
    // shorter than the limit.
    const int cut = SnapToCluster(m_textLimit, false);
    return ReplaceRange(cut, length - cut, std::u16string());
}

bool TextBoxLayout::SetSelection(int position) {
    return SetSelection(position, position);
}

// Positions outside the text are refused rather than clamped. The end moves away from the start
// when it falls inside a cluster, so that cluster is selected whole. The object's cursor follows
// the start.
bool TextBoxLayout::SetSelection(int start, int end) {
    const int length = getTextLength();
    if (start < 0 || end < 0 || start > length || end > length)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "TextBoxLayout: selection %d..%d outside %d", start,
                         end, length);
    start = SnapToCluster(start, false);
    end = start == end ? start : SnapToCluster(end, end > start);
    m_editable.SetSelection(start, end);
    if (m_object) m_object->SetCursorPos(start);
    return true;
}

// Collects the attributes of a range for display. Fields without a matching span keep what the
// caller put there. Differing values show as size 0, colour 0xFFFFFF or an empty font name.
void TextBoxLayout::GetSettingInfo(int start, int end, OrviSettingTextInfo* info) {
    if (!info || !m_object) return;
    const int length = getTextLength();
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    if (start > end) std::swap(start, end);
    bool haveSize = false, haveColor = false, haveBackground = false, haveFont = false;
    const List* spans = m_object->FindSpans(start, end);
    const int count = spans ? spans->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        auto* span = static_cast<const ObjectTextBox::TextSpanInfo*>(spans->Get(i));
        if (!span) continue;
        // A span that only grows at its end and starts at the range's end lies after it.
        if (span->intervalType == 3 && span->start == end) continue;
        // Bold, italic and underline are reported when a single span covers the whole range, so a
        // partly bold selection does not count as bold.
        const bool covers = span->start <= start && span->end >= end;
        switch (span->type) {
            case ObjectTextBox::SPAN_TYPE_FONT_SIZE:
                if (!haveSize) {
                    info->size = span->value.size;
                    haveSize = true;
                } else if (info->size != span->value.size) {
                    info->size = 0;
                }
                break;
            case ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR:
            case ObjectTextBox::SPAN_TYPE_BACKGROUND_COLOR: {
                const bool foreground = span->type == ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR;
                int32_t& value = foreground ? info->color : info->backgroundColor;
                bool& have = foreground ? haveColor : haveBackground;
                if (!have) {
                    value = int32_t(span->value.color);
                    have = true;
                } else if (value != int32_t(span->value.color)) {
                    value = 0xFFFFFF;
                }
                break;
            }
            case ObjectTextBox::SPAN_TYPE_FONT_NAME:
                if (!info->font || !span->value.name) break;
                if (!haveFont) {
                    info->font->Set(span->value.name);
                    haveFont = true;
                } else if (info->font->GetLength() != span->value.name->GetLength() ||
                           !std::equal(info->font->GetPointer(),
                                       info->font->GetPointer() + info->font->GetLength(),
                                       span->value.name->GetPointer())) {
                    info->font->Clear();
                }
                break;
            case ObjectTextBox::SPAN_TYPE_BOLD:
                if (span->value.flag && covers) info->style |= OrviSettingTextInfo::STYLE_BOLD;
                break;
            case ObjectTextBox::SPAN_TYPE_ITALIC:
                if (span->value.flag && covers) info->style |= OrviSettingTextInfo::STYLE_ITALIC;
                break;
            case ObjectTextBox::SPAN_TYPE_UNDERLINE:
                if (span->value.flag && covers) info->style |= OrviSettingTextInfo::STYLE_UNDERLINE;
                break;
            case ObjectTextBox::SPAN_TYPE_TEXT_DIRECTION:
                info->direction = span->value.number;
                break;
            default:
                break;
        }
    }
    // Paragraph settings are those of the whole box, whatever the range; a later entry of a kind
    // overrides an earlier one.
    const List* paragraphs = m_object->GetParagraphs();
    const int paragraphCount = paragraphs ? paragraphs->GetCount() : 0;
    for (int i = 0; i < paragraphCount; ++i) {
        auto* p = static_cast<const ObjectTextBox::TextParagraphInfo*>(paragraphs->Get(i));
        if (!p) continue;
        if (p->type == ObjectTextBox::PARAGRAPH_TYPE_ALIGN) {
            info->align = p->value.flag;
        } else if (p->type == ObjectTextBox::PARAGRAPH_TYPE_INDENT) {
            info->indent = p->value.number;
        } else if (p->type == ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING) {
            info->lineSpacingType = p->value.flag;
            info->lineSpacing = p->spacing;
        }
    }
}

// Works on a local copy, so out and in may be the same rectangle. A null argument leaves out
// unchanged.
void TextBoxLayout::relativeCoordinate(RectF* out, const RectF* in,
                                       const ControlCoordinateInfo* info) {
    if (!out || !in || !info) return;
    RectF r = *in;
    info->ToView(&r);
    *out = r;
}

void TextBoxLayout::relativeCoordinate(Rect* out, const Rect* in,
                                       const ControlCoordinateInfo* info) {
    if (!out || !in || !info) return;
    RectF r{float(in->left), float(in->top), float(in->right), float(in->bottom)};
    info->ToView(&r);
    *out = Rect{Trunc(r.left), Trunc(r.top), Trunc(r.right), Trunc(r.bottom)};
}

// The inverse direction: view units back to the object's units.
void TextBoxLayout::absoluteCoordinate(RectF* out, const RectF* in,
                                       const ControlCoordinateInfo* info) {
    if (!out || !in || !info) return;
    RectF r = *in;
    info->ToCanvas(&r);
    *out = r;
}

// With y growing downward, positive degrees turn clockwise on screen: (10, 0) about the origin by
// 90 gives (0, 10). The sums run in double and are narrowed at the end.
PointF TextBoxLayout::GetRotatePoint(float x, float y, float cx, float cy, double degrees) {
    const double a = degrees * M_PI / 180.0;
    const double dx = double(x) - cx;
    const double dy = double(y) - cy;
    return PointF{float(cx + dx * std::cos(a) - dy * std::sin(a)),
                  float(cy + dx * std::sin(a) + dy * std::cos(a))};
}

// Adds the pan and turns the point about the box's centre in view units. Without an object or
// coordinates the panned point is returned unturned.
PointF TextBoxLayout::getAbsolutePoint(float x, float y) {
    const float pan = m_view ? native_textboxview_getpan(m_view) : 0;
    const PointF point{float(Trunc(x)), float(Trunc(double(y) + pan))};
    ControlCoordinateInfo info;
    if (!m_object || !GetCoordinateInfo(&info)) return point;
    const RectF box = BoxInView(info);
    return GetRotatePoint(point.x, point.y, (box.left + box.right) / 2, (box.top + box.bottom) / 2,
                          m_object->GetRotation());
}

// Here the centre is that of the object's own rectangle, in box units, and the pan plays no part.
PointF TextBoxLayout::getRelativePoint(float x, float y) {
    if (!m_object) return PointF{};
    const RectF r = m_object->GetRect();
    return GetRotatePoint(float(Trunc(x)), float(Trunc(y)), (r.left + r.right) / 2,
                          (r.top + r.bottom) / 2, m_object->GetRotation());
}

// Turns the point by the negative angle, which undoes the rotation of a box. At 0 degrees it
// returns early and the point keeps its exact value.
void TextBoxLayout::setSelectPoint(PointF* point, const RectF& rect, float degrees) {
    if (!point || degrees == 0) return;
    *point = GetRotatePoint(point->x, point->y, (rect.left + rect.right) / 2,
                            (rect.top + rect.bottom) / 2, -double(degrees));
}

// A page smaller than the frame is centred in it, so the empty strip before it is taken off. A
// frame 1000 wide with a page 600 wide moves x by -200.
void TextBoxLayout::setVariableForOnUpdatePostion(PointF* point) {
    ControlCoordinateInfo info;
    if (!point) return;
    GetCoordinateInfo(&info);
    const float frameWidth = Width(info.frame);
    const float frameHeight = Height(info.frame);
    const float pageWidth = float(Trunc(double(m_pageWidth) * info.ratio));
    const float pageHeight = float(Trunc(double(m_pageHeight) * info.ratio));
    if (frameWidth > pageWidth) point->x -= (frameWidth - pageWidth) / 2;
    if (frameHeight > pageHeight) point->y -= (frameHeight - pageHeight) / 2;
}

// The upright rectangle around the turned one, with the same centre. A 100 x 40 rectangle at the
// origin turned by 90 degrees gives 30..70 across and -30..70 down.
RectF TextBoxLayout::getRectSizeFromRotatedRect(const RectF& rect, float degrees) {
    const float cx = (rect.left + rect.right) / 2;
    const float cy = (rect.top + rect.bottom) / 2;
    const PointF corners[4] = {GetRotatePoint(rect.left, rect.top, cx, cy, degrees),
                               GetRotatePoint(rect.right, rect.top, cx, cy, degrees),
                               GetRotatePoint(rect.left, rect.bottom, cx, cy, degrees),
                               GetRotatePoint(rect.right, rect.bottom, cx, cy, degrees)};
    RectF bounds{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const PointF& c : corners) {
        bounds.left = std::min(bounds.left, c.x);
        bounds.top = std::min(bounds.top, c.y);
        bounds.right = std::max(bounds.right, c.x);
        bounds.bottom = std::max(bounds.bottom, c.y);
    }
    return bounds;
}

void TextBoxLayout::applyScaledRect(Rect* rect, float ratio) {
    if (!rect) return;
    const double width = double(rect->right) - rect->left;
    const double height = double(rect->bottom) - rect->top;
    rect->right = Trunc(std::lround(rect->left + width * ratio));
    rect->bottom = Trunc(std::lround(rect->top + height * ratio));
}

void TextBoxLayout::applyScaledRect(RectF* rect, float ratio) {
    if (!rect) return;
    rect->right = rect->left + Width(*rect) * ratio;
    rect->bottom = rect->top + Height(*rect) * ratio;
}

// The result is 0 on each path; the effect is the refit, which is done while the caret's bottom
// lies within the page height.
float TextBoxLayout::checkForVerticalScroll() {
    ControlCoordinateInfo info;
    if (!m_object || !GetCoordinateInfo(&info)) return 0;
    const Rect caret = getCursorRect(m_object->GetCursorPos());
    if (caret.bottom <= m_pageHeight) fit(true);
    return 0;
}

// Joins the four bytes with the first as the lowest, whatever the machine's byte order: 0x11,
// 0x22, 0x33, 0x44 give 0x44332211. No bitmap or a point outside it gives 0, which a transparent
// pixel gives too.
uint32_t TextBoxLayout::getPixel(int x, int y) const {
    if (!m_bitmap || x < 0 || y < 0 || x >= m_bitmap->GetWidth() || y >= m_bitmap->GetHeight())
        return 0;
    const uint8_t* row = m_bitmap->GetBuffer() + size_t(y) * size_t(m_bitmap->GetRowBytes());
    const uint8_t* p = row + size_t(x) * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

#ifdef ORVI_TEXTBOX_LAYOUT_COUNTER
int TextBoxLayout::LayoutCount() {
    return g_layoutCount;
}
#endif

}  // namespace Orvi
