#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Editable/Editable.h"
#include "orvi/Geometry.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlGeometry.h"

namespace Orvi {

class Bitmap;
class OrviSettingTextInfo;
class TextView;

// The window-free half of the text box editor: owns the text view that lays the edited object's
// text out and renders it into the box's bitmap, and keeps the measure tables copied from that
// layout (one entry per line, one rectangle per character), from which caret, selection, hit
// tests and scrolling are answered without asking the layout again. The text is laid out only
// when the text, its attributes or the box width changed (MarkTextChanged, or a new width), never
// for a query or a paint.
//
// Spaces: page units (the object's rectangle), box units (page units from the box's top-left
// corner; the text view's vertical pan is in them) and view pixels (the canvas window, through
// the host's ControlCoordinateInfo). Character rectangles of the tables are box units times the
// zoom ratio, with the gravity offset the drawing applies, so a caret stands where its character
// is drawn.
//
// Positions from outside (a stored cursor, a selection) are clamped to the text, and every
// caret and hit-test answer lies on a grapheme cluster boundary. UI thread only.
class TextBoxLayout {
public:
    // What the layout asks of the window that holds it. The defaults do nothing.
    class Host {
    public:
        virtual ~Host() = default;
        // Fills the page-to-view geometry; left untouched, the defaults (ratio 1) hold.
        virtual void RequestCoordinateInfo(ControlCoordinateInfo*) {}
        // The canvas should scroll by (dx, dy) page units; the object changed.
        virtual void RequestScroll(float, float) {}
        virtual void ObjectChanged(bool) {}
        virtual void ShowScrollBar() {}
        // The caret left the frame while the canvas may not follow it.
        virtual void HideCursorHandleAndMenu() {}
        // The canvas window's size in view pixels.
        virtual int ParentHeight() { return 0; }
        // A new bitmap was made: the whole canvas window should repaint.
        virtual void InvalidateParent() {}
    };

    // Bitmaps are refused past this many pixels a side.
    static constexpr int MAX_BITMAP_SIDE = 8192;

    TextBoxLayout(Host* host, float pageWidth, float pageHeight);
    ~TextBoxLayout();
    TextBoxLayout(const TextBoxLayout&) = delete;
    TextBoxLayout& operator=(const TextBoxLayout&) = delete;

    // Makes the text view and hands it the shorter screen side; false with the view's error.
    bool Construct(int screenShortSide);
    TextView* GetView() const { return m_view; }
    // Frees the bitmap and the text view (close of the window).
    void Finalize();

    // Binds the object (null unbinds): the buffer takes its text, the selection its cursor
    // (clamped to the text), and the text is laid out again before the next query.
    void SetObject(ObjectTextBox* object);
    ObjectTextBox* GetObject() const { return m_object; }
    Editable& GetEditable() { return m_editable; }

    void SetMargin(int left, int top, int right, int bottom);
    void SetFocused(bool focused) { m_focused = focused; }
    bool IsFocused() const { return m_focused; }
    void SetViewMode(bool enabled) { m_viewMode = enabled; }
    void SetCheckCursorOnScroll(bool check) { m_checkCursorOnScroll = check; }
    bool GetCheckCursorOnScroll() const { return m_checkCursorOnScroll; }
    float GetPendingScroll() const { return m_pendingScroll; }
    float GetPageWidth() const { return m_pageWidth; }
    float GetPageHeight() const { return m_pageHeight; }

    // The text, its spans or paragraphs changed: lay out again before the next answer.
    void MarkTextChanged();
    bool IsMeasureDirty() const { return !m_tablesValid; }

    // A fresh geometry from the host; false (and the defaults) when the answer cannot convert
    // (ratio 0 or not finite): no coordinate information.
    bool GetCoordinateInfo(ControlCoordinateInfo* info);
    // The object's rectangle in view pixels.
    RectF BoxInView(const ControlCoordinateInfo& info) const;

    // Measure tables. measureText lays the text out again and rebuilds them.
    void measureText();
    void initMeasureInfo();
    // Rebuilds the tables only when stale (text, width, zoom or gravity offset changed).
    void EnsureMeasured();
    int GetLineCount() const { return m_lineCount; }
    const std::vector<RectF>& GetCharRects() const { return m_charRects; }
    const std::vector<PointF>& GetLinePositions() const { return m_linePositions; }
    const std::vector<int>& GetLineStarts() const { return m_lineStarts; }
    const std::vector<int>& GetLineEnds() const { return m_lineEnds; }
    // The zoom ratio the tables were built with.
    float GetTablesRatio() const { return m_tablesRatio > 0 ? m_tablesRatio : 1; }

    // Sizing.
    bool fit(bool adjust);
    Bitmap* GetBitmap() const { return m_bitmap; }
    float getMaximumWidth();
    float getMaximumHeight();
    int getDefaultWidth();
    int getDefaultHeight();
    void adjustTextBox();
    void resize(float width, float height);
    bool checkForHorizontalScroll();

    // Scrolling.
    void scrollTextbox(float dy);
    // delta in wheel units (120 a notch); control: the Control key alone is held.
    bool OnMouseWheel(bool control, int delta);
    void onRequestScroll(float dx, float dy);

    // Hit tests.
    int getLineFromIndex(int index);
    int getLineForVertical(float y);
    int getOffsetForHorizontal(int line, float x);
    int getCursorIndex(int line, float x);
    int getCurrnetLineIndex(int index);
    bool isLFIncluded(int line);
    bool IsFrontPosition(int index);
    bool findWord(int index, int* start, int* end);
    bool isL2R(int index);
    // The direction the layout gave the character at index (its bidi run), which is where a tap
    // on it puts the caret; isL2R (the box's direction setting) without a layout of it.
    bool RunIsLeftToRight(int index);
    bool isItalicAttribute(int index);
    bool checkSelectableArea(float x, float y);

    // Coordinates. A rectangle in page units to view pixels and back with the geometry; the
    // integer form rounds toward zero. Nothing when a pointer is null.
    static void relativeCoordinate(RectF* out, const RectF* in, const ControlCoordinateInfo* info);
    static void relativeCoordinate(Rect* out, const Rect* in, const ControlCoordinateInfo* info);
    static void absoluteCoordinate(RectF* out, const RectF* in, const ControlCoordinateInfo* info);
    // (x, y) turned by degrees (clockwise on screen) about (cx, cy).
    static PointF GetRotatePoint(float x, float y, float cx, float cy, double degrees);
    // A point of the view (its y on the text, below the pan) turned with the object about the
    // box's centre in view pixels; unturned without an object or geometry.
    PointF getAbsolutePoint(float x, float y);
    // (x, y), whole, turned with the object about the centre of its page rectangle; (0, 0)
    // without an object.
    PointF getRelativePoint(float x, float y);
    // Turns the point back by degrees about the rectangle's centre; nothing for 0.
    static void setSelectPoint(PointF* point, const RectF& rect, float degrees);
    // Moves a point of a frame wider or taller than the page onto the centred page.
    void setVariableForOnUpdatePostion(PointF* point);
    // The bounding box of the rectangle turned by degrees about its centre.
    static RectF getRectSizeFromRotatedRect(const RectF& rect, float degrees);
    // Width and height times the ratio about the top-left corner (the integer form rounds each
    // edge to the nearest).
    static void applyScaledRect(Rect* rect, float ratio);
    static void applyScaledRect(RectF* rect, float ratio);
    // Always 0: refits the box while its caret stays above the page's bottom.
    float checkForVerticalScroll();

    // Caret, selection and scroll geometry (box units unless said).
    Rect getCursorRect(int index);
    void adjustCursorSize(Rect* caret, int start);
    // View pixels relative to the box, moved up by the text pan.
    RectF getSelectionRect(int start, int end);
    // The gravity offset in view pixels.
    float getDeltaY(int gravity);
    Rect getScrollBarRect();
    void checkCursorPosition();
    int getTextLength() const;

    // The text attributes over [start, end] (either order, clamped to the text): a size, colour or
    // font the range does not share is 0, 0xFFFFFF or empty; a style bit is set when one span
    // covers the whole range; paragraph records give alignment, indent and spacing.
    void GetSettingInfo(int start, int end, OrviSettingTextInfo* info);

    // Editing. Each edit changes the object first and the buffer then takes the object's text,
    // so a refused edit leaves both as they were. Text from outside is cleaned first (CleanInput)
    // and cut to the limit on a cluster boundary.
    static constexpr int TEXT_INPUT_LIMITED = 5000;
    // CR LF and CR become LF; NUL and the other controls but tab and LF are dropped; a lone
    // surrogate becomes U+FFFD.
    static std::u16string CleanInput(const unsigned short* text, int length);
    // The buffer takes the object's text (after an edit made on the object) and the text is laid
    // out again before the next query; the selection is clamped to the text.
    void SyncBuffer();
    // The whole text becomes the text, cut to the limit; the caret goes after it.
    bool SetText(const unsigned short* text, int length);
    // Puts the text in place of the selection, as much of it as the limit leaves room for (whole
    // clusters); the caret goes after it. The units inserted; 0 with E_OUT_OF_RANGE when none fit.
    int AppendText(const unsigned short* text, int length);
    // Removes the selection, or the cluster before the caret; the caret goes to where it was.
    // False when there was nothing to remove.
    bool RemoveText();
    // Removes the selection, or the cluster after the caret. False at the end of the text with
    // nothing selected.
    bool RemoveForward();
    // The whole text, or only the selection's.
    std::u16string GetText(bool selectedOnly) const;
    // Negative limits are refused (E_INVALID_ARG); past 5,000 the limit is 5,000. A longer text is
    // cut at the last cluster boundary within the limit.
    bool SetTextLimit(int limit);
    int GetTextLimit() const { return m_textLimit; }
    // The caret (a collapsed selection) or a range; positions outside the text are refused
    // (E_INVALID_ARG) and inside a cluster move to its start. The object's cursor follows the
    // first position.
    bool SetSelection(int position);
    bool SetSelection(int start, int end);
    void GetSelection(int* min, int* max) const;
    // The cluster boundary before / after the position (the position itself at the text's ends).
    int PreviousBoundary(int index);
    int NextBoundary(int index);
    // How many leading units of the text are whole clusters within room units.
    static int FitClusters(const std::u16string& text, int room);
    // Moves the units [start, end) to target, a position of the text outside the range, with the
    // spans over them: the range is taken out and put back at its new place, so the text keeps
    // its length (a full box moves as well as an empty one). Ends inside a cluster move to its
    // bounds. The moved text ends selected; false (E_INVALID_ARG) and nothing changed for a
    // range or target outside the text or a target inside the range.
    bool MoveText(int start, int end, int target);
    // A copy of the span record with its own copy of an owned name; false for a null record, or
    // with E_OUT_OF_MEMORY when the name cannot be copied. FreeSpanCopy frees that name.
    static bool CopySpan(ObjectTextBox::TextSpanInfo* destination,
                         const ObjectTextBox::TextSpanInfo* source);
    static void FreeSpanCopy(ObjectTextBox::TextSpanInfo* span);

    // The ARGB value of the bitmap at (x, y); 0 outside it or without one.
    uint32_t getPixel(int x, int y) const;

    // The nearest cluster boundary at or before (forward: at or after) index, within the text.
    int SnapToCluster(int index, bool forward);

    // How many times the text was laid out in this process (test builds only).
#ifdef ORVI_TEXTBOX_LAYOUT_COUNTER
    static int LayoutCount();
#endif

private:
    bool Layout();
    void BuildTables(const ControlCoordinateInfo& info, float offset);
    // The gravity offset in box units, from the current layout.
    float GravityOffset(const ControlCoordinateInfo& info);
    void BuildClusters();
    const unsigned short* Text(int* length) const;
    void SetPan(float pan);
    void RequestScrollFor(float dy);

    bool ReplaceRange(int start, int count, const std::u16string& text);

    Host* m_host;
    int m_textLimit = TEXT_INPUT_LIMITED;
    float m_pageWidth;
    float m_pageHeight;
    int m_marginLeft = 0;
    int m_marginRight = 0;
    int m_marginTop = 0;
    int m_marginBottom = 0;

    TextView* m_view = nullptr;
    Bitmap* m_bitmap = nullptr;
    ObjectTextBox* m_object = nullptr;  // the page's
    Editable m_editable;
    int m_screenShortSide = 0;

    bool m_focused = false;
    bool m_viewMode = false;
    bool m_checkCursorOnScroll = true;
    float m_pendingScroll = 0;
    int m_lastLineIndex = 0;
    int m_lastMaximumWidth = 0;

    // The layout: valid for m_layoutWidth until the text changes.
    bool m_layoutValid = false;
    int m_layoutWidth = 0;
    // The tables: valid for the layout, ratio and offset they were built with.
    bool m_tablesValid = false;
    float m_tablesRatio = 0;
    float m_tablesOffset = 0;
    int m_lineCount = 0;
    std::vector<PointF> m_linePositions;
    std::vector<int> m_lineStarts;
    std::vector<int> m_lineEnds;
    std::vector<uint8_t> m_lineLeftToRight;
    std::vector<RectF> m_charRects;
    // Per character: 1 when the layout ran it left to right (an even bidi level).
    std::vector<uint8_t> m_charLeftToRight;
    bool m_noLineStart = false;
    // Per unit and one past the end: a grapheme cluster starts there.
    std::vector<uint8_t> m_clusterStarts;
};

}  // namespace Orvi
