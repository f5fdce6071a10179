/*
 * Builds the whole AVI in memory: one flat picture is encoded once as a JPEG, and the same bytes
 * become every frame. RiffWriter appends to a byte array and keeps a stack of open chunks, so
 * nested chunks close innermost first, with one End for each Begin. MjpegAvi writes the headers,
 * then the frames while noting where each starts, and last the index built from those notes.
 */
#pragma once

// Video files the tests make for themselves: a short MJPEG AVI of frames of one colour, which
// the program's player and its thumbnailer read.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <cstdint>
#include <vector>

namespace kavel_test {

// The parts of an AVI file (RIFF chunks, little-endian).
inline constexpr uint32_t kBitmapInfoSize = 40;
inline constexpr uint32_t kAviHasIndex = 0x10;
inline constexpr uint32_t kIndexKeyFrame = 0x10;
inline constexpr int kFramesPerSecond = 30;

class RiffWriter {
public:
    // Reads exactly four characters, so a shorter tag needs its own padding.
    void FourCc(const char* tag) { m_bytes.append(tag, 4); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) m_bytes.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void U16(uint16_t v) {
        m_bytes.append(static_cast<char>(v & 0xFF));
        m_bytes.append(static_cast<char>(v >> 8));
    }
    // Opens a chunk (or a LIST with its form type); its size is filled in by End.
    void Begin(const char* tag, const char* form = nullptr) {
        FourCc(tag);
        // Taken after the tag, so this is the position of the size field that End patches; a form
        // type written below it counts towards the size.
        m_open.push_back(m_bytes.size());
        U32(0);
        if (form != nullptr) FourCc(form);
    }
    // Needs an open chunk. The size leaves out the tag, the size field and the padding: with 5
    // data bytes in a first chunk, at is 4 and the array holds 13 bytes, so 13 - 4 - 4 = 5 is
    // stored and one zero byte then makes the length even.
    void End() {
        const qsizetype at = m_open.back();
        m_open.pop_back();
        const auto size = static_cast<uint32_t>(m_bytes.size() - at - 4);
        for (int i = 0; i < 4; ++i) m_bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        if (m_bytes.size() % 2 != 0) m_bytes.append('\0');
    }
    qsizetype Size() const { return m_bytes.size(); }
    void Append(const QByteArray& data) { m_bytes.append(data); }
    const QByteArray& Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    std::vector<qsizetype> m_open;
};

// An MJPEG AVI of frames of one colour.
inline QByteArray MjpegAvi(int width, int height, int frames, QColor colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(picture.save(&buffer, "JPEG", 90));
    }
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    const auto frameBytes = static_cast<uint32_t>(jpeg.size());
    RiffWriter avi;
    avi.Begin("RIFF", "AVI ");
    avi.Begin("LIST", "hdrl");
    // The main header: 56 bytes.
    avi.Begin("avih");
    // Microseconds per frame: 1000000 / 30 gives 33333.
    avi.U32(1000000 / kFramesPerSecond);
    avi.U32(frameBytes * kFramesPerSecond);
    avi.U32(0);
    avi.U32(kAviHasIndex);
    avi.U32(static_cast<uint32_t>(frames));
    avi.U32(0);
    avi.U32(1);
    avi.U32(frameBytes);
    avi.U32(w);
    avi.U32(h);
    for (int i = 0; i < 4; ++i) avi.U32(0);
    avi.End();
    avi.Begin("LIST", "strl");
    // The stream header: 56 bytes, then the frames' format.
    avi.Begin("strh");
    avi.FourCc("vids");
    avi.FourCc("MJPG");
    avi.U32(0);
    avi.U16(0);
    avi.U16(0);
    avi.U32(0);
    // Scale, then rate: 30 / 1 frames a second.
    avi.U32(1);
    avi.U32(kFramesPerSecond);
    avi.U32(0);
    avi.U32(static_cast<uint32_t>(frames));
    avi.U32(frameBytes);
    avi.U32(0xFFFFFFFFu);
    avi.U32(0);
    avi.U16(0);
    avi.U16(0);
    avi.U16(static_cast<uint16_t>(w));
    avi.U16(static_cast<uint16_t>(h));
    avi.End();
    avi.Begin("strf");
    avi.U32(kBitmapInfoSize);
    avi.U32(w);
    avi.U32(h);
    avi.U16(1);
    avi.U16(24);
    avi.FourCc("MJPG");
    avi.U32(w * h * 3);
    for (int i = 0; i < 4; ++i) avi.U32(0);
    avi.End();
    avi.End();
    avi.End();
    avi.Begin("LIST", "movi");
    // Position of the "movi" form type just written, from which the index offsets are counted.
    const qsizetype movi = avi.Size() - 4;
    std::vector<uint32_t> offsets;
    for (int i = 0; i < frames; ++i) {
        // Noted before Begin so that it points at the frame's tag; the first frame's offset is 4.
        offsets.push_back(static_cast<uint32_t>(avi.Size() - movi));
        avi.Begin("00dc");
        avi.Append(jpeg);
        avi.End();
    }
    avi.End();
    avi.Begin("idx1");
    for (uint32_t offset : offsets) {
        avi.FourCc("00dc");
        avi.U32(kIndexKeyFrame);
        avi.U32(offset);
        // The JPEG's length without padding, equal to the size End stored in the frame's chunk.
        avi.U32(frameBytes);
    }
    avi.End();
    avi.End();
    return avi.Bytes();
}

}  // namespace kavel_test
