#include "orvi/OrviObjectRuntime.h"

#include <new>

#include "ObjectRuntime/OrviObjectRuntimeImpl.h"
#include "orvi/Handle.h"
#include "orvi/String.h"

namespace Orvi {
namespace {

constexpr FailSite kFail{"[OrviSDK-engine] OrviObjectRuntime: ", 0};

}  // namespace

OrviObjectRuntime::OrviObjectRuntime() = default;

OrviObjectRuntime::~OrviObjectRuntime() {
    // The plug-in outlives this runtime: it must not keep a forwarder that goes with it.
    if (m_impl && m_impl->object && m_impl->forwarder) m_impl->object->SetListener(nullptr);
}

bool OrviObjectRuntime::Construct() {
    return Construct(nullptr);
}

bool OrviObjectRuntime::Construct(OrviObjectRuntimeInterface* object) {
    if (m_impl) return false;
    return ORVI_CONSTRUCT_BODY(m_impl, kFail, object);
}

OrviObjectRuntimeInterface* OrviObjectRuntime::GetObjectRuntimeObject() {
    ORVI_BODY_OR(nullptr, kFail);
    return m_impl->object;
}

bool OrviObjectRuntime::GetMenuList() {
    if (!m_impl) return false;
    if (!m_impl->object) return ORVI_FAIL(kFail, E_INVALID_STATE);
    return m_impl->object->GetMenuList();
}

int OrviObjectRuntime::GetType() {
    if (!m_impl) return 0;
    if (!m_impl->object) return ORVI_FAIL_AS(0, kFail, E_INVALID_STATE);
    return m_impl->object->GetType();
}

// The guard of the forwarding calls: a body and a plug-in object, or E_INVALID_STATE.
#define ORVI_RUNTIME_OBJECT_OR_RETURN()                                                 \
    do {                                                                                \
        if (!m_impl || !m_impl->object) return (void)ORVI_FAIL(kFail, E_INVALID_STATE); \
    } while (0)

void OrviObjectRuntime::OnMenuSelected(int menuId) {
    ORVI_RUNTIME_OBJECT_OR_RETURN();
    m_impl->object->OnMenuSelected(menuId);
}

void OrviObjectRuntime::OnStart(PageDoc* page, ObjectContainer* object, RectF* rect, PointF* pan,
                                float ratio, PointF* frameStart, ViewGroup* parent) {
    ORVI_RUNTIME_OBJECT_OR_RETURN();
    m_impl->object->OnStart(page, object, rect, pan, ratio, frameStart, parent);
}

void OrviObjectRuntime::OnStart(PageDoc* page, ObjectImage* object, RectF* rect, PointF* pan,
                                float ratio, PointF* frameStart, ViewGroup* parent) {
    ORVI_RUNTIME_OBJECT_OR_RETURN();
    m_impl->object->OnStart(page, object, rect, pan, ratio, frameStart, parent);
}

void OrviObjectRuntime::OnStart(PageDoc* page, RectF* rect, PointF* pan, float ratio,
                                PointF* frameStart, ViewGroup* parent) {
    ORVI_RUNTIME_OBJECT_OR_RETURN();
    m_impl->object->OnStart(page, rect, pan, ratio, frameStart, parent);
}

void OrviObjectRuntime::OnStart(ObjectBase* object, RectF* rect, PointF* pan, float ratio,
                                PointF* frameStart, ViewGroup* parent) {
    ORVI_RUNTIME_OBJECT_OR_RETURN();
    m_impl->object->OnStart(object, rect, pan, ratio, frameStart, parent);
}

void OrviObjectRuntime::OnStop() {
    ORVI_RUNTIME_OBJECT_OR_RETURN();
    m_impl->object->OnStop();
}

void OrviObjectRuntime::OnTouchEvent(MotionEvent* event) {
    ORVI_RUNTIME_OBJECT_OR_RETURN();
    m_impl->object->OnTouchEvent(event);
}

void OrviObjectRuntime::SetRect(RectF* rect) {
    ORVI_RUNTIME_OBJECT_OR_RETURN();
    m_impl->object->SetRect(rect);
}

#undef ORVI_RUNTIME_OBJECT_OR_RETURN

bool OrviObjectRuntime::SetListener(OrviORUpdateEventListener* listener) {
    if (!m_impl) return false;
    if (!m_impl->object) return ORVI_FAIL(kFail, E_INVALID_STATE);
    if (!listener) {
        m_impl->object->SetListener(nullptr);
        m_impl->forwarder.reset();
        return true;
    }
    std::unique_ptr<UpdateForwarder> forwarder(new (std::nothrow) UpdateForwarder(listener));
    if (!forwarder) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    // The plug-in has the new forwarder before the old one goes.
    m_impl->object->SetListener(forwarder.get());
    m_impl->forwarder = std::move(forwarder);
    return true;
}

}  // namespace Orvi
