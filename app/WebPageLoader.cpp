#include "WebPageLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>

#include "Object/WebVideoPlayer.h"
#include "WebPagePlugin.h"
#include "orvi/Log.h"

// Qt's own (exported) set-up of the global share context, as Qt::AA_ShareOpenGLContexts and the
// web engine's start use it.
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace WebPageLoader {
namespace {

constexpr const char* kLoaderLog = "[WebPageLoader] ";

struct Plugin {
    QLibrary library;
    WebPagePlugin::SignIn signIn = nullptr;
    WebPagePlugin::EngineRefusesToStart engineRefuses = nullptr;
    WebPagePlugin::NewVideoPlayer newVideoPlayer = nullptr;
    bool tried = false;
    bool loaded = false;
};

Plugin& Instance() {
    static Plugin plugin;
    return plugin;
}

// The web engine draws its pages through GL contexts that share with one global context, which
// Qt makes at the application's start when asked to (Qt::AA_ShareOpenGLContexts). Made at the
// start it costs a GL context (and the GL libraries' load) to every start; made here, before the
// engine is loaded, only to the first web page. Windows made before keep their own contexts: the
// program's windows are raster windows.
void ShareGlContexts() {
    if (qt_gl_global_share_context() != nullptr) return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    // Set even when the platform makes no GL context (Qt's offscreen platform): the engine then
    // draws its pages without GL, as it does when Qt sets the context up at the start.
    if (!context->create())
        ORVI_LOG(0, kLoaderLog, "no GL context: the web pages are drawn without GL");
    qt_gl_set_global_share_context(context);
}

// Loads the plug-in on the first call; whether its entry points are there.
bool Load() {
    Plugin& plugin = Instance();
    if (plugin.tried) return plugin.loaded;
    plugin.tried = true;
    ShareGlContexts();
    plugin.library.setFileName(PluginFile());
    // Every symbol bound at once: a plug-in that does not match the program fails here, not in
    // the middle of a page.
    plugin.library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!plugin.library.load()) {
        ORVI_LOG(0, kLoaderLog, "cannot load the web pages: %s",
                 plugin.library.errorString().toLocal8Bit().constData());
        return false;
    }
    plugin.signIn =
        reinterpret_cast<WebPagePlugin::SignIn>(plugin.library.resolve(WebPagePlugin::kSignIn));
    plugin.engineRefuses = reinterpret_cast<WebPagePlugin::EngineRefusesToStart>(
        plugin.library.resolve(WebPagePlugin::kEngineRefusesToStart));
    plugin.newVideoPlayer = reinterpret_cast<WebPagePlugin::NewVideoPlayer>(
        plugin.library.resolve(WebPagePlugin::kNewVideoPlayer));
    plugin.loaded = plugin.signIn && plugin.engineRefuses && plugin.newVideoPlayer;
    if (!plugin.loaded) ORVI_LOG(0, kLoaderLog, "the web pages' library lacks an entry point");
    return plugin.loaded;
}

}  // namespace

QString PluginFile() {
    const QString beside = QDir(QCoreApplication::applicationDirPath())
                               .absoluteFilePath(QStringLiteral("../lib/") +
                                                 QString::fromLatin1(WebPagePlugin::kFileName));
    if (QFileInfo(beside).isFile()) return QDir::cleanPath(beside);
    return QString::fromLatin1(WebPagePlugin::kFileName);
}

bool Loaded() {
    return Instance().loaded;
}

int RunSignIn(QWidget* frame, const QString& profileFile) {
    if (!Load()) return 0;
    return Instance().signIn(frame, &profileFile);
}

bool EngineRefusesToStart() {
    if (!Load()) return false;
    return Instance().engineRefuses();
}

std::unique_ptr<CObjectWebVideoPlayer> NewVideoPlayer() {
    if (!Load()) return nullptr;
    return std::unique_ptr<CObjectWebVideoPlayer>(Instance().newVideoPlayer());
}

}  // namespace WebPageLoader
