/*
 * Gives tests a scratch folder, file and shell helpers, text conversion and a capture of log
 * lines. Paths come from a TempDir, which deletes its folder when it goes out of scope, so it must
 * outlive whatever uses them. A path put into a Shell command line goes through Q first.
 * LogCapture changes the process-wide log sink and verbosity and puts both back at the end of its
 * life.
 */
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <glog/logging.h>

#include "orvi/Log.h"
#include "orvi/String.h"

namespace DocTest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvi-doc-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer that
        // ends in a null byte.
        buffer.push_back('\0');
        path_ = ::mkdtemp(buffer.data());
    }
    ~TempDir() {
        std::error_code ec;
        // Removing entries needs write and search permission on the folder, which a test may have
        // taken away. The error code overloads keep the destructor from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::unique_ptr<Orvi::String> Str(const std::string& text) {
    auto s = std::make_unique<Orvi::String>();
    s->Construct(text.c_str());
    return s;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Runs a shell command line; the exit status (-1 when it could not run).
inline int Shell(const std::string& command) {
    int status = std::system(command.c_str());
    return status == -1 ? -1 : WEXITSTATUS(status);
}

// Single-quotes a path for the shell.
inline std::string Q(const std::string& s) {
    // A quote cannot be escaped inside single quotes, so each one closes the text, adds an escaped
    // quote and opens it again: a'b becomes 'a'\''b'.
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// Captures the library's log lines (written at verbosity 5) while it lives.
struct LogCapture {
    // The sink is a plain function without an object, so the lines are static. A new capture
    // clears them, and they can still be read after it ends.
    static inline std::vector<std::string> lines;
    static void Sink(const char*, int, const char* text) { lines.emplace_back(text); }

    Orvi::Log::Sink previous;
    int verbosity;
    LogCapture() : previous(Orvi::Log::SetSink(Sink)), verbosity(FLAGS_v) {
        FLAGS_v = 5;
        lines.clear();
    }
    ~LogCapture() {
        FLAGS_v = verbosity;
        Orvi::Log::SetSink(previous);
    }
    static bool Has(const std::string& text) {
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

inline std::string Utf8(const Orvi::String& s) {
    // The buffer has at least one zeroed byte, so data() points at a terminated string even when
    // the reported size is 0.
    std::vector<char> buffer(s.GetUTF8Size() > 0 ? s.GetUTF8Size() : 1);
    s.GetUTF8(buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
}

}  // namespace DocTest
