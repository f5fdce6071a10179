// The multi-user canvas: construction and teardown, bitmaps, users, drawing layers, the users'
// pen settings, zoom and pan.

#include <cairo.h>

#include <cmath>
#include <new>

#include "Canvas/PenManager/PenManagerST.h"
#include "Multi/MultiBody.h"
#include "Util/EngineMath.h"
#include "Util/OrviEngineUtil.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Handle.h"
#include "orvi/NativeEventListener.h"

namespace Orvi {

namespace {

// Construct copies this name into the body's eraserName, and AddUser passes that string's address
// to every new user, so the string has to outlive the users.
constexpr const char* kMultiEraserName = "Eraser";

// A canvas bitmap over the bitmap's pixels (null for a bitmap without pixels or whose rows are
// not width x 4 bytes apart: the canvas draws with that layout).
CanvasBitmap* WrapPixels(const Bitmap* bitmap) {
    // Rows must follow each other without padding: a bitmap 100 pixels wide passes with 400 bytes
    // per row and is refused with 416.
    if (!bitmap->GetBuffer() || bitmap->GetRowBytes() != bitmap->GetWidth() * 4)
        return ORVI_FAIL_AS(nullptr, kMultiFail, E_INVALID_ARG, "bitmap layout");
    // The const_cast is needed because the canvas draws into the caller's own pixels, so they must
    // stay valid until the wrapper is deleted.
    return GetCanvasBitmap(bitmap->GetWidth(), bitmap->GetHeight(),
                           const_cast<uint8_t*>(bitmap->GetBuffer()));
}

}  // namespace

// No body exists until Construct succeeds; until then the public methods return their neutral
// answers.
Multi::Multi() = default;

// ClearData returns early without a body, so destruction also works after a failed Construct or an
// earlier ClearData.
Multi::~Multi() {
    ClearData();
}

bool Multi::Construct(void* context) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, kMultiFail)) {
        if (!m_impl) ENGINE_LOG("Multi Failed to create m");
        return false;
    }
    MultiBody& m = *m_impl;
    // The pen manager is a shared instance, so this context replaces the one set by another
    // canvas.
    PenManagerST::getInstance()->SetContext(context);
    // The chain stops at the first part that fails. ClearData then drops the whole body, so a
    // half-built canvas cannot be used and m_impl is null again.
    if (!m.eraserName.Construct(kMultiEraserName) || !m.background.Construct() ||
        !m.drawing.Construct() || !m.cache.Construct()) {
        ClearData();
        return ORVI_FAIL(kMultiFail, E_OUT_OF_MEMORY);
    }
    // The cache reads and writes picture 0 only.
    m.cache.SetId(0);
    return true;
}

// Tears down in dependency order: page, listener, users, then the bitmaps those users may be
// drawing into, and the body last. A second call finds no body and does nothing.
void Multi::ClearData() {
    ENGINE_LOG("Multi %s", "Orvi::Multi::ClearData");
    if (!m_impl) return;
    MultiBody& m = *m_impl;
    // The page is left first: it must not keep calling a canvas that is gone, nor keep its
    // objects loaded for it.
    SetPageDoc(nullptr, false);
    delete m.listener;
    m.listener = nullptr;
    // The local user and the layer holders are plain pointers into the users list, so they are
    // cleared before the list deletes its users.
    m.localUser = nullptr;
    for (MultiLayerEntry& layer : m.layers) layer.user = nullptr;
    // A user's pending stroke goes to its page as it ends; the page was left above.
    m.users.clear();
    DeleteCanvasBitmap(m.canvasBitmap);
    m.canvasBitmap = nullptr;
    for (MultiLayerEntry& layer : m.layers) DeleteCanvasBitmap(layer.bitmap);
    m.layers.clear();
    BitmapFactory::DestroyBitmap(m.backgroundImage);
    m.backgroundImage = nullptr;
    // Every step above works through the body, so it goes last, taking the drawing, background,
    // zoom and cache members with it.
    m_impl.reset();
    ENGINE_LOG("Multi %s completed", "Orvi::Multi::ClearData");
}

void Multi::SetCanvasEventListener(NativeEventListener* listener) {
    MULTI_ENTRY("SetCanvasEventListener");
    if (!m_impl) {
        // The listener was handed over: without a body to keep it, it goes at once.
        delete listener;
        ORVI_FAIL(kMultiFail, E_INVALID_STATE);
        return;
    }
    // Setting the same listener again must not delete it. A null listener deletes the old one and
    // leaves the canvas silent.
    if (m_impl->listener != listener) delete m_impl->listener;
    m_impl->listener = listener;
}

// ---- Bitmaps and screen

bool Multi::SetBitmap(const Bitmap* bitmap) {
    // Replaces the pixels in a fixed order: users let go, the old wrapper is deleted, the new one
    // is made and measured, then the users are attached. A null bitmap just detaches and gives
    // true.
    MULTI_ENTRY("SetBitmap");
    ORVI_BODY_OR(false, kMultiFail);
    MultiBody& m = *m_impl;
    // Nobody keeps drawing into the pixels that go.
    for (auto& user : m.users) user->ReleaseBitmap();
    DeleteCanvasBitmap(m.canvasBitmap);
    m.canvasBitmap = nullptr;
    m.drawnWhole = false;  // other pixels
    if (bitmap) {
        m.canvasBitmap = WrapPixels(bitmap);
        // The old wrapper is already gone here, so a refused bitmap leaves the canvas without one
        // and the users without a target.
        if (!m.canvasBitmap) return false;
        m.zoom.SetCanvasSize(bitmap->GetWidth(), bitmap->GetHeight());
        m.background.SetCanvasSize(bitmap->GetWidth(), bitmap->GetHeight());
    }
    if (!m.canvasBitmap) return true;
    // Users holding a layer get the canvas bitmap too; OnTouchLayer switches a pen user to its
    // layer at the next down event.
    for (auto& user : m.users) user->SetBitmap(m.canvasBitmap);
    return true;
}

const Bitmap* Multi::GetBitmap() {
    ORVI_BODY_OR(nullptr, kMultiFail);
    // The canvas keeps ownership, and the pointer dies with the next SetBitmap or ClearData.
    return m_impl->canvasBitmap;
}

void Multi::SetScreenSize(int width, int height) {
    MULTI_ENTRY("SetScreenSize");
    if (!m_impl) {
        ORVI_FAIL(kMultiFail, E_INVALID_STATE);
        return;
    }
    m_impl->zoom.SetScreenSize(width, height, height);
    // The listener hears the current pan and ratio, but with false no canvas update is requested.
    UpdatePositionRatio(false);
}

// ---- Users

User* Multi::GetUserFromId(int userId) {
    // Lookup used by most per-user methods. It fails quietly, and the pointer it returns is
    // borrowed: it is valid until RemoveUser or ClearData.
    if (!m_impl) return nullptr;
    MultiBody& m = *m_impl;
    if (m.localUser && m.localUser->GetId() == userId) return m.localUser;
    for (auto& user : m.users)
        if (user->GetId() == userId) return user.get();
    return nullptr;
}

int Multi::GetLayerIndexFromId(int userId) {
    if (!m_impl) return -1;
    MultiBody& m = *m_impl;
    // A free entry carries the id -1, so the test for a user keeps a search for -1 from matching a
    // free layer.
    for (size_t i = 0; i < m.layers.size(); ++i)
        if (m.layers[i].user && m.layers[i].userId == userId) return static_cast<int>(i);
    return -1;
}

bool Multi::AddUser(int userId) {
    MULTI_ENTRY("AddUser");
    ORVI_BODY_OR(false, kMultiFail);
    MultiBody& m = *m_impl;
    // Ids are unique in the list. A duplicate gives false and leaves the existing user as it is.
    if (GetUserFromId(userId)) {
        ENGINE_LOG("Multi userId = %d is already exist.", userId);
        return false;
    }
    std::unique_ptr<User> user(new (std::nothrow) User);
    if (!user) {
        ENGINE_LOG("Multi Failed to create UserStruct");
        return ORVI_FAIL(kMultiFail, E_OUT_OF_MEMORY);
    }
    user->SetId(userId);
    // A user whose body could not be made still holds its id; its operations then fail.
    user->Construct(userId, &m.eraserName, &m.background);
    // A user who joins late is brought to the current state: the bitmap if one is set, and the
    // page if one is shown.
    if (m.canvasBitmap) user->SetBitmap(m.canvasBitmap);
    if (m.page) user->SetPageDoc(m.page);
    // The list may move its smart pointers as it grows, but the User objects stay where they are,
    // so the pointers in localUser and the layers remain valid.
    m.users.push_back(std::move(user));
    return true;
}

bool Multi::RemoveUser(int userId) {
    MULTI_ENTRY("RemoveUser");
    ORVI_BODY_OR(false, kMultiFail);
    MultiBody& m = *m_impl;
    for (auto it = m.users.begin(); it != m.users.end(); ++it) {
        User* user = it->get();
        if (user->GetId() != userId) continue;
        // The layer is given back before its user goes: no entry may name a deleted user. What
        // the user drew there so far is kept, as its stroke is.
        for (size_t i = 0; i < m.layers.size(); ++i) {
            if (m.layers[i].user != user) continue;
            // The merge comes before the release because it needs the user's stroke rectangle, and
            // the release points the user back at the canvas bitmap.
            MergeLayer(user, static_cast<int>(i));
            ReleaseLayer(static_cast<int>(i));
        }
        // With the local user gone, GetLocalUserId gives 0 until SetLocalUserId names another.
        if (m.localUser == user) m.localUser = nullptr;
        // This deletes the user and invalidates the iterator, so the method returns right after
        // it.
        m.users.erase(it);
        return true;
    }
    return false;
}

bool Multi::SetLocalUserId(int userId) {
    MULTI_ENTRY("SetLocalUserId");
    ORVI_BODY_OR(false, kMultiFail);
    MultiBody& m = *m_impl;
    // The result is ignored on purpose: false is also the answer for a user already in the list,
    // and the loop below finds that one as well as a new one.
    AddUser(userId);
    for (auto& user : m.users) {
        if (user->GetId() != userId) continue;
        // The previous local user stays in the list as an ordinary user. The canvas's own tool
        // table is not changed by the switch.
        m.localUser = user.get();
        break;
    }
    return m.localUser != nullptr;
}

int Multi::GetLocalUserId() {
    ORVI_BODY_OR(0, kMultiFail);
    return m_impl->localUser ? m_impl->localUser->GetId() : 0;
}

// ---- Drawing layers

void Multi::ReleaseLayer(int index) {
    // Callers must have checked the body and the index. The entry keeps its bitmap for the next
    // holder, and nothing is merged here: a caller that wants the drawn pixels kept calls
    // MergeLayer first.
    MultiBody& m = *m_impl;
    MultiLayerEntry& layer = m.layers[static_cast<size_t>(index)];
    if (layer.user) {
        if (m.canvasBitmap)
            layer.user->SetBitmap(m.canvasBitmap);
        else
            layer.user->ReleaseBitmap();
    }
    layer.user = nullptr;
    layer.userId = -1;
}

void Multi::SetLayerCount(int count) {
    MULTI_ENTRY("SetLayerCount");
    if (!m_impl) {
        ORVI_FAIL(kMultiFail, E_INVALID_STATE);
        return;
    }
    MultiBody& m = *m_impl;
    // Holders go back to the canvas bitmap before the layer bitmaps are deleted, otherwise they
    // would keep drawing into freed wrappers.
    for (size_t i = 0; i < m.layers.size(); ++i) ReleaseLayer(static_cast<int>(i));
    for (MultiLayerEntry& layer : m.layers) DeleteCanvasBitmap(layer.bitmap);
    m.layers.clear();
    // Without layers, OnTouch hands events straight to the users.
    if (count < 1) return;
    // The layers are the view's bitmaps: a count beyond what memory holds is refused.
    try {
        // New entries start free and without a bitmap; SetLayerBitmap and RequestAllocateLayer
        // fill them in.
        m.layers.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        m.layers.clear();
        ORVI_FAIL(kMultiFail, E_OUT_OF_MEMORY, "SetLayerCount %d", count);
        return;
    }
    ENGINE_LOG("Multi SetLayerCount numLayer = %d", count);
}

int Multi::GetLayerCount() {
    // -1 means there is no body, while 0 means a canvas without layers.
    ORVI_BODY_OR(-1, kMultiFail);
    return static_cast<int>(m_impl->layers.size());
}

bool Multi::SetLayerBitmap(int index, const Bitmap* bitmap) {
    MULTI_ENTRY("SetLayerBitmap");
    ORVI_BODY_OR(false, kMultiFail);
    MultiBody& m = *m_impl;
    if (index < 0 || static_cast<size_t>(index) >= m.layers.size()) return false;
    MultiLayerEntry& layer = m.layers[static_cast<size_t>(index)];
    // The holder may be drawing into the pixels that go: it goes back to the canvas bitmap.
    if (layer.user && layer.bitmap && layer.user->GetBitmap() == layer.bitmap) {
        if (m.canvasBitmap)
            layer.user->SetBitmap(m.canvasBitmap);
        else
            layer.user->ReleaseBitmap();
    }
    // The old bitmap goes before the new one is checked, so a refused bitmap leaves the layer with
    // none. Pen strokes of its holder then start on the canvas bitmap.
    DeleteCanvasBitmap(layer.bitmap);
    layer.bitmap = nullptr;
    if (!bitmap) return true;
    ENGINE_LOG("Multi SetLayerBitmap index = %d width = %d height = %d", index, bitmap->GetWidth(),
               bitmap->GetHeight());
    layer.bitmap = WrapPixels(bitmap);
    return layer.bitmap != nullptr;
}

// A user can hold one layer at a time.
int Multi::RequestAllocateLayer(int userId) {
    MULTI_ENTRY("RequestAllocateLayer");
    ORVI_BODY_OR(-1, kMultiFail);
    MultiBody& m = *m_impl;
    if (m.layers.empty()) return -1;
    User* user = GetUserFromId(userId);
    if (!user) return -1;
    if (GetLayerIndexFromId(userId) >= 0) {
        ENGINE_LOG("Multi RequestAllocateLayer userId is exist");
        return -1;
    }
    // The lowest free index wins: with layer 0 taken and 1 and 2 free, the answer is 1.
    for (size_t i = 0; i < m.layers.size(); ++i) {
        if (m.layers[i].user) continue;
        // Both fields are set together. The user's drawing target does not change yet; that
        // happens at the down event.
        m.layers[i].user = user;
        m.layers[i].userId = userId;
        ENGINE_LOG("Multi RequestAllocateLayer userId = %d layer = %d", userId,
                   static_cast<int>(i));
        return static_cast<int>(i);
    }
    return -1;
}

void Multi::RequestReleaseLayer(int userId) {
    MULTI_ENTRY("RequestReleaseLayer");
    if (!m_impl) {
        ORVI_FAIL(kMultiFail, E_INVALID_STATE);
        return;
    }
    // An id without a layer is ignored.
    const int index = GetLayerIndexFromId(userId);
    if (index >= 0) ReleaseLayer(index);
}

// ---- Pen settings of one user

#define USER_OR(value)                  \
    ORVI_BODY_OR(value, kMultiFail);    \
    User* user = GetUserFromId(userId); \
    if (!user) return value

bool Multi::SetPenStyle(int userId, const String* name) {
    // USER_OR needs the parameter to be named userId and declares the local user for the lines
    // after it. An unknown id returns the given value without reporting a failure.
    USER_OR(false);
    if (!name) return false;
    return user->SetPenStyle(name);
}

const String* Multi::GetPenStyle(int userId) {
    USER_OR(nullptr);
    return user->GetPenStyle();
}

bool Multi::SetPenColor(int userId, int color) {
    USER_OR(false);
    return user->SetPenColor(color);
}

int Multi::GetPenColor(int userId) {
    // 0 can also be a real colour value, so it does not prove that the user is missing.
    USER_OR(0);
    return user->GetPenColor();
}

bool Multi::SetPenSize(int userId, float size) {
    USER_OR(false);
    return user->SetPenSize(size);
}

float Multi::GetPenSize(int userId) {
    USER_OR(0.0f);
    return user->GetPenSize();
}

bool Multi::EnablePenCurve(int userId, bool enable) {
    USER_OR(false);
    return user->EnablePenCurve(enable);
}

bool Multi::IsPenCurve(int userId) {
    USER_OR(false);
    return user->IsPenCurve();
}

bool Multi::SetAdvancedSetting(int userId, const String* setting) {
    USER_OR(false);
    return user->SetAdvancedSetting(setting);
}

const String* Multi::GetAdvancedSetting(int userId) {
    USER_OR(nullptr);
    return user->GetAdvancedSetting();
}

bool Multi::SetEraserSize(int userId, float size) {
    USER_OR(false);
    return user->SetEraserSize(size);
}

float Multi::GetEraserSize(int userId) {
    USER_OR(0.0f);
    return user->GetEraserSize();
}

#undef USER_OR

// ---- Zoom and pan

void Multi::UpdatePositionRatio(bool update) {
    // Needs a body, which callers check first. The values are read back from the zoom object, so
    // the listener gets what was really stored rather than what was asked for.
    MultiBody& m = *m_impl;
    if (!m.listener) return;
    m.listener->onZoom(m.zoom.GetDeltaX(), m.zoom.GetDeltaY(), m.zoom.GetZoomRatio());
    if (update) m.listener->onUpdateCanvas(nullptr, false);
}

void Multi::EnableZoom(bool enable) {
    MULTI_ENTRY("EnableZoom");
    if (!m_impl) {
        ORVI_FAIL(kMultiFail, E_INVALID_STATE);
        return;
    }
    // This switch gates SetZoom and the start of a pinch. SetPan and one-finger panning still
    // work, and the current ratio stays.
    m_impl->zoomable = enable;
}

bool Multi::IsZoomable() {
    ORVI_BODY_OR(false, kMultiFail);
    return m_impl->zoomable;
}

void Multi::SetZoom(float x, float y, float ratio) {
    MULTI_ENTRY("SetZoom");
    if (!m_impl) {
        ORVI_FAIL(kMultiFail, E_INVALID_STATE);
        return;
    }
    MultiBody& m = *m_impl;
    if (!m.zoomable) return;
    // This must come before the limits below: a NaN compares false with both and would pass
    // through them.
    if (!Finite(x, y, ratio)) {
        ORVI_FAIL(kMultiFail, E_INVALID_ARG, "SetZoom %f %f %f", double{x}, double{y},
                  double{ratio});
        return;
    }
    const float current = m.zoom.GetZoomRatio();
    const float panX = m.zoom.GetDeltaX(), panY = m.zoom.GetDeltaY();
    // The page point under the screen point (x, y). It is to stay under that point after the zoom.
    const float px = x / current + panX, py = y / current + panY;
    // The ratio is limited before the new pan is worked out; with the unlimited ratio the fixed
    // point would drift at the limits.
    if (ratio > m.zoom.GetMaxZoomRatio()) ratio = m.zoom.GetMaxZoomRatio();
    if (ratio < m.zoom.GetMinZoomRatio()) ratio = m.zoom.GetMinZoomRatio();
    // From pan 0 and ratio 1, zooming to 2 at x = 100 gives px = 100 and newX = 100 - 100 * 1 / 2
    // = 50; the point is then drawn at (100 - 50) * 2 = 100, where it was.
    const float newX = px - (px - panX) * current / ratio;
    const float newY = py - (py - panY) * current / ratio;
    if (newX == panX && newY == panY && ratio == current) {
        ENGINE_LOG("SetZoom the value is not set");
        return;
    }
    m.zoom.SetZoom(newX, newY, ratio);
    UpdatePositionRatio(true);
}

float Multi::GetZoomRatio() {
    ORVI_BODY_OR(0.0f, kMultiFail);
    return m_impl->zoom.GetZoomRatio();
}

bool Multi::SetMaxZoomRatio(float ratio) {
    MULTI_ENTRY("SetMaxZoomRatio");
    ORVI_BODY_OR(false, kMultiFail);
    // Written as a negated range so that a NaN is refused too.
    if (!(ratio >= m_impl->zoom.GetMinZoomRatio() && ratio <= kHighestMaxZoomRatio)) return false;
    return m_impl->zoom.SetMaxZoomRatio(ratio);
}

float Multi::GetMaxZoomRatio() {
    // Without a body this gives the highest permitted limit, not 0 as GetMinZoomRatio does.
    if (!m_impl) return ORVI_FAIL_AS(kHighestMaxZoomRatio, kMultiFail, E_INVALID_STATE);
    return m_impl->zoom.GetMaxZoomRatio();
}

bool Multi::SetMinZoomRatio(float ratio) {
    MULTI_ENTRY("SetMinZoomRatio");
    ORVI_BODY_OR(false, kMultiFail);
    // The minimum may not pass the current maximum, so order matters: to go from 0.5 and 2 to 3
    // and 4, set the maximum first, because 3 is refused while the maximum is 2.
    if (!(ratio <= m_impl->zoom.GetMaxZoomRatio() && ratio >= kLowestMinZoomRatio)) return false;
    return m_impl->zoom.SetMinZoomRatio(ratio);
}

float Multi::GetMinZoomRatio() {
    ORVI_BODY_OR(0.0f, kMultiFail);
    return m_impl->zoom.GetMinZoomRatio();
}

void Multi::SetPan(float x, float y, bool update) {
    MULTI_ENTRY("SetPan");
    if (!m_impl) {
        ORVI_FAIL(kMultiFail, E_INVALID_STATE);
        return;
    }
    MultiBody& m = *m_impl;
    // An unchanged pan ends here, so the listener is not called at all.
    if (x == m.zoom.GetDeltaX() && y == m.zoom.GetDeltaY()) {
        ENGINE_LOG("SetPan the value is not set");
        return;
    }
    m.zoom.SetPan(x, y);
    // The listener's onZoom is called either way; update decides whether a canvas update is
    // requested as well.
    UpdatePositionRatio(update);
}

PointF* Multi::GetPan() {
    ORVI_BODY_OR(nullptr, kMultiFail);
    // The point is a fresh copy that the caller owns and must delete. Null means no body or no
    // memory.
    auto* pan = new (std::nothrow) PointF{m_impl->zoom.GetDeltaX(), m_impl->zoom.GetDeltaY()};
    if (!pan) return ORVI_FAIL_AS(nullptr, kMultiFail, E_OUT_OF_MEMORY);
    return pan;
}

}  // namespace Orvi
