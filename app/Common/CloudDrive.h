#pragma once

// The cloud-drive desktop client as the settings describe it: its local folder
// ("CloudDrive/LocalFolder"), the client program that may be started ("CloudDrive/ClientProgram")
// and the service's web page ("CloudDrive/WebAddress"). The program never talks to the service:
// it imports from or exports into the client's folder, starts the client when only the program is
// known, and otherwise offers the web page.

#include <QString>

class QSettings;

namespace CloudDrive {

struct Settings {
    QString localFolder;
    QString clientProgram;
    QString webAddress;
};

Settings ReadSettings(const QSettings& settings);

// The client's folder when it is set, absolute and an existing folder (its canonical path).
bool FindFolder(const Settings& settings, QString& folder);
// The client program is set, absolute and an executable file.
bool IsInstalled(const Settings& settings);
// Starts the client program without a shell.
bool Start(const Settings& settings);
// Only an https address with a host is opened.
bool IsOpenableAddress(const QString& address);

enum class Action { kUseFolder, kStartClient, kPrompt };
// The folder when there is one, else the client started when installed, else the prompt.
Action Decide(const Settings& settings, QString& folder);

}  // namespace CloudDrive
