#pragma once

#include <memory>
#include <string>
#include <vector>

#include "_Common/DocLog.h"

namespace Orvi {

class String;
class IInputStream;
class UnzipImpl;

namespace Doc {
class ZipEntryReader;
}

// Unpacks note archives. Entries are written below the destination folder only: names that
// would leave it (".." parts, absolute paths, drive letters, links out of it) are refused and
// make the extraction fail. Any entry that cannot be written fails the extraction; an existing
// target with overwrite false is kept and is not a failure. An entry whose data ends before
// its declared size fails. Before anything is written, an archive is refused whose entries
// share their data, declare sizes their data cannot produce, or do not fit the free space.
class Unzip {
public:
    Unzip();
    ~Unzip();
    Unzip(const Unzip&) = delete;
    Unzip& operator=(const Unzip&) = delete;

    // Opens the archive on stream (borrowed, must stay open) and checks that probeEntry exists
    // and that password (UTF-8 or null) matches its encryption.
    bool Construct(IInputStream* stream, const char* probeEntry, const char* password);
    // Writes every entry below destDir; one Unzip extracts once. written, when given, receives
    // the names (relative, "/" between folders) of the files this extraction wrote. Entries are
    // written beside their files and renamed into place once whole, unless freshFolder says
    // destDir is a folder the caller has just made under a scratch name and puts in place whole
    // (or removes) afterwards: then they are written under their own names.
    // With deferredPages, the page files at the top of the archive ("<name>.page") are left out
    // (without overwrite, those destDir lacks; the others are kept as they are there) and their
    // names listed there; the archive then stays open, so that ExtractEntry and
    // OpenEntry can reach them later. A page file whose stored bytes are damaged is left out
    // (logged, and named in damagedPages when given): the open keeps its page listed as one that
    // does not load. Those named in damagedPages stay open for OpenEntry too (their headers may
    // still read), with the archive.
    bool Unzip1(const String* destDir, const char* password, bool overwrite,
                const String* exemptFile, std::vector<std::string>* written = nullptr,
                bool freshFolder = false, std::vector<std::string>* deferredPages = nullptr,
                std::vector<std::string>* damagedPages = nullptr);
    // Writes one entry Unzip1 left out into destDir, beside its file and renamed into place; a
    // file already there is kept. written, when given, receives the name when it was written;
    // *damaged (when given) is set when the entry's stored bytes do not decrypt, inflate or match
    // their CRC (nothing is then written under its name).
    bool ExtractEntry(const String* destDir, const std::string& name, const char* password,
                      std::vector<std::string>* written = nullptr, bool* damaged = nullptr);
    // Opens an entry Unzip1 left out, or named damaged, for reading; *size receives the size it
    // declares.
    bool OpenEntry(const std::string& name, const char* password, Doc::ZipEntryReader* reader,
                   uint64_t* size);

    static bool Unzip2(const String* zipPath, const String* destDir, const char* password,
                       bool overwrite, const String* exemptFile);
    static bool Unzip3(const String* zipPath, const String* destDir, const String* entryName,
                       const char* password, bool overwrite);
    static bool Unzip4(IInputStream* stream, const String* destDir, const String* entryName,
                       const char* password, bool overwrite);
    // Unzip2 over the archive open at descriptor (which stays open), for a note's scratch
    // folder: every entry is overwritten and the files are made readable by their owner only.
    static bool UnzipPrivate(int descriptor, const String* destDir, const char* password,
                             const String* exemptFile);
    // True when the entry exists and is encrypted.
    static bool IsFileLock(const String* zipPath, const char* entryName);

private:
    // Construct's steps after the body exists: open the archive, find and check the probe.
    bool OpenAndCheck(IInputStream* stream, const char* probeEntry, const char* password);

    std::unique_ptr<UnzipImpl> m_impl;
};

}  // namespace Orvi
