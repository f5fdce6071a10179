#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvi {

class PageDoc;

// The screen cache is this machine's own state: every cache file carries a seal made with a key
// that lives beside the notes' cache folders ("<cache root>/.canvas_cache_key"), where no note
// archive is ever unpacked. A file that was not written here with that key, or whose bytes
// changed since, carries no matching seal and is refused.

inline constexpr size_t kCacheKeyBytes = 16;
inline constexpr const char* kCacheKeyName = ".canvas_cache_key";
inline constexpr size_t kSealBytes = 8;
// A cache picture ends with this mark and the seal of the bytes before it.
inline constexpr char kPictureSealMark[4] = {'K', 'V', 'S', '1'};
inline constexpr size_t kPictureSealBytes = sizeof kPictureSealMark + kSealBytes;

// SipHash-2-4 of the bytes under a 16-byte key.
uint64_t SipHash24(const uint8_t* key, const uint8_t* data, size_t size);

// The key of the cache root (the folder that holds the notes' cache folders), read from its key
// file, or made from random bytes when there is none yet. False when neither works: no cache is
// then written or accepted.
bool CacheKeyOf(const std::string& root, uint8_t* key);

// The cache root of a page: the folder that holds its note folder (its internal directory).
bool CacheRootOf(PageDoc* page, std::string* root);
// The same from the internal directory's text, for a caller that read it earlier.
bool CacheRootOfDirectory(std::string directory, std::string* root);

// The seal of an edit time, and of a layer's picture (its bytes before the seal) stored for
// that time.
uint64_t EditTimeSeal(const uint8_t* key, int64_t edited);
uint64_t PictureSeal(const uint8_t* key, int id, int64_t edited, const uint8_t* bytes, size_t size);

void PutLe64(std::vector<uint8_t>* out, uint64_t v);
uint64_t GetLe64(const uint8_t* p);

}  // namespace Orvi
