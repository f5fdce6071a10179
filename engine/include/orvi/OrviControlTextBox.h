#pragma once

#include "orvi/Export.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/OrviTextBox.h"

namespace Orvi {

class ObjectTextBox;
class ControlTextBoxImpl;

// The control around one text-box object. Besides the frame, handles and gestures of every
// control it hosts the text editor (OrviTextBox) over the object while the page is attached: a
// tap on the selected box starts editing, the editor then takes the touches, keys and
// input-method text, and the control passes between the editor, its host view and the program.
// The program's text panel derives from it.
//
// Built in two phases: the constructor makes the base part, Construct the text-box record (once;
// without it every call answers neutrally with E_INVALID_STATE). The views install it with
// SetPageDoc, SetListener, SetParentWnd, SetMaxMinResizeRect, UpdateRectList, SetActionListener
// and OnAttachedToWindow. UI thread only.
class ORVI_EXPORT OrviControlTextBox : public OrviControlBase,
                                       public OrviTextBoxActionEventListener {
public:
    // What the control tells its host view about the text. The slot order is part of the
    // engine's interface.
    class ORVI_EXPORT TextBoxActionEventListener {
    public:
        virtual void OnTextSettingChanged(OrviSettingTextInfo* info) = 0;
        virtual void OnTextSelectionChanged(int start, int end) = 0;
        virtual void OnMoreButtonPressed(ObjectTextBox* object) = 0;
        virtual void OnTextFocusChanged(bool focused) = 0;

    protected:
        ~TextBoxActionEventListener() = default;
    };

    // The editor window's control id under its parent.
    static constexpr int kEditorId = 1234;

    explicit OrviControlTextBox(PageDoc* page);
    ~OrviControlTextBox() override;

    // The base's operations the text box changes.
    bool HandleTouchEvent(MotionEvent* event) override;
    void OnSizeChanged(int w, int h, int oldw, int oldh) override;
    // E_ALREADY_INIT when made before, E_OUT_OF_MEMORY when the record cannot be made.
    bool Construct() override;
    void OnObjectChanged() override;
    bool OnTouchEvent(MotionEvent* event) override;
    // Ends editing and the editor (which goes once the event loop is back, since an editor
    // callback may lead here); an empty text box being edited leaves the control's lists first.
    // The last setting record stays readable.
    void Close() override;
    bool IsSameContextMenu(OrviContextMenu* menu) override;
    void OnDraw(QPainter* painter) override;
    void handleSelectMenuItem(int command) override;
    bool ShowContextMenu(int x, int y) override;
    void OnDbClick(MotionEvent* event) override;

    // The object to control: the only entry of the list. Always true.
    virtual bool SetControlObject(ObjectTextBox* object);
    // Makes the editor over the box once the view installed the control (while the page is
    // attached), and gives it the focus while editing.
    virtual void OnAttachedToWindow();

    ObjectTextBox* GetControlObject();
    bool SetActionListener(TextBoxActionEventListener* listener);
    bool SetParent(QWidget* parent);
    // The editor while the control is attached; null otherwise.
    OrviTextBox* GetTextBox();

    // Editing: on, the frame loses its handles and the editor takes typing.
    void SetEditable(bool editable);
    bool IsEditable();
    bool SetTouchEnabled(bool enabled);
    bool SetFocus();
    void ShowSoftInput();
    void HideSoftInput();
    bool SetTextEraserEnabled(bool enabled);
    bool IsTextEraserEnabled();
    bool IsMoveText();
    int GetPixel(int x, int y);

    // Text, through the editor (nothing without one).
    bool SetText(String* text);
    void AppendText(String* text);
    void RemoveText();
    // A new String freed with DeleteText; null without an editor.
    String* GetText(bool selectedOnly);
    void DeleteText(String* text);
    // Positions outside 0 .. the text's length are ignored.
    void SetTextCursorPosition(int position);
    int GetTextCursorPosition();
    // Only 0 <= start <= end <= the text's length; start == end places the caret.
    void SetSelection(int start, int end);
    void SelectAllText();
    // False below -1.
    bool SetTextLimit(int limit);
    // -1 without an editor.
    int GetTextLimit();
    // Left, top, right, bottom, as the editor takes them.
    void SetMargin(int left, int top, int right, int bottom);
    // Applies what differs from the record applied last (styles bit by bit, an opaque colour,
    // size, font, direction, alignment, line spacing, indent) and keeps the new record. False
    // with E_INVALID_ARG for a null record.
    bool SetTextSettingInfo(OrviSettingTextInfo* info);
    // The record applied or reported last (also after Close).
    OrviSettingTextInfo GetTextSettingInfo();

    // Context menus: the selection menu while editing, the control's own otherwise.
    bool SetTextSelectionContextMenu(OrviContextMenu* menu);
    void setContextMenuVisible(bool visible);
    bool isContextMenuVisible();

    void OnVisibleUpdated(bool visible);
    // The frame through the base's border drawing, with the four corner points off.
    using OrviControlBase::OnDrawBorder;
    void OnDrawBorder(QPainter* painter, RectF* rect, const ObjectBase* object);

    // The editor's reports.
    void OnRequestScroll(float dx, float dy) override;
    void OnRequestCoordinateInfo(ControlCoordinateInfo* info) override;
    void OnSettingTextInfoChanged(OrviSettingTextInfo* info) override;
    void OnObjectChanged(ObjectTextBox* object, bool flag) override;
    void OnExceedLimit() override;
    void OnMoreButtonDown(ObjectTextBox* object) override;
    bool OnSelectionChanged(int start, int end) override;
    void OnUndo() override;
    void OnFocusChanged(bool focused) override;

private:
    // The editor goes: it is told nothing more and is deleted once the event loop is back.
    void ReleaseEditor();
    // Takes the first object out of the object list and the working rectangles together.
    void RemoveFirstObject();

    int mMarginLeft = 0;
    int mMarginTop = 0;
    int mMarginRight = 0;
    int mMarginBottom = 0;
    ControlTextBoxImpl* mTextBoxImpl = nullptr;
    PointF mDownPoint{0, 0};
};

}  // namespace Orvi
