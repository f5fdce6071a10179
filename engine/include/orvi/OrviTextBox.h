#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlGeometry.h"
#include "orvi/OrviGestureDetector.h"

class QPainter;
class QTransform;

namespace Orvi {

class MotionEvent;
class OrviContextMenu;
class PageDoc;
class String;
class OrviSettingTextInfo;
class OrviTextBoxImpl;

// What the text box reports to the control that edits with it. The slot order is part of the
// engine's interface. Calls are synchronous and may call back into the text box.
class ORVI_EXPORT OrviTextBoxActionEventListener {
public:
    OrviTextBoxActionEventListener();
    OrviTextBoxActionEventListener(const OrviTextBoxActionEventListener&);
    OrviTextBoxActionEventListener& operator=(const OrviTextBoxActionEventListener&);
    virtual ~OrviTextBoxActionEventListener();

    // The text must scroll further than the box allows: the canvas should scroll by (dx, dy),
    // page units.
    virtual void OnRequestScroll(float dx, float dy) = 0;
    // Before every page-to-view conversion: fill pan, ratio and frame.
    virtual void OnRequestCoordinateInfo(ControlCoordinateInfo* info) = 0;
    // The attributes at the cursor or selection may have changed (a copy, valid during the call).
    virtual void OnSettingTextInfoChanged(OrviSettingTextInfo* info) = 0;
    // The object's size or content changed.
    virtual void OnObjectChanged(ObjectTextBox* object, bool flag) = 0;
    virtual void OnExceedLimit() = 0;
    // A tap hit an overflow cue button.
    virtual void OnMoreButtonDown(ObjectTextBox* object) = 0;
    // A range was selected.
    virtual bool OnSelectionChanged(int start, int end) = 0;
    virtual void OnUndo() = 0;
    // The text box gained (true) or lost (false) the keyboard focus.
    virtual void OnFocusChanged(bool focused) = 0;
};

// The on-canvas text editor of a text-box object. The text-box control makes one as a child of
// the canvas view while the object is edited, binds the object, gives it the keyboard focus and
// calls onDraw from the view's paint. The window itself is transparent and paints nothing: it
// lies over the box to take keys, input-method text and the wheel, and lets every other pointer
// event go on to the canvas view. The text is laid out into a bitmap of the box's size, only when
// the text, its attributes or the box's width changed. UI thread only.
class ORVI_EXPORT OrviTextBox : public QWidget,
                                public OrviGestureDetector::OnGestureListener,
                                public OrviGestureDetector::OnDoubleTapListener {
    Q_OBJECT

public:
    static const int INPUT_END_MESSAGE;            // 1, timer: end of typing
    static const int INPUT_DELAY;                  // 200
    static const int CURSOR_BLINK_MESSAGE;         // 100
    static const int CURSOR_DELAY;                 // 600, blink period in ms
    static const int CURSOR_RESUME_BLINK_MESSAGE;  // 200
    static const int CURSOR_POSE_BLINK_MESSAGE;    // 300
    static const int SCROLLBAR_MESSAGE;            // 400
    static const int SCROLLBAR_DELAY;              // 1000
    static const int UPDATE_TEXTBOX;               // 9998, the canvas view's repaint command
    static const int TEXT_INPUT_LIMITED;           // 5000
    static const int MOVE_TEXT_LENGTH;             // 20
    static const int DEFAULT_CONTEXTMENU_DELAY;    // 5000
    static const int CURSOR_WIDTH;                 // 1
    static const int SCROLL_BAR_WIDTH;             // 4
    static const int DEFAULT_PADDING;              // 5
    static const int BORDER_STATIC_LINE_WIDTH;     // 4
    static const uint32_t PRESS_AREA_COLOR_DARK;   // 0x50136A90
    static const uint32_t PRESS_AREA_COLOR_LIGHT;  // 0x8079CAF2
    static const uint32_t SCROLL_BAR_COLOR;        // 0x805F5F5F
    static const float ITALIC_ANGLE_IN_DEGREE;     // 15
    static const float SIN_15_DEGREE;
    static const int HANDLE_START, HANDLE_MIDDLE, HANDLE_END, HANDLE_MAX;  // 0 .. 3
    static const int CUE_TOP, CUE_BOTTOM, CUE_MAX;                         // 0 .. 2
    static const unsigned short CR_CHAR, LF_CHAR, SPACE_CHAR, TAB_CHAR;
    static const bool DBG;

    // parent: the canvas view, which receives the repaint command and holds the window.
    OrviTextBox(QWidget* parent, int pageWidth, int pageHeight);
    ~OrviTextBox() override;
    OrviTextBox(const OrviTextBox&) = delete;
    OrviTextBox& operator=(const OrviTextBox&) = delete;

    // Ends editing: the text view and its bitmap go and the context menu hides and closes. The
    // caller deletes the window afterwards. (The widget's own close is QWidget::close.)
    void close();

    // Stores the listener and reports the attributes of the current selection at once.
    void setTextBoxListener(OrviTextBoxActionEventListener* listener);
    // Binds the page's object (not owned; null is refused): the buffer takes its text, the caret
    // goes after it, and the text is measured.
    void setObjectText(ObjectTextBox* object);
    ObjectTextBox* getObjectText() const;

    // Modes and flags.
    void enableTextInput(bool enabled);
    bool isTextInputable() const;
    bool isFocused() const;
    // This window holds the keyboard focus.
    bool HasFocus() const;
    void setViewModeEnabled(bool enabled);
    bool isViewModeEnabled() const;
    void setEraserMode(bool enabled);
    void enableTouch(bool enabled);
    bool isTouchEnabled() const;
    bool IsMoveText() const;
    void checkHoverScroll(bool check);
    void setCheckCursorOnScroll(bool check);
    void setMargin(int left, int top, int right, int bottom);
    void showCursorHandle();
    void showScrollBar();
    bool isScrollBarShown() const;
    void showDragText(bool show, int x, int y);
    bool onCheckIsTextEditor() const { return true; }
    bool isCursorVisible() const { return true; }
    bool shouldBlink() const;
    // Kept in the interface; they do nothing.
    void showTextBox() {}
    void hideTextBox() {}
    void showSoftInput() {}
    void hideSoftInput() {}
    void hideCursorHandle() {}
    void initHandle() {}
    void initDragText() {}
    void updateSelection(bool) {}
    void setChangeWatcher() {}
    void updateEditable() {}

    // Context menu (not owned; the control gives it).
    void setContextMenu(OrviContextMenu* menu);
    void setContextMenuVisible(bool visible);
    bool isContextMenuVisible() const;
    bool isContextMenuShowing() const;
    // Shows the menu at (x, y) of the canvas view, or with (-1, -1) at the bottom-left corner of
    // the caret at the selection's end, in screen pixels. True also when the menu may not show.
    bool ShowContextMenu(int x, int y);
    void updateContextmenu();
    void updateContextMenuLocation();

    // Draws the text bitmap into the canvas view's painter over the box (view pixels), turned
    // with the object about the box's centre. Nothing without a bitmap; never lays the text out
    // unless it changed.
    void onDraw(QPainter* painter);
    // The ARGB value of the text bitmap at (x, y); 0 outside it or without one.
    uint32_t getPixel(int x, int y) const;
    QTransform getInvMatrix() const;

    // Sizing, measuring and scrolling.
    bool fit(bool adjust);
    void measureText();
    float getMaximumWidth();
    float getMaximumHeight();
    int getDefaultWidth();
    int getDefaultHeight();
    // dy in page units; positive shows later lines.
    void scrollTextbox(float dy);

    // Text. Each edit changes the object first and the buffer takes the object's text, so a
    // refused edit leaves both as they were. Text from outside has CR LF and CR made LF, other
    // controls but tab dropped and lone surrogates replaced; it is cut to the limit at a cluster
    // boundary.
    void setText(const String* text);
    // Puts the text in place of the selection, as much as the limit leaves room for.
    void appendText(const String* text);
    // Removes the selection, or the character (cluster) before the caret.
    void removeText();
    // A new String (freed with deleteText): the whole text, or the selection's (empty when
    // nothing is selected); null without an object.
    String* getText(bool selectedOnly);
    static void deleteText(String* text);
    // Past 5,000 the limit is 5,000; a negative limit is refused. A longer text is cut.
    void setTextLimit(int limit);
    int getTextLimit() const;
    void setCursorPos(int position);
    // The object's cursor; 0 without an object.
    int getCursorPos() const;
    // Positions outside the text are refused.
    void setSelection(int position, bool fitNow);
    void setSelection(int start, int end, bool fitNow);
    void setSelectionAll();

    // Attributes: spans of kind 1, 2, 3, 4 or 8 (others are ignored) and styles 1 bold,
    // 2 italic, 4 underline over the selection (the whole text while text input is off).
    void setTextFont(ObjectTextBox::TextSpanInfo* span);
    void setTextStyle(int style, bool on);
    void setTextBackgroundColor(int color, int start, int end);
    // Paragraph kinds 3 alignment, 2 indent, 4 line spacing (others and null are ignored).
    void setParagraph(ObjectTextBox::TextParagraphInfo* paragraph);
    // The attributes over a range of the text.
    OrviSettingTextInfo getSettingInfo(int start, int end);
    // Reports the attributes at the cursor to the listener.
    void updateSettingInfo();
    // A copy of the record with its own copy of a name; false for a null record, or with
    // E_OUT_OF_MEMORY when the name cannot be copied.
    static bool CopyTextSpanInfo(ObjectTextBox::TextSpanInfo* destination,
                                 const ObjectTextBox::TextSpanInfo* source);

    // What the input method asks: enabled, the caret rectangle (window pixels), the text around
    // the caret, the caret and anchor positions, the limit.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // The caret's blink state: blinking, and shown in this phase.
    bool isBlinking() const;
    bool isCaretOn() const;

    // The page of the object (not owned; null: none). A text move's edits are one step of its
    // history, so one undo gives back the text and its spans.
    void setPageDoc(PageDoc* page);

    // Every pointer event of the edited box, from its control, in view pixels. Drags the
    // selected text to another place (at most 20 characters, the word's following space with
    // it), places the caret or extends the selection, and hands the rest to the gesture
    // detector. A touch that starts outside the box, or while text input is off, is consumed
    // whole without reaching the detector. False only while touch is disabled.
    bool onTouchEvent(MotionEvent* event);

    // Gesture callbacks. A single tap on an overflow cue (the 50 x 50 page-unit squares at the
    // box's top-right and bottom-right corners, while text is hidden on that side) tells the
    // listener; a double tap selects the word under the finger or places the caret on a space.
    bool OnSingleTapUp(MotionEvent* up) override;
    bool OnScroll(MotionEvent* down, MotionEvent* now, float distanceX, float distanceY) override;
    void OnLongPress(MotionEvent* down) override;
    bool OnDoubleTap(MotionEvent* firstDown) override;
    bool isCursorHandleShown() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    // Tab is a character of the text, not a move to the next widget.
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;

private:
    friend class OrviTextBoxImpl;
    std::unique_ptr<OrviTextBoxImpl> m_impl;
};

}  // namespace Orvi
