#include "Mp4DurationReader/Mp4DurationReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "orvi/ByteReader.h"

namespace Mp4DurationReader {

namespace {

constexpr uint32_t FourCc(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

constexpr uint32_t kFileType = FourCc("ftyp");
constexpr uint32_t kMovie = FourCc("moov");
constexpr uint32_t kMovieHeader = FourCc("mvhd");
constexpr uint32_t kTrack = FourCc("trak");
constexpr uint32_t kTrackHeader = FourCc("tkhd");

// A box header: 32-bit size and type, then the 64-bit size when the 32-bit one is 1.
constexpr uint32_t kCompactHeader = 8;
constexpr uint32_t kLargeHeader = 16;
constexpr uint32_t kLargeSizeMark = 1;
// Version and flags, then the fields of a full box ("mvhd", "tkhd"), version 0 and version 1.
constexpr size_t kMovieHeaderV0 = 4 + 4 + 4 + 4 + 4;
constexpr size_t kMovieHeaderV1 = 4 + 8 + 8 + 4 + 8;
constexpr size_t kTrackHeaderV0 = 4 + 4 + 4 + 4 + 4 + 4;
constexpr size_t kTrackHeaderV1 = 4 + 8 + 8 + 4 + 4 + 8;
constexpr size_t kLongestBody = kTrackHeaderV1;

// Where the bytes come from: positioned reads of a known size.
class Source {
public:
    virtual ~Source() = default;
    virtual uint64_t size() const = 0;
    // Copies exactly n bytes at offset; false when they are not all there.
    virtual bool readAt(uint64_t offset, uint8_t* out, size_t n) const = 0;
};

class MemorySource final : public Source {
public:
    MemorySource(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}
    uint64_t size() const override { return m_size; }
    bool readAt(uint64_t offset, uint8_t* out, size_t n) const override {
        if (offset > m_size || n > m_size - offset) return false;
        if (n) std::memcpy(out, m_data + offset, n);
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// Reads through a window of the file, so that headers lying close together (the top-level
// boxes' first bytes, a movie's children) cost one read between them.
class DescriptorSource final : public Source {
public:
    DescriptorSource(int fd, uint64_t size) : m_fd(fd), m_size(size) {}
    uint64_t size() const override { return m_size; }
    bool readAt(uint64_t offset, uint8_t* out, size_t n) const override {
        if (offset > m_size || n > m_size - offset || n > kWindow) return false;
        if (offset < m_start || offset + n > m_start + m_filled) {
            const uint64_t left = m_size - offset;
            if (!fill(offset, left < kWindow ? size_t(left) : kWindow)) return false;
        }
        if (n) std::memcpy(out, m_window + (offset - m_start), n);
        return true;
    }

private:
    static constexpr size_t kWindow = 4096;

    bool fill(uint64_t offset, size_t n) const {
        m_start = offset;
        m_filled = 0;
        while (m_filled < n) {
            const ssize_t got = ::pread(m_fd, m_window + m_filled, n - m_filled,
                                        static_cast<off_t>(offset + m_filled));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            m_filled += static_cast<size_t>(got);
        }
        return true;
    }

    int m_fd;
    uint64_t m_size;
    mutable uint8_t m_window[kWindow];
    mutable uint64_t m_start = 0;
    mutable size_t m_filled = 0;
};

struct Box {
    uint32_t type = 0;
    uint64_t body = 0;  // offset of the first byte after the header
    uint64_t end = 0;   // offset just past the box
};

class Walk {
public:
    Walk(const Source& source, ReadStats* stats) : m_source(source), m_stats(stats) {}

    // The box starting at offset, which must lie within [offset, limit): its header read and its
    // size checked against the header it needs and the room left.
    bool header(uint64_t offset, uint64_t limit, Box& box) {
        if (m_headers >= kMaxBoxHeaders) return false;
        ++m_headers;
        if (m_stats) m_stats->boxHeaders = m_headers;
        if (offset >= limit || limit - offset < kCompactHeader) return false;
        uint8_t bytes[kLargeHeader] = {};
        const size_t want = limit - offset < kLargeHeader ? kCompactHeader : kLargeHeader;
        if (!m_source.readAt(offset, bytes, want)) return false;
        Orvi::ByteReader reader(bytes, want);
        uint32_t size32 = 0;
        reader.u32be(size32);
        reader.u32be(box.type);
        uint64_t size = size32;
        uint64_t headerSize = kCompactHeader;
        if (size32 == kLargeSizeMark) {
            if (!reader.u64be(size)) return false;
            headerSize = kLargeHeader;
        }
        // Size 0 (the box runs to the end of the file) is not a layout this reader takes.
        if (size < headerSize || size > limit - offset) return false;
        box.body = offset + headerSize;
        box.end = offset + size;
        return true;
    }

    // The first bytes of a box's body, up to kLongestBody of them.
    bool body(const Box& box, uint8_t* out, size_t& n) {
        n = box.end - box.body < kLongestBody ? static_cast<size_t>(box.end - box.body)
                                              : kLongestBody;
        return m_source.readAt(box.body, out, n);
    }

private:
    const Source& m_source;
    ReadStats* m_stats;
    int m_headers = 0;
};

// The time scale of a movie header, 0 when it is not readable.
uint32_t TimeScale(Walk& walk, const Box& box) {
    uint8_t bytes[kLongestBody];
    size_t n = 0;
    if (!walk.body(box, bytes, n)) return 0;
    Orvi::ByteReader reader(bytes, n);
    uint8_t version = 0;
    reader.u8(version);
    if (n < (version == 0 ? kMovieHeaderV0 : kMovieHeaderV1)) return 0;
    reader.skip(3 + (version == 0 ? 4 + 4 : 8 + 8));
    uint32_t scale = 0;
    reader.u32be(scale);
    return reader.ok() ? scale : 0;
}

// The duration of a track header; false when it is cut short or the duration is unknown.
bool TrackDuration(Walk& walk, const Box& box, uint64_t& duration) {
    uint8_t bytes[kLongestBody];
    size_t n = 0;
    if (!walk.body(box, bytes, n)) return false;
    Orvi::ByteReader reader(bytes, n);
    uint8_t version = 0;
    reader.u8(version);
    if (n < (version == 0 ? kTrackHeaderV0 : kTrackHeaderV1)) return false;
    // Flags, creation and modification times, track id, reserved.
    reader.skip(3 + (version == 0 ? 4 + 4 : 8 + 8) + 4 + 4);
    if (version == 0) {
        uint32_t value = 0;
        reader.u32be(value);
        if (value == std::numeric_limits<uint32_t>::max()) return false;
        duration = value;
    } else {
        reader.u64be(duration);
        if (duration == std::numeric_limits<uint64_t>::max()) return false;
    }
    return reader.ok();
}

uint32_t Read(const Source& source, ReadStats* stats) {
    if (stats) *stats = ReadStats{};
    Walk walk(source, stats);
    const uint64_t fileEnd = source.size();
    Box box;
    if (!walk.header(0, fileEnd, box) || box.type != kFileType) return 0;
    // The top-level boxes after "ftyp", in any order, up to the movie.
    Box movie;
    for (uint64_t at = box.end;;) {
        if (!walk.header(at, fileEnd, movie)) return 0;
        if (movie.type == kMovie) break;
        at = movie.end;
    }
    // The movie's children: its header's time scale and the first track's header.
    uint32_t scale = 0;
    bool haveTrack = false;
    uint64_t duration = 0;
    for (uint64_t at = movie.body; at < movie.end && (scale == 0 || !haveTrack);) {
        Box child;
        if (!walk.header(at, movie.end, child)) return 0;
        if (child.type == kMovieHeader && scale == 0) {
            scale = TimeScale(walk, child);
            if (scale == 0) return 0;
        } else if (child.type == kTrack && !haveTrack) {
            Box first;
            if (!walk.header(child.body, child.end, first) || first.type != kTrackHeader ||
                !TrackDuration(walk, first, duration))
                return 0;
            haveTrack = true;
        }
        at = child.end;
    }
    if (scale == 0 || !haveTrack) return 0;
    const unsigned __int128 ms = static_cast<unsigned __int128>(duration) * 1000u / scale;
    const uint32_t most = std::numeric_limits<uint32_t>::max();
    return ms > most ? most : static_cast<uint32_t>(ms);
}

}  // namespace

uint32_t fromBytes(const uint8_t* data, size_t size, ReadStats* stats) {
    return Read(MemorySource(data, size), stats);
}

uint32_t fromDescriptor(int fd, ReadStats* stats) {
    if (stats) *stats = ReadStats{};
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return 0;
    return Read(DescriptorSource(fd, static_cast<uint64_t>(st.st_size)), stats);
}

uint32_t fromPath(const std::string& path, ReadStats* stats) {
    if (stats) *stats = ReadStats{};
    if (path.empty() || path.find('\0') != std::string::npos) return 0;
    // Non-blocking, so that a FIFO under the name cannot hold the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    const uint32_t ms = fromDescriptor(fd, stats);
    ::close(fd);
    return ms;
}

}  // namespace Mp4DurationReader
