#include "OrviChineseBrush.h"

#include <new>

#include "OrviChineseBrushSkia.h"

namespace Orvi {

bool ChineseBrush::Construct() {
    ORVI_PEN_LOG("%s line: %d", "Orvi::ChineseBrush::Construct", __LINE__);
    std::unique_ptr<Pen> renderer(new (std::nothrow) ChineseBrushSkia());
    if (!renderer) return false;
    // A renderer that cannot make its body answers every later call with E_INVALID_DATA.
    renderer->Construct();
    InstallRenderer(std::move(renderer));
    return true;
}

}  // namespace Orvi
