#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "orvi/IInputStream.h"

namespace Orvi::Doc {

// Reads a seekable stream through a few cached blocks of its own. Walking a note archive's
// directory takes a few small reads and seeks per entry, alternating between the directory at
// the end and the entry's header further up; through the cache they cost a copy each instead of
// a system call. The source is borrowed, stays open and must not change while this is used;
// nothing past the end the source had when this was made is read.
class BufferedInputStream final : public IInputStream {
public:
    static constexpr int kBlockSize = 16 * 1024;
    static constexpr int kBlocks = 4;

    explicit BufferedInputStream(IInputStream* source);
    BufferedInputStream(const BufferedInputStream&) = delete;
    BufferedInputStream& operator=(const BufferedInputStream&) = delete;
    ~BufferedInputStream() = default;

    // False when the source cannot tell its size or position: then it is to be read directly.
    bool IsReady() const { return m_ready; }

    // Closes nothing: the source stays its creator's.
    void Close() override {}
    int Read(uint8_t* buffer, int length) override;
    int Read(uint8_t* buffer, int offset, int length) override;
    int Tell() override;
    bool Seek(int offset, int whence) override;
    int Skip(int count) override;

private:
    struct Block {
        int64_t start = -1;  // -1: empty
        int64_t length = 0;
        uint64_t lastUse = 0;
        std::unique_ptr<uint8_t[]> bytes;
    };

    // Reads length bytes at the source's offset at; false on a short or failed read.
    bool ReadSource(uint8_t* out, int64_t length, int64_t at);
    // The cached block holding the logical position, loaded when missing; null on failure.
    const Block* BlockAt(int64_t position);

    IInputStream* m_source;
    std::array<Block, kBlocks> m_blocks;
    int64_t m_size = 0;
    int64_t m_pos = 0;        // the position this stream reads from next
    int64_t m_sourcePos = 0;  // where the source stands; -1: not known
    uint64_t m_clock = 0;
    bool m_ready = false;
};

}  // namespace Orvi::Doc
