#pragma once

#include <cstdint>

#include "_HistoryManager/HistoryCommand.h"
#include "orvi/Geometry.h"

namespace Orvi {

class Bitmap;
class String;

// The command types of the page (0 to 6) and of its layers (7 to 15), and the types no operation
// records (6, 40, 44, 50, 70 to 72) whose data the history still copies, frees and counts.
enum PageCommandType : int32_t {
    COMMAND_PAGE_INSERT_LAYER = 0,
    COMMAND_PAGE_REMOVE_LAYER = 1,
    COMMAND_PAGE_MOVE_LAYER = 2,
    COMMAND_PAGE_BACKGROUND_IMAGE = 3,
    COMMAND_PAGE_BACKGROUND_COLOR = 4,
    COMMAND_PAGE_BACKGROUND_MODE = 5,
    COMMAND_PAGE_EXTRA_DATA = 6,  // reserved: w0 Bundle
    COMMAND_LAYER_MOVE_OBJECT = 7,
    COMMAND_LAYER_GROUP = 8,
    COMMAND_LAYER_UNGROUP = 9,
    COMMAND_LAYER_INSERT_OBJECT = 10,
    COMMAND_LAYER_APPEND_OBJECT = 11,
    COMMAND_LAYER_APPEND_LIST = 12,
    COMMAND_LAYER_REMOVE_OBJECT = 13,
    COMMAND_LAYER_REMOVE_LIST = 14,
    COMMAND_LAYER_REMOVE_ALL = 15,
    COMMAND_RESERVED_FLOAT = 40,            // w0 float
    COMMAND_RESERVED_TEXT = 44,             // w0 String
    COMMAND_RESERVED_PLAIN = 50,            // w0 plain
    COMMAND_RESERVED_CONTAINERS = 70,       // w0 ObjectContainerList
    COMMAND_RESERVED_CONTAINERS_WORD = 71,  // w0 ObjectContainerList, w1 plain
    COMMAND_RESERVED_CONTAINERS_LAST = 72,  // w0 ObjectContainerList
};

// The page background as a type-3 command keeps it: a path for a background set from a file, a
// bitmap for one set from memory (volatile), with the width and rotation it was set at.
struct PageBackgroundData {
    const String* path = nullptr;    // owned by the stored command
    const Bitmap* bitmap = nullptr;  // owned clone
    Rect rect;                       // always zero for the page
    int32_t base = 0;                // the background width
    int32_t rotation = -1;
    bool volatileImage = false;
    bool flipHorizontal = false;
    bool flipVertical = false;
};

namespace Doc {

// The grouping command's bind and release hooks, carried in its words 0 and 1 (the bind's false:
// no hold was taken).
using ContainerHook = bool (*)(void* container);

// Installs the copy, free, reference and removal rules of the types above (once per process).
void RegisterPageCommandRules();

}  // namespace Doc

}  // namespace Orvi
