#pragma once

#include "orvi/Export.h"

namespace Orvi {

class String;

// Told of plug-in packages installed or removed, by class name. The pen manager and the
// object-runtime manager only store it.
class ORVI_EXPORT InstallEventListener {
public:
    virtual void onInstalled(const String* className) = 0;
    virtual void onUninstalled(const String* className) = 0;

protected:
    ~InstallEventListener() = default;
};

}  // namespace Orvi
