/*
 * Runs the sync engine's calls to the service over a connection it shares but does not build until
 * signing in asks for it. Signing in readies the user store first, because its authentication
 * yields the token and the shard that the note store side is opened with; listing then picks the
 * target notebook, which uploads need. Service calls pass through one guard that turns exceptions
 * into the engine's error state and closes the connection when it has failed. Later calls look at
 * what is still open and repair it. A stop flag, tested between steps, ends listings and transfers
 * early.
 */
#include "EvernoteSyncManager/EvernoteSyncEngine.h"

#include <json/json.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <sys/stat.h>
#include <thrift/transport/TBufferTransports.h>

#include <cstdio>
#include <new>
#include <sstream>

#include "Md5/Md5.h"
#include "SyncConnection.h"

namespace es = kavel::secondsync;
namespace tt = apache::thrift::transport;
namespace tp = apache::thrift::protocol;
using apache::thrift::TApplicationException;
using apache::thrift::TException;
using secondsync_detail::kContainerLimit;
using secondsync_detail::kReplyLimit;
using secondsync_detail::kReplyOverhead;
using secondsync_detail::kStringLimit;

namespace {

constexpr const char* kClientName = "testEvernote";
constexpr int16_t kVersionMajor = 1;
constexpr int16_t kVersionMinor = 24;
constexpr int32_t kChunkEntries = 255;
// Marks the archive among a note's resources: uploads set it and the listing keeps resources with
// exactly this type. The note body written by upload repeats this and the image type as literals,
// so they have to change together.
constexpr const char* kArchiveMime = "application/kvx";
constexpr const char* kImageMime = "image/png";
// Serves both as the content class of uploaded notes and as the key of their application data, so
// getNoteMetadata finds what upload stored under it.
constexpr const char* kAppDataKey = "velmora.kavel";
constexpr const char* kSource = "desktop.window";
constexpr const char* kUserPath = "/edam/user";
// The shard id of the signed-in user is appended, so shard "s1" gives "/edam/note/s1".
constexpr const char* kNotePathPrefix = "/edam/note/";

// Opens the en-note element; upload adds one en-media tag per resource and then the closing tag.
constexpr const char* kEnmlHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<!DOCTYPE en-note SYSTEM \"http://xml.evernote.com/pub/enml2.dtd\">"
    "<en-note style=\"word-wrap: break-word; -webkit-nbsp-mode: space; -webkit-line-break: "
    "after-white-space;\"><div></div>";

// The kinds of the error state.
constexpr int32_t kKindService = 0;
// Also recorded when no call could be made at all, as for a missing configuration or a note store
// that is not open.
constexpr int32_t kKindConnection = 1;

// How a guarded call ended.
enum class Outcome { Ok, Service, NotFound, Connection };

// A TLS socket factory that can also trust the system's certificate bundle.
class SocketFactory : public tt::TSSLSocketFactory {
public:
    SocketFactory() : TSSLSocketFactory(tt::SSLTLS) {}
    // Needs the OpenSSL context, which the base class keeps protected; this is why the factory is
    // subclassed.
    bool trustSystemBundle() { return SSL_CTX_set_default_verify_paths(ctx_->get()) == 1; }
};

// A regular file's bytes, at most `cap` of them; false when it cannot be read or is larger.
bool readFile(const std::string& path, uint64_t cap, std::string& bytes) {
    // The file is examined through the open handle, so the type and size tested belong to the very
    // file that is read.
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    struct stat st {};
    bool ok =
        ::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= cap;
    if (ok) {
        // A file that shrinks after the size was taken fails the read count, and one that grows
        // fails the end-of-file test. An empty file succeeds with no bytes.
        bytes.resize(size_t(st.st_size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
             std::fgetc(file) == EOF;
    }
    std::fclose(file);
    return ok;
}

// The note's title: the name value without its opening quote and from its last "." on (the
// extension and the closing quote, at most 5 characters); without a "." only the quotes go.
std::string titleOf(const std::string& name) {
    // substr(1) would throw on an empty string.
    if (name.empty()) return {};
    // The name arrives as quoted JSON text: "Plan.kvx" with its quotes becomes Plan.kvx" here, the
    // last dot is at 4, and erasing five characters from there leaves Plan.
    std::string rest = name.substr(1);
    const size_t dot = rest.rfind('.');
    if (dot != std::string::npos) return rest.erase(dot, 5);
    if (!rest.empty() && rest.back() == '"') rest.pop_back();
    return rest;
}

// OPENSSL_cleanse is used because a plain overwrite just before the text is dropped may be removed
// by the optimiser. It has to run before clear(), while size() still covers the old text.
void wipe(std::string& text) {
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

}  // namespace

// Holds the working state that needs the service's generated types, which keeps those types out of
// the public header.
struct EvernoteSyncEngine::Impl {
    // Refers into the connection object, which the engine's shared pointer keeps alive for as long
    // as this struct exists.
    EvernoteSyncConnection::Impl& link;
    es::SyncChunk syncChunk;
    // The notebook new notes go to and listed notes must be in: the first one the listing saw.
    std::string targetNotebook;
    // Filled by makeResource during an upload, the archive first and the images after it. The
    // bytes stay here until the next upload clears the list.
    std::vector<es::Resource> pendingResources;

    explicit Impl(EvernoteSyncConnection::Impl& l) : link(l) {}

    // Runs one service call, recording its failure; a connection failure closes the connection.
    template <class Call>
    Outcome guarded(EvernoteSyncEngine& engine, Call&& call, const char* notFoundMessage) {
        // The order of the handlers matters: the service's own exceptions and the three specific
        // Thrift ones derive from TException, so a handler for that base placed earlier would
        // swallow them and lose their codes. The service's three exceptions leave the connection
        // open, since a proper reply was read; whatever else is caught ends in closed().
        try {
            call();
            return Outcome::Ok;
        } catch (const es::EDAMUserException& e) {
            engine.recordError(e.parameter, int32_t(e.errorCode), kKindService);
            return Outcome::Service;
        } catch (const es::EDAMSystemException& e) {
            engine.recordError(e.message, int32_t(e.errorCode), kKindService);
            return Outcome::Service;
        } catch (const es::EDAMNotFoundException&) {
            // Without a message the error state keeps its earlier content; deleteNote relies on
            // this, as a missing note is no failure there.
            if (notFoundMessage) engine.recordError(notFoundMessage, 0, kKindService);
            return Outcome::NotFound;
        } catch (const tt::TTransportException& e) {
            return closed(engine, e.what(), int32_t(e.getType()));
        } catch (const tp::TProtocolException& e) {
            return closed(engine, e.what(), int32_t(e.getType()));
        } catch (const TApplicationException& e) {
            return closed(engine, e.what(), int32_t(e.getType()));
        } catch (const TException& e) {
            return closed(engine, e.what(), 0);
        } catch (const std::bad_alloc&) {
            return closed(engine, "out of memory", 0);
        } catch (const std::exception& e) {
            return closed(engine, e.what(), 0);
        }
    }

    // Codes passed here come from different Thrift enumerations, or are 0, so a number has to be
    // read together with the message.
    Outcome closed(EvernoteSyncEngine& engine, const char* text, int32_t code) {
        // The text is taken before closing: the exception may point into the connection.
        std::string message = text;
        link.closeAll();
        engine.recordError(std::move(message), code, kKindConnection);
        return Outcome::Connection;
    }

    // The note store protocol's and transport's limits for the next reply.
    void limitReply(uint64_t stringLimit) {
        // There is no protocol once the note side is gone, and then there is nothing to limit. The
        // transport gets more room than the string limit because a reply also carries headers and
        // framing around its one large string.
        if (!link.note.protocol) return;
        link.note.protocol->setStringSizeLimit(int32_t(stringLimit));
        link.note.bounded->setLimit(stringLimit + kReplyOverhead);
    }
    // Undoes limitReply, so that one large download does not leave the higher limits in force for
    // the calls after it.
    void defaultLimits() {
        if (!link.note.protocol) return;
        link.note.protocol->setStringSizeLimit(kStringLimit);
        link.note.bounded->setLimit(kReplyLimit);
    }

    template <class Client>
    void buildSide(secondsync_detail::Side<Client>& side, const std::string& path) {
        secondsync_detail::buildSide(side, link.socket, link.host, path, link.config);
    }
};

// The connection must not be null, as it is dereferenced here. Reading m_connection in the second
// initialiser works because the member is declared before m_impl; swapping the declarations would
// read it before it is set.
EvernoteSyncEngine::EvernoteSyncEngine(std::shared_ptr<EvernoteSyncConnection> connection)
    : m_connection(std::move(connection)), m_impl(std::make_unique<Impl>(*m_connection->m_impl)) {}

// The password is kept for the engine's whole life because a repair in the middle of a pass may
// have to authenticate again.
EvernoteSyncEngine::~EvernoteSyncEngine() {
    wipe(m_password);
}

// Forgets the listing and the target notebook as well, so listAllNotes has to run again before an
// upload. The connection itself is kept and reused if it still works.
bool EvernoteSyncEngine::signIn(const std::string& userName, const std::string& password) {
    m_userName = userName;
    wipe(m_password);
    m_password = password;
    m_listedNotes.clear();
    m_listedByGuid.clear();
    m_impl->targetNotebook.clear();
    clearLastResult();
    clearMetadata();
    // The flag is lowered nowhere else, so an engine that was stopped stays stopped until the next
    // sign-in.
    m_stopRequested = false;
    m_errorCode = 0;
    m_errorKind = 0;
    const EvernoteSyncConnection::Impl& link = m_impl->link;
    if (link.host.empty() || link.settings.consumerKey.empty()) {
        recordError("not configured", 0, kKindConnection);
        return false;
    }
    // The order is fixed: the note store's path and token come from the authentication done on the
    // user side.
    return ensureConnected() && ensureNoteStore();
}

bool EvernoteSyncEngine::connect() {
    EvernoteSyncConnection::Impl& link = m_impl->link;
    link.closeAll();
    // Has to precede the creation of the socket, which is handed the listening end so that
    // forceStop can break a blocked call.
    if (!link.newInterruptPair()) {
        recordError("cannot make the interrupt socket", 0, kKindConnection);
        return false;
    }
    bool versionOk = false;
    const Outcome outcome = m_impl->guarded(
        *this,
        [&] {
            auto factory = std::make_shared<SocketFactory>();
            // Requires the server to present a certificate that verifies against the certificates
            // loaded below.
            factory->authenticate(true);
            if (link.settings.caFile.empty()) {
                if (!factory->trustSystemBundle())
                    throw tt::TSSLException("cannot load the system's certificates");
            } else {
                factory->loadTrustedCertificates(link.settings.caFile.c_str());
            }
            link.factory = factory;
            link.socket = factory->createSocket(link.host, link.port, link.interruptListener);
            // The timeouts are set before open(), since the connect timeout applies while the
            // connection is being made.
            link.socket->setConnTimeout(link.settings.connectTimeoutMs);
            link.socket->setRecvTimeout(link.settings.receiveTimeoutMs);
            link.socket->setSendTimeout(link.settings.sendTimeoutMs);
            m_impl->buildSide(link.user, kUserPath);
            link.user.http->open();
            link.user.client->authenticate(link.authResult, m_userName, m_password,
                                           link.settings.consumerKey, link.settings.consumerSecret);
            link.authToken = link.authResult.authenticationToken;
            versionOk = link.user.client->checkVersion(kClientName, kVersionMajor, kVersionMinor);
        },
        nullptr);
    return outcome == Outcome::Ok && versionOk;
}

// Signs in again over the open connection, which spares a new TLS handshake; with the user side
// closed it falls back to a full connect.
bool EvernoteSyncEngine::reauthenticate() {
    EvernoteSyncConnection::Impl& link = m_impl->link;
    if (!link.user.isOpen()) return connect();
    if (m_impl->guarded(
            *this,
            [&] {
                link.user.client->authenticate(link.authResult, m_userName, m_password,
                                               link.settings.consumerKey,
                                               link.settings.consumerSecret);
                link.authToken = link.authResult.authenticationToken;
            },
            nullptr) != Outcome::Ok)
        return false;
    bool versionOk = false;
    if (m_impl->guarded(
            *this,
            [&] {
                versionOk =
                    link.user.client->checkVersion(kClientName, kVersionMajor, kVersionMinor);
            },
            nullptr) != Outcome::Ok ||
        !versionOk)
        return false;
    // The new sign-in may name another user and shard, so the note side built for the old one must
    // be made again before its next use. ensureNoteStore acts on this mark.
    m_noteStoreStale = true;
    return true;
}

bool EvernoteSyncEngine::ensureConnected() {
    EvernoteSyncConnection::Impl& link = m_impl->link;
    // A forced stop leaves the socket interrupted for good: it is built anew.
    if (link.interrupted.load()) link.closeAll();
    // An open side is not proof of a usable one: the server may have dropped it, or the token may
    // have expired. A small getUser call finds out.
    if (!link.user.isOpen()) return connect();
    es::User user;
    switch (m_impl->guarded(
        *this, [&] { link.user.client->getUser(user, link.authToken); }, nullptr)) {
        case Outcome::Ok:
            // The connection outlives engines and may still be signed in for a different account;
            // without this comparison the pass would work on that account's notes.
            return user.username == m_userName ? true : reauthenticate();
        // The guard has already closed everything, so the connection is built from the start. A
        // refusal by the service leaves it open, and authenticating again is enough.
        case Outcome::Connection:
            return connect();
        default:
            return reauthenticate();
    }
}

// Puts the note side on the socket the user side already uses. The getSyncState call then proves
// that the path and the token are accepted, and supplies the server times.
bool EvernoteSyncEngine::openNoteStore() {
    EvernoteSyncConnection::Impl& link = m_impl->link;
    if (!link.socket) return false;
    m_impl->buildSide(link.note, kNotePathPrefix + link.authResult.user.shardId);
    es::SyncState state;
    if (m_impl->guarded(
            *this, [&] { link.note.client->getSyncState(state, link.authToken); }, nullptr) !=
        Outcome::Ok)
        return false;
    m_serverTime = state.currentTime;
    m_serverFullSyncTime = state.fullSyncBefore;
    return true;
}

bool EvernoteSyncEngine::ensureNoteStore() {
    EvernoteSyncConnection::Impl& link = m_impl->link;
    if (!link.note.isOpen()) return openNoteStore();
    // Lowered before the rebuild, so one repeated authentication causes one rebuild and not one
    // per call.
    if (m_noteStoreStale) {
        m_noteStoreStale = false;
        return openNoteStore();
    }
    es::SyncState state;
    switch (m_impl->guarded(
        *this, [&] { link.note.client->getSyncState(state, link.authToken); }, nullptr)) {
        case Outcome::Ok:
            m_serverTime = state.currentTime;
            m_serverFullSyncTime = state.fullSyncBefore;
            return true;
        case Outcome::Connection:
            return openNoteStore();
        default:
            return false;
    }
}

// Walks the account's changes in chunks, each request starting after the highest update number of
// the one before. On a failure or a stop it returns false, and the entries gathered so far stay in
// the list.
bool EvernoteSyncEngine::listAllNotes() {
    EvernoteSyncConnection::Impl& link = m_impl->link;
    es::SyncChunk& chunk = m_impl->syncChunk;
    int32_t afterUSN = 0;
    bool more = true;
    while (more) {
        if (m_stopRequested) return false;
        if (!link.note.isOpen()) {
            recordError("not signed in", 0, kKindConnection);
            return false;
        }
        if (m_impl->guarded(
                *this,
                [&] {
                    // The chunk is decoded from its body, read whole.
                    chunk = es::SyncChunk();
                    // Sending and receiving are separate steps here so that the whole reply can be
                    // taken from the HTTP layer and decoded from memory. The fresh chunk above
                    // matters because Thrift leaves fields absent from a reply untouched, and old
                    // values would remain.
                    link.note.bodyClient->send_getSyncChunk(link.authToken, afterUSN, kChunkEntries,
                                                            true);
                    uint8_t* body = nullptr;
                    uint32_t size = 0;
                    link.note.http->readReply(&body, &size);
                    link.note.body->resetBuffer(body, size);
                    link.note.bodyClient->recv_getSyncChunk(chunk);
                },
                nullptr) != Outcome::Ok)
            return false;
        const int32_t high = chunk.chunkHighUSN;
        // With updateCount 700, a chunk ending at 300 makes the next request start after 300, and
        // one ending at 700 is the last. A high mark of 0 also ends the loop.
        if (high < chunk.updateCount && high != 0) {
            // A server repeating a chunk, or going back, would keep the listing going forever.
            if (high <= afterUSN) {
                recordError("the sync chunks do not advance", 0, kKindService);
                return false;
            }
            afterUSN = high;
        } else {
            more = false;
        }
        if (m_impl->targetNotebook.empty() && !chunk.notebooks.empty())
            m_impl->targetNotebook = chunk.notebooks.front().guid;
        // The entries take their texts from the chunk, which the next call reads anew.
        for (size_t i = 0; i < chunk.notes.size(); ++i) {
            es::Note& note = chunk.notes[i];
            if (note.resources.empty()) continue;
            const size_t hash = std::hash<std::string>()(note.guid);
            ListedNote* seen = nullptr;
            for (auto [at, end] = m_listedByGuid.equal_range(hash); at != end && !seen; ++at)
                if (m_listedNotes[at->second].noteGuid == note.guid)
                    seen = &m_listedNotes[at->second];
            // A note met again, in a later chunk or a repeated listing, only has its times and
            // chunk position refreshed. Its resource guid, file name and hash stay as first
            // listed, and the notebook test below is not applied to it.
            if (seen) {
                ListedNote& entry = *seen;
                entry.updated = note.updated;
                entry.deleted = note.deleted;
                entry.chunkIndex = int32_t(i);
                continue;
            }
            if (m_impl->targetNotebook.empty() || note.notebookGuid != m_impl->targetNotebook)
                continue;
            // A note with two archives gives two neighbouring entries, say 4 and 5. Comparing with
            // the last entry's guid lets only 4 into the index.
            for (es::Resource& resource : note.resources) {
                if (resource.mime != kArchiveMime) continue;
                ListedNote entry;
                entry.noteGuid = note.guid;
                entry.fileName = std::move(resource.attributes.fileName);
                entry.resourceGuid = std::move(resource.guid);
                entry.bodyHash = std::move(resource.data.bodyHash);
                entry.updated = note.updated;
                entry.deleted = note.deleted;
                entry.chunkIndex = int32_t(i);
                // Only a note's first entry is indexed: later ones of it are never looked up.
                if (entry.noteGuid !=
                    (m_listedNotes.empty() ? std::string() : m_listedNotes.back().noteGuid))
                    m_listedByGuid.emplace(hash, m_listedNotes.size());
                m_listedNotes.push_back(std::move(entry));
            }
        }
    }
    return true;
}

// The value is the JSON text that upload stored. A note without such an entry fails with its own
// message and leaves the connection open.
bool EvernoteSyncEngine::getNoteMetadata(size_t index, std::string& value) {
    if (!ensureConnected() || !ensureNoteStore()) return false;
    if (index >= m_listedNotes.size()) {
        recordError("no such listed note", 0, kKindService);
        return false;
    }
    EvernoteSyncConnection::Impl& link = m_impl->link;
    const std::string guid = m_listedNotes[index].noteGuid;
    return m_impl->guarded(
               *this,
               [&] {
                   link.note.client->getNoteApplicationDataEntry(value, link.authToken, guid,
                                                                 kAppDataKey);
               },
               "Not found ExtraData") == Outcome::Ok;
}

bool EvernoteSyncEngine::getResourceData(size_t index, std::string& data) {
    if (!ensureConnected() || !ensureNoteStore()) return false;
    if (m_stopRequested) return false;
    if (index >= m_listedNotes.size()) {
        recordError("no such listed note", 0, kKindService);
        return false;
    }
    EvernoteSyncConnection::Impl& link = m_impl->link;
    const std::string guid = m_listedNotes[index].resourceGuid;
    // Raised only after the checks above, which may rebuild the note side these limits are set on.
    m_impl->limitReply(link.settings.resourceCap);
    const Outcome outcome = m_impl->guarded(
        *this, [&] { link.note.client->getResourceData(data, link.authToken, guid); }, nullptr);
    // Runs whatever the outcome; if the call closed the connection and the protocol is gone, it
    // does nothing.
    m_impl->defaultLimits();
    return outcome == Outcome::Ok;
}

// Expects an open note store and does not repair one, unlike the two fetching calls. Upload also
// uses it to take back a note created just as a stop came in.
bool EvernoteSyncEngine::deleteNote(const std::string& noteGuid) {
    EvernoteSyncConnection::Impl& link = m_impl->link;
    if (!link.note.isOpen()) {
        recordError("not signed in", 0, kKindConnection);
        return false;
    }
    const Outcome outcome = m_impl->guarded(
        *this, [&] { link.note.client->deleteNote(link.authToken, noteGuid); }, nullptr);
    return outcome == Outcome::Ok || outcome == Outcome::NotFound;
}

bool EvernoteSyncEngine::createNote(std::string archivePath, std::vector<std::string> imagePaths) {
    return upload(nullptr, archivePath, imagePaths);
}

bool EvernoteSyncEngine::updateNote(std::string noteGuid, std::string archivePath,
                                    std::vector<std::string> imagePaths) {
    return upload(&noteGuid, archivePath, imagePaths);
}

// A null noteGuid means a new note. Needs the metadata filled in and a listing made since sign-in;
// the files are read before the first request, so an unreadable one sends nothing.
bool EvernoteSyncEngine::upload(const std::string* noteGuid, const std::string& archivePath,
                                const std::vector<std::string>& imagePaths) {
    const bool creating = noteGuid == nullptr;
    if (m_stopRequested) return false;
    EvernoteSyncConnection::Impl& link = m_impl->link;

    // The application data is checked before anything is read or sent.
    const NoteMetadata& m = metadata;
    const std::pair<const char*, const std::string*> pairs[] = {
        {"TemplateType", &m.TemplateType},
        {"FileSize", &m.FileSize},
        {"HasVoiceRecord", &m.HasVoiceRecord},
        {"IsLocked", &m.IsLocked},
        {"InnerNoteCount", &m.InnerNoteCount},
        {"FolderPath", &m.FolderPath},
        {"HasFavorites", &m.HasFavorites},
        {"CoverType", &m.CoverType},
        {"name", &m.name},
        {"path", &m.path},
        {"ModifiedTime", &m.ModifiedTime},
        {"IsFolder", &m.IsFolder},
        {"HasTag", &m.HasTag}};
    std::string appData = "{";
    for (const auto& [key, value] : pairs) {
        // The text is longer than the opening brace from the second pair on, so a comma goes
        // before each pair but the first.
        if (appData.size() > 1) appData += ',';
        appData += '"';
        appData += key;
        appData += "\":";
        appData += *value;
    }
    appData += '}';
    {
        // The values are inserted as raw JSON, so one left empty yields text such as "FileSize":,
        // which the strict parser rejects. Metadata just cleared therefore cannot be uploaded.
        Json::CharReaderBuilder builder;
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value parsed;
        std::string errors;
        if (!reader->parse(appData.data(), appData.data() + appData.size(), &parsed, &errors) ||
            !parsed.isObject()) {
            recordError("the note's metadata is not a JSON object", 0, kKindService);
            return false;
        }
    }
    if (m_impl->targetNotebook.empty()) {
        recordError("no notebook to put the note in", 0, kKindService);
        return false;
    }
    if (!link.note.isOpen()) {
        recordError("not signed in", 0, kKindConnection);
        return false;
    }

    es::Note note;
    if (!creating) {
        note.guid = *noteGuid;
        note.__isset.guid = true;
    }
    note.title = titleOf(m.name);
    note.notebookGuid = m_impl->targetNotebook;
    // Thrift writes an optional field only when its flag is raised; a value assigned without it
    // would not be sent.
    note.__isset.title = note.__isset.content = note.__isset.notebookGuid = true;
    note.__isset.resources = note.__isset.attributes = true;
    note.attributes.source = kSource;
    note.attributes.contentClass = kAppDataKey;
    note.attributes.applicationData.keysOnly = {kAppDataKey};
    note.attributes.applicationData.__isset.keysOnly = true;
    // A new note sends an empty full map along with the key. The value itself follows in a
    // separate call once the note exists.
    note.attributes.applicationData.__isset.fullMap = creating;
    note.attributes.__isset.source = note.attributes.__isset.contentClass = true;
    note.attributes.__isset.applicationData = true;

    m_impl->pendingResources.clear();
    // The archive has to be the first resource: the loop writing the note body takes index 0 for
    // it and the rest for images.
    if (!makeResource(0, archivePath)) return false;
    // From here on a stop request ends only a creation; an update that has begun is carried
    // through.
    if (creating && m_stopRequested) return false;
    for (const std::string& path : imagePaths) {
        if (creating && m_stopRequested) return false;
        if (!makeResource(1, path)) return false;
    }
    note.resources = m_impl->pendingResources;

    std::string content = kEnmlHead;
    // Each tag refers to its resource by the MD5 of the bytes, so it must be the same hash the
    // resource carries.
    for (size_t i = 0; i < note.resources.size(); ++i) {
        content += i == 0 ? "<en-media type=\"application/kvx\" hash=\""
                          : "<en-media type=\"image/png\" hash=\"";
        content += note.resources[i].data.bodyHash;
        content += "\"/>";
    }
    content += "</en-note>";
    note.content = std::move(content);
    if (creating && m_stopRequested) return false;

    es::Note sent;
    const Outcome outcome = m_impl->guarded(
        *this,
        [&] {
            if (creating)
                link.note.client->createNote(sent, link.authToken, note);
            else
                link.note.client->updateNote(sent, link.authToken, note);
        },
        "Not found");
    if (outcome != Outcome::Ok) return false;
    // The stop came while the request was under way and the note now exists on the service, so it
    // is moved to the trash there.
    if (creating && m_stopRequested) {
        deleteNote(sent.guid);
        return false;
    }
    if (m_impl->guarded(
            *this,
            [&] {
                link.note.client->setNoteApplicationDataEntry(link.authToken, sent.guid,
                                                              kAppDataKey, appData);
            },
            "Not found") != Outcome::Ok)
        return false;
    // Replaced only after both calls succeeded, so a failed upload does not pass for a finished
    // one.
    clearLastResult();
    m_lastResult.noteGuid = sent.guid;
    if (!sent.resources.empty()) m_lastResult.resourceGuid = sent.resources.front().guid;
    // Turns milliseconds into tenths of a second, dropping the rest: 1234567 becomes 12345.
    m_lastResult.updated = sent.updated / 100;
    return true;
}

bool EvernoteSyncEngine::makeResource(int kind, const std::string& path) {
    es::Resource resource;
    if (!readFile(path, m_impl->link.settings.resourceCap, resource.data.body)) return false;
    resource.data.bodyHash = md5Hex(resource.data.body);
    // The size field is 32 bits wide; the default cap of 536870912 bytes lies well below its limit
    // of 2147483647, and a larger cap has to stay below it too.
    resource.data.size = int32_t(resource.data.body.size());
    resource.data.__isset.body = resource.data.__isset.bodyHash = resource.data.__isset.size = true;
    resource.mime = kind == 0 ? kArchiveMime : kImageMime;
    resource.width = 0;
    resource.height = 0;
    // This is the JSON text with its quotes, given to images as well as the archive, so names
    // listed later come back quoted.
    resource.attributes.fileName = metadata.name;
    resource.attributes.timestamp = 0;
    resource.attributes.attachment = false;
    resource.attributes.__isset.fileName = resource.attributes.__isset.timestamp = true;
    resource.attributes.__isset.attachment = true;
    resource.__isset.data = resource.__isset.mime = resource.__isset.width = true;
    resource.__isset.height = resource.__isset.attributes = true;
    m_impl->pendingResources.push_back(std::move(resource));
    return true;
}

void EvernoteSyncEngine::clearMetadata() {
    metadata = NoteMetadata();
}

void EvernoteSyncEngine::clearLastResult() {
    m_lastResult = ListedNote();
}

// Keeps one error at a time, the latest replacing the one before it.
void EvernoteSyncEngine::recordError(std::string message, int32_t code, int32_t kind) {
    m_errorMessage = std::move(message);
    m_errorCode = code;
    m_errorKind = kind;
}

// Does not wake a call waiting on the network; that call runs to its end or its timeout before the
// flag is seen.
void EvernoteSyncEngine::requestStop() {
    m_stopRequested = true;
}

// Breaks the shared connection without raising the stop flag. ensureConnected notices the
// interruption and builds the connection anew.
void EvernoteSyncEngine::forceStop() {
    m_connection->forceStop();
}

std::string EvernoteSyncEngine::md5Hex(std::string_view bytes) {
    return Md5::ofText(bytes);
}
