// The second sync service's listing over 80 chunks of 255 notes, served from memory as HTTP
// replies: the engine's listAllNotes (HTTP, decoding, filtering, the guid index) against
// decoding the same chunks alone with Thrift's binary protocol, in the same run. Goal: at most
// 1.5 times the decoding alone.
#include <benchmark/benchmark.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TVirtualTransport.h>

#include <memory>
#include <string>
#include <vector>

#include "EvernoteSyncManager/EvernoteSyncEngine.h"
#include "EvernoteSyncManager/SyncConnection.h"

namespace es = kavel::secondsync;
namespace tt = apache::thrift::transport;
namespace tp = apache::thrift::protocol;

// Hands out the connection's m_impl by reference, so that BM_ListAllNotes can put its own
// transport under the note side. The reference is good only while the connection lives.
struct EvernoteSyncConnectionAccess {
    static EvernoteSyncConnection::Impl& body(EvernoteSyncConnection& c) { return *c.m_impl; }
};

namespace {

// 80 chunks of 255 make 20,400 notes. The ids run from 0 to 20399, at most five digits, which
// keeps the padding count 12 - id.size() in ChunkReply positive.
constexpr int kChunks = 80;
constexpr int kNotesPerChunk = 255;

// The Thrift reply of getSyncChunk for chunk c.
std::string ChunkReply(int c) {
    es::SyncChunk chunk;
    chunk.currentTime = 1;
    chunk.updateCount = kChunks * kNotesPerChunk;
    // Chunk 0 ends at 255 and chunk 79 at 80 * 255 = 20400, which equals updateCount; every
    // earlier chunk stays below it.
    chunk.chunkHighUSN = (c + 1) * kNotesPerChunk;
    // Thrift leaves an optional field out of the written bytes when its __isset flag is false, so
    // each optional field filled here needs its flag as well.
    chunk.__isset.chunkHighUSN = chunk.__isset.notes = chunk.__isset.notebooks = true;
    es::Notebook notebook;
    notebook.guid = "notebook-0001";
    notebook.__isset.guid = true;
    chunk.notebooks.push_back(notebook);
    for (int i = 0; i < kNotesPerChunk; ++i) {
        // Numbers run on across the chunks, so no guid repeats: note 3 of chunk 2 is 2 * 255 + 3 =
        // 513, and its guid ends in nine zeros and 513.
        const std::string id = std::to_string(c * kNotesPerChunk + i);
        es::Note note;
        note.guid = "4a3f9c2e-0000-4000-8000-" + std::string(12 - id.size(), '0') + id;
        note.notebookGuid = notebook.guid;
        note.updated = 1700000000000 + i;
        note.__isset.guid = note.__isset.notebookGuid = note.__isset.updated = true;
        note.__isset.resources = true;
        for (int r = 0; r < 2; ++r) {
            es::Resource res;
            res.guid = note.guid + (r ? "-img" : "-kvx");
            res.mime = r ? "image/png" : "application/kvx";
            res.data.bodyHash = "0123456789abcdef0123456789abcdef";
            res.data.size = 4096;
            res.data.__isset.bodyHash = res.data.__isset.size = true;
            res.attributes.fileName = "\"Note " + id + ".kvx\"";
            res.attributes.__isset.fileName = true;
            res.__isset.guid = res.__isset.mime = res.__isset.data = res.__isset.attributes = true;
            note.resources.push_back(res);
        }
        chunk.notes.push_back(note);
    }
    // The reply is a whole Thrift message, header included; BM_DecodeChunksAlone has to read that
    // header before the result.
    auto buffer = std::make_shared<tt::TMemoryBuffer>();
    tp::TBinaryProtocol protocol(buffer);
    es::NoteStore_getSyncChunk_result result;
    result.success = chunk;
    result.__isset.success = true;
    protocol.writeMessageBegin("getSyncChunk", apache::thrift::protocol::T_REPLY, 0);
    result.write(&protocol);
    protocol.writeMessageEnd();
    return buffer->getBufferAsString();
}

// Built on the first call and kept, so both benchmarks decode the same bytes. Each makes that
// first call before its timed loop, which keeps the encoding out of the measurement.
const std::vector<std::string>& Replies() {
    static const std::vector<std::string> replies = [] {
        std::vector<std::string> r;
        for (int c = 0; c < kChunks; ++c) r.push_back(ChunkReply(c));
        return r;
    }();
    return replies;
}

// Answers each request written to it with the next chunk as an HTTP reply.
class ReplayTransport : public tt::TVirtualTransport<ReplayTransport> {
public:
    // The headers are joined to the bodies once, here, so a read during the timed loop only copies
    // bytes. Content-Length counts the body alone and tells the HTTP reader where the reply ends.
    ReplayTransport() {
        for (const std::string& body : Replies())
            m_http.push_back(
                "HTTP/1.1 200 OK\r\nContent-Type: application/x-thrift\r\n"
                "Content-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    bool isOpen() const override { return true; }
    // Needed before every listing: after 80 flushes the replies are used up and read() would
    // return 0 at once.
    void rewind() {
        m_next = 0;
        m_pos = 0;
        m_current = nullptr;
    }
    // The request is dropped unread; which chunk comes back depends only on how many flushes there
    // have been.
    void write(const uint8_t*, uint32_t) {}
    // One flush stands for one finished request and moves on to the next reply, dropping whatever
    // was left unread of the last one. Past the last reply m_current is null.
    void flush() override {
        m_current = m_next < m_http.size() ? &m_http[m_next++] : nullptr;
        m_pos = 0;
    }
    uint32_t read(uint8_t* buf, uint32_t len) {
        if (!m_current) return 0;
        // Hands over no more than what is left of the current reply: with 100 bytes left and len
        // 512 it gives 100, and the next call gives 0 until another flush.
        const size_t n = std::min<size_t>(len, m_current->size() - m_pos);
        std::memcpy(buf, m_current->data() + m_pos, n);
        m_pos += n;
        return uint32_t(n);
    }

private:
    std::vector<std::string> m_http;
    size_t m_next = 0, m_pos = 0;
    // Points into m_http, which does not change after the constructor, so the pointer stays valid.
    const std::string* m_current = nullptr;
};

void BM_DecodeChunksAlone(benchmark::State& state) {
    const auto& replies = Replies();
    size_t notes = 0;
    for (auto _ : state) {
        for (const std::string& reply : replies) {
            // The buffer reads the reply's bytes in place without copying them; the const_cast
            // only satisfies the constructor, as nothing writes to them.
            auto buffer = std::make_shared<tt::TMemoryBuffer>(
                reinterpret_cast<uint8_t*>(const_cast<char*>(reply.data())),
                uint32_t(reply.size()));
            tp::TBinaryProtocol protocol(buffer);
            std::string name;
            tp::TMessageType type;
            int32_t seq = 0;
            protocol.readMessageBegin(name, type, seq);
            es::SyncChunk chunk;
            // The presult form holds a pointer to the chunk and decodes straight into it, so
            // success must be set before read().
            es::NoteStore_getSyncChunk_presult result;
            result.success = &chunk;
            result.read(&protocol);
            notes += chunk.notes.size();
        }
    }
    benchmark::DoNotOptimize(notes);
    state.counters["notes"] = double(notes) / double(state.iterations());
}
BENCHMARK(BM_DecodeChunksAlone)->Unit(benchmark::kMillisecond);

void BM_ListAllNotes(benchmark::State& state) {
    EvernoteSyncSettings settings;
    settings.host = "127.0.0.1";
    auto connection = std::make_shared<EvernoteSyncConnection>(settings);
    auto replay = std::make_shared<ReplayTransport>();
    EvernoteSyncConnection::Impl& body = EvernoteSyncConnectionAccess::body(*connection);
    // Rebuilds the note side over the replay transport before any engine uses the connection, so
    // the listing is answered from memory.
    secondsync_detail::buildSide(body.note, replay, body.host, "/edam/note/s1", body.config);
    size_t listed = 0;
    for (auto _ : state) {
        replay->rewind();
        // A new engine for each iteration, made inside the timed part, while the connection and
        // the replay transport are shared by all iterations.
        EvernoteSyncEngine engine(connection);
        if (!engine.listAllNotes()) state.SkipWithError(engine.errorMessage().c_str());
        listed += engine.listedNotes().size();
    }
    benchmark::DoNotOptimize(listed);
    state.counters["notes"] = double(listed) / double(state.iterations());
}
BENCHMARK(BM_ListAllNotes)->Unit(benchmark::kMillisecond);

}  // namespace
