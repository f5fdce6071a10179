#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Orvi {

namespace PenModuleFile {

// Bytes of a module file, read at an offset; a read that cannot be met whole fails.
class Source {
public:
    explicit Source(uint64_t size) : m_size(size) {}
    virtual ~Source() = default;
    uint64_t Size() const { return m_size; }
    virtual bool Read(uint64_t offset, void* out, size_t n) const = 0;

private:
    uint64_t m_size;
};

// The largest module file that is checked at all; a pen module is a few megabytes at most.
inline constexpr uint64_t kMaxFileBytes = uint64_t{256} << 20;

// Whether the system's loader can map the file without touching a byte past its end or an
// address outside what it maps: a shared object of this machine's ELF class, byte order and
// machine; its program headers and every segment inside the file; a dynamic section inside a
// loaded segment and ended by DT_NULL, whose tables and strings lie inside the loaded segments.
// False with what was wrong in why. It does not judge the code: a well-formed module is run.
bool Check(const Source& file, std::string& why);
bool Check(std::span<const uint8_t> bytes, std::string& why);

}  // namespace PenModuleFile

// A pen module opened for loading: the file the path resolves to (links followed) when that lies
// inside the plug-in folder, is a regular file and passes PenModuleFile::Check. It stays open while
// the object lives, and LoaderName() names that open file for the system's loader, so the loader
// maps the file that was checked even if the path is changed in between. Two opens of one file
// share one open file and one name, so the loader sees one library.
class CheckedModule {
public:
    CheckedModule() = default;
    ~CheckedModule();
    CheckedModule(const CheckedModule&) = delete;
    CheckedModule& operator=(const CheckedModule&) = delete;

    // False with why (nothing held) when the file cannot be opened or is refused.
    bool Open(const std::string& folder, const std::string& path, std::string& why);
    // The name to hand to the loader (valid while open).
    const std::string& LoaderName() const { return m_loaderName; }
    // The identity (device and inode) of the open file.
    const struct stat& Identity() const { return m_identity; }
    // Lets go of the file; call after the library loaded from it was released.
    void Close();

private:
    bool m_open = false;
    std::string m_loaderName;
    struct stat m_identity {};
};

}  // namespace Orvi
