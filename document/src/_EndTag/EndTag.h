#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "_Common/DocLog.h"
#include "orvi/String.h"

namespace Orvi {

class File;
class IInputStream;

namespace Doc {
class NoteLock;
}

// The summary record of a note: appended to the archive right after the zip's end record (or,
// in files written elsewhere, held as the zip comment), and kept as "end_tag.bin" in the note's
// cache folder and archive. Its byte form is a u16 body size followed by the body: version,
// note id, modified time, flags, cover image, then (by version) size, app fields, minimum
// format version and created time, and last the 30-byte magic. Integers are little-endian,
// strings a u16 count of UTF-16 units and the units.
class EndTag {
public:
    static constexpr uint32_t FLAG_FAVORITE = 0x1;
    static constexpr uint32_t FLAG_LANDSCAPE = 0x2;
    // The body of a tag whose four strings are empty.
    static constexpr int kFixedBodySize = 82;
    static constexpr int kMagicSize = 30;

    EndTag();
    ~EndTag();
    EndTag(const EndTag&) = delete;
    EndTag& operator=(const EndTag&) = delete;

    // Parses a body (the bytes after the size field). A failed parse leaves the record as it was.
    bool Parse1(const uint8_t* body, int bodySize);
    // Finds and parses the end tag of an archive open as a stream; the stream's position is
    // restored on every exit.
    bool Parse1(IInputStream* stream);
    // The same on a file named by path.
    bool Parse2(const String* filePath);

    // Computes the body size and stores it in the size field; returns it plus 2, the bytes
    // GetBinary writes, or -1 (E_OUT_OF_RANGE) when the strings do not fit the 16-bit size.
    int GetBinarySize();
    // Writes the whole end tag (size and body) into a buffer of at least GetBinarySize() bytes.
    // The size written is always the size of what follows it.
    bool GetBinary(char* buffer);
    // The whole end tag as bytes.
    bool GetBinary(std::vector<uint8_t>* out);

    uint32_t version = 0;
    String noteId;
    int64_t modifiedTime = 0;
    uint32_t flags = 0;
    String coverImage;
    int32_t width = 0;
    float height = 0.0f;
    String appName;
    int32_t appMajorVersion = -1;
    int32_t appMinorVersion = -1;
    String appPatchName;
    uint32_t minFormatVersion = 0;
    int64_t createdTime = 0;
    uint16_t size = 0;
};

// Replaces the end tag of a closed archive: the zip comment becomes empty and the given bytes
// (the output of EndTag::GetBinary) follow the end record. The new file is written beside the
// archive, flushed to disk and put in its place with one rename, so a failure at any step leaves
// the archive as it was.
bool ResetEndTag(const String* filePath, const char* bytes, unsigned count);
// The same on a note whose rewrite lock the caller holds: the archive is read through its
// descriptor.
bool ResetEndTag(const Doc::NoteLock& note, const char* bytes, unsigned count);

// Whether the file at path reads as a note: its end tag parses and its zip directory opens.
// The last error stays as it was.
bool ReadsAsNote(const std::string& path);

// Offset of the zip end-of-central-directory record within the last 65,535 bytes of the file
// or stream, 0 when not found (a record at offset 0 counts as not found).
int SearchCentralDir(File* file);
int Stream_SearchCentralDir(IInputStream* stream);

}  // namespace Orvi
