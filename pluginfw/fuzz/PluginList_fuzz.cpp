// Bytes as the plug-in list file "plugin.ini": a plug-in manager reads them and lists every type,
// the "Pen" type and the class name of the first line, and looks that class name up; no plug-in
// folder is set up, so nothing is loaded. Nothing may crash, leak or read past a line, and every
// listed record must carry the type it was asked for and a class name no other record has.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Descriptor/Descriptor.h"
#include "Descriptor/PluginPaths.h"
#include "orvi/OrviPluginInfo.h"
#include "orvi/OrviPluginManager.h"
#include "orvi/String.h"

namespace {

struct Scratch {
    std::string file;
    Scratch() {
        char pattern[] = "/tmp/orvi-pluginlist-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd >= 0) ::close(fd);
        file = pattern;
        Orvi::PluginPaths::SetListFile(file);
        // An empty folder: a class name that names a pen finds no library.
        Orvi::PluginPaths::SetPluginFolder("/nonexistent-orvi-plugin-folder");
    }
    ~Scratch() { ::unlink(file.c_str()); }
};

void Check(bool condition) {
    if (!condition) std::abort();
}

void ListAndCheck(Orvi::OrviPluginManager& manager, const char* type) {
    Orvi::String t;
    if (!t.Construct(type)) return;
    std::vector<Orvi::OrviPluginInfo> list;
    manager.GetPluginList(&list, &t);
    const bool all = std::string(type) == "all";
    for (size_t i = 0; i < list.size(); ++i) {
        Check(all || Orvi::Descriptor::SameText(list[i].type, &t));
        for (size_t j = 0; j < i; ++j)
            Check(!Orvi::Descriptor::SameText(list[i].className, list[j].className));
    }
    manager.ReleasePluginList(&list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    std::FILE* f = std::fopen(scratch.file.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    Orvi::OrviPluginManager manager;
    if (!manager.Construct()) return 0;
    ListAndCheck(manager, "all");
    ListAndCheck(manager, "Pen");

    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string className;
    Orvi::Descriptor::ClassNameField(text.substr(0, text.find('\n')), className);
    Orvi::String name;
    if (!name.Construct(className.c_str())) return 0;
    Orvi::OrviPluginInfo info;
    manager.GetPluginInfo(&info, &name);
    ListAndCheck(manager, className.c_str());
    if (info.className && !info.className->IsEmpty()) manager.LoadPlugin(&info);
    return 0;
}
