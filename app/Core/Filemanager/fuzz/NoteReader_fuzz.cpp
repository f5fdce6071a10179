// Note files through the library core's reader and the row operations that read notes: the
// reader with and without a password, a Files record filled from the note, and the row refresh
// of the note in a scratch library database.
//
// The first byte chooses what the rest is: 0 a whole note file; 1 the file of the first page and
// 2 the "note.note" header, each put into an otherwise sound note (written by the document
// library at start) in place of the original entry. After every read the document cache holds
// no folder of the note: a read that succeeded and left one is a fault.

#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "NoteReader/NoteDocReader.h"
#include "NoteRows/NoteRows.h"
#include "RowRefresh/RowRefresh.h"
#include "SdkText/SdkText.h"
#include "orvi/ByteReader.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

namespace fs = std::filesystem;

// Zip signatures as little-endian numbers: 0x04034b50 lies in the file as the bytes 50 4B 03 04,
// which begin with "PK".
constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndRecord = 0x06054b50;
// The fixed part of the end record, without its comment: a 4-byte signature, four 2-byte fields,
// two 4-byte fields and the 2-byte comment length.
constexpr size_t kEndRecordSize = 22;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;

// One file of the archive. The bytes are the plain contents: ReadArchive inflates them where
// needed and WriteArchive stores them as they are.
struct Entry {
    std::string name;
    std::string bytes;
};

// Ends the process by a signal, which the fuzzer records as a crash of the current input. Failures
// of the setup and broken rules of the reader both end here.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "NoteReader_fuzz: %s\n", what);
    std::abort();
}

// A file that cannot be opened gives the same empty string as an empty file; ReadArchive then
// stops on it for want of an end record.
std::string ReadAll(const std::string& path) {
    std::string bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

// Opening with "wb" cuts the file to zero first, so a short note keeps no tail of a longer one
// written before it. Empty contents are allowed and leave an empty file.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) Fail("cannot write the note file");
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        Fail("cannot write the note file");
    std::fclose(f);
}

// Little-endian fields of the zip records.
void Put(std::string& out, uint32_t value, int bytes) {
    // The lowest byte goes first, so 33 in two bytes becomes 21 00 in hex. Bits above the given
    // width are dropped, so a value has to fit its field.
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Unpacks one entry in a single call. The expected size comes from the central directory and sizes
// the output exactly, so both a short and an overlong stream fail.
std::string Inflate(const uint8_t* data, size_t size, size_t expected) {
    std::string out(expected, '\0');
    z_stream z{};
    // Negative window bits select raw deflate data, as zip entries carry no zlib header or
    // checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) Fail("inflateInit2");
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (rc != Z_STREAM_END || z.total_out != expected) Fail("cannot inflate an entry");
    return out;
}

// The entries of a note archive the document library wrote, and the end tag after its end
// record.
void ReadArchive(const std::string& bytes, std::vector<Entry>& entries, std::string& endTag) {
    // The search runs from the back because the data of an entry may hold the same four bytes. It
    // relies on the end tag not holding them.
    const size_t at = bytes.rfind(std::string("PK\x05\x06", 4));
    if (at == std::string::npos || bytes.size() - at < kEndRecordSize) Fail("no end record");
    Orvi::ByteReader end(bytes.data() + at, bytes.size() - at);
    uint32_t signature = 0, directorySize = 0, directoryOffset = 0;
    uint16_t disk = 0, diskStart = 0, here = 0, count = 0, commentSize = 0;
    // The fields must be read in file order, even those not used later, because each read moves
    // the reader on to the next.
    if (!end.u32(signature) || !end.u16(disk) || !end.u16(diskStart) || !end.u16(here) ||
        !end.u16(count) || !end.u32(directorySize) || !end.u32(directoryOffset) ||
        !end.u16(commentSize))
        Fail("short end record");
    // Whatever follows the end record and its comment is the end tag, kept byte for byte for
    // WriteArchive.
    endTag = bytes.substr(at + kEndRecordSize + commentSize);
    Orvi::ByteReader central(bytes.data(), bytes.size());
    if (!central.seek(directoryOffset)) Fail("bad directory offset");
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t sig = 0, crc = 0, packed = 0, size = 0, attributes = 0, offset = 0;
        uint16_t made = 0, need = 0, flags = 0, method = 0, time = 0, date = 0, nameSize = 0,
                 extraSize = 0, noteSize = 0, diskNumber = 0, internal = 0;
        std::string name;
        if (!central.u32(sig) || sig != kCentralHeader || !central.u16(made) ||
            !central.u16(need) || !central.u16(flags) || !central.u16(method) ||
            !central.u16(time) || !central.u16(date) || !central.u32(crc) || !central.u32(packed) ||
            !central.u32(size) || !central.u16(nameSize) || !central.u16(extraSize) ||
            !central.u16(noteSize) || !central.u16(diskNumber) || !central.u16(internal) ||
            !central.u32(attributes) || !central.u32(offset))
            Fail("bad central header");
        name.resize(nameSize);
        if (!central.bytes(name.data(), nameSize) || !central.skip(extraSize + noteSize))
            Fail("bad central name");
        // A second reader follows the offset to the local header, so the first keeps its place in
        // the directory.
        Orvi::ByteReader local(bytes.data(), bytes.size());
        uint32_t localSig = 0;
        uint16_t localNameSize = 0, localExtraSize = 0;
        const uint8_t* data = nullptr;
        // After the signature, 22 bytes lead to offset 26, where the name length stands. The name
        // and extra lengths are read again here because the local extra field may differ from the
        // central one. The packed size comes from the directory, as a local header may leave it
        // zero.
        if (!local.seek(offset) || !local.u32(localSig) || localSig != kLocalHeader ||
            !local.skip(22) || !local.u16(localNameSize) || !local.u16(localExtraSize) ||
            !local.skip(size_t{localNameSize} + localExtraSize) || !local.view(data, packed))
            Fail("bad local header");
        Entry& entry = entries.emplace_back();
        entry.name = name;
        if (method == kStored)
            entry.bytes.assign(reinterpret_cast<const char*>(data), packed);
        else if (method == kDeflated)
            entry.bytes = Inflate(data, packed, size);
        else
            Fail("unknown method");
    }
}

// A zip of stored entries with the end tag after its end record, as a note file.
std::string WriteArchive(const std::vector<Entry>& entries, const std::string& endTag) {
    // The local records and the directory grow side by side in one pass, and the directory is
    // appended once all the offsets are known.
    std::string out, directory;
    for (const Entry& entry : entries) {
        // The checksum is taken from the replaced bytes, so a payload is not turned away for a
        // wrong CRC before its contents are parsed.
        const uint32_t crc =
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.bytes.data()),
                                        static_cast<uInt>(entry.bytes.size())));
        const uint32_t size = static_cast<uint32_t>(entry.bytes.size());
        // Taken before the local header is written, since the directory must point at its
        // signature. A first entry named "note.note" with 100 bytes takes 30 + 9 + 100, so the
        // second starts at 139.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        Put(out, kLocalHeader, 4);
        Put(out, 20, 2);            // version needed
        Put(out, 0, 2);             // flags
        Put(out, kStored, 2);       // method
        Put(out, 0, 2);             // time
        Put(out, (1 << 5) | 1, 2);  // 1 January 1980
        Put(out, crc, 4);
        // The packed and the plain size are equal, as stored entries are not compressed.
        Put(out, size, 4);
        Put(out, size, 4);
        Put(out, static_cast<uint32_t>(entry.name.size()), 2);
        Put(out, 0, 2);
        out += entry.name;
        out += entry.bytes;
        Put(directory, kCentralHeader, 4);
        Put(directory, 20, 2);
        Put(directory, 20, 2);
        Put(directory, 0, 2);
        Put(directory, kStored, 2);
        Put(directory, 0, 2);
        Put(directory, (1 << 5) | 1, 2);
        Put(directory, crc, 4);
        Put(directory, size, 4);
        Put(directory, size, 4);
        Put(directory, static_cast<uint32_t>(entry.name.size()), 2);
        Put(directory, 0, 2);  // extra
        Put(directory, 0, 2);  // comment
        Put(directory, 0, 2);  // disk
        Put(directory, 0, 2);  // internal attributes
        Put(directory, 0, 4);  // external attributes
        Put(directory, offset, 4);
        directory += entry.name;
    }
    // Must be read before the directory is appended, while the size of the output is still the
    // directory's start.
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    out += directory;
    Put(out, kEndRecord, 4);
    Put(out, 0, 2);
    Put(out, 0, 2);
    Put(out, static_cast<uint32_t>(entries.size()), 2);
    Put(out, static_cast<uint32_t>(entries.size()), 2);
    Put(out, static_cast<uint32_t>(directory.size()), 4);
    Put(out, directoryOffset, 4);
    // The comment length stays zero although the end tag follows: the tag lies outside the zip's
    // own records, and ReadArchive finds it 22 bytes after the signature.
    Put(out, 0, 2);
    return out + endTag;
}

// A scratch library: program places, database, SDK cache, and a sound note whose entries the
// inputs replace.
struct Scratch {
    std::string folder, cache, notes, note;
    // The sound note's entries, left unchanged after the constructor; each input that replaces one
    // works on a copy.
    std::vector<Entry> entries;
    std::string endTag;
    // Indexes into the entries of the first page file and of the header.
    size_t pageEntry = 0, headerEntry = 0;

    // The program paths, the database path and the SDK cache must be set before the sound note is
    // made, because making it already uses the document library and the reader.
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "kavel-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) Fail("mkdtemp");
        folder = pattern;
        cache = folder + "/cache";
        notes = folder + "/Data";
        note = notes + "/note.kvx";
        ProgramPaths paths;
        paths.dataRoot = notes;
        paths.trashFolder = folder + "/Trash";
        paths.scribletFolder = notes + "/Scriblet";
        paths.thumbnailCache = folder + "/thumbs";
        paths.cacheFolder = cache;
        for (const std::string& f : {cache, notes, paths.trashFolder, paths.thumbnailCache})
            fs::create_directories(f);
        setProgramPaths(paths);
        DbManager::setDatabasePath(folder + "/Kavel.db");
        Orvi::System::SetSDKCacheDirectoryPath((cache + "/OrviSDK30").c_str());
        Orvi::System::SetScreenSize(1080, 1920);
        MakeSoundNote();
    }
    // The thread's database connection has gone with the thread's objects by now.
    ~Scratch() {
        // The error code forms keep a failed removal from throwing out of the destructor, which
        // would end the process.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // Saves a note of two pages, takes it apart, finds the two entries to replace and proves that
    // the rebuilt archive still reads. A later failure to read therefore comes from the payload
    // and not from the rebuilding.
    void MakeSoundNote() {
        const std::string path = folder + "/sound.kvx";
        {
            // The inner scope destroys the document before its file is read back.
            Orvi::NoteDoc doc;
            if (!doc.Construct(SdkText(cache).get(), Orvi::ORIENTATION_PORTRAIT, 1080, 1920))
                Fail("cannot make a note");
            for (int i = 0; i < 2; ++i) {
                Orvi::PageDoc* page = doc.AppendPage();
                if (!page || !page->AddTag(SdkText("tag").get())) Fail("cannot add a page");
                auto* box = static_cast<Orvi::ObjectTextBox*>(
                    Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX));
                if (!box || !box->SetText(SdkText("text").get()) || !page->AppendObject(box))
                    Fail("cannot add a text box");
            }
            if (!doc.Save(SdkText(path).get()) || !doc.Close(true)) Fail("cannot save the note");
        }
        ReadArchive(ReadAll(path), entries, endTag);
        bool page = false, header = false;
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::string& name = entries[i].name;
            // The first name in archive order that ends in ".page" is taken; the length test keeps
            // the compare in range and passes over a bare ".page".
            if (!page && name.size() > 5 && name.compare(name.size() - 5, 5, ".page") == 0) {
                pageEntry = i;
                page = true;
            }
            if (name == "note.note") {
                headerEntry = i;
                header = true;
            }
        }
        // The flags are needed because an index of 0 may mean the first entry as well as nothing
        // found.
        if (!page || !header) Fail("the sound note lacks a page or its header");
        // The rewritten archive reads as the original does.
        WriteAll(note, WriteArchive(entries, endTag));
        // The text of the second page is checked too, so the test covers page contents and not
        // just the page count.
        NoteContent content;
        if (!NoteDocReader().read(note, nullptr, content) || content.pages.size() != 2 ||
            content.pages[1].texts != std::vector<std::string>{"text"})
            Fail("the rewritten sound note does not read");
    }

    // Note folders left in the document cache.
    bool CacheHoldsNoteFolders() const {
        // With the error code, a missing folder gives an empty range and so false. That is a
        // normal case, since ClearCache removes this folder along with the rest.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(cache + "/OrviSDK30", ec)) {
            (void)entry;
            return true;
        }
        return false;
    }
    // Empties the cache folder but leaves the folder itself in place.
    void ClearCache() const {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(cache, ec)) fs::remove_all(entry, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made at the first input and kept until the process ends, so the sound note is built once.
    // The database is shared too: rows from earlier inputs may still be there.
    static Scratch scratch;
    if (size == 0) return 0;
    // An input of one byte gives an empty payload, that is an empty note, page or header.
    const std::string payload(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The remainder gives all byte values a meaning: 4 replaces the first page as 1 does, and 5
    // the header as 2 does.
    switch (data[0] % 3) {
        case 0:
            WriteAll(scratch.note, payload);
            break;
        default: {
            // A copy, so that the replacement does not carry over into the next input.
            std::vector<Entry> entries = scratch.entries;
            entries[data[0] % 3 == 1 ? scratch.pageEntry : scratch.headerEntry].bytes = payload;
            WriteAll(scratch.note, WriteArchive(entries, scratch.endTag));
            break;
        }
    }
    // Cleared before the read, so that a folder found afterwards was left by this read and not by
    // an earlier one.
    scratch.ClearCache();

    NoteDocReader reader;
    NoteContent content;
    const bool read = reader.read(scratch.note, nullptr, content);
    // Only a successful read is held to this rule; leftovers of a failed one are cleared at the
    // end.
    if (read && scratch.CacheHoldsNoteFolders()) Fail("a read left its cache folder");
    if (!read && !content.pages.empty()) Fail("a failed read gave pages");
    if (read && content.pages.size() != static_cast<size_t>(content.pageCount))
        Fail("the page count differs from the pages");
    const std::string password = "pw";
    // The result is not checked, as the password may or may not suit the note; this read only has
    // to end without a crash.
    reader.read(scratch.note, &password, content);

    FileRecord record;
    // Both calls open the note file again by its path, so they meet the same bytes as the reader
    // did.
    NoteRows::fillFileRecordFromNote(scratch.note, record);
    RowRefresh::refreshFileRecord(scratch.note);
    scratch.ClearCache();
    return 0;
}
