#pragma once

// MD5 digests (RFC 1321) for the sync checksums: a state fed in pieces of any length, the 16
// digest bytes, and their text form of 32 lower-case hexadecimal digits. The digest itself is
// OpenSSL's; a state is the caller's own, so separate states may run on separate threads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Md5 {

using Digest = std::array<uint8_t, 16>;

class State {
public:
    State();
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Starts over: nothing fed yet. False when the digest cannot be set up.
    bool start();
    // Adds the bytes; a length of 0 adds nothing.
    bool append(const void* data, size_t length);
    // Pads, gives the digest and leaves the state to be started again.
    bool finish(Digest& digest);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The 32-digit text of a digest, high digit of each byte first.
std::string toText(const Digest& digest);

// The digest text of the bytes; empty when the digest cannot be taken.
std::string ofText(std::string_view bytes);
// The digest text of the file's bytes, read in 64 KiB pieces; false when the file cannot be
// opened as a regular file or read to its end.
bool ofFile(const std::string& path, std::string& text);

}  // namespace Md5
