#pragma once

#include <cstdint>
#include <memory>

#include "orvi/Export.h"
#include "orvi/OrviPluginInfo.h"

namespace Orvi {

class IPlugin;
class List;
class String;
struct PluginManagerBody;

// The callback table through which the engine reaches the plug-in manager without naming it.
// Managers, descriptor sequences and records cross it as untyped pointers. The slot order is
// part of the interface between the framework and its callers.
class ORVI_EXPORT PluginGlueListener {
public:
    virtual void* newPluginManager() = 0;
    virtual void deletePluginManager(void* manager) = 0;
    virtual void* newPluginInfoVector() = 0;
    virtual void deletePluginInfoVector(void* sequence) = 0;
    virtual void getPluginList(void* manager, void* sequence, String& type) = 0;
    virtual int getPluginListSize(void* sequence) = 0;
    // The record at the index, or null for an index outside the sequence.
    virtual void* getPluginListGet(void* sequence, int index) = 0;
    virtual void releasePluginList(void* manager, void* sequence) = 0;
    virtual void* newPluginInfo() = 0;
    virtual void deletePluginInfo(void* record) = 0;
    virtual void getPluginInfo(void* manager, void* record, String& className) = 0;
    virtual void* loadPlugin(void* manager, void* record) = 0;
    virtual void unloadPlugin(void* manager, void* plugin) = 0;
    virtual intptr_t getNativeHandle(void* manager, void* plugin) = 0;
    virtual String* getNameUri(void* record) = 0;
    virtual String* getPackageName(void* record) = 0;
    virtual String* getClassName(void* record) = 0;
    virtual String* getInterfaceName(void* record) = 0;
    virtual String* getType(void* record) = 0;
    virtual String* getIconImageUri(void* record) = 0;
    virtual String* getSelectedIconImageUri(void* record) = 0;
    virtual String* getSourceUrl(void* record) = 0;
    virtual String* getExtraInfo(void* record) = 0;
    virtual int getBinaryType(void* record) = 0;
    virtual int getVersion(void* record) = 0;
    virtual int getInterfaceVersion(void* record) = 0;
    virtual String* getUuid(void* record) = 0;
    virtual void setNameUri(void* record, String& value) = 0;
    virtual void setPackageName(void* record, String& value) = 0;
    virtual void setClassName(void* record, String& value) = 0;
    virtual void setInterfaceName(void* record, String& value) = 0;
    virtual void setType(void* record, String& value) = 0;
    virtual void setIconImageUri(void* record, String& value) = 0;
    virtual void setSelectedIconImageUri(void* record, String& value) = 0;
    virtual void setSourceUrl(void* record, String& value) = 0;
    virtual void setExtraInfo(void* record, String& value) = 0;
    virtual void setBinaryType(void* record, int value) = 0;
    virtual void SetVersion(void* record, int value) = 0;
    virtual void SetInterfaceVersion(void* record, int value) = 0;
    virtual void setUuid(void* record, String& value) = 0;

protected:
    ~PluginGlueListener() = default;
};

// The table over OrviPluginManager, std::vector<OrviPluginInfo> and OrviPluginInfo. Stateless:
// one static table serves every facade. Null pointers are ignored (null, 0 or nothing).
class ORVI_EXPORT PluginManagerGlueListener : public PluginGlueListener {
public:
    void* newPluginManager() override;
    void deletePluginManager(void* manager) override;
    void* newPluginInfoVector() override;
    void deletePluginInfoVector(void* sequence) override;
    void getPluginList(void* manager, void* sequence, String& type) override;
    int getPluginListSize(void* sequence) override;
    void* getPluginListGet(void* sequence, int index) override;
    void releasePluginList(void* manager, void* sequence) override;
    void* newPluginInfo() override;
    void deletePluginInfo(void* record) override;
    void getPluginInfo(void* manager, void* record, String& className) override;
    void* loadPlugin(void* manager, void* record) override;
    void unloadPlugin(void* manager, void* plugin) override;
    intptr_t getNativeHandle(void* manager, void* plugin) override;
    String* getNameUri(void* record) override;
    String* getPackageName(void* record) override;
    String* getClassName(void* record) override;
    String* getInterfaceName(void* record) override;
    String* getType(void* record) override;
    String* getIconImageUri(void* record) override;
    String* getSelectedIconImageUri(void* record) override;
    String* getSourceUrl(void* record) override;
    String* getExtraInfo(void* record) override;
    int getBinaryType(void* record) override;
    int getVersion(void* record) override;
    int getInterfaceVersion(void* record) override;
    String* getUuid(void* record) override;
    void setNameUri(void* record, String& value) override;
    void setPackageName(void* record, String& value) override;
    void setClassName(void* record, String& value) override;
    void setInterfaceName(void* record, String& value) override;
    void setType(void* record, String& value) override;
    void setIconImageUri(void* record, String& value) override;
    void setSelectedIconImageUri(void* record, String& value) override;
    void setSourceUrl(void* record, String& value) override;
    void setExtraInfo(void* record, String& value) override;
    void setBinaryType(void* record, int value) override;
    void SetVersion(void* record, int value) override;
    void SetInterfaceVersion(void* record, int value) override;
    void setUuid(void* record, String& value) override;
};

// Told when a plug-in package is installed or removed. One listener is registered per process
// (PluginManager::SetEventListener); a listener that goes away clears the registration itself.
class ORVI_EXPORT PluginEventListener {
public:
    PluginEventListener() = default;
    PluginEventListener(const PluginEventListener&) = default;
    PluginEventListener& operator=(const PluginEventListener&) = default;
    virtual ~PluginEventListener();
    virtual void onInstalled(const String* packageName, const String* className);
    virtual void onUninstalled(const String* packageName, const String* className);
};

// The engine-facing plug-in manager: reaches an OrviPluginManager only through the callback
// table given to Construct and hands descriptors out as PluginInfo objects.
class ORVI_EXPORT PluginManager {
public:
    PluginManager();
    virtual ~PluginManager();

    // Keeps the table (not owned; it must outlive the facade) and makes the manager through it.
    // False for a null table, E_ALREADY_INIT on a constructed facade.
    bool Construct(void* glueListener);
    // Appends new PluginInfo objects of that type to out (the caller's, released with
    // ReleasePluginList).
    bool GetPluginList(List* out, String* type) const;
    // Deletes every PluginInfo of the list; the list's entries stay.
    bool ReleasePluginList(const List* list);
    bool GetPluginInfo(PluginInfo* out, String* className) const;
    // The plug-in object, an opaque token for GetNativeHandle and UnloadPlugin, or null.
    IPlugin* LoadPlugin(const PluginInfo* info, String* unused);
    bool UnloadPlugin(IPlugin* plugin);
    // Registers the process's listener (replacing the earlier one); null is refused.
    bool SetEventListener(PluginEventListener* listener);
    intptr_t GetNativeHandle(IPlugin* plugin);

private:
    PluginManager(const PluginManager&);
    PluginManager& operator=(const PluginManager&);
    bool Win32GetPluginInfo(void* record, PluginInfo* info) const;
    bool Win32SetPluginInfo(void* record, const PluginInfo* info) const;

    std::unique_ptr<PluginManagerBody> m_impl;
};

}  // namespace Orvi

extern "C" {

// Package notices for the registered PluginEventListener; null arguments are logged and ignored.
ORVI_EXPORT void native_Installed(Orvi::String* packageName, Orvi::String* className);
ORVI_EXPORT void native_Uninstalled(Orvi::String* packageName, Orvi::String* className);

}  // extern "C"
