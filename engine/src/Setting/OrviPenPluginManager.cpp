#include "orvi/OrviPenPluginManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Handle.h"
#include "orvi/List.h"
#include "orvi/OrviPenInterface.h"
#include "orvi/OrviPluginInfo.h"
#include "orvi/OrviPluginManager.h"
#include "orvi/String.h"

namespace Orvi {
namespace {

constexpr FailSite kFail{"[OrviSDK-engine] ", 0};

constexpr const char* kPenType = "Pen";

// The largest side of a preview's drawing bitmap.
constexpr int kMaxDrawingSide = 16384;

}  // namespace

struct PenPluginInfoBody {
    ~PenPluginInfoBody() {
        if (!drawingBitmap) return;
        // Only a pen its plug-in manager still has is told; an ended one holds nothing.
        if (OrviPenInterface* pen = DoubleClassLoaderProxyBuilder::build(penObject))
            if (pen->getBitmap() == drawingBitmap) pen->setBitmap(nullptr);
        BitmapFactory::DestroyBitmap(drawingBitmap);
    }

    bool bitmapSet = false;
    String penName;
    OrviPluginInfo pluginInfo;
    OrviPenInterface* penObject = nullptr;
    bool loaded = false;
    Bitmap* drawingBitmap = nullptr;
};

OrviPenPluginInfo::OrviPenPluginInfo() = default;
OrviPenPluginInfo::~OrviPenPluginInfo() = default;

bool OrviPenPluginInfo::Construct(OrviPluginInfo info) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail)) return false;
    if (!m_impl->penName.Construct()) {
        m_impl.reset();
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    m_impl->pluginInfo = info;
    return true;
}

void OrviPenPluginInfo::SetName(OrviPluginInfo info) {
    if (!m_impl || !info.className) return;
    m_impl->penName.CopyFrom(info.className, info.className->GetLength());
}

String* OrviPenPluginInfo::GetPenName() {
    return m_impl ? &m_impl->penName : nullptr;
}

OrviPluginInfo* OrviPenPluginInfo::GetPluginInfo() {
    return m_impl ? &m_impl->pluginInfo : nullptr;
}

String* OrviPenPluginInfo::GetPackageName() {
    return m_impl ? m_impl->pluginInfo.packageName : nullptr;
}

void OrviPenPluginInfo::SetPenPluginObject(OrviPenInterface* pen) {
    if (m_impl) m_impl->penObject = pen;
}

OrviPenInterface* OrviPenPluginInfo::GetPenPluginObject() {
    return m_impl ? m_impl->penObject : nullptr;
}

void OrviPenPluginInfo::SetBitmap(bool set) {
    if (m_impl) m_impl->bitmapSet = set;
}

bool OrviPenPluginInfo::IsSetBitmap() {
    return m_impl && m_impl->bitmapSet;
}

void OrviPenPluginInfo::SetLoaded(bool loaded) {
    if (m_impl) m_impl->loaded = loaded;
}

bool OrviPenPluginInfo::IsLoaded() {
    return m_impl && m_impl->loaded;
}

Bitmap* OrviPenPluginInfo::PrepareDrawingBitmap(int width, int height) {
    if (!m_impl || !m_impl->penObject) return nullptr;
    if (width < 1 || height < 1 || width > kMaxDrawingSide || height > kMaxDrawingSide)
        return nullptr;
    OrviPenInterface* pen = m_impl->penObject;
    Bitmap* current = m_impl->drawingBitmap;
    if (!current || current->GetWidth() != width || current->GetHeight() != height) {
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        // calloc: a large clear buffer costs no pages until the factory copies it.
        std::unique_ptr<uint8_t, decltype(&std::free)> scratch(
            static_cast<uint8_t*>(std::calloc(rowBytes, static_cast<size_t>(height))), &std::free);
        if (!scratch) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
        Bitmap* made = BitmapFactory::CreateBitmap(
            scratch.get(), width, height, static_cast<int>(rowBytes), Bitmap::FORMAT_ARGB32, true);
        if (!made) return nullptr;
        pen->setBitmap(made);
        if (current) BitmapFactory::DestroyBitmap(current);
        m_impl->drawingBitmap = current = made;
        m_impl->bitmapSet = true;
    } else if (pen->getBitmap() != current) {
        pen->setBitmap(current);
    }
    return current;
}

struct PenPluginManagerBody {
    ~PenPluginManagerBody() {
        for (int i = entries.GetCount() - 1; i >= 0; --i)
            delete static_cast<OrviPenPluginInfo*>(entries.Get(i));
        entries.RemoveAll();
    }

    // The entry at index, null for an empty slot or an index outside the list.
    OrviPenPluginInfo* At(int index) const {
        return static_cast<OrviPenPluginInfo*>(entries.Get(index));
    }

    OrviPluginManager* pluginManager = nullptr;
    List entries;
    int count = 0;
    // Entries taken out of the list: a pen setting view may still hold them, so they end with
    // the list instead of at their removal.
    std::vector<std::unique_ptr<OrviPenPluginInfo>> removed;
};

namespace {

bool SameText(String* a, const String* b) {
    return a && b && a->CompareTo(b) == 0;
}

}  // namespace

OrviPenPluginManager::OrviPenPluginManager() = default;
OrviPenPluginManager::~OrviPenPluginManager() = default;

bool OrviPenPluginManager::Construct(OrviPluginManager* manager) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail)) return false;
    if (!m_impl->entries.Construct()) {
        m_impl.reset();
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    m_impl->pluginManager = manager;
    InitPenPlugin();
    return true;
}

void OrviPenPluginManager::InitPenPlugin() {
    if (!m_impl) return;
    m_impl->count = 0;
    if (!m_impl->pluginManager) return;
    String type;
    if (!type.Construct(kPenType)) return;
    std::vector<OrviPluginInfo> descriptors;
    m_impl->pluginManager->GetPluginList(&descriptors, &type);
    for (const OrviPluginInfo& descriptor : descriptors) {
        auto entry = std::unique_ptr<OrviPenPluginInfo>(new (std::nothrow) OrviPenPluginInfo());
        if (!entry || !entry->Construct(descriptor)) break;
        entry->SetName(descriptor);
        if (!m_impl->entries.Add(entry.get())) break;
        entry.release();
        ++m_impl->count;
    }
    m_impl->pluginManager->ReleasePluginList(&descriptors);
}

int OrviPenPluginManager::GetPenCount() {
    return m_impl ? m_impl->count : -1;
}

int OrviPenPluginManager::GetPenPluginIndexByPenName(const String* name) {
    if (!m_impl) return -1;
    const int n = m_impl->entries.GetCount();
    for (int i = 0; i < n; ++i) {
        OrviPenPluginInfo* entry = m_impl->At(i);
        if (entry && SameText(entry->GetPenName(), name)) return i;
    }
    return -1;
}

int OrviPenPluginManager::GetPenPluginIndexByPackageName(const String* package) {
    if (!m_impl) return -1;
    const int n = m_impl->entries.GetCount();
    for (int i = 0; i < n; ++i) {
        OrviPenPluginInfo* entry = m_impl->At(i);
        if (entry && SameText(entry->GetPackageName(), package)) return i;
    }
    return -1;
}

List* OrviPenPluginManager::GetPenPluginInfoList() {
    return m_impl ? &m_impl->entries : nullptr;
}

void OrviPenPluginManager::SetPluginManager(OrviPluginManager* manager) {
    if (m_impl) m_impl->pluginManager = manager;
}

void OrviPenPluginManager::LoadPenPlugin(const String* name) {
    if (!m_impl) return;
    const int n = m_impl->entries.GetCount();
    for (int i = 0; i < n; ++i) {
        OrviPenPluginInfo* entry = m_impl->At(i);
        if (!entry || !SameText(entry->GetPenName(), name)) continue;
        if (!entry->GetPenPluginObject() && m_impl->pluginManager)
            entry->SetPenPluginObject(DoubleClassLoaderProxyBuilder::build(
                m_impl->pluginManager->LoadPlugin(entry->GetPluginInfo())));
        return;
    }
}

void OrviPenPluginManager::InstallPenPlugin(const String* name) {
    LoadPenPlugin(name);
}

void OrviPenPluginManager::UninstallPenPlugin(const String* package) {
    if (!m_impl || !package) return;
    const int length = package->GetLength();
    if (length < 0) return;
    const int n = m_impl->entries.GetCount();
    for (int i = 0; i < n; ++i) {
        OrviPenPluginInfo* entry = m_impl->At(i);
        String* entryPackage = entry ? entry->GetPackageName() : nullptr;
        if (!entryPackage || entryPackage->CompareTo(package, length) != 0) continue;
        try {
            m_impl->removed.reserve(m_impl->removed.size() + 1);
        } catch (const std::bad_alloc&) {
            ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
            return;
        }
        if (!m_impl->entries.Remove(i)) return;
        m_impl->removed.emplace_back(entry);
        --m_impl->count;
        return;
    }
}

}  // namespace Orvi
