/*
 * Turns object type numbers into the panel to open and the context menu to show. A panel is found
 * by indexing one constant table, with a separate rule for several objects and an optional check
 * that the object's kind suits the panel. A menu is made in two stages: menuForRequest picks an
 * ordered list of builders, and menuItems expands one builder into its items. The same type
 * numbers index the table and select the menu cases, so renumbering a type means changing both.
 */
#include "ObjectPanelTable/ObjectPanelTable.h"

#include <array>
#include <cstddef>
#include <vector>

namespace ObjectPanelTable {

namespace {

using C = PanelClass;
using A = PanelArgument;

// The row position is the type number, so inserting, removing or swapping a row changes the panel
// of other types. A number without a panel still needs its C::None row to keep later rows in
// place.
constexpr std::array<PanelEntry, kTypeCount> kEntries = {{
    {C::ListUnsupportedObject, kStyleFrameOnly, A::CanvasWindow},  // 0
    {C::ImageBasic, kStyleNormal, A::None},                        // 1
    {C::ImageBasic, kStyleNormal, A::None},                        // 2
    {C::ImageBasic, kStyleNormal, A::None},                        // 3
    {C::None, kStyleNormal, A::None},                              // 4
    {C::ImageBasic, kStyleNormal, A::None},                        // 5
    {C::ContainerImageList, kStyleFrameOnly, A::None},             // 6
    {C::ImageShape, kStyleNormal, A::None},                        // 7
    {C::ContainerFormula, kStyleNormal, A::None},                  // 8
    {C::ImageBasic, kStyleNormal, A::None},                        // 9
    {C::ContainerPhotoFrame, kStyleNormal, A::None},               // 10
    {C::ContainerPhotoFrameShape, kStyleNormal, A::CanvasWindow},  // 11
    {C::ImageOorVideo, kStyleNormal, A::None},                     // 12
    {C::ImageOorVideoFrame, kStyleNormal, A::None},                // 13
    {C::ImageYoutube, kStyleNormal, A::None},                      // 14
    {C::None, kStyleNormal, A::None},                              // 15
    {C::ImageRating, kStyleFrameOnly, A::None},                    // 16
    {C::TextBasic, kStyleNormal, A::None},                         // 17
    {C::TextExpansion, kStyleNormal, A::None},                     // 18
    {C::TextExpansion, kStyleNormal, A::None},                     // 19
    {C::TextExpansion, kStyleNormal, A::None},                     // 20
    {C::TextExpansion, kStyleNormal, A::None},                     // 21
    {C::None, kStyleNormal, A::None},                              // 22
    {C::ContainerVoiceTag, kStyleFrameOnly, A::None},              // 23
    {C::Stroke, kStyleNormal, A::CanvasWindow},                    // 24
    {C::ContainerDate, kStyleFrameOnly, A::None},                  // 25
    {C::Stroke, kStyleNormal, A::CanvasWindow},                    // 26
    {C::StrokePaste, kStyleBodyOnly, A::None},                     // 27
    {C::ImageCrop, kStyleNormal, A::PanelManager},                 // 28
    {C::ContainerImageList, kStyleFrameOnly, A::None},             // 29
    {C::ContainerScheduleDay, kStyleBodyOnly, A::None},            // 30
    {C::ContainerSchedule, kStyleBodyOnly, A::None},               // 31
    {C::ContainerScheduleCalendar, kStyleBodyOnly, A::None},       // 32
    {C::TextAccount, kStyleNormal, A::ObjectManager},              // 33
}};

// The lower bound matters as much as the upper one: a negative type cast to size_t would become a
// huge index.
bool inTable(int type) {
    return type >= 0 && type < kTypeCount;
}

}  // namespace

// An out-of-range type yields a default entry, which callers see as class None, the same class as
// the reserved rows 4, 15 and 22.
PanelEntry panelEntryForType(int type) {
    if (!inTable(type)) return {};
    return kEntries[static_cast<size_t>(type)];
}

PanelEntry listPanelEntry() {
    return {C::List, kStyleNormal, A::CanvasWindow};
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// newly added class. The return after it covers values that match no case.
PanelKind kindOfClass(PanelClass panelClass) {
    switch (panelClass) {
        case C::None:
            return PanelKind::None;
        case C::List:
        case C::ListUnsupportedObject:
            return PanelKind::List;
        case C::ImageBasic:
        case C::ImageShape:
        case C::ImageOorVideo:
        case C::ImageOorVideoFrame:
        case C::ImageYoutube:
        case C::ImageRating:
        case C::ImageCrop:
            return PanelKind::Image;
        case C::TextBasic:
        case C::TextExpansion:
        case C::TextAccount:
            return PanelKind::Text;
        case C::Stroke:
            return PanelKind::Stroke;
        case C::StrokePaste:
            return PanelKind::Paste;
        case C::ContainerImageList:
        case C::ContainerFormula:
        case C::ContainerPhotoFrame:
        case C::ContainerPhotoFrameShape:
        case C::ContainerVoiceTag:
        case C::ContainerDate:
        case C::ContainerScheduleDay:
        case C::ContainerSchedule:
        case C::ContainerScheduleCalendar:
            return PanelKind::Container;
    }
    return PanelKind::None;
}

// Gives the engine kind an object must have for the panel to fit it. 0 means that no kind is
// demanded, which is the result for the list classes and for None.
int engineKindOfClass(PanelClass panelClass) {
    // This class must be caught first: kindOfClass files it under Paste, which has no case below
    // and would come out as 0 instead of the stroke kind 1.
    if (panelClass == C::StrokePaste) return 1;
    switch (kindOfClass(panelClass)) {
        case PanelKind::Image:
            return 3;
        case PanelKind::Text:
            return 2;
        case PanelKind::Stroke:
            return 1;
        case PanelKind::Container:
            return 4;
        default:
            return 0;
    }
}

// Swaps in the unsupported-object panel when the type promises another kind of object than the one
// given. For kind 3 and type 24 the table says Stroke, which wants kind 1, so row 0 is returned.
// Kind 3 with type 4 stays None, because a type without a panel is not turned into an unsupported
// one.
PanelEntry panelEntryForObject(int engineKind, int type) {
    const PanelEntry entry = panelEntryForType(type);
    const int wanted = engineKindOfClass(entry.panelClass);
    if (entry.panelClass == C::None || wanted == 0 || wanted == engineKind) return entry;
    return kEntries[0];
}

const char* className(PanelClass panelClass) {
    switch (panelClass) {
        case C::None:
            return "";
        case C::List:
            return "ObjectPanelList";
        case C::ListUnsupportedObject:
            return "ObjectPanelListUnsupportedObject";
        case C::ImageBasic:
            return "ObjectPanelImageBasic";
        case C::ImageShape:
            return "ObjectPanelImageShape";
        case C::ImageOorVideo:
            return "ObjectPanelImageOorVideo";
        case C::ImageOorVideoFrame:
            return "ObjectPanelImageOorVideoFrame";
        case C::ImageYoutube:
            return "ObjectPanelImageYoutube";
        case C::ImageRating:
            return "ObjectPanelImageRating";
        case C::ImageCrop:
            return "ObjectPanelImageCrop";
        case C::TextBasic:
            return "ObjectPanelTextBasic";
        case C::TextExpansion:
            return "ObjectPanelTextExpansion";
        case C::TextAccount:
            return "ObjectPanelTextAccount";
        case C::Stroke:
            return "ObjectPanelStroke";
        case C::StrokePaste:
            return "ObjectPanelStrokePaste";
        case C::ContainerImageList:
            return "ObjectPanelContainerImageList";
        case C::ContainerFormula:
            return "ObjectPanelContainerFormula";
        case C::ContainerPhotoFrame:
            return "ObjectPanelContainerPhotoFrame";
        case C::ContainerPhotoFrameShape:
            return "ObjectPanelContainerPhotoFrameShape";
        case C::ContainerVoiceTag:
            return "ObjectPanelContainerVoiceTag";
        case C::ContainerDate:
            return "ObjectPanelContainerDate";
        case C::ContainerScheduleDay:
            return "ObjectPanelContainerScheduleDay";
        case C::ContainerSchedule:
            return "ObjectPanelContainerSchedule";
        case C::ContainerScheduleCalendar:
            return "ObjectPanelContainerScheduleCalendar";
    }
    return "";
}

// With two or more objects the types are not read at all, so even reserved or out-of-range numbers
// lead to the list panel. Only a single object goes through the table.
PanelEntry panelEntryForRequest(const int* types, size_t count) {
    if (!types || count == 0) return {};
    if (count >= 2) return listPanelEntry();
    return panelEntryForType(types[0]);
}

// Returns builders in display order, to be expanded one by one with menuItems. listType is
// consulted only for a single object of type 6.
std::vector<MenuBuilder> menuForRequest(const int* types, size_t count, int listType) {
    using B = MenuBuilder;
    if (!types || count == 0) return {};
    if (count >= 2) {
        // One type other than 6 and 23 is enough to add the settings entry: {23, 17} gives Base
        // and Settings, while {23, 6} gives Base alone.
        for (size_t i = 0; i < count; ++i)
            if (types[i] != 6 && types[i] != 23) return {B::Base, B::Settings};
        return {B::Base};
    }
    // Having a panel and having a menu are separate matters: types 16, 29 and 33 have table rows
    // but reach the default and get an empty menu, while type 4 has a menu and no panel class.
    switch (types[0]) {
        case 0:
            return {B::Base};
        case 1:
        case 2:
        case 3:
            return {B::Base, B::Crop, B::Settings};
        case 4:
        case 5:
        case 7:
            return {B::Base, B::Settings};
        case 6:
            // A listType other than 0 or 1 drops the whole menu, including the Base part.
            if (listType == 1) return {B::Base, B::Weather};
            if (listType == 0) return {B::Base, B::Message};
            return {};
        case 8:
        case 11:
            return {B::Base, B::ReplaceImage, B::Settings};
        case 9:
            return {B::Base};
        case 10:
            return {B::Base, B::ReplaceImage, B::ReplaceTakePicture, B::Settings};
        case 12:
        case 13:
            return {B::Base, B::PlayVideo, B::Settings};
        case 14:
            return {B::Base, B::PlayWebVideo, B::Settings};
        case 17:
        case 21:
            return {B::Base, B::Settings};
        case 18:
            return {B::Base, B::SetEndTime, B::Settings};
        case 19:
            return {B::Base, B::SetStartTime, B::Settings};
        case 20:
            return {B::Base, B::SetDate, B::Settings};
        case 23:
            // VoiceTag stands in for Base instead of following it, since menuItems builds the
            // copy, cut and ordering items for both; listing both would show them twice.
            return {B::VoiceTag};
        case 24:
            return {B::Base, B::Settings};
        case 25:
            return {B::Base, B::SetDate};
        case 26:
            return {B::Base, B::Settings};
        case 27:
            return {B::Paste};
        case 28:
            return {B::Cancel, B::Done};
        case 30:
        case 31:
        case 32:
            return {B::Base};
        default:
            return {};
    }
}

// canPaste affects only the Base and VoiceTag builders.
std::vector<MenuItemSpec> menuItems(MenuBuilder builder, bool canPaste) {
    using B = MenuBuilder;
    auto plain = [](int id, int text) {
        MenuItemSpec item;
        item.id = id;
        item.textId = text;
        return item;
    };
    // Makes an item with two children. The parent's id doubles as its text id, and subCount tells
    // readers how many subIds are filled.
    auto parent = [](int id, int first, int second) {
        MenuItemSpec item;
        item.id = id;
        item.textId = id;
        item.subIds[0] = first;
        item.subIds[1] = second;
        item.subCount = 2;
        return item;
    };
    switch (builder) {
        case B::Base:
        case B::VoiceTag: {
            std::vector<MenuItemSpec> items{plain(kMenuCopy, kMenuCopy), plain(kMenuCut, kMenuCut)};
            // Paste goes between cut and delete, so its presence shifts every later item by one.
            // Items after it must be looked up by id, not by a fixed index.
            if (canPaste) items.push_back(plain(kMenuPaste, kMenuPaste));
            // The two builders share everything except which delete item they carry and the two
            // voice items appended further down.
            const int remove = builder == B::Base ? kMenuDelete : kMenuDeleteVoiceTag;
            items.push_back(plain(remove, remove));
            items.push_back(parent(kMenuBringToFrontParent, kMenuBringToFront, kMenuBringForward));
            items.push_back(parent(kMenuSendToBackParent, kMenuSendToBack, kMenuSendBackward));
            if (builder == B::VoiceTag) {
                items.push_back(plain(kMenuPlayVoice, kMenuPlayVoice));
                items.push_back(plain(kMenuRenameVoiceTag, kMenuRenameVoiceTag));
            }
            return items;
        }
        case B::Settings:
            // This is the one item whose text id differs from its command id, so the two must not
            // be assumed equal.
            return {plain(kMenuProperties, kTextProperties)};
        case B::Paste:
            return {plain(kMenuPaste, kMenuPaste)};
        case B::PlayVideo:
        case B::PlayWebVideo:
            return {plain(kMenuPlay, kMenuPlay)};
        case B::Crop:
            return {plain(kMenuCrop, kMenuCrop)};
        case B::Cancel:
            return {plain(kMenuCancel, kMenuCancel)};
        case B::Done:
            return {plain(kMenuDone, kMenuDone)};
        case B::ReplaceImage:
            return {plain(kMenuInsertImage, kMenuInsertImage)};
        case B::ReplaceTakePicture:
            return {plain(kMenuTakePicture, kMenuTakePicture)};
        case B::SetDate:
            return {plain(kMenuSetDate, kMenuSetDate)};
        case B::SetStartTime:
            return {plain(kMenuSetStartTime, kMenuSetStartTime)};
        case B::SetEndTime:
            return {plain(kMenuSetEndTime, kMenuSetEndTime)};
        case B::Weather:
            return {plain(kMenuEditWeather, kMenuEditWeather)};
        case B::Message:
            return {plain(kMenuEditCard, kMenuEditCard)};
    }
    // Reached only for a builder value that matches no case, which then adds nothing to the menu.
    return {};
}

}  // namespace ObjectPanelTable
