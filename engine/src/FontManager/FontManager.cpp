#include "FontManager/FontManager.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <new>

#include "Util/EngineLog.h"

namespace Orvi {

namespace {

constexpr const char* kFontExtension = ".ttf";
// Variants of a family that are not families of their own.
constexpr const char* kVariantSuffixes[] = {"-Bold", "-BoldItalic", "-Italic"};

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

struct FontManagerState {
    mutable std::mutex mutex;
    std::vector<std::string> paths;
    std::vector<FontManager::Family> families;
};

FontManager::FontManager() : m(new (std::nothrow) FontManagerState) {}
FontManager::~FontManager() = default;

FontManager* FontManager::GetInstance() {
    // Kept until the process ends: font users may run during other objects' teardown.
    static FontManager* instance = new (std::nothrow) FontManager;
    return instance;
}

bool FontManager::AppendFontPath(const char* path) {
    if (!m || !path || !*path) return false;
    try {
        std::string folder(path);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        std::lock_guard<std::mutex> lock(m->mutex);
        if (std::find(m->paths.begin(), m->paths.end(), folder) != m->paths.end()) return false;
        std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
        if (!dir) return false;
        m->paths.push_back(folder);
        std::vector<Family> found;
        while (dirent* entry = readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (!EndsWith(name, kFontExtension)) continue;
            const std::string family =
                name.substr(0, name.size() - std::string(kFontExtension).size());
            if (family.empty()) continue;
            bool variant = false;
            for (const char* suffix : kVariantSuffixes)
                variant = variant || EndsWith(family, suffix);
            if (variant) continue;
            struct stat st;
            const std::string full = folder + "/" + name;
            if (stat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
            found.push_back(Family{folder, family});
        }
        dir.reset();
        // Listing order depends on the file system: families of one folder are kept by name.
        std::sort(found.begin(), found.end(),
                  [](const Family& a, const Family& b) { return a.name < b.name; });
        for (Family& f : found) {
            ENGINE_LOG("FontManager path = %s, name = %s script = 0 script = 0",
                       f.directory.c_str(), f.name.c_str());
            m->families.push_back(std::move(f));
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::vector<std::string> FontManager::GetFontPaths() const {
    if (!m) return {};
    std::lock_guard<std::mutex> lock(m->mutex);
    return m->paths;
}

std::vector<FontManager::Family> FontManager::GetFamilies() const {
    if (!m) return {};
    std::lock_guard<std::mutex> lock(m->mutex);
    return m->families;
}

}  // namespace Orvi
