// Packing a note folder into a note archive, against deflating the same files with zlib at
// level 1 directly (what a plain "zip the folder" costs). Both read the files and keep the
// result in memory.
//
// zlib is reached through the copy the document library already loaded, so that this program
// links only the SDK libraries.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "_Zip/Zip.h"
#include "orvi/ByteArrayOutputStream.h"
#include "orvi/String.h"

namespace {

void Put32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += char((v >> (8 * i)) & 0xFF);
}

void Chunk(std::string& png, const char* type, const std::string& data) {
    Put32(png, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    Put32(png,
          uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// An RGBA photo-like picture (smooth gradients with grain) as a PNG file.
std::string MakePng(int width, int height, unsigned seed) {
    std::string raw;
    raw.reserve(size_t(height) * (width * 4 + 1));
    unsigned state = seed;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            const int grain = int((state >> 16) & 15) - 8;
            raw += char(std::clamp(int(128 + 100 * std::sin(x * 0.02 + seed)) + grain, 0, 255));
            raw += char(std::clamp(int(128 + 100 * std::cos(y * 0.03)) + grain, 0, 255));
            raw += char(std::clamp((x + y) % 256 + grain, 0, 255));
            raw += char(255);
        }
    }
    uLongf size = ::compressBound(uLong(raw.size()));
    std::string idat(size, '\0');
    ::compress2(reinterpret_cast<Bytef*>(idat.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 6);
    idat.resize(size);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    Put32(ihdr, uint32_t(width));
    Put32(ihdr, uint32_t(height));
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", idat);
    Chunk(png, "IEND", "");
    return png;
}

// A page file: stroke records of pen points (x, y, pressure as floats) that move smoothly.
std::string MakePage(unsigned seed) {
    std::string page;
    unsigned state = seed;
    for (int stroke = 0; stroke < 300; ++stroke) {
        const uint32_t points = 60 + stroke % 40;
        page += "STRK";
        page.append(reinterpret_cast<const char*>(&points), 4);
        float x = float(stroke % 20) * 50, y = float(stroke / 20) * 80;
        for (uint32_t i = 0; i < points; ++i) {
            state = state * 1103515245u + 12345u;
            x += 1.5f + float((state >> 16) & 7) * 0.25f;
            y += std::sin(float(i) * 0.3f) * 2;
            const float pressure = 0.4f + float((state >> 20) & 63) / 200.0f;
            page.append(reinterpret_cast<const char*>(&x), 4);
            page.append(reinterpret_cast<const char*>(&y), 4);
            page.append(reinterpret_cast<const char*>(&pressure), 4);
        }
    }
    return page;
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The note folder, made once: the archive entry names and whether they ask for compression.
struct NoteFolder {
    std::string root;
    std::vector<std::pair<std::string, bool>> entries;
    size_t bytes = 0;

    NoteFolder() {
        char pattern[] = "/tmp/orvi-zip-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        auto add = [&](const std::string& name, const std::string& data, bool compress) {
            Write(std::filesystem::path(root) / name, data);
            entries.emplace_back(name, compress);
            bytes += data.size();
        };
        add("note.note", MakePage(1).substr(0, 2000), true);
        add("pageIdInfo.dat", std::string(600, 'p'), true);
        for (int i = 0; i < 12; ++i)
            add("page" + std::to_string(i) + ".page", MakePage(i + 7), true);
        for (int i = 0; i < 6; ++i)
            add("media/img" + std::to_string(i) + ".png", MakePng(640, 480, unsigned(i + 3)),
                false);
        add("end_tag.bin", std::string(120, 'e'), true);
    }
    ~NoteFolder() { std::filesystem::remove_all(root); }
};

const NoteFolder& Folder() {
    static NoteFolder folder;
    return folder;
}

std::string ReadAll(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    char buffer[16384];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return out;
}

void Pack(benchmark::State& state, const char* password) {
    const NoteFolder& folder = Folder();
    Orvi::String root;
    root.Construct(folder.root.c_str());
    Orvi::Zip zip;
    zip.Construct(&root);
    for (const auto& [name, compress] : folder.entries) {
        Orvi::String n;
        n.Construct(name.c_str());
        zip.Add(&n, compress);
    }
    Orvi::String pw;
    pw.Construct(password ? password : "");
    for (auto _ : state) {
        Orvi::ByteArrayOutputStream out;
        out.Construct(int(folder.bytes));
        if (!zip.ZipStream(&out, password ? &pw : nullptr, nullptr)) state.SkipWithError("pack");
        benchmark::DoNotOptimize(out.GetByteArraySize());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(folder.bytes));
}

void BM_NoteArchivePack(benchmark::State& state) {
    Pack(state, nullptr);
}
void BM_NoteArchivePackLocked(benchmark::State& state) {
    Pack(state, "n0te-password");
}

// Every file read and deflated at level 1 (raw deflate, as in a zip) into memory. With the
// argument 1 only the files the archive deflates are deflated; the others are copied.
void BM_ZlibDeflateLevel1(benchmark::State& state) {
    const bool likeTheArchive = state.range(0) == 1;
    const NoteFolder& folder = Folder();
    std::vector<uint8_t> out(1 << 16);
    for (auto _ : state) {
        size_t total = 0;
        for (const auto& entry : folder.entries) {
            std::string data = ReadAll(folder.root + "/" + entry.first);
            if (likeTheArchive && !entry.second) {
                std::vector<char> copy(data.begin(), data.end());
                benchmark::DoNotOptimize(copy.data());
                total += copy.size();
                continue;
            }
            z_stream z{};
            ::deflateInit2_(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                            int(sizeof(z_stream)));
            z.next_in = reinterpret_cast<Bytef*>(data.data());
            z.avail_in = uInt(data.size());
            int ret;
            do {
                z.next_out = out.data();
                z.avail_out = uInt(out.size());
                ret = ::deflate(&z, Z_FINISH);
                total += out.size() - z.avail_out;
            } while (ret == Z_OK);
            ::deflateEnd(&z);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(folder.bytes));
}

BENCHMARK(BM_NoteArchivePack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoteArchivePackLocked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDeflateLevel1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
