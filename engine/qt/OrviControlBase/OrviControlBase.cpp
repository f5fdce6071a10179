#include "orvi/OrviControlBase.h"

#include <memory>
#include <new>

#include "OrviControlBase/ControlBaseImpl.h"
#include "orvi/Handle.h"
#include "orvi/Log.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] OrviControlBase: ", 0};
constexpr const char* kLogPrefix = "[OrviSDK-engine] OrviControlBase: ";
constexpr int kLogVerbosity = 3;

// Frees item records made for a control's menu: each record's name and sub-list (records,
// names and lists below it too), then the record, then the list.
void DeleteItemList(List* list) {
    if (!list) return;
    const int count = list->GetCount();
    for (int i = 0; i < count; ++i) {
        auto* record = static_cast<OrviContextMenuItemInfo*>(list->Get(i));
        if (!record) continue;
        delete record->name;
        if (record->subItems != list) DeleteItemList(record->subItems);
        delete record;
    }
    delete list;
}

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
    QPen pen(QColor::fromRgba(spec.argb), spec.width);
    if (spec.dashed) pen.setStyle(Qt::DashLine);
    if (spec.round) {
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
    }
    return pen;
}

CContextMenuHolder::~CContextMenuHolder() {
    delete mMenu;
    DeleteItemList(mItemList);
}

ControlBaseImpl::~ControlBaseImpl() {
    LastErrorKeeper keep;  // a record whose list was never made reports nothing on its way out
    *mAlive = false;
    delete mObjectBaseList;
    const int count = mRectList.GetCount();
    for (int i = 0; i < count; ++i) delete static_cast<RectF*>(mRectList.Get(i));
}

void ControlBaseImpl::DimFill(QPainter* painter, const RectF* rect) const {
    if (!mDimEnabled || !painter || !rect) return;
    painter->fillRect(
        QRectF(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top),
        QColor::fromRgba(ControlPenFor(3).argb));
}

OrviControlBase::OrviControlBase(PageDoc* page) : mPageDoc(page) {}

OrviControlBase::~OrviControlBase() {
    delete mMaxResizeRect;
    delete mMinResizeRect;
    delete mTouchState;
    delete mTouchFilter;
    delete mContextMenuHolder;
    delete M;
}

bool OrviControlBase::Construct() {
    if (M) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    auto impl = MakeOrNull<ControlBaseImpl>();
    auto touchState = MakeOrNull<CTouchState>();
    auto touchFilter = MakeOrNull<CTouchSequenceFilter>();
    auto maxRect = MakeOrNull<RectF>();
    auto minRect = MakeOrNull<RectF>();
    std::unique_ptr<CContextMenuHolder> holder;
    try {
        holder.reset(new (std::nothrow) CContextMenuHolder(this));
    } catch (const std::bad_alloc&) {
    }
    if (!impl || !touchState || !touchFilter || !maxRect || !minRect || !holder ||
        !impl->mRectList.Construct())
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);

    impl->mMenuListener = this;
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

// The operations built by the kinds of control answer neutrally until they are.
void OrviControlBase::UpdateContextMenu() {}
void OrviControlBase::DrawHighlightObject(QPainter*, cairo_t*, ObjectBase*) {}
void OrviControlBase::OnDrawBorder(QPainter*, RectF*, const ObjectBase*, bool) {}
void OrviControlBase::OnDrawObject(QPainter*, Rect*, ObjectBase*) {}
void OrviControlBase::OnFlip(int, ObjectBase*) {}
void OrviControlBase::Draw8Points(const QImage*, QPainter*, const RectF*) {}
void OrviControlBase::Draw4Points(const QImage*, QPainter*, const RectF*) {}
bool OrviControlBase::IsSameContextMenu(OrviContextMenu*) {
    return false;
}
void OrviControlBase::OnPrepareDraw(const QPainter*) {}
void OrviControlBase::OnDraw(QPainter*) {}
void OrviControlBase::handleSelectMenuItem(int) {}
bool OrviControlBase::ShowContextMenu(int, int) {
    return false;
}

bool OrviControlBase::OnHoverEvent(MotionEvent*) {
    return false;
}

void OrviControlBase::OnDbClick(MotionEvent*) {}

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
        ORVI_LOG(kLogVerbosity, kLogPrefix, "GetDrawableImage : picture %u not loaded.",
                 rotate ? kRotatePointPictureId : kBorderPointPictureId);
        return nullptr;
    }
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
    if (!mMinResizeRect) {
        ORVI_FAIL(kFail, E_INVALID_STATE);
        return;
    }
    *mMinResizeRect = rect;
}

RectF* OrviControlBase::GetMinResizeRect() {
    return mMinResizeRect;
}

bool OrviControlBase::RequestCoordinateInfo() {
    CONTROL_BODY_OR(false);
    CoordinateInfo& info = M->mCoordinateInfo;
    info.Reset();
    if (!mListener) return true;
    mListener->OnRequestCoordinateInfo(&info);
    if (info.AcceptHostAnswer()) return true;
    ORVI_LOG(kLogVerbosity, kLogPrefix,
             "RequestCoordinateInfo : the host's geometry cannot convert, defaults kept.");
    return false;
}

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
    resized->fill(Qt::transparent);
    QPainter painter(resized);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, width, height), *image);
    painter.end();
    return resized;
}

}  // namespace Orvi
