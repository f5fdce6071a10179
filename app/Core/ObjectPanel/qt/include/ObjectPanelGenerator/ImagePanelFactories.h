#pragma once

// Puts the image panels' factories into a panel generator's table.

namespace ControlCore {

class ObjectPanelGenerator;

void registerImagePanels(ObjectPanelGenerator& generator);

}  // namespace ControlCore
