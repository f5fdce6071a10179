/*
 * Keeps the state shared by the on-page controls: object list, handle style, flags, picture cache
 * and context menu. Construct makes the implementation record M and its companions; before that,
 * operations guarded by the body macros set E_INVALID_STATE and answer a fixed value. Menu items
 * are deep-copied into a holder, which builds the menu from them, rebuilds it when marked dirty
 * and places it against the control's rectangle in the parent window. The host is reached through
 * mListener, for coordinate geometry and for the end of the control. Close drops the menu and
 * reports once, and the destructor frees the rest.
 */
#include "orvi/OrviControlBase.h"

#include <memory>
#include <new>

#include "OrviContextMenu/OrviContextMenuImpl.h"
#include "OrviControlBase/ControlBaseImpl.h"
#include "OrviControlBase/ControlGesture.h"
#include "orvi/Handle.h"
#include "orvi/Log.h"
#include "orvi/ObjectBase.h"
#include "orvi/OrviTextSettingContextMenuWnd.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] OrviControlBase: ", 0};
constexpr const char* kLogPrefix = "[OrviSDK-engine] OrviControlBase: ";
constexpr int kControlLogVerbosity = 3;

// Frees item records made for a control's menu: each record's name and sub-list (records,
// names and lists below it too), then the record, then the list.
void DeleteItemList(List* list) {
    // Null is accepted, since a record may have no sub-list and a holder no items.
    if (!list) return;
    const int count = list->GetCount();
    for (int i = 0; i < count; ++i) {
        auto* record = static_cast<OrviContextMenuItemInfo*>(list->Get(i));
        if (!record) continue;
        delete record->name;
        // A record that names its own list as sub-list would otherwise send this into endless
        // recursion.
        if (record->subItems != list) DeleteItemList(record->subItems);
        delete record;
    }
    delete list;
}

// A deep copy of item records: each record with its own name and sub-list. A sub-list that is
// its own parent, or one nested deeper than a menu can show, is not copied.
List* CopyItemList(const List* items, int depth) {
    auto list = std::make_unique<List>();
    if (!list->Construct()) return nullptr;
    // Null items give an empty list, not null.
    const int count = items ? items->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        const auto* source = static_cast<const OrviContextMenuItemInfo*>(items->Get(i));
        if (!source) continue;
        auto* record = new (std::nothrow) OrviContextMenuItemInfo(*source);
        if (!record) break;
        // The copy must own both fields, because DeleteItemList deletes them. Whatever the record
        // copy put there belongs to the source.
        record->name = nullptr;
        record->subItems = nullptr;
        if (source->name) {
            auto name = std::make_unique<String>();
            if (name->Construct(source->name)) record->name = name.release();
        }
        // The top list has depth 0. A record in a list at depth 7 still gets its sub-list copied,
        // at depth 8; a record at depth 8 does not. The pointer test catches a list that directly
        // contains itself, and the depth limit ends longer cycles.
        if (source->subItems && source->subItems != items && depth < 8)
            record->subItems = CopyItemList(source->subItems, depth + 1);
        // A record that was not added is out of DeleteItemList's reach, so it is freed here by
        // hand. The copy then holds the items added so far.
        if (!list->Add(record)) {
            delete record->name;
            DeleteItemList(record->subItems);
            delete record;
            break;
        }
    }
    return list.release();
}

// Two ways of running out of memory end in null: nothrow covers the allocation of T itself, the
// catch covers a bad_alloc thrown inside T's constructor.
template <class T>
std::unique_ptr<T> MakeOrNull() {
    try {
        return std::unique_ptr<T>(new (std::nothrow) T());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

// Guards of the operations that need the implementation: on an unconstructed control they
// answer value and set E_INVALID_STATE.
#define CONTROL_BODY_OR(value)                                        \
    do {                                                              \
        if (!M) return ORVI_FAIL_AS((value), kFail, E_INVALID_STATE); \
    } while (0)
#define CONTROL_BODY_OR_RETURN()               \
    do {                                       \
        if (!M) {                              \
            ORVI_FAIL(kFail, E_INVALID_STATE); \
            return;                            \
        }                                      \
    } while (0)

const char* OrviControlBase::DEFAULT_BORDER_POINT = "handler_icon";
const char* OrviControlBase::DEFAULT_ROTATE_POINT_BORDER = "handler_icon_rotate";

OrviControlBase::ActionEventListener::ActionEventListener() = default;
OrviControlBase::ActionEventListener::ActionEventListener(const ActionEventListener&) {}
OrviControlBase::ActionEventListener& OrviControlBase::ActionEventListener::operator=(
    const ActionEventListener&) {
    return *this;
}
OrviControlBase::ActionEventListener::~ActionEventListener() = default;

QPen CControlPen::GetPen(int number) const {
    const ControlPenSpec spec = ControlPenFor(number);
    // fromRgba keeps the alpha of the spec's colour; the QColor constructor that takes a QRgb
    // would ignore it.
    QPen pen(QColor::fromRgba(spec.argb), spec.width);
    if (spec.dashed) pen.setStyle(Qt::DashLine);
    if (spec.round) {
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
    }
    return pen;
}

// The same order as in SetContextMenu: the menu first, then the records it reads.
CContextMenuHolder::~CContextMenuHolder() {
    delete mMenu;
    DeleteItemList(mItemList);
}

ControlBaseImpl::~ControlBaseImpl() {
    LastErrorKeeper keep;  // a record whose list was never made reports nothing on its way out
    *mAlive = false;
    // The list of rectangles holds plain pointers, so the RectF objects are deleted one by one.
    delete mObjectBaseList;
    const int count = mRectList.GetCount();
    for (int i = 0; i < count; ++i) delete static_cast<RectF*>(mRectList.Get(i));
}

// Fills the rectangle with the colour of pen 3, and does nothing while dimming is off.
void ControlBaseImpl::DimFill(QPainter* painter, const RectF* rect) const {
    if (!mDimEnabled || !painter || !rect) return;
    painter->fillRect(
        QRectF(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top),
        QColor::fromRgba(ControlPenFor(3).argb));
}

OrviControlBase::OrviControlBase(PageDoc* page) : mPageDoc(page) {}

// The page and the listener are not deleted here: the control only refers to them.
OrviControlBase::~OrviControlBase() {
    delete mMaxResizeRect;
    delete mMinResizeRect;
    delete mTouchState;
    delete mTouchFilter;
    delete mContextMenuHolder;
    delete M;
}

// Each part is made in a local owner first, and the members are set once all of them exist. A
// failure therefore leaves M null, and Construct may be called again.
bool OrviControlBase::Construct() {
    if (M) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    auto impl = MakeOrNull<ControlBaseImpl>();
    auto touchState = MakeOrNull<CTouchState>();
    auto touchFilter = MakeOrNull<CTouchSequenceFilter>();
    auto maxRect = MakeOrNull<RectF>();
    auto minRect = MakeOrNull<RectF>();
    std::unique_ptr<CContextMenuHolder> holder;
    // The holder's constructor takes the control, so MakeOrNull cannot make it and the catch is
    // repeated here.
    try {
        holder.reset(new (std::nothrow) CContextMenuHolder(this));
    } catch (const std::bad_alloc&) {
    }
    // The order of the tests matters: the rectangle list is constructed only after impl is known
    // to exist.
    if (!impl || !touchState || !touchFilter || !maxRect || !minRect || !holder ||
        !impl->mRectList.Construct())
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);

    // The control is its own menu listener, which is how a choice in the menu arrives in
    // OnSelected.
    impl->mMenuListener = this;
    // A popup given before the control was made is placed from now on too.
    impl->mTextPopup = mTextSettingContextMenuWnd;
    M = impl.release();
    mRotateAngle = 0;
    mListener = nullptr;
    mTouchState = touchState.release();
    mTouchFilter = touchFilter.release();
    mContextMenuHolder = holder.release();
    mContextMenuShown = false;
    mMaxResizeRect = maxRect.release();
    mMinResizeRect = minRect.release();
    return true;
}

void OrviControlBase::OnSelected(int itemId) {
    OnMenuSelected(itemId);
}

// Rebuilds a dirty menu, then places it, with the text popup if there is one, from the control's
// rectangle and the parent's area on the screen. Nothing is shown without an owner, a menu, the
// visible flag, M or a parent window.
void CContextMenuHolder::Show(int x, int y) {
    if (mDirty && mOwner) {
        // The flag is cleared after the call, because UpdateContextMenu returns at once when
        // mDirty is false.
        mOwner->UpdateContextMenu();
        mDirty = false;
    }
    if (!mOwner || !mMenu || !mVisible || !mOwner->M) return;
    QWidget* parent = mOwner->M->mParentWnd;
    if (!parent) return;
    const QPoint origin = parent->mapToGlobal(QPoint(0, 0));
    // The parent's area in global coordinates: a parent at (100, 50) of size 800 x 600 gives {100,
    // 50, 900, 650}.
    const Rect area{origin.x(), origin.y(), origin.x() + parent->width(),
                    origin.y() + parent->height()};
    // The size hint serves because the menu need not be on screen yet; without a popup the height
    // counts as 0.
    const int menuHeight =
        mMenu->m_impl && mMenu->m_impl->popup ? mMenu->m_impl->popup->sizeHint().height() : 0;
    int allowance = 0;
    // The allowance is 100 when the first object can be rotated, 50 when it cannot or the list is
    // empty, and 0 without a list.
    if (ObjectList* objects = mOwner->GetObjectList()) {
        const ObjectBase* first = objects->GetCount() > 0 ? objects->Get(0) : nullptr;
        allowance = first && first->IsRotatable() ? 100 : 50;
    }
    QWidget* popup = mOwner->M->mTextPopup;
    // Shown first: a window's frame, part of its height, is known once it is shown.
    if (popup) popup->show();
    ControlGesture::MenuPlacement place;
    if (!ControlGesture::PlaceMenu(area, mOwner->GetRect(), menuHeight, allowance, x, y,
                                   popup ? popup->frameGeometry().height() : 0, &place))
        return;
    if (popup) popup->move(place.x, place.popupTop);
    mMenu->show(place.x, place.y);
}

void CContextMenuHolder::Hide() {
    if (mMenu) mMenu->hide();
}

// Rebuilds the menu from the stored items, if there are some and they are marked dirty. It leaves
// mDirty set; Show clears it.
void OrviControlBase::UpdateContextMenu() {
    if (!M || !mContextMenuHolder) return;
    CContextMenuHolder* holder = mContextMenuHolder;
    if (!holder->mItemList || holder->mItemList->GetCount() == 0 || !holder->mDirty) return;
    // The pointer is reset because no new menu is made without a parent window, and Show tests it
    // for null.
    if (holder->mMenu) {
        holder->mMenu->close();
        delete holder->mMenu;
        holder->mMenu = nullptr;
    }
    if (M->mParentWnd)
        holder->mMenu =
            new (std::nothrow) OrviContextMenu(M->mParentWnd, holder->mItemList, M->mMenuListener);
}

// Replaces the items by a deep copy, so the caller keeps its own list. The menu is built at once,
// yet mDirty stays set: the next Show builds it again with the parent window and listener of that
// moment.
void OrviControlBase::SetContextMenu(List* items) {
    if (!M || !mContextMenuHolder) return;
    CContextMenuHolder* holder = mContextMenuHolder;
    // The menu reads the records: it goes before them.
    delete holder->mMenu;
    holder->mMenu = nullptr;
    DeleteItemList(holder->mItemList);
    holder->mItemList = CopyItemList(items, 0);
    holder->mDirty = true;
    holder->mMenu =
        new (std::nothrow) OrviContextMenu(M->mParentWnd, holder->mItemList, M->mMenuListener);
}

// The list returned is the control's own copy. It lives until the next SetContextMenu, Close or
// the destructor.
const List* OrviControlBase::GetContextMenu() {
    return mContextMenuHolder ? mContextMenuHolder->mItemList : nullptr;
}

void OrviControlBase::SetContextMenuVisible(bool visible) {
    if (!mContextMenuHolder) return;
    // Set before Show, which returns at once while the flag is false.
    mContextMenuHolder->mVisible = visible;
    if (visible)
        mContextMenuHolder->Show(-1, -1);
    else
        mContextMenuHolder->Hide();
}

bool OrviControlBase::IsContextMenuVisible() {
    return mContextMenuHolder && mContextMenuHolder->mVisible;
}

// Answers false whether or not a menu came up, so the result says nothing about it.
bool OrviControlBase::ShowContextMenu(int x, int y) {
    if (mContextMenuHolder) {
        mContextMenuHolder->mVisible = true;
        mContextMenuHolder->Show(x, y);
    }
    return false;
}

void OrviControlBase::handleSelectMenuItem(int command) {
    if (mContextMenuHolder && mContextMenuHolder->mMenu)
        mContextMenuHolder->mMenu->handleSelectMenuItem(command);
}

// Compares by identity; a null menu never matches, even when the control has none.
bool OrviControlBase::IsSameContextMenu(OrviContextMenu* menu) {
    return menu && mContextMenuHolder && mContextMenuHolder->mMenu == menu;
}

void OrviControlBase::Close() {
    // A second call, also one made from within OnClosed, ends here.
    if (!M || M->mCloseNotified) return;
    // Marked first: the host's OnClosed usually deletes the control.
    M->mCloseNotified = true;
    mIsClosed = true;
    if (mContextMenuHolder) {
        if (mContextMenuHolder->mMenu) {
            mContextMenuHolder->mMenu->close();
            delete mContextMenuHolder->mMenu;
            mContextMenuHolder->mMenu = nullptr;
        }
        DeleteItemList(mContextMenuHolder->mItemList);
        mContextMenuHolder->mItemList = nullptr;
    }
    // Must stay the last statement: the control may no longer exist when OnClosed returns. M is
    // still there for the call, so the host gets the object list.
    if (mListener) mListener->OnClosed(GetObjectList());
}

// A flip changes nothing more in the base: the kinds tell their panels.
void OrviControlBase::OnFlip(int, ObjectBase*) {}

bool OrviControlBase::OnHoverEvent(MotionEvent*) {
    return false;
}

void OrviControlBase::OnDbClick(MotionEvent*) {}

// Looks the picture up by name and loads it on first use. Only the rotate name selects the rotate
// picture; every other name, null included, gets the border picture. The cache owns the image, so
// callers must not delete it. A failed load is not cached, and the next call tries again.
const QImage* OrviControlBase::GetDrawableImage(const String* name) {
    CONTROL_BODY_OR(nullptr);
    std::u16string key;
    if (name && name->GetPointer()) key = reinterpret_cast<const char16_t*>(name->GetPointer());
    auto found = M->mImageCache.find(key);
    if (found != M->mImageCache.end()) return found->second->GetGdiplusBitmap();

    const bool rotate = name && name->CompareTo(DEFAULT_ROTATE_POINT_BORDER) == 0;
    auto resource = std::make_unique<CGdiPlusBitmapResource>();
    if (!resource->Construct() ||
        !resource->Load(rotate ? kRotatePointPictureId : kBorderPointPictureId, u"PNG", nullptr) ||
        !resource->GetGdiplusBitmap()) {
        ORVI_LOG(kControlLogVerbosity, kLogPrefix, "GetDrawableImage : picture %u not loaded.",
                 rotate ? kRotatePointPictureId : kBorderPointPictureId);
        return nullptr;
    }
    // Taken before the move, which leaves resource empty. The image stays where it is, since only
    // its owner moves into the cache.
    const QImage* image = resource->GetGdiplusBitmap();
    M->mImageCache.emplace(std::move(key), std::move(resource));
    return image;
}

void OrviControlBase::SetListener(ActionEventListener* listener) {
    CONTROL_BODY_OR_RETURN();
    mListener = listener;
}

ObjectList* OrviControlBase::GetObjectList() {
    CONTROL_BODY_OR(nullptr);
    return M->mObjectBaseList;
}

void OrviControlBase::SetParentWnd(QWidget* parent) {
    CONTROL_BODY_OR_RETURN();
    M->mParentWnd = parent;
}

QWidget* OrviControlBase::GetParentWnd() const {
    CONTROL_BODY_OR(nullptr);
    return M->mParentWnd;
}

void OrviControlBase::SetPageDoc(PageDoc* page) {
    mPageDoc = page;
}

int OrviControlBase::GetControlType() const {
    CONTROL_BODY_OR(-1);
    return M->mControlType;
}

bool OrviControlBase::SetControlType(int type) {
    CONTROL_BODY_OR(false);
    M->mControlType = type;
    return true;
}

void OrviControlBase::SetStyle(int style) {
    CONTROL_BODY_OR_RETURN();
    // Styles outside 0 to 2 are ignored without an error. The handle zones hold a copy of the
    // style, so the two must change together.
    if (style < 0 || style > 2) return;
    M->mStyle = style;
    M->mHandleZones.style = style;
}

int OrviControlBase::GetStyle() {
    CONTROL_BODY_OR(-1);
    return M->mStyle;
}

void OrviControlBase::SetTouchEnabled(bool enabled) {
    CONTROL_BODY_OR_RETURN();
    M->mTouchEnabled = enabled;
}

bool OrviControlBase::IsTouchEnabled() {
    CONTROL_BODY_OR(false);
    return M->mTouchEnabled;
}

void OrviControlBase::SetDimEnabled(bool enabled) {
    CONTROL_BODY_OR_RETURN();
    M->mDimEnabled = enabled;
}

bool OrviControlBase::IsDimEnabled() {
    CONTROL_BODY_OR(false);
    return M->mDimEnabled;
}

void OrviControlBase::Show() {
    CONTROL_BODY_OR_RETURN();
    M->mVisible = true;
}

void OrviControlBase::Hide() {
    CONTROL_BODY_OR_RETURN();
    M->mVisible = false;
}

bool OrviControlBase::IsVisible() const {
    CONTROL_BODY_OR(false);
    return M->mVisible;
}

bool OrviControlBase::IsClosed() {
    return mIsClosed;
}

bool OrviControlBase::IsMoved() {
    CONTROL_BODY_OR(false);
    return M->mMoved;
}

void OrviControlBase::SetIsCustomControl(bool custom) {
    mIsCustomControl = custom;
}

bool OrviControlBase::IsCustomControl() {
    return mIsCustomControl;
}

void OrviControlBase::SetContextMenuShown(bool shown) {
    mContextMenuShown = shown;
}

bool OrviControlBase::IsContextmenuShown() {
    return mContextMenuShown;
}

void OrviControlBase::SetTextSettingContextMenuWnd(OrviTextSettingContextMenuWnd* window) {
    mTextSettingContextMenuWnd = window;
    // Placed with the menu from now on; a popup deleted meanwhile is simply not shown.
    if (M) M->mTextPopup = window;
}

int OrviControlBase::GetPixel(int, int) {
    return 0;
}

void OrviControlBase::SetObjectOutlineEnabled(bool enabled) {
    mObjectOutlineEnabled = enabled;
}

bool OrviControlBase::IsObjectOutlineEnabled() {
    return mObjectOutlineEnabled;
}

void OrviControlBase::SetMinResizeRect(RectF rect) {
    // Construct makes this rectangle, so null here means an unconstructed control.
    if (!mMinResizeRect) {
        ORVI_FAIL(kFail, E_INVALID_STATE);
        return;
    }
    *mMinResizeRect = rect;
}

RectF* OrviControlBase::GetMinResizeRect() {
    return mMinResizeRect;
}

// Fills M's coordinate record from the host. It is reset first, so no earlier answer remains; with
// no listener the defaults stand and count as success. False means the host's answer was not
// accepted, or there is no M.
bool OrviControlBase::RequestCoordinateInfo() {
    CONTROL_BODY_OR(false);
    CoordinateInfo& info = M->mCoordinateInfo;
    info.Reset();
    if (!mListener) return true;
    mListener->OnRequestCoordinateInfo(&info);
    if (info.AcceptHostAnswer()) return true;
    ORVI_LOG(kControlLogVerbosity, kLogPrefix,
             "RequestCoordinateInfo : the host's geometry cannot convert, defaults kept.");
    return false;
}

// Works on a copy, so src stays as it was, and dst and src may be the same rectangle.
void OrviControlBase::relativeCoordinate(RectF* dst, const RectF* src, const CoordinateInfo* info) {
    if (!dst || !src || !info) return;
    *dst = *src;
    info->ToView(dst);
}

void OrviControlBase::absoluteCoordinate(RectF* dst, const RectF* src, const CoordinateInfo* info) {
    if (!dst || !src || !info) return;
    *dst = *src;
    info->ToCanvas(dst);
}

// Returns a new picture that the caller must delete, or null for an empty source or a size below
// 1. The picture is stretched without keeping its proportions: 100 x 50 asked for as 40 x 40 fills
// all of 40 x 40.
QImage* OrviControlBase::ResizeImage(const QImage* image, int width, int height) {
    if (!image || image->isNull() || width < 1 || height < 1) return nullptr;
    // Indexed and one-bit pictures cannot be painted on: those are stretched into ARGB.
    QImage::Format format = image->format();
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono ||
        format == QImage::Format_MonoLSB)
        format = QImage::Format_ARGB32_Premultiplied;
    auto* resized = new (std::nothrow) QImage(width, height, format);
    if (!resized) return nullptr;
    if (resized->isNull()) {
        delete resized;
        return nullptr;
    }
    // A new QImage has undefined contents, and the source is blended over them: without the fill,
    // garbage would show through its transparent parts.
    resized->fill(Qt::transparent);
    QPainter painter(resized);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, width, height), *image);
    painter.end();
    return resized;
}

}  // namespace Orvi
