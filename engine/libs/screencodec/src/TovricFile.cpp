// The Tovric file entry points: write and read a 32-bit ARGB picture through the codec (four
// workers writing, eight reading), cancel a running read, and the text dump used for debugging.
#include "tovric/TovricFile.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "BitStream.h"
#include "Premultiply.h"
#include "Recon.h"
#include "Syntax.h"
#include "orvi/ByteReader.h"
#include "tovric/Codec.h"
#include "tovric/Decoder.h"
#include "tovric/Encoder.h"

namespace tovric {

namespace {

constexpr int kErrUnknown = 1;
constexpr int kErrMemory = 2;
constexpr int kErrOpen = 11;
constexpr int kWorkers = 4;
// A file of the writers' slicing holds at most 2 x kWorkers slices: a reader worker for each.
constexpr int kReadWorkers = 2 * kWorkers;

// Running reads by token. A token is never handed out twice, so a handle kept from a finished
// read reaches nothing, even when a later decoder lives at the same address.
struct LiveReads {
    std::mutex lock;
    std::unordered_map<intptr_t, TovricDecoder*> decoders;
    intptr_t last_token = 0;
};

LiveReads& live_reads() {
    static LiveReads live;
    return live;
}

intptr_t next_token() {
    LiveReads& live = live_reads();
    std::lock_guard<std::mutex> g(live.lock);
    return ++live.last_token;
}

std::atomic<TovricLogSink>& log_sink() {
    static std::atomic<TovricLogSink> sink{nullptr};
    return sink;
}

// One log line of the entry points, formatted, to the sink when one is set.
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_line(const char* format, ...) {
    const TovricLogSink sink = log_sink().load();
    if (!sink) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    sink(text);
}

// Logs the failing step (a decoding failure with the codec's result) and fills the status.
bool fail(TovricFileStatus* st, int error, const char* step, int codec_result = 0) {
    if (std::strstr(step, "Decoding failed"))
        log_line("%s: error=%d\n", step, codec_result);
    else
        log_line("%s", step);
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

// A decoder kept between reads of one picture size: the engine reads its screen caches again
// and again, and a fresh decoder would allocate and clear its working picture every time.
struct Reader {
    int width = 0, height = 0;
    TovricThreadOps ops{};
    TovricDecoder* dec = nullptr;

    Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() {
        tovric_dec_delete(dec);
        tovric_thread_ops_clear(&ops);
    }
};

// Idle readers, newest last; at most kMaxIdleReaders sizes are kept.
constexpr size_t kMaxIdleReaders = 2;

struct IdleReaders {
    std::mutex lock;
    std::vector<std::unique_ptr<Reader>> idle;
};

IdleReaders& idle_readers() {
    static IdleReaders readers;
    return readers;
}

// A decoder for a read of width x height: a kept one of the size, or a new one (null when it
// cannot be made; *err then holds the codec's result).
std::unique_ptr<Reader> take_reader(int width, int height, int* err) {
    {
        IdleReaders& r = idle_readers();
        std::lock_guard<std::mutex> g(r.lock);
        for (auto it = r.idle.begin(); it != r.idle.end(); ++it) {
            if ((*it)->width == width && (*it)->height == height) {
                std::unique_ptr<Reader> found = std::move(*it);
                r.idle.erase(it);
                return found;
            }
        }
    }
    std::unique_ptr<Reader> reader(new (std::nothrow) Reader);
    if (!reader) {
        *err = TOVRIC_E_NO_MEMORY;
        return nullptr;
    }
    reader->width = width;
    reader->height = height;
    tovric_thread_ops_init(&reader->ops, kReadWorkers);
    TovricDecParams params{1, &reader->ops};
    reader->dec = tovric_dec_create(&params, err);
    if (!reader->dec) return nullptr;
    return reader;
}

void keep_reader(std::unique_ptr<Reader> reader) {
    std::unique_ptr<Reader> dropped;  // deleted outside the lock
    IdleReaders& r = idle_readers();
    std::lock_guard<std::mutex> g(r.lock);
    try {
        if (r.idle.size() >= kMaxIdleReaders) {
            dropped = std::move(r.idle.front());
            r.idle.erase(r.idle.begin());
        }
        r.idle.push_back(std::move(reader));
    } catch (...) {
        // Not kept: deleted when it goes out of scope.
    }
}

// The decoder of one read, registered under its token while the read runs. A read that ends
// with its picture keeps the decoder for the next read of the size; any other is deleted.
struct DecoderGuard {
    std::unique_ptr<Reader> reader;
    TovricDecoder* dec = nullptr;
    intptr_t token = 0;
    bool keep = false;

    // Registers the decoder; false (and the decoder deleted) when the registry cannot grow.
    bool enrol() {
        LiveReads& live = live_reads();
        std::lock_guard<std::mutex> g(live.lock);
        token = ++live.last_token;
        try {
            live.decoders.emplace(token, dec);
        } catch (...) {
            reader.reset();
            dec = nullptr;
            return false;
        }
        return true;
    }
    ~DecoderGuard() {
        if (!dec) return;
        {
            LiveReads& live = live_reads();
            std::lock_guard<std::mutex> g(live.lock);
            live.decoders.erase(token);
        }
        if (!keep) return;
        // No cancel reaches the decoder any more; one that came too late is forgotten.
        int zero = 0, size = 4;
        tovric_dec_config(dec, TOVRIC_DEC_PROP_CANCEL, &zero, &size);
        keep_reader(std::move(reader));
    }
};

}  // namespace

void SetTovricLogSink(TovricLogSink sink) {
    log_sink().store(sink);
}

uint32_t tovric_unpremultiply_factor(int a) {
    if (a <= 0 || a > 255) return 0;
    return static_cast<uint32_t>(
        (uint64_t{255} * (uint64_t{1} << 24) + static_cast<uint64_t>(a / 2)) /
        static_cast<uint64_t>(a));
}

namespace {

// Whether 4 consecutive pixels are all opaque (one test for the common case).
inline bool four_opaque(const uint8_t* p) {
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    constexpr uint64_t kAlpha = 0xFF000000FF000000ull;
    return (a & b & kAlpha) == kAlpha;
}

// Whether 4 consecutive pixels are all 0 (transparent black, the same premultiplied or not).
inline bool four_clear(const uint8_t* p) {
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    return (a | b) == 0;
}

struct UnpremultiplyTable {
    uint32_t factor[256];
    UnpremultiplyTable() {
        for (int a = 0; a < 256; ++a) factor[a] = tovric_unpremultiply_factor(a);
    }
};

}  // namespace

bool premultiply_argb_plain(uint8_t* p, size_t bytes) {
    if (!p) return true;
    bool opaque = true;
    for (size_t n = bytes / 4; n;) {
        if (n >= 4 && (four_opaque(p) || four_clear(p))) {
            opaque = opaque && p[3] == 255;
            p += 16;
            n -= 4;
            continue;
        }
        const uint8_t a = p[3];
        if (a != 255) {
            opaque = false;
            for (int c = 0; c < 3; ++c) p[c] = MulDiv255(a, p[c]);
        }
        p += 4;
        --n;
    }
    return opaque;
}

bool PremultiplyArgb(uint8_t* p, size_t bytes) {
#ifdef TOVRIC_SIMD_PREMULTIPLY_X86
    return premultiply_has_avx2() ? premultiply_argb_avx2(p, bytes)
                                  : premultiply_argb_sse2(p, bytes);
#else
    return premultiply_argb_plain(p, bytes);
#endif
}

void UnpremultiplyArgb(uint8_t* p, size_t bytes) {
    if (!p) return;
    static const UnpremultiplyTable table;
    for (size_t n = bytes / 4; n; --n, p += 4) {
        const uint8_t a = p[3];
        if (a == 255) continue;
        const uint32_t f = table.factor[a];
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * f + 0x800000u) >> 24);
    }
}

ChunkRead ReadTovricChunk(FILE* fp, std::unique_ptr<uint8_t[]>* data, int32_t* size) {
    *size = 0;
    uint8_t field[4] = {};
    Orvi::ByteReader r(field, std::fread(field, 1, sizeof field, fp));
    int32_t n = 0;
    if (!r.i32(n) || n < 1) return ChunkRead::kNoSize;
    const int64_t left = bytes_left(fp);
    if (left >= 0 && n > left) return ChunkRead::kTruncated;
    data->reset(new (std::nothrow) uint8_t[static_cast<size_t>(n)]);
    if (!*data) return ChunkRead::kNoMemory;
    if (std::fread(data->get(), 1, static_cast<size_t>(n), fp) != static_cast<size_t>(n))
        return ChunkRead::kTruncated;
    *size = n;
    return ChunkRead::kOk;
}

bool WriteTovricChunk(FILE* fp, const uint8_t* data, int32_t size) {
    if (size < 0) return false;
    const uint8_t field[4] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                              static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
    return std::fwrite(field, 1, 4, fp) == 4 &&
           std::fwrite(data, 1, static_cast<size_t>(size), fp) == static_cast<size_t>(size);
}

namespace {

// Marks the codec library as in use for the length of an entry point's call.
struct CodecInUse {
    CodecInUse() { tovric_init(); }
    ~CodecInUse() { tovric_deinit(); }
    CodecInUse(const CodecInUse&) = delete;
    CodecInUse& operator=(const CodecInUse&) = delete;
};

// The log line of a read refused for a picture of another size or colour space than the bitmap's.
void log_size_refused(int width, int height, int w, int h, int cs) {
    log_line(
        "read_tovric_argb 8 - input wh (%d, %d) wh (%d, %d) Color space of bitstream is not RGBA "
        "but %d\n",
        width, height, w, h, cs);
}

// Whether a stream header among the units of data names a picture, or a largest picture, of
// another size than width x height (*named receives that header). The decoder makes its pictures at
// a header's size as it reads the header, before the read can compare that size with the bitmap's:
// a few bytes could have it fill hundreds of megabytes for a small bitmap. Units the decoder
// refuses are left to it.
bool NamesAnotherSize(const uint8_t* data, int32_t size, int width, int height,
                      StreamHeader* named) {
    int32_t pos = 0;
    UnitHeader u;
    while (pos < size && read_unit_header(data, size, pos, &u) && u.start == kUnitStartCode &&
           u.size >= static_cast<uint32_t>(kUnitHeaderBytes) &&
           u.size <= static_cast<uint32_t>(size - pos)) {
        if (u.type == kUnitStreamHeader) {
            BitReader br;
            br_init(&br, data + pos + kUnitHeaderBytes,
                    static_cast<int32_t>(u.size) - kUnitHeaderBytes, nullptr);
            SyntaxReader rd;
            syntax_init(&rd, &br);
            StreamHeader h;
            if (parse_stream_header(&rd, &h) != TOVRIC_OK) return false;
            const bool largest = h.max_width && h.max_height;
            if (h.width != width || h.height != height ||
                (largest && (h.max_width != width || h.max_height != height))) {
                *named = h;
                return true;
            }
        }
        pos += static_cast<int32_t>(u.size);
    }
    return false;
}

}  // namespace

namespace {

// Where a read takes its two chunks from: an open stream, or bytes already in memory.
class ChunkSource {
public:
    virtual ~ChunkSource() = default;
    // The next chunk (valid until the next call), or why there is none.
    virtual ChunkRead Next(const uint8_t** data, int32_t* size) = 0;
};

class StreamChunks final : public ChunkSource {
public:
    explicit StreamChunks(FILE* fp) : fp_(fp) {}
    ChunkRead Next(const uint8_t** data, int32_t* size) override {
        const ChunkRead got = ReadTovricChunk(fp_, &chunk_, size);
        *data = chunk_.get();
        return got;
    }

private:
    FILE* fp_;
    std::unique_ptr<uint8_t[]> chunk_;
};

// Chunks read in place: each size must be above 0 and its bytes must lie within the buffer.
class BufferChunks final : public ChunkSource {
public:
    BufferChunks(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    ChunkRead Next(const uint8_t** data, int32_t* size) override {
        if (size_ - pos_ < 4) return ChunkRead::kNoSize;
        const uint32_t n = uint32_t{data_[pos_]} | uint32_t{data_[pos_ + 1]} << 8 |
                           uint32_t{data_[pos_ + 2]} << 16 | uint32_t{data_[pos_ + 3]} << 24;
        if (n == 0 || n > static_cast<uint32_t>(INT32_MAX)) return ChunkRead::kNoSize;
        pos_ += 4;
        if (n > size_ - pos_) return ChunkRead::kTruncated;
        *data = data_ + pos_;
        *size = static_cast<int32_t>(n);
        pos_ += n;
        return ChunkRead::kOk;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// The read behind both entry points: decodes the header and picture chunks of `chunks` and
// writes the picture, premultiplied, into pixels only once the whole picture is decoded.
bool read_argb(ChunkSource& chunks, uint8_t* pixels, int width, int height, intptr_t* handle,
               TovricFileStatus* st, TovricReadBegun begun, void* context,
               TovricReadDecoded decoded) {
    const CodecInUse in_use;
    if (!pixels || width <= 0 || height <= 0) return fail(st, kErrUnknown, "read_tovric_argb 4");
    log_line("ReadTovricArgb");
    DecoderGuard g;
    int err = 0;
    g.reader = take_reader(width, height, &err);
    if (g.reader) {
        g.dec = g.reader->dec;
        g.enrol();
    }
    if (handle) *handle = g.token;
    log_line("read_tovric_argb %lld", static_cast<long long>(g.token));
    if (!g.dec) return fail(st, kErrUnknown, "read_tovric_argb 4", err);
    // The caller learns the token before anything is decoded; a read it stops there fails as
    // one whose stream cannot be read.
    if (begun && !begun(context, g.token)) return fail(st, kErrUnknown, "read_tovric_argb 5");

    const uint8_t* chunk = nullptr;
    int32_t header_size = 0;
    ChunkRead got = chunks.Next(&chunk, &header_size);
    if (got == ChunkRead::kNoMemory) return fail(st, kErrMemory, "read_tovric_argb 5-1");
    if (got != ChunkRead::kOk) return fail(st, kErrUnknown, "read_tovric_argb 5");
    StreamHeader named{};
    if (NamesAnotherSize(chunk, header_size, width, height, &named)) {
        log_size_refused(width, height, named.width, named.height,
                         colour_space_of_index(named.colour_space_index));
        if (st) *st = TovricFileStatus{kErrUnknown, "read_tovric_argb 8", 0};
        return false;
    }
    // The decoder only reads its input.
    TovricBufferDesc in{const_cast<uint8_t*>(chunk), header_size};
    int r = 0;
    TovricDecodeStat stat{};
    r = tovric_dec_decode(g.dec, &in, &stat);
    if (r < 0) return fail(st, kErrUnknown, "read_tovric_argb 6 -Decoding failed", r);
    if (stat.consumed != header_size) return fail(st, kErrUnknown, "read_tovric_argb 7");

    int w = 0, h = 0, cs = 0, size = 4;
    tovric_dec_config(g.dec, TOVRIC_DEC_PROP_WIDTH, &w, &size);
    tovric_dec_config(g.dec, TOVRIC_DEC_PROP_HEIGHT, &h, &size);
    tovric_dec_config(g.dec, TOVRIC_DEC_PROP_COLOUR_SPACE, &cs, &size);
    if (w != width || h != height || (cs != TOVRIC_CS_RGBA && cs != TOVRIC_CS_BGRA)) {
        log_size_refused(width, height, w, h, cs);
        if (st) *st = TovricFileStatus{kErrUnknown, "read_tovric_argb 8", 0};
        return false;
    }

    TovricImageDesc desc{};
    desc.width = w;
    desc.height = h;
    desc.format = cs;
    desc.row_bytes[0] = w * 4;
    desc.rows[0] = h;
    desc.origin[0] = pixels;

    int32_t picture_size = 0;
    got = chunks.Next(&chunk, &picture_size);
    if (got == ChunkRead::kNoMemory) return fail(st, kErrMemory, "read_tovric_argb 10-1");
    if (got != ChunkRead::kOk) return fail(st, kErrUnknown, "read_tovric_argb 10");
    in = TovricBufferDesc{const_cast<uint8_t*>(chunk), picture_size};
    stat = TovricDecodeStat{};
    r = tovric_dec_decode(g.dec, &in, &stat);
    if (r < 0) return fail(st, kErrUnknown, "read_tovric_argb 11 - Decoding failed", r);
    if (r == TOVRIC_CANCELLED || stat.consumed != picture_size)
        return fail(st, kErrUnknown, "read_tovric_argb 12");
    // A picture chunk that ends before the picture's last slice finishes nothing: refused.
    if (stat.picture_number < 0) return fail(st, kErrUnknown, "read_tovric_argb 12");
    // The caller may still refuse what was decoded, before the pixels are touched.
    if (decoded && !decoded(context)) return fail(st, kErrUnknown, "read_tovric_argb 12");
    // The file's 500 (R, G, B, A) is written in the bitmap's own order, premultiplied band by
    // band as the workers join the planes.
    desc.format = TOVRIC_CS_BGRA;
    r = tovric_dec_pull_premultiplied(g.dec, &desc);
    if (r < 0) return fail(st, kErrUnknown, "read_tovric_argb 12", r);
    g.keep = true;
    log_line("ReadTovricArgb finish");
    if (st) *st = TovricFileStatus{};
    return true;
}

}  // namespace

bool ReadTovricArgbStream(FILE* fp, uint8_t* pixels, int width, int height, intptr_t* handle,
                          TovricFileStatus* st) {
    if (!fp) return fail(st, kErrUnknown, "read_tovric_argb 4");
    StreamChunks chunks(fp);
    return read_argb(chunks, pixels, width, height, handle, st, nullptr, nullptr, nullptr);
}

bool ReadTovricArgbBuffer(const uint8_t* data, size_t size, uint8_t* pixels, int width, int height,
                          intptr_t* handle, TovricFileStatus* st, TovricReadBegun begun,
                          void* context, TovricReadDecoded decoded) {
    if (!data) return fail(st, kErrUnknown, "read_tovric_argb 4");
    BufferChunks chunks(data, size);
    return read_argb(chunks, pixels, width, height, handle, st, begun, context, decoded);
}

bool ReadTovricArgb(const char* path, uint8_t* pixels, int width, int height, intptr_t* handle,
                    TovricFileStatus* st) {
    if (!path) return fail(st, kErrOpen, "read_tovric_argb 1");
    std::unique_ptr<FILE, FileCloser> fp(std::fopen(path, "rb"));
    if (!fp) return fail(st, kErrOpen, "read_tovric_argb 1");
    return ReadTovricArgbStream(fp.get(), pixels, width, height, handle, st);
}

int CancelTovricArgb(intptr_t handle) {
    log_line("CancelTovricArgb");
    struct EndLine {
        intptr_t handle;
        ~EndLine() { log_line("CancelTovricArgb: %lld end", static_cast<long long>(handle)); }
    } end{handle};
    LiveReads& live = live_reads();
    std::lock_guard<std::mutex> g(live.lock);
    const auto it = live.decoders.find(handle);
    if (it == live.decoders.end()) return 0;
    int one = 1, size = 4;
    tovric_dec_config(it->second, TOVRIC_DEC_PROP_CANCEL, &one, &size);
    return 0;
}

namespace {

// An encoder with its output buffer, kept between writes: the engine writes its screen caches
// again and again at one size, and a fresh encoder would allocate its working pictures, slice
// buffers and output (some 34 MB at 1080 x 1920) every time.
struct Writer {
    int width = 0, height = 0;
    TovricThreadOps ops{};
    TovricEncoder* enc = nullptr;
    std::unique_ptr<uint8_t[]> out;
    int64_t capacity = 0;

    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() {
        tovric_enc_delete(enc);
        tovric_thread_ops_clear(&ops);
    }
};

// Idle writers, newest last; at most kMaxIdleWriters sizes are kept.
constexpr size_t kMaxIdleWriters = 2;

struct IdleWriters {
    std::mutex lock;
    std::vector<std::unique_ptr<Writer>> idle;
};

IdleWriters& idle_writers() {
    static IdleWriters writers;
    return writers;
}

std::unique_ptr<Writer> take_writer(int width, int height) {
    IdleWriters& w = idle_writers();
    std::lock_guard<std::mutex> g(w.lock);
    for (auto it = w.idle.begin(); it != w.idle.end(); ++it) {
        if ((*it)->width == width && (*it)->height == height) {
            std::unique_ptr<Writer> found = std::move(*it);
            w.idle.erase(it);
            return found;
        }
    }
    return nullptr;
}

// Keeps a writer that finished a picture for the next write of its size.
void keep_writer(std::unique_ptr<Writer> writer) {
    std::unique_ptr<Writer> dropped;  // deleted outside the lock
    IdleWriters& w = idle_writers();
    std::lock_guard<std::mutex> g(w.lock);
    try {
        if (w.idle.size() >= kMaxIdleWriters) {
            dropped = std::move(w.idle.front());
            w.idle.erase(w.idle.begin());
        }
        w.idle.push_back(std::move(writer));
    } catch (...) {
        // Not kept: the writer is deleted when it goes out of scope.
    }
}

// An encoder for one write (reused when one of the size is idle), or null with the failure in
// *st.
std::unique_ptr<Writer> make_writer(int width, int height, TovricFileStatus* st) {
    std::unique_ptr<Writer> w = take_writer(width, height);
    if (w) return w;
    w.reset(new (std::nothrow) Writer);
    if (!w) return fail(st, kErrMemory, "write_tovric_argb 3-1"), nullptr;
    w->width = width;
    w->height = height;
    tovric_thread_ops_init(&w->ops, kWorkers);
    TovricEncParams params{1, width, height, 1, 1, 0, 24, 0, TOVRIC_CS_BGRA, &w->ops};
    int err = 0;
    w->enc = tovric_enc_create(&params, &err);
    if (!w->enc) return fail(st, kErrUnknown, "write_tovric_argb 3", err), nullptr;
    w->capacity = tovric_enc_max_picture_bytes(width, height, kWorkers);
    if (w->capacity > 0 && w->capacity <= INT32_MAX)
        w->out.reset(new (std::nothrow) uint8_t[static_cast<size_t>(w->capacity)]);
    if (!w->out) return fail(st, kErrMemory, "write_tovric_argb 3-1"), nullptr;
    int preset = 3, size = 4;
    tovric_enc_config(w->enc, TOVRIC_ENC_SET_PRESET, &preset, &size);
    return w;
}

}  // namespace

void ReleaseIdleTovricWriters() {
    std::vector<std::unique_ptr<Writer>> dropped;
    std::vector<std::unique_ptr<Reader>> dropped_readers;
    {
        IdleWriters& w = idle_writers();
        std::lock_guard<std::mutex> g(w.lock);
        dropped.swap(w.idle);
    }
    IdleReaders& r = idle_readers();
    std::lock_guard<std::mutex> g(r.lock);
    dropped_readers.swap(r.idle);
}

bool WriteTovricArgb(const char* path, uint8_t* pixels, int width, int height, int row_bytes,
                     intptr_t* handle, TovricFileStatus* st) {
    const CodecInUse in_use;
    if (!pixels || width <= 0 || height <= 0 || int64_t{row_bytes} < int64_t{width} * 4)
        return fail(st, kErrUnknown, "write_tovric_argb 3");
    const size_t total = static_cast<size_t>(row_bytes) * static_cast<size_t>(height);
    log_line("WriteTovricArgb");
    UnpremultiplyArgb(pixels, total);
    bool ok = false;
    [&] {
        std::unique_ptr<FILE, FileCloser> fp(path ? std::fopen(path, "wb") : nullptr);
        if (!fp) return fail(st, kErrOpen, "write_tovric_argb 1");
        std::unique_ptr<Writer> w = make_writer(width, height, st);
        // A writer's token is never registered: a cancel with it reaches nothing.
        const intptr_t token = w ? next_token() : 0;
        if (handle) *handle = token;
        log_line("write_tovric_argb %lld", static_cast<long long>(token));
        if (!w) return false;
        TovricImageDesc desc{};
        desc.width = width;
        desc.height = height;
        desc.format = TOVRIC_CS_BGRA;
        desc.row_bytes[0] = row_bytes;
        desc.origin[0] = pixels;
        TovricBufferDesc ob{w->out.get(), static_cast<int32_t>(w->capacity)};
        TovricEncStat stat{};
        bool io = true;
        // The picture goes in before the header, so that the header's slicing fits it.
        int r = tovric_enc_push(w->enc, &desc);
        if (r < 0) return fail(st, kErrUnknown, "write_tovric_argb 5", r);
        r = tovric_enc_encode_header(w->enc, &ob, &stat);
        if (r < 0) return fail(st, kErrUnknown, "write_tovric_argb 4 - cannot encode header", r);
        if (stat.bytes > 0 && !WriteTovricChunk(fp.get(), ob.data, stat.bytes)) io = false;
        r = tovric_enc_encode_picture(w->enc, &ob, &stat);
        if (r < 0) return fail(st, kErrUnknown, "write_tovric_argb 6", r);
        if (stat.bytes > 0 && !WriteTovricChunk(fp.get(), ob.data, stat.bytes)) io = false;
        // Only an encoder that finished its picture is kept; a failed one is deleted.
        keep_writer(std::move(w));
        // A file that could not be written in full is a failure, not a success.
        if (!io || std::fflush(fp.get()) != 0) return fail(st, kErrUnknown, "write_tovric_argb 6");
        log_line("WriteTovricArgb finish");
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
