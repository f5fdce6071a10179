#pragma once

// MPEG-4 files built box by box (ISO base media file format), for the readers of audio lengths:
// box headers with 32- or 64-bit sizes, movie headers and track headers of either version.

#include <cstdint>
#include <string>
#include <vector>

namespace kavel_test::mp4 {

using Bytes = std::vector<uint8_t>;

inline void PutBe(Bytes& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

// A box: its 32-bit size (or 1 and a 64-bit size when large), its type, its body.
inline Bytes Box(const std::string& type, const Bytes& body, bool large = false) {
    Bytes out;
    const uint64_t size = body.size() + (large ? 16 : 8);
    PutBe(out, large ? 1 : size, 4);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(i < int(type.size()) ? type[i] : ' '));
    if (large) PutBe(out, size, 8);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes FileType() {
    Bytes body = {'M', '4', 'A', ' '};
    PutBe(body, 0, 4);
    for (const char c : std::string("M4A mp42isom")) body.push_back(uint8_t(c));
    return Box("ftyp", body);
}

inline Bytes MediaData(size_t size) {
    return Box("mdat", Bytes(size, 0x5a));
}

// A movie header of that time scale (and a movie duration that the readers do not use).
inline Bytes MovieHeader(uint32_t timeScale, int version = 0) {
    Bytes body;
    PutBe(body, uint64_t(version) << 24, 4);
    const int wide = version == 0 ? 4 : 8;
    PutBe(body, 3, wide);
    PutBe(body, 4, wide);
    PutBe(body, timeScale, 4);
    PutBe(body, 12345, wide);
    body.resize(body.size() + 80, 0);  // rate, volume, matrix, next track id
    return Box("mvhd", body);
}

// A track header of that duration; version 0 keeps the low 32 bits.
inline Bytes TrackHeader(uint64_t duration, int version = 0) {
    Bytes body;
    PutBe(body, (uint64_t(version) << 24) | 7, 4);
    const int wide = version == 0 ? 4 : 8;
    PutBe(body, 0x11111111, wide);  // creation
    PutBe(body, 0x22222222, wide);  // modification
    PutBe(body, 1, 4);              // track id
    PutBe(body, 0, 4);              // reserved
    PutBe(body, duration, wide);
    body.resize(body.size() + 60, 0);  // layer, volume, matrix, width, height
    return Box("tkhd", body);
}

inline Bytes Track(uint64_t duration, int version = 0) {
    return Box("trak", Cat({TrackHeader(duration, version), Box("mdia", Bytes(24, 0))}));
}

inline Bytes Movie(uint32_t timeScale, uint64_t duration, int version = 0) {
    return Box("moov", Cat({MovieHeader(timeScale, version), Track(duration, version)}));
}

// "ftyp", "mdat" of that size, "moov" with a movie header and one track.
inline Bytes AudioFile(uint32_t timeScale, uint64_t duration, size_t mediaBytes = 64) {
    return Cat({FileType(), MediaData(mediaBytes), Movie(timeScale, duration)});
}

}  // namespace kavel_test::mp4
