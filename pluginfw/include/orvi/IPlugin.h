#pragma once

#include "orvi/Export.h"

namespace Orvi {

// The root of every object a plug-in hands to the framework: a pen object inside a pen plug-in
// is one. The framework calls these through the object's native handle: Construct and onLoad
// when the plug-in is loaded, onUnload and the destructor when it is unloaded. The slot order is
// part of the interface between the framework, the engine and every plug-in library.
class ORVI_EXPORT IPlugin {
public:
    virtual ~IPlugin() = default;
    virtual bool Construct() = 0;
    virtual void onLoad(void* context) = 0;
    virtual void onUnload() = 0;
    virtual bool setProperty(void* property) = 0;
    virtual bool getProperty(void* property) = 0;

protected:
    IPlugin() = default;
    IPlugin(const IPlugin&) = default;
    IPlugin& operator=(const IPlugin&) = default;
};

}  // namespace Orvi
