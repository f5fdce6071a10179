#pragma once

// What the engine's fuzz targets that draw with real pens share: the plug-in context the program
// gives the process's pen manager, and the full class names of the listed pens whose modules
// load (from the build's lib/ folder beside bin/, where the targets lie).

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Canvas/PenManager/PenManager.h"
#include "Canvas/PenManager/PenManagerST.h"
#include "kavel_test/PluginTable.h"
#include "orvi/List.h"
#include "orvi/OrviPluginInfo.h"
#include "orvi/PluginManager.h"
#include "orvi/String.h"

namespace fuzz_pens {

using kavel_test::PluginTable;

// A manager of its own keeps the pens loaded (and with them the shared engine they link) for the
// whole run. Without any pen module only the missing-pen paths would be fuzzed: that stops the
// target at start-up.
inline const std::vector<std::unique_ptr<Orvi::String>>& AvailablePens(const char* target) {
    static const auto* pens = [target] {
        auto* out = new std::vector<std::unique_ptr<Orvi::String>>();
        if (!Orvi::PenManagerST::getInstance()->SetContext(&PluginTable())) std::abort();
        Orvi::PluginManager plugins;
        Orvi::List list;
        Orvi::String type;
        if (!plugins.Construct(&PluginTable()) || !list.Construct() || !type.Construct("Pen") ||
            !plugins.GetPluginList(&list, &type))
            std::abort();
        static auto* keeper = new Orvi::PenManager();
        if (!keeper->Construct()) std::abort();
        for (int i = 0; i < list.GetCount(); ++i) {
            const auto* info = static_cast<Orvi::PluginInfo*>(list.Get(i));
            auto name = std::make_unique<Orvi::String>();
            if (!name->Construct(info->GetPackageName()) || !name->Append(".") ||
                !name->Append(info->GetClassName()))
                std::abort();
            if (keeper->GetPenExact(name.get())) out->push_back(std::move(name));
        }
        plugins.ReleasePluginList(&list);
        if (out->empty()) std::abort();
        std::fprintf(stderr, "%s: %zu pen modules\n", target, out->size());
        return out;
    }();
    return *pens;
}

}  // namespace fuzz_pens
