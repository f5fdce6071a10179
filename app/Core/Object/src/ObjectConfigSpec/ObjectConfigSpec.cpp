/*
 * Maps object keys and type numbers to the texts and panel names the rest of the program uses, and
 * reads or writes an object's type under the TYPE key. Key texts live in a constant array indexed
 * by key, and their SDK strings are built from it once, when one is first asked for. The type
 * functions fetch the TYPE string first, then check the object and the value, so a bad number is
 * neither stored nor returned.
 */
#include "ObjectConfigSpec/ObjectConfigSpec.h"

#include <array>
#include <memory>

#include "orvi/ObjectBase.h"
#include "orvi/String.h"

namespace {

// The position in this array is the key's value, so the order must follow the Key enum. Lookups
// are case-sensitive texts: "FilePath" and "filePath" are separate entries, while "ListType"
// stands at both 12 and 22, so those two keys name the same entry on an object.
constexpr std::array<const char16_t*, ObjectConfigSpec::KEY_COUNT> kKeyTexts = {
    u"Type",        u"FilePath",          u"currentPage",
    u"VideoPath",   u"YoutubeID",         u"Geo",
    u"Preload",     u"KeepRatio",         u"BorderType",
    u"title",       u"filePath",          u"time",
    u"ListType",    u"shapeType",         u"isGuideLine",
    u"isVisualCue", u"map-data-get-type", u"map-address",
    u"MainTextbox", u"ModifiedTextbox",   u"isChangingObject",
    u"checkState",  u"ListType",          u"State",
    u"imageBorder", u"iconCue",           u"#FF000000",
    u"#00000000",
};

// Row n holds type n, so a row can be found by index; keep the numbers without gaps. Types 4, 15
// and 22 have a null name, which a reader must test for before using it.
constexpr std::array<ObjectTypeInfo, OBJECT_TYPE_COUNT> kTypeTable = {{
    {0, "ObjectPanelListUnsupportedObject", 2},
    {1, "ObjectPanelImageBasic", 0},
    {2, "ObjectPanelImageBasic", 0},
    {3, "ObjectPanelImageBasic", 0},
    {4, nullptr, 0},
    {5, "ObjectPanelImageBasic", 0},
    {6, "ObjectPanelContainerImageList", 2},
    {7, "ObjectPanelImageShape", 0},
    {8, "ObjectPanelContainerFormula", 0},
    {9, "ObjectPanelImageBasic", 0},
    {10, "ObjectPanelContainerPhotoFrame", 0},
    {11, "ObjectPanelContainerPhotoFrameShape", 0},
    {12, "ObjectPanelImageOorVideo", 0},
    {13, "ObjectPanelImageOorVideoFrame", 0},
    {14, "ObjectPanelImageYoutube", 0},
    {15, nullptr, 0},
    {16, "ObjectPanelImageRating", 2},
    {17, "ObjectPanelTextBasic", 0},
    {18, "ObjectPanelTextExpansion", 0},
    {19, "ObjectPanelTextExpansion", 0},
    {20, "ObjectPanelTextExpansion", 0},
    {21, "ObjectPanelTextExpansion", 0},
    {22, nullptr, 0},
    {23, "ObjectPanelContainerVoiceTag", 2},
    {24, "ObjectPanelStroke", 0},
    {25, "ObjectPanelContainerDate", 2},
    {26, "ObjectPanelStroke", 0},
    {27, "ObjectPanelStrokePaste", 1},
    {28, "ObjectPanelImageCrop", 0},
    {29, "ObjectPanelContainerImageList", 2},
    {30, "ObjectPanelContainerScheduleDay", 1},
    {31, "ObjectPanelContainerSchedule", 1},
    {32, "ObjectPanelContainerScheduleCalendar", 1},
    {33, "ObjectPanelTextAccount", 0},
}};

bool isKey(int key) {
    return key >= 0 && key < ObjectConfigSpec::KEY_COUNT;
}

// The SDK strings of the keys, made once on first use (a function-local static is built by one
// thread while the others wait).
struct KeyStrings {
    std::array<std::unique_ptr<Orvi::String>, ObjectConfigSpec::KEY_COUNT> strings;
    KeyStrings() {
        for (int i = 0; i < ObjectConfigSpec::KEY_COUNT; ++i) {
            auto s = std::make_unique<Orvi::String>();
            // A string that fails to construct leaves its slot null, and it is not tried again,
            // since the set is built once.
            if (s->Construct(reinterpret_cast<const unsigned short*>(kKeyTexts[i])))
                strings[i] = std::move(s);
        }
    }
};

const KeyStrings& keyStrings() {
    static const KeyStrings strings;
    return strings;
}

}  // namespace

const char16_t* ObjectConfigSpec::text(Key key) {
    return isKey(key) ? kKeyTexts[key] : nullptr;
}

// The pointer belongs to the static set and must not be deleted. It is null for a key out of range
// or a string that could not be made.
const Orvi::String* ObjectConfigSpec::string(Key key) {
    return isKey(key) ? keyStrings().strings[key].get() : nullptr;
}

const ObjectTypeInfo* objectTypeTable() {
    return kTypeTable.data();
}

int getObjectType(const Orvi::ObjectBase* object) {
    const Orvi::String* key = ObjectConfigSpec::string(ObjectConfigSpec::TYPE);
    if (!object || !key) return OBJECT_TYPE_UNSUPPORTED;
    const int value = object->GetExtraDataInt(key);
    return isObjectTypeValue(value) ? value : OBJECT_TYPE_UNSUPPORTED;
}

bool setObjectType(Orvi::ObjectBase* object, int value) {
    const Orvi::String* key = ObjectConfigSpec::string(ObjectConfigSpec::TYPE);
    if (!object || !key || !isObjectTypeValue(value)) return false;
    return object->SetExtraDataInt(key, value);
}

// Stores under the same key as setObjectType but through SetOorDataInt, whereas getObjectType
// reads with GetExtraDataInt.
bool setObjectRuntimeType(Orvi::ObjectBase* object, int value) {
    const Orvi::String* key = ObjectConfigSpec::string(ObjectConfigSpec::TYPE);
    if (!object || !key || !isObjectTypeValue(value)) return false;
    return object->SetOorDataInt(key, value);
}
