#pragma once

#include "orvi/Export.h"
#include "orvi/OrviControlBase.h"

namespace Orvi {

class ObjectStroke;

// The control around one stroke object: the base control with the object as its only entry.
// Constructed by its constructor; the program's panels derive from it.
class ORVI_EXPORT OrviControlStroke : public OrviControlBase {
public:
    explicit OrviControlStroke(PageDoc* page);
    ~OrviControlStroke() override;

    // The object to control: the control's angle becomes the object's and its list holds only
    // the object. A null object changes nothing.
    virtual void SetControlObject(ObjectStroke* object);
    ObjectStroke* GetControlObject();
};

}  // namespace Orvi
