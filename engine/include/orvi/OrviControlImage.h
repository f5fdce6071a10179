#pragma once

#include "orvi/Export.h"
#include "orvi/OrviControlBase.h"

namespace Orvi {

class ObjectImage;
class ControlImageImpl;

// The control around one image object: the base control with the object as its only entry.
// The base part is ready after the constructor; Construct then makes the image kind's own
// record (once: a second call fails with E_ALREADY_INIT and keeps the first). The program's
// image panel derives from it.
class ORVI_EXPORT OrviControlImage : public OrviControlBase {
public:
    explicit OrviControlImage(PageDoc* page);
    ~OrviControlImage() override;

    void OnDrawObject(QPainter* painter, Rect* rect, ObjectBase* object) override;
    void OnFlip(int direction, ObjectBase* object) override;
    bool Construct() override;
    void OnObjectChanged() override;
    void OnDraw(QPainter* painter) override;

    // The object to control: the control's angle becomes the object's and its list holds only
    // the object. A null object changes nothing.
    virtual void SetControlObject(ObjectImage* object);
    // Null when the control lists no object.
    ObjectImage* GetControlObject();

private:
    ControlImageImpl* mImageImpl = nullptr;
};

}  // namespace Orvi
