#pragma once

namespace Orvi {

class ObjectBase;

namespace Doc {

// The object factory of the library: a new, constructed object of the kind the type id names
// (an ObjectBase::Type), owned by the caller. An unknown type fails with E_INVALID_ARG, an
// allocation with E_OUT_OF_MEMORY; a kind whose construction fails leaves its own error.
// ObjectFactory (orvi/ObjectContainer.h) is this with templateProperty false.
ObjectBase* MakeObject(int type, bool templateProperty);

}  // namespace Doc

}  // namespace Orvi
