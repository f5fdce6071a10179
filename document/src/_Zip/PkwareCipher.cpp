/*
 * Encrypts and decrypts zip entry bytes by XOR with a byte drawn from three running keys. Each
 * plain byte then moves the keys on, so header and data must pass through one object in their
 * order in the entry.
 */
#include "_Zip/PkwareCipher.h"

#include <sys/random.h>
#include <zlib.h>

#include <cerrno>

namespace Orvi::Doc {

namespace {

// zlib's CRC-32 table, fetched once.
const z_crc_t* const kCrcTable = get_crc_table();

inline uint32_t Crc32Byte(uint32_t crc, uint8_t byte) {
    return kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

}  // namespace

PkwareCipher::PkwareCipher(const char* password) : m_keys{0x12345678u, 0x23456789u, 0x34567890u} {
    if (!password) return;
    for (const char* p = password; *p; ++p) Update(static_cast<uint8_t>(*p));
}

uint8_t PkwareCipher::KeyStream() const {
    // With 16 bits kept, the product is at most 65535 * 65534 and fits 32 bits.
    const uint32_t temp = (m_keys[2] | 2u) & 0xFFFFu;
    return static_cast<uint8_t>((temp * (temp ^ 1u)) >> 8);
}

void PkwareCipher::Update(uint8_t plain) {
    // Each key takes in the one updated just before it, so these steps cannot be reordered.
    m_keys[0] = Crc32Byte(m_keys[0], plain);
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFFu)) * 134775813u + 1u;
    m_keys[2] = Crc32Byte(m_keys[2], static_cast<uint8_t>(m_keys[1] >> 24));
}

uint8_t PkwareCipher::Encrypt(uint8_t plain) {
    const uint8_t cipher = plain ^ KeyStream();
    Update(plain);
    return cipher;
}

uint8_t PkwareCipher::Decrypt(uint8_t cipher) {
    const uint8_t plain = cipher ^ KeyStream();
    // The keys follow the plain byte, not the cipher byte, which keeps both directions in step.
    Update(plain);
    return plain;
}

void PkwareCipher::Encrypt(uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) data[i] = Encrypt(data[i]);
}

void PkwareCipher::Decrypt(uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) data[i] = Decrypt(data[i]);
}

bool PkwareCipher::MakeHeader(uint32_t check, uint8_t header[kHeaderSize]) {
    size_t have = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal.
    while (have < kHeaderSize - 2) {
        ssize_t n = ::getrandom(header + have, kHeaderSize - 2 - have, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        have += static_cast<size_t>(n);
    }
    // A check of 0xAABBCCDD gives BB here and AA in the last byte.
    header[10] = static_cast<uint8_t>(check >> 16);
    header[11] = static_cast<uint8_t>(check >> 24);
    Encrypt(header, kHeaderSize);
    return true;
}

}  // namespace Orvi::Doc
