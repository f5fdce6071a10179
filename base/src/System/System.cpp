/*
 * Process-wide settings: the screen size and the SDK cache directory. Setters overwrite file-local
 * globals that the getters read back, and both sizes are 0 until set. Width and height are
 * separate relaxed atomics, so the two reads are not one snapshot.
 */
#include "orvi/System.h"

#include <atomic>
#include <cstring>

namespace Orvi {

namespace {

std::atomic<int> g_screenWidth{0};
std::atomic<int> g_screenHeight{0};
// Written at start-up before the threads that read it run.
char g_cachePath[System::MAX_CACHE_PATH + 1] = {};

}  // namespace

void System::SetScreenSize(int width, int height) {
    g_screenWidth.store(width, std::memory_order_relaxed);
    g_screenHeight.store(height, std::memory_order_relaxed);
}

int System::GetScreenWidth() {
    return g_screenWidth.load(std::memory_order_relaxed);
}

int System::GetScreenHeight() {
    return g_screenHeight.load(std::memory_order_relaxed);
}

bool System::SetSDKCacheDirectoryPath(const char* path) {
    if (!path) return false;
    // The scan stops one past the limit: exactly MAX_CACHE_PATH characters still fit with their
    // terminator.
    const size_t length = ::strnlen(path, MAX_CACHE_PATH + 1);
    if (length > static_cast<size_t>(MAX_CACHE_PATH)) return false;
    std::memcpy(g_cachePath, path, length);
    g_cachePath[length] = '\0';
    return true;
}

const char* System::GetSDKCacheDirectoryPath() {
    return g_cachePath;
}

}  // namespace Orvi
