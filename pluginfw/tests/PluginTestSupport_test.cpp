// The recorder the test pens report to, and a check that it hears them.

#include "PluginTestSupport.h"

#include <mutex>

namespace pluginfw_test {

namespace {

// Guards g_events. Events, ClearEvents and pluginfw_test_record take it themselves, so a caller
// must not already hold it.
std::mutex g_mutex;
std::vector<Event> g_events;

}  // namespace

// Returns a copy made under the lock, so a caller can walk it while pens go on reporting.
std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_events;
}

void ClearEvents() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_events.clear();
}

// Handle 0 matches every handle, so calls recorded with handle 0, such as "init", cannot be
// counted apart from others of that name.
int CountOf(const std::string& event, intptr_t handle) {
    int n = 0;
    for (const Event& e : Events())
        if (e.event == event && (handle == 0 || e.handle == handle)) ++n;
    return n;
}

int IndexOf(const std::string& event, intptr_t handle) {
    // One snapshot serves the whole search, so the position refers to a single state of the list.
    const std::vector<Event> events = Events();
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].event == event && (handle == 0 || events[i].handle == handle))
            return static_cast<int>(i);
    return -1;
}

}  // namespace pluginfw_test

extern "C" __attribute__((visibility("default"))) void pluginfw_test_record(const char* module,
                                                                            const char* event,
                                                                            intptr_t handle,
                                                                            long long value) {
    std::lock_guard<std::mutex> lock(pluginfw_test::g_mutex);
    // The strings are copied into the Event, so it stays readable after the module that passed
    // them is unloaded.
    pluginfw_test::g_events.push_back({module, event, handle, value});
}
