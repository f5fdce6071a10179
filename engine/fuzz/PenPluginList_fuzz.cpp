// The pen plug-in list over a plug-in list file made of the input: the bytes before the first
// NUL are "plugin.ini", the rest a script of look-ups by pen name and package name, loads,
// prefix uninstalls and relists, each name taken from the script or from a listed entry. No pen
// library exists, so nothing loads. Nothing may crash or leak, a look-up answers -1 or the
// first entry carrying that exact name, and an uninstall takes out at most one entry.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Descriptor/PluginPaths.h"
#include "orvi/List.h"
#include "orvi/OrviPenPluginManager.h"
#include "orvi/OrviPluginManager.h"
#include "orvi/String.h"

namespace {

struct PenListScratch {
    std::string file;
    PenListScratch() {
        char pattern[] = "/tmp/orvi-penlist-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd >= 0) ::close(fd);
        file = pattern;
        Orvi::PluginPaths::SetListFile(file);
        Orvi::PluginPaths::SetPluginFolder("/nonexistent-orvi-penlist-folder");
    }
    ~PenListScratch() { ::unlink(file.c_str()); }
};

void Check(bool condition) {
    if (!condition) std::abort();
}

Orvi::OrviPenPluginInfo* EntryAt(Orvi::OrviPenPluginManager& list, int i) {
    Orvi::List* entries = list.GetPenPluginInfoList();
    return entries ? static_cast<Orvi::OrviPenPluginInfo*>(entries->Get(i)) : nullptr;
}

int Count(Orvi::OrviPenPluginManager& list) {
    Orvi::List* entries = list.GetPenPluginInfoList();
    return entries ? entries->GetCount() : 0;
}

bool Same(const Orvi::String* a, const Orvi::String* b) {
    return a && b && a->CompareTo(b) == 0;
}

// A look-up answers -1 (no entry of that name) or the first entry with exactly that name.
void CheckLookUp(Orvi::OrviPenPluginManager& list, const Orvi::String* name, bool package) {
    const int found =
        package ? list.GetPenPluginIndexByPackageName(name) : list.GetPenPluginIndexByPenName(name);
    const int n = Count(list);
    Check(found >= -1 && found < n);
    for (int i = 0; i < (found < 0 ? n : found); ++i) {
        Orvi::OrviPenPluginInfo* e = EntryAt(list, i);
        Check(!e || !Same(package ? e->GetPackageName() : e->GetPenName(), name));
    }
    if (found >= 0) {
        Orvi::OrviPenPluginInfo* e = EntryAt(list, found);
        Check(e && Same(package ? e->GetPackageName() : e->GetPenName(), name));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PenListScratch scratch;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string listText = input.substr(0, split);
    const std::string script = split == std::string::npos ? std::string() : input.substr(split + 1);

    std::FILE* f = std::fopen(scratch.file.c_str(), "wb");
    if (!f) return 0;
    if (!listText.empty()) std::fwrite(listText.data(), 1, listText.size(), f);
    std::fclose(f);

    Orvi::OrviPluginManager plugins;
    if (!plugins.Construct()) return 0;
    // The list ends before the plug-in manager it lists.
    auto list = std::make_unique<Orvi::OrviPenPluginManager>();
    if (!list->Construct(&plugins)) return 0;
    Check(list->GetPenCount() == Count(*list));

    size_t at = 0;
    while (at < script.size()) {
        const uint8_t op = static_cast<uint8_t>(script[at++]);
        const size_t length = at < script.size() ? static_cast<uint8_t>(script[at++]) : 0;
        const std::string text = script.substr(at, length);
        at += text.size();
        Orvi::String name;
        if (op & 0x80) {
            // A listed entry's own name or package (by the length byte as an index).
            const int n = Count(*list);
            Orvi::OrviPenPluginInfo* e = n ? EntryAt(*list, static_cast<int>(length) % n) : nullptr;
            const Orvi::String* own =
                e ? ((op & 1) ? e->GetPackageName() : e->GetPenName()) : nullptr;
            if (!own || !name.Construct(own)) continue;
        } else if (!name.Construct(text.c_str())) {
            continue;
        }
        switch (op & 7) {
            case 0:
            case 1:
                CheckLookUp(*list, &name, (op & 1) != 0);
                break;
            case 2:
            case 3:
                list->LoadPenPlugin(&name);
                CheckLookUp(*list, &name, false);
                break;
            case 4:
            case 5: {
                const int before = Count(*list);
                list->UninstallPenPlugin(&name);
                const int after = Count(*list);
                Check(after == before || after == before - 1);
                break;
            }
            case 6:
                list->InitPenPlugin();
                break;
            default:
                list->InstallPenPlugin(&name);
                break;
        }
    }
    list.reset();
    return 0;
}
