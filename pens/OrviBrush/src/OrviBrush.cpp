#include "OrviBrush.h"

#include <new>

#include "OrviBrushSkia.h"

namespace Orvi {

bool Brush::Construct() {
    ORVI_PEN_LOG("%s line: %d", "Orvi::Brush::Construct", __LINE__);
    std::unique_ptr<Pen> renderer(new (std::nothrow) BrushSkia());
    if (!renderer) return false;
    // A renderer that cannot make its body answers every later call with E_INVALID_DATA.
    renderer->Construct();
    InstallRenderer(std::move(renderer));
    return true;
}

}  // namespace Orvi
