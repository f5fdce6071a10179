#pragma once

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>

#include "_Common/DocLog.h"
#include "_Zip/PkwareCipher.h"

namespace Orvi {
class IInputStream;
class IOutputStream;
}  // namespace Orvi

namespace Orvi::Doc {

// Results of the zip layer besides minizip's own (0, -1, -102 .. -105).
inline constexpr int kZipBadPassword = -106;  // the password does not open the entry
inline constexpr int kZipDataError = -3;      // entry data that does not inflate (Z_DATA_ERROR)

// General-purpose flag bits of the note archive.
inline constexpr uint32_t kFlagEncrypted = 0x1;
inline constexpr uint32_t kFlagDataDescriptor = 0x8;
inline constexpr uint32_t kFlagUtf8 = 0x800;

// Archives over the SDK streams: the stream is borrowed, never closed here. A writing stream must
// allow seeking back and replacing bytes (each local header is patched when its entry ends).
zipFile ZipOpenStream(IOutputStream* stream);
// Sets E_UNSUPPORTED_TYPE when the stream holds no readable archive (null stream: no code).
unzFile UnzOpenStream(IInputStream* stream);

// Archives in files named by a UTF-8 path: a new file (replacing any), or an existing one.
zipFile ZipOpenFile(const char* path);
unzFile UnzOpenFile(const char* path);
// A new archive written from the start of an empty file open at descriptor, which stays the
// caller's.
zipFile ZipOpenDescriptor(int descriptor);
// An archive read through a descriptor that stays the caller's (its file offset is used).
unzFile UnzOpenDescriptor(int descriptor);

// Writes one entry: names are UTF-8 (flag 0x800); deflate gives method 8 at level 1, else
// stored; a password (UTF-8; null for none, an empty one counts) encrypts the entry with the
// traditional cipher, which needs the CRC-32 of the data before the data (it goes into the
// encryption header). Encrypted entries are written in minizip's raw mode: deflated and
// encrypted here.
class ZipEntryWriter {
public:
    ZipEntryWriter();
    ~ZipEntryWriter();
    ZipEntryWriter(const ZipEntryWriter&) = delete;
    ZipEntryWriter& operator=(const ZipEntryWriter&) = delete;

    // 0, or a negative minizip or zlib code.
    int Open(zipFile zf, const char* name, uint32_t dosTime, bool deflate, const char* password,
             uint32_t crc);
    int Write(const void* data, unsigned size);
    // Finishes the entry; an encrypted entry whose data did not have the CRC given to Open fails
    // with UNZ_CRCERROR (its header would not match).
    int Close();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Copies the current entry of source into zf as it is stored: compressed bytes (with the
// encryption header of an encrypted entry), CRC, sizes, method, time and encryption. The entry
// must be one CanCopyRawEntry accepts. Returns 0 or a negative minizip code; a failure after the
// new entry was opened leaves it open (closing the archive ends it).
int CopyRawEntry(unzFile source, zipFile zf);
// Whether the current entry of source can be copied as it is and is encrypted exactly when
// encrypted is set: stored or deflated, and for an encrypted entry a check byte taken from the
// CRC (an entry with flag 0x8 takes it from its time, which a copy would not keep).
bool CanCopyRawEntry(unzFile source, bool encrypted);

// Reads the current entry of an archive: plain entries through minizip, encrypted ones in raw
// mode, decrypted and inflated here, with the CRC checked at the end.
class ZipEntryReader {
public:
    ZipEntryReader();
    ~ZipEntryReader();
    ZipEntryReader(const ZipEntryReader&) = delete;
    ZipEntryReader& operator=(const ZipEntryReader&) = delete;

    // 0; kZipBadPassword when a password is needed and missing or wrong, or given for an entry
    // that is not encrypted; UNZ_INTERNALERROR when the encryption header cannot be read; other
    // minizip codes.
    int Open(unzFile uf, const char* password);
    // Bytes read, 0 at the end, < 0 on failure (kZipBadPassword when the data shows the password
    // was wrong after all; kZipDataError when the data ends before the size the entry declares).
    int Read(void* buffer, unsigned size);
    // 0, UNZ_CRCERROR when the whole entry was read and its CRC differs (kZipBadPassword instead
    // when the password check was weak), or a failure code.
    int Close();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace Orvi::Doc
