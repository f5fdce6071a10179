#!/usr/bin/env python3
"""Writes the small image fixtures of the imaging tests into this folder.

BMP files are written byte by byte (one per variant the reader handles); the PNG, GIF and JPEG
files are made with ImageMagick (/usr/bin/convert) from pixels written here.
Run: python3 make_fixtures.py
"""
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp(name, width, height, bpp, rows, palette=None, compression=0, masks=None,
        info_size=40, pixel_data=None):
    """rows: stored rows (already in file order), each a bytes object without padding."""
    pal = b"".join(bytes((b, g, r, 0)) for (r, g, b) in (palette or []))
    extra_info = b"\0" * (info_size - 40)
    mask_bytes = b"".join(struct.pack("<I", m) for m in masks) if masks else b""
    if pixel_data is None:
        stride = ((width * bpp + 31) // 32) * 4
        pixel_data = b"".join(r + b"\0" * (stride - len(r)) for r in rows)
    offset = 14 + info_size + len(pal) + len(mask_bytes)
    if info_size > 40 and masks:
        # V4 headers hold the masks inside the header itself.
        extra_info = mask_bytes + b"\0" * (info_size - 40 - len(mask_bytes))
        mask_bytes = b""
        offset = 14 + info_size + len(pal)
    size = offset + len(pixel_data)
    header = b"BM" + struct.pack("<IHHI", size, 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", info_size, width, height, 1, bpp, compression,
                       len(pixel_data), 2835, 2835, len(palette or []), 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + extra_info + pal + mask_bytes + pixel_data)


def pack_bits(indices, bpp):
    out, acc, n = bytearray(), 0, 0
    for i in indices:
        acc = (acc << bpp) | i
        n += bpp
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


def png_palette(name, width, height, palette, alpha, rows):
    """An 8-bit palette PNG with a transparency chunk, chunk by chunk."""
    import zlib

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + bytes(r) for r in rows)
    data = (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)) +
            chunk(b"PLTE", b"".join(bytes(c) for c in palette)) +
            chunk(b"tRNS", bytes(alpha)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    two = [(200, 30, 40), (10, 120, 250)]
    bmp("bmp1.bmp", 10, 3, 1, [pack_bits([(x + y) % 2 if x < 6 else 1 for x in range(10)], 1)
                               for y in range(3)], palette=two)
    sixteen = [(i * 16, 255 - i * 12, (i * 37) % 256) for i in range(16)]
    bmp("bmp4.bmp", 5, 3, 4, [pack_bits([(x * 3 + y * 5) % 16 for x in range(5)], 4)
                              for y in range(3)], palette=sixteen)
    twenty = [(i * 12, (i * 50) % 256, 255 - i * 9) for i in range(20)]
    bmp("bmp8.bmp", 7, 3, 8, [bytes((x + 7 * y) % 20 for x in range(7)) for y in range(3)],
        palette=twenty)
    bmp("bmp8_v4.bmp", 7, 3, 8, [bytes((x * 2 + y) % 20 for x in range(7)) for y in range(3)],
        palette=twenty, info_size=108)
    px555 = [[(x * 9 + y * 3) << 10 | (31 - x * 4) << 5 | (y * 11 % 32) for x in range(4)]
             for y in range(3)]
    bmp("bmp16.bmp", 4, 3, 16, [b"".join(struct.pack("<H", p) for p in r) for r in px555])
    px565 = [[(x * 7 + y) % 32 << 11 | (x * 17 + y * 5) % 64 << 5 | (31 - x - y) for x in range(4)]
             for y in range(3)]
    bmp("bmp16_565.bmp", 4, 3, 16, [b"".join(struct.pack("<H", p) for p in r) for r in px565],
        compression=3, masks=(0xF800, 0x07E0, 0x001F))
    rows24 = [bytes(v % 256 for x in range(3) for v in (x * 80 + y, 200 - y * 50, 30 + x * 60))
              for y in range(2)]
    bmp("bmp24.bmp", 3, 2, 24, rows24)
    # Top-down: negative height, first stored row is the top row.
    rows_td = [bytes(v % 256 for x in range(3) for v in (x * 40, 90 + y * 70, 250 - x * 30))
               for y in range(3)]
    bmp("bmp24_topdown.bmp", 3, -3, 24, rows_td)
    rows32 = [bytes(v for x in range(3) for v in (x * 70, y * 100, 255 - x * 20, 255))
              for y in range(2)]
    bmp("bmp32.bmp", 3, 2, 32, rows32)
    # RLE8 4 x 3: an encoded run, a literal run of 3 (padded), end of line, ..., end of bitmap.
    rle8 = bytes([4, 1, 0, 0,
                  0, 3, 2, 3, 4, 0, 1, 5, 0, 0,
                  2, 6, 2, 7, 0, 1])
    bmp("rle8.bmp", 4, 3, 8, None, palette=twenty[:8], compression=1, pixel_data=rle8)
    # RLE4 5 x 2: encoded runs alternate nibbles, a literal of 3 pixels (2 bytes, even: no pad).
    rle4 = bytes([5, 0x12, 0, 0,
                  0, 3, 0x34, 0x50, 2, 0x66, 0, 1])
    bmp("rle4.bmp", 5, 2, 4, None, palette=sixteen[:8], compression=2, pixel_data=rle4)

    # PNG, GIF and JPEG fixtures through ImageMagick.
    def magick(args):
        subprocess.run(["/usr/bin/convert"] + args, check=True, cwd=HERE)
    magick(["-size", "4x3", "xc:#204080", "-fill", "#FF0000", "-draw", "point 1,1",
            "PNG24:png24.png"])
    png_palette("png_palette_trns.png", 4, 2,
                [(0, 255, 0), (0, 0, 255), (255, 0, 0)], [128, 255, 0],
                [[1, 0, 0, 0], [0, 0, 0, 2]])
    # Colour-key transparency (tRNS) on RGB and grey images: only palette images take it.
    magick(["-size", "1x1", "xc:red", "xc:blue", "+append", "-transparent", "red", "-strip",
            "PNG24:png24_trns.png"])
    magick(["-size", "1x1", "xc:rgb(10,10,10)", "xc:white", "+append", "-transparent",
            "rgb(10,10,10)", "-strip", "-define", "png:color-type=0", "-define",
            "png:bit-depth=8", "PNG:png_gray_trns.png"])
    magick(["-size", "5x2", "pattern:checkerboard", "-scale", "5x2!", "-monochrome",
            "-define", "png:bit-depth=1", "-define", "png:color-type=0", "png_gray1.png"])
    magick(["-size", "8x8", "gradient:black-white", "-colorspace", "Gray", "-quality", "90",
            "jpeg_gray.jpg"])
    magick(["-size", "16x8", "gradient:red-blue", "-quality", "80", "color.jpg"])
    magick(["-size", "16x8", "gradient:red-blue", "-colorspace", "CMYK", "-quality", "80",
            "cmyk.jpg"])
    magick(["-size", "8x8", "gradient:white-black", "-quality", "70", "-interlace", "JPEG",
            "progressive.jpg"])
    magick(["-size", "16x16", "gradient:red-blue", "-sampling-factor", "1x1", "-interlace",
            "JPEG", "-quality", "60", "progressive444.jpg"])
    magick(["-size", "9x9", "gradient:yellow-blue", "-interlace", "PNG", "interlaced.png"])
    magick(["-size", "8x8", "gradient:white-black", "-depth", "16", "png16.png"])
    magick(["-size", "9x17", "gradient:yellow-blue", "-interlace", "GIF", "interlaced.gif"])
    magick(["-size", "6x4", "xc:red", "-fill", "blue", "-draw", "rectangle 0,0 2,1",
            "(", "-size", "6x4", "xc:lime", ")", "gif_two_frames.gif"])


if __name__ == "__main__":
    main()
