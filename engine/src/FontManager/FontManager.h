#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Orvi {

struct FontManagerState;

// The engine's process-wide registry of font folders and the font families found in them (a
// family is a ".ttf" file, named by its file name without the extension; bold and italic
// variants are not families of their own). Folders arrive through
// native_fontmanager_appendfontpath; each is recorded once. Safe to use from any thread.
class FontManager {
public:
    static FontManager* GetInstance();

    // Registers a folder (trailing "/" removed) and its families. False for a null or empty
    // path, a folder recorded before, or one that cannot be listed.
    bool AppendFontPath(const char* path);

    // What has been recorded so far, in order.
    std::vector<std::string> GetFontPaths() const;
    struct Family {
        std::string directory;
        std::string name;
    };
    std::vector<Family> GetFamilies() const;

    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

private:
    FontManager();
    ~FontManager();

    std::unique_ptr<FontManagerState> m;
};

}  // namespace Orvi
