/*
 * Lists the installed pens and turns their descriptors into OrviPen objects. Each listing or
 * creation first refreshes the descriptor list, then copies what it needs or loads the matching
 * plug-in and wraps it in an OrviPen. The plug-in manager inside the body owns the loaded
 * plug-ins, while callers hold the OrviPen and give it back through DestroyPen. Every pen made
 * here shares the manager's alive flag, which the destructor clears before the plug-ins go.
 */
#include "orvi/OrviPenManager.h"

#include <new>

#include "Descriptor/Descriptor.h"
#include "Descriptor/FrameworkLog.h"
#include "PenManager/OrviPenBody.h"
#include "orvi/Handle.h"
#include "orvi/List.h"
#include "orvi/OrviPluginInfo.h"
#include "orvi/OrviPluginManager.h"

// The guard of the manager's operations without result.
#define PEN_MANAGER_BODY_OR_RETURN()                            \
    do {                                                        \
        if (!m_impl) {                                          \
            ORVI_FAIL(::Orvi::kFrameworkFail, E_INVALID_STATE); \
            return;                                             \
        }                                                       \
    } while (0)

namespace Orvi {

// ---- OrviPenInfo ---------------------------------------------------------------------------

OrviPenInfo::OrviPenInfo()
    : name(Descriptor::NewString("")),
      className(Descriptor::NewString("")),
      version(0),
      iconImageUri(Descriptor::NewString("")),
      flag(0) {}

// Copies the texts deeply, because the destructor deletes all three; sharing the pointers would
// delete each text twice.
OrviPenInfo::OrviPenInfo(const OrviPenInfo& other)
    : name(Descriptor::CopyString(other.name)),
      className(Descriptor::CopyString(other.className)),
      version(other.version),
      iconImageUri(Descriptor::CopyString(other.iconImageUri)),
      flag(other.flag) {}

OrviPenInfo::~OrviPenInfo() {
    delete name;
    delete className;
    delete iconImageUri;
}

// The new texts are copied before the old ones are deleted, and self-assignment leaves early, so
// the source is never read after its texts are freed.
OrviPenInfo& OrviPenInfo::operator=(const OrviPenInfo& other) {
    if (this == &other) return *this;
    String* copies[] = {Descriptor::CopyString(other.name), Descriptor::CopyString(other.className),
                        Descriptor::CopyString(other.iconImageUri)};
    delete name;
    delete className;
    delete iconImageUri;
    name = copies[0];
    className = copies[1];
    iconImageUri = copies[2];
    version = other.version;
    flag = other.flag;
    return *this;
}

// ---- PenNames ------------------------------------------------------------------------------

OrviPenManager::PenNames::PenNames() {
    // CreatePen finds a pen by comparing class names, so each of these texts finds a pen just when
    // a listed descriptor carries the same text.
    InkPen.Construct("com.velmora.mobile.sdk.pen.pen.preload.InkPen");
    Pencil.Construct("com.velmora.mobile.sdk.pen.pen.preload.Pencil");
    Marker.Construct("com.velmora.mobile.sdk.pen.pen.preload.Marker");
    Brush.Construct("com.velmora.mobile.sdk.pen.pen.preload.Brush");
    ChineseBrush.Construct("com.velmora.mobile.sdk.pen.pen.preload.ChineseBrush");
    MagicPen.Construct("com.velmora.mobile.sdk.pen.pen.preload.MagicPen");
    ObliquePen.Construct("com.velmora.mobile.sdk.pen.pen.preload.ObliquePen");
    FountainPen.Construct("com.velmora.mobile.sdk.pen.pen.preload.FountainPen");
}

OrviPenManager::PenNames::~PenNames() = default;

// ---- OrviPenManager ------------------------------------------------------------------------

struct OrviPenManagerBody {
    void* window = nullptr;
    OrviPluginManager plugins;
    OrviPenManager::InstallEventListener* listener = nullptr;
    List descriptors;  // of OrviPluginInfo*, owned
    String type;
    // Shared with every pen this manager made; false once the plug-ins are unloaded.
    std::shared_ptr<bool> alive;

    // Lists the "Pen" descriptors anew.
    void Refresh() {
        // The old list is released before it is filled again, so a descriptor pointer taken before
        // Refresh must not be used after it.
        plugins.ReleasePluginList(&descriptors);
        plugins.GetPluginList(&descriptors, &type);
    }
};

OrviPenManager::OrviPenManager() = default;

// The flag is cleared first, so pens that outlive the manager refuse further calls. The descriptor
// list is then released while the plug-in manager that filled it still exists.
OrviPenManager::~OrviPenManager() {
    if (!m_impl) {
        ORVI_FAIL(kFrameworkFail, E_INVALID_STATE);
        return;
    }
    *m_impl->alive = false;
    m_impl->plugins.ReleasePluginList(&m_impl->descriptors);
    // The plug-in manager goes with the body and unloads every pen still loaded.
}

bool OrviPenManager::Construct(void* window) {
    if (!window) return ORVI_FAIL(kFrameworkFail, E_INVALID_ARG);
    if (m_impl) return ORVI_FAIL(kFrameworkFail, E_INVALID_STATE);
    // Everything is built in a local body and moved into m_impl at the very end. A failure on the
    // way leaves the manager unconstructed, and Construct can be called again.
    std::unique_ptr<OrviPenManagerBody> body(new (std::nothrow) OrviPenManagerBody());
    if (!body) return ORVI_FAIL(kFrameworkFail, E_OUT_OF_MEMORY);
    try {
        body->alive = std::make_shared<bool>(true);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFrameworkFail, E_OUT_OF_MEMORY);
    }
    if (!body->type.Construct("Pen")) return ORVI_FAIL(kFrameworkFail, E_OUT_OF_MEMORY);
    if (!body->plugins.Construct() || !body->descriptors.Construct()) return false;
    body->window = window;
    m_impl = std::move(body);
    return true;
}

void OrviPenManager::SetListener(InstallEventListener* listener) {
    PEN_MANAGER_BODY_OR_RETURN();
    m_impl->listener = listener;
}

// Appends one newly allocated OrviPenInfo per descriptor and keeps no hold on them, so the caller
// must delete them. If memory runs out midway, the entries added before that stay in the list.
void OrviPenManager::GetPenInfoList(List* out) {
    PEN_MANAGER_BODY_OR_RETURN();
    if (!out) {
        ORVI_FAIL(kFrameworkFail, E_INVALID_ARG);
        return;
    }
    m_impl->Refresh();
    const int count = m_impl->descriptors.GetCount();
    for (int i = 0; i < count; ++i) {
        auto* d = static_cast<const OrviPluginInfo*>(m_impl->descriptors.Get(i));
        if (!d) continue;
        auto* info = new (std::nothrow) OrviPenInfo();
        if (!info) {
            ORVI_FAIL(kFrameworkFail, E_OUT_OF_MEMORY);
            return;
        }
        // The constructor has already allocated empty texts, which would leak if the copies simply
        // replaced the pointers.
        delete info->name;
        delete info->className;
        delete info->iconImageUri;
        info->name = Descriptor::CopyString(d->nameUri);
        info->className = Descriptor::CopyString(d->className);
        info->iconImageUri = Descriptor::CopyString(d->iconImageUri);
        info->version = d->version;
        info->flag = d->reservedFlag ? 1 : 0;
        // Deleting info also frees whichever copies succeeded, since deleting a null pointer does
        // nothing.
        if (!info->name || !info->className || !info->iconImageUri || !out->Add(info)) {
            delete info;
            ORVI_FAIL(kFrameworkFail, E_OUT_OF_MEMORY);
            return;
        }
    }
}

OrviPen* OrviPenManager::CreatePen(String* className) {
    ORVI_BODY_OR(nullptr, kFrameworkFail);
    m_impl->Refresh();
    OrviPluginInfo* descriptor = nullptr;
    const int count = m_impl->descriptors.GetCount();
    // The loop stops at the first match, so of two descriptors with the same class name the
    // earlier one is loaded.
    for (int i = 0; i < count && !descriptor; ++i) {
        auto* d = static_cast<OrviPluginInfo*>(m_impl->descriptors.Get(i));
        if (d && Descriptor::SameText(d->className, className)) descriptor = d;
    }
    if (!descriptor) return ORVI_FAIL_AS(nullptr, kFrameworkFail, E_DATA_NOT_FOUND);

    auto* pen = new (std::nothrow) OrviPen();
    if (!pen) return ORVI_FAIL_AS(nullptr, kFrameworkFail, E_OUT_OF_MEMORY);
    // A null result is not tested here: Construct refuses it, which leaves the pen without a body
    // and leads into the branch below.
    auto* plugin = static_cast<OrviPenInterface*>(m_impl->plugins.LoadPlugin(descriptor));
    // This also happens after Close, as the window is then null. The plug-in has been loaded by
    // that point and must be unloaded again.
    if (!pen->Construct(m_impl->window, plugin) && !pen->m_impl) {
        // Without a body the pen could not even report that it is not loaded.
        if (plugin) m_impl->plugins.UnloadPlugin(plugin);
        delete pen;
        return nullptr;
    }
    // Set after Construct, which creates the body; from here on the pen notices when this manager
    // is destroyed.
    pen->m_impl->managerAlive = m_impl->alive;
    return pen;
}

OrviPen* OrviPenManager::CreatePen(OrviPenInfo* info) {
    if (!info) return ORVI_FAIL_AS(nullptr, kFrameworkFail, E_INVALID_ARG);
    return CreatePen(info->className);
}

OrviPen* OrviPenManager::CreatePen(OrviPenInfo* info, String*) {
    return CreatePen(info);
}

// The second text is ignored, so this gives the same pen as the call with the class name alone.
OrviPen* OrviPenManager::CreatePen(String* className, String*) {
    return CreatePen(className);
}

void OrviPenManager::DestroyPen(OrviPen* pen) {
    if (!pen) return;
    PEN_MANAGER_BODY_OR_RETURN();
    // Read before the pen is deleted, because the body that holds the pointer goes with the pen.
    OrviPenInterface* plugin = pen->m_impl ? pen->m_impl->pen : nullptr;
    if (!plugin) ORVI_FAIL(kFrameworkFail, E_INVALID_STATE);
    m_impl->plugins.UnloadPlugin(plugin);
    delete pen;
}

// Drops the window and the listener but unloads nothing, so pens made earlier keep working.
// CreatePen fails from now on, as a pen needs a window.
void OrviPenManager::Close() {
    PEN_MANAGER_BODY_OR_RETURN();
    m_impl->window = nullptr;
    m_impl->listener = nullptr;
}

}  // namespace Orvi
