#pragma once

// Puts the factories of the text panels (plain, date and time, account texts) and of the date,
// voice-tag and schedule container panels into a panel generator's table.

namespace ControlCore {

class ObjectPanelGenerator;

void registerTextAndDatePanels(ObjectPanelGenerator& generator);

}  // namespace ControlCore
