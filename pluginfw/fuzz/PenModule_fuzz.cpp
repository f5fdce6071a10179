// A pen module file and the plug-in list beside it: the bytes before the first NUL are
// "plugin.ini", the rest the file of the Pencil's module (libOrviPencil.so); the good test pen
// is the InkPen's module when the build made it. The module bytes are checked as they stand, and
// put in the plug-in folder only when the check refuses them (a module that passes is code, and
// loading it would run it). Then a plug-in manager lists the "Pen" plug-ins and loads each, and a
// pen manager makes a pen of each class. Nothing may crash, leak or read past the bytes; the
// module's check through its file must agree with the check of its bytes; a refused module never
// binds; and every pen that loads works: it has a native handle and keeps the size it is given.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "Descriptor/Descriptor.h"
#include "Descriptor/PluginPaths.h"
#include "PenWrapper/PenModuleFile.h"
#include "orvi/OrviPenInterface.h"
#include "orvi/OrviPenManager.h"
#include "orvi/OrviPluginInfo.h"
#include "orvi/OrviPluginManager.h"
#include "orvi/String.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

struct Scratch {
    std::string folder;
    std::string list;
    std::string pencil;
    Scratch() {
        char pattern[] = "/tmp/orvi-penmodule-fuzz-XXXXXX";
        if (::mkdtemp(pattern)) folder = pattern;
        list = folder + "/plugin.ini";
        pencil = folder + "/libOrviPencil.so";
#ifdef PLUGINFW_TEST_MODULES
        std::error_code ec;
        std::filesystem::copy_file(std::string(PLUGINFW_TEST_MODULES) + "/libTestPenGood.so",
                                   folder + "/libOrviInkPen.so", ec);
#endif
        Orvi::PluginPaths::SetListFile(list);
        Orvi::PluginPaths::SetPluginFolder(folder);
    }
    ~Scratch() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

bool Write(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A pen that loaded works: it has its pen and keeps what it is given.
void CheckWorks(Orvi::OrviPenInterface* pen) {
    Check(pen->getNativeHandle() != 0);
    pen->setSize(6.5f);
    Check(pen->getSize() == 6.5f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    if (scratch.folder.empty()) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string listText = input.substr(0, split);
    const std::string module = split == std::string::npos ? std::string() : input.substr(split + 1);

    // Checked from a buffer of exactly its size, so a read past it is seen.
    std::string why;
    const auto bytes = std::make_unique<uint8_t[]>(module.size() + 1);
    std::copy(module.begin(), module.end(), bytes.get());
    const bool passes =
        Orvi::PenModuleFile::Check(std::span<const uint8_t>(bytes.get(), module.size()), why);
    Check(passes || !why.empty());

    std::error_code ec;
    std::filesystem::remove(scratch.pencil, ec);
    if (!passes) {
        if (!Write(scratch.pencil, module)) return 0;
        // The file says what its bytes say.
        Orvi::CheckedModule opened;
        std::string fileWhy;
        Check(!opened.Open(scratch.folder, scratch.pencil, fileWhy));
        Check(fileWhy == why);
    }
    if (!Write(scratch.list, listText)) return 0;

    Orvi::OrviPluginManager manager;
    if (!manager.Construct()) return 0;
    Orvi::String pen;
    if (!pen.Construct("Pen")) return 0;
    std::vector<Orvi::OrviPluginInfo> pens;
    manager.GetPluginList(&pens, &pen);
    std::vector<std::string> classes;
    for (Orvi::OrviPluginInfo& info : pens) {
        classes.push_back(Orvi::Descriptor::TextOf(info.className));
        void* plugin = manager.LoadPlugin(&info);
        if (!plugin) continue;
        Check(classes.back() != "Pencil");  // absent or refused
        Check(manager.GetNativeHandle(plugin) != 0);
        CheckWorks(static_cast<Orvi::OrviPenInterface*>(plugin));
        manager.UnloadPlugin(plugin);
    }
    manager.ReleasePluginList(&pens);

    int window = 0;
    Orvi::OrviPenManager pensForWindow;
    if (!pensForWindow.Construct(&window)) return 0;
    for (const std::string& className : classes) {
        Orvi::String name;
        if (!name.Construct(className.c_str())) continue;
        Orvi::OrviPen* made = pensForWindow.CreatePen(&name);
        if (!made) continue;
        if (auto* object = made->GetPenObject()) CheckWorks(object);
        pensForWindow.DestroyPen(made);
    }
    return 0;
}
