#include "RefreshQt.h"

#include "LibraryCoreQt.h"

namespace ControlCore {

void RefreshQt::addLocalFile(const QString& path) {
    addLocalFile(LibraryCoreQt::toUtf8(path));
}

bool RefreshQt::refresh(const QString& folder) {
    return refresh(LibraryCoreQt::toUtf8(folder));
}

}  // namespace ControlCore
