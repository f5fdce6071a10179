#include "Common/ThreadName.h"

#include <pthread.h>

#include <cstring>
#include <string>

void SetDebuggerThreadName(const char* name) {
    if (name == nullptr) return;
    constexpr size_t kMaxBytes = 15;
    std::string shortName(name, strnlen(name, kMaxBytes + 1));
    if (shortName.size() > kMaxBytes) {
        size_t cut = kMaxBytes;
        // Do not end inside a character: back up over continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(shortName[cut]) & 0xC0) == 0x80) --cut;
        shortName.resize(cut);
    }
    pthread_setname_np(pthread_self(), shortName.c_str());
}
