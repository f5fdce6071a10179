// Reads arbitrary bytes as the planning answer. Nothing may throw or crash; a refused answer
// leaves the lists as they were, and an accepted one fills no more entries than its text could
// hold.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "NimbraAgent/NimbraAgent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ControlCore::NimbraAgent* agent = [] {
        auto* a = new ControlCore::NimbraAgent;
        a->construct(nullptr);
        return a;
    }();
    const std::string before =
        R"({"deletedList":["d"],"downloadList":null,"toDeleteList":null,"uploadList":["u"]})";
    if (!agent->jsonParse(before)) std::abort();
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!agent->jsonParse(text)) {
        if (agent->deletedList().size() != 1 || agent->uploadList().size() != 1 ||
            !agent->downloadList().empty() || !agent->toDeleteList().empty())
            std::abort();
        return 0;
    }
    // Each entry takes at least its two quotes and a separator.
    const size_t entries = agent->deletedList().size() + agent->downloadList().size() +
                           agent->toDeleteList().size() + agent->uploadList().size();
    if (entries * 3 > size + 3) std::abort();
    return 0;
}
