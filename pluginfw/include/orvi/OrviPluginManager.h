#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvi/Export.h"
#include "orvi/OrviPluginInfo.h"

namespace Orvi {

class List;
class OrviPenInterface;
class String;
struct OrviPluginManagerBody;
struct PluginListenerImpl;

// The record of one loaded plug-in. Copying copies the strings' texts; the plug-in object is
// shared, not copied.
class ORVI_EXPORT OrviPluginObject {
public:
    OrviPluginObject();
    OrviPluginObject(const OrviPluginObject& other);
    ~OrviPluginObject();
    OrviPluginObject& operator=(const OrviPluginObject& other);

    String* type;
    int binaryType;
    String* packageName;
    String* className;
    OrviPenInterface* plugin;  // the wrapper; owned by the manager while the entry exists
    intptr_t nativeHandle;     // the plug-in's own object for a native plug-in, else 0
};

class PackageReceiver;

// The plug-in manager: reads the plug-in list once (the list file "SDK_res/plugin.ini" among the
// program's read-only assets, or the built-in descriptors when there is none), answers list and
// look-up queries by type and class name, loads plug-ins by class name and unloads them. Several
// managers may live at once, on several threads; each is used by one thread at a time.
class ORVI_EXPORT OrviPluginManager {
public:
    // Receives package added and removed notices through the shared PackageReceiver.
    class ORVI_EXPORT PluginListener {
    public:
        PluginListener();
        virtual ~PluginListener();
        PluginListener(const PluginListener&) = delete;
        PluginListener& operator=(const PluginListener&) = delete;

        // E_INVALID_STATE when constructed before, E_OUT_OF_MEMORY.
        bool Construct();
        void onInstalled(String* packageName, String* className);
        void onUninstalled(String* packageName, String* className);

    private:
        std::unique_ptr<PluginListenerImpl> m_impl;
    };

    // The receiver all managers share while any of them holds it (null otherwise).
    static PackageReceiver* mPackageReceiver;

    OrviPluginManager();
    virtual ~OrviPluginManager();
    OrviPluginManager(const OrviPluginManager&) = delete;
    OrviPluginManager& operator=(const OrviPluginManager&) = delete;

    // Reads the descriptor lines. A second call fails with E_INVALID_STATE.
    bool Construct();

    // Appends the descriptors of that type ("all": every type) to the output, in list order,
    // passing over a class name the output already holds. A null output: E_INVALID_STATE.
    void GetPluginList(std::vector<OrviPluginInfo>* out, const String* type);
    // The same into a List of new OrviPluginInfo records, released with ReleasePluginList.
    void GetPluginList(List* out, const String* type);
    void ReleasePluginList(std::vector<OrviPluginInfo>* list);
    void ReleasePluginList(List* list);

    // Copies the first descriptor of that class name into info; unchanged when there is none.
    void GetPluginInfo(OrviPluginInfo* info, const String* className);

    // Makes, records and returns a new plug-in object (the pen wrapper) for the descriptor of
    // info's class name, or null: no descriptor, no wrapper class, or a native plug-in whose
    // library could not be bound (the wrapper's code stays the last error).
    void* LoadPlugin(OrviPluginInfo* info);
    // Notifies the plug-in, ends its object and releases its library.
    void UnloadPlugin(void* plugin);
    void SetListener(PluginListener* listener);
    // The native handle of a loaded plug-in object, 0 when it is unknown.
    intptr_t GetNativeHandle(void* plugin);

private:
    std::unique_ptr<OrviPluginManagerBody> m_impl;
};

// Hands package notices to the registered listeners.
class ORVI_EXPORT PackageReceiver {
public:
    static const char* const ACTION_PACKAGE_ADDED;
    static const char* const ACTION_PACKAGE_REMOVED;

    PackageReceiver();
    PackageReceiver(const PackageReceiver& other);
    PackageReceiver& operator=(const PackageReceiver& other);
    virtual ~PackageReceiver();

    // extras' last element is the class name; empty extras are no notice.
    void onReceive(std::string packageName, std::string action, std::vector<std::string> extras);
    // Appends a listener (not owned); null is ignored.
    void setNotifyListener(OrviPluginManager::PluginListener* listener);
    // Drops a listener; managers call it when the listener goes away.
    void removeNotifyListener(OrviPluginManager::PluginListener* listener);

private:
    std::vector<OrviPluginManager::PluginListener*> m_listeners;
};

// Makes pen wrappers by class name: "Brush", "ChineseBrush", "InkPen", "Marker", "Pencil",
// "MagicPen", "ObliquePen", "FountainPen". An unknown name gives null.
class ORVI_EXPORT DoubleClassLoaderProxyBuilder {
public:
    virtual ~DoubleClassLoaderProxyBuilder() = default;
    static OrviPenInterface* build(const String& className);
    // The object as a wrapper when it is one this builder made and that still lives, else null.
    static OrviPenInterface* build(void* object);
};

}  // namespace Orvi

extern "C" {

// Load and unload notices of a native plug-in object (an Orvi::IPlugin whose address is the
// handle): onLoad runs its Construct, then its onLoad with the context; onUnload runs its
// onUnload and then deletes it. A null handle is logged and ignored.
ORVI_EXPORT void native_onLoad(intptr_t handle, void* context);
ORVI_EXPORT void native_onUnload(intptr_t handle);

}  // extern "C"
