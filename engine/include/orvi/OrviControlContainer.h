#pragma once

#include "orvi/Export.h"
#include "orvi/OrviControlBase.h"

namespace Orvi {

class ObjectContainer;

// The control around one container object: the base control with the object as its only entry.
// Constructed by its constructor; the program's panels derive from it.
class ORVI_EXPORT OrviControlContainer : public OrviControlBase {
public:
    explicit OrviControlContainer(PageDoc* page);
    ~OrviControlContainer() override;

    // The object to control: the control's angle becomes the object's and its list holds only
    // the object. A null object changes nothing.
    virtual void SetControlObject(ObjectContainer* object);
    ObjectContainer* GetControlObject();
};

}  // namespace Orvi
