// Page files: the first half (header, fixed part, flexible area) read as the note reads it when
// it opens, then the layer area with every object. A file is either read or refused with
// E_INVALID_DATA (E_OUT_OF_MEMORY when an allocation fails); either way the page gives back
// every layer and object it took.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "PageDoc/LayerDoc.h"
#include "PageDoc/PageDocImpl.h"
#include "PageDoc/PageFile.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "orvi/Error.h"
#include "orvi/String.h"

namespace {

// One note folder with an empty media store for the whole run.
Orvi::MediaFileManager* Store() {
    static Orvi::MediaFileManager* store = [] {
        const std::string folder =
            (std::filesystem::temp_directory_path() / "kavel-pagefile-fuzz").string();
        std::filesystem::create_directories(folder + "/media");
        Orvi::String path;
        auto* made = new Orvi::MediaFileManager();
        if (!path.Construct(folder.c_str()) || !made->Construct(&path)) std::abort();
        return made;
    }();
    return store;
}

bool Refused() {
    const auto code = Orvi::Error::GetError();
    return code == Orvi::Error::E_INVALID_DATA || code == Orvi::Error::E_OUT_OF_MEMORY;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int before = Orvi::ObjectInstanceManager::Count();
    {
        Orvi::PageDocImpl page;
        if (!page.IsConstructed()) std::abort();
        page.attachedHandle = std::make_unique<Orvi::AttachedHandle>();
        page.attachedHandle->mediaFileManager = Store();
        page.attachedHandle->noteWidth = 1080;
        page.SetStringIDManager();
        page.attachedHandle->stringIDManager = page.stringIDManager.get();
        page.height = 1920;
        Orvi::Doc::PageFileBytes in(data, size);
        if (!Orvi::Doc::ReadPageHeader(&page, in, 1080, 24, nullptr)) {
            if (!Refused()) std::abort();
        } else if (!Orvi::Doc::ReadPageLayers(&page, in)) {
            if (!Refused()) std::abort();
        }
    }
    if (Orvi::ObjectInstanceManager::Count() != before) std::abort();
    return 0;
}
