#pragma once

namespace Orvi {

class OrviObjectRuntimeInterface;
class OrviObjectRuntimeManager;
struct OrviPluginInfo;

// How a manager turns an object-runtime descriptor into a plug-in object and releases it again.
// A manager uses its plug-in manager unless it is given another loader.
class ObjectRuntimeLoader {
public:
    virtual ~ObjectRuntimeLoader() = default;
    // The plug-in object for the descriptor, or null when it cannot be loaded.
    virtual OrviObjectRuntimeInterface* Load(OrviPluginInfo* descriptor) = 0;
    virtual void Unload(OrviObjectRuntimeInterface* object) = 0;
};

// Gives a constructed manager another loader (not owned; null: its plug-in manager again).
void SetObjectRuntimeLoader(OrviObjectRuntimeManager& manager, ObjectRuntimeLoader* loader);

}  // namespace Orvi
