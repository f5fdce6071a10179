#pragma once

#include <memory>

#include "orvi/OrviObjectRuntime.h"

namespace Orvi {

// Hands a plug-in's notices to one runtime's listener.
class UpdateForwarder : public OrviORUpdateEventListener {
public:
    explicit UpdateForwarder(OrviORUpdateEventListener* target) : m_target(target) {}
    void OnUpdate(int32_t first, int32_t second) override { m_target->OnUpdate(first, second); }
    void OnUpdate(int32_t value) override { m_target->OnUpdate(value); }

private:
    OrviORUpdateEventListener* m_target;
};

// The body of a runtime: its plug-in object (its manager's, null when there is none) and the
// forwarder the plug-in holds now, if any.
class OrviObjectRuntimeImpl {
public:
    explicit OrviObjectRuntimeImpl(OrviObjectRuntimeInterface* plugin) : object(plugin) {}

    OrviObjectRuntimeInterface* object;
    std::unique_ptr<UpdateForwarder> forwarder;
};

}  // namespace Orvi
