#pragma once

// The library refresh for the windows: the refresh with its QString forms, which convert and
// forward.

#include <QString>

#include "Refresh/Refresh.h"

namespace ControlCore {

class RefreshQt : public Refresh {
public:
    using Refresh::addLocalFile;
    using Refresh::refresh;
    void addLocalFile(const QString& path);
    bool refresh(const QString& folder);
};

}  // namespace ControlCore
