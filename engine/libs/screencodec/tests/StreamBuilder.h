// Test-only writer of Tovric streams over the codec's bit writer: units, headers and the element
// codes of the macroblock layer, so that tests can build exactly the stream a case needs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "BitStream.h"

namespace tovric::test {

struct HeaderFields {
    int max_width = 0, max_height = 0;
    int width = 16, height = 16;
    int colour_space_index = 0;  // 0: 13, 1: 43, 2: 400, 3: 401, 4: 500, 5: 501, 6: 502, 7: 503
    int slice_rows = 1;
    int ref_count = 0;
    int nbr_flag = 1;
    int intra_only = 1;
    int copy_in_picture = 1;
    int planar = 1;
    int reserved = 0;
};

struct SliceFields {
    int slice_index = 0;
    int slice_type = 0;
    int skip = 0;
    int level_mode = 0;
    int qp = 0;
    int qp2 = 0;
    int qp_step = 0;
    int reserved = 0;
};

// Bits of one unit's payload.
class Bits {
public:
    Bits() : buf_(1 << 20) {
        bw_init(&w_, buf_.data(), static_cast<int32_t>(buf_.size()), nullptr);
    }

    Bits& u(uint32_t v, int n) {
        if (n > 0) bw_put_bits(&w_, v, n);
        return *this;
    }
    Bits& bit(int b) { return u(b ? 1u : 0u, 1); }
    Bits& ue(uint32_t v) {
        // (v + 1) with floor(log2(v + 1)) leading zeros, for any 32-bit v.
        const uint64_t x = uint64_t{v} + 1;
        int k = 0;
        while ((x >> (k + 1)) != 0) ++k;
        zeros(k);
        return u(static_cast<uint32_t>(x), k + 1);
    }
    Bits& se(int32_t v) {
        return ue(v > 0 ? 2u * static_cast<uint32_t>(v) - 1 : 2u * static_cast<uint32_t>(-v));
    }
    Bits& zeros(int n) {
        for (int i = 0; i < n; ++i) bit(0);
        return *this;
    }
    // Pads to the next byte boundary with zero bits.
    Bits& align() {
        const int used = (32 - w_.free_bits) & 7;
        if (used) u(0, 8 - used);
        return *this;
    }
    Bits& bytes(const std::vector<uint8_t>& b) {
        for (uint8_t v : b) u(v, 8);
        return *this;
    }

    // ---- macroblock-layer codes --------------------------------------------------------------
    Bits& mb_type(int t) {
        if (t == 0) return bit(1);
        if (t == 1) return bit(0).bit(1);
        return bit(0).bit(0).u(static_cast<uint32_t>(t - 2), 2);
    }
    // A DPCM level value (0..255).
    Bits& level(int v) {
        if (v <= 86) return zeros(v >> 2).bit(1).u(static_cast<uint32_t>(v & 3), 2);
        return zeros(21).bit(1).u(3, 2).u(static_cast<uint32_t>(v), 8);
    }
    // A level list with the repeat counts the syntax asks for.
    Bits& levels(const std::vector<int>& values) {
        int before2 = 255, before1 = 0;
        size_t i = 0;
        while (i < values.size()) {
            if (before2 == before1) {
                size_t run = 0;
                while (i + run < values.size() && values[i + run] == before1) ++run;
                ue(static_cast<uint32_t>(run));
                i += run;
                if (i == values.size()) break;
            }
            level(values[i]);
            before2 = before1;
            before1 = values[i];
            ++i;
        }
        return *this;
    }
    // The 3-bit pattern code: k zeros and a one, pattern = T[k].
    Bits& cbp3(int pattern) {
        static constexpr int kT[8] = {4, 0, 6, 7, 5, 2, 1, 3};
        for (int k = 0; k < 8; ++k)
            if (kT[k] == pattern) return zeros(k).bit(1);
        return *this;
    }
    // Luma intra mode `mode` with the neighbours' modes l and a (17 counts as 2).
    Bits& luma_mode(int mode, int l, int a) {
        if (l == 17) l = 2;
        if (a == 17) a = 2;
        const int m = mode == 17 ? -1 : mode;
        if (m == l) return a == l ? bit(1) : bit(1).bit(0);
        if (m == a) return bit(1).bit(1);
        if (mode == 17) return bit(0).bit(1).bit(1);
        if (mode == 2) return bit(0).bit(1).bit(0);
        int v = 0;
        for (int x = 0; x < mode; ++x)
            if (x != 2 && x != l) ++v;
        return bit(0).bit(0).u(static_cast<uint32_t>(v), 4);
    }
    Bits& chroma_mode(int mode) {
        if (mode == 4) return bit(0);
        return bit(1).u(mode == 17 ? 3u : static_cast<uint32_t>(mode), 2);
    }
    // One coefficient of the PAIR code given as its code number m (0 = level 1, run 0).
    Bits& pair_code(uint32_t m, int negative) {
        if (m == 0) return bit(1).bit(negative);
        int n = 0;
        while (((uint64_t{1} << (n + 1)) - 1) <= m) ++n;
        const uint32_t d = ((m - ((1u << n) - 1)) << 1) | (negative ? 1u : 0u);
        return zeros(n).bit(1).u(d, n + 1);
    }
    // One coefficient of the large-block code given as its code number m.
    Bits& large_code(uint32_t m, int negative) {
        if (m == 0) return bit(1).bit(negative);
        int j = 1;
        while (((uint64_t{1} << (j + 1)) - 1) <= m) ++j;
        const uint32_t e = ((m + 1 - (1u << j)) << 1) | (negative ? 1u : 0u);
        return zeros(j).bit(1).u(e, j + 1);
    }
    // Count of the large-block code.
    Bits& large_count(uint32_t count) {
        if (count == 1) return bit(1);
        int i = 0;
        while ((uint64_t{1} << (i + 2)) <= count) ++i;
        return bit(0).zeros(i).bit(1).u(count - (1u << (i + 1)), i + 1);
    }

    std::vector<uint8_t> finish() {
        bw_flush(&w_);
        return std::vector<uint8_t>(buf_.begin(), buf_.begin() + bw_bytes_written(&w_));
    }

private:
    std::vector<uint8_t> buf_;
    BitWriter w_;
};

inline void append_unit(std::vector<uint8_t>& out, int type, const std::vector<uint8_t>& payload,
                        int64_t size_override = -1) {
    const uint32_t size = size_override >= 0 ? static_cast<uint32_t>(size_override)
                                             : static_cast<uint32_t>(payload.size() + 6);
    out.push_back(0xAA);
    out.push_back(static_cast<uint8_t>(type));
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(size >> s));
    out.insert(out.end(), payload.begin(), payload.end());
}

inline std::vector<uint8_t> header_payload(const HeaderFields& h) {
    Bits b;
    b.u(0, 8).u(h.max_width, 16).u(h.max_height, 16).u(h.width, 16).u(h.height, 16);
    b.u(h.colour_space_index, 8).u(h.slice_rows, 16).u(h.ref_count, 8);
    b.bit(h.nbr_flag).bit(h.intra_only).bit(h.copy_in_picture).bit(h.planar);
    b.u(static_cast<uint32_t>(h.reserved), 4);
    return b.finish();
}

inline std::vector<uint8_t> header_unit(const HeaderFields& h) {
    std::vector<uint8_t> out;
    append_unit(out, 1, header_payload(h));
    return out;
}

// A slice unit: its header, then the macroblock data written by `body` (unless skipped).
inline std::vector<uint8_t> slice_unit(const SliceFields& s, const std::function<void(Bits&)>& body,
                                       int64_t size_override = -1) {
    Bits b;
    b.u(0, 8).u(s.slice_index, 16).u(s.slice_type, 8).bit(s.skip).u(s.level_mode, 2);
    b.u(s.qp, 8).u(s.qp2, 8).u(s.qp_step, 8).u(static_cast<uint32_t>(s.reserved), 5);
    if (!s.skip && body) body(b);
    std::vector<uint8_t> out;
    append_unit(out, 2, b.finish(), size_override);
    return out;
}

inline std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace tovric::test
