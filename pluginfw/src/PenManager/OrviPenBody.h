#pragma once

#include <memory>

#include "orvi/OrviPenInterface.h"

namespace Orvi {

// The body of an OrviPen. managerAlive is shared with the pen manager that made the pen: the
// manager clears it when it unloads its plug-ins, and the pen then calls nothing.
struct OrviPenBody {
    OrviPenInterface* pen = nullptr;  // the plug-in manager's wrapper; not owned
    void* window = nullptr;
    OrviPenInterface::ChangedEventListener* listener = nullptr;
    std::shared_ptr<const bool> managerAlive;
};

}  // namespace Orvi
