// Block hashes of the encoder: CRC-32C (Castagnoli, reflected polynomial 0x82F63B78) of pixel
// rows and blocks, and the hash images that hold them. Two blocks compare equal when their
// hashes do (a collision is taken as equality).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovric {

// Raw slicing-by-8 update of register h over count8 blocks of 8 bytes; returns the bitwise NOT
// of the register.
uint32_t crc_update(uint32_t h, const uint8_t* data, int count8);

// One 16-sample row of each colour plane: chained over the three planes from 0xFFFFFFFF.
uint32_t hash_3planes_16B(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2);
// One 16x16 block (256 contiguous bytes) of each colour plane, chained likewise.
uint32_t hash_3planes_256B(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2);
// One 16-sample alpha row from 0xFFFFFFFF.
uint32_t hash_1plane_16B(const uint8_t* p);
// One 16x16 alpha block (256 contiguous bytes) from 0x0000FFFF.
uint32_t hash_1plane_256B(const uint8_t* p);

// Hashes of one picture (colour or alpha): per macroblock column, one hash per pixel row
// (entry [column * rows + y]), or in intra-only streams one per macroblock ([column * rows +
// y / 16], rows = macroblock rows, one_hash = 1). The encoder owns the storage.
struct TovricHashImage {
    uint32_t* hash;
    int32_t columns;   // macroblock columns
    int32_t rows;      // entries per column
    int32_t one_hash;  // 1: one hash per macroblock
};

// Entry count of an image of the given geometry (pixels); false when it does not fit.
bool hash_image_entries(int width, int height, bool one_hash, size_t* entries);
// Fills the image with 0xFF bytes (every entry 0xFFFFFFFF).
void hash_image_fill(TovricHashImage* img);

// The two forms of slot 68 (x in pixels, a multiple of 16; y in pixels). Positions whose
// entries lie outside either image compare unequal.
// Intra-only streams: the single entries of the two macroblocks.
int hash_rows_equal_one_hash(int x1, int y1, int x2, int y2, const TovricHashImage* a,
                             const TovricHashImage* b);
// Otherwise: the 16 row entries y1 .. y1 + 15 of a against y2 .. y2 + 15 of b.
int hash_rows_equal_rows(int x1, int y1, int x2, int y2, const TovricHashImage* a,
                         const TovricHashImage* b);

}  // namespace tovric
