#pragma once

#include <memory>

#include "orvi/Export.h"

namespace Orvi {

class String;

// One plug-in descriptor: the 14 fields of a line of the plug-in list ("plugin.ini" or the
// built-in lines), parsed. The record owns its ten strings; copying copies their texts. A string
// member is null only when memory ran out while the record was made.
struct ORVI_EXPORT OrviPluginInfo {
    OrviPluginInfo();
    OrviPluginInfo(const OrviPluginInfo& other);
    ~OrviPluginInfo();
    OrviPluginInfo& operator=(const OrviPluginInfo& other);

    String* type;  // "Pen", ...
    int version;
    String* interfaceName;  // "OrviPenInterface", ...
    int interfaceVersion;
    int binaryType;  // 1 for a native plug-in (a library the framework loads), else 0
    String* iconImageUri;
    String* selectedIconImageUri;
    String* sourceUrl;
    String* extraInfo;
    String* uuid;
    String* nameUri;      // the plug-in's name
    String* packageName;  // "com.velmora.mobile.sdk.pen.pen.preload", ...
    String* className;    // the key plug-ins are looked up and loaded by
    bool reservedFlag;    // parsed and copied; nothing decides by it
};

struct PluginInfoBody;

// The values of a descriptor as the engine-facing facade hands them out (no reservedFlag).
// Built in two phases; the getters and setters need a constructed handle (E_INVALID_STATE, null
// or false otherwise) and the setters a non-null argument (E_INVALID_ARG).
class ORVI_EXPORT PluginInfo {
public:
    enum BinaryType { BINARY_TYPE_OTHER = 0, BINARY_TYPE_NATIVE = 1 };

    PluginInfo();
    virtual ~PluginInfo();

    // Every string empty, the numbers 0. E_ALREADY_INIT on a constructed handle.
    bool Construct();

    const String* GetType() const;
    const String* GetInterfaceName() const;
    const String* GetIconImageUri() const;
    const String* GetSelectedIconImageUri() const;
    const String* GetSourceUrl() const;
    const String* GetExtraInfo() const;
    const String* GetUuid() const;
    const String* GetPluginNameUri() const;
    const String* GetPackageName() const;
    const String* GetClassName() const;
    int GetVersion() const;
    int GetInterfaceVersion() const;
    BinaryType GetBinaryType() const;

    // Each copies the argument's whole text.
    bool SetType(const String* value);
    bool SetInterfaceName(const String* value);
    bool SetIconImageUri(const String* value);
    bool SetSelectedIconImageUri(const String* value);
    bool SetSourceUrl(const String* value);
    bool SetExtraInfo(const String* value);
    bool SetUuid(const String* value);
    bool SetPluginNameUri(const String* value);
    bool SetPackageName(const String* value);
    bool SetClassName(const String* value);
    bool SetVersion(int version);
    bool SetInterfaceVersion(int version);
    bool SetBinaryType(BinaryType type);

private:
    PluginInfo(const PluginInfo&);
    PluginInfo& operator=(const PluginInfo&);

    std::unique_ptr<PluginInfoBody> m_impl;
};

}  // namespace Orvi
