#include "orvi/OrviFont.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
bool g_systemFamilies = true;

// The system's families taken at most; more are no families a user picks from a list.
constexpr size_t kMaxSystemFamilies = 4096;
// A family name longer than this is no name a list shows.
constexpr size_t kMaxFamilyNameBytes = 256;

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

// Whether a face is of the outline formats the engine's text layout draws (TrueType and
// OpenType): bitmap and Type 1 faces are listed by fontconfig but not drawn.
bool DrawnFormat(FcPattern* face) {
    FcChar8* format = nullptr;
    if (FcPatternGetString(face, FC_FONTFORMAT, 0, &format) != FcResultMatch || !format)
        return false;
    const char* text = reinterpret_cast<const char*>(format);
    return std::strcmp(text, "TrueType") == 0 || std::strcmp(text, "CFF") == 0;
}

// How far a face is from the family's upright regular face (smaller is nearer).
int StyleDistance(FcPattern* face) {
    int slant = FC_SLANT_ROMAN, weight = FC_WEIGHT_REGULAR, width = FC_WIDTH_NORMAL;
    FcPatternGetInteger(face, FC_SLANT, 0, &slant);
    FcPatternGetInteger(face, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(face, FC_WIDTH, 0, &width);
    return (slant != FC_SLANT_ROMAN ? 100000 : 0) + std::abs(width - FC_WIDTH_NORMAL) * 100 +
           std::abs(weight - FC_WEIGHT_REGULAR);
}

// The family names a face gives in English, or its first name where it gives none in English.
std::vector<std::string> FamilyNames(FcPattern* face) {
    std::vector<std::string> names;
    std::string first;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(face, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        const std::string text = name ? reinterpret_cast<const char*>(name) : "";
        if (text.empty() || text.size() > kMaxFamilyNameBytes) continue;
        if (first.empty()) first = text;
        FcChar8* lang = nullptr;
        if (FcPatternGetString(face, FC_FAMILYLANG, i, &lang) == FcResultMatch && lang &&
            std::strcmp(reinterpret_cast<const char*>(lang), "en") == 0)
            names.push_back(text);
    }
    if (names.empty() && !first.empty()) names.push_back(first);
    return names;
}

// Orders family names as a list shows them: letters without case first, then exactly.
bool ListOrder(const std::string& a, const std::string& b) {
    const auto folded = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    const std::string fa = folded(a), fb = folded(b);
    return fa != fb ? fa < fb : a < b;
}

// The system's font families as fontconfig has them, in list order, each with the file of its
// face nearest to upright regular: the families the engine's text layout finds by name.
std::vector<std::pair<std::string, std::string>> SystemFamilies() {
    std::vector<std::pair<std::string, std::string>> families;
    if (FcInit() != FcTrue) return families;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FILE, FC_FONTFORMAT,
                                            FC_SLANT, FC_WEIGHT, FC_WIDTH, nullptr);
    FcFontSet* faces = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    if (!faces) return families;
    // Per family: the nearest face's distance and file.
    std::map<std::string, std::pair<int, std::string>> nearest;
    for (int i = 0; i < faces->nfont; ++i) {
        FcPattern* face = faces->fonts[i];
        FcChar8* file = nullptr;
        if (!DrawnFormat(face) || FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch ||
            !file)
            continue;
        const int distance = StyleDistance(face);
        for (std::string& name : FamilyNames(face)) {
            const auto found = nearest.find(name);
            if (found != nearest.end() && found->second.first <= distance) continue;
            if (found == nearest.end() && nearest.size() >= kMaxSystemFamilies) continue;
            nearest[std::move(name)] = {distance, reinterpret_cast<const char*>(file)};
        }
    }
    FcFontSetDestroy(faces);
    families.reserve(nearest.size());
    for (auto& [name, face] : nearest) families.emplace_back(name, std::move(face.second));
    std::sort(families.begin(), families.end(),
              [](const auto& a, const auto& b) { return ListOrder(a.first, b.first); });
    return families;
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

    // The system's families after the folders' fonts, each under its family name: listed once,
    // and not where a font of the folders is offered under the same name.
    void AddSystemFamilies() {
        for (const auto& [family, file] : SystemFamilies()) {
            const std::u16string name = U16(family);
            if (name.empty() || ListHolds(name) || typefaces.contains(name)) continue;
            AppendToList(name);
            Insert(name, file, name);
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
        if (g_systemFamilies) m_impl->AddSystemFamilies();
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

void OrviFont::SetSystemFamilies(bool offered) {
    g_systemFamilies = offered;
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
