#pragma once

// The body of the connection to the second sync service: one TLS socket, the user store side
// (HTTP path "/edam/user") and the note store side ("/edam/note/<shard>") over it, and the
// authentication both sides use. Only the thread running the engine touches it, except for
// forceStop, which writes to the socket's interrupt pair under the lock.

#include <NoteStore.h>
#include <UserStore.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/THttpClient.h>
#include <thrift/transport/TSSLSocket.h>
#include <thrift/transport/TVirtualTransport.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "EvernoteSyncManager/EvernoteSyncEngine.h"

namespace secondsync_detail {

namespace thrift = apache::thrift;

// A reply is held to this many bytes, its strings to this many and its containers to this many
// entries; only a resource download may carry the archive, up to the resource cap.
inline constexpr uint32_t kReplyLimit = 16u << 20;
inline constexpr int32_t kStringLimit = 16 << 20;
inline constexpr int32_t kContainerLimit = 100000;
// Room for the HTTP head and the reply's framing around a downloaded archive.
inline constexpr uint32_t kReplyOverhead = 1u << 20;

// Passes bytes through to the socket and fails a reply that grows past the limit, before the
// HTTP client buffers it whole. A request written starts the count over.
class BoundedTransport : public thrift::transport::TVirtualTransport<BoundedTransport> {
public:
    BoundedTransport(std::shared_ptr<thrift::transport::TTransport> inner,
                     std::shared_ptr<thrift::TConfiguration> config)
        : TVirtualTransport(config), m_inner(std::move(inner)) {}

    bool isOpen() const override { return m_inner->isOpen(); }
    bool peek() override { return m_inner->peek(); }
    void open() override { m_inner->open(); }
    void close() override { m_inner->close(); }
    uint32_t read(uint8_t* buf, uint32_t len);
    void write(const uint8_t* buf, uint32_t len);
    void flush() override { m_inner->flush(); }

    void setLimit(uint64_t limit) { m_limit = limit; }

private:
    std::shared_ptr<thrift::transport::TTransport> m_inner;
    uint64_t m_limit = kReplyLimit;
    uint64_t m_read = 0;
};

using Protocol = thrift::protocol::TBinaryProtocol;
using BodyProtocol = thrift::protocol::TBinaryProtocolT<thrift::transport::TMemoryBuffer>;

// Thrift's HTTP client that can also take a reply's whole body at once, so that a large reply is
// decoded from memory rather than through the HTTP client a field at a time.
class ReplyHttpClient : public thrift::transport::THttpClient {
public:
    using THttpClient::THttpClient;
    // Reads the next reply (status, headers, body); its body stays valid until the next read.
    void readReply(uint8_t** data, uint32_t* size) {
        readBuffer_.resetBuffer();
        readMoreData();
        readBuffer_.getBuffer(data, size);
        // Taken: the next reply, read either way, starts anew (the bytes stay where they are
        // until then).
        readBuffer_.resetBuffer();
    }
};

// One store's side: its transports, protocol and client.
template <class Client>
struct Side {
    std::shared_ptr<BoundedTransport> bounded;
    std::shared_ptr<ReplyHttpClient> http;
    std::shared_ptr<Protocol> protocol;
    std::unique_ptr<Client> client;
    // The same requests, their replies decoded from the body read whole (readReply).
    std::shared_ptr<thrift::transport::TMemoryBuffer> body;
    std::unique_ptr<Client> bodyClient;

    bool isOpen() const { return client && http && http->isOpen(); }
    void reset() {
        bodyClient.reset();
        body.reset();
        client.reset();
        protocol.reset();
        http.reset();
        bounded.reset();
    }
};

// Builds a store's side over the transport (the connection's socket): the reply bound, a
// buffer, the HTTP client for the host and path, the binary protocol with its limits and the
// client.
template <class Client>
void buildSide(Side<Client>& side, std::shared_ptr<thrift::transport::TTransport> under,
               const std::string& host, const std::string& path,
               std::shared_ptr<thrift::TConfiguration> config) {
    side.reset();
    side.bounded = std::make_shared<BoundedTransport>(std::move(under), config);
    auto buffered = std::make_shared<thrift::transport::TBufferedTransport>(side.bounded, config);
    side.http = std::make_shared<ReplyHttpClient>(buffered, host, path, config);
    side.protocol =
        std::make_shared<Protocol>(side.http, kStringLimit, kContainerLimit, false, true);
    side.client = std::make_unique<Client>(side.protocol);
    side.body = std::make_shared<thrift::transport::TMemoryBuffer>(config);
    side.bodyClient = std::make_unique<Client>(
        std::make_shared<BodyProtocol>(side.body, kStringLimit, kContainerLimit, false, true),
        side.protocol);
}

}  // namespace secondsync_detail

struct EvernoteSyncConnection::Impl {
    EvernoteSyncSettings settings;
    std::string host;
    int port = 443;
    std::shared_ptr<apache::thrift::TConfiguration> config;

    std::shared_ptr<apache::thrift::transport::TSSLSocketFactory> factory;
    std::shared_ptr<apache::thrift::transport::TSSLSocket> socket;
    secondsync_detail::Side<kavel::secondsync::UserStoreClient> user;
    secondsync_detail::Side<kavel::secondsync::NoteStoreClient> note;
    kavel::secondsync::AuthenticationResult authResult;
    std::string authToken;

    // The socket's interrupt pair: the socket watches the first, forceStop writes to the second.
    std::mutex interruptLock;
    std::shared_ptr<int> interruptListener;
    int interruptWriter = -1;
    std::atomic<bool> interrupted{false};

    ~Impl();
    // Drops both sides and the socket (closing it); the authentication stays.
    void closeAll();
    // A new interrupt pair for a new socket; false when the system gives none.
    bool newInterruptPair();
    void closeInterruptPair();
    // Wipes the token from memory.
    void clearToken();
};
