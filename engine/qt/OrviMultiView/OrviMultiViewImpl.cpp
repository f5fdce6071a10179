/*
 * Drives the native canvas and keeps what the view needs to show its work: page and layer bitmaps,
 * layout, layer marks and listeners. Requests go down through the native_multi_ calls; events of
 * the canvas and the detectors come back through the on... methods, which update the layout, tell
 * listeners or ask for a repaint. A page enters through BindPage, which has bitmaps of its size
 * ready before the canvas gets the page. The view owns those bitmaps while the canvas draws into
 * them, so the canvas is moved to new ones, or ended, before old ones are freed. After Close the
 * handle is null and canvas calls are skipped.
 */
#include "OrviMultiView/OrviMultiViewImpl.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "Glue/OrviCanvasGlue.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/MultiEntryPoints.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

// The multi-user view's body: its canvas, users and layers, tools and settings, page binding,
// zoom and the events of the canvas and the detectors.

namespace Orvi {
namespace {

// SetPenSettingInfo puts this in front of a pen's name on its way to the canvas, and ShortPenName
// cuts it off on the way back.
constexpr const char* kPenPrefix = "com.velmora.mobile.sdk.pen.pen.preload.";

// Null, empty and unreadable text all give an empty string.
std::string TextUtf8(const String* text) {
    if (!text || text->IsEmpty()) return {};
    const int size = text->GetUTF8Size();
    if (size <= 0) return {};
    // One byte more than the reported size, cut at the first zero byte afterwards, so it does not
    // matter whether the size counts the terminator. For "abc" a size of 3 gives 4 bytes and a
    // size of 4 gives 5, and both end as 3 characters.
    std::string out(size_t(size) + 1, '\0');
    if (!text->GetUTF8(out.data(), size + 1)) return {};
    out.resize(std::strlen(out.c_str()));
    return out;
}

// The pen's class name without the package the view puts in front of every name it sets.
std::string ShortPenName(const String* style) {
    std::string name = TextUtf8(style);
    const size_t prefix = std::strlen(kPenPrefix);
    // Strictly longer, so a text that is the prefix alone comes back whole and not empty. A name
    // without the prefix is left as it is.
    if (name.size() > prefix && name.compare(0, prefix, kPenPrefix) == 0) name.erase(0, prefix);
    return name;
}

}  // namespace

OrviMultiViewImpl::OrviMultiViewImpl(OrviMultiView* view)
    : mView(view), mBlankColor(13, 58, 79, 255), mEraserCursorColor(0, 0, 0, 255) {
    // May give null, which is why the methods below test the handle before they use the canvas.
    mNativeMultiCanvas = native_multi_init();
    // nothrow gives null instead of an exception when memory runs out, so both events may be
    // missing and are checked before Construct.
    mInputEvent.reset(new (std::nothrow) MotionEvent);
    if (mInputEvent) mInputEvent->Construct();
    mDownEvent.reset(new (std::nothrow) MotionEvent);
    if (mDownEvent) mDownEvent->Construct();
    mGestureDetector = std::make_unique<OrviGestureDetector>(mView, this);
    mGestureDetector->SetOnDoubleTapListener(this);
    // A callable member, so the clock can be replaced. The cast keeps the low 32 bits of the time;
    // an unsigned difference of two ticks stays right across a wrap.
    ticks = [] { return uint32_t(MotionEvent::GetCurrentEventTime()); };
}

OrviMultiViewImpl::~OrviMultiViewImpl() {
    // The detectors hold pointers to this object as their listener, so they go first, before
    // anything they could call back into is gone.
    mGestureDetector.reset();
    if (mSmartScaleDetector) mSmartScaleDetector->close();
    mSmartScaleDetector.reset();
    // The canvas goes before the bitmaps whose pixels it draws into.
    if (mNativeMultiCanvas) native_multi_finalizer(mNativeMultiCanvas);
    // The page and layer bitmaps are members and are freed after this body has run, which keeps
    // them alive until the canvas has ended.
    mNativeMultiCanvas = nullptr;
}

void OrviMultiViewImpl::OnCreate() {
    constexpr const char* kName = "Orvi::OrviMultiViewImpl::construct";
    if (!mNativeMultiCanvas) {
        MULTI_VIEW_LOG("Error. %s : nativeMulti must not be null", kName);
        return;
    }
    if (mSmartScaleDetector) return;  // built once, for the first window
    // A failure is only logged. The rest of the set-up goes on, and the detector built below marks
    // it as done, so a second OnCreate does not try again.
    if (!native_multi_construct(mNativeMultiCanvas, &EnginePluginContext(), this, mView))
        MULTI_VIEW_LOG("Error. %s native_multi_construct", kName);
    // Puts back the starting colours, so a blank colour set before Create does not last; set it
    // afterwards.
    mBlankColor = QColor(13, 58, 79, 255);
    mEraserCursorColor = QColor(0, 0, 0, 255);
    // The widget's own screen first, then the primary one; without either, 96 dots per inch is
    // assumed.
    QScreen* screen = mView->screen() ? mView->screen() : QGuiApplication::primaryScreen();
    const float dpiX = screen ? float(screen->logicalDotsPerInchX()) : 96.0f;
    mSmartScaleDetector = std::make_unique<OrviSmartScaleGestureDetector>(dpiX);
    mSmartScaleDetector->setListener(this);
    mPageEffectHandler.setListener(this);
}

void OrviMultiViewImpl::OnSize(int width, int height) {
    // Without a canvas the layout keeps its earlier size too.
    if (!mNativeMultiCanvas) {
        MULTI_VIEW_LOG("%s m_NativeMultiCanvas is 0", "Orvi::OrviMultiViewImpl::OnSize");
        return;
    }
    mPageEffectHandler.setFramebufferResolution(width, height);
    mLayout.screenWidth = float(width);
    mLayout.screenHeight = float(height);
    // The layout is brought up to date before the canvas hears the size, so an event raised during
    // that call finds the new numbers.
    mLayout.Recompute();
    native_multi_setScreenSize(mNativeMultiCanvas, width, height);
}

void OrviMultiViewImpl::Close() {
    if (mNativeMultiCanvas) native_multi_finalizer(mNativeMultiCanvas);
    // The null handle makes a second Close, and later the destructor, skip the finalizer.
    mNativeMultiCanvas = nullptr;
}

// ---- Users and layers

bool OrviMultiViewImpl::AddUser(int userId) {
    return mNativeMultiCanvas && native_multi_addUser(mNativeMultiCanvas, userId);
}

bool OrviMultiViewImpl::RemoveUser(int userId) {
    if (!mNativeMultiCanvas || !native_multi_removeUser(mNativeMultiCanvas, userId)) return false;
    // The canvas gave back the layer the user held: the view's marks follow.
    ClearLayerMarks(userId);
    return true;
}

void OrviMultiViewImpl::SetLocalUserId(int userId) {
    // The remembered id changes only when the canvas accepts it, since the calls without a user id
    // rely on it.
    if (mNativeMultiCanvas && native_multi_setLocalUserId(mNativeMultiCanvas, userId))
        mLocalUserId = userId;
}

int OrviMultiViewImpl::GetLocalUserId() {
    if (!mNativeMultiCanvas) return -1;
    // Asking also refreshes the remembered id; without a canvas it is left as it was.
    mLocalUserId = native_multi_getLocalUserId(mNativeMultiCanvas);
    return mLocalUserId;
}

void OrviMultiViewImpl::SetLayerCount(int count) {
    if (!mNativeMultiCanvas) return;
    // Refused before anything is touched, so the old layers stay in use.
    if (count > kMaxLayerCount) {
        MULTI_VIEW_LOG("%s Fail : %d layers asked, at most %d",
                       "Orvi::OrviMultiViewImpl::SetLayerCount", count, kMaxLayerCount);
        return;
    }
    // The canvas lets go of the old layers before their pixels are freed.
    native_multi_setLayerCount(mNativeMultiCanvas, count);
    // The three tables share the layer index and are emptied together. Their old contents are lost
    // even when the count stays the same.
    mLayerBitmaps.clear();
    mLayerInUse.clear();
    mLayerOwner.clear();
    // A negative count goes to the canvas as given but counts as none here: -3 leaves mLayerCount
    // at 0 and the tables empty.
    mLayerCount = count < 0 ? 0 : count;
    if (mLayerCount == 0) return;
    // The mark, not the owner, tells whether a layer is taken: an owner of 0 could be a user's id
    // as well as the empty value.
    mLayerInUse.assign(size_t(mLayerCount), 0);
    mLayerOwner.assign(size_t(mLayerCount), 0);
    // Before the first page there is no size to make bitmaps of. mLayerBitmaps then stays empty,
    // and createBitmap fills it once a page is bound.
    if (mLayout.pageWidth > 0 && mLayout.pageHeight > 0) MakeLayerBitmaps();
}

void OrviMultiViewImpl::MakeLayerBitmaps() {
    mLayerBitmaps.resize(size_t(mLayerCount));
    for (int i = 0; i < mLayerCount; ++i) {
        std::unique_ptr<Bitmap> bitmap = MakeOwnedBitmap(mLayout.pageWidth, mLayout.pageHeight);
        if (!bitmap) {
            MULTI_VIEW_LOG("%s Fail : no memory for layer %d",
                           "Orvi::OrviMultiViewImpl::createBitmap", i);
            // This layer is passed over and the others are still made, whereas createBitmap gives
            // up as a whole.
            continue;
        }
        // The canvas takes the new pixels before the old ones are freed.
        native_multi_setLayerBitmap(mNativeMultiCanvas, i, bitmap.get());
        // After the swap the local pointer holds the old bitmap and frees it at the end of this
        // pass.
        mLayerBitmaps[size_t(i)].swap(bitmap);
    }
}

bool OrviMultiViewImpl::SetLayerBitmap(int index, Bitmap* bitmap) {
    // The caller's bitmap goes to the canvas only. It does not enter mLayerBitmaps, so the view
    // neither owns nor frees it.
    return mNativeMultiCanvas && native_multi_setLayerBitmap(mNativeMultiCanvas, index, bitmap);
}

bool OrviMultiViewImpl::RequestAllocateLayer(int userId) {
    if (!mNativeMultiCanvas) return false;
    const int index = native_multi_requestAllocateLayer(mNativeMultiCanvas, userId);
    // A negative index means the canvas gave no layer.
    if (index < 0) return false;
    // The canvas's count may differ from the view's (a count it refused): only a layer of the
    // view's tables is marked.
    if (size_t(index) < mLayerInUse.size()) {
        // Compose draws only layers marked 1.
        mLayerInUse[size_t(index)] = 1;
        mLayerOwner[size_t(index)] = userId;
    }
    return true;
}

void OrviMultiViewImpl::RequestReleaseLayer(int userId) {
    if (!mNativeMultiCanvas) return;
    native_multi_requestReleaseLayer(mNativeMultiCanvas, userId);
    // The marks go whatever the canvas did with the request.
    ClearLayerMarks(userId);
}

void OrviMultiViewImpl::ClearLayerMarks(int userId) {
    for (size_t i = 0; i < mLayerInUse.size(); ++i) {
        // Runs through all layers, as a user may own several. With owners 7, 9, 7, all in use,
        // clearing user 7 leaves only the middle one marked.
        if (mLayerInUse[i] != 1 || mLayerOwner[i] != userId) continue;
        mLayerInUse[i] = 0;
        mLayerOwner[i] = 0;
        // Only schedules a paint; Qt merges several requests into one.
        mView->update();
    }
}

void OrviMultiViewImpl::CancelStroke(int userId) {
    if (mNativeMultiCanvas) native_multi_cancelStroke(mNativeMultiCanvas, userId);
}

bool OrviMultiViewImpl::OnTouchEventListener(int userId, MotionEvent* event) {
    // The tool type of the first pointer stands for the whole event.
    if (event && mNativeMultiCanvas)
        native_multi_onTouch(mNativeMultiCanvas, userId, event, event->GetToolType(0));
    return true;
}

// ---- Tool actions and settings

void OrviMultiViewImpl::SetToolTypeAction(int toolType, int action) {
    if (!mNativeMultiCanvas) return;
    // Only this overload tells the scale detector. The one with a user id reaches the canvas
    // alone, even when given the local user's id.
    if (mSmartScaleDetector) mSmartScaleDetector->setToolTypeAction(toolType, action);
    native_multi_setToolTypeAction(mNativeMultiCanvas, mLocalUserId, toolType, action);
}

void OrviMultiViewImpl::SetToolTypeAction(int userId, int toolType, int action) {
    if (mNativeMultiCanvas)
        native_multi_setToolTypeAction(mNativeMultiCanvas, userId, toolType, action);
}

int OrviMultiViewImpl::GetToolTypeAction(int toolType) {
    return GetToolTypeAction(mLocalUserId, toolType);
}

int OrviMultiViewImpl::GetToolTypeAction(int userId, int toolType) {
    if (!mNativeMultiCanvas) return 0;
    return native_multi_getToolTypeAction(mNativeMultiCanvas, userId, toolType);
}

void OrviMultiViewImpl::SetPenSettingInfo(const OrviSettingPenInfo& info) {
    if (!mNativeMultiCanvas) return;
    OrviSettingPenInfo kept = info;
    // Written as a negation so that NaN is caught too: -1 and NaN both become 10, while 0 stays 0.
    if (!(kept.size >= 0)) kept.size = 10;
    SetPenSettingInfo(mLocalUserId, kept);
    // The listener hears the corrected record, not the caller's.
    if (listeners.pen) listeners.pen->onChanged(kept);
}

void OrviMultiViewImpl::SetPenSettingInfo(int userId, OrviSettingPenInfo info) {
    if (!mNativeMultiCanvas) return;
    // Checked again because this overload is also called directly, for other users.
    if (!(info.size >= 0)) info.size = 10;
    String style;
    // The name is added only once the string was constructed. Without a name the style is the
    // prefix alone.
    if (style.Construct(kPenPrefix) && info.name) style.Append(info.name);
    native_multi_setPenStyle(mNativeMultiCanvas, userId, &style);
    native_multi_setPenColor(mNativeMultiCanvas, userId, info.color);
    native_multi_setPenSize(mNativeMultiCanvas, userId, info.size);
    native_multi_enablePenCurve(mNativeMultiCanvas, userId, info.isCurvable);
    native_multi_setAdvancedSetting(mNativeMultiCanvas, userId, info.advancedSetting);
}

OrviSettingPenInfo OrviMultiViewImpl::GetPenSettingInfo(int userId) {
    OrviSettingPenInfo info;
    if (!mNativeMultiCanvas) return info;
    // The record carries the short name, as it is set: a record read and set back names the
    // same pen.
    const std::string name = ShortPenName(native_multi_getPenStyle(mNativeMultiCanvas, userId));
    // An empty name is set as a null pointer, not as an empty text.
    if (info.name) info.name->Set(name.empty() ? nullptr : name.c_str());
    info.size = native_multi_getPenSize(mNativeMultiCanvas, userId);
    info.color = native_multi_getPenColor(mNativeMultiCanvas, userId);
    info.isCurvable = native_multi_isPenCurve(mNativeMultiCanvas, userId);
    if (info.advancedSetting)
        info.advancedSetting->Set(native_multi_getAdvancedSetting(mNativeMultiCanvas, userId));
    return info;
}

void OrviMultiViewImpl::SetEraserSettingInfo(const OrviSettingEraserInfo& info) {
    if (!mNativeMultiCanvas) return;
    OrviSettingEraserInfo kept = info;
    // The smallest size is 2: 1, negative sizes and NaN all become 2.
    if (!(kept.size >= 2)) kept.size = 2;
    // Only the size reaches the canvas; the type in the record is not stored.
    native_multi_setEraserSize(mNativeMultiCanvas, mLocalUserId, kept.size);
    if (listeners.eraser) listeners.eraser->onChanged(kept);
}

void OrviMultiViewImpl::SetEraserSettingInfo(int userId, OrviSettingEraserInfo info) {
    if (!mNativeMultiCanvas) return;
    // The same lower limit as for the local user, but no listener is told.
    if (!(info.size >= 2)) info.size = 2;
    native_multi_setEraserSize(mNativeMultiCanvas, userId, info.size);
}

OrviSettingEraserInfo OrviMultiViewImpl::GetEraserSettingInfo() {
    OrviSettingEraserInfo info = GetEraserSettingInfo(mLocalUserId);
    // Both setters raise the size to at least 2, so a 0 cannot have come through them; it is read
    // as a local user who was never set.
    if (mNativeMultiCanvas && info.size == 0)
        MULTI_VIEW_LOG("Error. %s : not set LocalUserId",
                       "Orvi::OrviMultiViewImpl::getEraserSettingInfo");
    return info;
}

OrviSettingEraserInfo OrviMultiViewImpl::GetEraserSettingInfo(int userId) {
    OrviSettingEraserInfo info;
    if (!mNativeMultiCanvas) return info;
    // The canvas is asked for the size alone, so the type is the same for every user.
    info.type = OrviSettingEraserInfo::ERASER_TYPE_PEN;
    info.size = native_multi_getEraserSize(mNativeMultiCanvas, userId);
    return info;
}

// ---- Page

bool OrviMultiViewImpl::createBitmap(PageDoc* page) {
    // All or nothing: on failure the old bitmaps, the layout and the canvas stay as they were. A
    // null page gives false as well, which BindPage tells apart from a real failure.
    constexpr const char* kName = "Orvi::OrviMultiViewImpl::createBitmap";
    if (!page || !mNativeMultiCanvas) {
        MULTI_VIEW_LOG("%s Fail : pageDoc = NULL", kName);
        return false;
    }
    const int width = page->GetWidth();
    const int height = page->GetHeight();
    if (width <= 0) {
        MULTI_VIEW_LOG("The width of pageDoc is 0");
        return false;
    }
    if (height <= 0) {
        MULTI_VIEW_LOG("The height of pageDoc is 0");
        return false;
    }
    if (width > kMaxCanvasBitmapSide || height > kMaxCanvasBitmapSide) {
        MULTI_VIEW_LOG("%s Fail : page of %d x %d is larger than %d a side", kName, width, height,
                       kMaxCanvasBitmapSide);
        return false;
    }
    MULTI_VIEW_LOG("createBitmap Width=%d Height=%d", width, height);
    // A page of the same size reuses the bitmaps and leaves the layout alone.
    if (mPageBitmap && width == mLayout.pageWidth && height == mLayout.pageHeight) return true;

    // Every new bitmap is made before the canvas lets go of an old one.
    std::unique_ptr<Bitmap> pageBitmap = MakeOwnedBitmap(width, height);
    std::vector<std::unique_ptr<Bitmap>> layers;
    bool made = pageBitmap != nullptr;
    // Stops at the first bitmap that cannot be made.
    for (int i = 0; made && i < mLayerCount; ++i) {
        layers.push_back(MakeOwnedBitmap(width, height));
        made = layers.back() != nullptr;
    }
    if (!made) {
        MULTI_VIEW_LOG("%s Fail : no memory for %d x %d", kName, width, height);
        // What was already made is freed by the local pointers, and the canvas goes on with its
        // old bitmaps.
        return false;
    }
    native_multi_setBitmap(mNativeMultiCanvas, pageBitmap.get());
    // The canvas already has the new bitmap; the old one is now in the local pointer and is freed
    // on return.
    mPageBitmap.swap(pageBitmap);
    // The table may still be empty: SetLayerCount(3) before any page leaves no entries, and this
    // makes three null ones for the swaps below.
    mLayerBitmaps.resize(size_t(mLayerCount));
    for (int i = 0; i < mLayerCount; ++i) {
        native_multi_setLayerBitmap(mNativeMultiCanvas, i, layers[size_t(i)].get());
        mLayerBitmaps[size_t(i)].swap(layers[size_t(i)]);
    }
    // The page size is written only now that every bitmap has it, as MakeLayerBitmaps and the
    // check for an unchanged size rely on it.
    mLayout.pageWidth = width;
    mLayout.pageHeight = height;
    deltaZoomSizeChanged();
    return true;
}

void OrviMultiViewImpl::deltaZoomSizeChanged() {
    mLayout.Recompute();
    // A page can be bound before OnCreate has built the detector; then only the layout is
    // recomputed.
    if (!mSmartScaleDetector) return;
    mSmartScaleDetector->onZoom(mLayout.panX, mLayout.panY, mLayout.ratio);
    mSmartScaleDetector->setLimitHeight(mLayout.maxPanX, mLayout.maxPanY);
    mSmartScaleDetector->setDrawInformation(mLayout.frameStartX, mLayout.frameStartY,
                                            mLayout.visibleWidth, mLayout.visibleHeight);
    MULTI_VIEW_LOG("%s: onZoom. dx : %f, dy : %f, r : %f, MaxDx : %f, MaxDy : %f",
                   "Orvi::OrviMultiViewImpl::deltaZoomSizeChanged", double(mLayout.panX),
                   double(mLayout.panY), double(mLayout.ratio), double(mLayout.maxPanX),
                   double(mLayout.maxPanY));
}

void OrviMultiViewImpl::SendBackgroundNotice() {
    if (!mPageDoc || !mPageDoc->GetAttachedHandle() || !listeners.background) return;
    // The alpha is the top byte: 0xFFFFFFFF gives 0xFF and counts as opaque, 0x80FFFFFF gives 0x80
    // and does not. Without the unsigned cast a negative colour would shift in ones and never
    // equal 0xFF.
    const bool opaque = (static_cast<uint32_t>(mPageDoc->GetBackgroundColor()) >> 24) == 0xFF;
    // The listener hears changes only. While none is set the flag is not updated, so a new
    // listener is measured against the last value told.
    if (opaque == mIsBackgroundOpaque) return;
    // Stored before the call, so a listener that leads back here finds nothing left to report.
    mIsBackgroundOpaque = opaque;
    listeners.background->OnChanged(opaque);
}

void OrviMultiViewImpl::SetPageDoc(PageDoc* page, bool update) {
    // A null pan pointer means the pan is left alone.
    BindPage(page, update, nullptr);
}

void OrviMultiViewImpl::SetPageDoc(PageDoc* page, bool update, float verticalPan) {
    if (!mNativeMultiCanvas) return;
    // Returns before the pan is looked at.
    if (page == mPageDoc) {
        MULTI_VIEW_LOG("setPageDoc is same");
        return;
    }
    BindPage(page, update, &verticalPan);
}

void OrviMultiViewImpl::BindPage(PageDoc* page, bool update, const float* verticalPan) {
    if (!mNativeMultiCanvas) return;
    // A closed page is refused and the former one stays bound.
    if (page && !page->GetAttachedHandle()) {
        MULTI_VIEW_LOG("setPageDoc is closed");
        return;
    }
    // A page whose bitmaps cannot be had (empty, larger than any bitmap, no memory) is not
    // bound: the canvas would draw it into bitmaps of another size.
    if (!createBitmap(page) && page) return;
    // A null page gets here too and unbinds the former one, while its bitmaps are kept. mPageDoc
    // is a plain pointer that is never deleted here, so the page has to outlive its binding.
    mPageDoc = page;
    // Reads mPageDoc, so it has to follow the assignment.
    SendBackgroundNotice();
    // Set first, so that the pan is in place when the canvas takes the page.
    if (verticalPan) native_multi_setPan(mNativeMultiCanvas, 0, *verticalPan, false);
    // If the canvas refuses the page, the view forgets it as well, so that both agree on what is
    // bound.
    if (!native_multi_setPageDoc(mNativeMultiCanvas, page, update)) mPageDoc = nullptr;
    mView->update();
}

void OrviMultiViewImpl::Update() {
    if (!mNativeMultiCanvas) return;
    native_multi_update(mNativeMultiCanvas);
    // The page's background may have changed along with its content, so the opacity is checked
    // again.
    SendBackgroundNotice();
}

void OrviMultiViewImpl::UpdateHistory() {
    if (mNativeMultiCanvas) native_multi_updateHistory(mNativeMultiCanvas);
}

void OrviMultiViewImpl::ClearAll() {
    if (!mPageDoc) return;
    mPageDoc->RemoveAllObject();
    // Removing the objects changes only the page document; the update has the canvas take the
    // change in.
    Update();
}

void OrviMultiViewImpl::SetBlankColor(int argb) {
    const QColor colour = QColor::fromRgba(static_cast<QRgb>(argb));
    // Alpha counts here, though painting forces it to 255. With the starting colour, 0xFF0D3A4F is
    // the same and returns, while 0x800D3A4F is stored and repaints.
    if (colour == mBlankColor) return;
    mBlankColor = colour;
    onUpdateCanvas(nullptr, true);
}

int OrviMultiViewImpl::GetCanvasWidth() const {
    // After Close the answer is 0 even though mPageDoc may still be set.
    return mNativeMultiCanvas && mPageDoc ? mPageDoc->GetWidth() : 0;
}

int OrviMultiViewImpl::GetCanvasHeight() const {
    return mNativeMultiCanvas && mPageDoc ? mPageDoc->GetHeight() : 0;
}

void OrviMultiViewImpl::SetBackgroundColorChangeListener(
    OrviSettingViewInterface::OrviBackgroundColorChangeListener* listener) {
    if (!mNativeMultiCanvas) return;
    listeners.background = listener;
    // Tells the new listener at once if the page's opacity differs from the last value told.
    SendBackgroundNotice();
}

// ---- Zoom and pan

void OrviMultiViewImpl::SetZoom(float x, float y, float ratio) {
    // mLayout is not touched here. It follows when the canvas reports through onZoom, so read the
    // ratio from there and not from what was asked.
    if (mNativeMultiCanvas) native_multi_setZoom(mNativeMultiCanvas, x, y, ratio);
}

float OrviMultiViewImpl::GetZoomRatio() {
    return mNativeMultiCanvas ? native_multi_getZoomRatio(mNativeMultiCanvas) : 0;
}

bool OrviMultiViewImpl::SetMaxZoomRatio(float ratio) {
    return mNativeMultiCanvas && native_multi_setMaxZoomRatio(mNativeMultiCanvas, ratio);
}

bool OrviMultiViewImpl::SetMinZoomRatio(float ratio) {
    return mNativeMultiCanvas && native_multi_setMinZoomRatio(mNativeMultiCanvas, ratio);
}

float OrviMultiViewImpl::GetMaxZoomRatio() {
    return mNativeMultiCanvas ? native_multi_getMaxZoomRatio(mNativeMultiCanvas) : 0;
}

float OrviMultiViewImpl::GetMinZoomRatio() {
    return mNativeMultiCanvas ? native_multi_getMinZoomRatio(mNativeMultiCanvas) : 0;
}

void OrviMultiViewImpl::SetPan(float x, float y) {
    if (mNativeMultiCanvas) native_multi_setPan(mNativeMultiCanvas, x, y, true);
}

PointF OrviMultiViewImpl::GetPan() {
    // Stays at 0, 0 without a canvas.
    PointF pan{0, 0};
    if (mNativeMultiCanvas) native_multi_getPan(mNativeMultiCanvas, &pan);
    return pan;
}

void OrviMultiViewImpl::SetZoomable(bool zoomable) {
    if (mNativeMultiCanvas) native_multi_enableZoom(mNativeMultiCanvas, zoomable);
}

bool OrviMultiViewImpl::IsZoomable() {
    return mNativeMultiCanvas && native_multi_isZoomable(mNativeMultiCanvas);
}

void OrviMultiViewImpl::SetDoubleTabEnabled(bool enabled) {
    if (mGestureDetector) mGestureDetector->SetDoubleTabEnable(enabled);
}

bool OrviMultiViewImpl::IsDoubleTapEnabled() const {
    return mGestureDetector && mGestureDetector->IsDoubleTabEnable();
}

void OrviMultiViewImpl::OnTimer(unsigned id) {
    if (mGestureDetector) mGestureDetector->OnTimer(id);
}

// ---- Canvas events

void OrviMultiViewImpl::onUpdateCanvas(RectF*, bool) {
    // The rectangle and the flag are ignored: the whole widget is marked for a repaint, which Qt
    // runs later.
    mView->update();
}

void OrviMultiViewImpl::onFlexibleLimit(bool enable, int top, int bottom) {
    // Only logged; the limits do not enter the layout.
    MULTI_VIEW_LOG("%s: enable = %d top=%d bottom=%d", "Orvi::OrviMultiViewImpl::onFlexibleLimit",
                   int(enable), top, bottom);
    MULTI_VIEW_LOG("top = %d    bottom = %d", top, bottom);
}

void OrviMultiViewImpl::onZoom(float panX, float panY, float ratio) {
    // The layout decides whether the report counts; if it answers false, no listener hears of it.
    if (!mLayout.SetZoom(panX, panY, ratio)) return;
    if (listeners.zoom) listeners.zoom->onZoom(panX, panY, ratio);
    // Comes after the layout took the new zoom, so the page size told is the new one, with
    // fractions cut off: 1234.9 becomes 1234.
    if (listeners.postZoom)
        listeners.postZoom->onPostZoom(int(mLayout.zoomedPageWidth), int(mLayout.zoomedPageHeight));
}

void OrviMultiViewImpl::onColorPickerChanged(int x, int y, int color) {
    if (listeners.colorPicker) listeners.colorPicker->onChanged(color, x, y);
    if (listeners.spoid) listeners.spoid->OnColorChanged(color);
}

void OrviMultiViewImpl::onShowRemoverMessage() {
    // The multi-user canvas has no stroke remover and never asks for its message.
    MULTI_VIEW_LOG("%s", "Orvi::OrviMultiViewImpl::onShowRemoverMessage");
}

void OrviMultiViewImpl::onChangeZoom(float centerX, float centerY, float ratio) {
    // A gesture takes the same way as a call: to the canvas first, then back through onZoom into
    // the layout.
    SetZoom(centerX, centerY, ratio);
}

void OrviMultiViewImpl::onChangePan(float panX, float panY) {
    SetPan(panX, panY);
}

bool OrviMultiViewImpl::onFlick(int direction) {
    // While a page effect runs, a flick is answered as handled and no listener hears it.
    if (mPageEffectHandler.isWorking()) return true;
    return listeners.flick ? listeners.flick->onFlick(direction) : false;
}

void OrviMultiViewImpl::onRedraw() {
    onUpdateCanvas(nullptr, true);
}

void OrviMultiViewImpl::onSlideOutEnd() {
    // Hands the canvas the page bound at this moment, which may be null.
    if (mNativeMultiCanvas) native_multi_setPageDoc(mNativeMultiCanvas, mPageDoc, false);
}

void OrviMultiViewImpl::onUpdateScreen(int) {
    onUpdateCanvas(nullptr, true);
}

bool OrviMultiViewImpl::OnDoubleTap(MotionEvent* firstDown) {
    if (!firstDown) return false;
    const int action = GetToolTypeAction(firstDown->GetToolType(0));
    // With these tool actions a double tap changes no zoom.
    if (action == 2 || action == 3 || action == 4 || action == 5) return false;
    MULTI_VIEW_LOG("%s : one finger double tab", "Orvi::OrviMultiViewImpl::OnDoubleTap");
    // Without a page there is no width to fit.
    if (mLayout.pageWidth <= 0) return false;
    const float screenWidth = mLayout.screenWidth;
    // Switches between fitting the width and one and a half times that. With a screen of 800 and a
    // page of 400, a zoomed width of 400 gives 800 / 400 = 2; the next tap finds 800 and gives
    // 1200 / 400 = 3; the one after finds 1200 and returns to 2. The widths are compared with
    // fractions cut off.
    const float ratio = int(screenWidth) != int(mLayout.zoomedPageWidth)
                            ? screenWidth / float(mLayout.pageWidth)
                            : screenWidth * 1.5f / float(mLayout.pageWidth);
    SetZoom(firstDown->GetX(), firstDown->GetY(), ratio);
    mView->update();
    return false;
}

void OrviMultiViewImpl::SetEraserCursor(int x, int y, float size) {
    // Zero, negative, infinite and NaN sizes all hide the cursor. No repaint is asked for here, so
    // the change shows with the next paint.
    if (std::isfinite(size) && size > 0) {
        mEraserCursorX = x;
        mEraserCursorY = y;
        mEraserCursorSize = size;
        // The outline grows with the zoom: a ratio of 1.5 gives a width of 3.
        mEraserCursorPenWidth = mLayout.ratio * 2;
    } else {
        mEraserCursorX = -100;
        mEraserCursorY = -100;
        // Any size not above 0 makes Compose leave the cursor out.
        mEraserCursorSize = -100;
    }
}

}  // namespace Orvi
