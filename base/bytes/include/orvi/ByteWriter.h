#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Orvi {

// The writing twin of ByteReader: appends little-endian fields (big-endian where the name ends
// in "be") to a byte vector.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) { le(v, 2); }
    void u32(uint32_t v) { le(v, 4); }
    void u64(uint64_t v) { le(v, 8); }
    void u16be(uint16_t v) { be(v, 2); }
    void u32be(uint32_t v) { be(v, 4); }
    void i32(int32_t v) { le(static_cast<uint32_t>(v), 4); }
    void i64(int64_t v) { le(static_cast<uint64_t>(v), 8); }
    void f32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        u32(u);
    }
    void f64(double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        u64(u);
    }
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    // A flag field: a u8 count of bytes, then the flags' low byteCount bytes, lowest first.
    void flags(uint32_t v, uint8_t byteCount) {
        u8(byteCount);
        le(v, byteCount);
    }
    size_t size() const { return out_.size(); }

private:
    void le(uint64_t v, size_t n) {
        for (size_t i = 0; i < n; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void be(uint64_t v, size_t n) {
        for (size_t i = n; i-- > 0;) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t>& out_;
};

// Little-endian fields written into a fixed span of bytes, for byte forms written into a buffer
// the caller sized. A field that does not fit is not written and makes the writer fail from then
// on, so a writer may check ok() once after a run of writes.
class ByteSpanWriter {
public:
    ByteSpanWriter(void* data, size_t size) : data_(static_cast<uint8_t*>(data)), size_(size) {}

    bool ok() const { return ok_; }
    size_t offset() const { return pos_; }

    bool u8(uint8_t v) { return le(v, 1); }
    bool u16(uint16_t v) { return le(v, 2); }
    bool u32(uint32_t v) { return le(v, 4); }
    bool i32(int32_t v) { return le(static_cast<uint32_t>(v), 4); }
    bool bytes(const void* p, size_t n) {
        if (!take(n)) return false;
        if (n) std::memcpy(data_ + pos_ - n, p, n);
        return true;
    }

private:
    bool take(size_t n) {
        if (!ok_ || !data_ || n > size_ - pos_) return ok_ = false;
        pos_ += n;
        return true;
    }
    bool le(uint64_t v, size_t n) {
        if (!take(n)) return false;
        for (size_t i = 0; i < n; ++i) data_[pos_ - n + i] = static_cast<uint8_t>(v >> (8 * i));
        return true;
    }

    uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace Orvi
