#include "orvi/OrviSettingViewInterface.h"

namespace Orvi {

OrviSettingViewInterface::SpoidColorPickerChangedEventListener::
    ~SpoidColorPickerChangedEventListener() = default;

OrviSettingViewInterface::OrviBackgroundColorChangeListener::~OrviBackgroundColorChangeListener() =
    default;

}  // namespace Orvi
