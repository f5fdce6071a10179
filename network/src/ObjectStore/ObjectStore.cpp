#include "ObjectStore/ObjectStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Client/Client.h"
#include "Client/Guard.h"
#include "Log/Log.h"
#include "Request/Request.h"

namespace cloud {

namespace {

constexpr const char* kRoot = "KAVEL3";
constexpr const char* kUploadPrefix = "[cloud_upload_file]Error Code: ";
constexpr const char* kDownloadPrefix = "[cloud_download_file]Error Code: ";
constexpr const char* kDeletePrefix = "[cloud_delete_file]Error Code: ";
constexpr const char* kOctetStream = "application/octet-stream";

bool is_dot_segment(const std::string& s) {
    return s == "." || s == "..";
}

// The identity the object store expects, in its order.
std::vector<QueryParam> object_query(const char* action, const cloud_trans_user_info& user) {
    return {{"action", action},  {"access_token", user.access_token},
            {"uid", user.uid},   {"cid", user.cid},
            {"ctid", user.ctid}, {"did", user.did}};
}

// An upload's body, read by libcurl straight from the caller's block.
struct UploadSource {
    const unsigned char* data;
    size_t length;
    size_t position;
};

size_t read_upload(char* buffer, size_t size, size_t count, void* arg) {
    auto& source = *static_cast<UploadSource*>(arg);
    const size_t n = std::min(size * count, source.length - source.position);
    if (n) std::memcpy(buffer, source.data + source.position, n);
    source.position += n;
    return n;
}

int seek_upload(void* arg, curl_off_t offset, int origin) {
    auto& source = *static_cast<UploadSource*>(arg);
    if (origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
    if (offset < 0 || static_cast<uint64_t>(offset) > source.length) return CURL_SEEKFUNC_FAIL;
    source.position = static_cast<size_t>(offset);
    return CURL_SEEKFUNC_OK;
}

struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

// One part named "file" carrying the bytes as a binary file.
CURLcode build_form(CURL* h, const ObjectPath& path, UploadSource& source,
                    std::unique_ptr<curl_mime, MimeDeleter>& form) {
    form.reset(curl_mime_init(h));
    if (!form) return CURLE_OUT_OF_MEMORY;
    curl_mimepart* part = curl_mime_addpart(form.get());
    if (!part) return CURLE_OUT_OF_MEMORY;
    CURLcode rc = curl_mime_name(part, "file");
    if (rc == CURLE_OK) rc = curl_mime_filename(part, path.name.c_str());
    if (rc == CURLE_OK) rc = curl_mime_type(part, kOctetStream);
    if (rc == CURLE_OK) {
        curl_slist* headers = curl_slist_append(nullptr, "Content-Transfer-Encoding: binary");
        rc = headers ? curl_mime_headers(part, headers, 1) : CURLE_OUT_OF_MEMORY;
        if (rc != CURLE_OK) curl_slist_free_all(headers);
    }
    if (rc == CURLE_OK)
        rc = curl_mime_data_cb(part, static_cast<curl_off_t>(source.length), read_upload,
                               seek_upload, nullptr, &source);
    return rc;
}

// Only a 200 with exactly this type carries the object itself; anything else is the
// service's answer about it.
bool is_file_answer(CURL* h) {
    long status = 0;
    char* type = nullptr;
    if (!h || curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return false;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) != CURLE_OK) return false;
    return status == 200 && type && std::strcmp(type, kOctetStream) == 0;
}

// A download's receive buffer, capped at the answer limit as soon as the headers show that the
// body is not the object: an error answer is never collected up to the download cap.
struct DownloadTarget {
    download_memory* memory;
    bool checked = false;
};

size_t write_download(char* bytes, size_t size, size_t count, void* arg) {
    auto& target = *static_cast<DownloadTarget*>(arg);
    if (!target.checked) {
        target.checked = true;
        if (!is_file_answer(client_state().handle))
            target.memory->limit = std::min<uint64_t>(target.memory->limit, kMaxAnswerBytes);
    }
    return write_to_memory_callback(bytes, size, count, target.memory);
}

}  // namespace

bool make_download_memory(download_memory& memory, uint64_t limit) {
    memory = download_memory{};
    memory.data = static_cast<unsigned char*>(std::malloc(1));
    if (!memory.data) return false;
    memory.data[0] = 0;
    memory.capacity = 1;
    memory.limit = limit;
    return true;
}

void release_download_memory(download_memory& memory) {
    std::free(memory.data);
    memory = download_memory{};
}

size_t write_to_memory_callback(char* bytes, size_t size, size_t count, void* user) {
    auto& memory = *static_cast<download_memory*>(user);
    // libcurl hands at most CURL_MAX_WRITE_SIZE per call, so size * count does not overflow.
    const size_t n = size * count;
    if (n > memory.limit - memory.size) return 0;
    const size_t needed = memory.size + n + 1;
    if (needed > memory.capacity) {
        // Double the block, but never past the limit and its terminator.
        const uint64_t most = memory.limit == UINT64_MAX ? UINT64_MAX : memory.limit + 1;
        const size_t grown = static_cast<size_t>(std::min<uint64_t>(
            std::max(needed, memory.capacity * 2), std::max<uint64_t>(most, needed)));
        void* block = std::realloc(memory.data, grown);
        if (!block) return 0;
        memory.data = static_cast<unsigned char*>(block);
        memory.capacity = grown;
    }
    if (n) std::memcpy(memory.data + memory.size, bytes, n);
    memory.size += n;
    memory.data[memory.size] = 0;
    return n;
}

bool make_object_path(const std::string& syncKey, const std::string& filePath, ObjectPath& out) {
    const size_t slash = filePath.rfind('/');
    const std::string name = slash == std::string::npos ? filePath : filePath.substr(slash + 1);
    if (name.empty() || is_dot_segment(name)) return false;
    if (syncKey.empty() || is_dot_segment(syncKey) || syncKey.find('/') != std::string::npos)
        return false;
    out.folder = std::string(kRoot) + "/" + percent_encode(syncKey);
    out.name = percent_encode(name);
    out.raw_name = name;
    return true;
}

cloud_trans_error_code cloud_upload_file(const cloud_trans_user_info& user, const ObjectPath& path,
                                         const unsigned char* data, size_t length) {
    log("folder_dir : ", path.folder);
    log("file_name : ", path.name);
    std::vector<QueryParam> query = object_query("upload", user);
    query.push_back({"file_name", path.raw_name});
    std::string answer;
    UploadSource source{data, length, 0};
    std::unique_ptr<curl_mime, MimeDeleter> form;
    Request request{RequestKind::Upload, kUploadPrefix};
    request.url = build_url(client_state().server_address, "/store/" + path.folder, query);
    request.prepare = [&](CURL* h) {
        log("length: ", length);
        const CURLcode rc = build_form(h, path, source, form);
        log("formadd2 : ", static_cast<int>(rc));
        if (rc != CURLE_OK) return CLOUD_TRANS_ERR_UNKNOWN;
        request.form = form.get();
        return CLOUD_TRANS_OK;
    };
    const cloud_trans_error_code result = run_request(request, answer);
    // The handle must not keep pointing at the form that dies here.
    if (CURL* h = client_state().handle) curl_easy_setopt(h, CURLOPT_MIMEPOST, nullptr);
    return result;
}

cloud_trans_error_code ors_download_file(const cloud_trans_user_info& user, const ObjectPath& path,
                                         DownloadedBytes& out) {
    out = DownloadedBytes{};
    std::string unused;
    Request request{RequestKind::Download, kDownloadPrefix};
    request.url = build_url(client_state().server_address, "/store/" + path.full(),
                            object_query("download", user));
    download_memory memory;
    if (!make_download_memory(memory, client_state().settings.max_download_bytes)) {
        log("req_url: ", request.url.logged);
        return finish(kDownloadPrefix, CLOUD_TRANS_ERR_UNKNOWN);
    }
    DownloadTarget target{&memory};
    request.write = write_download;
    request.write_data = &target;
    // A 400 is read below whether or not it has a body.
    request.received_nothing = [] { return false; };
    bool isFile = false;
    request.evaluate = [&](long status) {
        CURL* h = client_state().handle;
        char* type = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) != CURLE_OK) type = nullptr;
        if (type) log("Content-Type: ", type);
        curl_off_t size = 0;
        if (curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &size) == CURLE_OK)
            log("Download Size: ", static_cast<double>(size), " bytes");
        curl_off_t speed = 0;
        if (curl_easy_getinfo(h, CURLINFO_SPEED_DOWNLOAD_T, &speed) == CURLE_OK)
            log("Download Speed: ", static_cast<double>(speed), " bytes/sec");
        isFile = status == 200 && is_file_answer(h);
        if (isFile) return CLOUD_TRANS_OK;
        if (status == 400 && memory.size == 0) return as_code(400);
        // Anything else is the service's answer, within the answer limit (see write_download).
        // It holds no object, so it is never a success, whatever rcode it claims.
        const cloud_trans_error_code code = json_parse_rcode(
            std::string_view(reinterpret_cast<const char*>(memory.data), memory.size));
        return code == CLOUD_TRANS_OK ? CLOUD_TRANS_ERR_UNKNOWN : code;
    };
    const cloud_trans_error_code result = run_request(request, unused);
    if (result == CLOUD_TRANS_OK && isFile) {
        // The receive buffer itself goes to the caller, trimmed to the bytes and the terminator.
        if (void* trimmed = std::realloc(memory.data, memory.size + 1))
            memory.data = static_cast<unsigned char*>(trimmed);
        out.data = memory.data;
        out.size = memory.size;
        memory = download_memory{};
    }
    release_download_memory(memory);
    return result;
}

cloud_trans_error_code cloud_delete_file(const cloud_trans_user_info& user,
                                         const ObjectPath& path) {
    std::string answer;
    Request request{RequestKind::FileDelete, kDeletePrefix};
    request.url = build_url(client_state().server_address, "/store/" + path.full(),
                            object_query("delete", user));
    return run_request(request, answer);
}

}  // namespace cloud

using namespace cloud;

cloud_common_output_data cloud_data_sync_upload_file(cloud_trans_user_info user,
                                                     std::string syncKey, std::string filePath,
                                                     const unsigned char* data, size_t length) {
    cloud_common_output_data failure{CLOUD_TRANS_ERR_UNKNOWN, {}};
    return guarded(failure, [&] {
        cloud_common_output_data result{CLOUD_TRANS_ERR_UNKNOWN, syncKey};
        if (is_invalid_user_info(user) || !data) {
            result.code = CLOUD_TRANS_ERR_INVALID_PARAM;
            return result;
        }
        ObjectPath path;
        // The file name is checked before a new key is made for it.
        if (!make_object_path(syncKey.empty() ? std::string("k") : syncKey, filePath, path)) {
            result.code = CLOUD_TRANS_ERR_INVALID_PARAM;
            return result;
        }
        if (syncKey.empty()) {
            result.text = cloud_data_sync_create_synckey(user.did);
            if (result.text.empty()) return result;
            if (!make_object_path(result.text, filePath, path)) {
                result.code = CLOUD_TRANS_ERR_INVALID_PARAM;
                return result;
            }
        }
        if (!is_network_alive(client_state().network_flags)) {
            result.code = CLOUD_TRANS_ERR_NETWORK;
            return result;
        }
        result.code = cloud_upload_file(user, path, data, length);
        return result;
    });
}

download_file_output_data cloud_download_file(cloud_trans_user_info user, std::string syncKey,
                                              std::string filePath) {
    download_file_output_data failure{CLOUD_TRANS_ERR_UNKNOWN, {}, nullptr, 0};
    return guarded(failure, [&] {
        download_file_output_data result{CLOUD_TRANS_ERR_UNKNOWN, syncKey, nullptr, 0};
        ObjectPath path;
        if (is_invalid_user_info(user) || syncKey.empty() || filePath.empty() ||
            !make_object_path(syncKey, filePath, path)) {
            result.code = CLOUD_TRANS_ERR_INVALID_PARAM;
            return result;
        }
        if (!is_network_alive(client_state().network_flags)) {
            result.code = CLOUD_TRANS_ERR_NETWORK;
            return result;
        }
        DownloadedBytes bytes;
        result.code = ors_download_file(user, path, bytes);
        result.data = bytes.data;
        result.size = bytes.size;
        return result;
    });
}

cloud_common_output_data cloud_data_sync_delete_file(cloud_trans_user_info user,
                                                     std::string syncKey, std::string filePath) {
    cloud_common_output_data failure{CLOUD_TRANS_ERR_UNKNOWN, {}};
    return guarded(failure, [&] {
        cloud_common_output_data result{CLOUD_TRANS_ERR_UNKNOWN, syncKey};
        ObjectPath path;
        if (is_invalid_user_info(user) || syncKey.empty() || filePath.empty() ||
            !make_object_path(syncKey, filePath, path)) {
            result.code = CLOUD_TRANS_ERR_INVALID_PARAM;
            return result;
        }
        if (!is_network_alive(client_state().network_flags)) {
            result.code = CLOUD_TRANS_ERR_NETWORK;
            return result;
        }
        result.code = cloud_delete_file(user, path);
        return result;
    });
}
