#pragma once

// The program's web pages (the cloud sign-in page, the web-video player) live in a plug-in the
// program loads the first time one of them opens: a start neither maps the web engine's libraries
// nor starts the engine. The plug-in is loaded once and stays loaded.

#include <QString>
#include <memory>

class QWidget;
class CObjectWebVideoPlayer;

namespace WebPageLoader {

// The plug-in's file: in the folder of the program's libraries (../lib beside bin/kavel), or by
// its bare name (the program's own library path) when that folder does not hold it.
QString PluginFile();

// Whether the plug-in is loaded (its entry points all found).
bool Loaded();

// Runs the sign-in page: 1 signed in, 0 not (nor when the plug-in cannot be loaded).
int RunSignIn(QWidget* frame, const QString& profileFile);
// Whether the web engine would refuse to start (false when the plug-in cannot be loaded: no page
// is made then, and NewVideoPlayer gives null).
bool EngineRefusesToStart();
// A new web-video player, or null when the plug-in cannot be loaded.
std::unique_ptr<CObjectWebVideoPlayer> NewVideoPlayer();

}  // namespace WebPageLoader
