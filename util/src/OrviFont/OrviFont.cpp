#include "orvi/OrviFont.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "orvi/DynamicLibrary.h"
#include "orvi/Error.h"
#include "orvi/Fail.h"
#include "orvi/Handle.h"
#include "orvi/List.h"
#include "orvi/String.h"

namespace Orvi {

namespace fs = std::filesystem;

namespace {

// The engine library and the entry point that registers a font folder with its font manager.
constexpr const char* kEngineLibrary = "libOrviengine.so";
constexpr const char* kAppendFontPath = "native_fontmanager_appendfontpath";
using AppendFontPathFn = bool (*)(const char*);

// The SDK's own font files, looked for in the SDK font folder only, in the order a found file
// name is compared with them.
struct BuiltInFont {
    const char* fileName;
    const char* displayName;
    const char16_t* key;
};
constexpr BuiltInFont kBuiltInFonts[] = {
    {"Roboto-Regular.ttf", "Roboto", u"Roboto-Regular"},
    {"Roboto-Light.ttf", "Roboto Light", u"Roboto-Light"},
    {"RobotoCondensed-Regular.ttf", "Roboto Condensed", u"RobotoCondensed-Regular"},
    {"DroidSerif-Regular.ttf", "Droid Serif", u"DroidSerif-Regular"},
    {"VelmoraSans_Regular.ttf", "Velmora Sans", u"VelmoraSans_Regular"},
    {"Arial.ttf", "Arial", u"Arial"},
    {"Ttahoma.ttf", "Tahoma", u"Ttahoma"},
    {"Verdana.ttf", "Verdana", u"Verdana"},
    {"Times.ttf", "Times New Roman", u"Times"},
    {"DroidSansGeorgian.ttf", "Droid Sans Georgian", u"DroidSansGeorgian"},
    {"Cour.ttf", "Courier New", u"Cour"},
};

// Style suffixes dropped from a file name when it becomes a key, in this order.
constexpr const char16_t* kStyleSuffixes[] = {u"_BoldItalic", u"_Bold", u"_Italic"};

std::optional<std::string> g_sdkFontFolder;
std::optional<std::string> g_appFontFolder;

// A String's text as a view (empty for a null or unconstructed String); allocates nothing.
std::u16string_view View(const String* s) {
    const unsigned short* units = s ? s->GetPointer() : nullptr;
    return units ? std::u16string_view(reinterpret_cast<const char16_t*>(units))
                 : std::u16string_view();
}

std::u16string U16(const String* s) {
    return std::u16string(View(s));
}

std::u16string U16(const std::string& utf8) {
    String s;
    if (!s.Construct(utf8.c_str())) return std::u16string();
    return U16(&s);
}

std::unique_ptr<String> MakeString(const std::u16string& text) {
    std::unique_ptr<String> s(new (std::nothrow) String);
    if (!s || !s->Construct(reinterpret_cast<const unsigned short*>(text.c_str()))) return nullptr;
    return s;
}

// A folder path without trailing '/' (a path of one character keeps it).
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string DefaultSdkFontFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return WithoutTrailingSlash(dataHome) + "/Kavel/OrviFonts";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return WithoutTrailingSlash(home) + "/.local/share/Kavel/OrviFonts";
    return std::string();
}

std::string DefaultAppFontFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::string();
    const std::string folder = exe.parent_path().string();
    if (folder.empty()) return std::string();
    return WithoutTrailingSlash(folder) + "/fonts";
}

std::string SdkFontFolder() {
    return g_sdkFontFolder ? *g_sdkFontFolder : DefaultSdkFontFolder();
}

std::string AppFontFolder() {
    return g_appFontFolder ? *g_appFontFolder : DefaultAppFontFolder();
}

// The key of an extra font's file: the name without its extension and style suffixes.
std::u16string MakeKey(std::u16string name) {
    if (name.size() >= 4) name.resize(name.size() - 4);
    for (const char16_t* suffix : kStyleSuffixes) {
        const std::u16string s(suffix);
        for (size_t pos = name.find(s); pos != std::u16string::npos; pos = name.find(s, pos))
            name.erase(pos, s.size());
    }
    return name;
}

// Text-keyed maps look keys up by view (std::less<>), so lookups allocate nothing.
template <class T>
using TextMap = std::map<std::u16string, T, std::less<>>;

}  // namespace

class FontTableImpl {
public:
    TextMap<std::unique_ptr<FontFamily>> typefaces;
    std::map<int, std::unique_ptr<String>> nameCache;
    TextMap<std::unique_ptr<String>> displayNames;
    List fontList;  // of String*, owned
    TextMap<std::unique_ptr<String>> fontPaths;

    ~FontTableImpl() { Clear(); }

    void Clear() {
        const int count = fontList.GetCount();
        for (int i = 0; i < count; ++i) delete static_cast<String*>(fontList.Get(i));
        fontList.RemoveAll();
        typefaces.clear();
        nameCache.clear();
        displayNames.clear();
        fontPaths.clear();
    }

    bool ListHolds(const std::u16string& name) const {
        const int count = fontList.GetCount();
        for (int i = 0; i < count; ++i) {
            if (View(static_cast<const String*>(fontList.Get(i))) == name) return true;
        }
        return false;
    }

    void AppendToList(const std::u16string& name) {
        std::unique_ptr<String> s = MakeString(name);
        if (s && fontList.Add(s.get())) s.release();
    }

    // A key keeps the first family and display name given to it.
    void Insert(const std::u16string& key, const std::string& path,
                const std::u16string& displayName) {
        if (!typefaces.contains(key)) typefaces.emplace(key, FontFamily::Load(path.c_str()));
        if (!displayNames.contains(key)) displayNames.emplace(key, MakeString(displayName));
    }

    void MatchBuiltIn(const std::string& fileName, const std::string& fullPath) {
        for (const BuiltInFont& font : kBuiltInFonts) {
            if (fileName != font.fileName) continue;
            const std::u16string displayName = U16(std::string(font.displayName));
            AppendToList(displayName);
            Insert(font.key, fullPath, displayName);
            return;
        }
    }

    void MatchExtra(const std::string& fileName, const std::string& fullPath) {
        for (const auto& [name, path] : fontPaths) {
            std::string pathText;
            if (ToUtf8(path.get(), pathText) != 0 || pathText != fullPath) continue;
            if (!ListHolds(name)) AppendToList(name);
            Insert(MakeKey(U16(fileName)), fullPath, name);
        }
    }

    // The regular files of a folder in the order the system lists them.
    void Scan(const std::string& folder, bool withBuiltIns) {
        if (folder.empty()) return;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (!it->is_regular_file(typeError)) continue;
            const std::string fileName = it->path().filename().string();
            const std::string fullPath = folder == "/" ? "/" + fileName : folder + "/" + fileName;
            if (withBuiltIns) MatchBuiltIn(fileName, fullPath);
            MatchExtra(fileName, fullPath);
        }
    }
};

// ---- FontTable -------------------------------------------------------------------------------

FontTable::FontTable() = default;
FontTable::~FontTable() = default;

bool FontTable::Construct() {
    if (!ORVI_CONSTRUCT_BODY(m_impl, kSilentFail)) return false;
    if (!m_impl->fontList.Construct()) {
        m_impl.reset();
        return ORVI_FAIL(kSilentFail, E_OUT_OF_MEMORY);
    }
    return true;
}

void FontTable::Build(List* names, List* paths) {
    if (!m_impl) return;
    LastErrorKeeper keep;  // the font table reports nothing
    try {
        m_impl->Clear();
        if (names && paths) {
            const int count = names->GetCount();
            if (count == paths->GetCount()) {
                for (int i = 0; i < count; ++i) {
                    const auto* name = static_cast<const String*>(names->Get(i));
                    const auto* path = static_cast<const String*>(paths->Get(i));
                    if (!name || !path || !name->GetPointer() || !path->GetPointer()) continue;
                    const std::u16string key = U16(name);
                    if (m_impl->fontPaths.contains(key)) continue;
                    std::unique_ptr<String> copy(new (std::nothrow) String);
                    if (copy && copy->Construct(path))
                        m_impl->fontPaths.emplace(key, std::move(copy));
                }
            }
        }
        m_impl->Scan(SdkFontFolder(), true);
        m_impl->Scan(AppFontFolder(), false);
    } catch (const std::bad_alloc&) {
        // A table that ran out of memory stays as far as it got.
    }
}

void FontTable::Clear() {
    if (m_impl) m_impl->Clear();
}

List* FontTable::getFontList() {
    return m_impl ? &m_impl->fontList : nullptr;
}

FontFamily* FontTable::getTypeFace(int index) {
    if (!m_impl || index < 0 || index >= static_cast<int>(m_impl->typefaces.size())) return nullptr;
    return std::next(m_impl->typefaces.begin(), index)->second.get();
}

FontFamily* FontTable::getTypeFace(String* key) {
    if (!m_impl || !key) return nullptr;
    const auto it = m_impl->typefaces.find(View(key));
    return it == m_impl->typefaces.end() ? nullptr : it->second.get();
}

String* FontTable::getFontName(int index) {
    if (!m_impl || index < 0 || index >= static_cast<int>(m_impl->typefaces.size())) return nullptr;
    const auto cached = m_impl->nameCache.find(index);
    if (cached != m_impl->nameCache.end()) return cached->second.get();
    LastErrorKeeper keep;  // the font table reports nothing
    try {
        std::unique_ptr<String> name =
            MakeString(std::next(m_impl->typefaces.begin(), index)->first);
        if (!name) return nullptr;
        return m_impl->nameCache.emplace(index, std::move(name)).first->second.get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

String* FontTable::getFontName(String* key) {
    if (!m_impl || !key) return nullptr;
    const auto it = m_impl->displayNames.find(View(key));
    return it == m_impl->displayNames.end() ? nullptr : it->second.get();
}

String* FontTable::getFontFileName(String* name) {
    if (!m_impl || !name || !name->GetPointer()) return nullptr;
    // The key whose display name this is, found by its position among the keys.
    const std::u16string_view wanted = View(name);
    int index = 0;
    for (const auto& entry : m_impl->typefaces) {
        const auto display = m_impl->displayNames.find(entry.first);
        if (display != m_impl->displayNames.end() && View(display->second.get()) == wanted)
            return getFontName(index);
        ++index;
    }
    return nullptr;
}

// ---- OrviFont -------------------------------------------------------------------------------

FontTable* OrviFont::m = nullptr;
bool OrviFont::mInit = false;

OrviFont::OrviFont() = default;
OrviFont::~OrviFont() = default;

OrviFont::OrviFont(List* names, List* paths) {
    if (!mInit || !m) {
        LastErrorKeeper keep;  // the font table reports nothing
        std::unique_ptr<FontTable> table(new (std::nothrow) FontTable);
        if (!table || !table->Construct()) return;
        m = table.release();
        mInit = true;
    }
    m->Build(names, paths);
    handFoldersToEngine();
}

void OrviFont::handFoldersToEngine() {
    // The engine is optional here: a missing one only skips the hand-over, quietly, and leaves
    // the caller's last error as it was.
    LastErrorKeeper keep;
    try {
        DynamicLibrary engine;
        AppendFontPathFn appendFontPath = nullptr;
        if (engine.Open(kEngineLibrary, true))
            appendFontPath = engine.Function<AppendFontPathFn>(kAppendFontPath);
        if (!appendFontPath) return;
        // The SDK folder is handed over whether or not it exists; the engine ignores folders it
        // cannot open.
        const std::string sdkFolder = SdkFontFolder();
        const std::string appFolder = AppFontFolder();
        if (!sdkFolder.empty()) appendFontPath(sdkFolder.c_str());
        std::error_code ec;
        if (!appFolder.empty() && fs::is_directory(appFolder, ec))
            appendFontPath(appFolder.c_str());
    } catch (const std::bad_alloc&) {
        // Without memory for the folder names the engine keeps the folders it has.
    }
}

List* OrviFont::getFontList() {
    return m ? m->getFontList() : nullptr;
}

FontFamily* OrviFont::getTypeFace(int index) {
    return m ? m->getTypeFace(index) : nullptr;
}

FontFamily* OrviFont::getTypeFace(String* key) {
    return m ? m->getTypeFace(key) : nullptr;
}

String* OrviFont::getFontName(int index) {
    return m ? m->getFontName(index) : nullptr;
}

String* OrviFont::getFontName(String* key) {
    return m ? m->getFontName(key) : nullptr;
}

String* OrviFont::getFontFileName(String* name) {
    return m ? m->getFontFileName(name) : nullptr;
}

void OrviFont::close() {
    delete m;
    m = nullptr;
    mInit = false;
}

void OrviFont::SetSdkFontFolder(const char* path) {
    if (!path) {
        g_sdkFontFolder.reset();
        return;
    }
    try {
        g_sdkFontFolder = WithoutTrailingSlash(path);
    } catch (const std::bad_alloc&) {
        // The folder stays as it was.
    }
}

void OrviFont::SetApplicationFontFolder(const char* path) {
    if (!path) {
        g_appFontFolder.reset();
        return;
    }
    try {
        g_appFontFolder = WithoutTrailingSlash(path);
    } catch (const std::bad_alloc&) {
        // The folder stays as it was.
    }
}

}  // namespace Orvi
