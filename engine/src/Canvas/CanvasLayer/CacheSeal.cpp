/*
 * Computes 64-bit keyed seals over an edit time and over a layer picture, and manages the key file
 * they depend on. A page's internal directory is cut down to its parent, that parent is where
 * CacheKeyOf reads the key or creates it on first use, and the key then goes into EditTimeSeal or
 * PictureSeal. Both seals build a little-endian byte message and pass it through SipHash24.
 * Changing the message layout, the domain strings or the byte order changes the resulting seals,
 * so stored ones would stop matching.
 */
#include "Canvas/CanvasLayer/CacheSeal.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Util/OrviEngineUtil.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

// The arrays are hashed with their terminating zero, so neither domain can be a prefix of the
// other and the two kinds of seal never share a message.
constexpr const char kEditTimeDomain[] = "kavel canvas edit time";
constexpr const char kPictureDomain[] = "kavel canvas layer picture";

// b must stay within 1 to 63, because a 64-bit shift by 64 is undefined.
uint64_t Rotl(uint64_t x, int b) {
    return (x << b) | (x >> (64 - b));
}

struct SipState {
    uint64_t v0, v1, v2, v3;
    void Round() {
        v0 += v1;
        v1 = Rotl(v1, 13);
        v1 ^= v0;
        v0 = Rotl(v0, 32);
        v2 += v3;
        v3 = Rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = Rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = Rotl(v1, 17);
        v1 ^= v2;
        v2 = Rotl(v2, 32);
    }
    void Absorb(uint64_t m) {
        v3 ^= m;
        Round();
        Round();
        v0 ^= m;
    }
};

// Sets missing only when open reports ENOENT, which lets the caller tell an absent key from an
// unusable one. On failure key may be partly overwritten.
bool ReadKey(const std::string& path, uint8_t* key, bool* missing) {
    *missing = false;
    // O_NONBLOCK keeps a FIFO at this path from hanging the open, and O_NOFOLLOW refuses a symlink
    // as the last component.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return false;
    }
    struct stat st {};
    // Checked on the open descriptor, so the answer concerns the very file that is read next.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              st.st_size == static_cast<off_t>(kCacheKeyBytes);
    size_t got = 0;
    while (ok && got < kCacheKeyBytes) {
        const ssize_t n = ::read(fd, key + got, kCacheKeyBytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        if (n > 0) got += static_cast<size_t>(n);
    }
    ::close(fd);
    return ok;
}

bool RandomBytes(uint8_t* out, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::getrandom(out + got, size - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

uint64_t SipHash24(const uint8_t* key, const uint8_t* data, size_t size) {
    const uint64_t k0 = GetLe64(key), k1 = GetLe64(key + 8);
    SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
               k1 ^ 0x7465646279746573ULL};
    // For 13 bytes, whole is 8: one full block is absorbed, then the last block carries the 5
    // remaining bytes in its low end and 13 in its top byte. When size is a multiple of 8, the
    // last block holds just the length.
    const size_t whole = size - size % 8;
    for (size_t i = 0; i < whole; i += 8) s.Absorb(GetLe64(data + i));
    uint64_t last = static_cast<uint64_t>(size & 0xFF) << 56;
    for (size_t i = whole; i < size; ++i)
        last |= static_cast<uint64_t>(data[i]) << (8 * (i - whole));
    s.Absorb(last);
    s.v2 ^= 0xFF;
    for (int i = 0; i < 4; ++i) s.Round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

bool CacheKeyOf(const std::string& root, uint8_t* key) {
    if (root.empty()) return false;
    const std::string path = root + "/" + kCacheKeyName;
    bool missing = false;
    if (ReadKey(path, key, &missing)) return true;
    // A key that exists but can't be read, or has the wrong size, is left alone and reported as
    // failure, not replaced.
    if (!missing) return false;
    // Made under a name of its own and linked into place: of two makers at once, one key wins
    // and both use it.
    uint8_t made[kCacheKeyBytes], suffix[8];
    if (!RandomBytes(made, sizeof made) || !RandomBytes(suffix, sizeof suffix)) return false;
    char name[32];
    std::snprintf(name, sizeof name, ".%016llx", static_cast<unsigned long long>(GetLe64(suffix)));
    const std::string temp = path + name;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, made, sizeof made) == static_cast<ssize_t>(sizeof made);
    const bool closed = ::close(fd) == 0;
    // link fails if the path already exists, where rename would overwrite a key another maker had
    // already begun using.
    const bool linked = written && closed && ::link(temp.c_str(), path.c_str()) == 0;
    ::unlink(temp.c_str());
    if (linked) {
        std::memcpy(key, made, sizeof made);
        return true;
    }
    // Losing the race ends here, picking up the winner's key. After a failed write with no key in
    // place, this read fails too.
    return ReadKey(path, key, &missing);
}

void PutLe64(std::vector<uint8_t>* out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t GetLe64(const uint8_t* p) {
    // One load (the seal hashes whole cache pictures 8 bytes at a time); the byte order is
    // turned on big-endian machines only.
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

uint64_t EditTimeSeal(const uint8_t* key, int64_t edited) {
    std::vector<uint8_t> message(kEditTimeDomain, kEditTimeDomain + sizeof kEditTimeDomain);
    PutLe64(&message, static_cast<uint64_t>(edited));
    return SipHash24(key, message.data(), message.size());
}

uint64_t PictureSeal(const uint8_t* key, int id, int64_t edited, const uint8_t* bytes,
                     size_t size) {
    std::vector<uint8_t> message(kPictureDomain, kPictureDomain + sizeof kPictureDomain);
    // Widened through int64_t so a negative id sign-extends: -1 becomes eight 0xFF bytes.
    PutLe64(&message, static_cast<uint64_t>(static_cast<int64_t>(id)));
    PutLe64(&message, static_cast<uint64_t>(edited));
    // The picture enters as its own hash, which keeps the outer message at a fixed length whatever
    // the picture size.
    PutLe64(&message, SipHash24(key, bytes, size));
    return SipHash24(key, message.data(), message.size());
}

bool CacheRootOf(PageDoc* page, std::string* root) {
    String folder;
    std::string utf8;
    if (!page || !folder.Construct() || !page->GetInternalDirectory(&folder) ||
        ToUtf8(&folder, utf8) != 0)
        return false;
    return CacheRootOfDirectory(std::move(utf8), root);
}

bool CacheRootOfDirectory(std::string directory, std::string* root) {
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    const size_t slash = directory.rfind('/');
    // "/a/b/" gives "/a", while "/a" and a name without a slash are refused, so the filesystem
    // root is never returned.
    if (slash == std::string::npos || slash == 0) return false;
    *root = directory.substr(0, slash);
    return true;
}

}  // namespace Orvi
