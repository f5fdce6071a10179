#pragma once

#include "orvi/Export.h"
#include "orvi/OrviControlGeometry.h"

namespace Orvi {

// Answers an object group's request for the view geometry it converts with (the list control
// that owns the group).
struct ORVI_EXPORT OrviObjectUtilEventListener {
    OrviObjectUtilEventListener();
    OrviObjectUtilEventListener(const OrviObjectUtilEventListener&);
    OrviObjectUtilEventListener& operator=(const OrviObjectUtilEventListener&);
    virtual ~OrviObjectUtilEventListener();
    virtual void OnRequestCoordinateInfo(ControlCoordinateInfo* info) = 0;
};

}  // namespace Orvi
