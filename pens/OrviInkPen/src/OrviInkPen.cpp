#include "OrviInkPen.h"

#include <new>

#include "OrviInkPenSkia.h"

namespace Orvi {

bool InkPen::Construct() {
    ORVI_PEN_LOG("%s line: %d", "Orvi::InkPen::Construct", __LINE__);
    std::unique_ptr<Pen> renderer(new (std::nothrow) InkPenSkia());
    if (!renderer) return false;
    // A renderer that cannot make its body answers every later call with E_INVALID_DATA.
    renderer->Construct();
    InstallRenderer(std::move(renderer));
    return true;
}

}  // namespace Orvi
