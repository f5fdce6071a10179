#pragma once

// Helpers shared by the imaging tests: String paths, a scratch folder, fixtures, and reference
// pixels from ImageMagick.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "orvi/String.h"

namespace imagetest {

inline std::unique_ptr<Orvi::String> Str(const std::string& text) {
    auto s = std::make_unique<Orvi::String>();
    s->Construct(text.c_str());
    return s;
}

inline std::string Fixture(const std::string& name) {
    return std::string(KAVEL_TEST_DATA_DIR) + "/image/" + name;
}

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvi-img-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

inline bool HaveMagick() {
    return access("/usr/bin/convert", X_OK) == 0;
}

inline std::string RunCapture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// What ImageMagick reads from a file (its first frame): size and straight R, G, B, A bytes.
inline bool MagickPixels(const std::string& path, int& width, int& height,
                         std::vector<uint8_t>& rgba) {
    const std::string quoted = "'" + path + "[0]'";
    const std::string size =
        RunCapture("/usr/bin/convert " + quoted + " -format '%w %h' info:- 2>/dev/null");
    if (std::sscanf(size.c_str(), "%d %d", &width, &height) != 2) return false;
    const std::string bytes =
        RunCapture("/usr/bin/convert " + quoted + " -depth 8 rgba:- 2>/dev/null");
    rgba.assign(bytes.begin(), bytes.end());
    return rgba.size() == size_t(width) * size_t(height) * 4;
}

// Converts a file with ImageMagick (for example to make a test input in another format).
inline bool MagickConvert(const std::string& args) {
    return std::system(("/usr/bin/convert " + args + " 2>/dev/null").c_str()) == 0;
}

}  // namespace imagetest
