#include "FolderFileListQt.h"

#include "LibraryCoreQt.h"

bool FolderFileListQt::construct(const QString& folder) {
    return construct(LibraryCoreQt::toUtf8(folder));
}
