#include "OrviMagicPen.h"

#include <new>

#include "OrviMagicPenSkia.h"

namespace Orvi {

bool MagicPen::Construct() {
    ORVI_PEN_LOG("%s line: %d", "Orvi::MagicPen::Construct", __LINE__);
    std::unique_ptr<Pen> renderer(new (std::nothrow) MagicPenSkia());
    if (!renderer) return false;
    // A renderer that cannot make its body answers every later call with E_INVALID_DATA.
    renderer->Construct();
    InstallRenderer(std::move(renderer));
    return true;
}

}  // namespace Orvi
