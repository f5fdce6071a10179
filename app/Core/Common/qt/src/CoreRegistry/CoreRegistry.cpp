#include "CoreRegistry/CoreRegistry.h"

#include <QSettings>
#include <QVariant>
#include <mutex>

#include "StringConversions/StringConversions.h"
#include "orvi/Log.h"
#include "orvi/String.h"

namespace {

constexpr const char* kTag = "[CORE] ";
constexpr const char* kOrganisation = "Velmora";
constexpr const char* kApplication = "Kavel";

// QSettings objects of one file share Qt's cache of it; Qt guards that cache itself, but the
// registry's calls also go one at a time here, so that the order of their reads and writes is
// this process's own and visible to the thread checks of the tests.
std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

namespace CoreRegistry {

bool setStringValue(const QString& name, const QString& value) {
    std::lock_guard<std::mutex> lock(registryMutex());
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(kOrganisation),
                       QLatin1String(kApplication));
    // Copies of their own go into the cache and come out of it, so that no text is shared
    // with the cache past the lock.
    settings.setValue(name, QString(value.constData(), value.size()));
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        ORVI_LOG(0, kTag, "setStringValue() - FAIL the settings file was not written");
        return false;
    }
    return true;
}

bool setStringValue(const Orvi::String* name, const Orvi::String* value) {
    if (!name) return false;
    return setStringValue(stringToCString(name), stringToCString(value));
}

bool getStringValue(const QString& name, QString& out) {
    std::lock_guard<std::mutex> lock(registryMutex());
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(kOrganisation),
                       QLatin1String(kApplication));
    const QVariant value = settings.value(name);
    if (settings.status() != QSettings::NoError) return false;
    if (!value.isValid() || value.typeId() != QMetaType::QString) return false;
    const QString shared = value.toString();
    out = QString(shared.constData(), shared.size());
    return true;
}

QString getStringValue(const QString& name) {
    ORVI_LOG(1, kTag, "getStringValue()");
    QString out;
    return getStringValue(name, out) ? out : QStringLiteral("0");
}

bool getStringValue(const Orvi::String* name, Orvi::String* out) {
    if (!name || !out) return false;
    QString text;
    if (!getStringValue(stringToCString(name), text)) return false;
    return cstringToString(text, out);
}

}  // namespace CoreRegistry

bool CoreRegistryStore::read(const std::string& name, std::string& value) {
    QString text;
    if (!CoreRegistry::getStringValue(QString::fromStdString(name), text)) return false;
    value = text.toStdString();
    return true;
}

bool CoreRegistryStore::write(const std::string& name, const std::string& value) {
    return CoreRegistry::setStringValue(QString::fromStdString(name),
                                        QString::fromStdString(value));
}
