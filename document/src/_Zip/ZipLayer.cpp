/*
 * Gives minizip its byte I/O over SDK streams, path-named files and borrowed descriptors, and
 * writes, copies and reads single entries on top of that. The open functions fill a table of
 * callbacks that minizip then uses for its bytes. A plain entry is deflated or inflated by minizip
 * itself; an encrypted one passes through minizip raw, with zlib and PkwareCipher applied here, so
 * its CRC and size are tracked here too. Writer and reader go through Open, then Write or Read,
 * then Close, and hold a state just between a successful Open and Close, which limits each object
 * to one entry at a time.
 */
#include "_Zip/ZipLayer.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "orvi/Error.h"
#include "orvi/IInputStream.h"
#include "orvi/IOutputStream.h"

namespace Orvi::Doc {

namespace {

constexpr unsigned kIoChunk = 16384;

// ---- the stream layer: minizip's byte I/O over IInputStream / IOutputStream ----
// The stream travels as minizip's opaque pointer; open hands it back, close never closes it.

voidpf ZCALLBACK StreamOpen(voidpf opaque, const char*, int) {
    // Minizip hands this pointer back to the other callbacks as the stream argument; a null here
    // would count as a failed open.
    return opaque;
}

// Read may deliver less than asked, so the loop goes on: for size 100, reads of 60 and 40 end it
// with got at 100. An end or a failure leaves a short count, from which minizip tells that the
// read failed.
uLong ZCALLBACK InputRead(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* in = static_cast<IInputStream*>(stream);
    uLong got = 0;
    while (got < size) {
        const uLong want = size - got > INT_MAX ? INT_MAX : size - got;
        const int n = in->Read(static_cast<uint8_t*>(buffer) + got, static_cast<int>(want));
        if (n <= 0) break;
        got += static_cast<uLong>(n);
    }
    return got;
}

uLong ZCALLBACK InputWrite(voidpf, voidpf, const void*, uLong) {
    return 0;
}

long ZCALLBACK InputTell(voidpf, voidpf stream) {
    return static_cast<IInputStream*>(stream)->Tell();
}

long ZCALLBACK InputSeek(voidpf, voidpf stream, uLong offset, int origin) {
    // Seek takes an int, so an offset above 2,147,483,647 would turn negative in the cast and is
    // refused. The origin passes through unchanged, and Seek's true becomes the 0 that minizip
    // takes for success.
    if (offset > INT_MAX) return -1;
    return static_cast<IInputStream*>(stream)->Seek(static_cast<int>(offset), origin) ? 0 : -1;
}

uLong ZCALLBACK OutputRead(voidpf, voidpf, void*, uLong) {
    return 0;
}

// Returns what the stream really took; a count below size tells minizip that the write failed.
uLong ZCALLBACK OutputWrite(voidpf, voidpf stream, const void* buffer, uLong size) {
    auto* out = static_cast<IOutputStream*>(stream);
    uLong put = 0;
    while (put < size) {
        const uLong want = size - put > INT_MAX ? INT_MAX : size - put;
        // Write takes a non-const buffer but never changes it.
        const int n = out->Write(const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer)) + put,
                                 static_cast<int>(want));
        if (n <= 0) break;
        put += static_cast<uLong>(n);
    }
    return put;
}

long ZCALLBACK OutputTell(voidpf, voidpf stream) {
    return static_cast<IOutputStream*>(stream)->Tell();
}

long ZCALLBACK OutputSeek(voidpf, voidpf stream, uLong offset, int origin) {
    if (offset > INT_MAX) return -1;
    return static_cast<IOutputStream*>(stream)->Seek(static_cast<int>(offset), origin) ? 0 : -1;
}

// Reports success without touching the stream, so that closing the archive leaves it usable for
// its owner.
int ZCALLBACK StreamClose(voidpf, voidpf) {
    return 0;
}
// Every short read is an error.
int ZCALLBACK StreamError(voidpf, voidpf) {
    return 1;
}

// ---- the file layer: buffered C files named by UTF-8 paths ----

voidpf ZCALLBACK FileOpen(voidpf, const char* path, int mode) {
    const char* how = nullptr;
    // Minizip opens for reading with READ and EXISTING set (1 + 4 = 5), so this test must come
    // before the one for EXISTING, which would ask for write access. A new archive arrives as
    // READ, WRITE and CREATE (3 + 8 = 11) and ends at "wb", which empties a file already there.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ)
        how = "rb";
    else if (mode & ZLIB_FILEFUNC_MODE_EXISTING)
        how = "r+b";
    else if (mode & ZLIB_FILEFUNC_MODE_CREATE)
        how = "wb";  // 0666 before the umask
    if (!path || !how) return nullptr;
    return std::fopen(path, how);
}

uLong ZCALLBACK FileRead(voidpf, voidpf stream, void* buffer, uLong size) {
    return std::fread(buffer, 1, size, static_cast<FILE*>(stream));
}

uLong ZCALLBACK FileWrite(voidpf, voidpf stream, const void* buffer, uLong size) {
    return std::fwrite(buffer, 1, size, static_cast<FILE*>(stream));
}

long ZCALLBACK FileTell(voidpf, voidpf stream) {
    return std::ftell(static_cast<FILE*>(stream));
}

long ZCALLBACK FileSeek(voidpf, voidpf stream, uLong offset, int origin) {
    if (offset > LONG_MAX) return -1;
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                       : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                          : SEEK_SET;
    return std::fseek(static_cast<FILE*>(stream), static_cast<long>(offset), whence) == 0 ? 0 : -1;
}

// Closing flushes what is still buffered, so a full disk may show only in this result.
int ZCALLBACK FileClose(voidpf, voidpf stream) {
    return std::fclose(static_cast<FILE*>(stream));
}
int ZCALLBACK FileError(voidpf, voidpf stream) {
    return std::ferror(static_cast<FILE*>(stream));
}

// A read-only archive over a descriptor the caller keeps open: each open works on a duplicate,
// so closing the archive leaves the caller's descriptor open.
voidpf ZCALLBACK DescriptorOpen(voidpf opaque, const char*, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    // The descriptor number travels in the opaque pointer. A duplicate shares its file offset with
    // the original, so using the archive moves the caller's offset as well; other work on that
    // descriptor meanwhile needs positioned calls such as pread.
    const int fd =
        ::fcntl(static_cast<int>(reinterpret_cast<intptr_t>(opaque)), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, "rb");
    // Until fdopen succeeds nothing owns the duplicate, so it is closed by hand; afterwards
    // FileClose closes it together with the FILE.
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    // The shared offset may stand anywhere, while archive positions count from the start of the
    // file.
    std::rewind(file);
    return file;
}

// A new archive written through a descriptor the caller keeps open (from its start): the open
// works on a duplicate.
voidpf ZCALLBACK DescriptorCreate(voidpf opaque, const char*, int mode) {
    if (!(mode & ZLIB_FILEFUNC_MODE_CREATE)) return nullptr;
    const int fd =
        ::fcntl(static_cast<int>(reinterpret_cast<intptr_t>(opaque)), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    // Unlike fopen, fdopen does not truncate for "w": bytes of a longer, older file would stay
    // behind the new archive, which is why the file has to be empty beforehand.
    FILE* file = ::fdopen(fd, "w+b");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    std::rewind(file);
    return file;
}

// The order must be that of zlib_filefunc_def: open, read, write, tell, seek, close, error,
// opaque.
zlib_filefunc_def InputFunctions(IInputStream* stream) {
    return {StreamOpen, InputRead,   InputWrite,  InputTell,
            InputSeek,  StreamClose, StreamError, stream};
}

zlib_filefunc_def OutputFunctions(IOutputStream* stream) {
    return {StreamOpen, OutputRead,  OutputWrite, OutputTell,
            OutputSeek, StreamClose, StreamError, stream};
}

zlib_filefunc_def FileFunctions() {
    return {FileOpen, FileRead, FileWrite, FileTell, FileSeek, FileClose, FileError, nullptr};
}

}  // namespace

zipFile ZipOpenStream(IOutputStream* stream) {
    if (!stream) return nullptr;
    // Minizip copies the table into its handle, so a local one is enough; the stream itself must
    // live until the archive is closed.
    zlib_filefunc_def functions = OutputFunctions(stream);
    return zipOpen2("", APPEND_STATUS_CREATE, nullptr, &functions);
}

unzFile UnzOpenStream(IInputStream* stream) {
    if (!stream) return nullptr;
    zlib_filefunc_def functions = InputFunctions(stream);
    unzFile uf = unzOpen2("", &functions);
    if (!uf) return ORVI_FAIL_AS(nullptr, kFail, E_UNSUPPORTED_TYPE);
    return uf;
}

zipFile ZipOpenFile(const char* path) {
    if (!path || !*path) return nullptr;
    zlib_filefunc_def functions = FileFunctions();
    return zipOpen2(path, APPEND_STATUS_CREATE, nullptr, &functions);
}

zipFile ZipOpenDescriptor(int descriptor) {
    if (descriptor < 0) return nullptr;
    zlib_filefunc_def functions = FileFunctions();
    // Only the open differs: DescriptorCreate returns a FILE* just as FileOpen does, so the other
    // file callbacks work on it unchanged.
    functions.zopen_file = DescriptorCreate;
    functions.opaque = reinterpret_cast<voidpf>(static_cast<intptr_t>(descriptor));
    return zipOpen2("", APPEND_STATUS_CREATE, nullptr, &functions);
}

unzFile UnzOpenDescriptor(int descriptor) {
    if (descriptor < 0) return nullptr;
    zlib_filefunc_def functions = FileFunctions();
    functions.zopen_file = DescriptorOpen;
    functions.opaque = reinterpret_cast<voidpf>(static_cast<intptr_t>(descriptor));
    return unzOpen2("", &functions);
}

unzFile UnzOpenFile(const char* path) {
    if (!path || !*path) return nullptr;
    zlib_filefunc_def functions = FileFunctions();
    return unzOpen2(path, &functions);
}

// ---- writing one entry ----

struct ZipEntryWriter::State {
    zipFile zf = nullptr;
    bool encrypted = false;
    bool deflate = false;
    // Set while z holds zlib memory, so that deflateEnd runs exactly when deflateInit2 succeeded.
    bool zInit = false;
    std::unique_ptr<PkwareCipher> cipher;
    z_stream z{};
    // crcExpected went into the encryption header at Open, crc runs over the data actually
    // written, and Close compares the two.
    uint32_t crcExpected = 0;
    uint32_t crc = 0;
    // Bytes before deflating. In raw mode minizip sees just the encrypted bytes, so it must be
    // told this size at the end.
    uint64_t size = 0;
    // Work buffer of encrypted entries: the cipher changes bytes in place, and the caller's data
    // must stay as it is.
    std::vector<uint8_t> out;

    // Encrypts and writes what deflate (or a stored copy) produced.
    int Put(uint8_t* data, unsigned n) {
        // Happens when deflate keeps a small input to itself and gives out nothing yet.
        if (n == 0) return ZIP_OK;
        cipher->Encrypt(data, n);
        return zipWriteInFileInZip(zf, data, n);
    }

    // A full output buffer may hide more output, so the loop runs until a call leaves room. When
    // the output ends exactly at byte 16,384, the extra call makes no progress and returns
    // Z_BUF_ERROR, which does no harm; hence only Z_STREAM_ERROR fails. With Z_FINISH only
    // Z_STREAM_END completes the stream.
    int Deflate(int flush) {
        int ret;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            ret = ::deflate(&z, flush);
            if (ret == Z_STREAM_ERROR) return ret;
            const unsigned produced = static_cast<unsigned>(out.size()) - z.avail_out;
            const int err = Put(out.data(), produced);
            if (err != ZIP_OK) return err;
        } while (z.avail_out == 0 || (flush == Z_FINISH && ret != Z_STREAM_END));
        return ZIP_OK;
    }
};

ZipEntryWriter::ZipEntryWriter() = default;

// Frees zlib's memory when an entry was not closed. The archive is not touched, so the entry stays
// open in it.
ZipEntryWriter::~ZipEntryWriter() {
    if (m_state && m_state->zInit) deflateEnd(&m_state->z);
}

int ZipEntryWriter::Open(zipFile zf, const char* name, uint32_t dosTime, bool deflate,
                         const char* password, uint32_t crc) {
    if (!zf || !name || m_state) return ZIP_PARAMERROR;
    std::unique_ptr<State> s(new (std::nothrow) State);
    if (!s) return ZIP_INTERNALERROR;
    s->zf = zf;
    s->encrypted = password != nullptr;  // an empty password encrypts too
    s->deflate = deflate;
    s->crcExpected = crc;

    zip_fileinfo info{};
    info.dosDate = dosTime;
    const int method = deflate ? Z_DEFLATED : 0;
    const int level = deflate ? 1 : 0;
    // Encrypted entries go in raw mode: minizip writes the headers and our bytes as they are.
    const uLong flags = kFlagUtf8 | (s->encrypted ? kFlagEncrypted : 0);
    // The negative window size gives a bare deflate stream without zlib's own header, as zip
    // entries hold it; deflateInit2 below must ask for the same. The password argument stays null
    // even for an encrypted entry, else minizip would encrypt as well.
    int err = zipOpenNewFileInZip4(zf, name, &info, nullptr, 0, nullptr, 0, nullptr, method, level,
                                   s->encrypted ? 1 : 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr,
                                   0, 0, flags);
    if (err != ZIP_OK) return err;
    if (s->encrypted) {
        s->cipher.reset(new (std::nothrow) PkwareCipher(password));
        try {
            s->out.resize(kIoChunk);
        } catch (const std::bad_alloc&) {
            return ZIP_INTERNALERROR;
        }
        uint8_t header[PkwareCipher::kHeaderSize];
        // The header must go out before the data and through the same cipher: the reader decrypts
        // it first, and the keys for the data depend on those bytes.
        if (!s->cipher || !s->cipher->MakeHeader(crc, header)) return ZIP_INTERNALERROR;
        err = zipWriteInFileInZip(zf, header, sizeof header);
        if (err != ZIP_OK) return err;
        if (deflate) {
            if (deflateInit2(&s->z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                return ZIP_INTERNALERROR;
            s->zInit = true;
        }
    }
    // Set last, so after a failed Open the writer has no state, and Write and Close return
    // ZIP_PARAMERROR.
    m_state = std::move(s);
    return ZIP_OK;
}

int ZipEntryWriter::Write(const void* data, unsigned size) {
    if (!m_state) return ZIP_PARAMERROR;
    State& s = *m_state;
    if (size == 0) return ZIP_OK;
    // Zip defines the CRC over the data before compression and encryption.
    s.crc = static_cast<uint32_t>(crc32(s.crc, static_cast<const Bytef*>(data), size));
    s.size += size;
    if (!s.encrypted) return zipWriteInFileInZip(s.zf, data, size);
    if (s.deflate) {
        // The input is only lent: Deflate returns success after all of it is consumed, so the
        // caller may reuse its buffer after Write.
        s.z.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(data));
        s.z.avail_in = size;
        return s.Deflate(Z_NO_FLUSH);
    }
    // Stored data is copied in pieces and encrypted in the copy: 40,000 bytes go out as 16,384,
    // 16,384 and 7,232.
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const unsigned n = size < s.out.size() ? size : static_cast<unsigned>(s.out.size());
        std::memcpy(s.out.data(), bytes, n);
        const int err = s.Put(s.out.data(), n);
        if (err != ZIP_OK) return err;
        bytes += n;
        size -= n;
    }
    return ZIP_OK;
}

int ZipEntryWriter::Close() {
    if (!m_state) return ZIP_PARAMERROR;
    std::unique_ptr<State> s = std::move(m_state);
    // Minizip has tallied a plain entry's CRC and sizes itself; the CRC given to Open plays no
    // part here.
    if (!s->encrypted) return zipCloseFileInZip(s->zf);
    int err = ZIP_OK;
    if (s->deflate) {
        s->z.next_in = nullptr;
        s->z.avail_in = 0;
        // Brings out what deflate still holds. An entry without data also gets its 2-byte empty
        // stream here, so it takes 12 + 2 = 14 bytes with the encryption header.
        err = s->Deflate(Z_FINISH);
        deflateEnd(&s->z);
        s->zInit = false;
    }
    // The entry is closed even when the last deflate failed, so that none stays open in the
    // archive; the earlier error is still the one returned.
    const int closed = zipCloseFileInZipRaw(s->zf, static_cast<uLong>(s->size), s->crc);
    if (err != ZIP_OK) return err;
    if (closed != ZIP_OK) return closed;
    // The header announced another CRC: the entry would read as a wrong password.
    return s->crc == s->crcExpected ? ZIP_OK : UNZ_CRCERROR;
}

// ---- copying one entry ----

bool CanCopyRawEntry(unzFile source, bool encrypted) {
    unz_file_info info;
    if (!source ||
        unzGetCurrentFileInfo(source, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    const bool isEncrypted = (info.flag & kFlagEncrypted) != 0;
    if (isEncrypted != encrypted) return false;
    // A plain entry may have the descriptor flag: its copy gets CRC and sizes in its own headers
    // and loses the flag.
    if (isEncrypted && (info.flag & kFlagDataDescriptor)) return false;
    return info.compression_method == 0 || info.compression_method == Z_DEFLATED;
}

int CopyRawEntry(unzFile source, zipFile zf) {
    if (!source || !zf) return ZIP_PARAMERROR;
    unz_file_info info;
    char name[1025];
    int err = unzGetCurrentFileInfo(source, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    if (err != UNZ_OK) return err;
    // Minizip cuts a name that does not fit. 1,024 bytes fit with the terminator; 1,025 are
    // refused, as the copy would get a shortened name.
    if (info.size_filename >= sizeof name) return ZIP_BADZIPFILE;
    // Passing the entry's own encryption state leaves just the method and the descriptor flag to
    // be tested.
    if (!CanCopyRawEntry(source, (info.flag & kFlagEncrypted) != 0)) return ZIP_BADZIPFILE;

    std::vector<uint8_t> buffer;
    try {
        buffer.resize(kIoChunk);
    } catch (const std::bad_alloc&) {
        return ZIP_INTERNALERROR;
    }
    int method = 0, level = 0;
    // The last argument opens the entry raw: reads return the stored bytes, still compressed and
    // encrypted, so no password is needed.
    err = unzOpenCurrentFile2(source, &method, &level, 1);
    if (err != UNZ_OK) return err;
    zip_fileinfo zi{};
    zi.dosDate = info.dosDate;
    zi.internal_fa = info.internal_fa;
    // The descriptor flag is dropped because the copy's headers hold the final values. The deflate
    // bits come from the level below: an entry made at level 1 reports 1 and gets the same bits
    // again.
    const uLong flags = info.flag & (kFlagEncrypted | kFlagUtf8);
    // The level only chooses the flag bits 1 and 2 that describe the deflate effort.
    const int writeLevel = method == Z_DEFLATED ? (level > 0 ? level : Z_DEFAULT_COMPRESSION) : 0;
    err = zipOpenNewFileInZip4(zf, name, &zi, nullptr, 0, nullptr, 0, nullptr, method, writeLevel,
                               1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, flags);
    if (err != ZIP_OK) {
        unzCloseCurrentFile(source);
        return err;
    }
    uLong copied = 0;
    for (;;) {
        const int n = unzReadCurrentFile(source, buffer.data(), kIoChunk);
        if (n < 0) {
            err = n;
            break;
        }
        if (n == 0) break;
        copied += static_cast<uLong>(n);
        err = zipWriteInFileInZip(zf, buffer.data(), static_cast<unsigned>(n));
        if (err != ZIP_OK) break;
    }
    unzCloseCurrentFile(source);
    // Data that ends before its declared size would give an entry no reader accepts.
    if (err == ZIP_OK && copied != info.compressed_size) err = kZipDataError;
    if (err != ZIP_OK) return err;
    // Minizip saw only compressed bytes, so the original size and CRC are taken from the source's
    // directory.
    return zipCloseFileInZipRaw(zf, info.uncompressed_size, info.crc);
}

// ---- reading one entry ----

struct ZipEntryReader::State {
    unzFile uf = nullptr;
    bool own = false;  // decrypted and inflated here
    bool deflate = false;
    bool zInit = false;
    bool finished = false;  // all data produced
    // A wrong password passes a one-byte check about once in 256 tries and a two-byte check about
    // once in 65,536, so bad data after the weaker one points to the password.
    bool strongCheck = false;
    std::unique_ptr<PkwareCipher> cipher;
    z_stream z{};
    uint32_t crcExpected = 0;
    uint32_t crc = 0;
    uint64_t sizeExpected = 0;
    uint64_t produced = 0;
    // Encrypted input, decrypted in place for inflate. z.next_in points into it between reads, so
    // it must not be resized while the entry is open.
    std::vector<uint8_t> in;

    // A data failure after the password check: damage when the check was strong (two bytes),
    // else most likely a wrong password.
    int DataError() const { return strongCheck ? kZipDataError : kZipBadPassword; }

    int Account(const uint8_t* data, unsigned n) {
        produced += n;
        // Tested on each read, so data that grows past its declared size stops at once and not at
        // Close.
        if (produced > sizeExpected) return DataError();
        crc = static_cast<uint32_t>(crc32(crc, data, n));
        return static_cast<int>(n);
    }
};

ZipEntryReader::ZipEntryReader() = default;

// Closes the entry inside minizip too, so the reader must be closed or destroyed before the
// archive is.
ZipEntryReader::~ZipEntryReader() {
    if (m_state) Close();
}

int ZipEntryReader::Open(unzFile uf, const char* password) {
    if (!uf || m_state) return UNZ_PARAMERROR;
    unz_file_info info;
    int err = unzGetCurrentFileInfo(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (err != UNZ_OK) return err;
    std::unique_ptr<State> s(new (std::nothrow) State);
    if (!s) return UNZ_INTERNALERROR;
    s->uf = uf;
    s->sizeExpected = info.uncompressed_size;
    const bool encrypted = (info.flag & kFlagEncrypted) != 0;
    if (!encrypted) {
        // A password for an entry that has none is a wrong password, as is no password for an
        // entry that has one.
        if (password) return kZipBadPassword;
        err = unzOpenCurrentFile(uf);
        if (err != UNZ_OK) return err;
        m_state = std::move(s);
        return UNZ_OK;
    }
    if (!password) return kZipBadPassword;
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        return UNZ_BADZIPFILE;
    // The compressed size includes the 12 bytes of the encryption header.
    if (info.compressed_size < PkwareCipher::kHeaderSize) return UNZ_BADZIPFILE;

    int method = 0, level = 0;
    err = unzOpenCurrentFile2(uf, &method, &level, 1);
    if (err != UNZ_OK) return err;
    s->own = true;
    s->deflate = info.compression_method == Z_DEFLATED;
    s->crcExpected = static_cast<uint32_t>(info.crc);
    s->sizeExpected = info.uncompressed_size;
    s->cipher.reset(new (std::nothrow) PkwareCipher(password));
    try {
        s->in.resize(8192);
    } catch (const std::bad_alloc&) {
        s->cipher.reset();
    }
    // From here until m_state is set, each failure must close the entry itself, as the destructor
    // finds no state to close.
    if (!s->cipher) {
        unzCloseCurrentFile(uf);
        return UNZ_INTERNALERROR;
    }
    uint8_t header[PkwareCipher::kHeaderSize];
    if (unzReadCurrentFile(uf, header, sizeof header) != static_cast<int>(sizeof header)) {
        unzCloseCurrentFile(uf);
        return UNZ_INTERNALERROR;
    }
    // Decrypting also moves the cipher's keys past the header; without this step the data would
    // come out wrong.
    s->cipher->Decrypt(header, sizeof header);
    // The last header byte checks the password: the CRC's high byte, or the time's high byte
    // when the sizes follow the data in a data descriptor. Writers that also put the next byte
    // of the same value in the 11th byte (as we do) give a two-byte check.
    const bool descriptor = (info.flag & kFlagDataDescriptor) != 0;
    const uint32_t time = static_cast<uint32_t>(info.dosDate & 0xFFFF);
    // With CRC 0x12345678 the last byte must be 0x12, and 0x34 before it makes the check strong.
    // With a descriptor and time 0x6B20 they are 0x6B and 0x20.
    const uint8_t check = descriptor ? uint8_t(time >> 8) : uint8_t(info.crc >> 24);
    const uint8_t check2 = descriptor ? uint8_t(time) : uint8_t(info.crc >> 16);
    if (header[11] != check) {
        unzCloseCurrentFile(uf);
        return kZipBadPassword;
    }
    s->strongCheck = header[10] == check2;
    if (s->deflate) {
        if (inflateInit2(&s->z, -MAX_WBITS) != Z_OK) {
            unzCloseCurrentFile(uf);
            return UNZ_INTERNALERROR;
        }
        s->zInit = true;
    }
    m_state = std::move(s);
    return UNZ_OK;
}

int ZipEntryReader::Read(void* buffer, unsigned size) {
    if (!m_state || !buffer) return UNZ_PARAMERROR;
    State& s = *m_state;
    if (!s.own) {
        // minizip checks the CRC only of an entry read to its declared size: one whose data ends
        // before that (a stored entry cut short, a deflate stream that ends early) would read as
        // complete. Its length is checked here.
        const int n = unzReadCurrentFile(s.uf, buffer, size);
        if (n < 0) return n;
        if (n == 0) return s.produced == s.sizeExpected ? 0 : kZipDataError;
        s.produced += static_cast<unsigned>(n);
        return s.produced <= s.sizeExpected ? n : kZipDataError;
    }
    if (size == 0 || s.finished) return 0;
    auto* out = static_cast<uint8_t*>(buffer);

    if (!s.deflate) {
        const int n = unzReadCurrentFile(s.uf, out, size);
        if (n < 0) return n;
        if (n == 0) {
            // The length is not compared here; Close does that once finished is set.
            s.finished = true;
            return 0;
        }
        s.cipher->Decrypt(out, static_cast<size_t>(n));
        return s.Account(out, static_cast<unsigned>(n));
    }

    s.z.next_out = out;
    s.z.avail_out = size;
    // Repeats until at least one byte comes out, because 0 means the end to the caller. Input that
    // is left over waits in z for the next Read.
    while (s.z.avail_out == size) {
        if (s.z.avail_in == 0) {
            const int n = unzReadCurrentFile(s.uf, s.in.data(), static_cast<unsigned>(s.in.size()));
            if (n < 0) return n;
            if (n == 0) return s.DataError();  // the data ended inside the deflate stream
            s.cipher->Decrypt(s.in.data(), static_cast<size_t>(n));
            s.z.next_in = s.in.data();
            s.z.avail_in = static_cast<uInt>(n);
        }
        const int ret = inflate(&s.z, Z_NO_FLUSH);
        if (ret == Z_STREAM_END) {
            s.finished = true;
            break;
        }
        // Z_BUF_ERROR with no input left only says that inflate needs more, which the next turn
        // fetches.
        if (ret != Z_OK && !(ret == Z_BUF_ERROR && s.z.avail_in == 0)) return s.DataError();
    }
    return s.Account(out, size - s.z.avail_out);
}

int ZipEntryReader::Close() {
    if (!m_state) return UNZ_PARAMERROR;
    std::unique_ptr<State> s = std::move(m_state);
    if (!s->own) return unzCloseCurrentFile(s->uf);
    if (s->zInit) inflateEnd(&s->z);
    const int closed = unzCloseCurrentFile(s->uf);
    if (closed != UNZ_OK) return closed;
    // Minizip checks no CRC in raw mode, so it happens here, and only once the end was met: a
    // caller has to read until 0 to have the data verified. The size test also catches stored data
    // that ended early.
    if (s->finished && (s->crc != s->crcExpected || s->produced != s->sizeExpected))
        return s->strongCheck ? UNZ_CRCERROR : kZipBadPassword;
    return UNZ_OK;
}

}  // namespace Orvi::Doc
