#pragma once

// The web-page plug-in's entry points, looked up by name once the program loads the library
// (WebPageLoader). Their C names keep the lookup free of C++ name mangling.

#include <QString>

class QWidget;
class CObjectWebVideoPlayer;

#define KAVEL_WEB_PAGES_EXPORT __attribute__((visibility("default")))

namespace WebPagePlugin {

// The library's file name, beside the program's other libraries.
inline constexpr const char* kFileName = "libkavel_webpages.so";

// Runs the cloud account's sign-in page over the frame: 1 signed in, 0 not.
using SignIn = int (*)(QWidget* frame, const QString* profileFile);
inline constexpr const char* kSignIn = "KavelWebPagesSignIn";
// Whether the web engine would refuse to start (run as the administrator with its sandbox on).
using EngineRefusesToStart = bool (*)();
inline constexpr const char* kEngineRefusesToStart = "KavelWebPagesEngineRefusesToStart";
// A new web-video player (the caller owns it).
using NewVideoPlayer = CObjectWebVideoPlayer* (*)();
inline constexpr const char* kNewVideoPlayer = "KavelWebPagesNewVideoPlayer";

}  // namespace WebPagePlugin
