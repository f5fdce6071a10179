#pragma once

// File helpers of the transfers: meta-file trees, bounded reads and checked writes.

#include <cstdint>
#include <map>
#include <string>

namespace ControlCore::nimbra {

// The regular files under the folder (links and special files are left out) by their path
// below it ("/" separators), with the digest of their bytes; false when the folder cannot be
// walked or a file cannot be read.
bool metaFilesOf(const std::string& folder, std::map<std::string, std::string>& files);

// The whole content of a regular file of at most limit bytes; false otherwise.
bool readWholeFile(const std::string& path, uint64_t limit, std::string& bytes);

// Writes the bytes to a new file at the path (its folders made; an existing entry fails).
bool writeNewFile(const std::string& path, const unsigned char* data, size_t size);

// Copies a regular file (links refused) to a new file; false when it cannot be read whole or
// its size and time changed while it was read.
bool copySnapshot(const std::string& from, const std::string& to);

// Whether anything (a link included) is at the path.
bool existsAt(const std::string& path);
bool isRegularFile(const std::string& path);
bool isFolder(const std::string& path);

// The UTF-8 text escaped for a JSON string: quote, backslash and control characters, and "/"
// as "\/".
std::string jsonEscape(const std::string& text);

}  // namespace ControlCore::nimbra
