#pragma once

// A container panel that offers its source copy to a preview worker: the panel manager hands it
// the slot when the panel becomes the active container panel, and empties the slot of it when the
// panel goes. The panel publishes under this interface's address.

#include <memory>

namespace ControlCore {

class SketchPreviewSlot;

class SketchPreviewPublisher {
public:
    virtual ~SketchPreviewPublisher() = default;
    // Null stops publishing.
    virtual void setPreviewSlot(std::shared_ptr<SketchPreviewSlot> slot) = 0;
};

}  // namespace ControlCore
