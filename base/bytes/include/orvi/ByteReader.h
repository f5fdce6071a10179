#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace Orvi {

// A cursor over bytes read from outside. Every read checks the bytes actually left; a read that
// does not fit fails, reads nothing and makes the reader fail from then on, so a parser may
// check ok() once after a run of reads. Integers are little-endian unless the name ends in "be".
class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}
    explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

    bool ok() const { return ok_; }
    size_t offset() const { return pos_; }
    size_t size() const { return size_; }
    size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
    bool atEnd() const { return ok_ && pos_ == size_; }
    const uint8_t* current() const { return data_ + pos_; }

    bool u8(uint8_t& v) { return fixed(&v, 1, v); }
    bool u16(uint16_t& v) { return fixed(nullptr, 2, v); }
    bool u32(uint32_t& v) { return fixed(nullptr, 4, v); }
    bool u64(uint64_t& v) { return fixed(nullptr, 8, v); }
    bool u16be(uint16_t& v) { return fixedBigEndian(2, v); }
    bool u32be(uint32_t& v) { return fixedBigEndian(4, v); }
    bool u64be(uint64_t& v) { return fixedBigEndian(8, v); }
    bool i16(int16_t& v) {
        uint16_t u = 0;
        if (!u16(u)) return false;
        v = static_cast<int16_t>(u);
        return true;
    }
    bool i32(int32_t& v) {
        uint32_t u = 0;
        if (!u32(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool i64(int64_t& v) {
        uint64_t u = 0;
        if (!u64(u)) return false;
        v = static_cast<int64_t>(u);
        return true;
    }
    bool f32(float& v) {
        uint32_t u = 0;
        if (!u32(u)) return false;
        std::memcpy(&v, &u, 4);
        return true;
    }
    bool f64(double& v) {
        uint64_t u = 0;
        if (!u64(u)) return false;
        std::memcpy(&v, &u, 8);
        return true;
    }

    // Copies n bytes out.
    bool bytes(void* out, size_t n) {
        if (!take(n)) return false;
        if (n) std::memcpy(out, data_ + pos_ - n, n);
        return true;
    }
    // Points at the next n bytes without copying them.
    bool view(const uint8_t*& out, size_t n) {
        if (!take(n)) return false;
        out = data_ + pos_ - n;
        return true;
    }
    bool skip(size_t n) { return take(n); }
    // Moves to an absolute offset within the bytes.
    bool seek(size_t offset) {
        if (!ok_ || offset > size_) return ok_ = false;
        pos_ = offset;
        return true;
    }

private:
    bool take(size_t n) {
        if (!ok_ || n > size_ - pos_) return ok_ = false;
        pos_ += n;
        return true;
    }
    template <class T>
    bool fixed(void*, size_t n, T& v) {
        if (!take(n)) return false;
        uint64_t acc = 0;
        for (size_t i = 0; i < n; ++i) acc |= uint64_t(data_[pos_ - n + i]) << (8 * i);
        v = static_cast<T>(acc);
        return true;
    }
    template <class T>
    bool fixedBigEndian(size_t n, T& v) {
        if (!take(n)) return false;
        uint64_t acc = 0;
        for (size_t i = 0; i < n; ++i) acc = (acc << 8) | data_[pos_ - n + i];
        v = static_cast<T>(acc);
        return true;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace Orvi
