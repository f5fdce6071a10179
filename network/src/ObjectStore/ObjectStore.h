#pragma once

// The object store: a synced note's files, one object per file under a folder named after the
// note's sync key ("KAVEL3/<sync key>/<file name>"). Upload from memory, download into memory,
// delete.

#include <cstddef>
#include <cstdint>
#include <string>

#include "kavelPcNetwork/CloudClient.h"

namespace cloud {

// The receive buffer of a download: a malloc block that always holds one zero byte after the
// bytes received, grown geometrically up to the limit.
struct download_memory {
    unsigned char* data = nullptr;
    size_t size = 0;      // bytes received
    size_t capacity = 0;  // bytes allocated
    uint64_t limit = 0;   // most bytes accepted
};

// Makes the empty buffer (one zero byte). False when it cannot be allocated.
bool make_download_memory(download_memory& memory, uint64_t limit);
void release_download_memory(download_memory& memory);

// libcurl write callback appending to a download_memory (the user data). Fails the transfer
// (CURLE_WRITE_ERROR) when the buffer cannot grow or the limit would be passed.
size_t write_to_memory_callback(char* bytes, size_t size, size_t count, void* memory);

// Where an object lives. Each segment is percent-encoded once from its raw text, so a space is
// "%20" and no segment can add or remove a level.
struct ObjectPath {
    std::string folder;    // "KAVEL3/<sync key>", encoded
    std::string name;      // the file name, encoded
    std::string raw_name;  // the file name as the caller gave it

    std::string full() const { return folder + "/" + name; }
};

// The object path of a file: the last "/" component of filePath under the sync key's folder.
// False for an empty name, "." or "..", and for a sync key that is empty, "." or "..", or holds
// "/": such a path would name another object or the key's whole folder.
bool make_object_path(const std::string& syncKey, const std::string& filePath, ObjectPath& out);

// The three requests.
cloud_trans_error_code cloud_upload_file(const cloud_trans_user_info& user, const ObjectPath& path,
                                         const unsigned char* data, size_t length);

// On success out holds the received bytes (a malloc block the caller frees) and their count.
struct DownloadedBytes {
    unsigned char* data = nullptr;
    size_t size = 0;
};
cloud_trans_error_code ors_download_file(const cloud_trans_user_info& user, const ObjectPath& path,
                                         DownloadedBytes& out);

cloud_trans_error_code cloud_delete_file(const cloud_trans_user_info& user, const ObjectPath& path);

}  // namespace cloud
