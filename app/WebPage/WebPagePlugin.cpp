// The entry points of the program's web-page plug-in: the library the program loads when a page
// that needs the web engine first opens, so that a start never loads or starts the engine.
#include "WebPagePlugin.h"

#include "SignInHtmlDlg.h"
#include "YoutubeViewDlg.h"

extern "C" {

KAVEL_WEB_PAGES_EXPORT int KavelWebPagesSignIn(QWidget* frame, const QString* profileFile) {
    if (profileFile == nullptr) return 0;
    return CSignInHtmlDlg::Run(frame, *profileFile) == IDOK ? 1 : 0;
}

KAVEL_WEB_PAGES_EXPORT bool KavelWebPagesEngineRefusesToStart() {
    return CSignInHtmlDlg::EngineRefusesToStart();
}

KAVEL_WEB_PAGES_EXPORT CObjectWebVideoPlayer* KavelWebPagesNewVideoPlayer() {
    return new CObjectYoutubeViewDlg;
}

}  // extern "C"
