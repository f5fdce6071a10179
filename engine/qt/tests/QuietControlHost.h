#pragma once

// A control's host that lets every call pass: test hosts override only what they watch.

#include "orvi/OrviControlBase.h"

namespace engine_test {

struct QuietControlHost : Orvi::OrviControlBase::ActionEventListener {
    void OnMenuSelected(Orvi::ObjectList*, int) override {}
    void OnClosed(Orvi::ObjectList*) override {}
    void OnObjectChanged(Orvi::ObjectList*) override {}
    void OnVisibleUpdated(Orvi::ObjectList*, bool) override {}
    void OnRectChanged(const Orvi::RectF*, const Orvi::ObjectBase*) override {}
    void OnRotationChanged(float, const Orvi::ObjectBase*) override {}
    void OnRequestCoordinateInfo(Orvi::OrviControlBase::CoordinateInfo*) override {}
    Orvi::Bitmap* OnRequestViewCapture() override { return nullptr; }
    void OnRequestScroll(float, float) override {}
};

}  // namespace engine_test
