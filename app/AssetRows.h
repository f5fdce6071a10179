/*
 * Builds, at compile time, tables that pair resource ids with paths, picture sizes and a drawing
 * kind. The hand-written rows near the top list template notes and template backgrounds; the
 * constexpr functions below expand number runs, name lists and shape groups into fixed-size
 * arrays, and the constants after them hold the results. Some functions read the earlier tables,
 * so those must stand above them. Array lengths, loop bounds and id bases are literals: adding a
 * row means changing them together.
 */
#pragma once

// The rows of the program's template and asset tables: which file below the program folder is
// written from which resource, and what each picture is (its size and what it shows). The
// start-up loads the catalogue from these rows; the build draws the pictures and writes the
// template notes, Scriblet backgrounds and shape definitions from the same rows, so that every
// row has its resource. Paths are relative to the program folder and begin with "/". No Qt here.

#include <array>
#include <string_view>

#include "SharedTables.h"

namespace asset_rows {

using shared_tables::AssetPath;
using shared_tables::MakePath;
using shared_tables::Number;

// ---- Template notes --------------------------------------------------------------------------

struct TemplateNoteRow {
    // Not a key: the portrait and the landscape form of a template can share a title. 3372 titles
    // both Blank.kvx and landscape_blank.kvx, whose note resources are 1600 and 1613.
    int titleStringId;
    std::string_view path;
    int previewId;
    int thumbnailId;
    bool portrait;
    int noteResourceId;
    int backgroundId;  // the page background picture of the note (0: a plain white page)
};

// A row's place is its number: MakeTemplatePictures walks 18 rows by index and stores the index as
// the variant of both pictures. A new row needs that loop bound and the array length of 36 raised,
// and one inserted in the middle shifts the variants after it. Each background id other than 0
// also stands in kTemplateBackgrounds: 1940 is note_bg.png.
inline constexpr TemplateNoteRow kTemplateNotes[] = {
    {3372, "/Template/template_portrait/Blank.kvx", 1750, 3373, true, 1600, 0},
    {3374, "/Template/template_portrait/Note.kvx", 1760, 800, true, 1601, 1940},
    {2135, "/Template/template_portrait/Meetingnote.kvx", 1758, 3375, true, 1602, 1938},
    {2051, "/Template/template_portrait/CheckList.kvx", 1751, 801, true, 1603, 1932},
    {2184, "/Template/template_portrait/Schedule.kvx", 1763, 806, true, 1604, 1943},
    {3377, "/Template/template_portrait/Magazine.kvx", 1761, 803, true, 1605, 1941},
    {2076, "/Template/template_portrait/Diary.kvx", 1752, 802, true, 1606, 1933},
    {2170, "/Template/template_portrait/Recipe.kvx", 1762, 807, true, 1607, 1942},
    {3378, "/Template/template_portrait/Anniversary.kvx", 1764, 798, true, 1608, 1944},
    {3379, "/Template/template_portrait/Travel.kvx", 1765, 809, true, 1609, 1945},
    {3380, "/Template/template_portrait/Baby.kvx", 1749, 799, true, 1610, 1931},
    {3381, "/Template/template_portrait/Movie.kvx", 1759, 805, true, 1611, 1939},
    {3382, "/Template/template_portrait/Wine.kvx", 1766, 808, true, 1612, 1946},
    {3372, "/Template/template_landscape/landscape_blank.kvx", 1753, 3385, false, 1613, 0},
    {3374, "/Template/template_landscape/landscape_note.kvx", 1755, 3383, false, 1614, 1936},
    {3384, "/Template/template_landscape/landscape_2columnnote.kvx", 1756, 3386, false, 1615, 1934},
    {2135, "/Template/template_landscape/landscape_meetingnote.kvx", 1754, 3387, false, 1616, 1935},
    {2184, "/Template/template_landscape/landscape_schedule.kvx", 1757, 3388, false, 1617, 1937},
};

struct DataRow {
    std::string_view path;
    int resourceId;
    int backgroundId;  // as above
    bool portrait;
};

// The resource ids follow no run, so each is written out. The backgrounds are shared with
// kTemplateNotes: anniversary_plain.kvx and Anniversary.kvx both name 1944.
inline constexpr DataRow kPlainTemplates[] = {
    {"/Template/template_plain/anniversary_plain.kvx", 1699, 1944, true},
    {"/Template/template_plain/baby_plain.kvx", 1682, 1931, true},
    {"/Template/template_plain/checklist_plain.kvx", 1683, 1932, true},
    {"/Template/template_plain/diary_plain.kvx", 1684, 1933, true},
    {"/Template/template_plain/meetingnote_plain.kvx", 1708, 1938, true},
    {"/Template/template_plain/movie_plain.kvx", 1689, 1939, true},
    {"/Template/template_plain/recipe_plain.kvx", 1690, 1942, true},
    {"/Template/template_plain/schedule_plain.kvx", 1710, 1943, true},
    {"/Template/template_plain/travel_plain.kvx", 1692, 1945, true},
    {"/Template/template_plain/wine_plain.kvx", 1693, 1946, true},
    {"/Template/template_plain/magazine_plain.kvx", 1703, 1941, true},
    {"/Template/template_plain/landscape_meetingnote_plain.kvx", 1685, 1935, false},
    {"/Template/template_plain/landscape_schedule_plain.kvx", 1686, 1937, false},
};

// The hidden page template of the note editor: four pages and a template page.
inline constexpr int kHiddenTemplateId = 3919;
inline constexpr std::string_view kHiddenTemplatePath =
    "/Template/hidden/carvell/template_portrait/Blank note.kvx";
inline constexpr int kHiddenTemplatePages = 4;

// The help page the Help command shows ("HTML"), written from app/assets/NoteHelp.html.
inline constexpr int kHelpPageId = 32838;
inline constexpr std::string_view kHelpPagePath = "/Help/NoteHelp.html";

// ---- Pictures --------------------------------------------------------------------------------

// What a picture shows; the build draws each kind in its own way.
enum class Look : int {
    // A row that a table leaves unfilled is zeroed, and zero reads as this kind, so such a row
    // shows by its resource id 0 and not by its look.
    kTemplatePreview,
    kTemplateThumbnail,
    kBackgroundThumbnail,
    kBackground,
    kBackgroundPattern,
    kPattern,
    kCover,
    kClipArt,
    kClipArtThumbnail,
    kFrame,
    kFramePreview,
    kShapeThumbnail,
    kTemplateImage,
    kVideoIcon,
    kScribletBackground,  // "jpg"
};

struct PictureRow {
    // Empty in the rows of MakeTemplatePictures, which describe their pictures by id and size
    // alone.
    AssetPath path;
    int resourceId;
    int width;
    int height;
    Look look;
    // Counts within a look, not within a table: in kBackgrounds a thumbnail and the background it
    // stands for carry the same variant.
    int variant;  // which of its kind (a colour, a template, a shape)
};

inline constexpr int kPortraitWidth = 1080;
inline constexpr int kPortraitHeight = 1920;
inline constexpr int kBackgroundThumbnailSide = 201;
inline constexpr int kPatternSide = 268;

// The sixteen template backgrounds: name, thumbnail id, background id.
struct TemplateBackground {
    std::string_view name;
    int thumbnailId;
    int backgroundId;
};
// The orientation is read from the name, so a landscape background has to begin with "landscape_".
// The place in the table gives the variant, 20 for the first row and 35 for the last. In these
// rows the thumbnail id is the background id plus 16.
inline constexpr TemplateBackground kTemplateBackgrounds[] = {
    {"baby_bg.png", 1947, 1931},
    {"checklist_bg.png", 1948, 1932},
    {"diary_bg.png", 1949, 1933},
    {"meeting_bg.png", 1954, 1938},
    {"movie_bg.png", 1955, 1939},
    {"note_bg.png", 1956, 1940},
    {"magazine_bg.png", 1957, 1941},
    {"recipe_bg.png", 1958, 1942},
    {"schedule_bg.png", 1959, 1943},
    {"anniversary_bg.png", 1960, 1944},
    {"travel_bg.png", 1961, 1945},
    {"wine_bg.png", 1962, 1946},
    {"landscape_2_column_bg.png", 1950, 1934},
    {"landscape_meeting_bg.png", 1951, 1935},
    {"landscape_note_bg.png", 1952, 1936},
    {"landscape_schedule.png", 1953, 1937},
};

// Compares ten characters, the length of the prefix. A shorter name is cut to what it has,
// compares unequal and gives false. The rest does not matter: landscape_schedule.png passes
// without the "_bg" of the others.
constexpr bool IsLandscapeName(std::string_view name) {
    return name.substr(0, 10) == "landscape_";
}

// The built-in backgrounds whose picture is a tile ("NN_pattern.png") laid over the page.
inline constexpr int kTiledBackgrounds[] = {1, 2, 3, 4, 5, 6, 7, 9};
// Background 8 gives false although it has a pattern: its tile is a row of its own in
// MakeBackgrounds, with another folder and form of name.
constexpr bool IsTiledBackground(int number) {
    for (const int n : kTiledBackgrounds)
        if (n == number) return true;
    return false;
}

// Fills 64 rows in ten blocks through one running index: 10, 1, 1, 3, 3, 3, 3, 8, 16 and 16. A row
// too many stops the build, because the result initialises a constexpr constant; a row too few
// only leaves a zeroed entry at the end. Variants are 0 to 9 for the first backgrounds, 10 to 12
// for portrait, 13 to 15 for landscape and 20 to 35 for templates.
constexpr std::array<PictureRow, 64> MakeBackgrounds() {
    std::array<PictureRow, 64> rows{};
    const int s = kBackgroundThumbnailSide;
    size_t i = 0;
    for (int k = 0; k < 10; ++k)
        rows[i++] = {
            MakePath({"/Template/background/thumbnail/thumbnail_", Number(k, 2).view(), ".png"}),
            1867 + k,
            s,
            s,
            Look::kBackgroundThumbnail,
            k};
    // Background 8 has a full-size picture and a tile in a folder of its own below the thumbnails;
    // the paths fit no run, so both are spelled out.
    rows[i++] = {MakePath({"/Template/background/thumbnail/thumbnail_08/background_8.png"}),
                 1877,
                 kPortraitWidth,
                 kPortraitHeight,
                 Look::kBackground,
                 8};
    rows[i++] = {MakePath({"/Template/background/thumbnail/thumbnail_08/bg_08_pattern.png"}),
                 1878,
                 kPatternSide,
                 kPatternSide,
                 Look::kBackgroundPattern,
                 8};
    for (int k = 0; k < 3; ++k)
        rows[i++] = {MakePath({"/Template/background/thumbnail_portrait/thumbnail_",
                               Number(10 + k, 2).view(), ".png"}),
                     1882 + k,
                     s,
                     s,
                     Look::kBackgroundThumbnail,
                     10 + k};
    // The landscape files count from 1 while the variant goes on from the portrait ones: landscape
    // thumbnail 1 has id 1879 and variant 13.
    for (int k = 0; k < 3; ++k)
        rows[i++] = {MakePath({"/Template/background/thumbnail_landscape/landscape_thumbnail_",
                               Number(1 + k, 2).view(), ".png"}),
                     1879 + k,
                     s,
                     s,
                     Look::kBackgroundThumbnail,
                     13 + k};
    for (int k = 0; k < 3; ++k)
        rows[i++] = {MakePath({"/Template/background/background_portrait/background_",
                               Number(10 + k, 2).view(), ".png"}),
                     1864 + k,
                     kPortraitWidth,
                     kPortraitHeight,
                     Look::kBackground,
                     10 + k};
    // Width and height change places for landscape pages, giving 1920 by 1080. The variants match
    // those of the landscape thumbnails.
    for (int k = 0; k < 3; ++k)
        rows[i++] = {MakePath({"/Template/background/background_landscape/landscape_bg_",
                               Number(1 + k, 2).view(), ".png"}),
                     1861 + k,
                     kPortraitHeight,
                     kPortraitWidth,
                     Look::kBackground,
                     13 + k};
    // The file number comes from the list but the id from the place in it, so the two part at the
    // gap: the last entry, number 9, has index 7 and id 3913. The loop bound must equal the list's
    // length.
    for (int k = 0; k < 8; ++k)
        rows[i++] = {MakePath({"/Template/background/background/",
                               Number(kTiledBackgrounds[k], 2).view(), "_pattern.png"}),
                     3906 + k,
                     kPatternSide,
                     kPatternSide,
                     Look::kBackgroundPattern,
                     kTiledBackgrounds[k]};
    for (int k = 0; k < 16; ++k)
        rows[i++] = {
            MakePath({"/Template/background/template_thumbnail/", kTemplateBackgrounds[k].name}),
            kTemplateBackgrounds[k].thumbnailId,
            s,
            s,
            Look::kBackgroundThumbnail,
            20 + k};
    // Walks the same table as the thumbnail loop, so both pictures of a template share a variant.
    // For k = 12, landscape_2_column_bg.png, the row has id 1934, 1920 by 1080 and variant 32.
    for (int k = 0; k < 16; ++k) {
        const bool landscape = IsLandscapeName(kTemplateBackgrounds[k].name);
        rows[i++] = {
            MakePath({"/Template/background/template_background/", kTemplateBackgrounds[k].name}),
            kTemplateBackgrounds[k].backgroundId,
            landscape ? kPortraitHeight : kPortraitWidth,
            landscape ? kPortraitWidth : kPortraitHeight,
            Look::kBackground,
            20 + k};
    }
    return rows;
}

constexpr std::array<PictureRow, 9> MakePatterns() {
    std::array<PictureRow, 9> rows{};
    // Two runs of ids, so they are listed instead of counted. File numbers start at 1 and variants
    // at 0: the fifth pattern is number 5, id 3901, variant 4.
    constexpr int ids[] = {1773, 1774, 1775, 1776, 3901, 3902, 3903, 3904, 3905};
    for (int k = 0; k < 9; ++k)
        rows[static_cast<size_t>(k)] = {
            MakePath({"/Template/pattern/kavel_edit_popup_thumbnail_pattern",
                      Number(k + 1, 2).view(), ".png"}),
            ids[k],
            kPatternSide,
            kPatternSide,
            Look::kPattern,
            k};
    return rows;
}

// Covers: bare file names.
constexpr std::array<PictureRow, 10> MakeCovers() {
    constexpr std::string_view names[] = {"4_thumbnail_transparency_cover_empty.png",
                                          "10_thumbnail_drawing_01.png",
                                          "11_thumbnail_drawing_02.png",
                                          "12_thumbnail_schedule_01.png",
                                          "13_thumbnail_schedule_02.png",
                                          "14_thumbnail_schedule_03.png",
                                          "15_thumbnail_simplenote_02.png",
                                          "16_thumbnail_simplenote_05.png",
                                          "17_thumbnail_simplenote_06.png",
                                          "18_thumbnail_typography_02.png"};
    // Parallel to the names: entry k of both lists makes one row, so they change together. The
    // number in a name does not give the id: 10_thumbnail_drawing_01.png has id 621.
    constexpr int ids[] = {3914, 621, 627, 630, 631, 632, 634, 637, 638, 640};
    std::array<PictureRow, 10> rows{};
    for (int k = 0; k < 10; ++k)
        rows[static_cast<size_t>(k)] = {MakePath({names[k]}), ids[k], 86, 133, Look::kCover, k};
    return rows;
}

// Scriblet backgrounds ("jpg").
constexpr std::array<PictureRow, 8> MakeScribletBackgrounds() {
    std::array<PictureRow, 8> rows{};
    for (int k = 0; k < 7; ++k)
        rows[static_cast<size_t>(k)] = {
            MakePath({"/Template/QuickMemo_bg/bg_h_", Number(k + 1, 2).view(), ".jpg"}),
            3760 + k,
            800,
            600,
            Look::kScribletBackground,
            k};
    rows[7] = {MakePath({"/Template/QuickMemo_bg/bg_h_White.jpg"}),
               3879,
               800,
               600,
               Look::kScribletBackground,
               7};
    return rows;
}

// One function builds both tables, so row k is the same clip art in each. The id ranges adjoin,
// 9198 to 9293 for thumbnails and 9294 to 9389 for full pictures, so a 97th thumbnail would take
// the first full picture's id.
constexpr std::array<PictureRow, 96> MakeClipArt(bool thumbnails) {
    std::array<PictureRow, 96> rows{};
    for (int k = 0; k < 96; ++k)
        rows[static_cast<size_t>(k)] = {MakePath({thumbnails ? "/Asset/res/clipartthumb/clipart_"
                                                             : "/Asset/res/clipart/clipart_",
                                                  Number(k + 1, 2).view(), ".png"}),
                                        (thumbnails ? 9198 : 9294) + k,
                                        thumbnails ? 80 : 240,
                                        thumbnails ? 80 : 240,
                                        thumbnails ? Look::kClipArtThumbnail : Look::kClipArt,
                                        k};
    return rows;
}

// Files count from 2, so the five frames are numbers 2 to 6 with variants 0 to 4. Frame ids end at
// 9609, directly before the video icons.
constexpr std::array<PictureRow, 5> MakeFrames(bool previews) {
    std::array<PictureRow, 5> rows{};
    for (int k = 0; k < 5; ++k)
        rows[static_cast<size_t>(k)] = {
            previews ? MakePath({"/Asset/res/framepreview/frame_preview_", Number(k + 2, 2).view(),
                                 ".png"})
                     : MakePath({"/Asset/res/frame/frame_", Number(k + 2, 2).view(), ".9.png"}),
            (previews ? 9600 : 9605) + k,
            previews ? 100 : 120,
            previews ? 122 : 120,
            previews ? Look::kFramePreview : Look::kFrame,
            k};
    return rows;
}

// The shape definitions ("html", VML text) and their thumbnails share the shape rows.
constexpr std::array<PictureRow, 82> MakeShapeRows(bool thumbnails) {
    std::array<PictureRow, 82> rows{};
    int i = 0;
    for (int group = 0; group < 6; ++group) {
        // The index i runs on across the groups, so it numbers the shape in the whole table and
        // gives both id and variant. The member counts have to add up to 82: one thumbnail more
        // would get id 9472, where the definitions begin.
        for (int member = 1; member <= shared_tables::kShapeGroupMembers[group]; ++member, ++i) {
            // Named locals, so the objects the views are taken from last beyond the MakePath call.
            const auto gg = Number(group + 1, 2);
            const auto mm = Number(member, 2);
            rows[static_cast<size_t>(i)] = {
                thumbnails ? MakePath({"/Asset/res/shapethumb/panel_shape_icon_", gg.view(), "_",
                                       mm.view(), "_normal.png"})
                           : MakePath({"/Asset/res/shape/panel_shape_icon_", gg.view(), "_",
                                       mm.view(), "_normal.html"}),
                (thumbnails ? 9390 : 9472) + i,
                64,
                64,
                Look::kShapeThumbnail,
                i};
        }
    }
    return rows;
}

constexpr std::array<PictureRow, 38> MakeTemplateImages() {
    std::array<PictureRow, 38> rows{};
    size_t i = 0;
    // Numbers the images in the order of the calls: the first gets id 9612 and variant 0, the next
    // 9613 and 1. A call added in the middle gives the later images other ids, and the calls must
    // come to 38.
    auto add = [&](AssetPath name, int w, int h) {
        rows[i] = {MakePath({"/Asset/res/template/", name.view()}),
                   9612 + static_cast<int>(i),
                   w,
                   h,
                   Look::kTemplateImage,
                   static_cast<int>(i)};
        ++i;
    };
    add(MakePath({"template_popup_btn_press.png"}), 60, 60);
    for (int k = 1; k <= 5; ++k)
        add(MakePath({"template_diary_popup_weather_", Number(k, 2).view(), ".png"}), 48, 48);
    for (int k = 1; k <= 5; ++k)
        add(MakePath({"template_diary_weather_", Number(k, 2).view(), ".png"}), 96, 96);
    for (int k = 1; k <= 3; ++k)
        add(MakePath({"template_anniverasy_popup_message_", Number(k, 2).view(), ".png"}), 120, 40);
    for (int k = 1; k <= 3; ++k)
        add(MakePath({"template_anniverasy_message_", Number(k, 2).view(), ".png"}), 360, 120);
    for (std::string_view w : shared_tables::kCheckWords)
        add(MakePath({"template_checklist_popup_check_", w, ".png"}), 40, 40);
    for (std::string_view w : shared_tables::kCheckWords)
        add(MakePath({"template_checklist_check_", w, ".png"}), 56, 56);
    for (std::string_view w : shared_tables::kStarWords)
        add(MakePath({"template_movie_popup_star_", w, ".png"}), 40, 40);
    for (int k = 0; k <= 10; ++k)
        add(MakePath({"template_movie_star_", Number(k, 1).view(), ".png"}), 300, 56);
    return rows;
}

constexpr std::array<PictureRow, 2> MakeVideoIcons() {
    return {
        {{MakePath({"/Asset/res/video/insert_video_pause.png"}), 9610, 72, 72, Look::kVideoIcon, 0},
         {MakePath({"/Asset/res/video/insert_video_play.png"}), 9611, 72, 72, Look::kVideoIcon,
          1}}};
}

// The compiler evaluates these tables, so nothing is built at start-up and a write past an array's
// end is a compile error.
inline constexpr auto kBackgrounds = MakeBackgrounds();
inline constexpr auto kPatterns = MakePatterns();
inline constexpr auto kCovers = MakeCovers();
inline constexpr auto kScribletBackgrounds = MakeScribletBackgrounds();
inline constexpr auto kClipArt = MakeClipArt(false);
inline constexpr auto kClipArtThumbnails = MakeClipArt(true);
inline constexpr auto kFrames = MakeFrames(false);
inline constexpr auto kFramePreviews = MakeFrames(true);
inline constexpr auto kShapes = MakeShapeRows(false);
inline constexpr auto kShapeThumbnails = MakeShapeRows(true);
inline constexpr auto kTemplateImages = MakeTemplateImages();
inline constexpr auto kVideoIcons = MakeVideoIcons();

// The template notes' previews (300 x 429, turned for landscape) and thumbnails (96 x 138).
constexpr std::array<PictureRow, 36> MakeTemplatePictures() {
    std::array<PictureRow, 36> rows{};
    // Note k fills places 2k and 2k + 1. kTemplateNotes[13], the landscape blank note, gives row
    // 26 with preview 1753 at 429 by 300 and row 27 with thumbnail 3385 at 138 by 96. The variant
    // k leads back to the note.
    for (int k = 0; k < 18; ++k) {
        const TemplateNoteRow& t = kTemplateNotes[k];
        rows[static_cast<size_t>(2 * k)] = {
            {}, t.previewId, t.portrait ? 300 : 429, t.portrait ? 429 : 300, Look::kTemplatePreview,
            k};
        rows[static_cast<size_t>(2 * k + 1)] = {{},
                                                t.thumbnailId,
                                                t.portrait ? 96 : 138,
                                                t.portrait ? 138 : 96,
                                                Look::kTemplateThumbnail,
                                                k};
    }
    return rows;
}
inline constexpr auto kTemplatePictures = MakeTemplatePictures();

}  // namespace asset_rows
