// The object factory: a new, constructed object of a kind named by its type id.
#include "_ObjectFactory/ObjectFactory.h"

#include <memory>
#include <new>

#include "_Common/DocLog.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"

namespace Orvi {

namespace {

template <class Kind>
ObjectBase* Make(int type, bool templateProperty) {
    std::unique_ptr<Kind> object(new (std::nothrow) Kind());
    if (!object) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
    if (!object->Construct(templateProperty)) {
        ORVI_DOC_LOG("[ObjectFactory] : Construct() of type %d failed", type);
        // The object goes without replacing the error of its construction.
        LastErrorKeeper keep;
        object.reset();
        return nullptr;
    }
    return object.release();
}

}  // namespace

namespace Doc {

ObjectBase* MakeObject(int type, bool templateProperty) {
    switch (type) {
        case ObjectBase::TYPE_STROKE:
            return Make<ObjectStroke>(type, templateProperty);
        case ObjectBase::TYPE_TEXT_BOX:
            return Make<ObjectTextBox>(type, templateProperty);
        case ObjectBase::TYPE_IMAGE:
            return Make<ObjectImage>(type, templateProperty);
        case ObjectBase::TYPE_CONTAINER:
            return Make<ObjectContainer>(type, templateProperty);
        default:
            return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG,
                                "[ObjectFactory] : type[%d] is invalid", type);
    }
}

}  // namespace Doc

ObjectBase* ObjectFactory(int type) {
    return Doc::MakeObject(type, false);
}

}  // namespace Orvi
