#include "Text/FontManager/FontManager.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Util/EngineLog.h"
#include "Util/OrviEngineUtil.h"
#include "orvi/ByteReader.h"
#include "orvi/String.h"

namespace Orvi {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFontExtension = ".ttf";
// Variants of a family that are not families of their own.
constexpr const char* kVariantSuffixes[] = {"-Bold", "-BoldItalic", "-Italic"};
// The family of the program's own default text.
constexpr const char* kDefaultFamily = "Pimbrel";
// The largest font file taken; larger files are no fonts we draw with.
constexpr uintmax_t kMaxFontFileSize = 512u << 20;

// The generic families, answered by fontconfig.
enum Generic { kSansSerif, kMonospace, kSerif, kGenericCount };
constexpr const char* kGenericNames[kGenericCount] = {"sans-serif", "monospace", "serif"};

// Families tried for a character of a script before fontconfig is asked (family name, ICU
// script code), in this order.
struct ScriptFamily {
    const char* family;
    int script;
};
constexpr ScriptFamily kScriptFamilies[] = {
    {"VelmoraThai", 38},
    {"DroidSansThai", 38},
    {"NotoSansThai-Regular", 38},
    {"DroidKufi-Regular", 2},
    {"DroidNaskh-Regular", 2},
    {"NotoSansMalayalam-Regular", 26},
    {"VelmoraMalayalam", 26},
    {"NotoSansBengali-Regular", 4},
    {"VelmoraBengali", 4},
    {"NotoSansKannada-Regular", 21},
    {"VelmoraKannada", 21},
    {"VelmoraTelugu", 36},
    {"NotoSansTelugu-Regular", 36},
    {"NotoSansDevanagari-Regular", 10},
    {"VelmoraDevanagari", 10},
    {"NotoSansTamil-Regular", 35},
    {"VelmoraTamil", 35},
    {"HanumanNew-Regular", 23},
    {"NotoSansKhmer-Regular", 23},
    {"VelmoraOriya", 31},
    {"VelmoraSinhala", 33},
    {"VelmoraPunjabi", 16},
    {"VelmoraGujarathi", 15},
};

// Scripts a font may be registered for, in the order of the registration flags.
constexpr int kRegisteredScripts[] = {38, 2, 26, 4, 21, 36, 10, 31, 33, 35, 16, 15, 23};
constexpr size_t kRegisteredScriptCount = std::size(kRegisteredScripts);

// Fallback answers are kept per block of this many characters.
constexpr int kFallbackBlockBits = 7;
// Characters no installed font has are remembered up to this many.
constexpr size_t kMaxMissingCharacters = 4096;
// Faces fontconfig offers for one character that are tried before giving up.
constexpr int kMaxFallbackCandidates = 8;

constexpr uint32_t Tag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 |
           uint32_t(uint8_t(d));
}
constexpr uint32_t kTagCollection = Tag('t', 't', 'c', 'f');
constexpr uint32_t kSfntTrueType = 0x00010000;
constexpr uint32_t kSfntApple = Tag('t', 'r', 'u', 'e');
constexpr uint32_t kSfntCff = Tag('O', 'T', 'T', 'O');
constexpr uint32_t kRequiredTables[] = {Tag('c', 'm', 'a', 'p'), Tag('h', 'e', 'a', 'd'),
                                        Tag('m', 'a', 'x', 'p')};
constexpr size_t kSfntHeaderRest = 6;  // searchRange, entrySelector, rangeShift

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Checks the font file's table directory: the face exists, every table lies inside the file
// and the tables every face needs are there. Empty on success, else what is wrong.
const char* CheckSfnt(const uint8_t* data, size_t size, int index) {
    ByteReader in(data, size);
    uint32_t version = 0;
    if (!in.u32be(version)) return "too short for a font";
    if (version == kTagCollection) {
        uint32_t collectionVersion = 0, count = 0, offset = 0;
        if (!in.u32be(collectionVersion) || !in.u32be(count)) return "collection header cut";
        if (index < 0 || uint32_t(index) >= count) return "no such face in the collection";
        if (!in.skip(size_t(index) * 4) || !in.u32be(offset) || !in.seek(offset))
            return "collection entry outside the file";
        if (!in.u32be(version)) return "face header cut";
    } else if (index != 0) {
        return "no such face in the file";
    }
    if (version != kSfntTrueType && version != kSfntApple && version != kSfntCff)
        return "not a font";
    uint16_t tables = 0;
    if (!in.u16be(tables) || !in.skip(kSfntHeaderRest) || tables == 0) return "no tables";
    bool required[std::size(kRequiredTables)] = {};
    for (uint16_t i = 0; i < tables; ++i) {
        uint32_t tag = 0, checksum = 0, offset = 0, length = 0;
        if (!in.u32be(tag) || !in.u32be(checksum) || !in.u32be(offset) || !in.u32be(length))
            return "table directory cut";
        if (uint64_t(offset) + length > size) return "table outside the file";
        for (size_t r = 0; r < std::size(kRequiredTables); ++r)
            required[r] = required[r] || tag == kRequiredTables[r];
    }
    for (bool present : required)
        if (!present) return "required table missing";
    return nullptr;
}

// FreeType, which cairo draws with, must take the face too.
bool FreeTypeOpens(const uint8_t* data, size_t size, int index) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face face = nullptr;
    const bool ok =
        FT_New_Memory_Face(library, data, FT_Long(size), index, &face) == 0 && face->num_glyphs > 0;
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

// Fontconfig is process state: initialised once, used under one lock.
std::mutex& FontconfigMutex() {
    static std::mutex mutex;
    return mutex;
}
bool FontconfigReady() {
    static const bool ready = FcInit() == FcTrue;
    return ready;
}

// The file and face index of a fontconfig pattern.
bool PatternFile(FcPattern* pattern, std::string* file, int* index) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &path) != FcResultMatch || !path) return false;
    int face = 0;
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &face) != FcResultMatch) face = 0;
    *file = reinterpret_cast<const char*>(path);
    *index = face & 0xFFFF;  // the upper bits name a variable font's instance
    return true;
}

// The file fontconfig matches for a generic name, as fc-match answers it.
bool MatchGeneric(const char* name, std::string* file, int* index) {
    std::lock_guard<std::mutex> lock(FontconfigMutex());
    if (!FontconfigReady()) return false;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    if (!pattern) return false;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    const bool ok = PatternFile(match, file, index);
    FcPatternDestroy(match);
    return ok;
}

// Fontconfig's faces that claim the character, best first.
std::vector<std::pair<std::string, int>> FacesForCharacter(char32_t character) {
    std::vector<std::pair<std::string, int>> faces;
    std::lock_guard<std::mutex> lock(FontconfigMutex());
    if (!FontconfigReady()) return faces;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    if (!pattern || !wanted || !FcCharSetAddChar(wanted, character) ||
        !FcPatternAddCharSet(pattern, FC_CHARSET, wanted)) {
        if (wanted) FcCharSetDestroy(wanted);
        if (pattern) FcPatternDestroy(pattern);
        return faces;
    }
    FcCharSetDestroy(wanted);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!sorted) return faces;
    for (int i = 0; i < sorted->nfont && int(faces.size()) < kMaxFallbackCandidates; ++i) {
        FcCharSet* has = nullptr;
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch ||
            !FcCharSetHasChar(has, character))
            continue;
        std::string file;
        int index = 0;
        if (PatternFile(sorted->fonts[i], &file, &index)) faces.emplace_back(file, index);
    }
    FcFontSetDestroy(sorted);
    return faces;
}

// A typeface of the registry: made on first use; a file that is not a usable font is tried
// once and reported once.
struct FamilyEntry {
    std::string directory;
    std::string name;
    TypefaceRef typeface;
    bool tried = false;
};

// The selection of the calling thread: a generic family, a family of the appended folders or
// one of the system's families, by index.
enum class Kind { kGeneric, kFolder, kSystem };
struct Selection {
    uint64_t owner = 0;
    Kind kind = Kind::kGeneric;
    size_t index = kSansSerif;
};

// One of the system's families, found by its exact name.
struct SystemFamily {
    std::string name;
    TypefaceRef typeface;
};
// Names asked for that no system family has are remembered up to this many.
constexpr size_t kMaxUnknownNames = 4096;
// Faces of fontconfig's answer looked through for the family's own.
constexpr int kMaxFamilyCandidates = 64;

// Whether the face is of the family (one of its names, exactly) and of an outline format
// drawn here.
bool OfFamily(FcPattern* face, const char* name) {
    FcChar8* format = nullptr;
    if (FcPatternGetString(face, FC_FONTFORMAT, 0, &format) != FcResultMatch || !format ||
        (std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0 &&
         std::strcmp(reinterpret_cast<const char*>(format), "CFF") != 0))
        return false;
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(face, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        if (family && std::strcmp(reinterpret_cast<const char*>(family), name) == 0) return true;
    return false;
}

// The faces of the system family of that exact name, nearest to upright regular first (never
// a substitute fontconfig offers for a name it lacks).
std::vector<std::pair<std::string, int>> FacesOfFamily(const char* name) {
    std::vector<std::pair<std::string, int>> faces;
    std::lock_guard<std::mutex> lock(FontconfigMutex());
    if (!FontconfigReady()) return faces;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern ||
        !FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name))) {
        if (pattern) FcPatternDestroy(pattern);
        return faces;
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!sorted) return faces;
    for (int i = 0; i < sorted->nfont && i < kMaxFamilyCandidates; ++i) {
        if (!OfFamily(sorted->fonts[i], name)) continue;
        std::string file;
        int index = 0;
        if (PatternFile(sorted->fonts[i], &file, &index)) faces.emplace_back(file, index);
    }
    FcFontSetDestroy(sorted);
    return faces;
}
thread_local Selection t_current;
std::atomic<uint64_t> g_nextSerial{1};

}  // namespace

// ---- Typeface ----

std::shared_ptr<const Typeface> Typeface::Open(const std::string& path, int index,
                                               std::string* why) {
    auto refuse = [&](const char* reason) -> std::shared_ptr<const Typeface> {
        if (why) *why = reason;
        return nullptr;
    };
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return refuse("fail open file");
    if (!fs::is_regular_file(status)) return refuse("not a regular file");
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) return refuse("fail open file");
    if (size == 0) return refuse("font length is 0");
    if (size > kMaxFontFileSize) return refuse("font file too large");

    std::shared_ptr<Typeface> made(new (std::nothrow) Typeface);
    if (!made) return refuse("out of memory");
    made->path_ = path;
    made->index_ = index;
    made->blob_ = hb_blob_create_from_file_or_fail(path.c_str());
    if (!made->blob_) return refuse("fail open file");
    unsigned int length = 0;
    const auto* data = reinterpret_cast<const uint8_t*>(hb_blob_get_data(made->blob_, &length));
    if (!data || length == 0) return refuse("font length is 0");
    if (const char* wrong = CheckSfnt(data, length, index)) return refuse(wrong);
    if (!FreeTypeOpens(data, length, index)) return refuse("not a font");

    made->face_ = hb_face_create(made->blob_, unsigned(index));
    if (hb_face_get_glyph_count(made->face_) == 0) return refuse("not a font");
    hb_face_make_immutable(made->face_);
    made->font_ = hb_font_create(made->face_);
    hb_ot_font_set_funcs(made->font_);
    hb_font_make_immutable(made->font_);

    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return refuse("out of memory");
    FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(path.c_str()));
    FcPatternAddInteger(pattern, FC_INDEX, index);
    made->cairo_ = cairo_ft_font_face_create_for_pattern(pattern);
    FcPatternDestroy(pattern);
    if (cairo_font_face_status(made->cairo_) != CAIRO_STATUS_SUCCESS)
        return refuse("cairo cannot use the font");
    // cairo opens the file when a size is first made: make one now so that a face cairo
    // refuses is found here, not when text is drawn.
    cairo_matrix_t size16, identity;
    cairo_matrix_init_scale(&size16, 16, 16);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_t* scaled =
        cairo_scaled_font_create(made->cairo_, &size16, &identity, options);
    const cairo_status_t scaledStatus = cairo_scaled_font_status(scaled);
    cairo_scaled_font_destroy(scaled);
    cairo_font_options_destroy(options);
    if (scaledStatus != CAIRO_STATUS_SUCCESS) return refuse("cairo cannot use the font");
    return made;
}

Typeface::~Typeface() {
    if (cairo_) cairo_font_face_destroy(cairo_);
    if (font_) hb_font_destroy(font_);
    if (face_) hb_face_destroy(face_);
    if (blob_) hb_blob_destroy(blob_);
}

const uint8_t* Typeface::GetData(size_t* length) const {
    unsigned int n = 0;
    const char* data = blob_ ? hb_blob_get_data(blob_, &n) : nullptr;
    if (length) *length = data ? n : 0;
    return reinterpret_cast<const uint8_t*>(data);
}

bool Typeface::HasCharacter(char32_t character) const {
    hb_codepoint_t glyph = 0;
    return font_ && hb_font_get_nominal_glyph(font_, character, &glyph) && glyph != 0;
}

// ---- FontManager ----

struct FontManagerState {
    const uint64_t serial = g_nextSerial.fetch_add(1);
    mutable std::mutex mutex;
    std::vector<std::string> paths;
    std::vector<FamilyEntry> families;
    // The first family of each name (lookups find the one appended first).
    std::unordered_map<std::string, size_t> firstByName;
    TypefaceRef generics[kGenericCount];
    bool genericsTried[kGenericCount] = {};
    // Every face made from a fontconfig answer, by file and index, and the files that failed.
    std::map<std::pair<std::string, int>, TypefaceRef> byFile;
    std::map<std::pair<std::string, int>, bool> badFiles;
    // Fontconfig's answer for each block of characters asked so far, and characters no face has.
    std::unordered_map<uint32_t, TypefaceRef> fallbackByBlock;
    std::unordered_set<char32_t> missing;
    TypefaceRef lastResort;
    bool scriptFonts[kRegisteredScriptCount] = {};
    // The system's families found so far (only ever grows: selections hold their indexes), by
    // name, and names that are none.
    std::vector<SystemFamily> systemFamilies;
    std::unordered_map<std::string, size_t> systemByName;
    std::unordered_set<std::string> notSystem;

    // The index of the system family of that exact name, made on first use; none when no
    // usable face of the system has that family name.
    std::optional<size_t> SystemFamilyIndex(const std::string& name) {
        if (auto known = systemByName.find(name); known != systemByName.end()) return known->second;
        if (notSystem.count(name)) return std::nullopt;
        for (const auto& [file, index] : FacesOfFamily(name.c_str())) {
            if (TypefaceRef face = FileTypeface(file, index)) {
                systemFamilies.push_back(SystemFamily{name, face});
                systemByName.emplace(name, systemFamilies.size() - 1);
                return systemFamilies.size() - 1;
            }
        }
        if (notSystem.size() >= kMaxUnknownNames) notSystem.clear();
        notSystem.insert(name);
        return std::nullopt;
    }

    // The face of a file named by fontconfig, made once.
    TypefaceRef FileTypeface(const std::string& file, int index) {
        const auto key = std::make_pair(file, index);
        if (auto found = byFile.find(key); found != byFile.end()) return found->second;
        if (badFiles.count(key)) return nullptr;
        std::string why;
        TypefaceRef made = Typeface::Open(file, index, &why);
        if (made)
            byFile.emplace(key, made);
        else {
            badFiles.emplace(key, true);
            ENGINE_LOG("FontManager %s path = %s", why.c_str(), file.c_str());
        }
        return made;
    }

    TypefaceRef GenericTypeface(Generic generic) {
        if (!genericsTried[generic]) {
            genericsTried[generic] = true;
            std::string file;
            int index = 0;
            if (MatchGeneric(kGenericNames[generic], &file, &index))
                generics[generic] = FileTypeface(file, index);
            if (!generics[generic])
                ENGINE_LOG("FontManager no face for %s", kGenericNames[generic]);
        }
        return generics[generic];
    }

    // The typeface of a family entry, or null when its file is not a usable font.
    TypefaceRef EntryTypeface(size_t i) {
        FamilyEntry& entry = families[i];
        if (!entry.tried) {
            entry.tried = true;
            std::string why;
            const std::string path = entry.directory + "/" + entry.name + kFontExtension;
            entry.typeface = Typeface::Open(path, 0, &why);
            if (!entry.typeface)
                ENGINE_LOG("FontManager %s path = %s; family %s uses sans-serif", why.c_str(),
                           path.c_str(), entry.name.c_str());
        }
        return entry.typeface;
    }

    // Sans-serif; when fontconfig has none, the first appended family that is a usable font.
    TypefaceRef SansSerif() {
        if (TypefaceRef sans = GenericTypeface(kSansSerif)) return sans;
        if (lastResort) return lastResort;
        for (size_t i = 0; i < families.size() && !lastResort; ++i) lastResort = EntryTypeface(i);
        return lastResort;
    }

    // A family's typeface, sans-serif where its file is broken.
    TypefaceRef FamilyTypeface(size_t i) {
        if (TypefaceRef face = EntryTypeface(i)) return face;
        return SansSerif();
    }

    TypefaceRef DefaultFamily() {
        if (auto found = firstByName.find(kDefaultFamily); found != firstByName.end())
            return FamilyTypeface(found->second);
        return SansSerif();
    }

    Selection& Current() {
        if (t_current.owner != serial) t_current = Selection{serial, Kind::kGeneric, kSansSerif};
        return t_current;
    }

    const std::string& NameOf(const Selection& selection) const {
        static const std::string generic[kGenericCount] = {
            kGenericNames[kSansSerif], kGenericNames[kMonospace], kGenericNames[kSerif]};
        switch (selection.kind) {
            case Kind::kFolder:
                return families[selection.index].name;
            case Kind::kSystem:
                return systemFamilies[selection.index].name;
            case Kind::kGeneric:
                break;
        }
        return generic[selection.index];
    }

    TypefaceRef Select(Kind kind, size_t index) {
        Selection& current = Current();
        current.kind = kind;
        current.index = index;
        switch (kind) {
            case Kind::kFolder:
                return FamilyTypeface(index);
            case Kind::kSystem:
                return systemFamilies[index].typeface;
            case Kind::kGeneric:
                break;
        }
        TypefaceRef face = GenericTypeface(Generic(index));
        return face ? face : SansSerif();
    }
};

FontManager::FontManager() : m(new (std::nothrow) FontManagerState) {}

FontManager::~FontManager() {
    if (!m) return;
    for (const FamilyEntry& entry : m->families)
        ENGINE_LOG("FontManager delete %s", entry.name.c_str());
}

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
        std::error_code ec;
        fs::directory_iterator it(fs::path(folder), ec);
        if (ec) return false;
        m->paths.push_back(folder);
        std::vector<FamilyEntry> found;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const std::string name = it->path().filename().string();
            if (!EndsWith(name, kFontExtension)) continue;
            std::string family =
                name.substr(0, name.size() - std::char_traits<char>::length(kFontExtension));
            if (family.empty()) continue;
            bool variant = false;
            for (const char* suffix : kVariantSuffixes)
                variant = variant || EndsWith(family, suffix);
            if (variant) continue;
            // A folder (or a link to one) is no family; anything else is, and a lookup finds
            // out whether it holds a usable font.
            std::error_code statusError;
            if (it->is_directory(statusError)) continue;
            found.push_back(FamilyEntry{folder, std::move(family), nullptr, false});
        }
        // Listing order depends on the file system: families of one folder are kept by name.
        std::sort(found.begin(), found.end(),
                  [](const FamilyEntry& a, const FamilyEntry& b) { return a.name < b.name; });
        m->families.reserve(m->families.size() + found.size());
        for (FamilyEntry& f : found) {
            ENGINE_LOG("FontManager path = %s, name = %s script = 0 script = 0",
                       f.directory.c_str(), f.name.c_str());
            m->firstByName.emplace(f.name, m->families.size());
            m->families.push_back(std::move(f));
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

TypefaceRef FontManager::GetTypeface(const char* name, int script, bool* found,
                                     bool useDefaultFamily) {
    if (found) *found = false;
    if (!m) return nullptr;
    try {
        std::lock_guard<std::mutex> lock(m->mutex);
        if (useDefaultFamily) {
            if (found) *found = true;
            return m->DefaultFamily();
        }
        // No font is ever registered for a script, so every lookup goes by name.
        (void)script;
        if (!name) return m->Select(Kind::kGeneric, kSansSerif);
        const Selection& current = m->Current();
        if (m->NameOf(current) == name) return m->Select(current.kind, current.index);
        for (size_t g = 0; g < kGenericCount; ++g)
            if (std::strcmp(name, kGenericNames[g]) == 0) return m->Select(Kind::kGeneric, g);
        if (auto entry = m->firstByName.find(name); entry != m->firstByName.end())
            return m->Select(Kind::kFolder, entry->second);
        // Then the system's families (the text settings offer them by family name).
        if (std::optional<size_t> system = m->SystemFamilyIndex(name))
            return m->Select(Kind::kSystem, *system);
        return m->SansSerif();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

TypefaceRef FontManager::GetTypeface(const String* name, int script, bool* found,
                                     bool useDefaultFamily) {
    if (!name)
        return GetTypeface(static_cast<const char*>(nullptr), script, found, useDefaultFamily);
    char* utf8 = nullptr;
    StringToUTF8(name, &utf8);
    std::unique_ptr<char[]> owned(utf8);
    if (owned) return GetTypeface(owned.get(), script, found, useDefaultFamily);
    // A name without a UTF-8 form names no family: it answers as a name found nowhere.
    if (found) *found = false;
    if (!m) return nullptr;
    try {
        std::lock_guard<std::mutex> lock(m->mutex);
        if (useDefaultFamily) {
            if (found) *found = true;
            return m->DefaultFamily();
        }
        return m->SansSerif();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

TypefaceRef FontManager::GetFallbackTypeface(const TypefaceRef& chosen, char32_t character) {
    if (!m) return chosen;
    try {
        std::lock_guard<std::mutex> lock(m->mutex);
        TypefaceRef base = chosen ? chosen : m->SansSerif();
        const bool validCharacter =
            character <= 0x10FFFF && (character < 0xD800 || character > 0xDFFF);
        if (!validCharacter || !base || base->HasCharacter(character)) return base;

        UErrorCode error = U_ZERO_ERROR;
        const int script = uscript_getScript(UChar32(character), &error);
        if (U_SUCCESS(error)) {
            for (const ScriptFamily& row : kScriptFamilies) {
                if (row.script != script) continue;
                auto entry = m->firstByName.find(row.family);
                if (entry == m->firstByName.end()) continue;
                TypefaceRef face = m->EntryTypeface(entry->second);
                if (face && face->HasCharacter(character)) return face;
            }
        }

        const uint32_t block = uint32_t(character) >> kFallbackBlockBits;
        if (auto cached = m->fallbackByBlock.find(block); cached != m->fallbackByBlock.end())
            if (cached->second->HasCharacter(character)) return cached->second;
        if (m->missing.count(character)) return base;
        for (const auto& [file, index] : FacesForCharacter(character)) {
            TypefaceRef face = m->FileTypeface(file, index);
            if (face && face->HasCharacter(character)) {
                m->fallbackByBlock[block] = face;
                return face;
            }
        }
        if (m->missing.size() >= kMaxMissingCharacters) m->missing.clear();
        m->missing.insert(character);
        return base;
    } catch (const std::bad_alloc&) {
        return chosen;
    }
}

bool FontManager::HasScriptFont(int script) const {
    if (!m) return false;
    std::lock_guard<std::mutex> lock(m->mutex);
    for (size_t i = 0; i < kRegisteredScriptCount; ++i)
        if (kRegisteredScripts[i] == script) return m->scriptFonts[i];
    return false;
}

const uint8_t* FontManager::GetFontData(const TypefaceRef& typeface, int* length,
                                        bool useDefaultFamily) {
    if (length) *length = 0;
    TypefaceRef source = typeface;
    if (useDefaultFamily && m) {
        std::lock_guard<std::mutex> lock(m->mutex);
        source = m->DefaultFamily();
    }
    if (!source) return nullptr;
    size_t size = 0;
    const uint8_t* data = source->GetData(&size);
    if (length) *length = int(size);  // font files are far below 2 GiB (Typeface::Open)
    return data;
}

std::string FontManager::GetCurrentFamily() const {
    if (!m) return kGenericNames[kSansSerif];
    std::lock_guard<std::mutex> lock(m->mutex);
    return m->NameOf(m->Current());
}

std::vector<std::string> FontManager::GetFontPaths() const {
    if (!m) return {};
    std::lock_guard<std::mutex> lock(m->mutex);
    return m->paths;
}

std::vector<FontManager::Family> FontManager::GetFamilies() const {
    if (!m) return {};
    std::lock_guard<std::mutex> lock(m->mutex);
    std::vector<Family> families;
    families.reserve(m->families.size());
    for (const FamilyEntry& entry : m->families) families.push_back({entry.directory, entry.name});
    return families;
}

}  // namespace Orvi
