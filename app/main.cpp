#include <memory>

#include "Application.h"
#include "CloudSyncDrivers.h"
#include "Common/KavelDialog.h"
#include "Object/WebVideoPlayer.h"
#include "SignInHtmlDlg.h"
#include "YoutubeViewDlg.h"

int main(int argc, char** argv) {
    // Web pages share their GL contexts with the windows; set before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The cloud account's sign-in runs in the web engine, which only the program links.
    CCloudSyncDrivers::SetSignInPageRunner([](QWidget* frame, const QString& profileFile) {
        CSignInHtmlDlg dialog(frame, profileFile);
        return dialog.DoModal() == IDOK ? 1 : 0;
    });
    // Web-video objects play in a web view, which only the program links.
    CObjectWebVideoPlayer::SetMaker(
        [] { return std::unique_ptr<CObjectWebVideoPlayer>(new CObjectYoutubeViewDlg); });
    CApplicationApp app(argc, argv);
    return app.Run();
}
