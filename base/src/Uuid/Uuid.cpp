#include "orvi/Uuid.h"

#include <ossp/uuid.h>
#include <unistd.h>

#include "orvi/String.h"

namespace Orvi {

namespace {

// One generator per thread and process: making a generator seeds its random source and reads
// the machine's addresses, which costs many times more than an id (a note opens a page object,
// and so makes an id, for each of its pages). Keeping it also keeps its clock state, so the ids
// of one thread stay ordered. A child process makes its own rather than repeat its parent's.
class Generator {
public:
    Generator() = default;
    ~Generator() { Drop(); }
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;

    uuid_t* Get() {
        const pid_t pid = ::getpid();
        if (m_uuid && m_pid == pid) return m_uuid;
        Drop();
        if (uuid_create(&m_uuid) != UUID_RC_OK) {
            m_uuid = nullptr;
            return nullptr;
        }
        m_pid = pid;
        return m_uuid;
    }

private:
    void Drop() {
        if (m_uuid) uuid_destroy(m_uuid);
        m_uuid = nullptr;
    }

    uuid_t* m_uuid = nullptr;
    pid_t m_pid = 0;
};

}  // namespace

void Uuid::Generate(String* out) {
    if (!out) return;
    thread_local Generator generator;
    uuid_t* uuid = generator.Get();
    if (!uuid) return;
    // UUID_MAKE_MC puts a random multicast node in place of the network card's address, so an
    // id does not tell which machine made it.
    char text[128] = {};
    void* buffer = text;
    size_t size = sizeof text;
    if (uuid_make(uuid, UUID_MAKE_V1 | UUID_MAKE_MC) == UUID_RC_OK &&
        uuid_export(uuid, UUID_FMT_STR, &buffer, &size) == UUID_RC_OK) {
        text[sizeof text - 1] = '\0';
        out->Set(text);
    }
}

}  // namespace Orvi
