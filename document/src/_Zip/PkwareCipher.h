#pragma once

#include <cstddef>
#include <cstdint>

#include "_Common/DocLog.h"

namespace Orvi::Doc {

// The traditional PKWARE stream cipher of zip entries (the zip file format's "Traditional PKWARE
// Encryption"): three 32-bit keys updated by every plain byte.
class PkwareCipher {
public:
    static constexpr int kHeaderSize = 12;

    // Sets the keys from the password bytes up to their terminating zero.
    explicit PkwareCipher(const char* password);

    uint8_t Encrypt(uint8_t plain);
    uint8_t Decrypt(uint8_t cipher);
    void Encrypt(uint8_t* data, size_t size);
    void Decrypt(uint8_t* data, size_t size);

    // Makes the encrypted 12-byte header that precedes an entry's data: 10 random bytes from the
    // system's random source, then bits 16-23 and 24-31 of check (the entry's CRC-32). False
    // when no random bytes can be had.
    bool MakeHeader(uint32_t check, uint8_t header[kHeaderSize]);

private:
    uint8_t KeyStream() const;
    void Update(uint8_t plain);

    uint32_t m_keys[3];
};

}  // namespace Orvi::Doc
