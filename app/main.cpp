#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <memory>

#include "Application.h"
#include "CloudSyncDrivers.h"
#include "CommandLine.h"
#include "Common/KavelDialog.h"
#include "HelpDlg/HelpAbout.h"
#include "Logging.h"
#include "Object/WebVideoPlayer.h"
#include "WebPageLoader.h"

namespace {

QStringList ArgumentList(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i) list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

void Print(std::FILE* to, const QString& text) {
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
    // Help and version are answered before any window system is reached.
    const KavelCommandLine asked = ParseCommandLine(ArgumentList(argc, argv));
    if (asked.action == KavelCommandLine::Action::Help) {
        Print(stdout, CommandLineHelp());
        return 0;
    }
    if (asked.action == KavelCommandLine::Action::Version) {
        Print(stdout, CommandLineVersion(QStringLiteral(KAVEL_VERSION),
                                         CHelpAbout::BuildCodeOfFile("/proc/self/exe")));
        return 0;
    }
    // A diagnosing run (GLOG_logtostderr=0) starts its log files in the start-up; any other
    // run keeps the terminal to warnings and errors unless -v asks for more.
    if (ReadLogToStderrSwitch() != 0) StartTerminalLogging(asked.verbosity);

    // The cloud account's sign-in runs in the web engine, which the program's web-page plug-in
    // brings in when the page first opens.
    CCloudSyncDrivers::SetSignInPageRunner([](QWidget* frame, const QString& profileFile) {
        return WebPageLoader::RunSignIn(frame, profileFile);
    });
    // Web-video objects play in a web view of the same plug-in.
    CObjectWebVideoPlayer::SetMaker([]() -> std::unique_ptr<CObjectWebVideoPlayer> {
        // As the administrator the web engine would end the whole program: say so instead.
        if (WebPageLoader::EngineRefusesToStart()) {
            COneButtonDialog box(QApplication::activeWindow());
            box.SetTitle(KavelString(128));
            box.SetMessage(QCoreApplication::translate(
                "Kavel", "The web video cannot be played when Kavel runs as the administrator"));
            box.m_strButtonText = KavelString(59448);
            box.DoModal();
            return nullptr;
        }
        return WebPageLoader::NewVideoPlayer();
    });
    CApplicationApp app(argc, argv);
    // The window system's own options are taken out by now; any other option is refused.
    const KavelCommandLine line = ParseCommandLine(app.arguments());
    if (line.action == KavelCommandLine::Action::Refuse) {
        Print(stderr, QStringLiteral("kavel: ") + line.refused);
        Print(stderr, CommandLineUsage());
        return CApplicationApp::kUsageRefused;
    }
    return app.Run();
}
