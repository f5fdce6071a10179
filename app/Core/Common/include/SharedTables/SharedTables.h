#pragma once

// The program's constant tables: the built-in clip art, shapes and frames the insertion dialogs
// list, the pictures of the interactive template elements (diary weather, anniversary messages,
// check marks, movie ratings), the sketch pane's effect list and three fixed texts. Paths are
// relative to the program folder, with "/"; a shape's image path is the name notes refer to it
// by ("preload/shape/..."), which readers turn into "Asset/res/shape/..." to find its file. The
// files they name are written on a first run from the same resources.

#include <array>
#include <string_view>

namespace shared_tables {

// A path of a table row, held in the row itself so that the tables are constants.
struct AssetPath {
    char text[80] = {};
    int size = 0;

    constexpr std::string_view view() const { return {text, static_cast<size_t>(size)}; }
    constexpr bool operator==(std::string_view other) const { return view() == other; }
};

constexpr AssetPath MakePath(std::initializer_list<std::string_view> parts) {
    AssetPath path;
    for (std::string_view part : parts)
        for (char c : part) path.text[path.size++] = c;
    return path;
}

// The number with at least the given digits ("07").
struct Digits {
    char text[8] = {};
    int size = 0;
    constexpr std::string_view view() const { return {text, static_cast<size_t>(size)}; }
};
constexpr Digits Number(int value, int width) {
    char reversed[8] = {};
    int n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n < width) reversed[n++] = '0';
    Digits d;
    while (n > 0) d.text[d.size++] = reversed[--n];
    return d;
}

}  // namespace shared_tables

struct ClipartEntry {
    int imageResourceId;
    int thumbnailResourceId;
    shared_tables::AssetPath imagePath;
    shared_tables::AssetPath thumbnailPath;
};

struct MovieStarEntry {
    int resourceId;
    shared_tables::AssetPath path;
};

namespace shared_tables {

// The shape groups and their member counts, in table order.
inline constexpr int kShapeGroupMembers[] = {3, 25, 28, 10, 13, 3};

constexpr std::array<ClipartEntry, 96> MakeClipArt() {
    std::array<ClipartEntry, 96> rows{};
    for (int i = 0; i < 96; ++i) {
        const Digits nn = Number(i + 1, 2);
        rows[static_cast<size_t>(i)] = {
            9294 + i, 9198 + i, MakePath({"Asset/res/clipart/clipart_", nn.view(), ".png"}),
            MakePath({"Asset/res/clipartthumb/clipart_", nn.view(), ".png"})};
    }
    return rows;
}

constexpr std::array<ClipartEntry, 82> MakeShapes() {
    std::array<ClipartEntry, 82> rows{};
    int i = 0;
    for (int group = 0; group < 6; ++group) {
        for (int member = 1; member <= kShapeGroupMembers[group]; ++member, ++i) {
            const Digits gg = Number(group + 1, 2);
            const Digits mm = Number(member, 2);
            rows[static_cast<size_t>(i)] = {9472 + i, 9390 + i,
                                            MakePath({"preload/shape/panel_shape_icon_", gg.view(),
                                                      "_", mm.view(), "_normal.html"}),
                                            MakePath({"Asset/res/shapethumb/panel_shape_icon_",
                                                      gg.view(), "_", mm.view(), "_normal.png"})};
        }
    }
    return rows;
}

constexpr std::array<ClipartEntry, 5> MakeFrames() {
    std::array<ClipartEntry, 5> rows{};
    for (int i = 0; i < 5; ++i)
        rows[static_cast<size_t>(i)] = {
            9605 + i,
            9600 + i,
            MakePath({"Asset/res/frame/frame_", Number(i + 2, 2).view(), ".9.png"}),
            {}};
    return rows;
}

template <size_t N>
constexpr std::array<ClipartEntry, N> MakeTemplateRows(int imageId, int thumbnailId,
                                                       std::string_view image,
                                                       std::string_view thumbnail,
                                                       const std::string_view (&names)[N]) {
    std::array<ClipartEntry, N> rows{};
    for (size_t i = 0; i < N; ++i) {
        const int k = static_cast<int>(i);
        rows[i] = {imageId == 0 ? 0 : imageId + k, thumbnailId + k,
                   image.empty() ? AssetPath{}
                                 : MakePath({"Asset/res/template/", image, names[i], ".png"}),
                   MakePath({"Asset/res/template/", thumbnail, names[i], ".png"})};
    }
    return rows;
}

inline constexpr std::string_view kOneToFive[] = {"01", "02", "03", "04", "05"};
inline constexpr std::string_view kOneToThree[] = {"01", "02", "03"};
inline constexpr std::string_view kCheckWords[] = {"on", "off", "delete"};
inline constexpr std::string_view kStarWords[] = {"empty", "full", "left", "right"};

constexpr std::array<MovieStarEntry, 11> MakeMovieStars() {
    std::array<MovieStarEntry, 11> rows{};
    for (int i = 0; i <= 10; ++i)
        rows[static_cast<size_t>(i)] = {
            9639 + i,
            MakePath({"Asset/res/template/template_movie_star_", Number(i, 1).view(), ".png"})};
    return rows;
}

}  // namespace shared_tables

inline constexpr std::array<ClipartEntry, 96> g_clipArtEntries = shared_tables::MakeClipArt();
inline constexpr std::array<ClipartEntry, 82> g_shapeEntries = shared_tables::MakeShapes();
inline constexpr std::array<ClipartEntry, 5> g_frameEntries = shared_tables::MakeFrames();
inline constexpr std::array<ClipartEntry, 5> g_diaryWeatherEntries =
    shared_tables::MakeTemplateRows(9618, 9613, "template_diary_weather_",
                                    "template_diary_popup_weather_", shared_tables::kOneToFive);
inline constexpr std::array<ClipartEntry, 3> g_anniversaryMessageEntries =
    shared_tables::MakeTemplateRows(9626, 9623, "template_anniverasy_message_",
                                    "template_anniverasy_popup_message_",
                                    shared_tables::kOneToThree);
inline constexpr std::array<ClipartEntry, 3> g_checkMarkEntries =
    shared_tables::MakeTemplateRows(9632, 9629, "template_checklist_check_",
                                    "template_checklist_popup_check_", shared_tables::kCheckWords);
inline constexpr std::array<ClipartEntry, 4> g_movieRatingPopupEntries =
    shared_tables::MakeTemplateRows(0, 9635, "", "template_movie_popup_star_",
                                    shared_tables::kStarWords);
inline constexpr std::array<MovieStarEntry, 11> g_movieStarEntries =
    shared_tables::MakeMovieStars();

// The image-effect types the sketch pane offers, item k applying the type at position k.
inline constexpr int g_sketchEffectTypes[] = {2, 1, 33, 5, 8, 9};

// The single-instance pipe's name.
inline constexpr std::string_view g_pipeName = "\\\\.\\Pipe\\Kavel4.0";
// The stored value under which the web-video search keeps its last search text.
inline constexpr std::string_view g_youtubeSearchKey = "YoutubeSearch";
// What the core registry's string getter gives for a value it cannot read.
inline constexpr std::string_view g_registryUnreadText = "0";
