// The QString forms of the library refresh.

#include <QString>

#include "LibraryCoreQt.h"
#include "Refresh/Refresh.h"

namespace ControlCore {

void Refresh::addLocalFile(const QString& path) {
    addLocalFile(LibraryCoreQt::toUtf8(path));
}

bool Refresh::refresh(const QString& folder) {
    return refresh(LibraryCoreQt::toUtf8(folder));
}

}  // namespace ControlCore
