/*
 * Runs a text box on the page: the base handles the frame and its handles, and an OrviTextBox
 * editor window handles the text. OnAttachedToWindow makes the editor once there is a parent, an
 * object, an attached page and a rectangle with an area. SetEditable, also reached by a tap in
 * OnTouchEvent, switches between viewing (style 0, the base's menu) and editing (style 2, the
 * selection menu). Setters pass values on to the editor, and its reports come back through the
 * listener methods and go on to the host. A report may delete the control, so methods hold an
 * AliveToken and stop once it reads false. Close settles the text, releases the editor and lets
 * the base report the end.
 */
#include "orvi/OrviControlTextBox.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "OrviControlBase/ControlBaseImpl.h"
#include "orvi/Fail.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

constexpr FailSite kTextFail{"[OrviSDK-engine] OrviControlTextBox: ", 0};

// A pen's tap may end this far from its down (right and bottom edges excluded).
constexpr float kPenTapSlop = 25;

using Zone = ControlTouchState;

}  // namespace

// The text-box kind's record: the editor and what the control keeps for it.
class ControlTextBoxImpl {
public:
    // The control's destructor has normally released the editor by now. The QPointer also turns
    // null if the editor was deleted elsewhere, for instance with its parent widget.
    virtual ~ControlTextBoxImpl() {
        if (mTextBox) mTextBox->deleteLater();
    }
    // The editor window, owned; deleted through the event loop, since it may be on the stack
    // of the call that ends it.
    QPointer<OrviTextBox> mTextBox;
    // The settings last applied or last reported by the editor. SetTextSettingInfo compares with
    // them to send only what differs.
    OrviSettingTextInfo mTextSettingInfo;
    bool mEditable = false;
    // Kept here as well as in the editor, so that an editor made later starts in the same mode.
    bool mTextEraserEnabled = false;
    // Set by OnSizeChanged and used up by the next OnDraw, so several size changes in a row cost
    // one fit.
    bool mRefitPending = false;
    OrviControlTextBox::TextBoxActionEventListener* mTextActionListener = nullptr;
    OrviContextMenu* mSelectionMenu = nullptr;  // the program's
};

#define TEXTBOX_BODY_OR(value)                                                       \
    do {                                                                             \
        if (!mTextBoxImpl) return ORVI_FAIL_AS((value), kTextFail, E_INVALID_STATE); \
    } while (0)
#define TEXTBOX_BODY_OR_RETURN()                   \
    do {                                           \
        if (!mTextBoxImpl) {                       \
            ORVI_FAIL(kTextFail, E_INVALID_STATE); \
            return;                                \
        }                                          \
    } while (0)

// The base is constructed here, so its operations work from now on. The editor's record comes only
// with this class's own Construct, and until then the text operations fail with E_INVALID_STATE or
// do nothing.
OrviControlTextBox::OrviControlTextBox(PageDoc* page) : OrviControlBase(page) {
    OrviControlBase::Construct();
    SetControlType(1);
}

OrviControlTextBox::~OrviControlTextBox() {
    // The editor has this control as its listener, so it is detached before the record goes.
    ReleaseEditor();
    delete mTextBoxImpl;
}

bool OrviControlTextBox::Construct() {
    if (mTextBoxImpl) return ORVI_FAIL(kTextFail, E_ALREADY_INIT);
    mTextBoxImpl = new (std::nothrow) ControlTextBoxImpl();
    if (!mTextBoxImpl) return ORVI_FAIL(kTextFail, E_OUT_OF_MEMORY);
    return true;
}

// Detaches and ends the editor; without one it does nothing, so it can be called repeatedly.
void OrviControlTextBox::ReleaseEditor() {
    if (!mTextBoxImpl || !mTextBoxImpl->mTextBox) return;
    OrviTextBox* editor = mTextBoxImpl->mTextBox;
    // Cleared first: whatever runs during the steps below finds no editor through GetTextBox. With
    // the listener gone too, closing the editor sends no report to the control.
    mTextBoxImpl->mTextBox = nullptr;
    editor->setTextBoxListener(nullptr);
    editor->setPageDoc(nullptr);
    editor->close();
    // Keys typed after the box ends go to the page it was on, not to no widget at all (or to
    // whatever the window would pick next).
    QWidget* focus = QApplication::focusWidget();
    // The focus may sit on a child of the editor, so descendants count as well.
    if (focus != nullptr && (focus == editor || editor->isAncestorOf(focus)) &&
        editor->parentWidget() != nullptr)
        editor->parentWidget()->setFocus(Qt::OtherFocusReason);
    // Deletion waits for the event loop, so the window is taken off the screen now.
    editor->hide();
    editor->deleteLater();
}

// Answers true in every case. A null object leaves the present list and rotation as they are.
bool OrviControlTextBox::SetControlObject(ObjectTextBox* object) {
    ObjectList list;
    if (list.Construct() && object && list.Add(object)) {
        mRotateAngle = object->GetRotation();
        SetObjectList(&list);
    }
    return true;
}

ObjectTextBox* OrviControlTextBox::GetControlObject() {
    ObjectList* list = GetObjectList();
    if (!list || list->GetCount() == 0) return nullptr;
    // Null also when the first object is of another kind, so callers have to test the result.
    return dynamic_cast<ObjectTextBox*>(list->Get(0));
}

OrviTextBox* OrviControlTextBox::GetTextBox() {
    return mTextBoxImpl ? mTextBoxImpl->mTextBox.data() : nullptr;
}

bool OrviControlTextBox::SetActionListener(TextBoxActionEventListener* listener) {
    TEXTBOX_BODY_OR(false);
    mTextBoxImpl->mTextActionListener = listener;
    return true;
}

bool OrviControlTextBox::SetParent(QWidget* parent) {
    SetParentWnd(parent);
    return true;
}

void OrviControlTextBox::OnAttachedToWindow() {
    // The rectangle is read after this, since fitting may change it.
    Fit();
    const RectF r = GetRect();
    ObjectTextBox* object = GetControlObject();
    QWidget* parent = GetParentWnd();
    if (!parent) return;
    if (!object) {
        ORVI_FAIL(kTextFail, E_INVALID_DATA, "OnAttachedToWindow: no object");
        return;
    }
    if (!mTextBoxImpl) return;
    // An empty or inverted rectangle gets no editor, and neither does one with NaN edges, as those
    // comparisons are false.
    const bool sized = r.right - r.left > 0 && r.bottom - r.top > 0;
    if (sized && mPageDoc && mPageDoc->GetAttachedHandle()) {
        // A control attached again gets a fresh editor; the earlier one must not stay behind on
        // its parent.
        ReleaseEditor();
        auto* editor = new OrviTextBox(parent, mPageDoc->GetWidth(), mPageDoc->GetHeight());
        mTextBoxImpl->mTextBox = editor;
        editor->setObjectName(QStringLiteral("OrviTextBox%1").arg(kEditorId));
        // Edges are cut toward zero before the conversion: 10.7 to 110.2 becomes 10 to 110, a
        // width of 100. Letting toRect round the raw values would give 11 as the left edge.
        editor->setGeometry(QRectF(QPointF(std::trunc(r.left), std::trunc(r.top)),
                                   QPointF(std::trunc(r.right), std::trunc(r.bottom)))
                                .toRect());
        editor->setPageDoc(mPageDoc);
        editor->setObjectText(object);
        editor->setEraserMode(mTextBoxImpl->mTextEraserEnabled);
        // The margins come before the first fit (the caret below is placed with fitting): a box
        // fitted without them grows past them and keeps that size.
        editor->setMargin(mMarginLeft, mMarginTop, mMarginRight, mMarginBottom);
        // From here the editor reports to the host, which may end the control from a report.
        const std::shared_ptr<bool> alive = AliveToken();
        // The order of the tests matters: GetTextBox may be called only on a living control. The
        // last test also stops when a report made the control release or replace this editor.
        auto ended = [&] { return !alive || !*alive || GetTextBox() != editor; };
        // Set after the object, mode and margins, so those first calls are not reported to the
        // control.
        editor->setTextBoxListener(this);
        if (ended()) return;
        // An empty selection, with start and end equal, puts the caret back where the object had
        // it.
        const int position = object->GetCursorPos();
        editor->setSelection(position, position, true);
        if (ended()) return;
        editor->enableTextInput(mTextBoxImpl->mEditable);
        if (ended()) return;
        if (mTextBoxImpl->mSelectionMenu) editor->setContextMenu(mTextBoxImpl->mSelectionMenu);
        if (mTextBoxImpl->mEditable) editor->fit(true);
        if (ended()) return;
    }
    // Outside the block above, so an editor that already existed gets the focus as well.
    if (mTextBoxImpl->mEditable && mTextBoxImpl->mTextBox)
        mTextBoxImpl->mTextBox->setFocus(Qt::OtherFocusReason);
}

// Switches between editing and viewing, and is ignored on a closed control. For editing, the
// base's menu goes, the editor takes input and the style becomes 2. For viewing, the menu returns,
// the object's change is reported, input stops and the style becomes 0.
void OrviControlTextBox::SetEditable(bool editable) {
    if (mIsClosed || !mTextBoxImpl) return;
    mTextBoxImpl->mEditable = editable;
    OrviTextBox* editor = mTextBoxImpl->mTextBox;
    // The focus the editor takes and the object's change reach the host, which may end the
    // control from there.
    const std::shared_ptr<bool> alive = AliveToken();
    auto ended = [&alive] { return !alive || !*alive; };
    if (editable) {
        SetContextMenuVisible(false);
        if (editor) editor->enableTextInput(true);
        if (ended()) return;
        SetStyle(2);
    } else {
        SetContextMenuVisible(true);
        if (editor) {
            // The object's change is written without the control taking it as its own close.
            const bool closed = mIsClosed;
            mIsClosed = true;
            OrviControlBase::OnObjectChanged();
            // Returns without restoring mIsClosed, since that would write into a deleted control.
            if (ended()) return;
            mIsClosed = closed;
            // Asked for again, because the report above may have released the editor.
            if (OrviTextBox* still = GetTextBox()) {
                still->enableTextInput(false);
                still->hideSoftInput();
            }
        }
        SetStyle(0);
    }
    ObjectTextBox* object = GetControlObject();
    // The base's version is named on purpose: this class's own would fit the editor again while
    // editing. Here only a missing object or one that cannot be rotated is reported.
    if (!object || !object->IsRotatable()) OrviControlBase::OnObjectChanged();
}

bool OrviControlTextBox::IsEditable() {
    TEXTBOX_BODY_OR(false);
    return mTextBoxImpl->mEditable;
}

bool OrviControlTextBox::SetTouchEnabled(bool enabled) {
    // The base's flag is set even without an editor; false then means only that there was no
    // editor to tell.
    OrviControlBase::SetTouchEnabled(enabled);
    OrviTextBox* editor = GetTextBox();
    if (!editor) return false;
    editor->enableTouch(enabled);
    return true;
}

bool OrviControlTextBox::SetFocus() {
    OrviTextBox* editor = GetTextBox();
    if (!editor) return false;
    editor->setFocus(Qt::OtherFocusReason);
    return true;
}

void OrviControlTextBox::ShowSoftInput() {
    if (OrviTextBox* editor = GetTextBox()) editor->showSoftInput();
}

void OrviControlTextBox::HideSoftInput() {
    if (OrviTextBox* editor = GetTextBox()) editor->hideSoftInput();
}

bool OrviControlTextBox::SetTextEraserEnabled(bool enabled) {
    TEXTBOX_BODY_OR(false);
    mTextBoxImpl->mTextEraserEnabled = enabled;
    if (OrviTextBox* editor = GetTextBox()) editor->setEraserMode(enabled);
    return true;
}

bool OrviControlTextBox::IsTextEraserEnabled() {
    TEXTBOX_BODY_OR(false);
    return mTextBoxImpl->mTextEraserEnabled;
}

bool OrviControlTextBox::IsMoveText() {
    TEXTBOX_BODY_OR(false);
    OrviTextBox* editor = GetTextBox();
    return mTextBoxImpl->mEditable && editor && editor->IsMoveText();
}

int OrviControlTextBox::GetPixel(int x, int y) {
    TEXTBOX_BODY_OR(0);
    OrviTextBox* editor = GetTextBox();
    return editor ? int(editor->getPixel(x, y)) : 0;
}

// ---- text ----

namespace {

int TextLength(OrviTextBox* editor) {
    // getText hands over a string that must go back through deleteText. A null string or a
    // negative length counts as 0.
    String* text = editor->getText(false);
    const int length = text ? std::max(text->GetLength(), 0) : 0;
    OrviTextBox::deleteText(text);
    return length;
}

}  // namespace

bool OrviControlTextBox::SetText(String* text) {
    TEXTBOX_BODY_OR(false);
    OrviTextBox* editor = GetTextBox();
    // With no editor the text is refused, not kept for a later one.
    if (!editor || !text) return false;
    editor->setText(text);
    return true;
}

void OrviControlTextBox::AppendText(String* text) {
    TEXTBOX_BODY_OR_RETURN();
    if (OrviTextBox* editor = GetTextBox(); editor && text) editor->appendText(text);
}

void OrviControlTextBox::RemoveText() {
    TEXTBOX_BODY_OR_RETURN();
    if (OrviTextBox* editor = GetTextBox()) editor->removeText();
}

// The caller owns the string and returns it through DeleteText. Null without an editor.
String* OrviControlTextBox::GetText(bool selectedOnly) {
    TEXTBOX_BODY_OR(nullptr);
    OrviTextBox* editor = GetTextBox();
    return editor ? editor->getText(selectedOnly) : nullptr;
}

void OrviControlTextBox::DeleteText(String* text) {
    OrviTextBox::deleteText(text);
}

void OrviControlTextBox::SetTextCursorPosition(int position) {
    TEXTBOX_BODY_OR_RETURN();
    OrviTextBox* editor = GetTextBox();
    // The end of the text is a valid place: for "abc" 0 to 3 are accepted, and 4 is ignored.
    if (!editor || position < 0 || position > TextLength(editor)) return;
    editor->setCursorPos(position);
}

int OrviControlTextBox::GetTextCursorPosition() {
    TEXTBOX_BODY_OR(0);
    OrviTextBox* editor = GetTextBox();
    return editor ? editor->getCursorPos() : 0;
}

void OrviControlTextBox::SetSelection(int start, int end) {
    TEXTBOX_BODY_OR_RETURN();
    OrviTextBox* editor = GetTextBox();
    // Requires 0 <= start <= end <= length. With "hello", (1, 4) selects "ell", while (4, 1) and
    // (2, 6) are ignored.
    if (!editor || start < 0 || start > end || end > TextLength(editor)) return;
    if (start == end)
        editor->setSelection(start, true);
    else
        editor->setSelection(start, end, true);
}

void OrviControlTextBox::SelectAllText() {
    TEXTBOX_BODY_OR_RETURN();
    if (OrviTextBox* editor = GetTextBox()) editor->setSelectionAll();
}

bool OrviControlTextBox::SetTextLimit(int limit) {
    TEXTBOX_BODY_OR(false);
    OrviTextBox* editor = GetTextBox();
    // -1 is the lowest limit passed on. GetTextLimit also answers -1 when there is no editor.
    if (!editor || limit < -1) return false;
    editor->setTextLimit(limit);
    return true;
}

int OrviControlTextBox::GetTextLimit() {
    TEXTBOX_BODY_OR(-1);
    OrviTextBox* editor = GetTextBox();
    return editor ? editor->getTextLimit() : -1;
}

void OrviControlTextBox::SetMargin(int left, int top, int right, int bottom) {
    TEXTBOX_BODY_OR_RETURN();
    // Remembered even without an editor: OnAttachedToWindow needs the margins before the first
    // fit.
    mMarginLeft = left;
    mMarginTop = top;
    mMarginRight = right;
    mMarginBottom = bottom;
    if (OrviTextBox* editor = GetTextBox()) editor->setMargin(left, top, right, bottom);
}

// Compares the record with the one kept and sends the editor only the fields that differ,
// character settings as spans and line settings as paragraphs. Then the record is kept and the box
// redrawn. Without an editor nothing is kept and the answer is false.
bool OrviControlTextBox::SetTextSettingInfo(OrviSettingTextInfo* info) {
    TEXTBOX_BODY_OR(false);
    if (!info) return ORVI_FAIL(kTextFail, E_INVALID_ARG, "SetTextSettingInfo: null record");
    OrviTextBox* editor = GetTextBox();
    if (!editor) return false;
    const std::shared_ptr<bool> alive = AliveToken();
    OrviSettingTextInfo& s = mTextBoxImpl->mTextSettingInfo;
    // Each bit is sent by itself, on or off. From bold to bold and italic, only italic is sent,
    // switched on.
    for (int bit : {OrviSettingTextInfo::STYLE_BOLD, OrviSettingTextInfo::STYLE_ITALIC,
                    OrviSettingTextInfo::STYLE_UNDERLINE})
        if ((s.style & bit) != (info->style & bit)) editor->setTextStyle(bit, info->style & bit);
    // A zeroed record of the given type; the caller then fills in the value that belongs to that
    // type.
    auto span = [&](int type) {
        ObjectTextBox::TextSpanInfo record;
        record.type = type;
        record.start = 0;
        record.end = 0;
        record.intervalType = 0;
        record.value.number = 0;
        return record;
    };
    if (s.color != info->color) {
        ObjectTextBox::TextSpanInfo record = span(ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR);
        // Text is made opaque whatever alpha was given: 0x00336699 and 0x80336699 both become
        // 0xFF336699.
        record.value.color = uint32_t(info->color) | 0xFF000000u;
        editor->setTextFont(&record);
    }
    if (s.size != info->size) {
        ObjectTextBox::TextSpanInfo record = span(ObjectTextBox::SPAN_TYPE_FONT_SIZE);
        record.value.size = info->size;
        editor->setTextFont(&record);
    }
    // Names are compared by content, since two records may hold the same name in different
    // strings. Two null names count as equal.
    const bool sameFont =
        (!s.font && !info->font) || (s.font && info->font && s.font->CompareTo(info->font) == 0);
    // A null new name sends nothing, so the text keeps its font.
    if (!sameFont && info->font) {
        // The object keeps its own copy of the name.
        String name;
        if (name.Construct(info->font)) {
            ObjectTextBox::TextSpanInfo record = span(ObjectTextBox::SPAN_TYPE_FONT_NAME);
            record.value.name = &name;
            editor->setTextFont(&record);
        }
    }
    if (s.direction != info->direction) {
        ObjectTextBox::TextSpanInfo record = span(ObjectTextBox::SPAN_TYPE_TEXT_DIRECTION);
        record.value.number = info->direction;
        editor->setTextFont(&record);
    }
    auto paragraph = [&](int type) {
        ObjectTextBox::TextParagraphInfo record;
        record.type = type;
        record.start = 0;
        record.end = 0;
        record.value.number = 0;
        record.spacing = 0;
        return record;
    };
    if (s.align != info->align) {
        ObjectTextBox::TextParagraphInfo record = paragraph(ObjectTextBox::PARAGRAPH_TYPE_ALIGN);
        record.value.flag = static_cast<unsigned char>(info->align & 0xFF);
        editor->setParagraph(&record);
    }
    // Amount and type travel in one record, so a change in either sends both.
    if (s.lineSpacing != info->lineSpacing || s.lineSpacingType != info->lineSpacingType) {
        ObjectTextBox::TextParagraphInfo record =
            paragraph(ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING);
        record.value.flag = static_cast<unsigned char>(info->lineSpacingType & 0xFF);
        record.spacing = info->lineSpacing;
        editor->setParagraph(&record);
    }
    if (s.indent != info->indent) {
        ObjectTextBox::TextParagraphInfo record = paragraph(ObjectTextBox::PARAGRAPH_TYPE_INDENT);
        record.value.number = info->indent;
        editor->setParagraph(&record);
    }
    // The editor's reports may have ended the control.
    if (!*alive || !mTextBoxImpl) return true;
    // Kept only now, because the comparisons above need the earlier values.
    mTextBoxImpl->mTextSettingInfo = *info;
    // The box is drawn again with what changed (a colour or spacing changes no size, so the
    // editor's fit alone does not have it redrawn).
    Fit();
    OnObjectChanged();
    return true;
}

OrviSettingTextInfo OrviControlTextBox::GetTextSettingInfo() {
    if (!mTextBoxImpl) {
        ORVI_FAIL(kTextFail, E_INVALID_STATE);
        return OrviSettingTextInfo();
    }
    return mTextBoxImpl->mTextSettingInfo;
}

// ---- context menus ----

bool OrviControlTextBox::SetTextSelectionContextMenu(OrviContextMenu* menu) {
    TEXTBOX_BODY_OR(false);
    // Kept so that an editor made later gets the menu too, and so that IsSameContextMenu can
    // recognise it.
    mTextBoxImpl->mSelectionMenu = menu;
    if (OrviTextBox* editor = GetTextBox()) editor->setContextMenu(menu);
    return true;
}

bool OrviControlTextBox::IsSameContextMenu(OrviContextMenu* menu) {
    TEXTBOX_BODY_OR(false);
    // While editing, only the selection menu counts as this control's; while viewing, only the
    // base's own menu does.
    if (mTextBoxImpl->mEditable) return menu && menu == mTextBoxImpl->mSelectionMenu;
    return OrviControlBase::IsSameContextMenu(menu);
}

void OrviControlTextBox::setContextMenuVisible(bool visible) {
    TEXTBOX_BODY_OR_RETURN();
    OrviTextBox* editor = GetTextBox();
    // While editing, the menu on screen is the editor's, and its place is updated along with its
    // visibility. Otherwise the base's menu is meant.
    if (mTextBoxImpl->mEditable && editor) {
        editor->setContextMenuVisible(visible);
        editor->updateContextMenuLocation();
        return;
    }
    SetContextMenuVisible(visible);
}

bool OrviControlTextBox::isContextMenuVisible() {
    TEXTBOX_BODY_OR(false);
    OrviTextBox* editor = GetTextBox();
    if (mTextBoxImpl->mEditable && editor) return editor->isContextMenuVisible();
    return IsContextMenuVisible();
}

bool OrviControlTextBox::ShowContextMenu(int x, int y) {
    TEXTBOX_BODY_OR(false);
    OrviTextBox* editor = GetTextBox();
    // The editor's answer counts while editing. The base's ShowContextMenu answers false even
    // after showing its menu.
    if (mTextBoxImpl->mEditable && editor) return editor->ShowContextMenu(x, y);
    return OrviControlBase::ShowContextMenu(x, y);
}

void OrviControlTextBox::handleSelectMenuItem(int command) {
    TEXTBOX_BODY_OR_RETURN();
    if (mTextBoxImpl->mEditable) {
        // While editing without a selection menu the command is dropped, not given to the base's
        // menu.
        if (mTextBoxImpl->mSelectionMenu)
            mTextBoxImpl->mSelectionMenu->handleSelectMenuItem(command);
        return;
    }
    OrviControlBase::handleSelectMenuItem(command);
}

void OrviControlTextBox::OnVisibleUpdated(bool visible) {
    if (mListener) mListener->OnVisibleUpdated(GetObjectList(), visible);
}

void OrviControlTextBox::OnDrawBorder(QPainter* painter, RectF* rect, const ObjectBase* object) {
    OrviControlBase::OnDrawBorder(painter, rect, object, false);
}

// ---- touch ----

bool OrviControlTextBox::OnTouchEvent(MotionEvent* event) {
    // While viewing, the base sees the event first, then the editor, then HandleTouchEvent. While
    // editing, the base's OnTouchEvent is left out. An up that counts as a tap inside the box
    // switches from viewing to editing on the way.
    TEXTBOX_BODY_OR(false);
    OrviTextBox* editor = GetTextBox();
    // The host may end the control from any report the base or the editor makes.
    const std::shared_ptr<bool> alive = AliveToken();
    auto ended = [&alive] { return !alive || !*alive; };
    if (!editor || !mTextBoxImpl->mEditable) {
        OrviControlBase::OnTouchEvent(event);
        // The base may have closed the control (two pointers) and its host ended it.
        if (!editor || ended() || mIsClosed) return true;
    }
    if (!event) return false;
    if (!IsTouchEnabled()) return false;
    // Only the low byte is the action: 0x0105 is handled as 5. The down point is kept for the tap
    // test at the up.
    if ((event->GetAction() & 0xFF) == PenEvent::ACTION_DOWN)
        mDownPoint = {event->GetX(), event->GetY()};
    if (mTouchFilter) mTouchFilter->Filter(event);
    if (mTextBoxImpl->mTextEraserEnabled) return true;
    const int action = event->GetAction() & 0xFF;
    ObjectTextBox* object = GetControlObject();
    if (action == PenEvent::ACTION_UP && !mTextBoxImpl->mEditable && object) {
        const float x = event->GetX();
        const float y = event->GetY();
        // A tap must end exactly where it began, except for a pen: after a down at x = 100, an up
        // from 75 up to but not including 125 still counts, and likewise for y.
        bool tap = x == mDownPoint.x && y == mDownPoint.y;
        if (!tap && event->GetSource() == MotionEvent::SOURCE_ORVI)
            tap = x >= mDownPoint.x - kPenTapSlop && x < mDownPoint.x + kPenTapSlop &&
                  y >= mDownPoint.y - kPenTapSlop && y < mDownPoint.y + kPenTapSlop;
        // Converting NaN or a float too large for int is undefined, hence the finite test and the
        // clamp to 1e9, which fits an int.
        if (tap && std::isfinite(x) && std::isfinite(y)) {
            const RectF r = GetRect();
            // Turns the point back by the object's rotation about the centre, so that it can be
            // compared with the unrotated rectangle. For a box of 200 x 100 at the origin turned
            // by 90 degrees, a tap at (100, 140) lies 90 below the centre; turned back it lies 90
            // beside it, inside the box.
            const PointF p = GetRotatePoint(int(std::clamp(x, -1e9f, 1e9f)),
                                            int(std::clamp(y, -1e9f, 1e9f)), (r.left + r.right) / 2,
                                            (r.top + r.bottom) / 2, -double(object->GetRotation()));
            const bool inside = r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
            // Objects that are read-only or cannot be rotated stay in viewing.
            if (inside && object->IsRotatable() && !object->IsReadOnlyEnabled()) {
                editor->enableTextInput(true);
                if (ended()) return true;
                editor->fit(true);
                if (ended()) return true;
                SetEditable(true);
                if (ended()) return true;
                // Close sends the matching true when it ends the editing.
                OnVisibleUpdated(false);
                if (ended()) return true;
                SetStyle(2);
            }
        }
    }
    // The switch to editing may have released or replaced the editor, so the earlier pointer is
    // not used further.
    editor = GetTextBox();
    if (!editor) return true;
    const bool taken = editor->onTouchEvent(event);
    if (ended()) return true;
    if (!taken) {
        // A touch the editor declines brings up the base's menu, once the finger or pen is lifted.
        if (action == PenEvent::ACTION_UP) OrviControlBase::ShowContextMenu(-1, -1);
        return true;
    }
    if (mTextBoxImpl->mTextEraserEnabled) {
        if (action == PenEvent::ACTION_UP) Close();
        return true;
    }
    if (action == PenEvent::ACTION_MOVE && !mTextBoxImpl->mEditable) editor->hideTextBox();
    if (!HandleTouchEvent(event)) return false;
    if (ended()) return true;
    // While editing, no grabbed zone may carry over to the next event.
    if (mTextBoxImpl->mEditable && mTouchState) mTouchState->Reset();
    if (action == PenEvent::ACTION_UP) {
        // Asked for again, since handling the touch may have ended the editor.
        if (OrviTextBox* now = GetTextBox()) now->measureText();
    }
    return true;
}

// Events other than the up go to the base. The up ends a drag: automatic fitting is switched off
// along the dragged direction, boxes smaller than the editor's default size grow to it, and each
// rectangle is centred on its bound box. Then the change is reported, the control fitted and the
// touch state reset.
bool OrviControlTextBox::HandleTouchEvent(MotionEvent* event) {
    if (!GetControlObject()) return false;
    TEXTBOX_BODY_OR(false);
    if (!event || (event->GetAction() & 0xFF) != PenEvent::ACTION_UP)
        return OrviControlBase::HandleTouchEvent(event);
    const std::shared_ptr<bool> alive = AliveToken();
    const int zone = mTouchState ? mTouchState->zone : Zone::ZONE_NONE;
    // Relies on the order of the zone values: everything from ZONE_ROTATE to ZONE_BODY counts as a
    // grabbed zone.
    if (zone >= Zone::ZONE_ROTATE && zone <= Zone::ZONE_BODY) {
        ObjectTextBox* object = GetControlObject();
        int option = object->GetAutoFitOption();
        // Bit 1 belongs to the left and right handles, bit 2 to the top and bottom ones. Option 3
        // after a drag of the right handle becomes 3 & ~1 = 2, so the dragged width is kept while
        // the height still fits itself. Corner handles change neither bit.
        if (zone == Zone::ZONE_LEFT_CENTER || zone == Zone::ZONE_RIGHT_CENTER) option &= ~1;
        if (zone == Zone::ZONE_TOP_CENTER || zone == Zone::ZONE_BOTTOM_CENTER) option &= ~2;
        object->SetAutoFitOption(static_cast<ObjectTextBox::AutoFitOption>(option));
        OrviTextBox* editor = GetTextBox();
        // Without an editor the minimum is 0, which leaves boxes of ordinary size alone.
        const float dw = editor ? float(editor->getDefaultWidth()) : 0;
        const float dh = editor ? float(editor->getDefaultHeight()) : 0;
        List* rects = GetRectList();
        const int count = rects ? rects->GetCount() : 0;
        for (int i = 0; i < count; ++i) {
            auto* R = static_cast<RectF*>(rects->Get(i));
            if (!R) continue;
            // B is a copy used for measuring, while R points at the control's own rectangle, so
            // changes to R take effect at once.
            RectF B = GetBoundBox(i);
            const bool right = zone == Zone::ZONE_BOTTOM_RIGHT || zone == Zone::ZONE_TOP_RIGHT ||
                               zone == Zone::ZONE_RIGHT_CENTER;
            const bool left = zone == Zone::ZONE_BOTTOM_LEFT || zone == Zone::ZONE_TOP_LEFT ||
                              zone == Zone::ZONE_LEFT_CENTER;
            const bool bottom = zone == Zone::ZONE_BOTTOM_RIGHT || zone == Zone::ZONE_BOTTOM_LEFT ||
                                zone == Zone::ZONE_BOTTOM_CENTER;
            const bool top = zone == Zone::ZONE_TOP_LEFT || zone == Zone::ZONE_TOP_CENTER ||
                             zone == Zone::ZONE_TOP_RIGHT;
            // The dragged edge gives way and the opposite one stays. With a minimum of 80 and a
            // box from 100 to 150, the right handle gives 100 to 180 and the left one 70 to 150.
            // Zones without a left or right side leave the width as it is.
            if (B.right - B.left < dw) {
                if (right) {
                    R->right = R->left + dw;
                    B.right = B.left + dw;
                } else if (left) {
                    R->left = R->right - dw;
                    B.left = B.right - dw;
                }
            }
            if (B.bottom - B.top < dh) {
                if (bottom) {
                    R->bottom = R->top + dh;
                    B.bottom = B.top + dh;
                } else if (top) {
                    R->top = R->bottom - dh;
                    B.top = B.bottom - dh;
                }
            }
            // Moves R so that its centre meets that of B, in whole units: centres at 150 and 147.4
            // differ by 2.6, so R moves by 2. Its size does not change.
            const float dx = std::trunc((B.left + B.right) / 2 - (R->left + R->right) / 2);
            const float dy = std::trunc((B.top + B.bottom) / 2 - (R->top + R->bottom) / 2);
            if (std::isfinite(dx) && std::isfinite(dy)) {
                R->left += dx;
                R->right += dx;
                R->top += dy;
                R->bottom += dy;
            }
        }
        OnObjectChanged();
        if (!*alive) return true;
    }
    Fit();
    // The zone was needed above, so it is cleared last; the next touch starts without one.
    if (mTouchState) mTouchState->Reset();
    return true;
}

void OrviControlTextBox::OnDbClick(MotionEvent* event) {
    const std::shared_ptr<bool> alive = AliveToken();
    OrviControlBase::OnDbClick(event);
    if (!alive || !*alive) return;
    if (OrviTextBox* editor = GetTextBox()) editor->OnDoubleTap(event);
}

// ---- drawing and changes ----

void OrviControlTextBox::OnDraw(QPainter* painter) {
    if (!mTextBoxImpl) return;
    OrviTextBox* editor = GetTextBox();
    if (mTextBoxImpl->mRefitPending) {
        // Cleared before fitting, so a size change that comes out of the fit is kept for the next
        // draw.
        mTextBoxImpl->mRefitPending = false;
        if (mTextBoxImpl->mEditable && editor) editor->fit(true);
    }
    // The editor's text is painted first, so what the base draws lies over it.
    if (mTextBoxImpl->mEditable && editor) editor->onDraw(painter);
    OrviControlBase::OnDraw(painter);
}

void OrviControlTextBox::OnSizeChanged(int w, int h, int oldw, int oldh) {
    OrviControlBase::OnSizeChanged(w, h, oldw, oldh);
    if (mTextBoxImpl) mTextBoxImpl->mRefitPending = true;
}

// Called for changes made by the control. While editing, the editor is fitted first, so the base
// reports the object after the fit. The editor's own reports arrive in the overload with a flag.
void OrviControlTextBox::OnObjectChanged() {
    if (mTextBoxImpl && mTextBoxImpl->mEditable) {
        if (OrviTextBox* editor = GetTextBox()) editor->fit(true);
    }
    OrviControlBase::OnObjectChanged();
}

// ---- closing ----

void OrviControlTextBox::RemoveFirstObject() {
    if (!M || !M->mObjectBaseList || M->mObjectBaseList->GetCount() == 0) return;
    // The list without its first entry; the rectangles follow the list.
    ObjectList rest;
    if (!rest.Construct()) return;
    for (int i = 1; i < M->mObjectBaseList->GetCount(); ++i) rest.Add(M->mObjectBaseList->Get(i));
    SetObjectList(&rest);
}

// With an attached page, the text is settled, editing ended, the editor released and the close
// reported by the base. Without one, only the editor is released.
void OrviControlTextBox::Close() {
    if (!mTextBoxImpl) return;
    // Set before the reports below, so a SetEditable call made by the host during them is ignored.
    mIsClosed = true;
    if (mPageDoc && mPageDoc->GetAttachedHandle()) {
        if (OrviTextBox* editor = GetTextBox()) {
            if (ObjectTextBox* object = editor->getObjectText()) {
                object->ParseHyperText();
                const String* text = object->GetText();
                const bool hasText = text && text->GetLength() > 0;
                // A box with text or a template goes back to its top, unless the editor is in view
                // mode.
                if ((hasText || object->GetTemplateProperty()) && !editor->isViewModeEnabled())
                    object->SetVerticalPan(0);
                if (mTextBoxImpl->mEditable) {
                    // Cleared before the report, so the host already finds the control in viewing.
                    mTextBoxImpl->mEditable = false;
                    editor->enableTextInput(false);
                    const std::shared_ptr<bool> alive = AliveToken();
                    OnVisibleUpdated(true);
                    if (!*alive) return;
                    // A box left empty after editing is taken off the list, so OnClosed receives a
                    // list without it. One that was only viewed stays, even when empty.
                    if (!hasText) RemoveFirstObject();
                }
            }
            ReleaseEditor();
        }
        OrviControlBase::Close();
        return;
    }
    ReleaseEditor();
}

// ---- the editor's reports ----

void OrviControlTextBox::OnRequestScroll(float dx, float dy) {
    OrviControlBase::OnRequestScroll(dx, dy);
}

void OrviControlTextBox::OnRequestCoordinateInfo(ControlCoordinateInfo* info) {
    if (mListener && info) mListener->OnRequestCoordinateInfo(info);
}

void OrviControlTextBox::OnSettingTextInfoChanged(OrviSettingTextInfo* info) {
    if (!mTextBoxImpl) return;
    // A null record leaves the stored settings alone but is still passed to the listener.
    if (info) mTextBoxImpl->mTextSettingInfo = *info;
    if (mTextBoxImpl->mTextActionListener)
        mTextBoxImpl->mTextActionListener->OnTextSettingChanged(info);
}

// The editor's report. Without the flag only the control is fitted again; with it the editor is
// fitted too, and the base reports the change.
void OrviControlTextBox::OnObjectChanged(ObjectTextBox*, bool flag) {
    if (!flag) {
        Fit();
        return;
    }
    // Keeps the next Show from rebuilding the menu on account of this change.
    if (mContextMenuHolder) mContextMenuHolder->mDirty = false;
    if (OrviTextBox* editor = GetTextBox()) editor->fit(false);
    Fit();
    OrviControlBase::OnObjectChanged();
}

void OrviControlTextBox::OnExceedLimit() {}

void OrviControlTextBox::OnMoreButtonDown(ObjectTextBox* object) {
    if (mTextBoxImpl && mTextBoxImpl->mTextActionListener)
        mTextBoxImpl->mTextActionListener->OnMoreButtonPressed(object);
}

bool OrviControlTextBox::OnSelectionChanged(int start, int end) {
    TEXTBOX_BODY_OR(false);
    if (mTextBoxImpl->mTextActionListener)
        mTextBoxImpl->mTextActionListener->OnTextSelectionChanged(start, end);
    return true;
}

void OrviControlTextBox::OnUndo() {
    if (!mTextBoxImpl) return;
    // Editing is off while the base reports, so IsEditable answers false to a host that asks from
    // there. It is switched on again only if the control survived the report.
    mTextBoxImpl->mEditable = false;
    const std::shared_ptr<bool> alive = AliveToken();
    OrviControlBase::OnObjectChanged();
    if (!*alive || !mTextBoxImpl) return;
    mTextBoxImpl->mEditable = true;
}

void OrviControlTextBox::OnFocusChanged(bool focused) {
    if (mTextBoxImpl && mTextBoxImpl->mTextActionListener)
        mTextBoxImpl->mTextActionListener->OnTextFocusChanged(focused);
}

}  // namespace Orvi
