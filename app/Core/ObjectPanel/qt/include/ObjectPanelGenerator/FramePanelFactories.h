#pragma once

// Puts the framed-picture panels' factories (formula, photo frame, shaped photo frame) into a
// panel generator's table.

namespace ControlCore {

class ObjectPanelGenerator;

void registerFramePanels(ObjectPanelGenerator& generator);

}  // namespace ControlCore
