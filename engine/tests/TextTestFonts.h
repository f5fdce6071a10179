#pragma once

// What the text layout tests share: a font folder holding the faces they pin (DejaVu Sans as
// "DejaVuSans", DejaVu Serif Bold as "DejaVuSerifBold"), and DejaVu Sans measured on its own
// through HarfBuzz, to compare the layout's advances with.

#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb.h>

#include <filesystem>
#include <string>

#include "Text/FontManager/FontManager.h"
#include "kavel_test/Fonts.h"
#include "kavel_test/TempDir.h"

namespace text_test {

inline constexpr const char* kSans = "DejaVuSans";
inline constexpr const char* kSerifBold = "DejaVuSerifBold";

// The file fontconfig answers for a pattern.
using kavel_test::FcMatch;

// Links to the pinned faces under their family names in the folder.
inline void LinkPinnedFonts(const std::string& folder) {
    namespace fs = std::filesystem;
    const std::pair<const char*, std::string> faces[] = {
        {kSans, FcMatch("DejaVu Sans")},
        {kSerifBold, FcMatch("DejaVu Serif:bold")},
    };
    for (const auto& [name, file] : faces) {
        ASSERT_TRUE(fs::is_regular_file(file)) << name << ": " << file;
        fs::create_symlink(file, folder + "/" + name + ".ttf");
    }
}

// Hands the pinned faces to the engine's font manager, once for the process.
inline void RegisterPinnedFonts() {
    static const bool registered = [] {
        static kavel_test::TempDir dir;
        LinkPinnedFonts(dir.path());
        return Orvi::FontManager::GetInstance()->AppendFontPath(dir.path().c_str());
    }();
    ASSERT_TRUE(registered);
}

// A face opened apart from the engine, to measure with.
class ReferenceFace {
public:
    explicit ReferenceFace(const std::string& pattern) {
        hb_blob_t* blob = hb_blob_create_from_file(FcMatch(pattern).c_str());
        face_ = hb_face_create(blob, 0);
        hb_blob_destroy(blob);
        font_ = hb_font_create(face_);
        hb_ot_font_set_funcs(font_);
        upem_ = float(hb_face_get_upem(face_));
    }
    ~ReferenceFace() {
        hb_font_destroy(font_);
        hb_face_destroy(face_);
    }
    ReferenceFace(const ReferenceFace&) = delete;
    ReferenceFace& operator=(const ReferenceFace&) = delete;

    uint32_t Glyph(char32_t c) const {
        hb_codepoint_t glyph = 0;
        hb_font_get_nominal_glyph(font_, c, &glyph);
        return glyph;
    }
    // The advance of the character's own glyph at the size.
    float Advance(char32_t c, float size) const {
        return float(hb_font_get_glyph_h_advance(font_, Glyph(c))) * size / upem_;
    }

private:
    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;
    float upem_ = 1;
};

}  // namespace text_test
