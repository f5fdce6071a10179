// A stand-in for the engine library's font entry point, loaded by tests in place of the engine.
// It registers nothing; it remembers every folder it is given, in order.
#include <string>

namespace {
std::string g_received;
}

extern "C" __attribute__((visibility("default"))) bool native_fontmanager_appendfontpath(
    const char* folderPath) {
    if (!folderPath) {
        g_received += "(null)\n";
        return false;
    }
    g_received += folderPath;
    g_received += '\n';
    return *folderPath != '\0';
}

// Every folder received since the last clear, one per line.
extern "C" __attribute__((visibility("default"))) const char* util_test_engine_received() {
    return g_received.c_str();
}

extern "C" __attribute__((visibility("default"))) void util_test_engine_clear() {
    g_received.clear();
}
