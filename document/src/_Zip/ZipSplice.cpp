/*
 * Builds an archive from entries already stored in others, moving their bytes without inflating or
 * decrypting them. ReadStoredEntries takes the entries from a central directory and
 * StoredEntryLength measures each one's bytes in the file; ArchiveSplicer::Append then queues
 * those bytes and collects the directory records, which Finish writes after the data. HeadCopy
 * meanwhile can copy the start of an archive on its own thread, and SetCopiedHead tells the
 * splicer how much of it need not be copied again. Failures in the copying and splicing functions
 * return false with the reason in errno.
 */
#include "_Zip/ZipSplice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "orvi/ByteReader.h"
#include "orvi/IOutputStream.h"

namespace Orvi::Doc {

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kDescriptorSignature = 0x08074b50;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralOffsetField = 42;  // the local header's offset in a central record
// How much a copied archive grows between two starts of its write-back.
constexpr uint64_t kWriteBackStep = 8u << 20;
constexpr uint16_t kDescriptorFlag = 0x8;
// The end record lies within the last 64 KiB of the archive; a note's end tag (at most 65,537
// bytes) may follow it.
constexpr size_t kEndSearch = 0xFFFF + kEndRecordSize + 0xFFFF + 2;
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
// One below 0xFFFFFFFF, the value that marks a field as moved to a ZIP64 record; such records are
// neither read nor written here.
constexpr uint64_t kMaxOffset = 0xFFFFFFFEull;
// The end record counts entries in 16 bits.
constexpr uint32_t kMaxEntries = 0xFFFF;

// pread leaves the descriptor's offset alone, so several users can share it. Short reads are
// continued; at the end of the file pread sets no errno, so EIO is filled in for the caller.
bool ReadAt(int fd, void* out, size_t size, uint64_t offset) {
    auto* p = static_cast<uint8_t*>(out);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

bool WriteAt(int fd, const uint8_t* p, size_t size, uint64_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low byte first, as zip stores numbers: 0x06054b50 goes out as 50 4b 05 06.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The central records of an archive whose central directory is bytes.
bool ParseCentral(const std::vector<uint8_t>& bytes, uint32_t count,
                  std::vector<StoredEntry>* entries) {
    ByteReader r(bytes.data(), bytes.size());
    entries->clear();
    entries->reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t start = r.offset();
        uint32_t signature, crc, compressed, uncompressed, offset;
        uint16_t madeBy, needed, flag, method, time, date, nameLength, extraLength, commentLength,
            disk, internal;
        uint32_t external;
        if (!r.u32(signature) || signature != kCentralSignature || !r.u16(madeBy) ||
            !r.u16(needed) || !r.u16(flag) || !r.u16(method) || !r.u16(time) || !r.u16(date) ||
            !r.u32(crc) || !r.u32(compressed) || !r.u32(uncompressed) || !r.u16(nameLength) ||
            !r.u16(extraLength) || !r.u16(commentLength) || !r.u16(disk) || !r.u16(internal) ||
            !r.u32(external) || !r.u32(offset))
            return false;
        // Archives in several parts and entries whose sizes or offset sit in ZIP64 fields are
        // refused, since the 32-bit values would be wrong for them.
        if (disk != 0 || compressed == kZip64Marker || uncompressed == kZip64Marker ||
            offset == kZip64Marker)
            return false;
        const uint8_t* name;
        if (!r.view(name, nameLength) || !r.skip(size_t{extraLength} + commentLength)) return false;
        StoredEntry e;
        e.name.assign(reinterpret_cast<const char*>(name), nameLength);
        e.flag = flag;
        e.method = method;
        e.crc = crc;
        e.compressedSize = compressed;
        e.localOffset = offset;
        // The whole record is kept, with extra fields and comment, so that Append can reuse it and
        // change just the offset.
        e.central.assign(bytes.begin() + static_cast<ptrdiff_t>(start),
                         bytes.begin() + static_cast<ptrdiff_t>(r.offset()));
        entries->push_back(std::move(e));
    }
    // Bytes left over mean that the entry count and the directory's size disagree.
    return r.atEnd();
}

}  // namespace

// On failure entries may hold part of the list; centralOffset is set only on success.
bool ReadStoredEntries(int fd, std::vector<StoredEntry>* entries, uint64_t* centralOffset) try {
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) < kEndRecordSize)
        return false;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    const uint64_t tailStart = size > kEndSearch ? size - kEndSearch : 0;
    std::vector<uint8_t> tail(static_cast<size_t>(size - tailStart));
    if (!ReadAt(fd, tail.data(), tail.size(), tailStart)) return false;
    // The last end record whose fields agree with where it lies.
    for (size_t at = tail.size() - kEndRecordSize + 1; at-- > 0;) {
        // The search runs backwards from the last place where 22 bytes fit; the size test above
        // keeps that start from wrapping below zero.
        ByteReader r(tail.data() + at, kEndRecordSize);
        uint32_t signature, centralSize, offset;
        uint16_t disk, centralDisk, onDisk, total;
        if (!r.u32(signature) || signature != kEndSignature || !r.u16(disk) ||
            !r.u16(centralDisk) || !r.u16(onDisk) || !r.u16(total) || !r.u32(centralSize) ||
            !r.u32(offset))
            continue;
        const uint64_t endPosition = tailStart + at;
        // The directory must end exactly where the record begins, which rules out a signature that
        // merely occurs in other bytes. In a file of 5,000 bytes, a directory at 4,000 of size 300
        // needs its record at 4,300; the 678 bytes after it may be a comment or end tag.
        if (disk != 0 || centralDisk != 0 || onDisk != total ||
            uint64_t{offset} + centralSize != endPosition ||
            size_t{centralSize} < size_t{total} * kCentralHeaderSize)
            continue;
        // The match above bounds centralSize by the file's size, so a damaged field cannot ask for
        // more memory than that.
        std::vector<uint8_t> central(centralSize);
        if (!ReadAt(fd, central.data(), central.size(), offset) ||
            !ParseCentral(central, total, entries))
            return false;
        *centralOffset = offset;
        return true;
    }
    return false;
} catch (const std::bad_alloc&) {
    return false;
}

// The local header has to be read because its extra field may differ in length from the one in the
// central record. False when the entry would reach past limit or its header does not match the
// record.
bool StoredEntryLength(int fd, const StoredEntry& entry, uint64_t limit, uint64_t* length) try {
    // The fixed fields and the name the central record gives, in one read.
    if (entry.name.size() > 0xFFFF) return false;
    std::vector<uint8_t> head(kLocalHeaderSize + entry.name.size());
    if (uint64_t{entry.localOffset} + head.size() > limit ||
        !ReadAt(fd, head.data(), head.size(), entry.localOffset))
        return false;
    ByteReader r(head.data(), kLocalHeaderSize);
    uint32_t signature;
    uint16_t nameLength = 0, extraLength = 0;
    // Signature (4) and the skipped 22 bytes lead to offset 26, where the name length stands.
    if (!r.u32(signature) || signature != kLocalSignature || !r.skip(22) || !r.u16(nameLength) ||
        !r.u16(extraLength) || nameLength != entry.name.size() ||
        std::memcmp(head.data() + kLocalHeaderSize, entry.name.data(), nameLength) != 0)
        return false;
    // The compressed size is the central record's, as a local header with a descriptor may hold 0.
    // An 8-byte name, no extra field and 100 data bytes give 30 + 8 + 100 = 138.
    uint64_t total = kLocalHeaderSize + uint64_t{nameLength} + extraLength + entry.compressedSize;
    if (entry.flag & kDescriptorFlag) {
        // CRC and sizes after the data, with or without their own signature.
        uint8_t word[4];
        if (entry.localOffset + total + 4 > limit ||
            !ReadAt(fd, word, sizeof word, entry.localOffset + total))
            return false;
        ByteReader w(word, sizeof word);
        uint32_t first = 0;
        w.u32(first);
        // CRC and two sizes take 12 bytes, and the optional signature 4 more.
        total += first == kDescriptorSignature ? 16 : 12;
    }
    if (entry.localOffset + total > limit) return false;
    *length = total;
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

// Lets the kernel copy as long as it can and changes to a read and write loop when it refuses,
// going on from the offsets reached so far. Neither descriptor's own offset moves.
bool CopyFileBytes(int in, uint64_t inOffset, int out, uint64_t outOffset, uint64_t length) {
    bool kernel = true;
    std::vector<uint8_t> buffer;
    while (length > 0) {
        if (kernel) {
            loff_t from = static_cast<loff_t>(inOffset), to = static_cast<loff_t>(outOffset);
            const size_t want = static_cast<size_t>(std::min<uint64_t>(length, 1u << 30));
            const ssize_t n = ::copy_file_range(in, &from, out, &to, want, 0);
            if (n > 0) {
                inOffset += static_cast<uint64_t>(n);
                outOffset += static_cast<uint64_t>(n);
                length -= static_cast<uint64_t>(n);
                continue;
            }
            if (n == 0) {
                errno = EIO;  // the source ends early
                return false;
            }
            if (errno == EINTR) continue;
            // Kernels and file systems that cannot copy between these files.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                errno != EPERM)
                return false;
            // Stays off for the rest of this call; the buffer is allocated only now because the
            // kernel path needs none.
            kernel = false;
            try {
                buffer.resize(1 << 16);
            } catch (const std::bad_alloc&) {
                errno = ENOMEM;
                return false;
            }
        }
        const size_t want = static_cast<size_t>(std::min<uint64_t>(length, buffer.size()));
        if (!ReadAt(in, buffer.data(), want, inOffset) ||
            !WriteAt(out, buffer.data(), want, outOffset))
            return false;
        inOffset += want;
        outOffset += want;
        length -= want;
    }
    return true;
}

// Does not advance m_offset; the callers do that after success. In file mode the bytes go to
// m_offset, in stream mode to wherever the stream stands.
bool ArchiveSplicer::Write(const uint8_t* bytes, size_t size) {
    if (!m_stream) return WriteAt(m_out, bytes, size, m_offset);
    while (size > 0) {
        const int want = static_cast<int>(std::min<size_t>(size, 1 << 20));
        if (m_stream->Write(const_cast<uint8_t*>(bytes), want) != want) {
            errno = EIO;
            return false;
        }
        bytes += want;
        size -= static_cast<size_t>(want);
    }
    return true;
}

bool ArchiveSplicer::Append(int in, const StoredEntry& entry, uint64_t length) try {
    // The order matters: m_offset is known to be within the limit before it is subtracted, so the
    // difference cannot wrap. The record must be complete because its offset field, bytes 42 to
    // 45, is overwritten below.
    if (m_count == kMaxEntries || m_offset > kMaxOffset || length > kMaxOffset - m_offset ||
        entry.central.size() < kCentralHeaderSize) {
        errno = EFBIG;
        return false;
    }
    if (m_stream) {
        std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(length, 1 << 16)));
        for (uint64_t done = 0; done < length;) {
            const size_t want =
                static_cast<size_t>(std::min<uint64_t>(length - done, buffer.size()));
            if (!ReadAt(in, buffer.data(), want, entry.localOffset + done) ||
                !Write(buffer.data(), want))
                return false;
            done += want;
        }
    } else if (m_runIn == in && m_runFrom + m_runLength == entry.localOffset &&
               m_runTo + m_runLength == m_offset) {
        // An entry that continues the pending run in both files only lengthens it: entries at 0
        // (100 bytes) and 100 (50 bytes) become one copy of 150. Nothing is copied yet, so the
        // source must stay open and unchanged until the run is written.
        m_runLength += length;
    } else {
        // The run is broken, so the earlier entries are copied now; a failure here may therefore
        // concern them and not the entry being added.
        if (!CopyRun()) return false;
        m_runIn = in;
        m_runFrom = entry.localOffset;
        m_runTo = m_offset;
        m_runLength = length;
    }
    const size_t start = m_central.size();
    // The record is added with its old offset, then the four bytes are replaced by the entry's new
    // place, low byte first.
    m_central.insert(m_central.end(), entry.central.begin(), entry.central.end());
    for (int i = 0; i < 4; ++i)
        m_central[start + kCentralOffsetField + static_cast<size_t>(i)] =
            static_cast<uint8_t>(m_offset >> (8 * i));
    m_offset += length;
    ++m_count;
    return true;
} catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return false;
}

// States that the first length bytes of in already lie at the same offsets in the output. CopyRun
// compares descriptor numbers, so in must be the one given to Append.
void ArchiveSplicer::SetCopiedHead(int in, uint64_t length) {
    m_headIn = in;
    m_headLength = length;
    m_writtenBack = std::max(m_writtenBack, length);  // the head copy handed it to the disk
}

bool ArchiveSplicer::CopyRun() {
    // What a head copy already wrote at the same offsets is not copied again.
    if (m_runLength > 0 && m_runIn == m_headIn && m_runFrom == m_runTo &&
        m_runFrom < m_headLength) {
        // With 4,000 bytes of head, a run of 5,000 from offset 1,000 skips 3,000 and copies the
        // last 2,000 from offset 4,000.
        const uint64_t skip = std::min(m_runLength, m_headLength - m_runFrom);
        m_runFrom += skip;
        m_runTo += skip;
        m_runLength -= skip;
    }
    // In steps, each handed to the disk as soon as it is copied.
    while (m_runLength > 0) {
        const uint64_t step = std::min(m_runLength, kWriteBackStep);
        if (!CopyFileBytes(m_runIn, m_runFrom, m_out, m_runTo, step)) return false;
        m_runFrom += step;
        m_runTo += step;
        m_runLength -= step;
        if (m_runTo - m_writtenBack >= kWriteBackStep) {
            ::sync_file_range(m_out, static_cast<off64_t>(m_writtenBack),
                              static_cast<off64_t>(m_runTo - m_writtenBack), SYNC_FILE_RANGE_WRITE);
            m_writtenBack = m_runTo;
        }
    }
    // No descriptor is -1, so no later entry can join the finished run.
    m_runIn = -1;
    return true;
}

bool ArchiveSplicer::Finish() try {
    // The last run is still pending at this point and has to reach the file before the directory
    // that follows it.
    if (!CopyRun()) return false;
    if (m_offset + m_central.size() > kMaxOffset) {
        errno = EFBIG;
        return false;
    }
    std::vector<uint8_t> end;
    Put32(end, kEndSignature);
    Put16(end, 0);  // this disk
    Put16(end, 0);  // the central directory's disk
    Put16(end, static_cast<uint16_t>(m_count));
    Put16(end, static_cast<uint16_t>(m_count));
    Put32(end, static_cast<uint32_t>(m_central.size()));
    Put32(end, static_cast<uint32_t>(m_offset));
    Put16(end, 0);  // no comment
    // Appended only after the directory's size went into the record, so that one Write puts out
    // both.
    m_central.insert(m_central.end(), end.begin(), end.end());
    if (!Write(m_central.data(), m_central.size())) return false;
    // Now the archive's full length, the position right behind the end record.
    m_offset += m_central.size();
    m_central.clear();
    return true;
} catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return false;
}

void HeadCopy::Close() {
    // A limit of 0 makes the thread end after its current step and joins it, so the descriptors
    // are not closed while it still uses them.
    Stop(0);
    m_started = false;
    if (m_source >= 0) ::close(m_source);
    if (m_out >= 0) ::close(m_out);
    m_source = m_out = -1;
}

// Takes over both descriptors whatever the result: a refused start closes them at once, else Close
// does, also when it returns false for a missing one or for want of a thread.
bool HeadCopy::Start(int source, int out, uint64_t length) {
    if (m_started || m_source >= 0 || m_out >= 0) {
        if (source >= 0) ::close(source);
        if (out >= 0) ::close(out);
        return false;
    }
    m_source = source;
    m_out = out;
    m_length = length;
    if (source < 0 || out < 0) return false;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (...) {
        return false;  // no thread: the splice copies everything
    }
    m_started = true;
    return true;
}

void HeadCopy::Run() {
    // The blocks are taken at once, as the splice does for what it copies.
    ::fallocate(m_out, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(m_length));
    // Small steps, so that a stop waits for little; the disk gets the bytes in larger ones.
    constexpr uint64_t kStep = 2u << 20;
    uint64_t done = 0, handed = 0;
    while (done < m_length) {
        // Read again before each step, so a limit lowered by Stop takes effect after at most one
        // step of 2 MiB.
        const uint64_t limit = std::min(m_length, m_limit.load());
        if (done >= limit) break;
        loff_t from = static_cast<loff_t>(done), to = static_cast<loff_t>(done);
        const ssize_t n = ::copy_file_range(m_source, &from, m_out, &to,
                                            static_cast<size_t>(std::min(limit - done, kStep)), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // refused or failed: the splice copies the rest itself
        done += static_cast<uint64_t>(n);
        // Stored only after the bytes are written, so the count never runs ahead of the file.
        m_copied.store(done);
        // Starts the write-back without waiting for it, which spreads the disk's work; it does not
        // make the bytes durable, and a failure changes nothing in the copy.
        if (done - handed >= kWriteBackStep) {
            ::sync_file_range(m_out, static_cast<off64_t>(handed),
                              static_cast<off64_t>(done - handed), SYNC_FILE_RANGE_WRITE);
            handed = done;
        }
    }
    if (done > handed)
        ::sync_file_range(m_out, static_cast<off64_t>(handed), static_cast<off64_t>(done - handed),
                          SYNC_FILE_RANGE_WRITE);
}

// Lowers the limit, waits for the thread and returns how many leading bytes are copied within it.
// With 6 MiB copied, Stop(5 MiB) gives 5 MiB; the output may hold more than that, which the caller
// has to overwrite. It may be called again, but a larger limit then does not raise the result.
uint64_t HeadCopy::Stop(uint64_t limit) {
    if (!m_started) return 0;
    uint64_t current = m_limit.load();
    // An atomic minimum: a failed exchange reloads current, and the loop ends once the limit is
    // low enough.
    while (limit < current && !m_limit.compare_exchange_weak(current, limit)) {
    }
    if (m_thread.joinable()) m_thread.join();
    return std::min(m_copied.load(), std::min(limit, m_limit.load()));
}

}  // namespace Orvi::Doc
