#pragma once

#include <cstdint>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/PageDoc.h"

namespace Orvi {

class Bitmap;
class CanvasBitmap;
class NativeEventListener;
class PenEvent;
class String;
class User;
struct MultiBody;

// The canvas of a page that several people write on at once. One of the users is the local user
// (the person at this machine, who also pans and zooms); the others are remote users whose pen
// events arrive from elsewhere, in page coordinates. Everything is drawn into one canvas bitmap
// over pixels the view lends: the page background and every object. A fixed number of drawing
// layers (page-size bitmaps the view lends as well) may be handed to users: a user holding one
// draws its stroke in progress there, and the stroke is merged into the canvas bitmap when it
// ends. Each user has its own pens, eraser and tool actions. There is no undo picture, replay
// or selection here.
//
// The page's picture is kept as a screen cache beside the page's files: written each time the
// page is saved, read when the page is shown again unchanged.
//
// Built in two phases (Construct); before it every operation fails with E_INVALID_STATE and
// answers false, 0, null or -1. Everything runs on the view's thread: the canvas has no thread
// and no lock of its own.
class ORVI_EXPORT Multi : public PageSavedEventListener {
public:
    // What a tool type does. A user keeps its own numbering (none, pen, eraser).
    enum ActionType : int32_t {
        ACTION_NONE = 0,
        ACTION_GESTURE = 1,
        ACTION_STROKE = 2,
        ACTION_ERASER = 3,
        ACTION_STROKE_REMOVER = 4,  // not available here: stored as ACTION_NONE
        ACTION_COLOR_PICKER = 5,
    };
    static constexpr int kToolTypes = 5;
    // The bounds SetMaxZoomRatio and SetMinZoomRatio accept.
    static constexpr float kHighestMaxZoomRatio = 4.0f;
    static constexpr float kLowestMinZoomRatio = 0.1f;
    // Events whose coordinates (either pointer, any sample) are not finite or lie farther than
    // this from the origin are refused before anything is drawn.
    static constexpr float kMaxEventCoordinate = 65536.0f;

    Multi();
    ~Multi() override;
    // One body per handle: a copy would free it twice.
    Multi(const Multi&) = delete;
    Multi& operator=(const Multi&) = delete;

    // context: the pen framework's context, handed to the process's pen loader.
    bool Construct(void* context);
    // Takes ownership of the listener (a replaced one is freed, and so is one given before
    // Construct).
    void SetCanvasEventListener(NativeEventListener* listener);

    // ---- Bitmaps and screen
    // The view's bitmap (its pixels stay the view's and must live until the next SetBitmap or the
    // canvas's end; rows width x 4 bytes apart). Every user draws into it from now on. Null
    // leaves no canvas bitmap: the users' pens and erasers let go of the old one and input
    // draws nothing until the next bitmap.
    bool SetBitmap(const Bitmap* bitmap);
    const Bitmap* GetBitmap();
    void SetScreenSize(int width, int height);

    // ---- Users
    // False for an id in use (the user and its settings stay).
    bool AddUser(int userId);
    // A user holding a drawing layer gives it back first (its stroke's pixels are merged); a
    // stroke in progress is kept on the page.
    bool RemoveUser(int userId);
    // Adds the user when new and makes it the local user.
    bool SetLocalUserId(int userId);
    int GetLocalUserId();

    // ---- Drawing layers
    // Gives back every layer and makes count free ones (none below 1).
    void SetLayerCount(int count);
    int GetLayerCount();
    // The layer's bitmap over the view's pixels (null removes it); false for an index outside
    // the layers.
    bool SetLayerBitmap(int index, const Bitmap* bitmap);
    // The index of the free layer the user now holds; -1 without layers, for an unknown user, a
    // user already holding one, or when every layer is taken.
    int RequestAllocateLayer(int userId);
    void RequestReleaseLayer(int userId);

    // ---- Pen settings of one user (an unknown user: false, 0 or null, no error)
    bool SetPenStyle(int userId, const String* name);
    const String* GetPenStyle(int userId);
    bool SetPenColor(int userId, int color);
    int GetPenColor(int userId);
    bool SetPenSize(int userId, float size);
    float GetPenSize(int userId);
    bool EnablePenCurve(int userId, bool enable);
    bool IsPenCurve(int userId);
    bool SetAdvancedSetting(int userId, const String* setting);
    const String* GetAdvancedSetting(int userId);
    bool SetEraserSize(int userId, float size);
    float GetEraserSize(int userId);

    // ---- Page
    // Shows the page (null leaves the page shown): from its screen cache when that is valid,
    // else drawn whole. The canvas hears the page's saves while it shows it.
    bool SetPageDoc(PageDoc* page, bool update);
    // Draws the objects of the page's latest history change; false when the page background
    // changed (the view then shows the page again).
    bool Update();
    // Redraws the page after an undo or redo.
    bool UpdateHistory();

    // ---- Zoom and pan
    void EnableZoom(bool enable);
    bool IsZoomable();
    // Zooms about the screen point (x, y), the ratio clamped to the limits.
    void SetZoom(float x, float y, float ratio);
    float GetZoomRatio();
    bool SetMaxZoomRatio(float ratio);
    float GetMaxZoomRatio();
    bool SetMinZoomRatio(float ratio);
    float GetMinZoomRatio();
    void SetPan(float x, float y, bool update);
    // A new point the caller deletes; null without body.
    PointF* GetPan();

    // ---- Input
    // One event of the user: screen coordinates for the local user, page coordinates for the
    // others. True when the event was used.
    bool OnTouch(int userId, PenEvent* event);
    bool SetToolTypeAction(int userId, int toolType, ActionType action);
    ActionType GetToolTypeAction(int userId, int toolType);
    // The input of a user that draws through its drawing layer.
    bool OnTouchLayer(int userId, User* user, PenEvent* event, RectF* rect);
    // Drops the user's stroke in progress from its layer (an eraser stroke is kept).
    void CancelStroke(int userId);

private:
    friend struct MultiAccess;

    // The page was saved: its screen cache is written.
    void OnPageSaved(PageDoc* page) override;

    void ClearData();
    User* GetUserFromId(int userId);
    int GetLayerIndexFromId(int userId);
    bool ChangeBackground(PageDoc* page);
    void ClearAll();
    bool RedrawAll(bool update);
    void UpdatePositionRatio(bool update);
    bool OnTouchGesture(PenEvent* event, RectF* rect);
    bool OnTouchColorPicker(PenEvent* event, RectF* rect);
    // The page's previous state is let go of: its objects, the canvas as its saved-listener.
    void LeavePage();
    // Merges the user's stroke area of the layer into the canvas bitmap and clears it there.
    void MergeLayer(User* user, int index);
    // The layer at index is free again; its user draws into the canvas bitmap.
    void ReleaseLayer(int index);
    void ReportArea(const RectF* pageRect);

    // Screen cache.
    bool LoadCache(PageDoc* page);
    void StoreBitmap(const CanvasBitmap* bitmap);
    bool LoadBitmap(CanvasBitmap* bitmap);
    bool GetScreenCacheFileName(int index, char* buffer);
    bool GetScreenCacheEditTimeFileName(char* buffer);

    std::unique_ptr<MultiBody> m_impl;
};

}  // namespace Orvi
