#include "orvi/OrviControlImage.h"

#include <memory>
#include <new>

#include "orvi/Fail.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"

namespace Orvi {

namespace {
constexpr FailSite kImageFail{"[OrviSDK-engine] OrviControlImage: ", 0};
}  // namespace

// The image kind's own record; it holds nothing the control's behaviour uses.
class ControlImageImpl {
public:
    virtual ~ControlImageImpl() = default;
};

OrviControlImage::OrviControlImage(PageDoc* page) : OrviControlBase(page) {
    OrviControlBase::Construct();
}

OrviControlImage::~OrviControlImage() {
    delete mImageImpl;
}

bool OrviControlImage::Construct() {
    if (mImageImpl) return ORVI_FAIL(kImageFail, E_ALREADY_INIT);
    mImageImpl = new (std::nothrow) ControlImageImpl();
    if (!mImageImpl) return ORVI_FAIL(kImageFail, E_OUT_OF_MEMORY);
    return true;
}

void OrviControlImage::OnDrawObject(QPainter* painter, Rect* rect, ObjectBase* object) {
    OrviControlBase::OnDrawObject(painter, rect, object);
}

void OrviControlImage::OnFlip(int direction, ObjectBase* object) {
    OrviControlBase::OnFlip(direction, object);
}

void OrviControlImage::OnObjectChanged() {
    OrviControlBase::OnObjectChanged();
}

void OrviControlImage::OnDraw(QPainter* painter) {
    OrviControlBase::OnDraw(painter);
}

void OrviControlImage::SetControlObject(ObjectImage* object) {
    if (!object) return;
    mRotateAngle = object->GetRotation();
    ObjectList list;
    if (!list.Construct() || !list.Add(object)) return;
    SetObjectList(&list);
}

ObjectImage* OrviControlImage::GetControlObject() {
    ObjectList* list = GetObjectList();
    if (!list || list->GetCount() == 0) return nullptr;
    return dynamic_cast<ObjectImage*>(list->Get(0));
}

}  // namespace Orvi
