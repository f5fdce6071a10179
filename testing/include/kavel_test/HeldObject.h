#pragma once

// Page objects a test holds through the object registry, as a page or a control holds them, so
// that a holder which gives its hold back last (a control destroyed after the test's object
// went out of scope, or before it) deletes the object exactly once.

#include <memory>

#include "orvi/ObjectBase.h"

namespace kavel_test {

struct GiveBackHold {
    void operator()(Orvi::ObjectBase* object) const {
        // The registry deletes the object when this was the last hold; an object it never
        // counted is the test's own.
        if (object && !object->ReleaseInstance()) delete object;
    }
};

template <class T>
using HeldObject = std::unique_ptr<T, GiveBackHold>;

// Takes a constructed object into the test's hold.
template <class T>
HeldObject<T> Hold(T* object) {
    if (object) object->BindInstance();
    return HeldObject<T>(object);
}

}  // namespace kavel_test
