#include "Md5/Md5.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace Md5 {

namespace {

constexpr size_t kReadPiece = 64 * 1024;

struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

class FileHandle {
public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

struct State::Impl {
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> context{EVP_MD_CTX_new()};
    bool started = false;
};

State::State() : m_impl(new Impl) {}
State::~State() = default;

bool State::start() {
    m_impl->started =
        m_impl->context && EVP_DigestInit_ex(m_impl->context.get(), EVP_md5(), nullptr) == 1;
    return m_impl->started;
}

bool State::append(const void* data, size_t length) {
    if (!m_impl->started) return false;
    if (length == 0) return true;
    if (!data) return false;
    return EVP_DigestUpdate(m_impl->context.get(), data, length) == 1;
}

bool State::finish(Digest& digest) {
    if (!m_impl->started) return false;
    m_impl->started = false;
    unsigned int size = 0;
    return EVP_DigestFinal_ex(m_impl->context.get(), digest.data(), &size) == 1 &&
           size == digest.size();
}

std::string toText(const Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

std::string ofText(std::string_view bytes) {
    State state;
    Digest digest{};
    if (!state.start() || !state.append(bytes.data(), bytes.size()) || !state.finish(digest))
        return {};
    return toText(digest);
}

bool ofFile(const std::string& path, std::string& text) {
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return false;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    State state;
    if (!state.start()) return false;
    std::vector<uint8_t> piece(kReadPiece);
    for (;;) {
        const ssize_t got = ::read(file.get(), piece.data(), piece.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        if (!state.append(piece.data(), static_cast<size_t>(got))) return false;
    }
    Digest digest{};
    if (!state.finish(digest)) return false;
    text = toText(digest);
    return true;
}

}  // namespace Md5
