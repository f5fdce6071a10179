#include "orvi/NativeEventListener.h"

namespace Orvi {

// Defined here so that the interface's type information lives in the engine.
NativeEventListener::NativeEventListener() = default;
NativeEventListener::NativeEventListener(const NativeEventListener&) = default;
NativeEventListener& NativeEventListener::operator=(const NativeEventListener&) = default;
NativeEventListener::~NativeEventListener() = default;

}  // namespace Orvi
