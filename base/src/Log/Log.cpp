#include "orvi/Log.h"

#include <glog/logging.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "orvi/LogQuiet.h"

namespace Orvi::Log {

namespace {

void GlogSink(const char* file, int line, const char* text) {
    google::LogMessage(file, line, google::GLOG_INFO).stream() << text;
}

std::atomic<Sink> g_sink{nullptr};
thread_local int t_quietDepth = 0;

}  // namespace

bool IsOn(int verbosity) {
    // Read as atomics: a worker may log while a test sets the flags (which does the same).
    if (__atomic_load_n(&fLI::FLAGS_minloglevel, __ATOMIC_RELAXED) > google::GLOG_INFO)
        return false;
    if (verbosity <= 0) return true;
    return t_quietDepth == 0 && __atomic_load_n(&fLI::FLAGS_v, __ATOMIC_RELAXED) >= verbosity;
}

Quiet::Quiet() {
    ++t_quietDepth;
}

Quiet::~Quiet() {
    --t_quietDepth;
}

void Write(const char* file, int line, int verbosity, const char* prefix, const char* format, ...) {
    if (!IsOn(verbosity)) return;
    // Each thread formats into its own buffer: lines of different threads never share one.
    thread_local char text[4096];
    int used = std::snprintf(text, sizeof text, "%s", prefix ? prefix : "");
    if (used < 0) used = 0;
    if (static_cast<size_t>(used) < sizeof text) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text + used, sizeof text - used, format, args);
        va_end(args);
    }
    Sink sink = g_sink.load(std::memory_order_acquire);
    // A log line is never worth an exception escaping the caller (glog allocates per line).
    try {
        (sink ? sink : GlogSink)(file, line, text);
    } catch (...) {
    }
}

Sink SetSink(Sink sink) {
    return g_sink.exchange(sink, std::memory_order_acq_rel);
}

}  // namespace Orvi::Log
