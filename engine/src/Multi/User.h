#pragma once

#include <cstdint>
#include <memory>

#include "orvi/Geometry.h"

namespace Orvi {

class Background;
class CanvasBitmap;
class PageDoc;
class PenEvent;
class String;
struct UserBody;

// One person writing on the multi-user canvas: its own pens (a pen manager of its own), its own
// eraser, its action per tool type, the bitmap it draws into (the canvas bitmap or its drawing
// layer) and the stroke it is drawing. A gesture (down, moves, up) becomes one ObjectStroke that
// is appended to the page, with a history step, when it ends; eraser gestures are recorded as
// strokes of the eraser name, which drawing the page treats as erasure.
//
// Built in two phases; without a body operations fail with E_INVALID_STATE. Used by the
// multi-user canvas only, on the view's thread.
class User {
public:
    // A user's own action numbering.
    static constexpr int ACTION_NONE = 0;
    static constexpr int ACTION_PEN = 1;
    static constexpr int ACTION_ERASER = 2;
    static constexpr int kToolTypes = 5;
    // Eraser sizes are kept within these (a larger eraser covers any canvas from anywhere).
    static constexpr float kMinEraserSize = 2.0f;
    static constexpr float kMaxEraserSize = 32768.0f;

    User();
    virtual ~User();
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    // The id the canvas finds the user by (set before Construct).
    void SetId(int userId) { m_userId = userId; }
    int GetId() const { return m_userId; }

    // eraserName and background stay the canvas's and must outlive the user.
    bool Construct(int userId, String* eraserName, Background* background);
    bool SetPageDoc(PageDoc* page);
    // Null is refused (E_INVALID_ARG) and changes nothing.
    bool SetBitmap(CanvasBitmap* frameBuffer);
    // The pens and the eraser let go of the bitmap: until the next SetBitmap nothing is drawn.
    void ReleaseBitmap();
    CanvasBitmap* GetBitmap();

    bool SetToolTypeAction(int toolType, int action);
    int GetToolTypeAction(int toolType);

    // One event of a gesture (page coordinates), drawn by the tool type's action. rect receives
    // the area changed.
    bool OnTouch(PenEvent* event, RectF* rect);
    bool OnTouchPen(PenEvent* event, RectF* rect);
    bool OnTouchEraser(PenEvent* event, RectF* rect);
    // Ends the gesture early: a pen stroke is dropped (rect receives its area), an eraser stroke
    // is kept on the page. action receives the action in use.
    bool CancelStroke(RectF* rect, int* action);
    bool IsStrokeCanceled();
    void ResetStrokeCanceled();
    void GetStrokeRect(RectF* rect);
    // A stroke is in progress (settings cannot change meanwhile).
    bool IsStroking();

    bool SetPenStyle(const String* name);
    const String* GetPenStyle();
    bool SetPenColor(int color);
    int GetPenColor();
    bool SetPenSize(float size);
    float GetPenSize();
    bool EnablePenCurve(bool enable);
    bool IsPenCurve();
    bool SetAdvancedSetting(const String* setting);
    const String* GetAdvancedSetting();
    bool SetEraserSize(float size);
    float GetEraserSize();

private:
    bool StartStroke(const String* penName, PenEvent* event, bool eraser);
    bool AddStrokePoints(int action, PenEvent* event, RectF* rect);
    void FinishStroke();
    // False (E_INVALID_STATE) while a stroke is in progress.
    bool NotStroking(const char* name);

    std::unique_ptr<UserBody> m_impl;
    int m_userId = 0;
};

// Commits a history step without area, pictures or layer to the page: how the multi-user canvas
// and its users close each change they make.
void CommitEmptyHistoryStep(PageDoc* page);

}  // namespace Orvi
