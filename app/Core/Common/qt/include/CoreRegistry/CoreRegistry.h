#pragma once

// The core's small store of text values in the user's settings file (QSettings, organisation
// "Velmora", application "Kavel", user scope: ~/.config/Velmora/Kavel.conf), each value at the
// top level under its name. The program's own settings (group "Settings") share the file. Each
// call makes its own QSettings, so the functions are safe from any thread; a write is synced and
// checked. Only a text value reads: a list or a byte array of the same name is unreadable.

#include <QString>

#include "SettingStore/SettingStore.h"

namespace Orvi {
class String;
}

namespace CoreRegistry {

// Writes the value; false (logged) when it could not be written.
bool setStringValue(const Orvi::String* name, const Orvi::String* value);
bool setStringValue(const QString& name, const QString& value);
// The stored text, or "0" when there is none or it cannot be read.
QString getStringValue(const QString& name);
// True with the text in out (a String not constructed yet) when the value was read; false, out
// unchanged, otherwise.
bool getStringValue(const Orvi::String* name, Orvi::String* out);
bool getStringValue(const QString& name, QString& out);

}  // namespace CoreRegistry

// The settings file as a SettingStore, for the Qt-free core.
class CoreRegistryStore : public SettingStore {
public:
    bool read(const std::string& name, std::string& value) override;
    bool write(const std::string& name, const std::string& value) override;
};
