/*
 * Checks that a plug-in file is a well-formed shared object for this machine before the dynamic
 * loader maps it, and keeps it open under a stable name. CheckedModule::Open resolves the path,
 * requires it to lie in the plug-in folder, opens it and runs the ELF checks on that same
 * descriptor. The checks go from the header to the segments, the dynamic section, the library
 * names and the hash tables, and stop at the first failure with a reason. Open files are shared in
 * a process-wide table keyed by device and inode, and Close gives them back.
 */
#include "PenWrapper/PenModuleFile.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Orvi {

namespace PenModuleFile {

namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Dyn = ElfW(Dyn);
using Sym = ElfW(Sym);
using Addr = ElfW(Addr);

#if defined(__x86_64__)
// The plug-in is mapped into this process, so its machine must be the one this code is built for;
// the build target picks the value.
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr uint16_t kMachine = EM_386;
#elif defined(__arm__)
constexpr uint16_t kMachine = EM_ARM;
#elif defined(__riscv)
constexpr uint16_t kMachine = EM_RISCV;
#else
#error "the ELF machine of this build is not known"
#endif
constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
// Real shared objects have about ten program headers and a few dozen dynamic entries.
constexpr uint16_t kMaxProgramHeaders = 256;
// Also bounds the vector allocated in Dynamic: 4096 entries of 16 bytes are 64 KiB on a 64-bit
// build.
constexpr uint64_t kMaxDynamicEntries = 4096;

// [offset, offset + size) lies inside [0, limit).
bool Inside(uint64_t offset, uint64_t size, uint64_t limit) {
    // Never computes offset + size, which could wrap for values taken from a file. With offset 90,
    // size 20 and limit 100, the second test compares 20 with 10 and refuses.
    return offset <= limit && size <= limit - offset;
}

// [a, a + n) lies inside [begin, begin + size).
bool Within(uint64_t a, uint64_t n, uint64_t begin, uint64_t size) {
    // The first test must come first, as a - begin would wrap to a huge number for an address
    // below begin.
    return a >= begin && Inside(a - begin, n, size);
}

// Holds the state of one check. Run calls Segments before Dynamic, because Segments fills m_loads
// and m_dynamic, on which the address lookups depend. Use a new Checker for each file: m_loads is
// appended to and never cleared.
class Checker {
public:
    Checker(const Source& file, std::string& why) : m_file(file), m_why(why) {}

    bool Run() {
        if (m_file.Size() > kMaxFileBytes)
            return Fail("%llu bytes, more than %llu", Ull(m_file.Size()), Ull(kMaxFileBytes));
        Ehdr eh{};
        // Tested before the read so that a short file is reported with its size instead of as a
        // read error.
        if (!Inside(0, sizeof eh, m_file.Size()))
            return Fail("%llu bytes, shorter than an ELF header", Ull(m_file.Size()));
        if (!m_file.Read(0, &eh, sizeof eh)) return Fail("the ELF header cannot be read");
        if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) return Fail("not an ELF file");
        // Class and byte order are settled before the wider fields are used, since those are read
        // in this machine's own layout.
        if (eh.e_ident[EI_CLASS] != kClass)
            return Fail("ELF class %u, this machine's is %u", eh.e_ident[EI_CLASS], kClass);
        if (eh.e_ident[EI_DATA] != kData)
            return Fail("ELF byte order %u, this machine's is %u", eh.e_ident[EI_DATA], kData);
        if (eh.e_ident[EI_VERSION] != EV_CURRENT || eh.e_version != EV_CURRENT)
            return Fail("ELF version %u", static_cast<unsigned>(eh.e_version));
        if (eh.e_type != ET_DYN) return Fail("ELF type %u, not a shared object", eh.e_type);
        if (eh.e_machine != kMachine)
            return Fail("ELF machine %u, this machine's is %u", eh.e_machine, kMachine);
        if (eh.e_ehsize != sizeof(Ehdr)) return Fail("ELF header size %u", eh.e_ehsize);
        // The table is read straight into an array of Phdr, so its entries must have exactly that
        // size.
        if (eh.e_phentsize != sizeof(Phdr)) return Fail("program header size %u", eh.e_phentsize);
        if (eh.e_phnum == 0 || eh.e_phnum > kMaxProgramHeaders)
            return Fail("%u program headers", eh.e_phnum);
        // Widened to 64 bits before multiplying; nine headers of 56 bytes on a 64-bit build give
        // 504 bytes.
        const uint64_t tableBytes = uint64_t{eh.e_phnum} * sizeof(Phdr);
        if (!Inside(eh.e_phoff, tableBytes, m_file.Size()))
            return Fail("program headers at %llu (%llu bytes) past the end (%llu bytes)",
                        Ull(eh.e_phoff), Ull(tableBytes), Ull(m_file.Size()));
        m_headers.resize(eh.e_phnum);
        if (!m_file.Read(eh.e_phoff, m_headers.data(), tableBytes))
            return Fail("the program headers cannot be read");
        return Segments() && Dynamic();
    }

private:
    static unsigned long long Ull(uint64_t v) { return static_cast<unsigned long long>(v); }

    // The format attribute counts the hidden this pointer as argument 1, hence 2 and 3. Longer
    // reasons are cut to 255 characters. It returns false so that a check can report and leave in
    // one statement.
    __attribute__((format(printf, 2, 3))) bool Fail(const char* format, ...) {
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        m_why = text;
        return false;
    }

    bool Segments() {
        const Phdr* dynamic = nullptr;
        for (size_t i = 0; i < m_headers.size(); ++i) {
            const Phdr& p = m_headers[i];
            if (!Inside(p.p_offset, p.p_filesz, m_file.Size()))
                return Fail("segment %zu (type %#x) at %llu (%llu bytes) past the end (%llu bytes)",
                            i, static_cast<unsigned>(p.p_type), Ull(p.p_offset), Ull(p.p_filesz),
                            Ull(m_file.Size()));
            if (p.p_type == PT_LOAD) {
                // With this rule, whatever FileBacked accepts is also accepted by Mapped, as the
                // file bytes are a leading part of the segment's memory.
                if (p.p_filesz > p.p_memsz)
                    return Fail("loaded segment %zu holds more file bytes than memory", i);
                // For a segment at 0xfffffffffffff000 with 0x2000 bytes of memory, just 0xfff
                // remain below the limit, so it is refused.
                if (!Inside(p.p_vaddr, p.p_memsz, UINT64_MAX))
                    return Fail("loaded segment %zu wraps the address space", i);
                m_loads.push_back(p);
            } else if (p.p_type == PT_DYNAMIC) {
                if (dynamic) return Fail("two dynamic segments");
                // The pointer stays valid to the end of the method because m_headers is not
                // resized after Run has filled it.
                dynamic = &p;
            }
        }
        if (m_loads.empty()) return Fail("no loaded segment");
        if (!dynamic) return Fail("no dynamic segment");
        // Segments the loader reads in memory must lie in what it maps from the file.
        for (size_t i = 0; i < m_headers.size(); ++i) {
            const Phdr& p = m_headers[i];
            const bool readInMemory = p.p_type == PT_DYNAMIC || p.p_type == PT_NOTE ||
                                      p.p_type == PT_GNU_PROPERTY || p.p_type == PT_TLS ||
                                      p.p_type == PT_PHDR;
            // Segments without file bytes are skipped. The null argument asks for a yes or no
            // without the file offset.
            if (readInMemory && p.p_filesz && !FileBacked(p.p_vaddr, p.p_filesz, nullptr))
                return Fail("segment %zu (type %#x) outside the loaded segments", i,
                            static_cast<unsigned>(p.p_type));
        }
        m_dynamic = *dynamic;
        return true;
    }

    // The file offset of [address, address + n) when a loaded segment maps it from the file.
    bool FileBacked(uint64_t address, uint64_t n, uint64_t* offset) const {
        for (const Phdr& load : m_loads) {
            // The range must fit in a single segment; one that begins in a segment and ends in the
            // next is refused, even when the two touch.
            if (!Within(address, n, load.p_vaddr, load.p_filesz)) continue;
            // For a segment at address 0x2000 and file offset 0x1000, address 0x2100 gives offset
            // 0x1100.
            if (offset) *offset = load.p_offset + (address - load.p_vaddr);
            return true;
        }
        return false;
    }

    // [address, address + n) lies in what a loaded segment maps (file bytes or zeroed memory).
    bool Mapped(uint64_t address, uint64_t n) const {
        for (const Phdr& load : m_loads)
            if (Within(address, n, load.p_vaddr, load.p_memsz)) return true;
        return false;
    }

    bool Dynamic() {
        uint64_t at = 0;
        if (!FileBacked(m_dynamic.p_vaddr, m_dynamic.p_filesz, &at))
            return Fail("the dynamic section is outside the loaded segments");
        // The division drops an incomplete last entry: 500 bytes at 16 bytes each give 31 entries.
        const uint64_t count = m_dynamic.p_filesz / sizeof(Dyn);
        if (count == 0 || count > kMaxDynamicEntries)
            return Fail("%llu dynamic entries", Ull(count));
        std::vector<Dyn> entries(count);
        if (!m_file.Read(at, entries.data(), count * sizeof(Dyn)))
            return Fail("the dynamic section cannot be read");

        // The tables the loader reads through the dynamic section, by their address and size tags.
        struct Table {
            int64_t addressTag;
            int64_t sizeTag;  // 0: a fixed size below
            uint64_t fixedSize;
            const char* name;
            bool seen = false;
            uint64_t address = 0;
            uint64_t size = 0;
        };
        // The order of the first four rows matters: the code below takes the string, symbol, hash
        // and GNU hash tables by index 0 to 3.
        Table tables[] = {
            {DT_STRTAB, DT_STRSZ, 0, "string table"},
            {DT_SYMTAB, 0, sizeof(Sym), "symbol table"},
            {DT_HASH, 0, 8, "hash table"},
            {DT_GNU_HASH, 0, 16, "GNU hash table"},
            {DT_RELA, DT_RELASZ, 0, "relocations"},
            {DT_REL, DT_RELSZ, 0, "relocations"},
            {DT_JMPREL, DT_PLTRELSZ, 0, "PLT relocations"},
            {DT_INIT_ARRAY, DT_INIT_ARRAYSZ, 0, "initialisers"},
            {DT_FINI_ARRAY, DT_FINI_ARRAYSZ, 0, "finalisers"},
            {DT_INIT, 0, 1, "initialiser"},
            {DT_FINI, 0, 1, "finaliser"},
            {DT_PLTGOT, 0, sizeof(Addr), "global offset table"},
            {DT_VERSYM, 0, 2, "symbol versions"},
            {DT_VERDEF, 0, sizeof(ElfW(Verdef)), "version definitions"},
            {DT_VERNEED, 0, sizeof(ElfW(Verneed)), "version needs"},
#ifdef DT_RELR
            {DT_RELR, DT_RELRSZ, 0, "relative relocations"},
#endif
        };
        // Collected now and checked after the loop, since the string table's own entries may come
        // later than the names that refer to it.
        std::vector<uint64_t> strings;  // offsets into the string table
        bool ended = false;
        // Reading stops at the first DT_NULL, and whatever follows it is ignored. If a tag occurs
        // twice, the later value replaces the earlier one.
        for (const Dyn& d : entries) {
            if (d.d_tag == DT_NULL) {
                ended = true;
                break;
            }
            if (d.d_tag == DT_NEEDED || d.d_tag == DT_SONAME || d.d_tag == DT_RPATH ||
                d.d_tag == DT_RUNPATH)
                strings.push_back(d.d_un.d_val);
            for (Table& t : tables) {
                if (d.d_tag == t.addressTag) {
                    t.seen = true;
                    t.address = d.d_un.d_ptr;
                }
                if (t.sizeTag && d.d_tag == t.sizeTag) t.size = d.d_un.d_val;
            }
        }
        if (!ended) return Fail("the dynamic section has no end entry");
        const Table& strtab = tables[0];
        if (!strtab.seen || !tables[1].seen) return Fail("no string or symbol table");
        for (const Table& t : tables) {
            if (!t.seen) continue;
            // A fixed size covers just the start of a table, such as one symbol. The two hash
            // tables are measured again in Hashes, from the counts in their headers.
            const uint64_t size = t.sizeTag ? t.size : t.fixedSize;
            if (!Mapped(t.address, size))
                return Fail("the %s at %#llx (%llu bytes) is outside the loaded segments", t.name,
                            Ull(t.address), Ull(size));
        }
        return Strings(strtab.address, strtab.size, strings) && Hashes(tables[2], tables[3]);
    }

    // Every name the loader reads from the string table ends inside it.
    bool Strings(uint64_t address, uint64_t size, const std::vector<uint64_t>& offsets) {
        if (offsets.empty()) return true;
        uint64_t at = 0;
        if (!FileBacked(address, size, &at))
            return Fail("the string table is not in the file's loaded bytes");
        // The size is bounded by now: the table lies in a segment's file bytes, these lie in the
        // file, and Run has limited the file's size.
        std::vector<char> table(size);
        if (size && !m_file.Read(at, table.data(), size))
            return Fail("the string table cannot be read");
        for (uint64_t offset : offsets) {
            // The offset is compared first, because size - offset would wrap for an offset beyond
            // the table. In a table of 10 bytes, offset 7 passes if a zero byte stands at 7, 8 or
            // 9, and offset 10 is refused.
            if (offset >= size || !std::memchr(table.data() + offset, '\0', size - offset))
                return Fail("a library name at %llu runs past the string table (%llu bytes)",
                            Ull(offset), Ull(size));
        }
        return true;
    }

    // A template because the Table type is local to Dynamic and cannot be named here.
    template <class Table>
    bool Hashes(const Table& hash, const Table& gnuHash) {
        if (hash.seen) {
            uint32_t header[2] = {};
            uint64_t at = 0;
            if (!FileBacked(hash.address, sizeof header, &at) ||
                !m_file.Read(at, header, sizeof header))
                return Fail("the hash table is not in the file's loaded bytes");
            // The header's two words are the bucket and chain counts, and each item takes 4 bytes:
            // 3 buckets and 10 chains give (2 + 3 + 10) * 4 = 60 bytes. The 64-bit start keeps
            // large counts from wrapping.
            const uint64_t bytes = (uint64_t{2} + header[0] + header[1]) * 4;
            // The loader divides by the bucket count.
            if (header[0] == 0) return Fail("the hash table has no buckets");
            if (!Mapped(hash.address, bytes))
                return Fail("the hash table (%llu bytes) is outside the loaded segments",
                            Ull(bytes));
        }
        if (gnuHash.seen) {
            uint32_t header[4] = {};
            uint64_t at = 0;
            if (!FileBacked(gnuHash.address, sizeof header, &at) ||
                !m_file.Read(at, header, sizeof header))
                return Fail("the GNU hash table is not in the file's loaded bytes");
            // Counts the header, the filter words and the buckets: with 2 filter words and 4
            // buckets on a 64-bit build, that is 16 + 16 + 16 = 48 bytes.
            const uint64_t bytes =
                sizeof header + uint64_t{header[2]} * sizeof(Addr) + uint64_t{header[0]} * 4;
            // The loader divides by the bucket count and masks with the filter's word count.
            if (header[0] == 0 || header[2] == 0)
                return Fail("the GNU hash table has %u buckets and %u filter words", header[0],
                            header[2]);
            if (!Mapped(gnuHash.address, bytes))
                return Fail("the GNU hash table (%u buckets) is outside the loaded segments",
                            header[0]);
        }
        return true;
    }

    // The source and the reason text are referenced, not copied, so both must outlive the Checker.
    const Source& m_file;
    std::string& m_why;
    std::vector<Phdr> m_headers;
    std::vector<Phdr> m_loads;
    Phdr m_dynamic{};
};

// Reads from memory it does not own, so the bytes must stay valid for as long as the source is
// used.
class SpanSource final : public Source {
public:
    explicit SpanSource(std::span<const uint8_t> bytes) : Source(bytes.size()), m_bytes(bytes) {}
    bool Read(uint64_t offset, void* out, size_t n) const override {
        if (!Inside(offset, n, m_bytes.size())) return false;
        // Skipped for an empty read, as memcpy must not be given a null pointer even for zero
        // bytes, and an empty span may hold one.
        if (n) std::memcpy(out, m_bytes.data() + offset, n);
        return true;
    }

private:
    std::span<const uint8_t> m_bytes;
};

// Reads an open file without owning its descriptor; the caller closes it.
class DescriptorSource final : public Source {
public:
    DescriptorSource(int fd, uint64_t size) : Source(size), m_fd(fd) {}
    bool Read(uint64_t offset, void* out, size_t n) const override {
        if (!Inside(offset, n, Size())) return false;
        auto* to = static_cast<char*>(out);
        while (n) {
            // pread may deliver less than asked, so the loop goes on with the rest: after 60 of
            // 100 bytes it asks for 40 more, 60 bytes further on. It leaves the descriptor's own
            // file position alone.
            const ssize_t got = ::pread(m_fd, to, n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;  // shorter than fstat said: changed under us
            to += got;
            offset += static_cast<uint64_t>(got);
            n -= static_cast<size_t>(got);
        }
        return true;
    }

private:
    int m_fd;
};

}  // namespace

// The reason is written just on failure; after success it still holds whatever the caller had in
// it.
bool Check(const Source& file, std::string& why) {
    return Checker(file, why).Run();
}

bool Check(std::span<const uint8_t> bytes, std::string& why) {
    return Check(SpanSource(bytes), why);
}

}  // namespace PenModuleFile

namespace {

// The module files open for loading, one open file per file identity; never destroyed, as the
// wrappers that use them may outlive this file's statics.
struct OpenModule {
    // Belongs to the table entry, not to a CheckedModule, and is closed when the entry is removed.
    int fd = -1;
    // Counts the CheckedModule objects that have this file open. It can be zero while the loader
    // still keeps the library.
    int users = 0;
    // Set by whoever opens the file first and then handed to every later user, so the loader sees
    // one name for one file.
    std::string loaderName;
};
struct OpenModules {
    std::mutex mutex;
    // Keyed by device and inode, so two paths or hard links to the same file share an entry. The
    // open descriptor keeps the inode from being reused for another file meanwhile.
    std::map<std::pair<dev_t, ino_t>, OpenModule> byIdentity;
};
OpenModules& Modules() {
    static OpenModules* modules = new OpenModules();
    return *modules;
}

std::string ErrnoText(int error) {
    char text[128];
    // Uses the returned pointer, not the buffer: the GNU strerror_r may return a fixed text and
    // leave the buffer unwritten.
    return std::string(::strerror_r(error, text, sizeof text));
}

// realpath allocates its result with malloc when given no buffer, so it must be released with
// free.
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using CText = std::unique_ptr<char, FreeDeleter>;

}  // namespace

CheckedModule::~CheckedModule() {
    Close();
}

// Lets go of any earlier module first, so a failed Open leaves the object closed with the reason
// in why. Once the file is open, each failing step closes the new descriptor before returning.
bool CheckedModule::Open(const std::string& folder, const std::string& path, std::string& why) {
    Close();
    if (folder.empty()) {
        why = "no plug-in folder";
        return false;
    }
    const CText realFolder(::realpath(folder.c_str(), nullptr));
    if (!realFolder) {
        why = "plug-in folder " + folder + ": " + ErrnoText(errno);
        return false;
    }
    const CText realFile(::realpath(path.c_str(), nullptr));
    if (!realFile) {
        why = ErrnoText(errno);
        return false;
    }
    std::string inside = realFolder.get();
    // The slash keeps /opt/lib from matching /opt/library/pen.so; a root folder already ends in
    // one and gets no second.
    if (inside.back() != '/') inside += '/';
    const std::string resolved = realFile.get();
    // Both paths have been through realpath, so symbolic links and ".." parts are gone and
    // comparing the beginnings is enough.
    if (resolved.compare(0, inside.size(), inside) != 0) {
        why = "resolves to " + resolved + ", outside the plug-in folder " + realFolder.get();
        return false;
    }
    // Not blocking: a FIFO or a device is refused below without waiting for a writer.
    const int fd =
        ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    // O_NOFOLLOW makes the open fail if the last path component has become a symbolic link since
    // realpath.
    if (fd < 0) {
        why = resolved + ": " + ErrnoText(errno);
        return false;
    }
    struct stat st {};
    // Asks the open descriptor and not the path, so the answer concerns the very file that is read
    // below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = resolved + " is not a regular file";
        return false;
    }
    // The loader opens the file again through this descriptor's name, so it maps what is checked.
    std::string loaderName = "/proc/self/fd/" + std::to_string(fd);
    char linked[4096];
    // readlink adds no terminating zero, so the comparison below builds its text from the returned
    // length. A file deleted meanwhile differs too, as Linux appends " (deleted)" to the link.
    const ssize_t n = ::readlink(loaderName.c_str(), linked, sizeof linked - 1);
    if (n < 0) {
        // Without /proc the file is loaded by its resolved path, checked just before.
        loaderName = resolved;
    } else if (std::string(linked, static_cast<size_t>(n)) != resolved) {
        ::close(fd);
        why = resolved + " changed while it was opened";
        return false;
    }
    // Runs before the lock is taken, so a long read does not hold up other threads, and uses the
    // size fstat reported for this descriptor.
    if (!PenModuleFile::Check(
            PenModuleFile::DescriptorSource(fd, static_cast<uint64_t>(st.st_size)), why)) {
        ::close(fd);
        return false;
    }

    OpenModules& modules = Modules();
    std::lock_guard<std::mutex> lock(modules.mutex);
    // Inserts an empty entry just when the identity is new. If the first opener got descriptor 7
    // and a later one gets 9, then 9 is closed and both use /proc/self/fd/7.
    auto [it, added] = modules.byIdentity.try_emplace({st.st_dev, st.st_ino});
    OpenModule& module = it->second;
    if (added) {
        module.fd = fd;
        module.loaderName = loaderName;
    } else {
        // The file is open already, under the name the loader knows it by.
        ::close(fd);
    }
    module.users += 1;
    m_loaderName = module.loaderName;
    // Close finds the table entry again through this device and inode.
    m_identity = st;
    m_open = true;
    return true;
}

// Does nothing on a module that is not open, so calling it again, or from the destructor after an
// explicit Close, does not lower the count twice.
void CheckedModule::Close() {
    if (!m_open) return;
    m_open = false;
    OpenModules& modules = Modules();
    std::lock_guard<std::mutex> lock(modules.mutex);
    auto it = modules.byIdentity.find({m_identity.st_dev, m_identity.st_ino});
    if (it == modules.byIdentity.end()) return;
    OpenModule& module = it->second;
    // Other users still need the descriptor and its name; just the last one goes on to release
    // them.
    if (--module.users > 0) return;
    // A library the loader keeps (its own references, or one it cannot unload) stays known by
    // this name, so the descriptor stays open with it: a later file given this descriptor
    // number must never be taken for it.
    if (void* still = ::dlopen(module.loaderName.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
        ::dlclose(still);
        // RTLD_NOLOAD loads nothing but takes a reference if the library is present, which the
        // dlclose gives back. The entry stays with zero users, and the next Open of this file
        // raises it to one under the same name.
        return;
    }
    ::close(module.fd);
    // Erased last, because module refers to the entry inside the map and its descriptor has to be
    // closed first.
    modules.byIdentity.erase(it);
}

}  // namespace Orvi
