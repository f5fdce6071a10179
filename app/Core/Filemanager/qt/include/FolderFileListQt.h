#pragma once

// A folder's listings for the windows: the listing object bound by a QString folder.

#include <QString>

#include "FolderFileList/FolderFileList.h"

class FolderFileListQt : public FolderFileList {
public:
    using FolderFileList::construct;
    bool construct(const QString& folder);
};
