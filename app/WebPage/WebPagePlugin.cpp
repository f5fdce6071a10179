// The entry points of the program's web-page plug-in: the library the program loads when a page
// that needs the web engine first opens, so that a start never loads or starts the engine.
#include "WebPagePlugin.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include "SignInHtmlDlg.h"
#include "YoutubeViewDlg.h"

namespace {

// The engine's views draw through Qt Quick on OpenGL (or Vulkan). Loaded before the application
// the engine chooses so itself; loaded late, it is chosen here before the first view exists.
void ChooseGraphics() {
    static const bool chosen = [] {
        if (QQuickWindow::graphicsApi() != QSGRendererInterface::Vulkan)
            QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        return true;
    }();
    (void)chosen;
}

}  // namespace

extern "C" {

KAVEL_WEB_PAGES_EXPORT int KavelWebPagesSignIn(QWidget* frame, const QString* profileFile) {
    if (profileFile == nullptr) return 0;
    ChooseGraphics();
    return CSignInHtmlDlg::Run(frame, *profileFile) == IDOK ? 1 : 0;
}

KAVEL_WEB_PAGES_EXPORT bool KavelWebPagesEngineRefusesToStart() {
    return CSignInHtmlDlg::EngineRefusesToStart();
}

KAVEL_WEB_PAGES_EXPORT CObjectWebVideoPlayer* KavelWebPagesNewVideoPlayer() {
    ChooseGraphics();
    return new CObjectYoutubeViewDlg;
}

}  // extern "C"
