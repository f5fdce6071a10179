// The asset lookups: first and last rows of every table under the program folder, and empty
// paths for indexes outside a table.

#include "Object/AssetPaths.h"

#include <gtest/gtest.h>

#include <QString>
#include <functional>

#include "LibraryContext/ProgramPaths.h"

namespace {

// The lookups read the program paths from process-wide state, so the fixture swaps them before a
// test and puts the saved copy back afterwards. Without that, later tests in the same process
// would look under the folder set here.
class AssetPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = programPaths();
        ProgramPaths paths = saved_;
        // Just the asset folder changes; the other paths keep their saved values. The folder has
        // no trailing slash, so the lookups must add the one the expected paths contain.
        paths.assetFolder = "/opt/kv";
        setProgramPaths(paths);
    }
    void TearDown() override { setProgramPaths(saved_); }

private:
    ProgramPaths saved_;
};

// One row per lookup: last is the highest valid index, not the number of rows, and both expected
// paths are relative to the asset folder.
struct LookupCase {
    const char* name;
    std::function<QString(int)> lookup;
    int last;
    const char* first;
    const char* lastPath;
};

// The number in a file name need not be the index: clip art 0 is clipart_01, frame 0 is frame_02,
// and rating picture 0 is star_0. Checking both ends of a table catches a shifted start as well as
// a wrong length.
TEST_F(AssetPathsTest, FirstLastAndOutsideRows) {
    const LookupCase cases[] = {
        {"clip art", GetClipartImagePath, 95, "Asset/res/clipart/clipart_01.png",
         "Asset/res/clipart/clipart_96.png"},
        {"shape", GetShapeFilePath, 81, "preload/shape/panel_shape_icon_01_01_normal.html",
         "preload/shape/panel_shape_icon_06_03_normal.html"},
        {"frame", GetFrameImagePath, 4, "Asset/res/frame/frame_02.9.png",
         "Asset/res/frame/frame_06.9.png"},
        {"weather", GetWeatherImagePath, 4, "Asset/res/template/template_diary_weather_01.png",
         "Asset/res/template/template_diary_weather_05.png"},
        {"weather popup", GetWeatherPopupImagePath, 4,
         "Asset/res/template/template_diary_popup_weather_01.png",
         "Asset/res/template/template_diary_popup_weather_05.png"},
        {"anniversary", GetAnniversaryImagePath, 2,
         "Asset/res/template/template_anniverasy_message_01.png",
         "Asset/res/template/template_anniverasy_message_03.png"},
        {"anniversary popup", GetAnniversaryPopupImagePath, 2,
         "Asset/res/template/template_anniverasy_popup_message_01.png",
         "Asset/res/template/template_anniverasy_popup_message_03.png"},
        {"checklist", GetChecklistImagePath, 2,
         "Asset/res/template/template_checklist_check_on.png",
         "Asset/res/template/template_checklist_check_delete.png"},
        {"checklist popup", GetChecklistPopupImagePath, 2,
         "Asset/res/template/template_checklist_popup_check_on.png",
         "Asset/res/template/template_checklist_popup_check_delete.png"},
        {"star button", GetRatingStarButtonPath, 3,
         "Asset/res/template/template_movie_popup_star_empty.png",
         "Asset/res/template/template_movie_popup_star_right.png"},
        {"rating picture", GetRatingImagePath, 10, "Asset/res/template/template_movie_star_0.png",
         "Asset/res/template/template_movie_star_10.png"},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.lookup(0), QStringLiteral("/opt/kv/") + QLatin1String(c.first));
        EXPECT_EQ(c.lookup(c.last), QStringLiteral("/opt/kv/") + QLatin1String(c.lastPath));
        // One past the end is the nearest wrong index: 96 for clip art, whose last valid one is
        // 95.
        EXPECT_TRUE(c.lookup(c.last + 1).isEmpty());
        EXPECT_TRUE(c.lookup(-1).isEmpty());
        // 1073741824 is far outside the tables, so a range check has to refuse it before any row
        // is read.
        EXPECT_TRUE(c.lookup(1 << 30).isEmpty());
    }
}

TEST_F(AssetPathsTest, PopupPressUnderProgramFolder) {
    EXPECT_EQ(GetPopupPressImagePath(),
              QStringLiteral("/opt/kv/Asset/res/template/template_popup_btn_press.png"));
}

}  // namespace
