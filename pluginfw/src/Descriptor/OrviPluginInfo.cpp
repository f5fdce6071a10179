#include "orvi/OrviPluginInfo.h"

#include "Descriptor/Descriptor.h"
#include "Descriptor/FrameworkLog.h"
#include "orvi/Handle.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

// The ten string members, in record order.
String* OrviPluginInfo::*const kStrings[] = {
    &OrviPluginInfo::type,         &OrviPluginInfo::interfaceName,
    &OrviPluginInfo::iconImageUri, &OrviPluginInfo::selectedIconImageUri,
    &OrviPluginInfo::sourceUrl,    &OrviPluginInfo::extraInfo,
    &OrviPluginInfo::uuid,         &OrviPluginInfo::nameUri,
    &OrviPluginInfo::packageName,  &OrviPluginInfo::className,
};

}  // namespace

OrviPluginInfo::OrviPluginInfo()
    : version(0), interfaceVersion(0), binaryType(0), reservedFlag(false) {
    for (auto member : kStrings) this->*member = Descriptor::NewString("");
}

OrviPluginInfo::OrviPluginInfo(const OrviPluginInfo& other)
    : version(other.version),
      interfaceVersion(other.interfaceVersion),
      binaryType(other.binaryType),
      reservedFlag(other.reservedFlag) {
    for (auto member : kStrings) this->*member = Descriptor::CopyString(other.*member);
}

OrviPluginInfo::~OrviPluginInfo() {
    for (auto member : kStrings) delete (this->*member);
}

OrviPluginInfo& OrviPluginInfo::operator=(const OrviPluginInfo& other) {
    if (this == &other) return *this;
    for (auto member : kStrings) {
        String* copy = Descriptor::CopyString(other.*member);
        delete (this->*member);
        this->*member = copy;
    }
    version = other.version;
    interfaceVersion = other.interfaceVersion;
    binaryType = other.binaryType;
    reservedFlag = other.reservedFlag;
    return *this;
}

// The values of a PluginInfo.
struct PluginInfoBody {
    String type;
    String interfaceName;
    String iconImageUri;
    String selectedIconImageUri;
    String sourceUrl;
    String extraInfo;
    String uuid;
    String pluginNameUri;
    String packageName;
    String className;
    int version = 0;
    int interfaceVersion = 0;
    PluginInfo::BinaryType binaryType = PluginInfo::BINARY_TYPE_OTHER;

    String* strings[10] = {&type,        &interfaceName, &iconImageUri, &selectedIconImageUri,
                           &sourceUrl,   &extraInfo,     &uuid,         &pluginNameUri,
                           &packageName, &className};
};

PluginInfo::PluginInfo() = default;
PluginInfo::~PluginInfo() = default;

bool PluginInfo::Construct() {
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFrameworkFail)) return false;
    for (String* s : m_impl->strings) {
        if (!s->Construct()) {
            m_impl.reset();
            return ORVI_FAIL(kFrameworkFail, E_OUT_OF_MEMORY);
        }
    }
    return true;
}

#define PLUGININFO_STRING(Getter, Setter, member)                    \
    const String* PluginInfo::Getter() const {                       \
        ORVI_BODY_OR(nullptr, kFrameworkFail);                       \
        return &m_impl->member;                                      \
    }                                                                \
    bool PluginInfo::Setter(const String* value) {                   \
        ORVI_BODY_OR(false, kFrameworkFail);                         \
        if (!value) return ORVI_FAIL(kFrameworkFail, E_INVALID_ARG); \
        return m_impl->member.Set(value);                            \
    }

PLUGININFO_STRING(GetType, SetType, type)
PLUGININFO_STRING(GetInterfaceName, SetInterfaceName, interfaceName)
PLUGININFO_STRING(GetIconImageUri, SetIconImageUri, iconImageUri)
PLUGININFO_STRING(GetSelectedIconImageUri, SetSelectedIconImageUri, selectedIconImageUri)
PLUGININFO_STRING(GetSourceUrl, SetSourceUrl, sourceUrl)
PLUGININFO_STRING(GetExtraInfo, SetExtraInfo, extraInfo)
PLUGININFO_STRING(GetUuid, SetUuid, uuid)
PLUGININFO_STRING(GetPluginNameUri, SetPluginNameUri, pluginNameUri)
PLUGININFO_STRING(GetPackageName, SetPackageName, packageName)
PLUGININFO_STRING(GetClassName, SetClassName, className)
#undef PLUGININFO_STRING

int PluginInfo::GetVersion() const {
    ORVI_BODY_OR(0, kFrameworkFail);
    return m_impl->version;
}

int PluginInfo::GetInterfaceVersion() const {
    ORVI_BODY_OR(0, kFrameworkFail);
    return m_impl->interfaceVersion;
}

PluginInfo::BinaryType PluginInfo::GetBinaryType() const {
    ORVI_BODY_OR(BINARY_TYPE_OTHER, kFrameworkFail);
    return m_impl->binaryType;
}

bool PluginInfo::SetVersion(int version) {
    ORVI_BODY_OR(false, kFrameworkFail);
    m_impl->version = version;
    return true;
}

bool PluginInfo::SetInterfaceVersion(int version) {
    ORVI_BODY_OR(false, kFrameworkFail);
    m_impl->interfaceVersion = version;
    return true;
}

bool PluginInfo::SetBinaryType(BinaryType type) {
    ORVI_BODY_OR(false, kFrameworkFail);
    m_impl->binaryType = type;
    return true;
}

}  // namespace Orvi
