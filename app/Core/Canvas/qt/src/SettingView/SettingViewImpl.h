#pragma once

// The body of a setting view, and what its tests reach of it.

#include <QWidget>
#include <memory>
#include <vector>

#include "CoreRegistry/CoreRegistry.h"
#include "SettingView/SettingView.h"
#include "SettingViewInfoManager/SettingViewInfoManager.h"
#include "orvi/OrviPenPluginManager.h"
#include "orvi/OrviPenPreview.h"
#include "orvi/OrviPluginManager.h"

namespace ControlCore {

struct SettingViewImpl {
    QWidget* parentWindow = nullptr;
    Orvi::OrviView* view = nullptr;
    std::unique_ptr<SettingViewInfoManager> infoManager;
    std::unique_ptr<Orvi::OrviPluginManager> pluginManager;
    std::unique_ptr<Orvi::OrviPenPluginManager> penPluginManager;
    // The pen plug-ins that loaded, in the list's order (entries of the pen plug-in list).
    std::vector<Orvi::OrviPenPluginInfo*> penPlugins;
    Orvi::OrviPenPreview penPreview;
    // The store given, or the user's settings file.
    CoreRegistryStore registryStore;
    SettingStore* store = nullptr;
};

// For the tests: the preview as the last draw left it.
struct SettingViewAccess {
    static Orvi::OrviPenPreview& preview(SettingView& view) { return view.m_impl->penPreview; }
};

}  // namespace ControlCore
