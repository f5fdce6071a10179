/*
 * Formats trace records and appends them to a file. The public write functions differ in their
 * fields alone and end in emit(), which returns at once while the switch is off, builds the whole
 * line, asks path() for the file, then opens, writes and closes it. The switch is atomic and the
 * path is guarded by a mutex, so one thread may change either while another traces.
 */
#include "draw/VTrace.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <mutex>

namespace Vectorix::VTrace {

namespace {

std::atomic<bool> g_enabled{false};
std::mutex g_pathMutex;
std::string g_path;  // empty: the default
bool g_pathSet = false;

void append(std::string& line, std::string_view field) {
    line += '[';
    line.append(field);
    line += ']';
}

// A null message leaves its field out, while an empty one is written as "[]". For example
// write2("m", 7, "op", "hi", 1, 2) gives "[m:7] [op] [hi] [1] [2]".
void emit(const char* module, int line, std::string_view op, const std::string_view* message,
          std::initializer_list<int> numbers) {
    if (!g_enabled.load(std::memory_order_relaxed)) return;
    std::string record;
    append(record, std::string(module ? module : "") + ":" + std::to_string(line));
    record += ' ';
    append(record, op);
    if (message) {
        record += ' ';
        append(record, *message);
    }
    for (int n : numbers) {
        record += ' ';
        append(record, std::to_string(n));
    }
    record += '\n';

    const std::string file = path();
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // write() may take just part of the record; the loop goes on from there, and an error or a
    // count of 0 gives up the rest.
    size_t done = 0;
    while (done < record.size()) {
        const ssize_t n = ::write(fd, record.data() + done, record.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

}  // namespace

void setEnabled(bool on) {
    g_enabled.store(on);
}
bool enabled() {
    return g_enabled.load();
}

void setPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_pathMutex);
    g_path = path;
    g_pathSet = !path.empty();
}

std::string path() {
    {
        std::lock_guard<std::mutex> lock(g_pathMutex);
        if (g_pathSet) return g_path;
    }
    // Reached after the lock is released, as the default needs no shared state.
    return defaultPath();
}

std::string defaultPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative value is passed over just like an unset one.
    if (state && *state == '/') return std::string(state) + "/Kavel/logs/vectorix.txt";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::string(home) + "/.local/state/Kavel/logs/vectorix.txt";
    return "vectorix.txt";
}

int toInt(float v) {
    if (std::isnan(v)) return 0;
    // As a float, 2147483647 rounds up to 2147483648, so this test catches the values just past
    // the int range that the cast could not hold. NaN is sorted out first because it would fail
    // both comparisons and reach the cast.
    if (v >= 2147483647.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(v);
}

void writePlain(const char* module, int line, std::string_view op) {
    emit(module, line, op, nullptr, {});
}

void writeMessage(const char* module, int line, std::string_view op, std::string_view message) {
    emit(module, line, op, &message, {});
}

void write2(const char* module, int line, std::string_view op, std::string_view message, int a,
            int b) {
    emit(module, line, op, &message, {a, b});
}

void write4(const char* module, int line, std::string_view op, std::string_view message, int a,
            int b, int c, int d) {
    emit(module, line, op, &message, {a, b, c, d});
}

void write5(const char* module, int line, std::string_view op, std::string_view message, int a,
            int b, int c, int d, int e) {
    emit(module, line, op, &message, {a, b, c, d, e});
}

void write6(const char* module, int line, std::string_view op, std::string_view message, int a,
            int b, int c, int d, int e, int f) {
    emit(module, line, op, &message, {a, b, c, d, e, f});
}

void write8(const char* module, int line, std::string_view op, std::string_view message, int a,
            int b, int c, int d, int e, int f, int g, int h) {
    emit(module, line, op, &message, {a, b, c, d, e, f, g, h});
}

}  // namespace Vectorix::VTrace
