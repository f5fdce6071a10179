/*
 * Turns a selection reported by the canvas into an on-screen control and carries calls between
 * that control, the canvas and the owner's listeners. onSelectObject builds a control to match the
 * object, asks the owner through onCreated, and hands it to SetControl, which wires it to the
 * page, the view and the layout. Calls into the control or out to listeners raise
 * mControlCallDepth; while it is above zero, DisposeControl queues controls in mDeferredControls
 * instead of deleting them. DisposeDeferred empties that queue once the depth is back to zero, and
 * ScheduleDisposal does so from the event loop when the control itself is the caller.
 */
#include <QMenu>
#include <algorithm>
#include <cmath>

#include "CommandEvent/OrviCommandEvent.h"
#include "Glue/OrviCanvasGlue.h"
#include "OrviView/OrviViewImpl.h"
#include "orvi/List.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviControlContainer.h"
#include "orvi/OrviControlImage.h"
#include "orvi/OrviControlList.h"
#include "orvi/OrviControlStroke.h"
#include "orvi/OrviControlTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/SdkUtils.h"
#include "orvi/String.h"

// The open object control: made for a selection the canvas reports (or installed by the owner),
// told the page and the view's geometry, closed before zooms, pans and page changes, and deleted
// by the view unless the owner made it; never while one of its own calls runs.

namespace Orvi {
namespace {

// The control styles the view proposes.
constexpr int kStyleTextEraser = 1;
constexpr int kStyleEditable = 2;
// Commands of the view's controls.
constexpr int kTextBoxRepaintCommand = 9998;
// The margin around a text box that its repaint covers.
constexpr float kTextBoxRepaintMargin = 10;

// A function-local static is built on first use, so a maker can be installed even during another
// file's static initialisation.
ViewTextBoxControlMaker& TextBoxMaker() {
    static ViewTextBoxControlMaker maker;
    return maker;
}

// A window coordinate held within int's range before it is rounded.
float HeldCoordinate(float value) {
    // Converting a float outside int's range is undefined behaviour. The limit of 2^30 is half of
    // what an int holds, so the 0.5 added for rounding cannot push the value out of range; NaN
    // becomes 0 because it would pass through min and max unpredictably.
    constexpr float kLimit = 1073741824.0f;  // 2^30
    if (std::isnan(value)) return 0;
    return std::max(-kLimit, std::min(kLimit, value));
}

// Frees a menu list the owner filled, with its items, their names and sub-lists.
void FreeMenuItems(List* items) {
    // Null lists end the recursion: an item without a sub-menu has null subItems. Null entries are
    // skipped, and each sub-list is deleted by its own recursive call before the item that points
    // to it.
    if (!items) return;
    const int count = items->GetCount();
    for (int i = 0; i < count; ++i) {
        auto* item = static_cast<OrviContextMenuItemInfo*>(items->Get(i));
        if (!item) continue;
        FreeMenuItems(item->subItems);
        delete item->name;
        delete item;
    }
    delete items;
}

// Frees the rectangles of the rectangle list.
void FreeRects(List* rects) {
    if (!rects) return;
    for (int i = 0; i < rects->GetCount(); ++i) delete static_cast<Rect*>(rects->Get(i));
    delete rects;
}

// Makes a list in two steps, allocation and Construct, and returns null if either fails, so
// callers have a single failure to test. The caller owns the result.
List* NewList() {
    auto* list = new (std::nothrow) List;
    if (list && !list->Construct()) {
        delete list;
        return nullptr;
    }
    return list;
}

}  // namespace

// Passing an empty maker brings back the built-in text box, since MakeViewTextBoxControl tests the
// maker before calling it.
void SetViewTextBoxControlMaker(ViewTextBoxControlMaker maker) {
    TextBoxMaker() = std::move(maker);
}

// The installed maker's result is returned as it is, null included, with no fallback to the
// default control. The default is returned only when Construct succeeded; the caller has to test
// for null in both cases.
OrviControlTextBox* MakeViewTextBoxControl(PageDoc* page) {
    if (TextBoxMaker()) return TextBoxMaker()(page);
    auto* box = new (std::nothrow) OrviControlTextBox(page);
    if (box && !box->Construct()) {
        delete box;
        return nullptr;
    }
    return box;
}

// Null is accepted and gives null. The type number is tested first and the dynamic_cast must then
// agree, so a control that reports type 1 without deriving from OrviControlTextBox also gives
// null.
OrviControlTextBox* TextBoxOf(OrviControlBase* control) {
    if (!control || control->GetControlType() != 1) return nullptr;
    return dynamic_cast<OrviControlTextBox*>(control);
}

// A closed control can stay in mControl until it is dropped or replaced, so a non-null pointer
// alone does not mean that something is open.
bool OrviViewImpl::HasOpenControl() {
    return mControl && !mControl->IsClosed();
}

bool OrviViewImpl::TextBoxOpen(bool needEditable) {
    if (!HasOpenControl()) return false;
    OrviControlTextBox* box = TextBoxOf(mControl);
    return box && (!needEditable || box->IsEditable());
}

// Deletes a control, or queues it while a control call is running. Custom controls belong to the
// owner and are left alone. Callers take the control out of mControl first, because this method
// does not clear that pointer.
void OrviViewImpl::DisposeControl(OrviControlBase* control) {
    if (!control || control->IsCustomControl()) return;
    // A control already queued must not be queued again, or DisposeDeferred would delete it twice.
    // The test comes before the depth test so that it also covers a direct delete of a queued
    // control.
    if (std::find(mDeferredControls.begin(), mDeferredControls.end(), control) !=
        mDeferredControls.end())
        return;
    if (mControlCallDepth > 0) {
        mDeferredControls.push_back(control);
        return;
    }
    delete control;
}

void OrviViewImpl::DisposeDeferred() {
    if (mControlCallDepth > 0 || mDeferredControls.empty()) return;
    std::vector<OrviControlBase*> controls;
    // The queue is swapped into a local vector before anything is deleted, so a destructor that
    // leads back to DisposeControl cannot change the vector being walked.
    controls.swap(mDeferredControls);
    for (OrviControlBase* control : controls) delete control;
}

// Clears object references only; the controls stay queued and are still deleted later by
// DisposeDeferred. List controls are cleared through SetControlObject, the other kinds through
// SetObjectList.
void OrviViewImpl::ReleaseDeferredObjects() {
    // A page about to be let go frees its objects whatever holds them: the controls still
    // waiting to be deleted let go of theirs first.
    for (OrviControlBase* control : mDeferredControls) {
        if (auto* list = dynamic_cast<OrviControlList*>(control))
            list->SetControlObject(nullptr);
        else
            control->SetObjectList(nullptr);
    }
}

// Closes the control but leaves a view-made one in mControl, where HasOpenControl reports it as
// not open; DropControl or SetControl takes it off later. mClosingControl turns a nested call,
// such as one from an owner's onClosed, into a no-op.
void OrviViewImpl::CloseControl() {
    if (!m_NativeCanvas || mClosingControl) return;
    mClosingControl = true;
    if (mControl && !mControl->IsClosed()) {
        // The kind is read before Close, because OnClosed can set mControl to null during the
        // call.
        const bool textBox = TextBoxOf(mControl) != nullptr;
        ++mControlCallDepth;
        mControl->Close();
        --mControlCallDepth;
        // With the box gone, text listeners get the view's own settings, marked 1. SetControl
        // sends the box's settings marked 0 when a box opens.
        if (textBox) SendTextChange(mTextSettingInfo, 1);
        mBufferStale = true;
        mView->update();
    }
    mClosingControl = false;
    DisposeDeferred();
}

// Closes the control if need be and also takes it off the view, which CloseControl does not. The
// pointer is kept in a local because listeners may change mControl during Close; raising the depth
// keeps the object alive until the comparison below.
void OrviViewImpl::DropControl() {
    OrviControlBase* control = mControl;
    if (!control) return;
    if (!control->IsClosed()) {
        ++mControlCallDepth;
        control->Close();
        --mControlCallDepth;
    }
    // Unless a listener of its close already took it off and saw to it.
    if (mControl == control) {
        mControl = nullptr;
        DisposeControl(control);
    }
    DisposeDeferred();
    mBufferStale = true;
    mView->update();
}

// Installs a control, or takes the current one off when given null. Passing the control already
// installed skips the drop and the new generation number but repeats the whole set-up, which
// refreshes its page, listener and rectangles.
void OrviViewImpl::SetControl(OrviControlBase* control) {
    if (!m_NativeCanvas) return;
    if (!control) {
        OrviControlBase* old = mControl;
        mControl = nullptr;
        // An owner's control is only detached here: it is neither closed nor deleted. A view-made
        // one is closed first, with mControl already null, so OnClosed does not find it there.
        if (old && !old->IsCustomControl()) {
            if (!old->IsClosed()) {
                ++mControlCallDepth;
                old->Close();
                --mControlCallDepth;
            }
            DisposeControl(old);
        }
        DisposeDeferred();
        mBufferStale = true;
        mView->update();
        return;
    }
    if (control != mControl) {
        DropControl();
        mIsControlConsumed = true;
        mControl = control;
        // The generation number tells an earlier control's menu from this one's: OnCommand stores
        // it when a menu is shown and compares it when the menu hides.
        ++mControlGeneration;
    }
    // The set-up calls below can reach listeners that replace this control. With the depth raised,
    // a view-made control is then queued rather than deleted, so the local pointer stays valid
    // until the end of the set-up.
    ++mControlCallDepth;
    // Page, listener, parent and size limits are set before UpdateRectList and Fit, so that
    // anything those two ask of their host can already be answered.
    control->SetPageDoc(mPageDoc);
    control->SetListener(this);
    control->SetParentWnd(mView);
    control->SetMaxMinResizeRect(mLayout.pageWidth, mLayout.pageHeight);
    control->UpdateRectList();
    OrviControlTextBox* box = TextBoxOf(control);
    // Other kinds are fitted to their objects, which places and shows a menu they hold.
    if (!box) control->Fit();
    if (box) {
        box->SetActionListener(this);
        ObjectList* objects = control->GetObjectList();
        auto* first = objects && objects->GetCount() > 0 ? static_cast<ObjectBase*>(objects->Get(0))
                                                         : nullptr;
        if (first) {
            // Defaults are applied to the text object before the box is told it is attached, so
            // the box starts from the completed object.
            ApplyTextDefaults(first);
            box->OnAttachedToWindow();
        }
        if (box->IsEditable())
            box->OnVisibleUpdated(false);
        else if (m_NativeCanvas)
            native_canvas_update(m_NativeCanvas);
        // A listener may have replaced the control during the calls above; the text settings are
        // announced only if this box is still the installed one.
        if (mControl == control && listeners.text) SendTextChange(box->GetTextSettingInfo(), 0);
    }
    --mControlCallDepth;
    mBufferStale = true;
    mView->update();
    DisposeDeferred();
}

// Maps a page rectangle to whole window pixels: first to the visible area, then shifted by the
// frame's start. A visible left of 12.3 with a frame start of 5 gives 17.3, and adding 0.5 before
// truncation gives 17.
Rect OrviViewImpl::WindowRectOf(const RectF& page) const {
    const RectF visible = mLayout.PageToVisible(page);
    auto round = [](float v) { return int(HeldCoordinate(v) + 0.5f); };
    return {round(visible.left + mLayout.frameStartX), round(visible.top + mLayout.frameStartY),
            round(visible.right + mLayout.frameStartX),
            round(visible.bottom + mLayout.frameStartY)};
}

// Opens a control for the selected objects. The result tells whether the selection was dealt with,
// not whether a control exists: an owner's refusal also returns true, while an empty selection, a
// null object or an object type without a control returns false.
bool OrviViewImpl::onSelectObject(ObjectList* selected, int, int pressType, float x, float y,
                                  bool textEraser) {
    // With a control open, press type 0 leaves it untouched. Other press types go on to close it,
    // provided the control has touch enabled.
    if (HasOpenControl() && pressType == 0) return false;
    PageDoc* const page = mPageDoc;
    if (mControl) {
        if (!mControl->IsTouchEnabled()) return false;
        CloseControl();
        // An owner that changed the page on the close let the selected objects go with it.
        if (mPageDoc != page || !m_NativeCanvas) return false;
    }
    if (!selected) {
        VIEW_LOG("onSelectObject ObjectList is null");
        return false;
    }
    const int count = selected->GetCount();
    if (count <= 0) {
        VIEW_LOG("onSelectObject : selected list size is zero.");
        return false;
    }
    // Every entry is checked up front, so the loops below can use the objects without testing them
    // again.
    for (int i = 0; i < count; ++i) {
        if (!selected->Get(i)) {
            VIEW_LOG("onSelectObject : object is null.");
            return false;
        }
    }
    List* rects = NewList();
    List* menu = NewList();
    List* styles = NewList();
    int style = 0;
    // The three lists live until the end of this method, and each exit after this point has to run
    // cleanup exactly once. The styles list holds the address of the local style, so the list is
    // deleted but not its entry.
    auto cleanup = [&] {
        FreeRects(rects);
        FreeMenuItems(menu);
        delete styles;
    };
    // The owner receives a pointer to style itself, so a value it writes there during onCreated is
    // the one passed to SetStyle afterwards.
    if (!rects || !menu || !styles || !styles->Add(&style)) {
        cleanup();
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const auto* object = static_cast<const ObjectBase*>(selected->Get(i));
        auto* rect = new (std::nothrow) Rect(WindowRectOf(object->GetRect()));
        // A rectangle that could not be added is not yet owned by the list, so it is deleted here;
        // those added earlier are freed by cleanup.
        if (!rect || !rects->Add(rect)) {
            delete rect;
            cleanup();
            return false;
        }
    }
    PointF point{x, y};
    OrviControlBase* control = nullptr;
    // A single object gets a control of its own kind, built before the owner is asked. Several
    // objects share one OrviControlList, built only after the owner has agreed.
    if (count < 2) {
        auto* object = static_cast<ObjectBase*>(selected->Get(0));
        // The object is selected in the page only if nothing is selected there yet, so an existing
        // selection is kept.
        if (mPageDoc && mPageDoc->GetSelectedObjectCount() == 0) mPageDoc->SelectObject(object);
        switch (object->GetType()) {
            case ObjectBase::TYPE_STROKE: {
                VIEW_LOG("TYPE_STROKE");
                auto* stroke = new (std::nothrow) OrviControlStroke(mPageDoc);
                if (stroke) stroke->SetControlObject(static_cast<ObjectStroke*>(object));
                control = stroke;
                break;
            }
            case ObjectBase::TYPE_IMAGE: {
                VIEW_LOG("TYPE_IMAGE");
                auto* image = new (std::nothrow) OrviControlImage(mPageDoc);
                if (image && image->Construct())
                    image->SetControlObject(static_cast<ObjectImage*>(object));
                control = image;
                break;
            }
            case ObjectBase::TYPE_CONTAINER: {
                VIEW_LOG("TYPE_CONTAINER");
                auto* container = new (std::nothrow) OrviControlContainer(mPageDoc);
                if (container) container->SetControlObject(static_cast<ObjectContainer*>(object));
                control = container;
                break;
            }
            case ObjectBase::TYPE_TEXT_BOX: {
                VIEW_LOG("Text Selection");
                OrviControlTextBox* box = MakeViewTextBoxControl(mPageDoc);
                control = box;
                if (!box) break;
                // The text eraser skips the owner's onCreated and gets no menu; its box is
                // editable whatever the press type. The lists are no longer needed, so they are
                // freed before SetControl runs.
                if (textEraser) {
                    control->SetStyle(kStyleTextEraser);
                    box->SetTextEraserEnabled(true);
                    box->SetControlObject(static_cast<ObjectTextBox*>(object));
                    box->SetEditable(true);
                    // Editing sets a style of its own: the text eraser's comes after it.
                    control->SetStyle(kStyleTextEraser);
                    control->SetDimEnabled(false);
                    control->SetIsCustomControl(false);
                    cleanup();
                    SetControl(control);
                    return true;
                }
                // A box opens for editing unless the press type is 2 or one of the tool types 1 to
                // 4 is set to selection. If tool 2 selects, the loop stops after its second pass
                // with editable false, and style stays 0 instead of becoming kStyleEditable.
                bool editable = pressType != 2;
                for (int tool = 1; tool <= 4 && editable; ++tool)
                    editable = GetToolTypeAction(tool) != Canvas::ACTION_SELECTION;
                if (editable) style = kStyleEditable;
                // Defaults go into the object before the box receives it, so that the box reads
                // completed text settings.
                ApplyTextDefaults(object);
                control->SetParentWnd(mView);
                box->SetControlObject(static_cast<ObjectTextBox*>(object));
                box->SetEditable(editable);
                control->SetDimEnabled(false);
                box->SetParent(mView);
                break;
            }
            default:
                break;
        }
        const bool refused =
            listeners.control &&
            !listeners.control->onCreated(selected, rects, menu, styles, pressType, &point);
        // onCreated runs the owner's code, which may refuse, change the page or close the canvas.
        // In each case the new control is not yet in mControl, so it is closed and deleted here
        // directly.
        if (refused || mPageDoc != page || !m_NativeCanvas) {
            if (control) {
                if (!control->IsClosed()) control->Close();
                delete control;
            }
            cleanup();
            return true;
        }
        // Reached for object types without a case above and for failed allocations. The owner has
        // already been asked by then, but nothing can be shown, so the selection is reported as
        // not handled.
        if (!control) {
            cleanup();
            return false;
        }
        // Set after onCreated so that the owner's change to style takes effect.
        control->SetStyle(style);
        control->SetIsCustomControl(false);
        SetControl(control);
        // SetControl may have led a listener to replace the control, which can delete it.
        // Comparing the pointers does not touch the object, and the menu is set only if the
        // control is still installed.
        if (mControl == control) control->SetContextMenu(menu);
        cleanup();
        return true;
    }
    style = kStyleEditable;
    if (listeners.control) {
        const bool created =
            listeners.control->onCreated(selected, rects, menu, styles, pressType, &point);
        if (HasOpenControl()) mControl->SetContextMenuVisible(mControl->IsContextMenuVisible());
        // Returning true here ends the selection without a list control: the owner declined, or
        // the page or canvas it was meant for has changed.
        if (!created || mPageDoc != page || !m_NativeCanvas) {
            cleanup();
            return true;
        }
    }
    auto* list = new (std::nothrow) OrviControlList(mPageDoc);
    if (!list || !list->Construct()) {
        delete list;
        cleanup();
        return true;
    }
    list->SetStyle(style);
    list->SetIsCustomControl(false);
    list->SetControlObject(selected);
    SetControl(list);
    if (mControl == list) list->SetContextMenu(menu);
    cleanup();
    return true;
}

// ---- What the open control asks of its host

void OrviViewImpl::OnMenuSelected(ObjectList* objects, int itemId) {
    // The owner may drop the very control that is making this call. The raised depth queues it,
    // and ScheduleDisposal postpones the deletion until the control's own code has returned.
    ++mControlCallDepth;
    if (listeners.control) listeners.control->onMenuSelected(objects, itemId);
    --mControlCallDepth;
    ScheduleDisposal();
}

// Called by the control as it closes. The text box stops reporting to the view first, then a
// custom control is let go of, since it belongs to the owner, and the page's selection is cleared
// before the owner hears of the close.
void OrviViewImpl::OnClosed(ObjectList* objects) {
    ++mControlCallDepth;
    if (OrviControlTextBox* box = TextBoxOf(mControl)) box->SetActionListener(nullptr);
    if (mControl && mControl->IsCustomControl()) mControl = nullptr;
    if (mPageDoc && mPageDoc->GetAttachedHandle())
        mPageDoc->SelectObject(static_cast<const ObjectBase*>(nullptr));
    if (listeners.control) listeners.control->onClosed(objects);
    // Tested after the listener has run, because the owner may have closed the canvas from
    // onClosed.
    if (m_NativeCanvas) {
        Update();
        onUpdateCanvas(nullptr, mUseScreenFB);
    }
    --mControlCallDepth;
    ScheduleDisposal();
}

void OrviViewImpl::OnObjectChanged(ObjectList* objects) {
    VIEW_LOG("%s", "Orvi::OrviViewImpl::OnObjectChanged");
    if (!HasOpenControl()) return;
    ++mControlCallDepth;
    if (listeners.control) listeners.control->OnObjectChanged(objects);
    if (m_NativeCanvas) Update();
    --mControlCallDepth;
    ScheduleDisposal();
}

// Passes the visibility of the first object in the list to the canvas; further objects are not
// looked at. A null or empty list is logged and ignored.
void OrviViewImpl::OnVisibleUpdated(ObjectList* objects, bool visible) {
    constexpr const char* kName = "Orvi::OrviViewImpl::OnVisibleUpdated";
    if (!objects) {
        VIEW_LOG("objectList is null. %s", kName);
        return;
    }
    const auto* first =
        objects->GetCount() > 0 ? static_cast<const ObjectBase*>(objects->Get(0)) : nullptr;
    if (!first) {
        VIEW_LOG("the size of list is zero. %s", kName);
        VIEW_LOG("Error. %s native_construct", kName);
        return;
    }
    if (m_NativeCanvas)
        native_canvas_inVisibleUpdate(m_NativeCanvas, first->GetRuntimeHandle(), visible, visible);
}

// The owner gets a pointer to a copy, so writing to it leaves the control's rectangle unchanged. A
// null rectangle is passed on as null.
void OrviViewImpl::OnRectChanged(const RectF* viewRect, const ObjectBase* object) {
    if (!listeners.control) return;
    RectF copy = viewRect ? *viewRect : RectF{};
    listeners.control->onRectChanged(viewRect ? &copy : nullptr, const_cast<ObjectBase*>(object));
}

void OrviViewImpl::OnRotationChanged(float degrees, const ObjectBase* object) {
    if (listeners.control)
        listeners.control->onRotationChanged(degrees, object ? object->GetRuntimeHandle() : 0);
}

// The frame is given by its edges, not its size: a start of 10 and a visible width of 300 give a
// right edge of 310.
void OrviViewImpl::OnRequestCoordinateInfo(OrviControlBase::CoordinateInfo* info) {
    if (!info) return;
    info->panX = mLayout.panX;
    info->panY = mLayout.panY;
    info->ratio = mLayout.ratio;
    info->frame = {mLayout.frameStartX, mLayout.frameStartY,
                   mLayout.frameStartX + mLayout.visibleWidth,
                   mLayout.frameStartY + mLayout.visibleHeight};
}

Bitmap* OrviViewImpl::OnRequestViewCapture() {
    return CaptureCurrentView(true);
}

// The deltas are added to the pan read from the canvas at that moment, not to the copy in mLayout.
// The last argument of setPan is true only at a ratio of exactly 1.
void OrviViewImpl::OnRequestScroll(float dx, float dy) {
    if (!m_NativeCanvas) return;
    PointF pan;
    native_canvas_getPan(m_NativeCanvas, &pan);
    native_canvas_setPan(m_NativeCanvas, pan.x + dx, pan.y + dy, mLayout.ratio == 1.0f);
    UpdateScreenFrameBuffer();
}

void OrviViewImpl::OnTextSettingChanged(OrviSettingTextInfo* info) {
    if (listeners.text && info) listeners.text->onChanged(*info, 0);
}

void OrviViewImpl::OnTextSelectionChanged(int start, int end) {
    if (listeners.text) listeners.text->onSelectionChanged(start, end);
}

void OrviViewImpl::OnMoreButtonPressed(ObjectTextBox* object) {
    if (listeners.text) listeners.text->onMoreButtonDown(object ? object->GetRuntimeHandle() : 0);
}

void OrviViewImpl::OnTextFocusChanged(bool focused) {
    if (listeners.text) listeners.text->onFocusChanged(focused);
}

void OrviViewImpl::ScheduleDisposal() {
    // Called by the control itself: it may still be on the stack, so what was dropped meanwhile
    // goes once the window's event loop runs again.
    if (mControlCallDepth > 0 || mDeferredControls.empty()) return;
    // This extra count is a hold, released in the queued call. Until then DisposeDeferred does
    // nothing, and a further ScheduleDisposal returns early, so at most one such call is waiting.
    ++mControlCallDepth;
    QMetaObject::invokeMethod(
        mView,
        [this, open = mOpen] {
            // The flag is shared and captured by value, so it can be read even if the view has
            // gone; members are touched only while it is still true.
            if (!open->load()) return;
            --mControlCallDepth;
            DisposeDeferred();
        },
        Qt::QueuedConnection);
}

// ---- Commands and focus

bool OrviViewImpl::TextBoxRepaintArea(RectF* out) {
    if (!mControl || !out) return false;
    ObjectList* objects = mControl->GetObjectList();
    const auto* first = objects && objects->GetCount() > 0
                            ? static_cast<const ObjectBase*>(objects->Get(0))
                            : nullptr;
    if (!first) return false;
    const RectF r = mControl->GetRect();
    const float cx = SdkUtils::Rect::GetCenterX(r);
    const float cy = SdkUtils::Rect::GetCenterY(r);
    const float m = kTextBoxRepaintMargin;
    const float xs[4] = {r.left - m, r.left - m, r.right + m, r.right + m};
    const float ys[4] = {r.top - m, r.bottom + m, r.top - m, r.bottom + m};
    RectF box{};
    for (int i = 0; i < 4; ++i) {
        const PointF p = SdkUtils::Misc::GetRotatePoint(ViewInput::WholePixel(xs[i]),
                                                        ViewInput::WholePixel(ys[i]), cx, cy,
                                                        double(first->GetRotation()));
        if (i == 0) {
            box = {p.x, p.y, p.x, p.y};
        } else {
            box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
                   std::max(box.bottom, p.y)};
        }
    }
    *out = {box.left - mLayout.frameStartX, box.top - mLayout.frameStartY,
            box.right - mLayout.frameStartX, box.bottom - mLayout.frameStartY};
    return true;
}

// Tries the view's own messages first and passes the remaining commands to the open control. The
// menuChoice test keeps a menu item whose number equals one of the view's messages from being
// taken for it. Returns false only when the menu or popup of a show request no longer exists.
bool OrviViewImpl::OnCommand(const OrviCommandEvent& command) {
    if (!command.menuChoice && command.command == OrviContextMenu::CONTEXTMENU_MESSAGE_ID) {
        if (!HasOpenControl() || mControl->IsContextmenuShown()) return true;
        OrviContextMenu* menu = command.ShownMenu();
        QMenu* popup = command.popup.data();
        if (!menu || !popup) return false;
        // A request posted before the menu was dismissed finds it no longer wanted.
        if (mControl->IsSameContextMenu(menu) && mControl->IsContextMenuVisible()) {
            mControl->SetContextMenuShown(true);
            // The marks are cleared when the menu goes, on the control that showed it if that
            // one is still open.
            if (mMenuPopup != popup) {
                // The hide handler is connected once per popup; showing the same popup again must
                // not add a second one.
                mMenuPopup = popup;
                std::shared_ptr<std::atomic<bool>> open = mOpen;
                QObject::connect(popup, &QMenu::aboutToHide, mView, [this, open] {
                    // If the menu was shown at generation 3 and a new control has since made it 4,
                    // the hide is ignored, so the new control's marks stay as they are.
                    if (!open->load() || mMenuGeneration != mControlGeneration || !HasOpenControl())
                        return;
                    mControl->SetContextMenuShown(false);
                    mControl->SetContextMenuVisible(false);
                });
            }
            // Stored at each showing, also for a popup already connected, so the handler compares
            // with the latest control that showed it.
            mMenuGeneration = mControlGeneration;
            popup->popup(QPoint(command.x, command.y));
        }
        return true;
    }
    if (!command.menuChoice && command.command == kTextBoxRepaintCommand) {
        RectF area;
        if (TextBoxRepaintArea(&area)) onUpdateCanvas(&area, mUseScreenFB);
        return true;
    }
    if (IsClearAllCommand(command)) {
        OnClearAll();
        return true;
    }
    if (HasOpenControl()) {
        // While this call runs, the ScheduleDisposal in OnMenuSelected returns at once because the
        // depth is still above zero. Controls dropped by the choice are deleted by DisposeDeferred
        // just below.
        ++mControlCallDepth;
        mControl->handleSelectMenuItem(command.command);
        --mControlCallDepth;
        DisposeDeferred();
    }
    return true;
}

// Focus goes on to the control only when it is an open, editable text box.
void OrviViewImpl::OnSetFocus() {
    if (TextBoxOpen(true)) TextBoxOf(mControl)->SetFocus();
}

// Losing focus in mid-press is passed on as one more mouse move at the cursor's position. Without
// a press there is nothing to pass on, and the stroke remover is left out.
void OrviViewImpl::OnKillFocus(QPointF cursor) {
    if (!mIsMouseDown || !m_NativeCanvas) return;
    if (native_canvas_getToolTypeAction(m_NativeCanvas, mEvent->GetToolType(0)) ==
        Canvas::ACTION_STROKE_REMOVER)
        return;
    OnMouseMove(0, cursor);
}

}  // namespace Orvi
