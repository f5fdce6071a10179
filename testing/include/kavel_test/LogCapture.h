#pragma once

// Capturing the library's log lines in tests. The sink is a plain function, so the captured
// lines live in one place per test program; a capture clears them when it starts and leaves them
// readable after it ends.

#include <glog/logging.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "orvi/Log.h"

namespace kavel_test {

// Captures every Orvi::Log line while it lives. With a verbosity, glog's -v is raised to it for
// that time (so the library's verbose lines are written too); both are restored at the end.
class LogCapture {
public:
    static constexpr int kKeepVerbosity = -1;

    // The verbosity is read and written as an atomic: the library's workers read it as they log.
    explicit LogCapture(int verbosity = kKeepVerbosity)
        : verbosity_(__atomic_load_n(&FLAGS_v, __ATOMIC_RELAXED)) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lines.clear();
        }
        if (verbosity != kKeepVerbosity) __atomic_store_n(&FLAGS_v, verbosity, __ATOMIC_RELAXED);
        previous_ = Orvi::Log::SetSink(Sink);
    }
    ~LogCapture() {
        Orvi::Log::SetSink(previous_);
        __atomic_store_n(&FLAGS_v, verbosity_, __ATOMIC_RELAXED);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines of the latest capture, in the order they were written.
    static inline std::vector<std::string> lines;

    // True when a captured line holds the text. Safe while other threads still log.
    static bool Has(const std::string& text) { return Count(text) > 0; }

    // How many captured lines hold the text.
    static size_t Count(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = 0;
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }

    // How many captured lines are "<prefix>@ Native Error <code> : <line>", the line a failure
    // writes (prefix: the module's, such as "[OrviBase_File]:").
    static size_t NativeErrors(const std::string& prefix, const std::string& code) {
        const std::string start = prefix + "@ Native Error " + code + " : ";
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = 0;
        for (const auto& line : lines)
            if (line.rfind(start, 0) == 0) ++n;
        return n;
    }

private:
    static void Sink(const char*, int, const char* text) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines.emplace_back(text);
    }
    static inline std::mutex mutex_;

    Orvi::Log::Sink previous_ = nullptr;
    int verbosity_;
};

// Counts Orvi::Log lines while it lives, without keeping them: its sink never allocates, so it
// serves while allocations are made to fail (see AllocationFailure.h).
class LogLineCounter {
public:
    LogLineCounter() {
        count = 0;
        previous_ = Orvi::Log::SetSink(Sink);
    }
    ~LogLineCounter() { Orvi::Log::SetSink(previous_); }
    LogLineCounter(const LogLineCounter&) = delete;
    LogLineCounter& operator=(const LogLineCounter&) = delete;

    // The lines counted by the latest counter.
    static inline std::atomic<int> count{0};

private:
    static void Sink(const char*, int, const char*) { ++count; }

    Orvi::Log::Sink previous_ = nullptr;
};

}  // namespace kavel_test
