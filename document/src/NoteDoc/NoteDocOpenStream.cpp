/*
 * Serves small reads from four 16 KiB blocks and replaces the least recently used one on a miss.
 * Seek and Skip move only a logical position; the source itself moves when ReadSource has to fetch
 * bytes. The constructor sets m_ready last, so after any failed step there, reads, seeks and skips
 * report failure.
 */
#include "NoteDoc/NoteDocOpenStream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace Orvi::Doc {

BufferedInputStream::BufferedInputStream(IInputStream* source) : m_source(source) {
    if (!source) return;
    const int start = source->Tell();
    if (start < 0 || !source->Seek(0, INPUT_STREAM_SEEK_END)) return;
    const int size = source->Tell();
    if (size < 0 || !source->Seek(start, INPUT_STREAM_SEEK_SET)) return;
    for (Block& block : m_blocks) {
        // The source is already back at its starting offset here, so a failed allocation leaves it
        // usable directly.
        block.bytes.reset(new (std::nothrow) uint8_t[kBlockSize]);
        if (!block.bytes) return;
    }
    m_size = size;
    m_pos = m_sourcePos = start;
    m_ready = true;
}

bool BufferedInputStream::ReadSource(uint8_t* out, int64_t length, int64_t at) {
    // Consecutive fetches need no seek; -1 never equals a requested offset, so a failure forces
    // one next time.
    if (m_sourcePos != at) {
        if (!m_source->Seek(static_cast<int>(at), INPUT_STREAM_SEEK_SET)) {
            m_sourcePos = -1;
            return false;
        }
        m_sourcePos = at;
    }
    while (length > 0) {
        const int n = m_source->Read(out, static_cast<int>(length));
        if (n <= 0) {
            m_sourcePos = -1;
            return false;
        }
        out += n;
        length -= n;
        m_sourcePos += n;
    }
    return true;
}

const BufferedInputStream::Block* BufferedInputStream::BlockAt(int64_t position) {
    // Rounds down to a block boundary: position 20000 gives 20000 - 3616 = 16384.
    const int64_t start = position - position % kBlockSize;
    Block* oldest = &m_blocks[0];
    for (Block& block : m_blocks) {
        if (block.start == start) {
            block.lastUse = ++m_clock;
            return &block;
        }
        // Blocks never loaded keep lastUse 0 and are therefore filled before a loaded one is
        // evicted.
        if (block.lastUse < oldest->lastUse) oldest = &block;
    }
    const int64_t length = std::min<int64_t>(kBlockSize, m_size - start);
    // Unmarked before reading, because a failed read may have overwritten part of the old bytes.
    oldest->start = -1;
    if (length <= 0 || !ReadSource(oldest->bytes.get(), length, start)) return nullptr;
    oldest->start = start;
    oldest->length = length;
    oldest->lastUse = ++m_clock;
    return oldest;
}

int BufferedInputStream::Read(uint8_t* buffer, int length) {
    if (!m_ready || !buffer || length < 0) return -1;
    const int64_t want = std::min<int64_t>(length, std::max<int64_t>(0, m_size - m_pos));
    int64_t done = 0;
    if (want >= kBlockSize) {
        // A large read goes straight into the caller's buffer.
        if (!ReadSource(buffer, want, m_pos)) return -1;
        done = want;
    }
    while (done < want) {
        const Block* block = BlockAt(m_pos + done);
        if (!block) break;
        const int64_t from = m_pos + done - block->start;
        const int64_t n = std::min(want - done, block->length - from);
        std::memcpy(buffer + done, block->bytes.get() + from, static_cast<size_t>(n));
        done += n;
    }
    m_pos += done;
    // A failure after some bytes were copied returns that shorter count; 0 means end of data or a
    // zero length.
    return done == 0 && want > 0 ? -1 : static_cast<int>(done);
}

int BufferedInputStream::Read(uint8_t* buffer, int offset, int length) {
    if (!buffer || offset < 0) return -1;
    return Read(buffer + offset, length);
}

int BufferedInputStream::Tell() {
    return m_ready ? static_cast<int>(m_pos) : -1;
}

bool BufferedInputStream::Seek(int offset, int whence) {
    if (!m_ready) return false;
    int64_t base = 0;
    if (whence == INPUT_STREAM_SEEK_CUR)
        base = m_pos;
    else if (whence == INPUT_STREAM_SEEK_END)
        base = m_size;
    else if (whence != INPUT_STREAM_SEEK_SET)
        return false;
    // Summed in 64 bits to avoid int overflow. Targets beyond m_size are accepted, and Read then
    // returns 0.
    const int64_t target = base + offset;
    if (target < 0 || target > INT_MAX) return false;
    m_pos = target;
    return true;
}

int BufferedInputStream::Skip(int count) {
    if (!m_ready || count < 0) return -1;
    // Unlike Seek, this stops at the end.
    const int64_t moved = std::min<int64_t>(count, std::max<int64_t>(0, m_size - m_pos));
    m_pos += moved;
    return static_cast<int>(moved);
}

}  // namespace Orvi::Doc
