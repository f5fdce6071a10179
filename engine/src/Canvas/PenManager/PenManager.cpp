#include "Canvas/PenManager/PenManager.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Canvas/PenManager/DefaultPenName.h"
#include "Canvas/PenManager/PenManagerST.h"
#include "Util/EngineLog.h"
#include "orvi/Handle.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] PenManager: ", 0};

}  // namespace

// Entries are held by pointer so that a PenEntry handed out keeps its address when the vector
// grows.
struct PenManagerBody {
    std::vector<std::unique_ptr<PenEntry>> entries;  // in the order the pens were loaded
};

PenManager::PenManager() {
    // The process's manager is made before this one is complete, so it is destroyed after it
    // at exit and every pen held here can still be given back.
    PenManagerST::getInstance();
}

PenManager::~PenManager() {
    if (!m_impl) return;
    PenManagerST* st = PenManagerST::getInstance();
    // Runs before m_impl frees the entries, because removePen needs the record: it unloads the
    // plug-in and then deletes the record.
    for (auto& entry : m_impl->entries) st->removePen(entry->loader);
}

bool PenManager::Construct() {
    return ORVI_CONSTRUCT_BODY(m_impl, kFail);
}

// Until PenManagerST has accepted a context, its getPen returns null and so every Load fails.
bool PenManager::SetContext(void* context) {
    return PenManagerST::getInstance()->SetContext(context);
}

PenEntry* PenManager::Find(const String* name) const {
    for (const auto& entry : m_impl->entries) {
        if (entry->name.CompareTo(name) == 0) return entry.get();
    }
    return nullptr;
}

PenEntry* PenManager::Load(const String* name, const char* standIn) {
    String empty;
    if (!empty.Construct()) return nullptr;
    auto entry = std::make_unique<PenEntry>();
    if (!entry->name.Construct(name)) return nullptr;
    String module;
    if (standIn && !module.Construct(standIn)) return nullptr;
    PenManagerST* st = PenManagerST::getInstance();
    PenLoadRecord* record = st->getPen(&empty, const_cast<String*>(standIn ? &module : name));
    if (!record) return nullptr;
    entry->pen = record->pen;
    entry->loader = record;
    // Only the pointer is kept, so standIn must outlive the entry; LoadStandIn passes string
    // literals.
    entry->standIn = standIn;
    try {
        m_impl->entries.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        // A push_back that throws has not taken the entry, which is freed on return, but the
        // record must be given back by hand.
        st->removePen(record);
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    }
    PenEntry* added = m_impl->entries.back().get();
    std::string text;
    ToUtf8(&added->name, text);
    ENGINE_LOG("PenManager new pen is added name %s handle = %p%s%s", text.c_str(),
               static_cast<void*>(added->pen), standIn ? " drawn by " : "", standIn ? standIn : "");
    return added;
}

PenEntry* PenManager::LoadStandIn(const String* name) {
    const char* standIn = StandInPenNameOf(name);
    if (!standIn) return nullptr;
    if (PenEntry* loaded = Load(name, standIn)) return loaded;
    if (std::strcmp(standIn, kDefaultPenName) == 0) return nullptr;
    return Load(name, kDefaultPenName);
}

PenEntry* PenManager::GetPen(const String* fullClassName) {
    if (!m_impl) return nullptr;
    String defaultName;
    if (!defaultName.Construct(kDefaultPenName)) return nullptr;
    const String* name = fullClassName ? fullClassName : &defaultName;
    if (PenEntry* found = Find(name)) return found;
    if (PenEntry* loaded = Load(name)) return loaded;
    // A stored stroke whose pen is missing is drawn with the default pen, when it is at hand.
    return Find(&defaultName);
}

PenEntry* PenManager::GetPenExact(const String* fullClassName) {
    ORVI_BODY_OR(nullptr, kFail);
    String defaultName;
    if (!defaultName.Construct(kDefaultPenName)) return nullptr;
    const String* name = fullClassName ? fullClassName : &defaultName;
    if (PenEntry* found = Find(name)) return found;
    if (PenEntry* loaded = Load(name)) return loaded;
    return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA);
}

PenEntry* PenManager::GetPenOrStandIn(const String* fullClassName) {
    ORVI_BODY_OR(nullptr, kFail);
    String defaultName;
    if (!defaultName.Construct(kDefaultPenName)) return nullptr;
    const String* name = fullClassName ? fullClassName : &defaultName;
    if (PenEntry* found = Find(name)) return found;
    if (PenEntry* loaded = Load(name)) return loaded;
    if (PenEntry* standIn = LoadStandIn(name)) return standIn;
    return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA);
}

PenEntry* PenManager::GetStrokePen(const String* fullClassName) {
    if (!m_impl) return nullptr;
    LastErrorKeeper keep;
    if (PenEntry* entry = GetPenOrStandIn(fullClassName)) return entry;
    String defaultName;
    if (!defaultName.Construct(kDefaultPenName)) return nullptr;
    // Find loads nothing, so the result is null unless the default pen is already held.
    return Find(&defaultName);
}

int PenManager::GetPenCount() const {
    return m_impl ? static_cast<int>(m_impl->entries.size()) : 0;
}

}  // namespace Orvi
