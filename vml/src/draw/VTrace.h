#pragma once

#include <string>
#include <string_view>

// The engine's trace: one text line per record, appended to a file while the trace is on (the
// host switches it). Each record names its source module, a call-site number and the operation;
// most add a message and up to eight integers. Tracing never disturbs drawing: a file that cannot
// be opened or written drops the record.
namespace Vectorix::VTrace {

// The process-wide switch, off at load.
void setEnabled(bool on);
bool enabled();

// The trace file. The default is "vectorix.txt" in $XDG_STATE_HOME/Kavel/logs (or
// ~/.local/state/Kavel/logs). The file is opened per record, appending, and a symbolic link at
// the path is not followed.
void setPath(const std::string& path);
std::string path();
std::string defaultPath();

// A float as a trace integer: truncated toward zero, NaN as 0, clamped to the int range.
int toInt(float v);

// "[module:line] [op]"
void writePlain(const char* module, int line, std::string_view op);
// "[module:line] [op] [message]"
void writeMessage(const char* module, int line, std::string_view op, std::string_view message);
// The message record followed by two, four, five, six or eight numbers, each as " [n]".
void write2(const char* module, int line, std::string_view op, std::string_view message, int a,
            int b);
void write4(const char* module, int line, std::string_view op, std::string_view message, int a,
            int b, int c, int d);
void write5(const char* module, int line, std::string_view op, std::string_view message, int a,
            int b, int c, int d, int e);
void write6(const char* module, int line, std::string_view op, std::string_view message, int a,
            int b, int c, int d, int e, int f);
void write8(const char* module, int line, std::string_view op, std::string_view message, int a,
            int b, int c, int d, int e, int f, int g, int h);

}  // namespace Vectorix::VTrace
