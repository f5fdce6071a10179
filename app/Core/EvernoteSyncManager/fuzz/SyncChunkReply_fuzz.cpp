// Reads arbitrary bytes as the body of the service's reply to a sync chunk request, through the
// engine's listing. Nothing may throw or crash; a refused reply lists nothing, and an accepted
// one lists no more entries than its bytes could describe.
#include <thrift/transport/TVirtualTransport.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "EvernoteSyncManager/EvernoteSyncEngine.h"
#include "EvernoteSyncManager/SyncConnection.h"

struct EvernoteSyncConnectionAccess {
    static EvernoteSyncConnection::Impl& body(EvernoteSyncConnection& c) { return *c.m_impl; }
};

namespace {

// Answers the first request with the reply given, then has nothing more to read.
class OneReply : public apache::thrift::transport::TVirtualTransport<OneReply> {
public:
    explicit OneReply(std::string reply) : m_reply(std::move(reply)) {}
    bool isOpen() const override { return m_open; }
    void close() override { m_open = false; }
    void write(const uint8_t*, uint32_t) {}
    uint32_t read(uint8_t* buf, uint32_t len) {
        const size_t n = std::min<size_t>(len, m_reply.size() - m_pos);
        std::memcpy(buf, m_reply.data() + m_pos, n);
        m_pos += n;
        return uint32_t(n);
    }

private:
    std::string m_reply;
    size_t m_pos = 0;
    bool m_open = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EvernoteSyncSettings settings;
    settings.host = "127.0.0.1";
    auto connection = std::make_shared<EvernoteSyncConnection>(settings);
    EvernoteSyncConnection::Impl& body = EvernoteSyncConnectionAccess::body(*connection);
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) +
                              "\r\n\r\n" + std::string(reinterpret_cast<const char*>(data), size);
    secondsync_detail::buildSide(body.note, std::make_shared<OneReply>(reply), body.host,
                                 "/edam/note/s1", body.config);
    EvernoteSyncEngine engine(connection);
    const bool listed = engine.listAllNotes();
    // An entry needs at least a note and a resource field header and its MIME type's bytes.
    if (engine.listedNotes().size() * 15 > size) std::abort();
    if (!listed && engine.errorMessage().empty()) std::abort();
    return 0;
}
