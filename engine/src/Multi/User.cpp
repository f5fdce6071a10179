// One user of the multi-user canvas: its pens, its eraser and the stroke it is drawing.

#include "Multi/User.h"

#include <cmath>
#include <string>
#include <vector>

#include "Canvas/CanvasLayer/CanvasEraser.h"
#include "Canvas/PenManager/PenManager.h"
#include "Util/EngineLog.h"
#include "Util/EngineMath.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Handle.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/Pen.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

// The User methods below report their failures through this site, so their errors carry the same
// prefix in the log.
constexpr FailSite kFail{"[OrviSDK-engine] User: ", kEngineLogVerbosity};

// Both the name and the format must be string literals, since they are joined with the text around
// them at compile time. The macro reads m_userId from the object and not from the body, so it also
// works before m_impl has been checked.
#define USER_LOG(name, format, ...) \
    ENGINE_LOG("User[%d] %s" format, m_userId, "Orvi::User::" name __VA_OPT__(, ) __VA_ARGS__)

// A tool type outside the table reads (and writes) the entry of the unknown tool.
int UserToolSlot(int toolType) {
    // With -1 the result is 0, while 4 stays 4. Slot 0 holds ACTION_NONE by default, so an unknown
    // tool does nothing until SetToolTypeAction gives slot 0 another action.
    return toolType >= 0 && toolType < User::kToolTypes ? toolType : 0;
}

// A time as the stroke stores it: the low 32 bits.
int32_t StrokeTime(int64_t time) {
    // The casts go through unsigned types so that the high bits are simply dropped: 4294967301
    // becomes 5, and 3000000000 becomes -1294967296. Stored times can therefore be negative or
    // wrap around.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(time)));
}

}  // namespace

// The page, the frame buffer and the eraser name are borrowed and are not deleted here. The stroke
// belongs to the user until the page accepts it.
struct UserBody {
    int32_t userId = 0;
    PageDoc* page = nullptr;
    // Indexed by tool type: by default type 0 does nothing, types 1 to 3 draw and type 4 erases.
    int32_t toolTypeAction[User::kToolTypes] = {User::ACTION_NONE, User::ACTION_PEN,
                                                User::ACTION_PEN, User::ACTION_PEN,
                                                User::ACTION_ERASER};
    CanvasBitmap* frameBuffer = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    PenManager penManager;
    // Borrowed from penManager, and null when no pen could be loaded, so each use checks it first.
    PenEntry* pen = nullptr;
    // Pens that were handed the frame buffer: they let go of it with it.
    std::vector<PenEntry*> armedPens;
    CanvasEraser eraser;
    String* eraserName = nullptr;
    // Set from the down event until the stroke is finished or cancelled; while it is set, the pen
    // and eraser settings are locked.
    ObjectStroke* stroke = nullptr;
    // The union of the areas the events of the stroke have touched. It outlives the stroke and is
    // reset when the next one starts.
    RectF strokeRect{0, 0, 0, 0};
    // The action chosen for the latest touch event. CancelStroke relies on it to know which kind
    // of stroke it is ending.
    int32_t currentAction = User::ACTION_NONE;
    bool canceled = false;
};

User::User() = default;

User::~User() {
    if (!m_impl) return;
    // The open stroke goes to the page first, while the body still knows the page. The pens then
    // let go of the frame buffer before the body that holds them is destroyed.
    FinishStroke();
    ReleaseBitmap();
    m_impl.reset();
}

bool User::Construct(int userId, String* eraserName, Background* background) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail)) return false;
    UserBody& m = *m_impl;
    m_userId = userId;
    m.userId = userId;
    if (!m.penManager.Construct() || !m.eraser.Construct(background)) {
        LastErrorKeeper keep;
        m_impl.reset();
        return false;
    }
    // Without the default pen the user still erases; a pen can be chosen later.
    m.pen = m.penManager.GetPen(nullptr);
    // Only the pointer is kept, so the string must outlive the user's last eraser stroke.
    m.eraserName = eraserName;
    return true;
}

// Null unbinds the page; until another is set, OnTouchPen and OnTouchEraser refuse events because
// a stroke would have nowhere to go.
bool User::SetPageDoc(PageDoc* page) {
    ORVI_BODY_OR(false, kFail);
    USER_LOG("SetPageDoc", " pageDoc = %p", static_cast<void*>(page));
    m_impl->page = page;
    return true;
}

// Hands the buffer to the eraser and to the current pen only; another pen receives it when
// SetPenStyle selects it and calls this again. The buffer stays the caller's, and ReleaseBitmap
// has to run before it is freed.
bool User::SetBitmap(CanvasBitmap* frameBuffer) {
    ORVI_BODY_OR(false, kFail);
    if (!frameBuffer) return ORVI_FAIL(kFail, E_INVALID_ARG);
    UserBody& m = *m_impl;
    m.frameBuffer = frameBuffer;
    m.width = frameBuffer->GetWidth();
    m.height = frameBuffer->GetHeight();
    USER_LOG("SetBitmap", " frameBuffer = %p w = %d h = %d", static_cast<void*>(frameBuffer),
             m.width, m.height);
    if (m.pen && m.pen->pen) {
        m.pen->pen->SetBitmap(frameBuffer);
        bool armed = false;
        // Each pen is listed once: going from pen A to B and back to A leaves two entries, not
        // three.
        for (PenEntry* entry : m.armedPens) armed = armed || entry == m.pen;
        if (!armed) m.armedPens.push_back(m.pen);
    }
    m.eraser.SetBitmap(frameBuffer);
    return true;
}

void User::ReleaseBitmap() {
    if (!m_impl) return;
    UserBody& m = *m_impl;
    for (PenEntry* entry : m.armedPens)
        if (entry->pen) entry->pen->SetBitmap(nullptr);
    m.armedPens.clear();
    m.eraser.SetBitmap(nullptr);
    m.frameBuffer = nullptr;
    m.width = m.height = 0;
}

CanvasBitmap* User::GetBitmap() {
    return m_impl ? m_impl->frameBuffer : nullptr;
}

bool User::SetToolTypeAction(int toolType, int action) {
    USER_LOG("SetToolTypeAction", " toolType = %d action = %d", toolType, action);
    if (!m_impl || toolType < 0 || toolType >= kToolTypes) return false;
    // An action outside 0 to 2 is stored as ACTION_NONE and the call still succeeds, whereas a
    // tool type outside the table is refused above.
    m_impl->toolTypeAction[toolType] = action >= 0 && action < 3 ? action : ACTION_NONE;
    return true;
}

int User::GetToolTypeAction(int toolType) {
    if (!m_impl || toolType < 0 || toolType >= kToolTypes) return ACTION_NONE;
    return m_impl->toolTypeAction[toolType];
}

bool User::OnTouch(PenEvent* event, RectF* rect) {
    ORVI_BODY_OR(false, kFail);
    if (!event) return ORVI_FAIL(kFail, E_INVALID_ARG);
    UserBody& m = *m_impl;
    m.currentAction = m.toolTypeAction[UserToolSlot(event->getToolType())];
    if (m.currentAction == ACTION_PEN) return OnTouchPen(event, rect);
    if (m.currentAction == ACTION_ERASER) return OnTouchEraser(event, rect);
    return true;
}

// Starts a new recording with the settings in force at this moment. A pen stroke needs m.pen and
// its pen to be set, which OnTouchPen checks beforehand. On failure m.stroke stays null, and that
// is what the callers test instead of the result.
bool User::StartStroke(const String* penName, PenEvent* event, bool eraser) {
    UserBody& m = *m_impl;
    // A stroke left from a gesture that never ended goes to the page first.
    FinishStroke();
    auto* stroke = new (std::nothrow) ObjectStroke;
    if (!stroke) return false;
    if (!stroke->Construct(penName)) {
        delete stroke;
        return false;
    }
    stroke->SetUserId(m.userId);
    const int tool = UserToolSlot(event->getToolType());
    stroke->SetToolType(static_cast<ObjectStroke::ToolType>(tool));
    if (eraser) {
        // The settings are copied into the stroke once, here. This is why the setters refuse
        // changes while a stroke is open: the recorded stroke would no longer match the pixels
        // being drawn.
        stroke->SetPenSize(m.eraser.GetSize());
    } else {
        Pen* pen = m.pen->pen;
        stroke->SetPenSize(pen->GetSize());
        stroke->SetColor(static_cast<uint32_t>(pen->GetColor()));
        if (const String* setting = pen->GetAdvancedSetting())
            stroke->SetAdvancedPenSetting(setting);
    }
    m.stroke = stroke;
    m.strokeRect = RectF{0, 0, 0, 0};
    return true;
}

// Each event is handled twice: the pen draws it into the frame buffer and reports the touched area
// in rect, then AddStrokePoints records the same event in the stroke object.
bool User::OnTouchPen(PenEvent* event, RectF* rect) {
    ORVI_BODY_OR(false, kFail);
    UserBody& m = *m_impl;
    // Nothing is drawn or recorded without a bitmap to draw into.
    if (!m.pen || !m.pen->pen || !m.page || !event || !rect || !m.frameBuffer)
        return ORVI_FAIL(kFail, E_INVALID_ARG);
    const int action = event->getAction();
    if (action == PenEvent::ACTION_DOWN) StartStroke(&m.pen->name, event, false);
    // This also catches a move or up without an open stroke, for example the rest of a gesture
    // after CancelStroke. Such events fail until the next down event.
    if (!m.stroke) {
        ENGINE_LOG("layer->stroke failed to create");
        return ORVI_FAIL(kFail, E_INVALID_STATE);
    }
    *rect = RectF{0, 0, 0, 0};
    switch (action) {
        case PenEvent::ACTION_MOVE:
            USER_LOG("OnTouchPen", " PenEvent::ACTION_MOVE");
            m.pen->pen->Draw(event, rect);
            break;
        case PenEvent::ACTION_DOWN:
            USER_LOG("OnTouchPen", " PenEvent::ACTION_DOWN");
            m.canceled = false;
            m.pen->pen->Draw(event, rect);
            break;
        case PenEvent::ACTION_UP:
            USER_LOG("OnTouchPen", " PenEvent::ACTION_UP");
            m.pen->pen->Draw(event, rect);
            break;
        default:
            break;
    }
    return AddStrokePoints(action, event, rect);
}

// Erasing is recorded as a stroke object too, under the eraser's name, so it reaches the page the
// same way as a pen stroke.
bool User::OnTouchEraser(PenEvent* event, RectF* rect) {
    ORVI_BODY_OR(false, kFail);
    UserBody& m = *m_impl;
    if (!m.page || !event || !rect || !m.frameBuffer) return ORVI_FAIL(kFail, E_INVALID_ARG);
    const int action = event->getAction();
    if (action == PenEvent::ACTION_DOWN) StartStroke(m.eraserName, event, true);
    if (!m.stroke) {
        ENGINE_LOG("layer->stroke failed to create");
        return ORVI_FAIL(kFail, E_INVALID_STATE);
    }
    *rect = RectF{0, 0, 0, 0};
    switch (action) {
        case PenEvent::ACTION_MOVE:
            USER_LOG("OnTouchEraser", " PenEvent::ACTION_MOVE");
            m.eraser.MovePen(event, rect);
            break;
        case PenEvent::ACTION_DOWN:
            USER_LOG("OnTouchEraser", " PenEvent::ACTION_DOWN");
            m.canceled = false;
            m.eraser.StartPen(event, rect);
            break;
        case PenEvent::ACTION_UP:
            USER_LOG("OnTouchEraser", " PenEvent::ACTION_UP");
            m.eraser.EndPen(event, rect);
            break;
        default:
            break;
    }
    return AddStrokePoints(action, event, rect);
}

// Shared end of both touch paths: widens the stroke's area, records the event's points and, on the
// up event, closes the stroke.
bool User::AddStrokePoints(int action, PenEvent* event, RectF* rect) {
    UserBody& m = *m_impl;
    Join(&m.strokeRect, *rect);
    if (!m.stroke) return true;
    const int history = event->getHistorySize();
    // The batched earlier positions go in before the current one to keep the points in time order.
    // An event with a history of 2 adds 3 points.
    for (int i = 0; i < history; ++i)
        m.stroke->AddPoint({event->getHistoricalX(i), event->getHistoricalY(i)},
                           event->getHistoricalPressure(i),
                           StrokeTime(event->getHistoricalEventTime(i)));
    m.stroke->AddPoint({event->getX(), event->getY()}, event->getPressure(),
                       StrokeTime(event->getEventTime()));
    if (action == PenEvent::ACTION_UP) {
        // The area must be set before FinishStroke, which clears m.stroke and may hand the object
        // to the page.
        m.stroke->SetRect(m.strokeRect, true);
        FinishStroke();
    }
    return true;
}

// Gives the open stroke to the page and commits a history step for it; without an open stroke it
// does nothing. It does not check m_impl, so callers must.
void User::FinishStroke() {
    UserBody& m = *m_impl;
    ObjectStroke* stroke = m.stroke;
    if (!stroke) return;
    // Cleared before the page is called, so the user no longer counts as stroking and a nested
    // call would return at once.
    m.stroke = nullptr;
    // A stroke the page holds already is the page's.
    if (stroke->GetAttachedHandle() != 0) return;
    if (!m.page || !PageDoc::IsExist(m.page) || !m.page->AppendObject(stroke)) {
        // A refused stroke is deleted here unless the page attached it before failing, in which
        // case deleting it would leave the page with a dangling object.
        if (stroke->GetAttachedHandle() == 0) delete stroke;
        return;
    }
    CommitEmptyHistoryStep(m.page);
}

// Closes the page's pending changes as one history step with an empty area. The info points at the
// two local strings, so it is valid only during the call. The page must not be null.
void CommitEmptyHistoryStep(PageDoc* page) {
    String undo, redo;
    undo.Construct();
    redo.Construct();
    HistoryUpdateInfo info;
    info.rect = RectF{0, 0, 0, 0};
    info.undoFile = &undo;
    info.redoFile = &redo;
    info.layerId = 0;
    page->CommitHistory(&info);
}

bool User::CancelStroke(RectF* rect, int* action) {
    USER_LOG("CancelStroke", "");
    ORVI_BODY_OR(false, kFail);
    UserBody& m = *m_impl;
    // Reported even when no stroke is open, so the caller can tell which kind of gesture was
    // cancelled.
    if (action) *action = m.currentAction;
    if (m.currentAction == ACTION_PEN) {
        if (m.stroke) {
            // The whole area drawn so far is returned, since its pixels are still in the frame
            // buffer although the stroke is dropped.
            if (rect) *rect = m.strokeRect;
            // Nothing of a cancelled pen stroke reaches the page.
            if (m.stroke->GetAttachedHandle() == 0) delete m.stroke;
            m.stroke = nullptr;
        } else if (rect) {
            *rect = RectF{0, 0, 0, 0};
        }
    } else if (m.currentAction == ACTION_ERASER) {
        // What the eraser did stays: its stroke is kept.
        if (m.stroke) {
            m.stroke->SetRect(m.strokeRect, true);
            FinishStroke();
        }
        if (rect) *rect = RectF{0, 0, 0, 0};
    } else if (rect) {
        *rect = RectF{0, 0, 0, 0};
    }
    // Stays set until the next stroke starts with a down event or ResetStrokeCanceled is called.
    m.canceled = true;
    return true;
}

bool User::IsStrokeCanceled() {
    return m_impl && m_impl->canceled;
}

void User::ResetStrokeCanceled() {
    if (m_impl) m_impl->canceled = false;
}

void User::GetStrokeRect(RectF* rect) {
    if (m_impl && rect) *rect = m_impl->strokeRect;
}

bool User::IsStroking() {
    return m_impl && m_impl->stroke;
}

// Returns true when settings may be changed. It reads m_impl unchecked, so callers test the body
// first.
bool User::NotStroking(const char* name) {
    if (!m_impl->stroke) return true;
    ENGINE_LOG("User[%d] %s fail. Now stroking", m_userId, name);
    return ORVI_FAIL(kFail, E_INVALID_STATE);
}

// ---- Pen settings

bool User::SetPenStyle(const String* name) {
    ORVI_BODY_OR(false, kFail);
    if (!name) return ORVI_FAIL(kFail, E_INVALID_ARG);
    std::string utf8;
    ToUtf8(name, utf8);
    USER_LOG("SetPenStyle", " style = %s", utf8.c_str());
    if (!NotStroking("Orvi::User::SetPenStyle")) return false;
    UserBody& m = *m_impl;
    // A pen that cannot be loaded falls back to the ink pen when this user has it loaded.
    PenEntry* entry = m.penManager.GetPen(name);
    // The previous pen stays selected on this path.
    if (!entry) return ORVI_FAIL(kFail, E_INVALID_DATA);
    m.pen = entry;
    // The newly chosen pen may not have the buffer yet, so the current one is set again.
    if (m.frameBuffer) SetBitmap(m.frameBuffer);
    return true;
}

const String* User::GetPenStyle() {
    if (!m_impl || !m_impl->pen) return nullptr;
    // Names the pen actually in use, which after a fallback differs from the one asked for.
    return &m_impl->pen->name;
}

// Null when no pen is selected or its entry holds no pen. The body must be checked before use.
#define USER_PEN (m_impl->pen ? m_impl->pen->pen : nullptr)

bool User::SetPenColor(int color) {
    ORVI_BODY_OR(false, kFail);
    USER_LOG("SetPenColor", " color = %d", color);
    if (!NotStroking("Orvi::User::SetPenColor")) return false;
    // The colour goes to the current pen alone and is not carried over when another style is
    // chosen. Without a pen it is dropped and the call still succeeds.
    if (Pen* pen = USER_PEN) pen->SetColor(color);
    return true;
}

int User::GetPenColor() {
    if (!m_impl) return 0;
    Pen* pen = USER_PEN;
    return pen ? pen->GetColor() : 0;
}

bool User::SetPenSize(float size) {
    ORVI_BODY_OR(false, kFail);
    USER_LOG("SetPenSize", " width = %f", static_cast<double>(size));
    if (!std::isfinite(size)) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!NotStroking("Orvi::User::SetPenSize")) return false;
    if (Pen* pen = USER_PEN) pen->SetSize(size);
    return true;
}

float User::GetPenSize() {
    if (!m_impl) return 0;
    Pen* pen = USER_PEN;
    return pen ? pen->GetSize() : 0.0f;
}

bool User::EnablePenCurve(bool enable) {
    ORVI_BODY_OR(false, kFail);
    USER_LOG("EnablePenCurve", " curve = %s", enable ? "true" : "false");
    if (!NotStroking("Orvi::User::EnablePenCurve")) return false;
    if (Pen* pen = USER_PEN) pen->SetCurveEnabled(enable);
    return true;
}

bool User::IsPenCurve() {
    if (!m_impl) return false;
    Pen* pen = USER_PEN;
    return pen && pen->IsCurveEnabled();
}

bool User::SetAdvancedSetting(const String* setting) {
    ORVI_BODY_OR(false, kFail);
    USER_LOG("SetAdvancedSetting", "");
    if (!setting) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!NotStroking("Orvi::User::SetAdvancedSetting")) return false;
    if (Pen* pen = USER_PEN) {
        String copy;
        // The copy is made first, so running out of memory leaves the pen's setting as it was.
        if (!copy.Construct(setting)) return false;
        pen->SetAdvancedSetting(copy);
    }
    return true;
}

const String* User::GetAdvancedSetting() {
    if (!m_impl) return nullptr;
    Pen* pen = USER_PEN;
    return pen ? pen->GetAdvancedSetting() : nullptr;
}

bool User::SetEraserSize(float size) {
    ORVI_BODY_OR(false, kFail);
    USER_LOG("SetEraserSize", " width = %f", static_cast<double>(size));
    // This has to come before the clamp: fmax ignores NaN, so a NaN size would silently turn into
    // kMinEraserSize.
    if (!std::isfinite(size)) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!NotStroking("Orvi::User::SetEraserSize")) return false;
    m_impl->eraser.SetSize(std::fmin(std::fmax(size, kMinEraserSize), kMaxEraserSize));
    return true;
}

float User::GetEraserSize() {
    return m_impl ? m_impl->eraser.GetSize() : 0.0f;
}

}  // namespace Orvi
