/*
 * Pins the mapping from type numbers to panels and menus with literal expected values, so that a
 * moved table row or a changed case shows up as a failure. Panels are looked up by type alone, by
 * request and by kind plus type. Menus are checked in the same two stages in which they are built:
 * first the builders chosen for a selection, then the item ids each builder yields.
 */
#include "ObjectPanelTable/ObjectPanelTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using namespace ObjectPanelTable;

// Styles are written as bare numbers (0 normal, 1 body only, 2 frame only), which also fixes the
// values of the style constants and not just their use in the table.
TEST(ObjectPanelTable, TypesGetTheirPanelClassAndStyle) {
    struct Case {
        int type;
        PanelClass panelClass;
        int style;
        PanelArgument argument;
        PanelKind kind;
    };
    const Case cases[] = {
        {0, PanelClass::ListUnsupportedObject, 2, PanelArgument::CanvasWindow, PanelKind::List},
        {1, PanelClass::ImageBasic, 0, PanelArgument::None, PanelKind::Image},
        {2, PanelClass::ImageBasic, 0, PanelArgument::None, PanelKind::Image},
        {3, PanelClass::ImageBasic, 0, PanelArgument::None, PanelKind::Image},
        {5, PanelClass::ImageBasic, 0, PanelArgument::None, PanelKind::Image},
        {9, PanelClass::ImageBasic, 0, PanelArgument::None, PanelKind::Image},
        {6, PanelClass::ContainerImageList, 2, PanelArgument::None, PanelKind::Container},
        {29, PanelClass::ContainerImageList, 2, PanelArgument::None, PanelKind::Container},
        {7, PanelClass::ImageShape, 0, PanelArgument::None, PanelKind::Image},
        {11, PanelClass::ContainerPhotoFrameShape, 0, PanelArgument::CanvasWindow,
         PanelKind::Container},
        {16, PanelClass::ImageRating, 2, PanelArgument::None, PanelKind::Image},
        {17, PanelClass::TextBasic, 0, PanelArgument::None, PanelKind::Text},
        {18, PanelClass::TextExpansion, 0, PanelArgument::None, PanelKind::Text},
        {21, PanelClass::TextExpansion, 0, PanelArgument::None, PanelKind::Text},
        {23, PanelClass::ContainerVoiceTag, 2, PanelArgument::None, PanelKind::Container},
        // Both stroke Types get the stroke panel, filed as a stroke.
        {24, PanelClass::Stroke, 0, PanelArgument::CanvasWindow, PanelKind::Stroke},
        {26, PanelClass::Stroke, 0, PanelArgument::CanvasWindow, PanelKind::Stroke},
        {27, PanelClass::StrokePaste, 1, PanelArgument::None, PanelKind::Paste},
        {28, PanelClass::ImageCrop, 0, PanelArgument::PanelManager, PanelKind::Image},
        {30, PanelClass::ContainerScheduleDay, 1, PanelArgument::None, PanelKind::Container},
        {32, PanelClass::ContainerScheduleCalendar, 1, PanelArgument::None, PanelKind::Container},
        {33, PanelClass::TextAccount, 0, PanelArgument::ObjectManager, PanelKind::Text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const PanelEntry entry = panelEntryForType(c.type);
        EXPECT_EQ(entry.panelClass, c.panelClass);
        EXPECT_EQ(entry.style, c.style);
        EXPECT_EQ(entry.argument, c.argument);
        EXPECT_EQ(kindOfClass(entry.panelClass), c.kind);
        // Every type listed here has a panel, so an empty name would mean that its class has no
        // case in className.
        EXPECT_NE(std::string(className(entry.panelClass)), "");
    }
}

TEST(ObjectPanelTable, ReservedAndOutOfRangeTypesGetNoPanel) {
    // The first three are reserved rows inside the table. 34 is the first number past its end, -1
    // the nearest below it, and the INT limits guard the range check against extreme values.
    for (int type : {4, 15, 22, -1, 34, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(panelEntryForType(type).panelClass, PanelClass::None);
        EXPECT_EQ(kindOfClass(panelEntryForType(type).panelClass), PanelKind::None);
    }
}

TEST(ObjectPanelTable, TwoOrMoreObjectsGetTheListPanelWhateverTheirTypes) {
    // Several pairs would give no panel as single objects, such as 4 and 22 or -1 and INT_MAX, so
    // a list result shows that the types play no part.
    const std::vector<std::vector<int>> requests = {
        {0, 0}, {26, 26}, {4, 22}, {-1, INT_MAX}, {7, 12, 23}};
    for (const auto& types : requests) {
        const PanelEntry entry = panelEntryForRequest(types.data(), types.size());
        EXPECT_EQ(entry.panelClass, PanelClass::List);
        EXPECT_EQ(entry.style, kStyleNormal);
        EXPECT_EQ(entry.argument, PanelArgument::CanvasWindow);
    }
    // A large selection must behave like a pair, with no upper limit on the count.
    std::vector<int> many(2000, 26);
    EXPECT_EQ(panelEntryForRequest(many.data(), many.size()).panelClass, PanelClass::List);
    // One object takes its Type's entry; none asked gives none.
    const int one[] = {0};
    EXPECT_EQ(panelEntryForRequest(one, 1).panelClass, PanelClass::ListUnsupportedObject);
    // Each half of the empty-request test is tried alone: a valid pointer with count 0 here, then
    // a null pointer with count 3.
    EXPECT_EQ(panelEntryForRequest(one, 0).panelClass, PanelClass::None);
    EXPECT_EQ(panelEntryForRequest(nullptr, 3).panelClass, PanelClass::None);
}

TEST(ObjectPanelTable, AKindSpecificPanelNeedsItsKindOfObject) {
    struct Case {
        int kind, type;
        PanelClass panelClass;
    };
    // As kinds, 1 is a stroke, 2 a text, 3 an image and 4 a container, matching what
    // engineKindOfClass returns.
    const Case cases[] = {
        {3, 1, PanelClass::ImageBasic},
        {1, 26, PanelClass::Stroke},
        {1, 24, PanelClass::Stroke},
        {2, 17, PanelClass::TextBasic},
        {4, 23, PanelClass::ContainerVoiceTag},
        // An image typed as a stroke, a stroke typed as a crop frame, a text typed as a video.
        {3, 24, PanelClass::ListUnsupportedObject},
        {3, 26, PanelClass::ListUnsupportedObject},
        {1, 28, PanelClass::ListUnsupportedObject},
        {2, 12, PanelClass::ListUnsupportedObject},
        {4, 1, PanelClass::ListUnsupportedObject},
        // The unsupported panel takes any kind; Types without a panel stay without one.
        {1, 0, PanelClass::ListUnsupportedObject},
        {3, 0, PanelClass::ListUnsupportedObject},
        {3, 4, PanelClass::None},
        {3, 34, PanelClass::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " type " << c.type);
        const PanelEntry entry = panelEntryForObject(c.kind, c.type);
        EXPECT_EQ(entry.panelClass, c.panelClass);
        // The style is checked too, because a mismatch must return the whole unsupported row and
        // not merely swap the class within the original entry: type 24 by itself has the normal
        // style.
        if (c.panelClass == PanelClass::ListUnsupportedObject) {
            EXPECT_EQ(entry.style, kStyleFrameOnly);
        }
    }
}

using B = MenuBuilder;

// Builder order is part of the expectation, since vectors compare element by element.
TEST(ObjectPanelTable, MenusBySelection) {
    struct Case {
        std::vector<int> types;
        int listType;
        std::vector<MenuBuilder> menu;
    };
    // The listType column matters only in the rows with the single type 6, where 2 and -1 stand
    // for values without a menu. The rows near the end cover types that have a panel but no menu,
    // such as 16, 29 and 33, next to reserved and out-of-range ones.
    const Case cases[] = {
        {{26, 26}, 0, {B::Base, B::Settings}},
        {{23, 23}, 0, {B::Base}},
        {{23, 6}, 0, {B::Base}},
        {{23, 17}, 0, {B::Base, B::Settings}},
        {{0}, 0, {B::Base}},
        {{1}, 0, {B::Base, B::Crop, B::Settings}},
        {{7}, 0, {B::Base, B::Settings}},
        {{6}, 1, {B::Base, B::Weather}},
        {{6}, 0, {B::Base, B::Message}},
        {{6}, 2, {}},
        {{6}, -1, {}},
        {{8}, 0, {B::Base, B::ReplaceImage, B::Settings}},
        {{9}, 0, {B::Base}},
        {{10}, 0, {B::Base, B::ReplaceImage, B::ReplaceTakePicture, B::Settings}},
        {{12}, 0, {B::Base, B::PlayVideo, B::Settings}},
        {{14}, 0, {B::Base, B::PlayWebVideo, B::Settings}},
        {{18}, 0, {B::Base, B::SetEndTime, B::Settings}},
        {{19}, 0, {B::Base, B::SetStartTime, B::Settings}},
        {{20}, 0, {B::Base, B::SetDate, B::Settings}},
        {{23}, 0, {B::VoiceTag}},
        {{25}, 0, {B::Base, B::SetDate}},
        {{27}, 0, {B::Paste}},
        {{28}, 0, {B::Cancel, B::Done}},
        {{31}, 0, {B::Base}},
        {{15}, 0, {}},
        {{16}, 0, {}},
        {{22}, 0, {}},
        {{29}, 0, {}},
        {{33}, 0, {}},
        {{34}, 0, {}},
        {{-1}, 0, {}},
        {{}, 0, {}},
    };
    for (const Case& c : cases) {
        // The trace names the whole selection, because several rows share a first type and would
        // otherwise be hard to tell apart in a failure.
        SCOPED_TRACE(testing::PrintToString(c.types) + " listType " + std::to_string(c.listType));
        EXPECT_EQ(menuForRequest(c.types.data(), c.types.size(), c.listType), c.menu);
    }
}

// Reduces the items to their ids in order, so a whole menu can be compared in one expectation
// without needing equality on MenuItemSpec.
std::vector<int> ids(const std::vector<MenuItemSpec>& items) {
    std::vector<int> out;
    for (const MenuItemSpec& item : items) out.push_back(item.id);
    return out;
}

TEST(ObjectPanelTable, BaseAndVoiceTagItems) {
    // Allowing paste inserts 59405 as the third item and leaves the order of the others unchanged,
    // as the next expectation shows.
    EXPECT_EQ(ids(menuItems(B::Base, true)),
              (std::vector<int>{59400, 59401, 59405, 59402, 59416, 59419}));
    EXPECT_EQ(ids(menuItems(B::Base, false)),
              (std::vector<int>{59400, 59401, 59402, 59416, 59419}));
    // Compared with Base, the delete id 59402 is replaced by 59507 and the two voice items are
    // appended after the ordering parents.
    EXPECT_EQ(ids(menuItems(B::VoiceTag, false)),
              (std::vector<int>{59400, 59401, 59507, 59416, 59419, 59492, 59491}));
    // Built without paste so that the two parents sit at indices 3 and 4; with paste they would
    // move to 4 and 5 and the checks below would read the wrong items.
    const std::vector<MenuItemSpec> base = menuItems(B::Base, false);
    EXPECT_EQ(base[3].subCount, 2);
    EXPECT_EQ(base[3].subIds[0], 59417);
    EXPECT_EQ(base[3].subIds[1], 59418);
    EXPECT_EQ(base[4].subIds[0], 59420);
    EXPECT_EQ(base[4].subIds[1], 59421);
    EXPECT_EQ(base[0].subCount, 0);
    // Properties carries the id 59403 with the text 59459; play video and web video share 59408.
    EXPECT_EQ(menuItems(B::Settings, true)[0].id, 59403);
    // Checked apart from the id because ids() drops the text, and this is the item where the two
    // numbers differ.
    EXPECT_EQ(menuItems(B::Settings, true)[0].textId, 59459);
    EXPECT_EQ(ids(menuItems(B::PlayWebVideo, true)), std::vector<int>{59408});
    EXPECT_EQ(ids(menuItems(B::ReplaceTakePicture, true)), std::vector<int>{59406});
    // The paste-only menu does not ask whether pasting is possible.
    EXPECT_EQ(ids(menuItems(B::Paste, false)), std::vector<int>{59405});
}

}  // namespace
