// A note's own files from a hostile archive: "note.note", the page-id lists and the attachment
// table. The first byte chooses the reader. What is taken must write back to a form that reads
// back the same; attachment names never leave the attach folder.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "NoteDoc/NoteHeader.h"

using namespace Orvi::Doc;

namespace {

void CheckHeader(const uint8_t* data, size_t size, bool skipIdentity) {
    NoteHeader header;
    if (!ReadNoteHeader(data, size, skipIdentity, &header)) return;
    if (header.width <= 0) std::abort();
    int64_t time = 0;
    if (!skipIdentity && ReadNoteModifiedTime(data, size, &time) && time != header.modifiedTime)
        std::abort();
    // A header taken is written again and read back with the same properties.
    std::vector<uint8_t> again;
    if (!WriteNoteHeader(header, (header.fieldCheckFlag & kFieldAuthorInfo) != 0,
                         (header.fieldCheckFlag & kFieldAttachment) != 0, &again))
        return;
    NoteHeader back;
    if (!ReadNoteHeader(again.data(), again.size(), false, &back)) std::abort();
    if (back.id != header.id || back.width != header.width || back.appName != header.appName ||
        back.extraData != header.extraData || back.author.email != header.author.email ||
        back.templateUri != (header.templateUri && !header.templateUri->empty() ? header.templateUri
                                                                                : std::nullopt))
        std::abort();
}

void CheckPageIds(const uint8_t* data, size_t size) {
    std::vector<std::u16string> ids;
    const bool ok = ReadPageIdList(data, size, &ids);
    for (const auto& id : ids)
        if (id.empty() || id.size() > kMaxNoteStringLength) std::abort();
    if (!ok) return;
    std::vector<NoteString> written(ids.begin(), ids.end());
    std::vector<uint8_t> again;
    std::vector<std::u16string> back;
    if (!WritePageIdList(written, &again) || !ReadPageIdList(again.data(), again.size(), &back) ||
        back != ids)
        std::abort();
}

void CheckAttachTable(const uint8_t* data, size_t size) {
    AttachTable table;
    const bool ok = ReadAttachTable(data, size, &table);
    for (const auto& [key, name] : table)
        if (!name.empty() && !IsPlainFileName(name)) std::abort();
    if (!ok) return;
    std::vector<uint8_t> again;
    AttachTable back;
    // An entry whose key is empty (a NUL first) cannot be written back.
    if (table.count(std::string())) return;
    if (!WriteAttachTable(table, &again) || !ReadAttachTable(again.data(), again.size(), &back) ||
        back != table)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t choice = data[0] % 4;
    ++data;
    --size;
    switch (choice) {
        case 0:
            CheckHeader(data, size, false);
            break;
        case 1:
            CheckHeader(data, size, true);
            break;
        case 2:
            CheckPageIds(data, size);
            break;
        default:
            CheckAttachTable(data, size);
            break;
    }
    return 0;
}
