/*
 * Keeps the state behind one sync connection and takes it down again. The constructor turns the
 * settings into a host, a port and a message size limit. newInterruptPair replaces the descriptors
 * under interruptLock, the lock forceStop takes before it sets the flag and writes its byte, so a
 * stop from another thread finds either the old pair or the new one. BoundedTransport counts the
 * bytes of each reply on the way up from the socket.
 */
#include "SyncConnection.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>

namespace secondsync_detail {

uint32_t BoundedTransport::read(uint8_t* buf, uint32_t len) {
    const uint32_t got = m_inner->read(buf, len);
    // The bytes are counted after they arrive, so the limit can be overrun by one read at most. A
    // reply of exactly m_limit bytes passes.
    m_read += got;
    if (m_read > m_limit)
        throw thrift::transport::TTransportException(
            thrift::transport::TTransportException::CORRUPTED_DATA, "reply too large");
    return got;
}

void BoundedTransport::write(const uint8_t* buf, uint32_t len) {
    // Without this the count would add up over all replies of a long connection and fail a small
    // one.
    m_read = 0;
    m_inner->write(buf, len);
}

}  // namespace secondsync_detail

namespace {

// "host[:port]" split; false when the port is not a number from 1 to 65535.
bool splitHost(const std::string& text, std::string& host, int& port) {
    host = text;
    port = 443;
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return !host.empty();
    host = text.substr(0, colon);
    const std::string digits = text.substr(colon + 1);
    // At most five digits keep stoi from overflowing: 99999 converts and then fails the range
    // check below.
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::stoi(digits);
    return !host.empty() && port > 0 && port <= 65535;
}

}  // namespace

EvernoteSyncConnection::EvernoteSyncConnection(EvernoteSyncSettings settings)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->settings = std::move(settings);
    // A host text that does not parse leaves an empty host, whatever splitHost had stored by then.
    if (!splitHost(m_impl->settings.host, m_impl->host, m_impl->port)) m_impl->host.clear();
    // A downloaded archive may make a message as large as the cap.
    const uint64_t largest =
        uint64_t(m_impl->settings.resourceCap) + secondsync_detail::kReplyOverhead;
    // The sum is made in 64 bits because TConfiguration takes an int, and a cap near INT_MAX would
    // overflow it.
    m_impl->config = std::make_shared<apache::thrift::TConfiguration>(
        largest > INT_MAX ? INT_MAX : static_cast<int>(largest));
}

EvernoteSyncConnection::~EvernoteSyncConnection() = default;

void EvernoteSyncConnection::forceStop() {
    std::lock_guard<std::mutex> lock(m_impl->interruptLock);
    m_impl->interrupted = true;
    if (m_impl->interruptWriter >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_impl->interruptWriter, &byte, 1);
    }
}

EvernoteSyncConnection::Impl::~Impl() {
    try {
        closeAll();
    } catch (...) {
    }
    closeInterruptPair();
    clearToken();
}

void EvernoteSyncConnection::Impl::closeAll() {
    // Closing the socket ends both sides: their HTTP clients share it.
    if (socket) {
        try {
            socket->close();
        } catch (...) {
        }
    }
    note.reset();
    user.reset();
    socket.reset();
}

bool EvernoteSyncConnection::Impl::newInterruptPair() {
    std::lock_guard<std::mutex> lock(interruptLock);
    closeInterruptPair();
    interrupted = false;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    ::fcntl(pair[1], F_SETFL, O_NONBLOCK);
    interruptListener = std::make_shared<int>(pair[0]);
    interruptWriter = pair[1];
    return true;
}

void EvernoteSyncConnection::Impl::closeInterruptPair() {
    // The socket holding the listener is gone before a new pair replaces it.
    if (interruptListener) ::close(*interruptListener);
    if (interruptWriter >= 0) ::close(interruptWriter);
    interruptListener.reset();
    interruptWriter = -1;
}

void EvernoteSyncConnection::Impl::clearToken() {
    // clear() alone would leave the characters in the string's buffer.
    if (!authToken.empty()) OPENSSL_cleanse(authToken.data(), authToken.size());
    authToken.clear();
    if (!authResult.authenticationToken.empty())
        OPENSSL_cleanse(authResult.authenticationToken.data(),
                        authResult.authenticationToken.size());
    authResult.authenticationToken.clear();
}
