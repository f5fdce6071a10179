#include "orvi/Uuid.h"

#include <ossp/uuid.h>

#include "orvi/String.h"

namespace Orvi {

void Uuid::Generate(String* out) {
    if (!out) return;
    uuid_t* uuid = nullptr;
    if (uuid_create(&uuid) != UUID_RC_OK) return;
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
    uuid_destroy(uuid);
}

}  // namespace Orvi
