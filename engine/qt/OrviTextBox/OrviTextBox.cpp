/*
 * Edits a text box object in place on a canvas: a transparent child widget takes keys, input
 * method text, timers and the wheel, while onDraw paints the text and its overlays with the canvas
 * view's painter. OrviTextBoxImpl holds the editing state and the layout, which keeps the text,
 * the selection and the line tables and reports back through its host interface. A touch passes
 * through the text move stage, then the selection stage, then the gesture detector, and stops at
 * the first that consumes it. Editing needs an object set with setObjectText; without one the
 * editing calls return early. After an edit the box is fitted and the tables are measured again
 * before anything reads them.
 */
#include "orvi/OrviTextBox.h"

#include <QBasicTimer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTabletEvent>
#include <QTransform>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "CommandEvent/OrviCommandEvent.h"
#include "Text/TextBoxLayout/TextBoxLayout.h"
#include "Text/TextLayout/TextLayout.h"
#include "orvi/Bitmap.h"
#include "orvi/Error.h"
#include "orvi/List.h"
#include "orvi/LogQuiet.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"
#include "orvi/TextBoxViewEntryPoints.h"

namespace Orvi {

const int OrviTextBox::INPUT_END_MESSAGE = 1;
const int OrviTextBox::INPUT_DELAY = 200;
const int OrviTextBox::CURSOR_BLINK_MESSAGE = 100;
// Milliseconds between two flips of the caret. The first flip after StartBlink does not wait for
// it, so a moved caret shows at once.
const int OrviTextBox::CURSOR_DELAY = 600;
const int OrviTextBox::CURSOR_RESUME_BLINK_MESSAGE = 200;
const int OrviTextBox::CURSOR_POSE_BLINK_MESSAGE = 300;
const int OrviTextBox::SCROLLBAR_MESSAGE = 400;
const int OrviTextBox::SCROLLBAR_DELAY = 1000;
const int OrviTextBox::UPDATE_TEXTBOX = 9998;
const int OrviTextBox::TEXT_INPUT_LIMITED = 5000;
// Counted in UTF-16 units, not in characters: the longest piece of text one drag can move.
const int OrviTextBox::MOVE_TEXT_LENGTH = 20;
const int OrviTextBox::DEFAULT_CONTEXTMENU_DELAY = 5000;
const int OrviTextBox::CURSOR_WIDTH = 1;
const int OrviTextBox::SCROLL_BAR_WIDTH = 4;
const int OrviTextBox::DEFAULT_PADDING = 5;
const int OrviTextBox::BORDER_STATIC_LINE_WIDTH = 4;
// Read as alpha, red, green, blue: the alpha 0x50 is 80 of 255, so the text stays readable under
// the highlight that is painted over it.
const uint32_t OrviTextBox::PRESS_AREA_COLOR_DARK = 0x50136A90;
const uint32_t OrviTextBox::PRESS_AREA_COLOR_LIGHT = 0x8079CAF2;
const uint32_t OrviTextBox::SCROLL_BAR_COLOR = 0x805F5F5F;
const float OrviTextBox::ITALIC_ANGLE_IN_DEGREE = 15.0f;
const float OrviTextBox::SIN_15_DEGREE = float(std::sin(15.0 * M_PI / 180.0));
const int OrviTextBox::HANDLE_START = 0;
const int OrviTextBox::HANDLE_MIDDLE = 1;
const int OrviTextBox::HANDLE_END = 2;
const int OrviTextBox::HANDLE_MAX = 3;
const int OrviTextBox::CUE_TOP = 0;
const int OrviTextBox::CUE_BOTTOM = 1;
const int OrviTextBox::CUE_MAX = 2;
const unsigned short OrviTextBox::CR_CHAR = 13;
const unsigned short OrviTextBox::LF_CHAR = 10;
const unsigned short OrviTextBox::SPACE_CHAR = 32;
const unsigned short OrviTextBox::TAB_CHAR = 9;
const bool OrviTextBox::DBG = true;

OrviTextBoxActionEventListener::OrviTextBoxActionEventListener() = default;
OrviTextBoxActionEventListener::OrviTextBoxActionEventListener(
    const OrviTextBoxActionEventListener&) = default;
OrviTextBoxActionEventListener& OrviTextBoxActionEventListener::operator=(
    const OrviTextBoxActionEventListener&) = default;
OrviTextBoxActionEventListener::~OrviTextBoxActionEventListener() = default;

namespace {

// The shorter side of the primary screen in pixels; 0 without a screen.
int ScreenShortSide() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 0;
    const QSize size = screen->size();
    return std::min(size.width(), size.height());
}

}  // namespace

// The window's state beside its layout: the listener, the context menu holder and the flags
// the control sets. Also the layout's host, reporting to the listener.
class OrviTextBoxImpl : public TextBoxLayout::Host {
public:
    // The layout receives this object as its host while the members declared after it, the
    // listener among them, are not yet initialised, so its constructor must not call back into the
    // host.
    OrviTextBoxImpl(OrviTextBox* owner, int pageWidth, int pageHeight)
        : box(owner), layout(this, float(pageWidth), float(pageHeight)) {}

    void RequestCoordinateInfo(ControlCoordinateInfo* info) override {
        if (listener) listener->OnRequestCoordinateInfo(info);
    }
    void RequestScroll(float dx, float dy) override {
        if (!listener) return;
        // The scroll is requested first and the change reported after it, so a listener that
        // redraws on the change does so with the scroll already handed over.
        listener->OnRequestScroll(dx, dy);
        listener->OnObjectChanged(layout.GetObject(), false);
    }
    void ObjectChanged(bool flag) override {
        if (listener) listener->OnObjectChanged(layout.GetObject(), flag);
    }
    void ShowScrollBar() override { ShowScrollBarFor(); }
    void HideCursorHandleAndMenu() override { HideMenu(); }
    int ParentHeight() override { return box->parentWidget() ? box->parentWidget()->height() : 0; }
    void InvalidateParent() override {
        if (box->parentWidget()) box->parentWidget()->update();
    }

    void HideMenu() {
        if (menu) menu->hide();
    }

    // The caret before index in view pixels: the box-unit caret moved by the box's corner and
    // the text's pan, through the host's geometry.
    RectF CaretInView(int index, const ControlCoordinateInfo& info) {
        // For a caret top of 30 in a box whose top is 100, with the text panned by 10, the page
        // position is 120; ToView then applies the host's geometry. The box's rotation is not
        // applied here.
        const Rect caret = layout.getCursorRect(index);
        ObjectTextBox* object = layout.GetObject();
        const RectF rect = object ? object->GetRect() : RectF{};
        const float pan = native_textboxview_getpan(layout.GetView());
        RectF r{float(caret.left) + rect.left, float(caret.top) + rect.top - pan,
                float(caret.right) + rect.left, float(caret.bottom) + rect.top - pan};
        info.ToView(&r);
        return r;
    }

    // The selection's ends in order.
    void Selection(int* min, int* max) {
        // The buffer may hold its ends in either order, as a selection extended backwards starts
        // after it ends. Callers that need a first and a last position come through here.
        const Editable& editable = layout.GetEditable();
        *min = std::min(editable.GetSelectionStart(), editable.GetSelectionEnd());
        *max = std::max(editable.GetSelectionStart(), editable.GetSelectionEnd());
    }

    // Keeps the window over the box (its bounds once turned), so that keys and the wheel reach it
    // where the box is drawn.
    void FollowBox() {
        ObjectTextBox* object = layout.GetObject();
        if (!object) return;
        ControlCoordinateInfo info;
        layout.GetCoordinateInfo(&info);
        RectF drawn = object->GetDrawnRect();
        info.ToView(&drawn);
        // A geometry that is not finite has no integer form, so the window stays where it was.
        if (!std::isfinite(drawn.left) || !std::isfinite(drawn.top) ||
            !std::isfinite(drawn.right) || !std::isfinite(drawn.bottom))
            return;
        const QRectF area(QPointF(drawn.left, drawn.top), QPointF(drawn.right, drawn.bottom));
        // Rounding goes outwards to whole pixels: 10.4 to 20.2 covers 10 to 21, so no edge of the
        // box is cut off. The intersection then limits the coordinates to -32768 to 32766, which
        // keeps a strongly zoomed box from giving the window an extreme geometry.
        const QRect bounds =
            area.normalized().toAlignedRect().intersected(QRect(-32768, -32768, 65535, 65535));
        // An empty area, or one equal to the present geometry, leaves the window alone.
        if (bounds.isValid() && bounds != box->geometry()) box->setGeometry(bounds);
    }

    OrviTextBox* box;
    TextBoxLayout layout;
    // Not owned, and null when nobody listens. The destructor of the window clears it before it
    // detaches the object.
    OrviTextBoxActionEventListener* listener = nullptr;
    OrviContextMenu* menu = nullptr;  // the control's
    // A menu was asked for while it was not allowed to be visible, or its place has changed;
    // updateContextmenu shows it and clears the mark.
    bool showRequested = false;
    bool contextMenuVisible = true;
    bool textInputEnabled = false;
    bool viewModeEnabled = false;
    bool eraserMode = false;
    bool touchEnabled = true;
    // Follows the eraser mode as of the last caret placement or insertion. It is separate from
    // caretOn, which is the phase of the blinking, and DrawCaret needs both.
    bool cursorVisible = true;
    bool cursorHandleShown = false;
    bool scrollBarShown = false;
    // While true, keys are swallowed and input method events refused, because an edit would shift
    // the text under the offsets that the move has stored.
    bool movingText = false;
    // The point of the drag preview; -1 in either coordinate means that no preview is drawn.
    int dragPointX = -1;
    int dragPointY = -1;
    std::unique_ptr<OrviGestureDetector> gestureDetector;

    // Touch: a text move dragging the selection, and the caret or selection by touch.
    PageDoc* page = nullptr;  // the control's
    // The pixel where the moved text was pressed, compared on release to tell a tap from a drag;
    // -1 while no press is recorded.
    int textMoveDownX = -1;
    int textMoveDownY = -1;
    // Serves the preview alone. The move itself works on the offsets below, with the end
    // exclusive.
    std::u16string movedText;
    int textMoveStart = 0;
    int textMoveEnd = 0;
    // Where the text would drop; the drop caret stands there while the preview shows.
    int textMoveTarget = 0;
    // Set once a move event at the press point has been swallowed, so that jitter right after the
    // press starts no preview.
    bool textMoveStartSeen = false;
    // The rest of this touch is swallowed: none of it reaches the gesture detector.
    bool ignoreSelectionTouch = false;
    // Chosen when a setSelection ended a text move: the swallowed moves that follow must then not
    // stop the caret that call may have set blinking.
    bool keepBlinkWhileIgnored = false;

    // Keys, input method and timers.
    bool blinking = false;
    // The visible phase of the blinking, flipped by the blink timer.
    bool caretOn = false;
    // Which end of a selection Ctrl with an arrow moves: the end when true, the start when false.
    // Word steps with Shift update it when they pass or meet the other end.
    bool selectionEndActive = true;
    // The input method's preedit in the text: selected until committed or replaced.
    int composeStart = 0;
    // The number of units that AppendText reported as inserted; 0 means that no preedit stands in
    // the text.
    int composeLength = 0;
    QBasicTimer inputTimer;
    QBasicTimer blinkTimer;
    QBasicTimer scrollBarTimer;
    // The message deletes itself when closed, which turns this pointer null; the next full box
    // then makes a new one.
    QPointer<QMessageBox> limitMessage;

    void RequestRepaint() {
        QWidget* parent = box->parentWidget();
        if (!parent) return;
        OrviCommandEvent command(OrviTextBox::UPDATE_TEXTBOX);
        // Sent, not posted: the parent handles it before this returns, which is why the event can
        // live on the stack.
        QCoreApplication::sendEvent(parent, &command);
    }
    void StartBlink() {
        // Needs both editing and keyboard focus, so enableTextInput has to take the focus before
        // it calls this.
        if (!textInputEnabled || !box->hasFocus()) return;
        blinking = true;
        // The phase starts at off and the timer at 0 ms: the first tick flips it to on, so the
        // caret appears on the next pass of the event loop rather than 600 ms later.
        caretOn = false;
        blinkTimer.start(0, box);
    }
    void StopBlink() {
        blinking = false;
        // This also hides the caret, but the old one stays on the screen until somebody repaints;
        // focusOutEvent and SelectRange ask for that themselves.
        caretOn = false;
        blinkTimer.stop();
    }
    void StartInput() {
        StopBlink();
        // At 0 ms this fires once control is back in the event loop; timerEvent then reports the
        // attributes at the caret and resumes the blinking.
        inputTimer.start(0, box);
    }
    void StopInput() { inputTimer.stop(); }
    void ShowScrollBarFor() {
        scrollBarShown = true;
        // Starting a timer that already runs restarts it, so repeated scrolling keeps the bar up
        // until 1000 ms after the last call.
        scrollBarTimer.start(OrviTextBox::SCROLLBAR_DELAY, box);
    }

    // A full box: the listener hears of it and a message (not modal) names the limit.
    bool IsFull() {
        const int limit = layout.GetTextLimit();
        // A length equal to the limit is already full: with a limit of 10, nine units still let a
        // key through and ten do not. Asking has a visible effect when the box is full, so callers
        // ask last, when they really are about to insert.
        if (layout.GetEditable().GetLength() < limit) return false;
        if (listener) listener->OnExceedLimit();
        const QString text = QCoreApplication::translate(
                                 "Orvi::OrviTextBox", "Maximum number of characters (%d) exceeded")
                                 .replace(QStringLiteral("%d"), QString::number(limit));
        if (!limitMessage) {
            limitMessage = new QMessageBox(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok,
                                           box->window());
            limitMessage->setAttribute(Qt::WA_DeleteOnClose);
            limitMessage->setWindowModality(Qt::NonModal);
        }
        // A message still open from an earlier attempt is reused with the new text, as the limit
        // may have changed since.
        limitMessage->setText(text);
        limitMessage->show();
        return true;
    }

    void MoveByKey(int key, Qt::KeyboardModifiers modifiers);
    void InsertTyped(const QString& text);
    void Compose(const QString& commit, const QString& preedit);
    void ReportSettings(int start, int end) {
        if (!listener) return;
        OrviSettingTextInfo info;
        layout.GetSettingInfo(start, end, &info);
        listener->OnSettingTextInfoChanged(&info);
    }
    // The caret or a range (start unordered), as the window's setSelection does.
    void SelectCaret(int position, bool fitNow);
    void SelectRange(int start, int end, bool fitNow);

    // Overlays, in view pixels inside the painter already turned with the box.
    void DrawCaret(QPainter* painter, const ControlCoordinateInfo& info, const RectF& boxInView);
    void DrawScrollBar(QPainter* painter, const ControlCoordinateInfo& info);
    void DrawSelection(QPainter* painter, const ControlCoordinateInfo& info,
                       const RectF& boxInView);
    // The lines of a range's first and last character as the selection is drawn: the last line
    // holding start before the first that holds end - 1; -1 where none does.
    void SelectionLines(int start, int end, int* firstLine, int* lastLine) {
        const std::vector<int>& starts = layout.GetLineStarts();
        const std::vector<int>& ends = layout.GetLineEnds();
        *firstLine = *lastLine = -1;
        for (int i = 0; i < layout.GetLineCount(); ++i) {
            if (starts[size_t(i)] <= start && start <= ends[size_t(i)]) *firstLine = i;
            if (starts[size_t(i)] <= end - 1 && end - 1 <= ends[size_t(i)]) {
                *lastLine = i;
                return;
            }
        }
    }
    void DrawDragText(QPainter* painter, const ControlCoordinateInfo& info, const RectF& boxInView);
    // The caret rectangle at index in view pixels, moved onto the box; false when the caret's
    // line is scrolled out of the box.
    bool CaretArea(int index, const ControlCoordinateInfo& info, const RectF& boxInView,
                   QRectF* area);

    // A setSelection while a text move runs ends the move and swallows the rest of the touch.
    void EndMoveBySelection() {
        if (!movingText) return;
        box->showDragText(false, 0, 0);
        movingText = false;
        // The touch that was dragging still has events to come. Without this mark the selection
        // stage would take them as a drag and overwrite the selection just set.
        ignoreSelectionTouch = true;
        keepBlinkWhileIgnored = true;
    }
    // The text position under a view point: -1 for a point that is not finite.
    int HitIndex(float x, float y, const RectF& boxInView, float panScaled);
    // The text move stage: true when it consumed the event.
    bool TextMoveStage(MotionEvent* event, int action, const RectF& boxInView, float panScaled);
    bool SelectionHit(int start, int end, float x, float y, const RectF& boxInView);
    void Drop(int index);
    // The selection stage: true when the event is consumed before the gesture detector.
    bool SelectionStage(MotionEvent* event, int action, const RectF& boxInView, float panScaled);
    bool CueHit(MotionEvent* event, bool top);
};

namespace {

bool IsBreakUnit(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r';
}

}  // namespace

void OrviTextBoxImpl::SelectCaret(int position, bool fitNow) {
    // A position the layout refuses changes nothing, and a text move that is running goes on.
    if (!layout.SetSelection(position)) return;
    EndMoveBySelection();
    ReportSettings(position, position);
    cursorVisible = !eraserMode;
    if (fitNow) box->fit(true);
    layout.EnsureMeasured();
    // A caret that already blinks keeps its phase. Callers that want it visible straight after a
    // move call StopBlink first, which makes this start the cycle afresh.
    if (!blinking) StartBlink();
}

// Sets the selection, ends a running text move, tells the listener and hides the caret. In eraser
// mode the selection is set without a notice to the listener.
void OrviTextBoxImpl::SelectRange(int start, int end, bool fitNow) {
    if (!layout.GetObject() || !layout.SetSelection(start, end)) return;
    EndMoveBySelection();
    const Editable& editable = layout.GetEditable();
    if (!eraserMode && listener) {
        // The ends are read back from the buffer rather than taken from the arguments, so the
        // listener hears what the layout really stored.
        ReportSettings(editable.GetSelectionStart(), editable.GetSelectionEnd());
        listener->OnSelectionChanged(editable.GetSelectionStart(), editable.GetSelectionEnd());
    }
    if (fitNow) box->fit(true);
    // The caret is hidden while a range is selected.
    StopBlink();
    // With the blink timer stopped nothing else would redraw, and the new highlight would stay
    // unseen.
    RequestRepaint();
}

void OrviTextBoxImpl::InsertTyped(const QString& text) {
    // A QString holds UTF-16 units, so its buffer and size pass through without conversion; a
    // character outside the basic plane counts as two units. The pointer stays valid because the
    // text lives until the call returns.
    layout.AppendText(reinterpret_cast<const unsigned short*>(text.utf16()), int(text.size()));
    cursorVisible = !eraserMode;
}

void OrviTextBoxImpl::Compose(const QString& commit, const QString& preedit) {
    // The preedit stands in the text, selected; the commit or the next preedit replaces it.
    if (composeLength > 0) {
        const int start = composeStart;
        // Cut to the text's present length, as the text may have become shorter since the preedit
        // was inserted.
        const int end = std::min(start + composeLength, layout.getTextLength());
        // Cleared before the removal, so that a refused selection does not leave a range behind
        // for the next event to delete.
        composeLength = 0;
        if (layout.SetSelection(start, end)) layout.RemoveText();
    }
    if (!commit.isEmpty()) InsertTyped(commit);
    if (!preedit.isEmpty()) {
        const int inserted = layout.AppendText(
            reinterpret_cast<const unsigned short*>(preedit.utf16()), int(preedit.size()));
        if (inserted > 0) {
            // The layout may take fewer units than the preedit has, so the start is counted back
            // from the caret by what was inserted. If two units went in and the caret stands at 7,
            // the preedit is 5 to 7, and the next event removes exactly these.
            const int end = layout.GetEditable().GetSelectionEnd();
            composeStart = end - inserted;
            composeLength = inserted;
            // Written to the buffer directly: SelectRange would announce a selection to the
            // listener although the user selected nothing.
            layout.GetEditable().SetSelection(composeStart, end);
        }
    }
}

// Moves the caret or changes the selection for a navigation key. The selection and the text are
// copied on entry and each target is computed from the tables before moveTo or select changes
// anything, so the later comparisons still see the old ends.
void OrviTextBoxImpl::MoveByKey(int key, Qt::KeyboardModifiers modifiers) {
    ObjectTextBox* object = layout.GetObject();
    if (!object) return;
    layout.EnsureMeasured();
    const std::vector<RectF>& cells = layout.GetCharRects();
    const std::vector<int>& starts = layout.GetLineStarts();
    const std::vector<int>& ends = layout.GetLineEnds();
    const int lineCount = layout.GetLineCount();
    // Without a laid out line there is no position to move to, and the lambdas below index these
    // tables.
    if (cells.empty() || starts.empty() || ends.empty() || lineCount < 1) return;
    const int length = layout.getTextLength();
    const std::u16string text = layout.GetText(false);
    const Editable& editable = layout.GetEditable();
    const int selStart = editable.GetSelectionStart();
    const int selEnd = editable.GetSelectionEnd();
    const bool range = selStart != selEnd;
    const int cursor = object->GetCursorPos();
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const float ratio = layout.GetTablesRatio();
    // The line and column of the caret at one end of the selection.
    auto lineOf = [&](int index, float* column) {
        // The caret comes in box units and the tables are scaled by the ratio. A caret from 40 to
        // 42 at ratio 2 has its middle at column 82; the vertical middle is used so that a caret
        // touching two lines counts for its own.
        const Rect caret = layout.getCursorRect(index);
        if (column) *column = float(caret.left + caret.right) / 2 * ratio;
        return layout.getLineForVertical(float(caret.top + caret.bottom) / 2 * ratio);
    };
    // An index outside the text gives the nearest character's cell.
    auto cell = [&](int index) { return cells[size_t(std::clamp(index, 0, length - 1))]; };
    // The line's front and back as a tap at its first character's left edge and its last
    // character's right edge gives them; a character of a right-to-left run has those edges on
    // its other side, and there the front is the position before it (after a leading line
    // break) and the back the position after it.
    auto lineFront = [&](int line) {
        const int first = starts[size_t(line)];
        if (first < 0 || first >= length || layout.RunIsLeftToRight(first))
            return layout.getCursorIndex(line, cell(first).left);
        // In a right-to-left run whose line begins with a break at 7, the front is 8, behind the
        // break.
        const bool lead = text[size_t(first)] == u'\n' || text[size_t(first)] == u'\r';
        return layout.SnapToCluster(first + (lead ? 1 : 0), false);
    };
    auto lineBack = [&](int line) {
        const int last = ends[size_t(line)];
        if (last < 0 || last >= length || layout.RunIsLeftToRight(last))
            return layout.getCursorIndex(line, cell(last).right);
        return layout.SnapToCluster(last + 1, true);
    };
    // The last line's end is inclusive: 11 in a text of 12 units gives 12, the position after the
    // last character.
    const int textEnd = std::clamp(ends[size_t(lineCount - 1)] + 1, 0, length);
    // Neither helper fits the box; that is done once at the end of this method, if the caret
    // really moved.
    auto moveTo = [&](int p) { SelectCaret(std::clamp(p, 0, length), false); };
    auto select = [&](int a, int b) {
        SelectRange(std::clamp(a, 0, length), std::clamp(b, 0, length), false);
    };
    // The word at the first character from index on (or back) that is not a break.
    auto wordForward = [&](int from, int* wordStart, int* wordEnd) {
        // In "ab  cd" from position 2 the two spaces are skipped and the word is looked up at 4.
        // With nothing but breaks ahead both results are the text's length, so the caret goes to
        // the end.
        int j = std::max(from, 0);
        while (j < length && IsBreakUnit(text[size_t(j)])) ++j;
        *wordStart = *wordEnd = length;
        if (j < length) layout.findWord(j, wordStart, wordEnd);
    };
    auto wordBack = [&](int from, int* wordStart, int* wordEnd) {
        // The mirror of wordForward: breaks are skipped towards the front, and with none but
        // breaks before the position both results are 0.
        int j = std::min(from, length - 1);
        while (j >= 0 && IsBreakUnit(text[size_t(j)])) --j;
        *wordStart = *wordEnd = 0;
        if (j >= 0) layout.findWord(j, wordStart, wordEnd);
    };
    // The position after a line's last character: on the last line, or before a line break, one
    // past the index the tap at its right edge gives.
    auto lineEnd = [&](int line) {
        // In "ab" followed by a break and "cd", the first line ends at index 1 and a tap at its
        // right edge may give 1, which is before the b. As unit 2 is a break, the position steps
        // on to 2. On a line that merely wraps, the position is left as it is.
        int p = lineBack(line);
        for (int i = 0; i < lineCount; ++i) {
            if (p != ends[size_t(i)]) continue;
            if (i == lineCount - 1 ||
                (p + 1 < length && (text[size_t(p + 1)] == u'\n' || text[size_t(p + 1)] == u'\r')))
                p = layout.NextBoundary(p);
            break;
        }
        return p;
    };
    float column = 0;
    // The column is taken from the present caret at each key press and not remembered, so Up and
    // Down through a short line continue from that line's column.
    const int line = lineOf(selEnd, &column);
    const bool lineOk = line >= 0 && line < lineCount;
    switch (key) {
        case Qt::Key_PageUp:
            // Stopping first makes SelectCaret start a new blink cycle, so the caret is visible at
            // its new place at once. The same pattern is used for the other moves below.
            StopBlink();
            if (shift && selStart != 0)
                select(0, selStart);
            else
                moveTo(0);
            break;
        case Qt::Key_PageDown:
            StopBlink();
            // Likewise towards the end: 5 to 8 in a text of 20 units becomes 8 to 20. With nothing
            // left to select, the caret simply goes to the end.
            if (shift && selEnd != textEnd)
                select(selEnd, textEnd);
            else
                moveTo(textEnd);
            break;
        case Qt::Key_Home: {
            if (!lineOk) break;
            StopBlink();
            const int p = lineFront(line);
            if (shift)
                select(selStart, p);
            else
                moveTo(p);
            break;
        }
        case Qt::Key_End: {
            if (!lineOk) break;
            StopBlink();
            const int p = lineEnd(line);
            // A range from a position to itself would be empty, so that case places a caret
            // instead.
            if (shift && p != selStart)
                select(selStart, p);
            else
                moveTo(p);
            break;
        }
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const int next = key == Qt::Key_Up ? line - 1 : line + 1;
            // The first line has nothing above it and the last nothing below: the key then leaves
            // the selection as it is.
            if (!lineOk || next < 0 || next >= lineCount) break;
            const int p = layout.getCursorIndex(next, column);
            if (shift) {
                select(selStart, p);
            } else {
                StopBlink();
                moveTo(p);
            }
            break;
        }
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const bool left = key == Qt::Key_Left;
            // Alt with an arrow goes to the front or end of the line that holds the selection's
            // start; Shift makes no difference here.
            if (alt) {
                const int startLine = lineOf(selStart, nullptr);
                if (startLine < 0 || startLine >= lineCount) break;
                StopBlink();
                moveTo(left ? lineFront(startLine) : lineEnd(startLine));
                break;
            }
            if (control) {
                // An empty text has no character to look a word up at.
                if (length == 0) break;
                int ws = 0, we = 0;
                if (left) {
                    // Picks the end that moves: the start when nothing is selected or the start
                    // was active, otherwise the end. Take words at 0 to 3, 4 to 7 and 8 to 11 with
                    // 4 to 11 selected and the end active. Ctrl with Shift and Left gives 4 to 8,
                    // then a caret at 4, and then 0 to 4 with the start active.
                    if (!selectionEndActive || !range) {
                        wordBack(selStart - 1, &ws, &we);
                        if (!shift) {
                            moveTo(ws);
                        } else {
                            select(ws, selEnd);
                            selectionEndActive = false;
                        }
                    } else {
                        wordBack(selEnd - 1, &ws, &we);
                        if (!shift) {
                            // Without Shift a range whose end is active collapses to its start,
                            // not to the word that was found.
                            moveTo(selStart);
                        } else if (selStart == ws) {
                            // The moving end has met the fixed one: the range becomes a caret, and
                            // further steps to the left move the start.
                            moveTo(ws);
                            selectionEndActive = false;
                        } else {
                            select(selStart, ws);
                            // The word lies before the fixed end, so the range now extends to the
                            // other side.
                            if (selStart > ws) selectionEndActive = false;
                        }
                    }
                } else {
                    // The mirror of the branch above: the end moves to the end of the next word,
                    // or the start does while it is the active one.
                    if (selectionEndActive || !range) {
                        wordForward(selEnd, &ws, &we);
                        if (!shift) {
                            moveTo(we);
                        } else {
                            select(selStart, we);
                            selectionEndActive = true;
                        }
                    } else {
                        wordForward(selStart, &ws, &we);
                        if (!shift) {
                            moveTo(we);
                        } else if (we == selEnd) {
                            moveTo(we);
                            selectionEndActive = true;
                        } else {
                            select(we, selEnd);
                            if (we > selEnd) selectionEndActive = true;
                        }
                    }
                }
                break;
            }
            if (shift) {
                if (left && selEnd > 0) {
                    // Steps by the layout's boundaries rather than by units, so that the end does
                    // not land inside a cluster. With 4 to 5 selected the step reaches the start
                    // at 4, and the selection becomes a caret there.
                    const int p = layout.PreviousBoundary(selEnd);
                    if (selStart == p)
                        moveTo(selStart);
                    else
                        select(selStart, p);
                } else if (!left && selEnd < textEnd) {
                    const int p = layout.NextBoundary(selEnd);
                    if (selStart == p)
                        moveTo(selStart);
                    else
                        select(selStart, p);
                }
                break;
            }
            // A plain arrow on a range only collapses it to the side of the key: 4 to 9 gives 4
            // for Left and 9 for Right, with no further step.
            const int min = std::min(selStart, selEnd);
            const int max = std::max(selStart, selEnd);
            if (left) {
                StopBlink();
                if (range)
                    moveTo(min);
                else if (cursor > 0)
                    moveTo(layout.PreviousBoundary(cursor));
            } else if (range || cursor < textEnd) {
                StopBlink();
                moveTo(range ? max : layout.NextBoundary(cursor));
            }
            break;
        }
        default:
            break;
    }
    // Keys that changed nothing skip the fit. The object's cursor is compared with its value on
    // entry, whichever branch ran.
    if (object->GetCursorPos() != cursor) {
        box->fit(true);
        layout.EnsureMeasured();
    }
}

OrviTextBox::OrviTextBox(QWidget* parent, int pageWidth, int pageHeight)
    : QWidget(parent), m_impl(std::make_unique<OrviTextBoxImpl>(this, pageWidth, pageHeight)) {
    // Keys and the input method reach only a visible widget: the window is a visible,
    // transparent child that paints nothing.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // The screen's shorter side is 0 without a screen.
    m_impl->layout.Construct(ScreenShortSide());
    m_impl->gestureDetector = std::make_unique<OrviGestureDetector>(this, this);
    m_impl->gestureDetector->SetOnDoubleTapListener(this);
    // Double taps select words: the detector reports them only when told to.
    m_impl->gestureDetector->SetDoubleTabEnable(true);
    m_impl->gestureDetector->SetLongPressEnable(true);
}

OrviTextBox::~OrviTextBox() {
    // The listener goes first: detaching the object can call the host, which would otherwise pass
    // it on to a listener that may itself be going away.
    m_impl->listener = nullptr;
    m_impl->layout.SetObject(nullptr);
}

void OrviTextBox::close() {
    // The timers stop before the layout is finalised, because their ticks read the layout and ask
    // for repaints.
    m_impl->StopBlink();
    m_impl->StopInput();
    m_impl->scrollBarTimer.stop();
    m_impl->layout.Finalize();
    if (m_impl->menu) {
        // The menu belongs to the control, so it is hidden and closed but not deleted.
        m_impl->menu->hide();
        m_impl->menu->close();
    }
}

void OrviTextBox::setTextBoxListener(OrviTextBoxActionEventListener* listener) {
    m_impl->listener = listener;
    // A new listener is told the attributes at the selection straight away, so it need not wait
    // for the first change. Null just removes the old one.
    if (!listener) return;
    int min = 0, max = 0;
    m_impl->Selection(&min, &max);
    OrviSettingTextInfo info = getSettingInfo(min, max);
    listener->OnSettingTextInfoChanged(&info);
}

void OrviTextBox::setObjectText(ObjectTextBox* object) {
    // A null object is ignored, so this call cannot detach the current one; the destructor does
    // that on the layout itself.
    if (!object || !m_impl->layout.GetView()) return;
    m_impl->layout.SetObject(object);
    // Measured before the window is placed, so that the geometry is taken with the new object's
    // text laid out.
    m_impl->layout.measureText();
    m_impl->FollowBox();
}

ObjectTextBox* OrviTextBox::getObjectText() const {
    return m_impl->layout.GetObject();
}

void OrviTextBox::enableTextInput(bool enabled) {
    m_impl->textInputEnabled = enabled;
    m_impl->layout.SetFocused(enabled);
    if (!enabled) return;
    // The order matters: a hidden widget does not get keyboard focus, and StartBlink does nothing
    // without it.
    show();
    setFocus(Qt::OtherFocusReason);
    m_impl->StartBlink();
}

bool OrviTextBox::isTextInputable() const {
    return m_impl->textInputEnabled;
}

// Tells whether the box is being edited, which can differ from the widget's keyboard focus;
// HasFocus gives the latter.
bool OrviTextBox::isFocused() const {
    return m_impl->textInputEnabled;
}

bool OrviTextBox::HasFocus() const {
    return hasFocus();
}

void OrviTextBox::setViewModeEnabled(bool enabled) {
    m_impl->viewModeEnabled = enabled;
    m_impl->layout.SetViewMode(enabled);
    if (enabled) fit(true);
}

bool OrviTextBox::isViewModeEnabled() const {
    return m_impl->viewModeEnabled;
}

void OrviTextBox::setEraserMode(bool enabled) {
    // Affects the caret from the next placement or insertion on, as those derive cursorVisible
    // from it.
    m_impl->eraserMode = enabled;
}

void OrviTextBox::enableTouch(bool enabled) {
    m_impl->touchEnabled = enabled;
}

bool OrviTextBox::isTouchEnabled() const {
    return m_impl->touchEnabled;
}

bool OrviTextBox::IsMoveText() const {
    return m_impl->movingText;
}

void OrviTextBox::checkHoverScroll(bool check) {
    m_impl->layout.SetCheckCursorOnScroll(check);
}

void OrviTextBox::setCheckCursorOnScroll(bool check) {
    m_impl->layout.SetCheckCursorOnScroll(check);
}

void OrviTextBox::setMargin(int left, int top, int right, int bottom) {
    m_impl->layout.SetMargin(left, top, right, bottom);
}

void OrviTextBox::showCursorHandle() {
    m_impl->cursorHandleShown = true;
}

void OrviTextBox::showScrollBar() {
    m_impl->ShowScrollBarFor();
}

bool OrviTextBox::isScrollBarShown() const {
    return m_impl->scrollBarShown;
}

void OrviTextBox::showDragText(bool show, int x, int y) {
    if (!m_impl->layout.GetObject()) return;
    // Merely records the point for DrawDragText; the caller has to ask for the repaint, as the
    // text move does.
    m_impl->dragPointX = show ? x : -1;
    m_impl->dragPointY = show ? y : -1;
}

bool OrviTextBox::shouldBlink() const {
    return m_impl->textInputEnabled;
}

void OrviTextBox::setContextMenu(OrviContextMenu* menu) {
    // The old menu is hidden while its pointer is still known; afterwards nothing here could reach
    // it.
    m_impl->HideMenu();
    m_impl->menu = menu;
}

void OrviTextBox::setContextMenuVisible(bool visible) {
    m_impl->contextMenuVisible = visible;
}

bool OrviTextBox::isContextMenuVisible() const {
    return m_impl->contextMenuVisible;
}

bool OrviTextBox::isContextMenuShowing() const {
    return m_impl->menu && m_impl->menu->isShowing();
}

// Shows the menu at a point in the parent's pixels, or at the selection's later end when both
// coordinates are -1. The result is true in every case, also when there is no menu or the request
// is merely remembered.
bool OrviTextBox::ShowContextMenu(int x, int y) {
    OrviTextBoxImpl& d = *m_impl;
    int min = 0, max = 0;
    d.Selection(&min, &max);
    ControlCoordinateInfo info;
    d.layout.GetCoordinateInfo(&info);
    const RectF atMax = d.CaretInView(max, info);
    if (!d.menu) return true;
    d.showRequested = true;
    // A menu that may not be visible now leaves the request standing, and updateContextmenu
    // carries it out later.
    if (!d.contextMenuVisible) return true;
    d.showRequested = false;
    const QPoint origin = parentWidget() ? parentWidget()->mapToGlobal(QPoint(0, 0)) : QPoint();
    if (x == -1 && y == -1) {
        x = int(atMax.left);
        y = int(atMax.bottom);
    }
    // The menu wants global coordinates: with the parent at 100, 50 and a caret foot at 30, 40 it
    // opens at 130, 90.
    d.menu->show(origin.x() + x, origin.y() + y);
    return true;
}

void OrviTextBox::updateContextmenu() {
    OrviTextBoxImpl& d = *m_impl;
    if (!d.menu) return;
    // Carries out a standing request at the selection's earlier end, at the top of its caret,
    // whereas ShowContextMenu defaults to the foot of the caret at the later end.
    if (d.showRequested && d.contextMenuVisible) {
        d.showRequested = false;
        int min = 0, max = 0;
        d.Selection(&min, &max);
        ControlCoordinateInfo info;
        d.layout.GetCoordinateInfo(&info);
        const RectF anchor = d.CaretInView(min, info);
        d.menu->setRect(anchor);
        if (parentWidget()) {
            const QPoint origin = parentWidget()->mapToGlobal(QPoint(0, 0));
            // The anchor handed to setRect is in the parent's pixels; only the position to show at
            // is made global.
            d.menu->show(origin.x() + int(anchor.left), origin.y() + int(anchor.top));
        }
    } else if (!d.contextMenuVisible && d.menu->isShowing()) {
        d.menu->hide();
    }
}

void OrviTextBox::updateContextMenuLocation() {
    if (!m_impl->menu) return;
    // Raising the request sends updateContextmenu through its showing branch, which computes the
    // anchor anew. If the menu may not be visible, the request stays standing.
    m_impl->showRequested = true;
    updateContextmenu();
}

void OrviTextBox::onDraw(QPainter* painter) {
    OrviTextBoxImpl& d = *m_impl;
    Bitmap* bitmap = d.layout.GetBitmap();
    ObjectTextBox* object = d.layout.GetObject();
    // All three are needed: the bitmap has the pixels, the object gives the place and rotation,
    // and the painter is the target.
    if (!painter || !bitmap || !object) return;
    ControlCoordinateInfo info;
    d.layout.GetCoordinateInfo(&info);
    const RectF box = d.layout.BoxInView(info);
    const QRectF target(QPointF(box.left, box.top), QPointF(box.right, box.bottom));
    if (!target.isValid()) return;
    // The bitmap's pixels are premultiplied ARGB words: drawn as they are, without a copy.
    const QImage image(bitmap->GetBuffer(), bitmap->GetWidth(), bitmap->GetHeight(),
                       bitmap->GetRowBytes(), QImage::Format_ARGB32_Premultiplied);
    painter->save();
    // Moving the origin to the centre, turning, and moving back rotates about the box's centre.
    // The overlays are drawn under the same transform, so their code can work as if the box were
    // upright.
    const QPointF centre = target.center();
    painter->translate(centre);
    const float rotation = object->GetRotation();
    if (std::isfinite(rotation)) painter->rotate(rotation);
    painter->translate(-centre);
    // The bitmap is stretched to the target whenever the two sizes differ, and smoothing keeps the
    // glyphs readable.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
    // The caret, selection and scroll bar read the tables, which are laid out only when stale.
    if (d.textInputEnabled) {
        d.layout.EnsureMeasured();
        // The overlays are rectangles on whole pixels, which antialiasing would blur at the edges
        // once the painter is turned or shifted by a fraction.
        painter->setRenderHint(QPainter::Antialiasing, false);
        d.DrawCaret(painter, info, box);
        d.DrawScrollBar(painter, info);
        d.DrawSelection(painter, info, box);
        d.DrawDragText(painter, info, box);
    }
    painter->restore();
}

uint32_t OrviTextBox::getPixel(int x, int y) const {
    return m_impl->layout.getPixel(x, y);
}

QTransform OrviTextBox::getInvMatrix() const {
    return QTransform();
}

bool OrviTextBox::fit(bool adjust) {
    const bool fitted = m_impl->layout.fit(adjust);
    // A fit can change the box, so the window is moved after it. Calling this rather than the
    // layout's own fit keeps the two together.
    m_impl->FollowBox();
    return fitted;
}

void OrviTextBox::measureText() {
    m_impl->layout.measureText();
}

float OrviTextBox::getMaximumWidth() {
    return m_impl->layout.getMaximumWidth();
}

float OrviTextBox::getMaximumHeight() {
    return m_impl->layout.getMaximumHeight();
}

int OrviTextBox::getDefaultWidth() {
    return m_impl->layout.getDefaultWidth();
}

int OrviTextBox::getDefaultHeight() {
    return m_impl->layout.getDefaultHeight();
}

void OrviTextBox::scrollTextbox(float dy) {
    m_impl->layout.scrollTextbox(dy);
}

OrviSettingTextInfo OrviTextBox::getSettingInfo(int start, int end) {
    OrviSettingTextInfo info;
    m_impl->layout.GetSettingInfo(start, end, &info);
    return info;
}

void OrviTextBox::setText(const String* text) {
    OrviTextBoxImpl& d = *m_impl;
    if (!d.layout.GetObject()) return;
    // The preedit's range pointed into the text being replaced; kept, it would make the next input
    // method event delete part of the new text.
    d.composeLength = 0;
    // A null string passes as no units and so empties the box.
    d.layout.SetText(text ? text->GetPointer() : nullptr,
                     text ? std::max(text->GetLength(), 0) : 0);
    d.layout.EnsureMeasured();
}

void OrviTextBox::appendText(const String* text) {
    OrviTextBoxImpl& d = *m_impl;
    if (!d.layout.GetObject() || !text || text->GetLength() <= 0) return;
    d.layout.AppendText(text->GetPointer(), text->GetLength());
    d.cursorVisible = !d.eraserMode;
    d.layout.EnsureMeasured();
}

void OrviTextBox::removeText() {
    if (!m_impl->layout.GetObject()) return;
    m_impl->layout.RemoveText();
    m_impl->layout.EnsureMeasured();
}

// Returns a new string that the caller owns and gives back to deleteText. Null means no object, no
// memory or a string that could not be built; an empty text does not by itself give null.
String* OrviTextBox::getText(bool selectedOnly) {
    if (!m_impl->layout.GetObject()) return nullptr;
    const std::u16string text = m_impl->layout.GetText(selectedOnly);
    auto* out = new (std::nothrow) String;
    if (!out) return nullptr;
    if (!out->Construct(reinterpret_cast<const unsigned short*>(text.data()), int(text.size()))) {
        delete out;
        return nullptr;
    }
    return out;
}

void OrviTextBox::deleteText(String* text) {
    delete text;
}

void OrviTextBox::setTextLimit(int limit) {
    m_impl->layout.SetTextLimit(limit);
}

int OrviTextBox::getTextLimit() const {
    return m_impl->layout.GetTextLimit();
}

void OrviTextBox::setCursorPos(int position) {
    m_impl->SelectCaret(position, true);
}

int OrviTextBox::getCursorPos() const {
    const ObjectTextBox* object = m_impl->layout.GetObject();
    return object ? object->GetCursorPos() : 0;
}

void OrviTextBox::setSelection(int position, bool fitNow) {
    m_impl->SelectCaret(position, fitNow);
}

void OrviTextBox::setSelection(int start, int end, bool fitNow) {
    m_impl->SelectRange(start, end, fitNow);
}

void OrviTextBox::setSelectionAll() {
    const int length = m_impl->layout.getTextLength();
    // An empty text has nothing to select, and the present caret is kept.
    if (length > 0) m_impl->SelectRange(0, length, true);
}

namespace {

// A span of the kind over [start, end), growing at its end as typing goes on.
ObjectTextBox::TextSpanInfo SpanOf(int type, int start, int end) {
    ObjectTextBox::TextSpanInfo span;
    span.type = type;
    // Span positions have 16 bits. Clamping turns 70000 into 65535, whereas a bare conversion
    // would wrap it round to 4464 and mark the wrong text.
    span.start = uint16_t(std::clamp(start, 0, 0xFFFF));
    span.end = uint16_t(std::clamp(end, 0, 0xFFFF));
    span.intervalType = 3;
    span.value.number = 0;
    return span;
}

}  // namespace

void OrviTextBox::setTextFont(ObjectTextBox::TextSpanInfo* span) {
    OrviTextBoxImpl& d = *m_impl;
    ObjectTextBox* object = d.layout.GetObject();
    if (!span || !object) return;
    // Only the kinds that carry a value in the span pass; bold, italic and underline go through
    // setTextStyle.
    switch (span->type) {
        case ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR:
        case ObjectTextBox::SPAN_TYPE_BACKGROUND_COLOR:
        case ObjectTextBox::SPAN_TYPE_FONT_SIZE:
        case ObjectTextBox::SPAN_TYPE_FONT_NAME:
        case ObjectTextBox::SPAN_TYPE_TEXT_DIRECTION:
            break;
        default:
            return;
    }
    // While editing, the attribute goes to the selection, which may be empty at the caret;
    // otherwise it covers the whole text. The range in the caller's span is ignored either way.
    int min = 0, max = d.layout.getTextLength();
    if (d.textInputEnabled) d.layout.GetSelection(&min, &max);
    ObjectTextBox::TextSpanInfo record = SpanOf(span->type, min, max);
    record.value = span->value;
    object->AppendSpan(&record);
    // Marks the layout stale before the fit, because the span was added to the object behind the
    // layout's back and the fit must not use the old measurements.
    d.layout.MarkTextChanged();
    fit(true);
    d.layout.EnsureMeasured();
}

void OrviTextBox::setTextStyle(int style, bool on) {
    OrviTextBoxImpl& d = *m_impl;
    ObjectTextBox* object = d.layout.GetObject();
    if (!object) return;
    int type = 0;
    // One style per call: 1, 2 or 4. A combination such as 3 matches none of them and changes
    // nothing.
    if (style == 1)
        type = ObjectTextBox::SPAN_TYPE_BOLD;
    else if (style == 2)
        type = ObjectTextBox::SPAN_TYPE_ITALIC;
    else if (style == 4)
        type = ObjectTextBox::SPAN_TYPE_UNDERLINE;
    else
        return;
    int min = 0, max = d.layout.getTextLength();
    if (d.textInputEnabled) d.layout.GetSelection(&min, &max);
    ObjectTextBox::TextSpanInfo record = SpanOf(type, min, max);
    record.value.flag = on;
    object->AppendSpan(&record);
    d.layout.MarkTextChanged();
    fit(true);
    d.layout.EnsureMeasured();
}

void OrviTextBox::setTextBackgroundColor(int color, int start, int end) {
    OrviTextBoxImpl& d = *m_impl;
    ObjectTextBox* object = d.layout.GetObject();
    if (!object) return;
    int min = std::min(start, end), max = std::max(start, end);
    // The given range counts only while editing; otherwise the colour covers the whole text.
    if (!d.textInputEnabled) {
        min = 0;
        max = d.layout.getTextLength();
    }
    ObjectTextBox::TextSpanInfo record =
        SpanOf(ObjectTextBox::SPAN_TYPE_BACKGROUND_COLOR, min, max);
    record.value.color = uint32_t(color);
    object->AppendSpan(&record);
    d.layout.MarkTextChanged();
}

void OrviTextBox::setParagraph(ObjectTextBox::TextParagraphInfo* paragraph) {
    OrviTextBoxImpl& d = *m_impl;
    ObjectTextBox* object = d.layout.GetObject();
    if (!paragraph || !object) return;
    const std::u16string text = d.layout.GetText(false);
    // A local record is filled field by field, as the range is worked out here and not taken from
    // the caller.
    ObjectTextBox::TextParagraphInfo record;
    record.type = paragraph->type;
    record.start = 0;
    record.value.number = 0;
    record.spacing = 0;
    // The records the object holds, with the new one after them (the object copies them).
    auto replaceWith = [&]() {
        // SetParagraph takes a complete list, so the present records are added again before the
        // new one. If the list cannot be built, the method returns before SetParagraph and the
        // object keeps what it had.
        List list;
        if (!list.Construct()) return;
        const List* current = object->GetParagraphs();
        const int count = current ? current->GetCount() : 0;
        for (int i = 0; i < count; ++i)
            if (!list.Add(current->Get(i))) return;
        if (!list.Add(&record)) return;
        object->SetParagraph(&list);
    };
    switch (paragraph->type) {
        case ObjectTextBox::PARAGRAPH_TYPE_ALIGN: {
            // The end of an alignment counts paragraphs, not units: one break in the text gives 2.
            // Each carriage return and each line feed counts, so the pair of both adds 2.
            int breaks = 0;
            for (char16_t unit : text)
                if (unit == u'\n' || unit == u'\r') ++breaks;
            record.end = uint16_t(std::min(breaks + 1, 0xFFFF));
            record.value.flag = paragraph->value.flag;
            replaceWith();
            break;
        }
        case ObjectTextBox::PARAGRAPH_TYPE_INDENT: {
            Bitmap* bitmap = d.layout.GetBitmap();
            if (!bitmap) return;
            const List* current = object->GetParagraphs();
            // Searches from the back and takes out the last indent record, so that the new one
            // replaces it. The loop stops after the removal, as the list has changed under the
            // index.
            for (int i = current ? current->GetCount() - 1 : -1; i >= 0; --i) {
                auto* p = static_cast<ObjectTextBox::TextParagraphInfo*>(current->Get(i));
                if (p && p->type == ObjectTextBox::PARAGRAPH_TYPE_INDENT) {
                    object->RemoveParagraph(p);
                    break;
                }
            }
            // The bound never drops below 0, however narrow the bitmap.
            const double bound =
                std::max(0.0, double(bitmap->GetWidth()) - object->GetLeftMargin() -
                                  object->GetRightMargin() - 50);
            record.end = 0;
            // With a bitmap 300 wide and margins of 10 and 10 the bound is 230: a request for 400
            // becomes 230 and one for -5 becomes 0. The comparison is done in double, so large
            // requests do not overflow.
            record.value.number = int(std::clamp(double(paragraph->value.number), 0.0, bound));
            object->AppendParagraph(&record);
            d.ReportSettings(0, 0);
            break;
        }
        case ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING:
            // Line spacing covers the text by its length in units, unlike the alignment above, and
            // is capped at what 16 bits hold.
            record.end = uint16_t(std::min(int(text.size()), 0xFFFF));
            record.value.number = paragraph->value.number;
            record.spacing = paragraph->spacing;
            replaceWith();
            break;
        default:
            // An unknown kind leaves before the text is marked as changed, so nothing is laid out
            // again for it.
            return;
    }
    d.layout.MarkTextChanged();
    fit(true);
    d.layout.EnsureMeasured();
}

void OrviTextBox::updateSettingInfo() {
    ObjectTextBox* object = m_impl->layout.GetObject();
    if (!object || !m_impl->listener) return;
    const int cursor = object->GetCursorPos();
    m_impl->ReportSettings(cursor, cursor);
}

bool OrviTextBox::CopyTextSpanInfo(ObjectTextBox::TextSpanInfo* destination,
                                   const ObjectTextBox::TextSpanInfo* source) {
    return TextBoxLayout::CopySpan(destination, source);
}

bool OrviTextBox::isBlinking() const {
    return m_impl->blinking;
}

bool OrviTextBox::isCaretOn() const {
    return m_impl->caretOn;
}

void OrviTextBox::keyPressEvent(QKeyEvent* event) {
    OrviTextBoxImpl& d = *m_impl;
    if (d.movingText) {
        // Accepted without effect: the key neither edits the text in the middle of a drag nor
        // reaches the parent.
        event->accept();
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!d.textInputEnabled || !d.layout.GetObject()) {
        // Ignored events go on to the parent widget, so the canvas can still use keys while the
        // box is not being edited.
        event->ignore();
        return;
    }
    switch (key) {
        case Qt::Key_Escape:
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
            // Escape and the bare modifiers mean nothing to the text and are left to the parent.
            // Returning here also keeps them from pausing the blinking.
            event->ignore();
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            d.MoveByKey(key, modifiers);
            event->accept();
            return;
        case Qt::Key_Delete: {
            int min = 0, max = 0;
            d.layout.GetSelection(&min, &max);
            // At the end with nothing selected the key goes on unchanged.
            if (min == max && min >= d.layout.getTextLength()) {
                event->ignore();
                return;
            }
            d.layout.RemoveForward();
            // The removal may have collapsed a range, so the position is read again before the
            // caret is placed there. A range ends at its former start, and a single deletion
            // leaves the caret where it was.
            d.layout.GetSelection(&min, &max);
            d.StartBlink();
            d.SelectCaret(min, true);
            event->accept();
            return;
        }
        default:
            break;
    }
    // Typing: blinking pauses until typing ends.
    d.StartInput();
    d.layout.SetCheckCursorOnScroll(true);
    if (key == Qt::Key_Backspace) {
        d.layout.RemoveText();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Return is stored as a line feed, whatever text the event itself carries.
        if (!d.IsFull()) d.InsertTyped(QStringLiteral("\n"));
    } else {
        const QString text = event->text();
        // Ctrl combinations can carry control characters as their text, and these must not be
        // typed into the box.
        const bool chord = modifiers & (Qt::ControlModifier | Qt::AltModifier);
        // The full check stands last, so a key without text or a shortcut does not bring up the
        // limit message.
        if (!text.isEmpty() && !chord && !d.IsFull()) d.InsertTyped(text);
    }
    fit(true);
    event->accept();
}

void OrviTextBox::inputMethodEvent(QInputMethodEvent* event) {
    OrviTextBoxImpl& d = *m_impl;
    if (d.movingText || !d.textInputEnabled || !d.layout.GetObject()) {
        event->ignore();
        return;
    }
    // Both strings empty is how a composition is cancelled: the old preedit is removed and nothing
    // takes its place.
    d.Compose(event->commitString(), event->preeditString());
    d.StartInput();
    fit(true);
    event->accept();
}

QVariant OrviTextBox::inputMethodQuery(Qt::InputMethodQuery query) const {
    OrviTextBoxImpl& d = *m_impl;
    const Editable& editable = d.layout.GetEditable();
    switch (query) {
        case Qt::ImEnabled:
            return d.textInputEnabled;
        case Qt::ImCursorRectangle: {
            ControlCoordinateInfo info;
            d.layout.GetCoordinateInfo(&info);
            const RectF caret = d.CaretInView(editable.GetSelectionEnd(), info);
            // The caret is in the parent's pixels and Qt expects the widget's own, so the window's
            // corner is subtracted: a caret at 130 in a window placed at 100 gives 30.
            return QRectF(QPointF(caret.left, caret.top), QPointF(caret.right, caret.bottom))
                .translated(-QPointF(geometry().topLeft()));
        }
        case Qt::ImSurroundingText:
        case Qt::ImCurrentSelection: {
            // The editing buffer, which the positions below count in.
            const unsigned short* units = editable.GetPointer();
            const int length = units ? std::max(editable.GetLength(), 0) : 0;
            int from = 0, to = length;
            if (query == Qt::ImCurrentSelection) {
                // The ends are ordered and clamped to the buffer before they serve as offsets into
                // it; the second is clamped from the first on, so the length cannot be negative.
                from = std::clamp(
                    std::min(editable.GetSelectionStart(), editable.GetSelectionEnd()), 0, length);
                to = std::clamp(std::max(editable.GetSelectionStart(), editable.GetSelectionEnd()),
                                from, length);
            }
            return units ? QString::fromUtf16(reinterpret_cast<const char16_t*>(units) + from,
                                              qsizetype(to - from))
                         : QString();
        }
        case Qt::ImCursorPosition:
            // Cursor and anchor are offsets into the same buffer that is returned as surrounding
            // text, which is what lets an input method match them.
            return editable.GetSelectionEnd();
        case Qt::ImAnchorPosition:
            return editable.GetSelectionStart();
        case Qt::ImMaximumTextLength:
            return d.layout.GetTextLimit();
        case Qt::ImHints:
            return int(Qt::ImhMultiLine);
        default:
            return QWidget::inputMethodQuery(query);
    }
}

void OrviTextBox::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    OrviTextBoxImpl& d = *m_impl;
    if (d.textInputEnabled) d.StartBlink();
    if (ObjectTextBox* object = d.layout.GetObject()) {
        // The object counts as edited once it has text.
        List args;
        if (args.Construct() && args.Add(object))
            native_textboxview_command(d.layout.GetView(), 0, &args);
    }
    if (d.listener) d.listener->OnFocusChanged(true);
}

void OrviTextBox::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    OrviTextBoxImpl& d = *m_impl;
    if (d.textInputEnabled) {
        // The input timer is stopped as well; its tick would report settings for a box that has
        // lost the focus.
        d.StopInput();
        d.StopBlink();
        // Stopping the blinking changes only the state, so the caret drawn last has to be painted
        // away.
        d.RequestRepaint();
    }
    if (d.listener) d.listener->OnFocusChanged(false);
}

void OrviTextBox::timerEvent(QTimerEvent* event) {
    OrviTextBoxImpl& d = *m_impl;
    const int id = event->timerId();
    // An inactive basic timer has the id 0, which Qt gives to no running timer, so stopped timers
    // match none of these branches.
    if (id == d.inputTimer.timerId()) {
        // Typing ended: the attributes at the caret are reported and blinking resumes.
        d.StopInput();
        d.layout.EnsureMeasured();
        updateSettingInfo();
        // The focus may have left between the last key and this tick.
        if (d.textInputEnabled && hasFocus()) d.StartBlink();
    } else if (id == d.blinkTimer.timerId()) {
        // The caret blinks for as long as the box is edited: its repaint writes no line.
        Orvi::Log::Quiet quiet;
        if (d.blinking) {
            d.caretOn = !d.caretOn;
            // Restarted with the full delay: the first tick came at 0 ms, the following ones come
            // every 600 ms.
            d.blinkTimer.start(CURSOR_DELAY, this);
        } else {
            d.blinkTimer.stop();
        }
        d.RequestRepaint();
    } else if (id == d.scrollBarTimer.timerId()) {
        d.scrollBarShown = false;
        // A basic timer repeats, so hiding the bar once means stopping it here.
        d.scrollBarTimer.stop();
        d.RequestRepaint();
    } else {
        QWidget::timerEvent(event);
    }
}

bool OrviTextBox::focusNextPrevChild(bool) {
    // Refusing to move the focus makes Qt deliver Tab as an ordinary key press, so it can be typed
    // into the text.
    return false;
}

bool OrviTextBoxImpl::CaretArea(int index, const ControlCoordinateInfo& info,
                                const RectF& boxInView, QRectF* area) {
    ObjectTextBox* object = layout.GetObject();
    if (!object) return false;
    Rect caret = layout.getCursorRect(index);
    const float pan = native_textboxview_getpan(layout.GetView());
    const RectF rect = object->GetRect();
    const float height = rect.bottom - rect.top;
    // Compared in box units: with a height of 100 and a pan of 50, lines touching 50 to 150 are
    // visible. A caret partly inside passes and is trimmed below.
    if (!(pan <= caret.bottom && caret.top <= height + pan)) return false;
    layout.adjustCursorSize(&caret, index);
    const float r = info.ratio;
    // Scaled to view pixels and rounded; the width is fixed at two pixels, so the caret does not
    // thicken with the zoom.
    const int left = int(caret.left * r + 0.5f);
    const int right = left + 2;
    // Trimmed to the box: a caret from 120 to 140 at ratio 1.5 and pan 50 becomes 180 - 75 = 105
    // to 210 - 75 = 135. A top above the box is raised to 0 and a bottom below it is cut at the
    // box's height.
    const int top = std::max(0, int(float(int(caret.top * r + 0.5f)) - pan * r));
    const int bottom = int(
        std::min(float(int(caret.bottom * r + 0.5f)) - pan * r, boxInView.bottom - boxInView.top));
    // Trimming can leave nothing of a caret that only touches the edge.
    if (bottom <= top) return false;
    *area =
        QRectF(int(boxInView.left) + left, int(boxInView.top) + top, right - left, bottom - top);
    return true;
}

void OrviTextBoxImpl::DrawCaret(QPainter* painter, const ControlCoordinateInfo& info,
                                const RectF& boxInView) {
    ObjectTextBox* object = layout.GetObject();
    // The caret needs the visible blink phase, permission from the eraser mode and an object, and
    // view mode leaves it out.
    if (!caretOn || !cursorVisible || !object || viewModeEnabled) return;
    const Editable& editable = layout.GetEditable();
    if (editable.GetSelectionStart() != editable.GetSelectionEnd()) return;
    // A position inside a cluster would put the caret into the middle of a glyph, so it is moved
    // to the cluster's edge.
    const int index = layout.SnapToCluster(editable.GetSelectionStart(), false);
    QRectF area;
    if (!CaretArea(index, info, boxInView, &area)) return;
    const QColor colour = QColor::fromRgba(0xFF0096FF);
    if (!layout.isItalicAttribute(index)) {
        painter->fillRect(area, colour);
        return;
    }
    // Italic text: the caret leans as the glyphs do.
    painter->save();
    // The origin goes to the foot of the caret, so the turn keeps the foot in place and moves only
    // the top. Positive angles turn clockwise on the screen: a caret 100 pixels high has its top
    // about 26 pixels further right.
    painter->translate(area.bottomLeft());
    painter->rotate(OrviTextBox::ITALIC_ANGLE_IN_DEGREE);
    painter->fillRect(QRectF(0, -area.height(), area.width(), area.height()), colour);
    painter->restore();
}

void OrviTextBoxImpl::DrawDragText(QPainter* painter, const ControlCoordinateInfo& info,
                                   const RectF& boxInView) {
    // The preview needs a drag point and the text taken at the press. movedText may still hold an
    // earlier move's text, so the point is what decides whether one is running.
    if (dragPointX == -1 || dragPointY == -1 || movedText.empty() || !layout.GetObject()) return;
    // The drop caret at the index the move found; painting leaves the object's cursor alone.
    const int index = layout.SnapToCluster(textMoveTarget, false);
    QRectF area;
    if (!CaretArea(index, info, boxInView, &area)) return;
    painter->fillRect(area, QColor::fromRgba(0xFF0096FF));
    // The moved text, 20 pixels high, centred on the drag point with its baseline there.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    font.setStyleStrategy(QFont::NoAntialias);
    const QString text = QString::fromUtf16(movedText.data(), qsizetype(movedText.size()));
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    painter->save();
    painter->setFont(font);
    painter->setPen(QColor::fromRgba(0xFF000000));
    // Text 60 pixels wide at drag point 100 starts at 70.
    painter->drawText(QPointF(dragPointX - width / 2, dragPointY), text);
    painter->restore();
}

void OrviTextBoxImpl::DrawScrollBar(QPainter* painter, const ControlCoordinateInfo& info) {
    ObjectTextBox* object = layout.GetObject();
    if (!scrollBarShown || !object) return;
    const Rect thumb = layout.getScrollBarRect();
    // An all-zero rectangle means that there is no thumb to draw.
    if (thumb.left == 0 && thumb.top == 0 && thumb.right == 0 && thumb.bottom == 0) return;
    const RectF rect = object->GetRect();
    // The thumb is placed relative to the box, so its corner is added but the text's pan is not
    // subtracted: the bar stands still while the text moves beneath it.
    RectF area{thumb.left + rect.left, thumb.top + rect.top, thumb.right + rect.left,
               thumb.bottom + rect.top};
    info.ToView(&area);
    painter->fillRect(
        QRectF(QPointF(int(area.left), int(area.top)), QPointF(int(area.right), int(area.bottom))),
        QColor::fromRgba(OrviTextBox::SCROLL_BAR_COLOR));
}

void OrviTextBoxImpl::DrawSelection(QPainter* painter, const ControlCoordinateInfo& info,
                                    const RectF& boxInView) {
    ObjectTextBox* object = layout.GetObject();
    if (!object) return;
    int start = 0, end = 0;
    layout.GetSelection(&start, &end);
    if (start == end) return;
    const std::vector<RectF>& cells = layout.GetCharRects();
    const std::vector<int>& starts = layout.GetLineStarts();
    const std::vector<int>& ends = layout.GetLineEnds();
    // The cell table can be shorter than the text; the clamp keeps each index below inside it.
    end = std::min(end, int(cells.size()));
    if (cells.empty() || start >= end) return;
    int firstLine = -1, lastLine = -1;
    SelectionLines(start, end, &firstLine, &lastLine);
    if (firstLine < 0 || lastLine < 0) return;
    // The cells are at view scale while the pan is in box units, so the pan is scaled before the
    // two are subtracted.
    const float panScaled = native_textboxview_getpan(layout.GetView()) * info.ratio;
    const RectF rect = object->GetRect();
    const float maxH = (rect.bottom - rect.top) * info.ratio;
    const QColor colour = QColor::fromRgba(OrviTextBox::PRESS_AREA_COLOR_DARK);
    // One highlight; false once it lies wholly outside the box.
    auto fill = [&](const RectF& cell) {
        // Scrolled by the pan and trimmed to the box: a cell from 90 to 110 with a scaled pan of
        // 100 is filled from 0 to 10.
        const int top = std::max(int(cell.top - panScaled), 0);
        const int bottom = int(std::min(cell.bottom - panScaled, maxH));
        if (bottom < 0 || top > maxH) return false;
        painter->fillRect(
            QRectF(QPointF(int(boxInView.left) + int(cell.left), int(boxInView.top) + top),
                   QPointF(int(boxInView.left) + int(cell.right), int(boxInView.top) + bottom)),
            colour);
        return true;
    };
    auto perCharacter = [&](int from, int to) {
        for (int c = std::max(from, 0); c < std::min(to, int(cells.size())); ++c)
            if (!fill(cells[size_t(c)])) return;
    };
    if (firstLine == lastLine) {
        perCharacter(start, end);
        return;
    }
    // The line's end is inclusive, hence the 1 to cover its last character too.
    perCharacter(start, ends[size_t(firstLine)] + 1);
    for (int k = firstLine + 1; k < lastLine; ++k) {
        const int from = std::clamp(starts[size_t(k)], 0, int(cells.size()) - 1);
        const int to = std::clamp(ends[size_t(k)], from, int(cells.size()) - 1);
        // A line wholly inside the range is filled as one rectangle around its cells. This closes
        // gaps between characters and avoids darker stripes where translucent cells would overlap.
        // Cells of different heights, say 0 to 20 and 5 to 30, give 0 to 30.
        RectF u = cells[size_t(from)];
        for (int c = from + 1; c <= to; ++c) {
            u.left = std::min(u.left, cells[size_t(c)].left);
            u.top = std::min(u.top, cells[size_t(c)].top);
            u.right = std::max(u.right, cells[size_t(c)].right);
            u.bottom = std::max(u.bottom, cells[size_t(c)].bottom);
        }
        fill(u);
    }
    perCharacter(starts[size_t(lastLine)], end);
}

namespace {

bool IsFinitePoint(float x, float y) {
    return std::isfinite(x) && std::isfinite(y);
}

// Shift held at a touch down extends the selection instead of moving it.
bool ShiftHeld() {
    return QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
}

// The page-unit side of an overflow cue square.
constexpr float kCueSide = 50;

}  // namespace

int OrviTextBoxImpl::HitIndex(float x, float y, const RectF& boxInView, float panScaled) {
    if (!IsFinitePoint(x, y)) return -1;
    // Turns a view point into a position in the scrolled text: y 130 in a box whose top is 100,
    // with a scaled pan of 40, is 70. The column needs no pan, as the text scrolls only vertically
    // here.
    const int line = layout.getLineForVertical(y + panScaled - boxInView.top);
    return layout.getCursorIndex(line, x - boxInView.left);
}

bool OrviTextBoxImpl::SelectionHit(int start, int end, float x, float y, const RectF& boxInView) {
    layout.EnsureMeasured();
    const std::vector<int>& starts = layout.GetLineStarts();
    const std::vector<int>& ends = layout.GetLineEnds();
    int firstLine = -1, lastLine = -1;
    SelectionLines(start, end, &firstLine, &lastLine);
    // Without either line in the tables the down does not hit.
    if (firstLine < 0 || lastLine < 0) return false;
    // The rectangles where the selection is drawn (scrolled with the text) in view pixels.
    auto contains = [&](int from, int to) {
        const RectF r = layout.getSelectionRect(from, to);
        const float left = r.left + boxInView.left, right = r.right + boxInView.left;
        const float top = r.top + boxInView.top, bottom = r.bottom + boxInView.top;
        // Both edges count as inside, but a rectangle without width is not hit, so an empty
        // stretch cannot start a text move.
        return left <= x && x <= right && top <= y && y <= bottom && r.left < r.right;
    };
    if (firstLine == lastLine) return contains(start, end);
    // A selection over several lines is hit piece by piece: the rest of the first line, each whole
    // line between, and the front of the last. One rectangle around it all would also cover
    // unselected text beside the ends.
    if (contains(start, ends[size_t(firstLine)] + 1)) return true;
    for (int k = firstLine + 1; k < lastLine; ++k)
        if (contains(starts[size_t(k)], ends[size_t(k)] + 1)) return true;
    return contains(starts[size_t(lastLine)], end);
}

void OrviTextBoxImpl::Drop(int index) {
    const int length = layout.getTextLength();
    // The drop caret first, as the move's end; the text then moves as one edit, so its length
    // never changes, and as one step of the page's history.
    const bool grouped = page && page->StartHistoryGroup();
    const bool moved = layout.MoveText(textMoveStart, textMoveEnd, textMoveTarget);
    // Closed only if it was opened, and before any return below, so that no group stays open.
    if (grouped) page->StopHistoryGroup();
    if (!moved) {
        // A refused move still places the caret where the text was released.
        SelectCaret(std::clamp(index, 0, length), false);
        return;
    }
    int start = 0, end = 0;
    // Set again through SelectRange, although the layout holds it already, so that the listener is
    // told, the box is fitted and the text move is ended.
    layout.GetSelection(&start, &end);
    SelectRange(start, end, true);
    if (listener) listener->OnObjectChanged(layout.GetObject(), false);
}

// Handles dragging selected text to another place. A result of false passes the event on to the
// selection stage, so a down that misses the selection starts an ordinary caret touch there.
bool OrviTextBoxImpl::TextMoveStage(MotionEvent* event, int action, const RectF& boxInView,
                                    float panScaled) {
    const float x = event->GetX();
    const float y = event->GetY();
    switch (action) {
        case PenEvent::ACTION_DOWN: {
            int start = 0, end = 0;
            layout.GetSelection(&start, &end);
            // Nothing selected means nothing to drag, and with Shift held the touch extends the
            // selection in the next stage.
            if (start == end || ShiftHeld()) return false;
            const std::u16string text = layout.GetText(false);
            // The space after a selected word goes with it.
            if (end < int(text.size()) && text[size_t(end)] == u' ') ++end;
            // Reset before the hit test, so that a down which starts no move leaves nothing of the
            // previous one.
            movingText = false;
            textMoveDownX = textMoveDownY = -1;
            textMoveStartSeen = false;
            textMoveStart = start;
            textMoveEnd = end;
            textMoveTarget = start;
            if (!IsFinitePoint(x, y) || !SelectionHit(start, end, x, y, boxInView)) return false;
            // At most MOVE_TEXT_LENGTH units move, cut on a cluster boundary.
            const std::u16string range = text.substr(size_t(start), size_t(end - start));
            // A selection of 30 units gives at most 20, or fewer if the cut would split a cluster.
            // The move's end is set from this count, so the preview and the edit agree on the
            // text.
            const int count = TextBoxLayout::FitClusters(range, OrviTextBox::MOVE_TEXT_LENGTH);
            if (count <= 0) return false;
            movingText = true;
            textMoveDownX = SaturatingTruncate(x);
            textMoveDownY = SaturatingTruncate(y);
            textMoveEnd = start + count;
            movedText = range.substr(0, size_t(count));
            return true;
        }
        case PenEvent::ACTION_MOVE: {
            if (!movingText) return false;
            // One move event at the press point is consumed without showing the preview; later
            // ones are treated as a drag even there.
            if (!textMoveStartSeen && SaturatingTruncate(x) == textMoveDownX &&
                SaturatingTruncate(y) == textMoveDownY) {
                textMoveStartSeen = true;
                return true;
            }
            const int index = HitIndex(x, y, boxInView, panScaled);
            // A point with no text position, or one that is not finite, leaves the last target
            // unchanged.
            if (index < 0 || index > layout.getTextLength()) return false;
            textMoveTarget = index;
            box->fit(true);
            layout.EnsureMeasured();
            // Moves just the object's cursor. The selection is left on the dragged text, which is
            // still to be moved.
            if (ObjectTextBox* object = layout.GetObject()) object->SetCursorPos(index);
            HideMenu();
            box->showDragText(true, SaturatingTruncate(x), SaturatingTruncate(y));
            InvalidateParent();
            return true;
        }
        case PenEvent::ACTION_UP: {
            // The preview goes in any case, also when the move was ended meanwhile by a
            // setSelection.
            box->showDragText(false, 0, 0);
            if (!movingText) return false;
            const int index = HitIndex(x, y, boxInView, panScaled);
            const int length = layout.getTextLength();
            // A release at a point that is not finite falls back on the last target of the drag,
            // kept within the text.
            const int caret = index < 0 ? std::clamp(textMoveTarget, 0, length) : index;
            // Released where it was pressed: a tap on the moved text places the caret.
            const bool tap =
                SaturatingTruncate(x) == textMoveDownX && SaturatingTruncate(y) == textMoveDownY;
            textMoveDownX = textMoveDownY = -1;
            // Dropping text into itself would change nothing: with 4 to 8 moving, a target of 6
            // just places a caret.
            if (tap || (textMoveStart <= textMoveTarget && textMoveTarget <= textMoveEnd)) {
                // While movingText is still set, this also marks the rest of the touch as ignored.
                // When the result below is false, the selection stage therefore swallows this same
                // up instead of selecting up to it.
                SelectCaret(caret, false);
                movingText = false;
                InvalidateParent();
                return tap;
            }
            Drop(caret);
            movingText = false;
            InvalidateParent();
            return true;
        }
        case PenEvent::ACTION_CANCEL:
            if (movingText) {
                box->showDragText(false, 0, 0);
                movingText = false;
                textMoveDownX = textMoveDownY = -1;
            }
            // The cancel is passed on, so that the selection stage can end a swallowed touch as
            // well.
            return false;
        default:
            return false;
    }
}

bool OrviTextBoxImpl::SelectionStage(MotionEvent* event, int action, const RectF& boxInView,
                                     float panScaled) {
    ObjectTextBox* object = layout.GetObject();
    PointF point{event->GetX(), event->GetY()};
    const bool finite = IsFinitePoint(point.x, point.y);
    if (finite) {
        layout.setVariableForOnUpdatePostion(&point);
        // The inside test and indexAt measure against the upright box, so the point of a turned
        // box is adjusted by the rotation first.
        const float rotation = object->GetRotation();
        if (std::isfinite(rotation)) TextBoxLayout::setSelectPoint(&point, boxInView, rotation);
    }
    auto indexAt = [&] {
        const int line = layout.getLineForVertical(point.y + panScaled - boxInView.top);
        return layout.getCursorIndex(line, point.x - boxInView.left);
    };
    const Editable& editable = layout.GetEditable();
    int start = 0;
    int index = 0;
    switch (action) {
        case PenEvent::ACTION_DOWN: {
            // A point that is not finite counts as outside, so indexAt is not reached with it.
            const bool inside = finite && boxInView.left <= point.x && point.x <= boxInView.right &&
                                boxInView.top <= point.y && point.y <= boxInView.bottom;
            if (!textInputEnabled || !inside) {
                // The whole touch is swallowed up to its up or cancel, so a drag that begins
                // outside cannot select text when it enters the box.
                ignoreSelectionTouch = true;
                return true;
            }
            ignoreSelectionTouch = keepBlinkWhileIgnored = false;
            index = indexAt();
            if (ShiftHeld()) {
                start = editable.GetSelectionStart();
                // The selection's start is the fixed end. The cursor is then put at the touched
                // end, so that the following fit works from there.
                SelectRange(start, index, false);
                if (start != index) object->SetCursorPos(index);
            } else {
                SelectCaret(index, false);
            }
            break;
        }
        case PenEvent::ACTION_UP:
            if (ignoreSelectionTouch) {
                // The up ends the swallowed touch and is itself swallowed.
                ignoreSelectionTouch = false;
                return true;
            }
            // A point that is not finite changes nothing, and the detector never sees it.
            if (!finite) return true;
            start = editable.GetSelectionStart();
            index = indexAt();
            // The finger was lifted at the position where the down placed the caret: a tap, which
            // only needs the caret blinking again.
            if (textInputEnabled && start == index)
                StartBlink();
            else
                SelectRange(start, index, false);
            break;
        case PenEvent::ACTION_MOVE:
            if (ignoreSelectionTouch) {
                // Usually a swallowed drag also stops the caret, except when a setSelection ended
                // a text move and may have started it on purpose.
                if (!keepBlinkWhileIgnored) StopBlink();
                return true;
            }
            if (!finite) return true;
            start = editable.GetSelectionStart();
            index = indexAt();
            // Selects from the position the down chose to the present one, which may lie before
            // it.
            SelectRange(start, index, false);
            if (start != index) object->SetCursorPos(index);
            break;
        default:
            // Nothing of a swallowed touch goes on, its cancel and other pointers included.
            if (ignoreSelectionTouch) {
                if (action == PenEvent::ACTION_CANCEL) ignoreSelectionTouch = false;
                return true;
            }
            if (!finite) return true;
            break;
    }
    // A drag or an extended selection has moved the cursor, so the box is fitted and measured
    // again. A tap's up finds start equal to index and skips this.
    if (start != index) {
        box->fit(true);
        layout.EnsureMeasured();
    }
    // Not consumed: the gesture detector gets the event too, which is how taps and double taps are
    // recognised after the caret is placed.
    return false;
}

bool OrviTextBoxImpl::CueHit(MotionEvent* event, bool top) {
    ObjectTextBox* object = layout.GetObject();
    if (!object || !event) return false;
    TextView* view = layout.GetView();
    const RectF rect = object->GetRect();
    const float height = rect.bottom - rect.top;
    const float textHeight = native_textboxview_getheight(view);
    // Text that fits the box has no cue. Written as a negated comparison, the test also refuses a
    // height that is not a number.
    if (!(textHeight > height)) return false;
    // Without coordinate information there is no hit.
    ControlCoordinateInfo info;
    if (!layout.GetCoordinateInfo(&info)) return false;
    RectF at{event->GetX(), event->GetY(), event->GetX(), event->GetY()};
    TextBoxLayout::absoluteCoordinate(&at, &at, &info);
    if (!IsFinitePoint(at.left, at.top)) return false;
    const float rotation = object->GetRotation();
    // Turns the point back about the box's centre, so that it can be compared with the upright
    // box; a rotation that is not finite counts as none.
    const PointF turned = TextBoxLayout::GetRotatePoint(
        float(SaturatingTruncate(at.left)), float(SaturatingTruncate(at.top)),
        (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2,
        std::isfinite(rotation) ? -double(rotation) : 0.0);
    const float u = turned.x - rect.left;
    const float v = turned.y - rect.top;
    const float width = rect.right - rect.left;
    // Both squares stand at the right edge: in a box 300 wide a hit needs u above 250.
    if (!(u > width - kCueSide)) return false;
    const float pan = native_textboxview_getpan(view);
    if (top) {
        RectF first{};
        if (!native_textboxview_gettextrect(view, 0, &first)) return false;
        // The top cue counts only once the first character has scrolled wholly above the box.
        return pan > first.bottom && v < kCueSide;
    }
    const int lines = native_textboxview_getlinecount(view);
    if (lines < 1) return false;
    const int last = native_textboxview_getlineendindex(view, lines - 1);
    RectF lastRect{};
    if (last < 0 || !native_textboxview_gettextrect(view, last, &lastRect)) return false;
    // The bottom cue counts while the last character starts below the visible part: with height
    // 100 and pan 50 its top must lie beyond 150, and the touch in the lowest 50 units.
    return lastRect.top > height + pan && v > height - kCueSide;
}

void OrviTextBox::setPageDoc(PageDoc* page) {
    // Not owned. Drop groups the move in this page's history; without a page the text moves
    // ungrouped.
    m_impl->page = page;
}

bool OrviTextBox::onTouchEvent(MotionEvent* event) {
    OrviTextBoxImpl& d = *m_impl;
    // False leaves the touch to the caller, while a missing event or object below counts as
    // consumed.
    if (!d.touchEnabled) return false;
    if (!event || !d.layout.GetObject()) return true;
    ControlCoordinateInfo info;
    d.layout.GetCoordinateInfo(&info);
    const RectF boxInView = d.layout.BoxInView(info);
    const float panScaled = native_textboxview_getpan(d.layout.GetView()) * info.ratio;
    const int action = event->GetAction();
    // The text move must come first: the selection stage would answer a down on selected text by
    // placing a caret, and the selection to be dragged would be gone.
    if (d.TextMoveStage(event, action, boxInView, panScaled)) return true;
    if (d.SelectionStage(event, action, boxInView, panScaled)) return true;
    return d.gestureDetector->OnTouchEvent(event);
}

bool OrviTextBox::OnSingleTapUp(MotionEvent* up) {
    OrviTextBoxImpl& d = *m_impl;
    ObjectTextBox* object = d.layout.GetObject();
    if (!d.layout.GetBitmap() || d.viewModeEnabled || !object) return false;
    d.layout.EnsureMeasured();
    // A tap on either overflow cue is passed to the listener with the object. The cues exist only
    // once there are lines, and the listener is tested last.
    if (d.layout.GetLineCount() > 0 && (d.CueHit(up, true) || d.CueHit(up, false)) && d.listener)
        d.listener->OnMoreButtonDown(object);
    return true;
}

bool OrviTextBox::OnScroll(MotionEvent*, MotionEvent*, float, float) {
    return false;
}

void OrviTextBox::OnLongPress(MotionEvent*) {}

bool OrviTextBox::OnDoubleTap(MotionEvent* firstDown) {
    OrviTextBoxImpl& d = *m_impl;
    if (d.viewModeEnabled) return true;
    d.layout.EnsureMeasured();
    // No line means no word: the caret goes to 0, and the listener is told of the empty selection.
    if (d.layout.GetLineCount() < 1) {
        if (d.listener) d.listener->OnSelectionChanged(0, 0);
        setSelection(0, false);
        showCursorHandle();
        return true;
    }
    ObjectTextBox* object = d.layout.GetObject();
    if (!object) return false;
    const int length = d.layout.getTextLength();
    if (length < 1 || !firstDown) return true;
    ControlCoordinateInfo info;
    d.layout.GetCoordinateInfo(&info);
    const RectF r = d.layout.BoxInView(info);
    PointF point{firstDown->GetX(), firstDown->GetY()};
    if (!IsFinitePoint(point.x, point.y)) return true;
    // The same correction of the point as in the selection stage, so that both find the same place
    // in a turned box.
    d.layout.setVariableForOnUpdatePostion(&point);
    const float rotation = object->GetRotation();
    if (std::isfinite(rotation)) TextBoxLayout::setSelectPoint(&point, r, rotation);
    const float pan = native_textboxview_getpan(d.layout.GetView());
    const int line = d.layout.getLineForVertical(point.y - r.top + pan * info.ratio);
    const int index = d.layout.getOffsetForHorizontal(line, point.x - r.left);
    // Without tables the offset above names no character, so the selection stays as it is.
    if (d.layout.GetCharRects().empty() || d.layout.GetLineEnds().empty()) return true;
    // A tap behind the last character gives the text's length; in a text of 5 units offset 5
    // becomes 4, and the last word is selected.
    const int at = std::clamp(index >= length ? length - 1 : index, 0, length - 1);
    const std::u16string text = d.layout.GetText(false);
    // A double tap on a space, tab or line break selects nothing and places the caret there.
    if (IsBreakUnit(text[size_t(at)])) {
        setSelection(index, false);
        if (d.listener) d.listener->OnSelectionChanged(index, index);
        return true;
    }
    int start = 0, end = 0;
    // Where no word is found the tapped offset still gets the caret.
    if (d.layout.findWord(at, &start, &end))
        setSelection(start, end, false);
    else
        setSelection(index, false);
    return true;
}

bool OrviTextBox::isCursorHandleShown() const {
    return m_impl->cursorHandleShown;
}

void OrviTextBox::paintEvent(QPaintEvent*) {
    // The canvas view draws the text through onDraw; the window itself stays transparent.
}

void OrviTextBox::wheelEvent(QWheelEvent* event) {
    // Not editing, the wheel scrolls the canvas under the box.
    if (!m_impl->textInputEnabled) {
        event->ignore();
        return;
    }
    // Compared for equality, so Ctrl together with another modifier scrolls as if without Ctrl.
    const bool control = event->modifiers() == Qt::ControlModifier;
    // The angle is in eighths of a degree, 120 for one notch of a usual wheel, and positive away
    // from the user.
    m_impl->layout.OnMouseWheel(control, event->angleDelta().y());
    event->accept();
}

// Pointer events go on to the canvas view, which routes them through the control.
void OrviTextBox::mousePressEvent(QMouseEvent* event) {
    event->ignore();
}

void OrviTextBox::mouseMoveEvent(QMouseEvent* event) {
    event->ignore();
}

void OrviTextBox::mouseReleaseEvent(QMouseEvent* event) {
    event->ignore();
}

void OrviTextBox::mouseDoubleClickEvent(QMouseEvent* event) {
    event->ignore();
}

void OrviTextBox::tabletEvent(QTabletEvent* event) {
    event->ignore();
}

}  // namespace Orvi
