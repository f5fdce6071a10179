#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "_Common/DocLog.h"

namespace Orvi {

class String;
class IOutputStream;
class ZipImpl;
namespace Doc {
class HeadCopy;
}

// Packs the files of a note's working folder into a note archive. Entries are added as paths
// relative to the root ("/" between folders) and written in the order added: deflated at level 1
// when their compress flag is set and their extension is not one of an already-compressed kind,
// else stored; with a password every entry but exemptFile is encrypted.
class Zip {
public:
    Zip();
    ~Zip();
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    bool Construct(const String* inputRootPath);
    bool Add(const String* filePath, bool compress);
    // An entry whose file is known to be unchanged since sourceArchive (see SetSourceArchive)
    // was written: its stored bytes are copied from there without recompressing or
    // re-encrypting. When that archive cannot be read, lacks the entry, or stores it with
    // another encryption than this packing gives it, the file is packed as by Add.
    bool AddUnchanged(const String* filePath, bool compress);
    // The archive that AddUnchanged entries are copied from; null or empty: none (they are
    // packed). It must not be the file being written.
    bool SetSourceArchive(const String* archivePath);
    // The start of the file Zip1 writes, already being copied from the source archive (see
    // HeadCopy; it must outlive the packing): the entries that lie where they lay in the source
    // are not copied again. Null: none.
    bool SetHeadCopy(Doc::HeadCopy* head);
    // Marks each entry (UTF-8 name relative to the root) for which unchanged returns true as
    // AddUnchanged would, and every other as Add would.
    bool MarkUnchanged(const std::function<bool(const std::string& name)>& unchanged);
    // Marks the entry called name (UTF-8, relative to the root) to be copied as it is stored in
    // the archive open at archive (a descriptor that stays the caller's and is only read at
    // offsets), whatever its bytes hold: never packed from a file. Where that archive lacks it or
    // stores it with another encryption than this packing gives it, the entry is left out.
    bool KeepStored(const std::string& name, int archive);
    // The entries' names (UTF-8), in order.
    bool GetEntryNames(std::vector<std::string>* out) const;
    // Entries copied from the source archive by the last packing.
    int GetCopiedCount() const;
    // The names (UTF-8) of the entries the last packing read from their files, in order: every
    // entry but those it copied from the source archive.
    bool GetPackedEntryNames(std::vector<std::string>* out) const;
    bool Delete(const String* filePath);
    bool DeleteAll();

    // Writes the archive into stream from where it stands and leaves the stream open after the
    // end record (the caller appends the end tag there).
    bool ZipStream(IOutputStream* stream, const String* password, const String* exemptFile);
    // The same into a new file.
    bool Zip1(const String* outputPath, const String* password, const String* exemptFile);
    // Packs a folder (recursively) or one file into a new zip file; password is UTF-8.
    static bool Zip2(const String* inputPath, const String* outputPath, const char* password,
                     const String* exemptFile);

private:
    std::unique_ptr<ZipImpl> m_impl;
};

// True when the path's extension (after its last ".", lower-cased, 3 or 4 bytes) is a kind
// that is already compressed: amr avi gif jpeg jpg m4a mp3 mp4 png kvi kvx zip tovr.
bool IsAlreadyCompressedFile(const char* path);

}  // namespace Orvi
