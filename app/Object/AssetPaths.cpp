/*
 * Turns a table index into a full file path in two steps: the row is looked up with a bounds
 * check, then its stored relative path is joined to the program folder. The public functions
 * differ in the table they name and in whether they read its image or its thumbnail column.
 * Nothing here checks that the file exists.
 */
#include "Object/AssetPaths.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "AppPaths/AppPaths.h"
#include "SharedTables/SharedTables.h"

namespace {

constexpr std::string_view kPopupPressPath = "Asset/res/template/template_popup_btn_press.png";

QString UnderProgram(std::string_view relative) {
    // Without this test a row with no stored path would yield the program folder and a slash,
    // which a caller testing for an empty path would take for a picture.
    if (relative.empty()) return {};
    return QString::fromStdString(getProgramFolder()) + QLatin1Char('/') +
           QString::fromUtf8(relative.data(), static_cast<qsizetype>(relative.size()));
}

// N is deduced from the table's type, so the limit follows the table when rows are added. Index N
// is already outside; the last valid one is N - 1.
template <size_t N>
const ClipartEntry* Row(const std::array<ClipartEntry, N>& table, int index) {
    if (index < 0 || static_cast<size_t>(index) >= N) return nullptr;
    return &table[static_cast<size_t>(index)];
}

template <size_t N>
QString ImageOf(const std::array<ClipartEntry, N>& table, int index) {
    const ClipartEntry* row = Row(table, index);
    return row != nullptr ? UnderProgram(row->imagePath.view()) : QString();
}

template <size_t N>
QString ThumbnailOf(const std::array<ClipartEntry, N>& table, int index) {
    const ClipartEntry* row = Row(table, index);
    return row != nullptr ? UnderProgram(row->thumbnailPath.view()) : QString();
}

}  // namespace

QString GetClipartImagePath(int index) {
    return ImageOf(g_clipArtEntries, index);
}
QString GetShapeFilePath(int index) {
    return ImageOf(g_shapeEntries, index);
}
QString GetFrameImagePath(int index) {
    return ImageOf(g_frameEntries, index);
}
QString GetPopupPressImagePath() {
    return UnderProgram(kPopupPressPath);
}
QString GetWeatherImagePath(int index) {
    return ImageOf(g_diaryWeatherEntries, index);
}
QString GetWeatherPopupImagePath(int index) {
    return ThumbnailOf(g_diaryWeatherEntries, index);
}
QString GetAnniversaryImagePath(int index) {
    return ImageOf(g_anniversaryMessageEntries, index);
}
QString GetAnniversaryPopupImagePath(int index) {
    return ThumbnailOf(g_anniversaryMessageEntries, index);
}
QString GetChecklistImagePath(int index) {
    return ImageOf(g_checkMarkEntries, index);
}
QString GetChecklistPopupImagePath(int index) {
    return ThumbnailOf(g_checkMarkEntries, index);
}
QString GetRatingStarButtonPath(int index) {
    // The star table keeps its pictures in the thumbnail column.
    return ThumbnailOf(g_movieRatingPopupEntries, index);
}
QString GetRatingImagePath(int index) {
    // This table's rows hold their picture in a path field, not in the two columns Row's helpers
    // read, so the bounds check is repeated here.
    if (index < 0 || static_cast<size_t>(index) >= g_movieStarEntries.size()) return {};
    return UnderProgram(g_movieStarEntries[static_cast<size_t>(index)].path.view());
}
