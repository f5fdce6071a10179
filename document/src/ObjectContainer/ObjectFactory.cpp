// The object factory: a new, constructed object of a kind named by its type id.
#include <memory>
#include <new>

#include "_Common/DocLog.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"

namespace Orvi {

namespace {

// Turns a type id into a newly constructed object that the caller owns, or null on failure.
template <class Kind>
ObjectBase* Make() {
    std::unique_ptr<Kind> object(new (std::nothrow) Kind());
    if (!object) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
    // When Construct fails, the unique_ptr deletes the half-built object; release hands it over
    // only after success.
    if (!object->Construct()) return nullptr;
    return object.release();
}

}  // namespace

ObjectBase* ObjectFactory(int type) {
    switch (type) {
        case ObjectBase::TYPE_STROKE:
            return Make<ObjectStroke>();
        case ObjectBase::TYPE_TEXT_BOX:
            return Make<ObjectTextBox>();
        case ObjectBase::TYPE_IMAGE:
            return Make<ObjectImage>();
        case ObjectBase::TYPE_CONTAINER:
            return Make<ObjectContainer>();
        // An id outside the four kinds above creates nothing and sets E_INVALID_ARG.
        default:
            ORVI_DOC_LOG("[ObjectFactory] : type is invalid");
            return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG);
    }
}

}  // namespace Orvi
