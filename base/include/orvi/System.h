#pragma once

#include "orvi/Export.h"

namespace Orvi {

// Process-wide settings the application makes once at start-up, before the SDK opens a note:
// the screen size and the SDK cache folder under which open notes are unpacked.
class ORVI_EXPORT System {
public:
    // The longest cache folder path kept, in bytes (terminator not counted).
    static constexpr int MAX_CACHE_PATH = 1024;

    static void SetScreenSize(int width, int height);
    // 0 until SetScreenSize.
    static int GetScreenWidth();
    static int GetScreenHeight();

    // Copies the path when it is at most MAX_CACHE_PATH bytes long; a longer (or null) path
    // returns false and keeps the previous value. No error code is set.
    static bool SetSDKCacheDirectoryPath(const char* path);
    // The stored path, empty until set. The text stays owned by System.
    static const char* GetSDKCacheDirectoryPath();

    System() = delete;
};

}  // namespace Orvi
