#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;
struct _cairo_font_face;

namespace Orvi {

class String;
struct FontManagerState;

// One face of a font file, shared and never changed once made, so that any thread may use it:
// the HarfBuzz face and font over the mapped file (shaped with HarfBuzz's own OpenType
// functions) and the cairo face that cairo opens from the same file and locks itself. Made only
// from files that hold a whole font.
class Typeface {
public:
    // The face at `index` of the font file, or null (with the reason in *why) when the file is
    // missing, not a regular file, empty, cut short or not a font.
    static std::shared_ptr<const Typeface> Open(const std::string& path, int index,
                                                std::string* why);
    ~Typeface();

    Typeface(const Typeface&) = delete;
    Typeface& operator=(const Typeface&) = delete;

    const std::string& GetPath() const { return path_; }
    int GetFaceIndex() const { return index_; }
    hb_face_t* GetHarfBuzzFace() const { return face_; }
    hb_font_t* GetHarfBuzzFont() const { return font_; }
    _cairo_font_face* GetCairoFace() const { return cairo_; }
    // The whole file's bytes, mapped for the life of the typeface.
    const uint8_t* GetData(size_t* length) const;
    // True when the face maps the character to a glyph of its own (not .notdef).
    bool HasCharacter(char32_t character) const;

private:
    Typeface() = default;

    std::string path_;
    int index_ = 0;
    hb_blob_t* blob_ = nullptr;
    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;
    _cairo_font_face* cairo_ = nullptr;
};

using TypefaceRef = std::shared_ptr<const Typeface>;

// The engine's process-wide registry of font families. Folders arrive through
// native_fontmanager_appendfontpath; a family is a ".ttf" file of such a folder, named by its
// file name without the extension (bold and italic variants are not families of their own).
// "monospace", "serif" and "sans-serif" are fontconfig's matches for those names; "Pimbrel" is
// the first appended folder's "Pimbrel.ttf", else sans-serif. A name no folder has is looked up
// among the system's families (fontconfig's, by their exact family name, TrueType and OpenType
// faces only; never a substitute for a name the system lacks). A lookup always answers a usable
// face while the system has any font: a family whose file is broken falls back to sans-serif.
// Names only ever select among the scanned entries; they never become part of a path.
// Safe to use from any thread; the family a thread selected last is its own.
class FontManager {
public:
    static FontManager* GetInstance();

    // A registry of its own (the process's is GetInstance()).
    FontManager();
    ~FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // Registers a folder (trailing "/" removed) and its families. False for a null or empty
    // path, a folder recorded before, or one that cannot be listed.
    bool AppendFontPath(const char* path);

    // The typeface of a family: a generic name, a family of the appended folders, else a system
    // family of that exact name. A null name selects sans-serif; a name found nowhere answers
    // sans-serif and keeps the selection; with useDefaultFamily, "Pimbrel" (and *found = true)
    // without touching the selection. *found (may be null) is false otherwise. The String form
    // takes the name's UTF-8 form; a name that has none counts as found nowhere.
    TypefaceRef GetTypeface(const char* name, int script, bool* found, bool useDefaultFamily);
    TypefaceRef GetTypeface(const String* name, int script, bool* found, bool useDefaultFamily);

    // The face to draw a character with when `chosen` may lack it: `chosen` when it has it,
    // else the first appended family of the character's script (from the per-script table)
    // that has it, else fontconfig's best face for it, else `chosen` (its .notdef). A null
    // `chosen` stands for sans-serif.
    TypefaceRef GetFallbackTypeface(const TypefaceRef& chosen, char32_t character);

    // Whether a font is registered for the ICU script; no operation registers one.
    bool HasScriptFont(int script) const;

    // The bytes of the typeface's file (of "Pimbrel" with useDefaultFamily) and their count in
    // *length; null (and *length = 0) without a typeface.
    const uint8_t* GetFontData(const TypefaceRef& typeface, int* length, bool useDefaultFamily);

    // The family the calling thread selected last ("sans-serif" until it selects one).
    std::string GetCurrentFamily() const;

    // What has been recorded so far, in order.
    std::vector<std::string> GetFontPaths() const;
    struct Family {
        std::string directory;
        std::string name;
    };
    std::vector<Family> GetFamilies() const;

private:
    std::unique_ptr<FontManagerState> m;
};

}  // namespace Orvi
