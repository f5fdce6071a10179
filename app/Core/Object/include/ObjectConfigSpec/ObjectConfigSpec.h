#pragma once

// The names of the program's data on page objects (the keys of their extra data), and the object
// type values that the key "Type" holds. Every part of the program that creates or reads
// program objects names the keys through this table.

#include <cstddef>

namespace Orvi {
class ObjectBase;
class String;
}  // namespace Orvi

class ObjectConfigSpec {
public:
    // The keys, in the table's order. LIST_TYPE_2 has the same text as LIST_TYPE and names the
    // same key; VOICE_FILE_PATH ("filePath") is another key than FILE_PATH ("FilePath"); the last
    // two are the default colour texts of a shape.
    enum Key : int {
        TYPE,
        FILE_PATH,
        CURRENT_PAGE,
        VIDEO_PATH,
        YOUTUBE_ID,
        GEO,
        PRELOAD,
        KEEP_RATIO,
        BORDER_TYPE,
        TITLE,
        VOICE_FILE_PATH,
        TIME,
        LIST_TYPE,
        SHAPE_TYPE,
        IS_GUIDE_LINE,
        IS_VISUAL_CUE,
        MAP_DATA_GET_TYPE,
        MAP_ADDRESS,
        MAIN_TEXTBOX,
        MODIFIED_TEXTBOX,
        IS_CHANGING_OBJECT,
        CHECK_STATE,
        LIST_TYPE_2,
        STATE,
        IMAGE_BORDER,
        ICON_CUE,
        DEFAULT_STROKE_COLOR,
        DEFAULT_FILL_COLOR,
        KEY_COUNT
    };

    // Kept for the callers that build the table first; the table is built on its first use,
    // once, from any thread, so this does nothing.
    static void init() {}

    // The key's text (UTF-16, NUL-terminated); null for a value outside the table.
    static const char16_t* text(Key key);
    // The key as the SDK's string, made once and kept for the process; null outside the table or
    // when it could not be made.
    static const Orvi::String* string(Key key);
};

// The object type values (the integer under "Type"). An object without the key reads as 0.
// Values outside 0 to 33 are never stored by the program and are read as 0.
enum ObjectTypeValue : int {
    OBJECT_TYPE_UNSUPPORTED = 0,
    OBJECT_TYPE_PLAIN_IMAGE = 1,
    OBJECT_TYPE_IMAGE = 2,
    OBJECT_TYPE_CLIP_ART = 3,
    OBJECT_TYPE_RESERVED_4 = 4,
    OBJECT_TYPE_MAP_IMAGE = 5,
    OBJECT_TYPE_IMAGE_LIST = 6,
    OBJECT_TYPE_SHAPE = 7,
    OBJECT_TYPE_FORMULA = 8,
    OBJECT_TYPE_IMAGE_9 = 9,
    OBJECT_TYPE_PHOTO_FRAME = 10,
    OBJECT_TYPE_PHOTO_FRAME_SHAPE = 11,
    OBJECT_TYPE_VIDEO = 12,
    OBJECT_TYPE_VIDEO_FRAME = 13,
    OBJECT_TYPE_WEB_VIDEO = 14,
    OBJECT_TYPE_RESERVED_15 = 15,
    OBJECT_TYPE_RATING = 16,
    OBJECT_TYPE_TEXT_BOX = 17,
    OBJECT_TYPE_EXPANDABLE_TEXT_18 = 18,
    OBJECT_TYPE_EXPANDABLE_TEXT_19 = 19,
    OBJECT_TYPE_EXPANDABLE_TEXT_20 = 20,
    OBJECT_TYPE_EXPANDABLE_TEXT_21 = 21,
    OBJECT_TYPE_RESERVED_22 = 22,
    OBJECT_TYPE_VOICE_TAG = 23,
    OBJECT_TYPE_STROKE_24 = 24,
    OBJECT_TYPE_DATE = 25,
    OBJECT_TYPE_STROKE = 26,
    OBJECT_TYPE_STROKE_PASTE = 27,
    OBJECT_TYPE_CROP = 28,
    OBJECT_TYPE_IMAGE_LIST_29 = 29,
    OBJECT_TYPE_SCHEDULE_DAY = 30,
    OBJECT_TYPE_SCHEDULE = 31,
    OBJECT_TYPE_SCHEDULE_CALENDAR = 32,
    OBJECT_TYPE_ACCOUNT_TEXT = 33,
    OBJECT_TYPE_COUNT = 34
};

// What a type value selects: the panel made for one selected object of the type (null: no
// panel) and that panel's control style.
struct ObjectTypeInfo {
    int value;
    const char* panel;
    int controlStyle;
};

// The table of the 34 type values, in order (entry i describes value i).
const ObjectTypeInfo* objectTypeTable();

// True for a value the tables have an entry for (0 to 33).
constexpr bool isObjectTypeValue(long long value) {
    return value >= 0 && value < OBJECT_TYPE_COUNT;
}

// The object's type value: its "Type" integer, 0 for a null object, an object without the key
// and any value outside 0 to 33 (notes and the clipboard may carry any value; the stored value
// is left as it is). Every reader of "Type" goes through this.
int getObjectType(const Orvi::ObjectBase* object);
// Writes the type value; false for a value outside 0 to 33 or a null object.
bool setObjectType(Orvi::ObjectBase* object, int value);
// The same into the object's run-time data, which the web-video player reads.
bool setObjectRuntimeType(Orvi::ObjectBase* object, int value);
