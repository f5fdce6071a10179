/*
 * Forwards pen operations such as drawing, size, colour and bitmap to the plug-in's pen object
 * held in the body. Construct must succeed first, as it creates the body that the other methods
 * test. Nearly every operation starts with PEN_OR, which asks Target for a usable pen object and
 * otherwise returns the operation's neutral value with an error set. Pens made by a pen manager
 * also share its alive flag, so they stop calling into a plug-in once that manager is gone.
 */
#include <new>

#include "Descriptor/FrameworkLog.h"
#include "PenManager/OrviPenBody.h"
#include "orvi/Handle.h"
#include "orvi/OrviPenManager.h"

namespace Orvi {

namespace {

constexpr const char* kNotLoaded = "%s E_INVALID_STATE : pen is not loaded";

}  // namespace

// The pen object to call, or null after reporting why there is none: no body, no pen object
// (logged with the operation's name unless quiet), or a pen manager that is gone.
#define PEN_OR(value, method, quiet)                             \
    OrviPenInterface* pen = Target(m_impl.get(), method, quiet); \
    if (!pen) return value

namespace {

// The tests run from body to pen object to manager, since each reads what the one before it proved
// to exist. A null result tells PEN_OR to return, with the error already set.
OrviPenInterface* Target(OrviPenBody* body, const char* method, bool quiet) {
    if (!body) return ORVI_FAIL_AS(nullptr, kFrameworkFail, E_INVALID_STATE);
    if (!body->pen) {
        if (!quiet) PLUGINFW_LOG(kNotLoaded, method);
        return ORVI_FAIL_AS(nullptr, kSilentFail, E_INVALID_STATE);
    }
    // A pen constructed without a manager has no flag and passes. The flag is shared, so it can
    // still be read after the manager object itself is destroyed.
    if (body->managerAlive && !*body->managerAlive) {
        // The manager unloaded the plug-in: its library may be gone.
        return ORVI_FAIL_AS(nullptr, kFrameworkFail, E_INVALID_STATE,
                            "%s E_INVALID_STATE : the pen manager is gone", method);
    }
    return body->pen;
}

}  // namespace

OrviPen::OrviPen() = default;
OrviPen::~OrviPen() = default;

bool OrviPen::Construct(void* window, OrviPenInterface* pen) {
    // Both arguments are tested before a body is made, so a refused window or pen leaves m_impl
    // null on a new object. OrviPenManager::CreatePen relies on that to tell a useless pen from a
    // working one.
    if (!window) ORVI_FAIL(kFrameworkFail, E_INVALID_ARG);
    if (!pen) ORVI_FAIL(kFrameworkFail, E_INVALID_ARG);
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFrameworkFail)) {
        // A second construction is E_INVALID_STATE for a pen.
        if (Error::GetError() == Error::E_ALREADY_INIT) Error::SetError(Error::E_INVALID_STATE);
        return false;
    }
    m_impl->pen = pen;
    m_impl->window = window;
    return true;
}

// The pointer still belongs to the plug-in manager, which unloads it, so callers must not delete
// it.
OrviPenInterface* OrviPen::GetPenObject() {
    ORVI_BODY_OR(nullptr, kFrameworkFail);
    return m_impl->pen;
}

// The empty first argument of PEN_OR makes its return statement fit a void method.
void OrviPen::Draw(MotionEvent* event, RectF* dirtyRect) {
    PEN_OR(, "Orvi::OrviPen::Draw", false);
    pen->draw(event, dirtyRect);
}

// Passes quiet as true, so redrawing a pen that is not loaded adds no log line each time; the
// error is set all the same.
void OrviPen::RedrawPen(MotionEvent* event, RectF* dirtyRect) {
    PEN_OR(, "Orvi::OrviPen::RedrawPen", true);
    pen->redrawPen(event, dirtyRect);
}

void OrviPen::SetBitmap(Bitmap& bitmap) {
    PEN_OR(, "Orvi::OrviPen::SetBitmap", false);
    pen->setBitmap(&bitmap);
}

Bitmap* OrviPen::GetBitmap() {
    PEN_OR(nullptr, "Orvi::OrviPen::GetBitmap", false);
    return pen->getBitmap();
}

void OrviPen::SetSize(float size) {
    PEN_OR(, "Orvi::OrviPen::SetSize", false);
    pen->setSize(size);
}

// Zero may be the pen's own answer or the guard's; in the second case E_INVALID_STATE is set as
// well.
float OrviPen::GetSize() {
    PEN_OR(0.0f, "Orvi::OrviPen::GetSize", false);
    return pen->getSize();
}

void OrviPen::SetColor(int argb) {
    PEN_OR(, "Orvi::OrviPen::SetColor", false);
    pen->setColor(argb);
}

int OrviPen::GetColor() {
    PEN_OR(0, "Orvi::OrviPen::GetColor", false);
    return pen->getColor();
}

void OrviPen::EnableCurve(bool enabled) {
    PEN_OR(, "Orvi::OrviPen::EnableCurve", false);
    pen->setCurveEnabled(enabled);
}

bool OrviPen::IsCurvable() {
    PEN_OR(false, "Orvi::OrviPen::IsCurvable", false);
    return pen->isCurveEnabled();
}

bool OrviPen::GetPenAttribute(int attribute) {
    PEN_OR(false, "Orvi::OrviPen::GetPenAttribute", false);
    return pen->getPenAttribute(attribute);
}

float OrviPen::GetMaxSettingValue() {
    PEN_OR(0.0f, "Orvi::OrviPen::GetMaxSettingValue", false);
    return pen->getMaxSettingValue();
}

float OrviPen::GetMinSettingValue() {
    PEN_OR(0.0f, "Orvi::OrviPen::GetMinSettingValue", false);
    return pen->getMinSettingValue();
}

void OrviPen::SetAdvancedSetting(String*) {
    PEN_OR(, "Orvi::OrviPen::SetAdvancedSetting", false);
    (void)pen;
}

String* OrviPen::GetAdvancedSetting() {
    PEN_OR(nullptr, "Orvi::OrviPen::GetAdvancedSetting", false);
    (void)pen;
    return nullptr;
}

void OrviPen::ShowAdvancedSetting(OrviPenInterface::ChangedEventListener* listener, void*) {
    if (!m_impl) {
        ORVI_FAIL(kFrameworkFail, E_INVALID_STATE);
        return;
    }
    if (!listener) {
        PLUGINFW_LOG("%s E_INVALID_ARG : parameter 'listener' is null",
                     "Orvi::OrviPen::ShowAdvancedSetting");
        ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    } else if (!m_impl->pen) {
        PLUGINFW_LOG(kNotLoaded, "Orvi::OrviPen::ShowAdvancedSetting");
        ORVI_FAIL(kSilentFail, E_INVALID_STATE);
    }
    m_impl->listener = listener;
}

void OrviPen::HideAdvancedSetting() {
    PEN_OR(, "Orvi::OrviPen::HideAdvancedSetting", false);
    (void)pen;
}

// Passes the setting on to the listener kept by ShowAdvancedSetting. Without a body or a listener
// the call does nothing and sets no error.
void OrviPen::onChanged(String* setting) {
    if (m_impl && m_impl->listener) m_impl->listener->onChanged(setting);
}

}  // namespace Orvi
