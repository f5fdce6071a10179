#include "Application.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrinter>
#include <QSettings>
#include <QSocketNotifier>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "AppPaths/AppPaths.h"
#include "AssetFiles.h"
#include "CloudSyncDrivers.h"
#include "CommandLine.h"
#include "Common/CommonUtil.h"
#include "Common/FileDialogFolder.h"
#include "Common/KavelDialog.h"
#include "Common/MapiSession.h"
#include "Common/NoteOptions.h"
#include "Common/ProgramSecrets.h"
#include "Common/RegisteredWindow.h"
#include "Common/TestProbe.h"
#include "DbManager/DbManager.h"
#include "FileManager/FolderWatcher.h"
#include "FileTypes.h"
#include "InitOrviSdk/InitOrviSdk.h"
#include "KavelVisualManager.h"
#include "LibraryBar.h"
#include "Logging.h"
#include "MainFrm.h"
#include "NoteHelper/NoteHelper.h"
#include "NoteOpener.h"
#include "Object/ObjectClipboard.h"
#include "Object/ObjectInsertThread.h"
#include "Object/ObjectLoadingDlg.h"
#include "Object/ObjectPanelConnector.h"
#include "OperationJournal/LibraryMove.h"
#include "OperationJournal/OperationJournal.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "ProgramFrameFactory.h"
#include "SingleInstance.h"
#include "Template/Template.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

// The start-up's steps in the log (verbosity 1): each step's time and the time since the
// start-up began, so that a slow start names its step.
class StartupSteps {
public:
    std::chrono::steady_clock::time_point Begin() const { return m_begin; }
    void Done(const char* step) {
        const auto now = std::chrono::steady_clock::now();
        ORVI_LOG(1, kLogPrefix, "start-up step %s: %.1f ms (%.1f ms in)", step, Ms(now - m_last),
                 Ms(now - m_begin));
        m_last = now;
    }

private:
    static double Ms(std::chrono::steady_clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    }
    const std::chrono::steady_clock::time_point m_begin = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_last = m_begin;
};
constexpr const char* kCoreLogPrefix = "[CORE] ";
constexpr const char* kFirstRunKey = "General/IsFirstRun";
constexpr const char* kMarkerName = "temp.dummy";
// The pen SDK's screen and cache limit (MB), and the default page size.
constexpr int kScreenWidth = 1080;
constexpr int kScreenHeight = 1920;
constexpr int kSdkCacheLimitMb = 200;
// The files of the library database that a first run moves aside.
constexpr const char* kDatabaseFileSuffixes[] = {"", "-journal", "-wal", "-shm"};

// How long the shut-down may take once the event loop ended; past it the process ends at once
// (a worker that does not stop, a wait that never returns).
constexpr std::chrono::seconds kShutdownLimit{20};
// The longest a statement of the UI thread waits for another connection's lock, and how long
// the start-up waits for a write lock before it counts the library database as held.
constexpr int kUiBusyTimeoutMs = 1000;
constexpr int kHeldDatabaseWaitMs = 1000;

// Started once the program is to end: ends the process with code 0 if it still runs after the
// limit. It touches nothing the shut-down destroys.
void WatchShutdown() {
    static std::once_flag armed;
    std::call_once(armed, [] {
        std::thread([] {
            std::this_thread::sleep_for(kShutdownLimit);
            static const char kLine[] = "kavel: the shut-down did not finish in time; ending\n";
            [[maybe_unused]] const ssize_t n = ::write(2, kLine, sizeof kLine - 1);
            ::_exit(0);
        }).detach();
    });
}

// The write end is used by the signal handler only.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// Makes the folder with its missing parents; logs a failure.
bool MakeFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        ORVI_LOG(0, kLogPrefix, "Cannot make the folder %s", folder.c_str());
        return false;
    }
    return true;
}

// A settings value 0 or 1 as stored; 0 when it is missing or reads as no number.
int FirstRunDone(QSettings& settings) {
    bool ok = false;
    const qlonglong value = settings.value(QLatin1String(kFirstRunKey)).toString().toLongLong(&ok);
    return ok && value != 0 ? 1 : 0;
}

// Shows the message when there is a screen to show it on; standard error always gets it.
void ShowFailure(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
    QMessageBox::critical(nullptr, QStringLiteral("Kavel"), text);
}

// Answers what a killed run's file operations left: each note is then where its rows say, once.
void ReplayOperationJournal() {
    FileOps::OperationJournal journal(FileOps::OperationJournal::pathBeside(getDatabasePath()));
    const FileOps::OperationJournal::ReplayResult done = journal.replay();
    // A library move that a kill interrupted was finished: the library is in its new folder.
    if (!done.libraryFolder.empty() && NoteOptions() != nullptr) {
        NoteOptions()->m_values.localFolderPath = QString::fromStdString(done.libraryFolder);
        NoteOptions()->Save();
        setDataFolder(done.libraryFolder);
        InitPathGlobals();
    }
    if (done.records > 0)
        ORVI_LOG(0, kLogPrefix,
                 "Replayed %d file operations: %d row steps, %d unfinished copies and %d moved "
                 "sources removed, %d failed",
                 done.records, done.rowSteps, done.removedTargets, done.removedSources,
                 done.failed);
}

}  // namespace

QString NotePathFromArguments(const QStringList& arguments) {
    if (arguments.size() < 2) return QString();
    QString path = arguments.at(1);
    if (path.size() >= 2 && path.startsWith(u'"') && path.endsWith(u'"'))
        path = path.mid(1, path.size() - 2);
    if (path.isEmpty()) return QString();
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

void DeleteALLThumbnailTempFolder() {
    ORVI_LOG(1, kCoreLogPrefix, "DeleteALLThumbnailTempFolder()");
    const std::string folder = getThumbnailTempFolder();
    const int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirfd < 0) return;
    if (DIR* dir = ::fdopendir(::dup(dirfd))) {
        while (const dirent* d = ::readdir(dir)) {
            struct stat st;
            if (::fstatat(dirfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (!S_ISDIR(st.st_mode)) ::unlinkat(dirfd, d->d_name, 0);
        }
        ::closedir(dir);
    }
    ::close(dirfd);
}

CApplicationApp::CApplicationApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Kavel"));
    setOrganizationName(QStringLiteral("Velmora"));
    setDesktopFileName(QStringLiteral("kavel"));
    m_template = std::make_unique<ControlCore::Template>();
    InstallCoverSources();
    CObjectPanelConnector::Install();
    CObjectClipboard::Install();
    CObjectLoadingDlg::Install();
    CObjectInsertThread::Install();
    RegisterNewNoteCommands();
    RegisterApplicationCommands();
    InstallTerminationHandlers();
    // Inert unless the journey tests name its socket.
    InstallTestProbe(this);
    for (int id : {ID_FILE_OPEN, ID_TB_OPEN}) OnCommandId(id, [this](int) { OnFileOpen(); });
}

CApplicationApp::~CApplicationApp() {
    delete m_helpViewer.data();
    ReleaseScribletFolderMarker();
    if (m_signalNotifier) {
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
        for (int& fd : g_signalPipe) {
            ::close(fd);
            fd = -1;
        }
    }
}

int CApplicationApp::Run() {
    if (!InitInstance()) {
        // A second instance leaves the first one's folders alone.
        if (!m_secondInstance) ExitInstance();
        return kStartupFailed;
    }
    const int code = m_endAsked ? 0 : exec();
    WatchShutdown();
    const int exitCode = ExitInstance();
    return code != 0 ? code : exitCode;
}

bool CApplicationApp::InitInstance() {
    StartupSteps steps;
    m_startupBegin = steps.Begin();
    // Options are read by main(); what remains names the note.
    m_commandLineNote = NotePathFromArguments(ParseCommandLine(arguments()).operands);
    if (!CheckSingleInstance(m_commandLineNote)) return false;
    // The dialogs' font and caption height, before any window exists.
    InitDialogGlobals();

    // The first run is told by the settings; a lost settings file reads as one.
    QSettings profile;
    const bool firstRun = FirstRunDone(profile) == 0;

    CreateNoteOptions();
    // The account credential and the cloud token live in the desktop keychain.
    m_secrets = std::make_unique<CProgramSecrets>();
    initAppPaths(NoteOptions()->m_values.localFolderPath.toStdString());
    InitPathGlobals();
    if (ReadLogToStderrSwitch() == 0) {
        m_logFolder = getLogFolder();
        InitLogging(m_logFolder);
        m_logging = true;
        PruneLogFiles(m_logFolder);
    }
    // The library's statements are shown only while diagnosing.
    DbManager::setStatementEcho(m_logging);
    ORVI_LOG(1, kLogPrefix, "CApplicationApp::InitInstance()");
    // The UI thread never freezes behind another program's lock: its statements fail soon
    // instead (a worker's wait as long as the connection's own).
    DbManager::setThreadBusyTimeout(kUiBusyTimeoutMs);
    if (!firstRun && DbManager::isDatabaseHeld(getDatabasePath(), kHeldDatabaseWaitMs))
        return TellDatabaseHeld();
    NoteOptions()->SetMyMenu(QString(), true);

    // The stored look picks the program's style before any window is made.
    ApplyApplicationLook(
        QSettings().value(QStringLiteral("ApplicationLook"), CKavelVisualManager::kLook).toInt());
    // File operations a killed run left half done are answered before the tree is built.
    ReplayOperationJournal();
    steps.Done("settings, paths, log and journal");
    m_mainFrame = std::make_unique<CMainFrame>(std::make_unique<CProgramFrameFactory>(*this));
    steps.Done("main window made");
    m_mainFrame->installEventFilter(this);
    m_noteOpener = std::make_unique<CNoteOpener>(m_mainFrame.get(), m_openNotes);
    // The frame's sync: the cloud connector over the program's settings, the chooser and the
    // sign-in page over the frame; the sync's own writes go to the folder watcher's ignore list.
    auto syncDrivers = std::make_unique<CCloudSyncDrivers>(
        m_mainFrame.get(), m_mainFrame->GetLibraryBar(), QString(),
        std::make_unique<CAddIgnoreWatcherListener>());
    // The notes open in editors, and those with unsaved changes, as a pass starts.
    syncDrivers->SetOpenNotesQuery(
        [this](std::set<std::string>& open, std::set<std::string>& changed) {
            for (const QString& path : m_openNotes) {
                open.insert(path.toStdString());
                ControlCore::NoteHelper* helper =
                    m_noteOpener ? m_noteOpener->FindOpenNoteHelper(path) : nullptr;
                if (helper != nullptr && helper->isNoteChanged())
                    changed.insert(path.toStdString());
            }
        });
    m_mainFrame->SetSyncDrivers(std::move(syncDrivers));
    if (!RegisterFileTypes(applicationFilePath()))
        ORVI_LOG(0, kLogPrefix, "The note file type could not be registered");

    std::error_code noFolder;
    m_dataFolderGone = !firstRun && !std::filesystem::is_directory(getDataFolder(), noFolder);
    CreateDataFolders();
    // What the mail client was handed by the last run has been read by now.
    RemoveMailAttachmentCopies();

    steps.Done("sync drivers and data folders");
    if (!InitOrviSdk::Init(getCacheFolder(), kScreenWidth, kScreenHeight, kSdkCacheLimitMb)) {
        ShowFailure(QStringLiteral("Initialize Fail"));
        return false;
    }
    setDefaultPageWidths(kScreenWidth, kScreenHeight);
    // The library's page rows get their thumbnails from the engine's page capture.
    m_thumbnailer = std::make_unique<NoteThumbnailer>();
    setPageThumbnailer(m_thumbnailer.get());
    LoadResourceTables();
    steps.Done("engine and resource tables");

    // The window and its panes as the last run left them; a first run starts afresh.
    {
        QSettings layout;
        if (firstRun)
            CMainFrame::ClearLayout(layout);
        else
            m_mainFrame->RestoreLayout(layout);
    }
    m_mainFrame->show();
    m_frameShown = true;
    steps.Done("layout restored and main window shown");
    LoadDownloadedBackgrounds();

    WriteBuiltInFiles(firstRun);
    EnableNewNoteCommands(true);

    if (firstRun) {
        // The library database is rebuilt from the notes; the old one is kept beside it.
        const std::string database = getDatabasePath();
        for (const char* suffix : kDatabaseFileSuffixes) {
            const std::string from = database + suffix;
            struct stat st;
            if (::lstat(from.c_str(), &st) != 0) continue;
            if (std::rename(from.c_str(), (database + ".old" + suffix).c_str()) != 0)
                ORVI_LOG(0, kLogPrefix, "Cannot move the library database aside");
        }
        // The first run is stored as done by the sign-in step, once its welcome is answered.
    }

    // The library's rows follow the notes in the data folder (notes copied in while the program
    // was closed, notes gone, damaged notes named).
    steps.Done("built-in files");
    m_mainFrame->RunLibraryRefresh();
    steps.Done("library refresh");
    // The tree shows the library as the refresh left it: notes copied in while the program was
    // closed, and on a first start every note there, with their counts.
    if (auto* bar = dynamic_cast<CLibraryBar*>(m_mainFrame->GetLibraryBar())) bar->RebuildTree();
    steps.Done("library tree");
    m_folderWatcher = std::make_unique<CFolderWatcher>();
    m_folderWatcher->SetOpenNotes([this] { return m_openNotes; });
    m_folderWatcher->Start(QString::fromStdString(getDataFolder()),
                           QString::fromStdString(getScribletFolder()));

    // Second starts are served from here on; the next start-up may run its check.
    m_pipeServer = std::make_unique<CPipeServer>([this](const QString& path) {
        // A program that is ending shows no window again.
        if (m_endAsked) return;
        RequestOpenNote(path, 0, 0, 0, 0);
        if (m_mainFrame) m_mainFrame->BringToForeground();
    });
    m_pipeServer->Listen();
    m_instance->ReleaseStartLock();
    steps.Done("folder watcher and second-start server");

    if (CheckForUpdate() == 0) return false;
    steps.Done("update check");
    // The sign-in step; on a first run it shows the welcome and then notes the first run done.
    if (!m_endAsked && m_mainFrame->SignInAtStartup(firstRun) == 0) return false;

    if (!m_commandLineNote.isEmpty() && !m_endAsked) {
        ORVI_LOG(1, kLogPrefix, "Note to open: %s", m_commandLineNote.toUtf8().constData());
        RequestOpenNote(m_commandLineNote, 0, 0, 0, 0);
    }
    steps.Done("sign-in and note asked");
    ORVI_LOG(0, kLogPrefix, "CApplicationApp::InitInstance() done");
    return true;
}

bool CApplicationApp::TellDatabaseHeld() {
    const QString text =
        QCoreApplication::translate("Kavel", "The library database is in use by another program");
    ORVI_LOG(0, kLogPrefix, "%s: %s", text.toUtf8().constData(), getDatabasePath().c_str());
    COneButtonDialog box;
    box.setObjectName(QStringLiteral("DatabaseHeldBox"));
    box.m_strTitle = QStringLiteral("Kavel");
    box.m_strMessage = text;
    box.m_strSubMessage =
        QCoreApplication::translate("Kavel", "Close the other program, then start Kavel again.");
    box.m_strButtonText = QCoreApplication::translate("Kavel", "OK");
    box.DoModal();
    // Asked to end while the box showed: an orderly end; else the start-up ends unfinished.
    return m_endAsked;
}

int CApplicationApp::ExitInstance() {
    ORVI_LOG(0, kLogPrefix, "CApplicationApp::ExitInstance()  The End ");
    SaveFrameLayout();
    m_pipeServer.reset();
    m_folderWatcher.reset();
    m_noteOpener.reset();
    m_mainFrame.reset();
    ClearSubscriptionRegistry();
    DeleteALLThumbnailTempFolder();
    m_secrets.reset();
    if (m_thumbnailer) {
        setPageThumbnailer(nullptr);
        m_thumbnailer.reset();
    }
    DestroyNoteOptions();
    ReleaseScribletFolderMarker();
    if (m_logging) {
        ShutdownLogging();
        m_logging = false;
    }
    return 0;
}

void CApplicationApp::SaveFrameLayout() {
    if (!m_mainFrame || !m_frameShown || m_layoutSaved) return;
    QSettings layout;
    m_mainFrame->SaveLayout(layout);
    m_layoutSaved = true;
}

bool CApplicationApp::CheckSingleInstance(const QString& path) {
    m_instance = std::make_unique<CSingleInstance>();
    switch (m_instance->Check()) {
        case CSingleInstance::kFirst:
            return true;
        case CSingleInstance::kFailed:
            ORVI_LOG(0, kLogPrefix, "The instance marker cannot be made");
            break;
        case CSingleInstance::kSecond:
            // The first instance opens the note and comes to the front; without a note it is
            // left as it is.
            if (!path.isEmpty()) WritePipeMessage(path.toUtf8());
            break;
    }
    m_secondInstance = true;
    m_instance.reset();
    return false;
}

int CApplicationApp::OpenNote(const QString& path, int pageIndex, int addPage, int discard) {
    return m_noteOpener ? m_noteOpener->OpenNote(path, pageIndex, addPage, discard) : 0;
}

void CApplicationApp::OnFileOpen() {
    if (DialogShownFlag() != 0) {
        ORVI_LOG(1, kLogPrefix, "CApplicationApp::OnFileOpen() Popup duplicate!!");
        return;
    }
    const QString filter =
        QCoreApplication::translate("Kavel", "All Kavel files") + QStringLiteral(" (*.kvx *.KVX)");
    const QString kind = QStringLiteral("Open");
    const QStringList paths = QFileDialog::getOpenFileNames(m_mainFrame.get(), QString(),
                                                            FileDialogStartFolder(kind), filter);
    if (!paths.isEmpty()) RememberFileDialogFolder(kind, paths.front());
    if (!paths.isEmpty() && m_noteOpener) m_noteOpener->OpenSelectedNotes(paths);
}

bool CApplicationApp::CreateDataFolders() {
    bool ok = true;
    if (!m_dataFolderGone) {
        ok = MakeFolder(getDataFolder());
        ok = MakeFolder(getScribletFolder()) && ok;
        ok = HoldScribletFolderMarker() && ok;
    }
    for (const std::string& folder :
         {getCacheFolder(), getThumbnailCacheFolder(), getThumbnailTempFolder(),
          getSetCoverFolder(), getDeleteItemFolder(), getDownloadFolder()})
        ok = MakeFolder(folder) && ok;
    return ok;
}

bool CApplicationApp::HoldScribletFolderMarker() {
    ReleaseScribletFolderMarker();
    const std::string path = getScribletFolder() + "/" + kMarkerName;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST)
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        ORVI_LOG(0, kLogPrefix, "Cannot hold the Scriblet folder marker");
        return false;
    }
    m_markerFd = fd;
    m_markerPath = path;
    return true;
}

int CApplicationApp::MoveLibrary(const QString& from, const QString& to) {
    ORVI_LOG(0, kLogPrefix, "MoveLibrary()");
    CNoteOptions* options = NoteOptions();
    if (options == nullptr) return static_cast<int>(FileOps::LibraryMoveResult::Failed);
    const std::string source = from.toStdString();
    const std::string target = to.toStdString();
    // The library may neither enter nor take in the program's own folders.
    const std::string database = getDatabasePath();
    const std::vector<std::string> own = FileOps::programOwnFolders();
    const FileOps::LibraryMoveResult check = FileOps::checkLibraryMove(source, target, own);
    if (check != FileOps::LibraryMoveResult::Moved) return static_cast<int>(check);
    if (m_folderWatcher) m_folderWatcher->Stop();
    ReleaseScribletFolderMarker();
    FileOps::OperationJournal journal(FileOps::OperationJournal::pathBeside(database));
    const FileOps::LibraryMoveResult result =
        FileOps::moveLibrary(source, target, own, journal, [&] {
            options->m_values.localFolderPath = to;
            options->Save();
            if (!options->LastSaveSucceeded()) return false;
            setDataFolder(target);
            InitPathGlobals();
            return true;
        });
    if (result != FileOps::LibraryMoveResult::Moved) {
        options->m_values.localFolderPath = from;
        setDataFolder(source);
        InitPathGlobals();
    }
    if (m_folderWatcher)
        m_folderWatcher->Start(QString::fromStdString(getDataFolder()),
                               QString::fromStdString(getScribletFolder()));
    HoldScribletFolderMarker();
    if (result == FileOps::LibraryMoveResult::Moved) {
        QString folder = QString::fromStdString(getDataFolder());
        SendMessageToMainFrame(1065, 0, reinterpret_cast<intptr_t>(&folder));
        SendToLibraryBar(1356, 2, 0);
    }
    return static_cast<int>(result);
}

void CApplicationApp::ReleaseScribletFolderMarker() {
    if (m_markerFd < 0) return;
    ::close(m_markerFd);
    m_markerFd = -1;
    ::unlink(m_markerPath.c_str());
}

void CApplicationApp::InstallTerminationHandlers() {
    if (m_signalNotifier) return;
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this,
            &CApplicationApp::OnTerminationSignal);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void CApplicationApp::OnTerminationSignal() {
    char bytes[16];
    while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    ORVI_LOG(0, kLogPrefix, "Asked to end");
    m_endAsked = true;
    // Kept before the windows close: a floating pane that is closed docks again.
    SaveFrameLayout();
    // The dialogs waiting for an answer close (their Cancel), then the main frame closes its note
    // windows as Exit does (a never-saved note goes); the other windows go with the program
    // (closing them all would stop at a pane that refuses).
    while (QWidget* modal = activeModalWidget()) {
        if (!modal->isVisible() || !modal->close()) break;
    }
    if (m_mainFrame && m_mainFrame->isVisible()) m_mainFrame->close();
    EndProgram();
}

bool CApplicationApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && !m_firstPaintLogged && m_mainFrame &&
        watched == m_mainFrame.get()) {
        // The start-up steps before it are what a user waits for before seeing the window.
        m_firstPaintLogged = true;
        ORVI_LOG(1, kLogPrefix, "start-up: the main window's first paint, %.1f ms in",
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                           m_startupBegin)
                     .count());
    }
    if (event->type() == QEvent::Close && m_mainFrame && watched == m_mainFrame.get()) {
        // After the frame's own handling: a close it refused leaves it shown.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_mainFrame && m_mainFrame->isHidden()) EndProgram();
            },
            Qt::QueuedConnection);
    }
    return QApplication::eventFilter(watched, event);
}

void CApplicationApp::EndProgram() {
    ORVI_LOG(1, kLogPrefix, "CApplicationApp::EndProgram()");
    m_endAsked = true;
    WatchShutdown();
    // exit, not quit: no window may veto the end, and nested loops end too.
    exit(0);
}
