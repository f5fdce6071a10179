#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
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
    // The file's first length bytes already hold those of the archive open at in, at the same
    // offsets (a HeadCopy wrote them): a run of in that starts at the same offset in both files
    // skips them.
    void SetCopiedHead(int in, uint64_t length);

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
    // The head of the file already written by a HeadCopy: the bytes of m_headIn up to
    // m_headLength, at the same offsets.
    int m_headIn = -1;
    uint64_t m_headLength = 0;
    // The run of source bytes still to copy: from m_runFrom in m_runIn to m_runTo in the file.
    int m_runIn = -1;
    uint64_t m_runFrom = 0;
    uint64_t m_runTo = 0;
    uint64_t m_runLength = 0;
    std::vector<uint8_t> m_central;
};

// Copies the start of a source archive into the file a save is about to write, on a thread of
// its own, while the save still prepares its entries: when its first entries turn out to be
// carried unchanged, their bytes are already in place. The copy goes from offset 0 of the source
// to offset 0 of the output in steps, each handed to the disk; it may run past the bytes the new
// archive shares with the source, which the splice then writes over (or cuts off). The thread
// only copies: it allocates nothing and passes no fault point.
class HeadCopy {
public:
    HeadCopy() = default;
    HeadCopy(const HeadCopy&) = delete;
    HeadCopy& operator=(const HeadCopy&) = delete;
    // Stops the copy and closes both files.
    ~HeadCopy() { Close(); }
    void Close();

    // Takes the files open at source (read) and out (write, empty) and starts copying the
    // source's first length bytes. False when no thread could start: the files are closed and
    // nothing is copied.
    bool Start(int source, int out, uint64_t length);
    bool Started() const { return m_started; }
    // Stops the copy once it has reached limit bytes (or now, when it is past them, or failed)
    // and waits for it. How many of the output's first bytes hold the source's: at most limit.
    uint64_t Stop(uint64_t limit);
    // How far the copy wrote into the output (valid after Stop).
    uint64_t Written() const { return m_copied.load(); }
    int Source() const { return m_source; }
    int Output() const { return m_out; }

private:
    void Run();

    int m_source = -1;
    int m_out = -1;
    uint64_t m_length = 0;
    bool m_started = false;
    std::atomic<uint64_t> m_limit{UINT64_MAX};
    std::atomic<uint64_t> m_copied{0};
    std::thread m_thread;
};

}  // namespace Orvi::Doc
