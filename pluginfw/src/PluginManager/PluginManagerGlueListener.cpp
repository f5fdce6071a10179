#include <new>
#include <vector>

#include "orvi/OrviPluginManager.h"
#include "orvi/PluginManager.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

using Sequence = std::vector<OrviPluginInfo>;

OrviPluginManager* ManagerOf(void* p) {
    return static_cast<OrviPluginManager*>(p);
}
Sequence* SequenceOf(void* p) {
    return static_cast<Sequence*>(p);
}
OrviPluginInfo* RecordOf(void* p) {
    return static_cast<OrviPluginInfo*>(p);
}

// Copies value's text into the record's string, made when it is missing.
void SetText(String*& member, const String& value) {
    if (!member) {
        member = new (std::nothrow) String();
        if (member && !member->Construct()) {
            delete member;
            member = nullptr;
        }
    }
    if (member) member->Set(&value);
}

}  // namespace

void* PluginManagerGlueListener::newPluginManager() {
    auto* manager = new (std::nothrow) OrviPluginManager();
    if (manager) manager->Construct();
    return manager;
}

void PluginManagerGlueListener::deletePluginManager(void* manager) {
    delete ManagerOf(manager);
}

void* PluginManagerGlueListener::newPluginInfoVector() {
    return new (std::nothrow) Sequence();
}

void PluginManagerGlueListener::deletePluginInfoVector(void* sequence) {
    delete SequenceOf(sequence);
}

void PluginManagerGlueListener::getPluginList(void* manager, void* sequence, String& type) {
    if (manager && sequence) ManagerOf(manager)->GetPluginList(SequenceOf(sequence), &type);
}

int PluginManagerGlueListener::getPluginListSize(void* sequence) {
    return sequence ? static_cast<int>(SequenceOf(sequence)->size()) : 0;
}

void* PluginManagerGlueListener::getPluginListGet(void* sequence, int index) {
    if (!sequence || index < 0 || static_cast<size_t>(index) >= SequenceOf(sequence)->size())
        return nullptr;
    return &(*SequenceOf(sequence))[static_cast<size_t>(index)];
}

void PluginManagerGlueListener::releasePluginList(void* manager, void* sequence) {
    if (manager && sequence) ManagerOf(manager)->ReleasePluginList(SequenceOf(sequence));
}

void* PluginManagerGlueListener::newPluginInfo() {
    return new (std::nothrow) OrviPluginInfo();
}

void PluginManagerGlueListener::deletePluginInfo(void* record) {
    delete RecordOf(record);
}

void PluginManagerGlueListener::getPluginInfo(void* manager, void* record, String& className) {
    if (manager && record) ManagerOf(manager)->GetPluginInfo(RecordOf(record), &className);
}

void* PluginManagerGlueListener::loadPlugin(void* manager, void* record) {
    return manager && record ? ManagerOf(manager)->LoadPlugin(RecordOf(record)) : nullptr;
}

void PluginManagerGlueListener::unloadPlugin(void* manager, void* plugin) {
    if (manager) ManagerOf(manager)->UnloadPlugin(plugin);
}

intptr_t PluginManagerGlueListener::getNativeHandle(void* manager, void* plugin) {
    return manager ? ManagerOf(manager)->GetNativeHandle(plugin) : 0;
}

#define GLUE_STRING(Getter, Setter, member)                               \
    String* PluginManagerGlueListener::Getter(void* record) {             \
        return record ? RecordOf(record)->member : nullptr;               \
    }                                                                     \
    void PluginManagerGlueListener::Setter(void* record, String& value) { \
        if (record) SetText(RecordOf(record)->member, value);             \
    }

GLUE_STRING(getNameUri, setNameUri, nameUri)
GLUE_STRING(getPackageName, setPackageName, packageName)
GLUE_STRING(getClassName, setClassName, className)
GLUE_STRING(getInterfaceName, setInterfaceName, interfaceName)
GLUE_STRING(getType, setType, type)
GLUE_STRING(getIconImageUri, setIconImageUri, iconImageUri)
GLUE_STRING(getSelectedIconImageUri, setSelectedIconImageUri, selectedIconImageUri)
GLUE_STRING(getSourceUrl, setSourceUrl, sourceUrl)
GLUE_STRING(getExtraInfo, setExtraInfo, extraInfo)
GLUE_STRING(getUuid, setUuid, uuid)
#undef GLUE_STRING

#define GLUE_INT(Getter, Setter, member)                              \
    int PluginManagerGlueListener::Getter(void* record) {             \
        return record ? RecordOf(record)->member : 0;                 \
    }                                                                 \
    void PluginManagerGlueListener::Setter(void* record, int value) { \
        if (record) RecordOf(record)->member = value;                 \
    }

GLUE_INT(getBinaryType, setBinaryType, binaryType)
GLUE_INT(getVersion, SetVersion, version)
GLUE_INT(getInterfaceVersion, SetInterfaceVersion, interfaceVersion)
#undef GLUE_INT

}  // namespace Orvi
