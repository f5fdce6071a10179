// The Tovric file entry points: write and read a 32-bit ARGB picture through the codec with
// four workers, cancel a running read, and the text dump used for debugging.
#include "tovric/TovricFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "tovric/Decoder.h"
#include "tovric/Encoder.h"
#include "tovric/Recon.h"

namespace tovric {

namespace {

constexpr int kErrUnknown = 1;
constexpr int kErrMemory = 2;
constexpr int kErrOpen = 11;
constexpr int kWorkers = 4;

// Decoders of running reads: a cancel reaches only an instance that is still alive.
std::mutex& live_lock() {
    static std::mutex m;
    return m;
}
std::vector<void*>& live_decoders() {
    static std::vector<void*> v;
    return v;
}

bool fail(TovricFileStatus* st, int error, const char* step, int codec_result = 0) {
    if (st) {
        st->error = error;
        st->step = step;
        st->codec_result = codec_result;
    }
    return false;
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

// Bytes left in a seekable stream, or -1.
int64_t bytes_left(FILE* fp) {
    const long pos = std::ftell(fp);
    if (pos < 0 || std::fseek(fp, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(fp);
    if (std::fseek(fp, pos, SEEK_SET) != 0 || end < pos) return -1;
    return end - pos;
}

// Reads a chunk size (little-endian int32): 0 when nothing could be read or the size is below 1.
int32_t read_size(FILE* fp) {
    uint8_t b[4] = {};
    const size_t got = std::fread(b, 1, 4, fp);
    if (got < 1) return 0;
    const uint32_t v = uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) |
                       (uint32_t{b[3]} << 24);
    const int32_t s = static_cast<int32_t>(v);
    return s < 1 ? 0 : s;
}

void put_size(FILE* fp, int32_t n, bool* ok) {
    const uint8_t b[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                          static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
    if (std::fwrite(b, 1, 4, fp) != 4) *ok = false;
}

// Reads a chunk of `size` bytes, never allocating more than the stream still holds. Status 0,
// kErrMemory, or kErrUnknown for a chunk that runs past the end of the file.
int read_chunk(FILE* fp, int32_t size, std::unique_ptr<uint8_t[]>* out) {
    const int64_t left = bytes_left(fp);
    if (left >= 0 && size > left) return kErrUnknown;
    out->reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    if (!*out) return kErrMemory;
    if (std::fread(out->get(), 1, static_cast<size_t>(size), fp) != static_cast<size_t>(size))
        return kErrUnknown;
    return 0;
}

struct DecoderGuard {
    TovricDecoder* dec = nullptr;
    TovricThreadOps ops{};
    ~DecoderGuard() {
        if (dec) {
            std::lock_guard<std::mutex> g(live_lock());
            auto& v = live_decoders();
            v.erase(std::remove(v.begin(), v.end(), static_cast<void*>(dec)), v.end());
            tovric_dec_delete(dec);
        }
        tovric_thread_ops_clear(&ops);
    }
};

}  // namespace

uint32_t tovric_unpremultiply_factor(int a) {
    if (a <= 0 || a > 255) return 0;
    return static_cast<uint32_t>((uint64_t{255} * (uint64_t{1} << 24) + static_cast<uint64_t>(a / 2)) /
                                 static_cast<uint64_t>(a));
}

bool PremultiplyArgb(uint8_t* buffer, size_t bytes) {
    if (!buffer) return true;
    for (size_t i = 0; i + 3 < bytes; i += 4) {
        const uint8_t a = buffer[i + 3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) buffer[i + c] = MulDiv255(a, buffer[i + c]);
    }
    return true;
}

bool UnpremultiplyArgb(uint8_t* buffer, size_t bytes) {
    if (!buffer) return true;
    for (size_t i = 0; i + 3 < bytes; i += 4) {
        const uint8_t a = buffer[i + 3];
        if (a == 255) continue;
        const uint32_t f = tovric_unpremultiply_factor(a);
        for (int c = 0; c < 3; ++c)
            buffer[i + c] = static_cast<uint8_t>((buffer[i + c] * f + 0x800000u) >> 24);
    }
    return true;
}

bool ReadTovricArgbStream(FILE* fp, uint8_t* pixels, int width, int height, void** handle,
                          TovricFileStatus* st) {
    if (!fp || !pixels || width <= 0 || height <= 0) return fail(st, kErrUnknown, "read_tovric_argb 4");
    DecoderGuard g;
    tovric_thread_ops_init(&g.ops, kWorkers);
    TovricDecParams params{1, &g.ops};
    int err = 0;
    g.dec = tovric_dec_create(&params, &err);
    if (g.dec) {
        std::lock_guard<std::mutex> lock(live_lock());
        try {
            live_decoders().push_back(g.dec);
        } catch (...) {
            tovric_dec_delete(g.dec);
            g.dec = nullptr;
        }
    }
    if (handle) *handle = g.dec;
    if (!g.dec) return fail(st, kErrUnknown, "read_tovric_argb 4", err);

    const int32_t header_size = read_size(fp);
    if (header_size < 1) return fail(st, kErrUnknown, "read_tovric_argb 5");
    std::unique_ptr<uint8_t[]> chunk;
    int r = read_chunk(fp, header_size, &chunk);
    if (r == kErrMemory) return fail(st, kErrMemory, "read_tovric_argb 5-1");
    if (r != 0) return fail(st, kErrUnknown, "read_tovric_argb 5");
    TovricBufferDesc in{chunk.get(), header_size};
    TovricDecodeStat stat{};
    r = tovric_dec_decode(g.dec, &in, &stat);
    chunk.reset();
    if (r < 0) return fail(st, kErrUnknown, "read_tovric_argb 6 -Decoding failed", r);
    if (stat.consumed != header_size) return fail(st, kErrUnknown, "read_tovric_argb 7");

    int w = 0, h = 0, cs = 0, size = 4;
    tovric_dec_config(g.dec, TOVRIC_DEC_PROP_WIDTH, &w, &size);
    tovric_dec_config(g.dec, TOVRIC_DEC_PROP_HEIGHT, &h, &size);
    tovric_dec_config(g.dec, TOVRIC_DEC_PROP_COLOUR_SPACE, &cs, &size);
    if (w != width || h != height || (cs != TOVRIC_CS_RGBA && cs != TOVRIC_CS_BGRA))
        return fail(st, kErrUnknown, "read_tovric_argb 8");

    TovricImageDesc desc{};
    desc.width = w;
    desc.height = h;
    desc.format = cs;
    desc.row_bytes[0] = w * 4;
    desc.rows[0] = h;
    desc.origin[0] = pixels;

    const int32_t picture_size = read_size(fp);
    if (picture_size < 1) return fail(st, kErrUnknown, "read_tovric_argb 10");
    r = read_chunk(fp, picture_size, &chunk);
    if (r == kErrMemory) return fail(st, kErrMemory, "read_tovric_argb 10-1");
    if (r != 0) return fail(st, kErrUnknown, "read_tovric_argb 10");
    in = TovricBufferDesc{chunk.get(), picture_size};
    stat = TovricDecodeStat{};
    r = tovric_dec_decode(g.dec, &in, &stat);
    chunk.reset();
    if (r < 0) return fail(st, kErrUnknown, "read_tovric_argb 11 - Decoding failed", r);
    if (r == TOVRIC_CANCELLED || stat.consumed != picture_size)
        return fail(st, kErrUnknown, "read_tovric_argb 12");
    // A picture chunk that ends before the picture's last slice finishes nothing: refused.
    if (stat.picture_number < 0) return fail(st, kErrUnknown, "read_tovric_argb 12");
    // The file's 500 (R, G, B, A) is written in the bitmap's own order.
    desc.format = TOVRIC_CS_BGRA;
    r = tovric_dec_pull(g.dec, &desc);
    if (r < 0) return fail(st, kErrUnknown, "read_tovric_argb 12", r);
    PremultiplyArgb(pixels, static_cast<size_t>(w) * h * 4);
    if (st) *st = TovricFileStatus{};
    return true;
}

bool ReadTovricArgb(const char* path, uint8_t* pixels, int width, int height, void** handle,
                    TovricFileStatus* st) {
    if (!path) return fail(st, kErrOpen, "read_tovric_argb 1");
    std::unique_ptr<FILE, FileCloser> fp(std::fopen(path, "rb"));
    if (!fp) return fail(st, kErrOpen, "read_tovric_argb 1");
    return ReadTovricArgbStream(fp.get(), pixels, width, height, handle, st);
}

int CancelTovricArgb(void* handle) {
    std::lock_guard<std::mutex> g(live_lock());
    auto& v = live_decoders();
    if (std::find(v.begin(), v.end(), handle) == v.end()) return 0;
    int one = 1, size = 4;
    tovric_dec_config(static_cast<TovricDecoder*>(handle), TOVRIC_DEC_PROP_CANCEL, &one, &size);
    return 0;
}

bool WriteTovricArgb(const char* path, uint8_t* pixels, int width, int height, int row_bytes,
                     void** handle, TovricFileStatus* st) {
    if (!pixels || width <= 0 || height <= 0 || int64_t{row_bytes} < int64_t{width} * 4)
        return fail(st, kErrUnknown, "write_tovric_argb 3");
    const size_t total = static_cast<size_t>(row_bytes) * static_cast<size_t>(height);
    UnpremultiplyArgb(pixels, total);
    bool ok = false;
    [&] {
        std::unique_ptr<FILE, FileCloser> fp(path ? std::fopen(path, "wb") : nullptr);
        if (!fp) return fail(st, kErrOpen, "write_tovric_argb 1");
        TovricThreadOps ops{};
        tovric_thread_ops_init(&ops, kWorkers);
        TovricEncParams params{1, width, height, 1, 1, 0, 24, 0, TOVRIC_CS_BGRA, &ops};
        int err = 0;
        std::unique_ptr<TovricEncoder, void (*)(TovricEncoder*)> enc(
            tovric_enc_create(&params, &err), tovric_enc_delete);
        if (handle) *handle = enc.get();
        if (!enc) {
            tovric_thread_ops_clear(&ops);
            return fail(st, kErrUnknown, "write_tovric_argb 3", err);
        }
        const size_t cap = static_cast<size_t>((height + 15) / 16) * ((width + 15) / 16) * 1026 + 60;
        std::unique_ptr<uint8_t[]> out(cap <= INT32_MAX ? new (std::nothrow) uint8_t[cap] : nullptr);
        if (!out) {
            tovric_thread_ops_clear(&ops);
            return fail(st, kErrMemory, "write_tovric_argb 3-1");
        }
        int preset = 3, size = 4;
        tovric_enc_config(enc.get(), TOVRIC_ENC_SET_PRESET, &preset, &size);
        TovricImageDesc desc{};
        desc.width = width;
        desc.height = height;
        desc.format = TOVRIC_CS_BGRA;
        desc.row_bytes[0] = row_bytes;
        desc.origin[0] = pixels;
        TovricBufferDesc ob{out.get(), static_cast<int32_t>(cap)};
        TovricEncStat stat{};
        bool io = true;
        int r = tovric_enc_encode_header(enc.get(), &ob, &stat);
        if (r < 0) return fail(st, kErrUnknown, "write_tovric_argb 4 - cannot encode header", r);
        if (stat.bytes > 0) {
            put_size(fp.get(), stat.bytes, &io);
            if (std::fwrite(out.get(), 1, static_cast<size_t>(stat.bytes), fp.get()) !=
                static_cast<size_t>(stat.bytes))
                io = false;
        }
        r = tovric_enc_push(enc.get(), &desc);
        if (r < 0) return fail(st, kErrUnknown, "write_tovric_argb 5", r);
        r = tovric_enc_encode_picture(enc.get(), &ob, &stat);
        if (r < 0) return fail(st, kErrUnknown, "write_tovric_argb 6", r);
        if (stat.bytes > 0) {
            put_size(fp.get(), stat.bytes, &io);
            if (std::fwrite(out.get(), 1, static_cast<size_t>(stat.bytes), fp.get()) !=
                static_cast<size_t>(stat.bytes))
                io = false;
        }
        enc.reset();
        tovric_thread_ops_clear(&ops);
        // A file that could not be written in full is a failure, not a success.
        if (!io || std::fflush(fp.get()) != 0) return fail(st, kErrUnknown, "write_tovric_argb 6");
        if (st) *st = TovricFileStatus{};
        ok = true;
        return true;
    }();
    PremultiplyArgb(pixels, total);
    return ok;
}

bool WriteTxtArgb(const char* path, const uint8_t* pixels, int width, int height, int row_bytes) {
    if (!path || !pixels || width <= 0 || height <= 0) return false;
    std::unique_ptr<FILE, FileCloser> fp(std::fopen(path, "w"));
    if (!fp) return false;
    std::fprintf(fp.get(), "[%d] = {", width * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * row_bytes;
        for (int x = 0; x < width; ++x) {
            uint32_t word;
            std::memcpy(&word, row + 4 * x, 4);
            std::fprintf(fp.get(), "0x%08x, ", word);
        }
        std::fprintf(fp.get(), "\n");
    }
    std::fprintf(fp.get(), "};");
    return std::fclose(fp.release()) == 0;
}

}  // namespace tovric
