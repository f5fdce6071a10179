// Recognising a legacy memo file by the EKT trailer at its end, and the two light readers of
// the application name and version in its data block.
#include "_KOLVFile/KOLVFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "_Common/Common.h"
#include "_Common/LogText.h"
#include "orvi/ByteReader.h"
#include "orvi/File.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

// Listed byte by byte so that no closing zero is added: the size is exactly the number of bytes
// read and compared.
constexpr uint8_t kStartMarker[Kolv::kStartMarkerSize] = {'E', 'K', 'T', 0xEE, 'V', 'E', 'L', 'M',
                                                          'O', 'R', 'A', ' ',  'E', 'K', 'T'};
// Follows the 4-byte data length in the trailer, which is why the checks compare it from trailer +
// 4.
constexpr uint8_t kEndMarker[12] = {'E', 'K', 'T', 0xFF, 0xFF, 'V', 'e', 'l', 'm', 'o', 'r', 'a'};

// The header bytes the application-name readers take (from block start + 15).
constexpr int kHeaderReadSize = 63;

// Reads of a memo file: a read that stops at the end of the file counts as done, with the
// bytes not there left zero; a position outside the file is refused.
class MemoReader {
public:
    // The file may still be unopened here, so its size is taken separately by Measure. The reader
    // only borrows the pointer; the File must outlive it.
    explicit MemoReader(File* file) : m_file(file) {}
    // Takes the size of the file, once it is open.
    void Measure() {
        // If the seek fails, m_size stays -1 and SeekTo then refuses every position. The file is
        // left at its end, so a SeekTo must come before the first Read.
        if (m_file->Seek(0, SEEK_END) == 0) m_size = m_file->Tell();
    }
    bool SeekTo(long long pos) {
        // The end itself is a valid position: a Read from there succeeds and gives zeros.
        if (m_size < 0 || pos < 0 || pos > m_size) return false;
        if (m_file->Seek(static_cast<long>(pos), SEEK_SET) != 0) return false;
        m_pos = pos;
        return true;
    }
    // Counts from m_pos, not from the file's own position, so it is right only after a SeekTo
    // through this reader.
    bool Skip(long long count) { return SeekTo(m_pos + count); }
    bool Read(void* buffer, size_t n) {
        // Units with a count of 0 passes the data pointer of an empty vector, which may be null
        // and must not reach memset.
        if (n == 0) return true;
        // Cleared first so that a number cut off by the end of the file still has defined bytes: a
        // 2-byte field with only 0x05 left decodes as 5.
        std::memset(buffer, 0, n);
        const unsigned long got = m_file->Read(buffer, 1, n);
        // Moves by the bytes really got, not by n, so that a later Skip after a short read still
        // counts from the true position.
        m_pos += static_cast<long long>(got);
        return got == n || m_file->Eof();
    }
    // Little-endian numbers.
    bool Number(uint16_t* value) {
        return Field(2, [value](ByteReader& r) { return r.u16(*value); });
    }
    bool Number(int16_t* value) {
        return Field(2, [value](ByteReader& r) { return r.i16(*value); });
    }
    bool Number(uint32_t* value) {
        return Field(4, [value](ByteReader& r) { return r.u32(*value); });
    }
    // count UTF-16LE units.
    bool Units(int count, std::vector<unsigned short>* out) {
        // count must not be negative, as the cast would turn it into a huge size. Both callers
        // rule that out first.
        std::vector<uint8_t> raw(size_t(count) * 2);
        if (!Read(raw.data(), raw.size())) return false;
        ByteReader r(raw.data(), raw.size());
        out->resize(size_t(count));
        for (unsigned short& unit : *out) {
            uint16_t value = 0;
            r.u16(value);
            unit = value;
        }
        return true;
    }

private:
    // Reads size bytes (at most 4) and decodes them with parse.
    template <class Parse>
    bool Field(size_t size, Parse parse) {
        uint8_t bytes[4];
        if (!Read(bytes, size)) return false;
        ByteReader r(bytes, size);
        return parse(r);
    }

    File* m_file;
    // -1 means not measured.
    long long m_size = -1;
    long long m_pos = 0;
};

// The log texts of the two readers.
struct ReaderTexts {
    // These are filled by position and all have the same type, so the compiler can't notice two
    // swapped texts. A new field needs its text at the same place in both tables.
    const char* open;
    const char* find;
    const char* marker;
    const char* seekHeader;
    const char* readHeader;
    const char* noName;
    const char* seekFirst;
    const char* readSticker;
    // The only text used as a format itself: it must take exactly two ints, the sticker's index
    // and its size. The others are printed through "%s".
    const char* stickerSize;
    const char* seekSticker;
    const char* seekSecond;
    const char* readNameSize;
};

constexpr ReaderTexts kNameTexts{"GetAppName - input is NULL/ file can not opened",
                                 "GetAppName - __FindEktData fail",
                                 "GetAppName - __CheckMarker fail",
                                 "GetAppName - Seek(startDataPos, SEEK_SET) fail",
                                 "GetAppName - Read bgImageDataSize fail",
                                 "GetAppName - There is no App name",
                                 "GetAppName - Seek firstDataOffset fail",
                                 "GetAppName - fread stickerSize fail",
                                 "GetAppName - stickerSize(%d) = %d",
                                 "GetAppName - fseek stickerSize fail",
                                 "GetAppName - fseek secDataOffset fail",
                                 "GetAppName - fread nameSize fail"};

constexpr ReaderTexts kVersionTexts{"GetAppVersion - input is NULL/ file can not opened",
                                    "GetAppVersion - __FindEktData fail",
                                    "GetAppVersion - __CheckMarker fail",
                                    "GetAppVersion - fseek(input, startDataPos, SEEK_SET) fail",
                                    "GetAppVersion - fread headerData fail",
                                    "GetAppVersion - There is no App name",
                                    "GetAppVersion - Seek firstDataOffset fail",
                                    "GetAppVersion - fread stickerSize fail",
                                    "GetAppVersion - stickerSize(%d) = %d",
                                    "GetAppVersion - fseek stickerSize fail",
                                    "GetAppVersion - fseek secDataOffset fail",
                                    "GetAppVersion - fread nameSize fail"};

// Opens the memo and moves to its string section (the application name's length comes next).
bool SeekToStrings(File* file, MemoReader* in, const String* path, const ReaderTexts& t) {
    if (!file->Construct(path, "rb", false)) {
        ORVI_DOC_LOG("%s", t.open);
        return false;
    }
    // Must follow Construct and precede the first SeekTo, which checks positions against this
    // size.
    in->Measure();
    // This search and CheckMarker move the file directly, behind the reader's back. The SeekTo to
    // the header below brings file and reader into step again.
    const int start = Kolv::FindEktDataInFile(file);
    if (start < 0) {
        ORVI_DOC_LOG("%s", t.find);
        return false;
    }
    if (!Kolv::CheckMarker(file, start)) {
        ORVI_DOC_LOG("%s", t.marker);
        return false;
    }
    uint8_t header[kHeaderReadSize];
    if (!in->SeekTo(static_cast<long long>(start) + Kolv::kHeaderOffset)) {
        ORVI_DOC_LOG("%s", t.seekHeader);
        return false;
    }
    // A header cut short by the end of the file doesn't fail here. Its missing fields read as
    // zero, and a zero name flag then ends the search below.
    if (!in->Read(header, sizeof header)) {
        ORVI_DOC_LOG("%s", t.readHeader);
        return false;
    }
    // Header offsets count from the block's start; the bytes read begin at offset 15.
    ByteReader h(header, sizeof header);
    uint32_t bgImageSize = 0, objectBits = 0, bgAudioSize = 0;
    uint8_t stickers = 0, audioKind = 0, nameFlag = 0;
    uint16_t titleLength = 0;
    // The results of these reads go unchecked because the buffer always holds the fields: the last
    // one, at block offset 56, is index 41 of 63.
    h.seek(26 - 15), h.u32(bgImageSize);
    h.seek(30 - 15), h.u8(stickers);
    h.seek(36 - 15), h.u32(objectBits);
    h.seek(46 - 15), h.u8(audioKind);
    h.seek(48 - 15), h.u32(bgAudioSize);
    h.seek(52 - 15), h.u16(titleLength);
    h.seek(56 - 15), h.u8(nameFlag);
    // Zero means that the block holds no application name, so there is nothing to move to.
    if (nameFlag == 0) {
        ORVI_DOC_LOG("%s", t.noName);
        return false;
    }

    // objectBits counts bits and the shift turns it into whole bytes, so 24 gives 3. The sum is
    // long long from its first term, so two large 32-bit sizes can't wrap round.
    const long long first =
        static_cast<long long>(start) + Kolv::kBodyOffset + (objectBits >> 3) + bgImageSize;
    if (!in->SeekTo(first)) {
        ORVI_DOC_LOG("%s", t.seekFirst);
        return false;
    }
    // The count is taken as signed: a byte of 200 becomes -56 and the loop doesn't run at all.
    const int stickerCount = static_cast<int8_t>(stickers);
    // Each sticker is a 4-byte size followed by that many bytes, so they can only be passed one
    // after another. Sizes of 10 and 20 move the reader by 4 + 10 + 4 + 20 = 38 bytes.
    for (int i = 0; i < stickerCount; ++i) {
        uint32_t stickerSize = 0;
        if (!in->Number(&stickerSize)) {
            ORVI_DOC_LOG("%s", t.readSticker);
            return false;
        }
        ORVI_DOC_LOG(t.stickerSize, i, static_cast<int>(stickerSize));
        // The size widens from unsigned, so a skip never goes backwards, even where the logged int
        // shows a negative number. A size reaching beyond the end of the file is refused.
        if (!in->Skip(stickerSize)) {
            ORVI_DOC_LOG("%s", t.seekSticker);
            return false;
        }
    }
    const int kind = static_cast<int8_t>(audioKind);
    // The audio size counts only for kinds 2 to 11; for others the header's value is ignored. The
    // title is in 2-byte units: kind 3 with 1000 audio bytes and a title of 5 skips 1010 bytes,
    // kind 1 skips just 10.
    long long second = (kind >= 2 && kind <= 11) ? bgAudioSize : 0;
    second += 2LL * titleLength;
    if (!in->Skip(second)) {
        ORVI_DOC_LOG("%s", t.seekSecond);
        return false;
    }
    return true;
}

// The opening step of both readers: the path checked, the memo opened through in (over file) and
// read up to its application name, whose length goes to nameSize.
bool OpenAtAppName(const String* path, File* file, MemoReader* in, const ReaderTexts& t,
                   int16_t* nameSize) {
    if (!path) {
        ORVI_DOC_LOG("(filePath == NULL)");
        return false;
    }
    // Comes before the open in SeekToStrings, since this check turns away whatever isn't a regular
    // file.
    if (!IsKolvFile(path)) {
        ORVI_DOC_LOG("It is not a KOLV file format");
        return false;
    }
    if (!SeekToStrings(file, in, path, t)) return false;
    if (!in->Number(nameSize)) {
        ORVI_DOC_LOG("%s", t.readNameSize);
        return false;
    }
    return true;
}

}  // namespace

namespace Kolv {

// Returns the block's start, or -1 on failure. 0 is a valid start, so callers must test for a
// negative value. Only the trailer is examined; CheckMarker tests the other end of the block.
int FindEktDataInFile(File* file, int32_t* dataLength, uint32_t negativeLengthCode) {
    if (!file) return -1;
    if (file->Seek(0, SEEK_END) != 0) {
        return ORVI_FAIL_AS(-1, Doc::kFail, E_INVALID_STATE, "error in reading\n");
    }
    const long long size = file->Tell();
    // The size test also catches a Tell that failed with a negative value.
    if (size < kTrailerSize || file->Seek(static_cast<long>(size - kTrailerSize), SEEK_SET) != 0) {
        return ORVI_FAIL_AS(-1, Doc::kFail, E_UNSUPPORTED_TYPE, "error in reading - end tag\n");
    }
    uint8_t trailer[kTrailerSize];
    if (file->Read(trailer, 1, 4) != 4) {
        return ORVI_FAIL_AS(-1, Doc::kFail, E_UNSUPPORTED_TYPE, "error in reading\n");
    }
    int32_t length = 0;
    ByteReader(trailer, 4).i32(length);
    // Tested before the end marker is read, so a file that is no memo at all can also end with
    // negativeLengthCode if its four bytes happen to form a negative number.
    if (length < 0) {
        return ORVI_FAIL_AS(-1, Doc::kFail, negativeLengthCode, "mDataLen is over long size\n");
    }
    if (file->Read(trailer + 4, 1, sizeof kEndMarker) != sizeof kEndMarker) {
        return ORVI_FAIL_AS(-1, Doc::kFail, E_UNSUPPORTED_TYPE,
                            "error in reading - EKT_END_MAKER_SIZE\n");
    }
    if (std::memcmp(trailer + 4, kEndMarker, sizeof kEndMarker) != 0) {
        return ORVI_FAIL_AS(-1, Doc::kFail, E_UNSUPPORTED_TYPE, "false - Is Not EKT File!!");
    }
    ORVI_DOC_LOG("Success");
    // Set before the start is checked, so the caller may find a length here even when the result
    // is -1.
    if (dataLength) *dataLength = length;
    // The block is measured back from the end of the file, so other data may stand before it. With
    // a length of 100, a file of 100 + kBlockOverhead bytes gives start 0, and 500 more bytes in
    // front give 500.
    const long long start = size - (static_cast<long long>(length) + kBlockOverhead);
    // The upper bound keeps the start within the int that is returned.
    if (start < 0 || start > 0x7FFFFFFF) {
        return ORVI_FAIL_AS(-1, Doc::kFail, E_UNSUPPORTED_TYPE,
                            "Not EKT File(Not enough data size)");
    }
    return static_cast<int>(start);
}

// Expects the start found by FindEktDataInFile. Unlike MemoReader::Read, a short read fails here,
// because the marker must be there in full.
bool CheckMarker(File* file, int start) {
    if (!file) return false;
    if (start < 0 || file->Seek(start, SEEK_SET) != 0)
        return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    uint8_t marker[kStartMarkerSize];
    if (file->Read(marker, 1, sizeof marker) != sizeof marker)
        return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    if (std::memcmp(marker, kStartMarker, sizeof marker) != 0) {
        ORVI_DOC_LOG("CheckEktMaker - false - Is Not EKT File!!");
        return false;
    }
    ORVI_DOC_LOG("CheckEktMaker - success!!!1");
    return true;
}

}  // namespace Kolv

bool IsKolvFile(const String* path) {
    if (!path) return false;
    // Only a regular file can be a memo; opening anything else may block (a FIFO).
    std::string utf8;
    struct stat st;
    // stat looks at the path without opening it, so this test has to stay ahead of Construct.
    if (ToUtf8(path, utf8) != 0 || ::stat(utf8.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    File file;
    if (!file.Construct(path, "rb", false)) return false;
    if (file.Seek(0, SEEK_END) != 0) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    const long long size = file.Tell();
    if (size < Kolv::kTrailerSize ||
        file.Seek(static_cast<long>(size - Kolv::kTrailerSize), SEEK_SET) != 0)
        return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    uint8_t trailer[Kolv::kTrailerSize];
    if (file.Read(trailer, 1, sizeof trailer) != sizeof trailer) return false;
    int32_t length = 0;
    ByteReader(trailer, 4).i32(length);
    // A negative length is no length at all: the block would end before it begins.
    return std::memcmp(trailer + 4, kEndMarker, sizeof kEndMarker) == 0 && length >= 0 &&
           size - length - Kolv::kBlockOverhead >= 0;
}

int FindEKTData(const String* path) {
    ORVI_DOC_LOG("FindEKTData");
    File file;
    if (!path || !file.Construct(path, "rb", false)) {
        ORVI_DOC_LOG("GetAppName - input is NULL/ file can not opened");
        return -1;
    }
    // Gives the start as the trailer states it; the start marker isn't compared.
    return Kolv::FindEktDataInFile(&file);
}

bool Kolv::GetAppName(const String* path, String* appName) {
    // A null path is left to OpenAtAppName, which logs it and fails, so appName is never null once
    // that call has succeeded.
    if (path && !appName) {
        ORVI_DOC_LOG("(appName == NULL)");
        return false;
    }
    File file;
    MemoReader in(&file);
    int16_t nameSize = 0;
    if (!OpenAtAppName(path, &file, &in, kNameTexts, &nameSize)) return false;
    // The length is in 2-byte units, so 5 means 10 bytes. Zero is accepted and gives an empty
    // name.
    if (nameSize < 0) {
        ORVI_DOC_LOG("GetAppName - nameSize < 0");
        return false;
    }
    std::vector<unsigned short> units;
    if (!in.Units(nameSize, &units)) {
        ORVI_DOC_LOG("GetAppName - fread tempMChar fail");
        return false;
    }
    return appName->Set(units.data(), nameSize);
}

// Reads on from the name: major and minor as 2-byte numbers, then the length of the version text
// and the text itself. Each output may be null if the caller doesn't need it.
bool Kolv::GetAppVersion(const String* path, int* major, int* minor, String* versionName) {
    File file;
    MemoReader in(&file);
    int16_t nameSize = 0;
    if (!OpenAtAppName(path, &file, &in, kVersionTexts, &nameSize)) return false;
    // A negative name length counts as 0 here, whereas GetAppName rejects it. A length of 5 skips
    // 10 bytes to reach the major number.
    if (!in.Skip(nameSize > 0 ? 2LL * nameSize : 0)) {
        ORVI_DOC_LOG("GetAppVersion - fseek offset fail");
        return false;
    }
    uint16_t majorVersion = 0, minorVersion = 0;
    if (!in.Number(&majorVersion)) {
        ORVI_DOC_LOG("GetAppVersion - fread appMajVer fail");
        return false;
    }
    // Stored at once, so a later failure returns false with major already changed.
    if (major) *major = majorVersion;
    if (!in.Number(&minorVersion)) {
        ORVI_DOC_LOG("GetAppVersion - fread appMinVer fail");
        return false;
    }
    if (minor) *minor = minorVersion;
    int16_t textSize = 0;
    if (!in.Number(&textSize)) {
        ORVI_DOC_LOG("GetAppVersion - fread textSize fail");
        return false;
    }
    // With no text in the memo, versionName keeps its old content and the call still succeeds.
    if (versionName && textSize > 0) {
        std::vector<unsigned short> units;
        if (!in.Units(textSize, &units)) {
            ORVI_DOC_LOG("GetAppVersion - fread tempText fail");
            return false;
        }
        if (!versionName->Set(units.data(), textSize)) return false;
    }
    return true;
}

}  // namespace Orvi
