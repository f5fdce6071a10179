#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Orvi {

class String;
class Zip;
class MediaFileManagerImpl;

// The media store of an open note: the folder "media" of the note's cache folder. A holder hands
// it a file by path and keeps the id it gets back; the manager copies the file into the folder
// under a name of its own ("image3.png": a prefix chosen by the extension, the id, the source's
// extension), keeps one copy per distinct content (found by CRC-32, confirmed by size and bytes),
// counts the holders of each content and scales down pictures larger than twice the note's
// width. Its table is "media/mediaInfo.dat"; released contents stay until the note is closed.
//
// Used on the note's thread only. Every operation other than Construct fails with
// E_INVALID_STATE before Construct.
class MediaFileManager {
public:
    MediaFileManager();
    ~MediaFileManager();
    MediaFileManager(const MediaFileManager&) = delete;
    MediaFileManager& operator=(const MediaFileManager&) = delete;

    // noteInternalDirPath is the note's cache folder; width (when above 0) sets the largest
    // picture side to twice it, rounded down to a multiple of 4.
    bool Construct(const String* noteInternalDirPath, int width);
    bool Construct(const String* noteInternalDirPath);

    // Takes a file into the store, or counts one more holder of an equal content: the id, or -1.
    int Bind(const String* filePath);
    // The same for a scratch file the holder owns, which the store takes over: moved into the
    // folder (renamed; copied where it cannot be), or deleted when the store keeps a scaled copy
    // or already holds an equal content. On failure the file stays the holder's. *sameBytes (when
    // given) says whether the store's copy holds exactly the file's bytes.
    int BindOwned(const String* filePath, bool* sameBytes);
    // One more holder of a stored content: the id, or -1.
    int Bind(int id);
    // One holder less of the content equal to the file, or of the id; never below 0, and no file
    // or entry is deleted. Unknown contents are no error.
    bool Release(const String* filePath);
    bool Release(int id);

    // The path of the id's copy (also for a content no longer held).
    bool GetFilePathById(int id, String* outPath);

    // Writes the table (the previous one kept as "mediaInfo.dat.bak"); with an archive, also adds
    // the table and the files in use to it.
    bool Save(Zip* archive);
    // Reads the table into the manager; with tryBackup a table that cannot be read is replaced by
    // the backup. Bytes that are not a well-formed table fail and leave the manager unchanged.
    bool Load(bool tryBackup);
    // Deletes the copies that no holder uses; their entries stay.
    bool RemoveUnusedFiles();
    // Contents whose copy is not in the media folder become missing files: their ids stay taken,
    // the next save records them as missing (CRC 0, no count) and packs no file for them.
    bool SetAsideMissingFiles();
    bool ChangeInternalDirectory(const String* newDirPath, const String* newCachePath);

    // For tests and diagnostics: the holder count of the id (-1 when it has no content) and the
    // largest picture side.
    int GetReferenceCount(int id) const;
    int GetMaxWidth() const;

private:
    int BindFile(const String* filePath, bool owned, bool* sameBytes);

    std::unique_ptr<MediaFileManagerImpl> m_impl;
};

namespace Doc {

// One record of "mediaInfo.dat" as read: the copy's name in the media folder (empty when the
// record had none) and its content CRC (0: the file is missing, and the record has no count).
struct MediaRecord {
    std::u16string name;
    uint32_t crc = 0;
    int32_t refCount = 0;
};

// The records of a table by id, in the order a reader keeps them: the first record of an id wins.
using MediaTable = std::map<int32_t, MediaRecord>;

// Parses the bytes of a media table. Names must be the form the store writes ("<prefix><id>.<ext>"
// with the record's id and an extension free of separators); anything else fails with
// E_INVALID_DATA, a table cut short with E_FILE_CAN_NOT_OPEN. out is filled only on success.
bool ParseMediaTable(const uint8_t* data, size_t size, MediaTable* out);

// Whether name is one the store gives the id: prefix by extension, the id, ".", the extension.
bool IsMediaFileName(const std::u16string& name, int32_t id);

}  // namespace Doc

}  // namespace Orvi
