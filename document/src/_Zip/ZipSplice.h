#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvi {
class IOutputStream;
}

namespace Orvi::Doc {

// One entry of an archive's central directory as it is stored.
struct StoredEntry {
    std::string name;
    uint16_t flag = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t localOffset = 0;
    std::vector<uint8_t> central;  // the whole central header: fixed fields, name, extra, comment
};

// The entries of the archive in the file open at fd, in central-directory order, and where the
// central directory starts (no entry's bytes lie at or after it). False when the file holds no
// plain zip archive: no end record in its last 64 KiB, an archive on several disks, a central
// directory that does not lie where the end record puts it or whose records do not add up.
bool ReadStoredEntries(int fd, std::vector<StoredEntry>* entries, uint64_t* centralOffset);

// The length of an entry's bytes in its archive: local header, data and data descriptor. False
// when its local header does not agree with the central record (signature, name) or the bytes
// would reach past limit (the central directory's offset).
bool StoredEntryLength(int fd, const StoredEntry& entry, uint64_t limit, uint64_t* length);

// Copies length bytes from in at inOffset to out at outOffset: a kernel copy (copy_file_range),
// or reads and writes where the kernel refuses it. False with errno when a byte is missing.
bool CopyFileBytes(int in, uint64_t inOffset, int out, uint64_t outOffset, uint64_t length);

// Writes a zip archive whose entries are copied as stored from other archives: each entry's
// bytes unchanged, its central record rebuilt with its new offset. Archives stay below 4 GiB and
// 65,535 entries (no zip64).
class ArchiveSplicer {
public:
    // Into the file open at out from offset base (the archive's offsets count from the file's
    // start, as readers of an archive after other bytes expect); entries are kernel copies.
    explicit ArchiveSplicer(int out, uint64_t base = 0) : m_out(out), m_offset(base) {}
    // Into a stream that stands at offset base, written in order; entries are read and written.
    ArchiveSplicer(IOutputStream* stream, uint64_t base) : m_stream(stream), m_offset(base) {}

    // Appends the entry of the archive open at in (length from StoredEntryLength). errno on
    // failure (EFBIG when the archive would outgrow its fields). Into a file, entries that follow
    // each other in the same source are copied together as one run, when the next entry does not
    // continue it or at Finish: a copy error may then show at a later Append.
    bool Append(int in, const StoredEntry& entry, uint64_t length);
    // Writes the central directory and the end record (no comment).
    bool Finish();
    // Where the archive written so far ends.
    uint64_t End() const { return m_offset; }

private:
    bool Write(const uint8_t* bytes, size_t size);
    // Copies the run of entries not yet copied.
    bool CopyRun();

    int m_out = -1;
    IOutputStream* m_stream = nullptr;
    uint64_t m_offset = 0;
    uint32_t m_count = 0;
    // Where the file's write-back was last started: a file is handed to the disk in steps while
    // it is copied, so that flushing it at the end waits for little more than its tail.
    uint64_t m_writtenBack = 0;
    // The run of source bytes still to copy: from m_runFrom in m_runIn to m_runTo in the file.
    int m_runIn = -1;
    uint64_t m_runFrom = 0;
    uint64_t m_runTo = 0;
    uint64_t m_runLength = 0;
    std::vector<uint8_t> m_central;
};

}  // namespace Orvi::Doc
