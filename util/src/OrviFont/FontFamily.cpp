/*
 * Loads one font file through FreeType and keeps its family name, style name and path as Strings.
 * Load turns away a null or empty path and turns std::bad_alloc into null; LoadFile opens the
 * face, picks the name and fills the FontFamilyImpl. The name comes from the face's own name
 * records first, and from FreeType's family_name where those give nothing. A family is returned
 * whole or not at all: a step that fails drops it.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <new>
#include <string>

#include "orvi/ByteReader.h"
#include "orvi/Handle.h"
#include "orvi/OrviFont.h"
#include "orvi/String.h"

namespace Orvi {

class FontFamilyImpl {
public:
    String familyName;
    String styleName;
    String path;
};

namespace {

// Owns a FreeType library and one face for the duration of a load.
class FaceLoader {
public:
    // The face goes first: FT_Done_FreeType also destroys faces still open in its library, so the
    // reverse order would release the face twice.
    ~FaceLoader() {
        if (m_face) FT_Done_Face(m_face);
        if (m_library) FT_Done_FreeType(m_library);
    }
    FT_Face Open(const char* path) {
        if (FT_Init_FreeType(&m_library) != 0) {
            // Cleared so that the destructor does not release a library that was never set up.
            m_library = nullptr;
            return nullptr;
        }
        if (FT_New_Face(m_library, path, 0, &m_face) != 0) m_face = nullptr;
        return m_face;
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// The family name from the face's Windows Unicode name records: US English first, else the
// first such record. The record's bytes are big-endian UTF-16; an odd last byte is dropped.
std::u16string UnicodeFamilyName(FT_Face face) {
    std::u16string first;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name{};
        if (FT_Get_Sfnt_Name(face, i, &name) != 0) continue;
        if (name.platform_id != TT_PLATFORM_MICROSOFT || name.name_id != TT_NAME_ID_FONT_FAMILY)
            continue;
        if (name.encoding_id != TT_MS_ID_UNICODE_CS && name.encoding_id != TT_MS_ID_UCS_4) continue;
        if (!name.string || name.string_len < 2) continue;
        std::u16string text;
        text.reserve(name.string_len / 2);
        ByteReader record(name.string, name.string_len);
        // A zero unit ends the name, so the bytes 00 41 00 62 00 00 give "Ab".
        for (uint16_t unit = 0; record.u16be(unit) && unit != 0;)
            text.push_back(static_cast<char16_t>(unit));
        if (text.empty()) continue;
        if (name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES) return text;
        if (first.empty()) first = std::move(text);
    }
    return first;
}

}  // namespace

FontFamily::FontFamily() = default;
FontFamily::~FontFamily() = default;

const String* FontFamily::GetFamilyName() const {
    return &m_impl->familyName;
}
const String* FontFamily::GetStyleName() const {
    return &m_impl->styleName;
}
const String* FontFamily::GetPath() const {
    return &m_impl->path;
}

std::unique_ptr<FontFamily> FontFamily::Load(const char* path) {
    if (!path || !*path) return nullptr;
    try {
        return LoadFile(path);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<FontFamily> FontFamily::LoadFile(const char* path) {
    FaceLoader loader;
    FT_Face face = loader.Open(path);
    if (!face) return nullptr;

    std::unique_ptr<FontFamily> family(new (std::nothrow) FontFamily);
    if (!family || !ORVI_CONSTRUCT_BODY(family->m_impl, kSilentFail)) return nullptr;
    FontFamilyImpl& impl = *family->m_impl;
    const std::u16string unicodeName = UnicodeFamilyName(face);
    bool named = false;
    // Once a Unicode name is found, a failed Construct ends the load; family_name is not tried
    // instead.
    if (!unicodeName.empty()) {
        named =
            impl.familyName.Construct(reinterpret_cast<const unsigned short*>(unicodeName.c_str()));
    } else if (face->family_name && *face->family_name) {
        named = impl.familyName.Construct(face->family_name) && !impl.familyName.IsEmpty();
    }
    if (!named) return nullptr;
    // A face without a style name still loads: Construct gets a literal in place of the null
    // pointer.
    if (!impl.styleName.Construct(face->style_name ? face->style_name : "")) return nullptr;
    if (!impl.path.Construct(path)) return nullptr;
    return family;
}

}  // namespace Orvi
