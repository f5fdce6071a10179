#include "EvernoteSyncDB.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSettings>
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/NoteOptions.h"
#include "Common/ThreadName.h"
#include "ControlCore/ControlCoreListeners.h"
#include "EvernoteSyncManager/EvernoteSyncManager.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "FileRecord/FileRecord.h"
#include "FolderFileList/FolderFileList.h"
#include "LibraryContext/ProgramPaths.h"
#include "NimbraAgent/NimbraAgent.h"
#include "NoteRows/NoteRows.h"
#include "RowRefresh/RowRefresh.h"
#include "SyncRows/SyncRows.h"
#include "ThreadWake/ThreadWake.h"
#include "orvi/Log.h"
#include "sync/EvernoteSignIn.h"

using ControlCore::EvernoteItem;
using ControlCore::EvernoteSyncManager;

namespace {

constexpr const char* kDriverLogPrefix = "[APP] ";
// 1111's detail for a failure once the pass has changed something: 2, 3 or 5 for 0, 1 or 4.
constexpr int kChangedFailure[] = {2, 3, 0, 0, 5};

void DriverLog(const char* text) {
    ORVI_LOG(1, kDriverLogPrefix, "sync\\EvernoteSyncDB %s", text);
}

class DroppedDriverPaths : public ControlCore::AddIgnoreWatcherListListener {
public:
    void addSyncIgnorePath(std::string) override {}
    void addIgnorePath(std::string) override {}
};

int SettingNumber(const QSettings& profile, const char* key, int fallback, int low, int high) {
    bool ok = false;
    const qlonglong value = profile.value(QLatin1String(key)).toLongLong(&ok);
    return ok && value >= low && value <= high ? static_cast<int>(value) : fallback;
}

// The pass's work folders left by a pass that died; the run lock is held, so none is in use.
void RemoveStaleWorkFolders(const std::string& cache) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(cache, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(CEvernoteSyncDB::kWorkFolderPrefix, 0) == 0 && it->is_directory(error) &&
            !it->is_symlink(error))
            std::filesystem::remove_all(it->path(), error);
    }
}

// Whether the settings can keep the password (a keychain is there).
bool KeychainAvailable() {
    const CNoteOptions* options = NoteOptions();
    return options == nullptr || options->GetSecretStore() != nullptr;
}

}  // namespace

struct CEvernoteSyncDB::Pass {
    std::string user;
    std::string password;
    std::string dataRoot;
    std::unique_ptr<EvernoteSyncManager> manager;
    std::vector<std::unique_ptr<EvernoteItem>> items;
    std::unordered_map<std::string, size_t> itemOfGuid;
    std::vector<std::string> changedPaths;
    std::vector<std::string> pageImages;
    std::string workFolder;
    int lockFd = -1;
    bool changed = false;
    bool uploaded = false;  // the last new note went up
    int failureKind = 0;

    bool stopped() const { return manager && manager->isStopped(); }
};

CEvernoteSyncDB::CEvernoteSyncDB(
    Sink sink, std::unique_ptr<ControlCore::AddIgnoreWatcherListListener> listener)
    : m_sink(std::move(sink)),
      m_listener(listener ? std::move(listener) : std::make_unique<DroppedDriverPaths>()),
      m_connection(std::make_shared<EvernoteSyncConnection>(m_settings)),
      m_wake(std::make_unique<ControlCore::ThreadWake>([this] { Deliver(); })) {}

CEvernoteSyncDB::~CEvernoteSyncDB() {
    if (m_thread.joinable()) {
        ForceStop();
        m_thread.join();
    }
    m_wake.reset();
}

EvernoteSyncSettings CEvernoteSyncDB::ReadSettings(const QString& profileFile) {
    const QSettings profile =
        profileFile.isEmpty() ? QSettings() : QSettings(profileFile, QSettings::IniFormat);
    EvernoteSyncSettings s;
    s.host = profile.value(QStringLiteral("SecondSync/Host")).toString().toStdString();
    s.consumerKey =
        profile.value(QStringLiteral("SecondSync/ConsumerKey")).toString().toStdString();
    s.consumerSecret =
        profile.value(QStringLiteral("SecondSync/ConsumerSecret")).toString().toStdString();
    s.caFile = profile.value(QStringLiteral("SecondSync/CaFile")).toString().toStdString();
    constexpr int kDay = 86'400'000;
    s.connectTimeoutMs =
        SettingNumber(profile, "SecondSync/ConnectTimeout", s.connectTimeoutMs, 1, kDay);
    s.sendTimeoutMs = SettingNumber(profile, "SecondSync/SendTimeout", s.sendTimeoutMs, 1, kDay);
    s.receiveTimeoutMs =
        SettingNumber(profile, "SecondSync/ReceiveTimeout", s.receiveTimeoutMs, 1, kDay);
    s.resourceCap = static_cast<uint32_t>(SettingNumber(
        profile, "SecondSync/ResourceCap", static_cast<int>(s.resourceCap), 1, 1 << 30));
    return s;
}

void CEvernoteSyncDB::SetSettings(const EvernoteSyncSettings& settings) {
    if (m_running) return;
    if (m_thread.joinable()) m_thread.join();
    m_settings = settings;
    m_connection = std::make_shared<EvernoteSyncConnection>(settings);
}

void CEvernoteSyncDB::SetOpenNotes(std::set<std::string> open, std::set<std::string> changed) {
    std::lock_guard<std::mutex> hold(m_openLock);
    m_open = std::move(open);
    m_openChanged = std::move(changed);
}

bool CEvernoteSyncDB::IsOpen(const std::string& path) {
    std::lock_guard<std::mutex> hold(m_openLock);
    return m_open.count(path) != 0 || m_openChanged.count(path) != 0;
}

bool CEvernoteSyncDB::HasOpenChanges(const std::string& path) {
    std::lock_guard<std::mutex> hold(m_openLock);
    return m_openChanged.count(path) != 0;
}

bool CEvernoteSyncDB::Online() const {
    return m_online ? m_online() : isServiceRoutable(QString::fromStdString(m_settings.host));
}

bool CEvernoteSyncDB::EvernoteConnectSync(const QString& user, const QString& password) {
    DriverLog("EvernoteConnectSync()");
    if (m_running) return false;
    if (m_thread.joinable()) m_thread.join();
    // A connection of its own: one already signed in as the same user would take any password.
    auto connection = std::make_shared<EvernoteSyncConnection>(m_settings);
    EvernoteSyncManager manager;
    if (!manager.createEngine(m_listener.get(), connection)) return false;
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool connected = manager.connectEverNote(user.toStdString(), password.toStdString());
    if (gui) QGuiApplication::restoreOverrideCursor();
    if (!connected) {
        ORVI_LOG(0, kDriverLogPrefix, "sync\\EvernoteSyncDB EvernoteError() %d", manager.errorCode);
        EvernoteSyncManager::closeConnections(connection.get());
        return false;
    }
    // The passes go on over the connection just signed in.
    m_connection = std::move(connection);
    return true;
}

bool CEvernoteSyncDB::EvernoteSyncInit(QWidget* parent, QString& user, QString& password,
                                       bool& staySignedIn) {
    DriverLog("EvernoteSyncInit()");
    bool showError = false;
    for (;;) {
        QString typedUser;
        QString typedPassword;
        bool stay = true;
        const bool accepted =
            m_dialogRunner ? m_dialogRunner(parent, showError, typedUser, typedPassword, stay)
                           : CEvernoteSignIn::Run(parent, showError, 2, typedUser, typedPassword,
                                                  stay, KeychainAvailable());
        if (!accepted) {
            EvernoteSyncManager::closeConnections(m_connection.get());
            return false;
        }
        showError = true;
        if (typedUser.isEmpty() || typedPassword.isEmpty()) continue;
        if (EvernoteConnectSync(typedUser, typedPassword)) {
            user = typedUser;
            password = typedPassword;
            staySignedIn = stay;
            return true;
        }
    }
}

bool CEvernoteSyncDB::EvernoteSyncDBByTime(const QString& user, const QString& password) {
    DriverLog("EvernoteSyncDBByTime()");
    if (m_running) return false;
    if (!Online()) return false;
    if (m_thread.joinable()) m_thread.join();
    {
        std::lock_guard<std::mutex> hold(m_managerLock);
        m_stopAsked = false;
    }
    Post(kRunMessage, 0, 0);
    m_running = true;
    m_thread =
        std::thread(&CEvernoteSyncDB::RunPass, this, user.toStdString(), password.toStdString());
    return true;
}

void CEvernoteSyncDB::ForceStop() {
    std::lock_guard<std::mutex> hold(m_managerLock);
    m_stopAsked = true;
    if (m_manager) m_manager->ForceStop();
}

void CEvernoteSyncDB::Join() {
    if (m_thread.joinable()) m_thread.join();
    Deliver();
}

void CEvernoteSyncDB::Post(int message, int wParam, int lParam, QString path) {
    {
        std::lock_guard<std::mutex> hold(m_queueLock);
        m_queue.push_back({message, wParam, lParam, std::move(path)});
    }
    m_wake->Wake();
}

void CEvernoteSyncDB::Deliver() {
    std::vector<SyncMessage> taken;
    {
        std::lock_guard<std::mutex> hold(m_queueLock);
        taken.swap(m_queue);
    }
    if (!m_sink) return;
    for (const SyncMessage& m : taken) m_sink(m);
}

void CEvernoteSyncDB::RunPass(std::string user, std::string password) {
    SetDebuggerThreadName("EvernoteSyncDBByTimeThreadProc");
    Pass pass;
    pass.user = std::move(user);
    pass.password = std::move(password);
    pass.dataRoot = programPaths().dataRoot;
    if (Online()) {
        const std::string cache = programPaths().cacheFolder;
        std::error_code error;
        if (!cache.empty()) std::filesystem::create_directories(cache, error);
        const std::string lockPath = cache + "/" + ControlCore::NimbraAgent::kLockFile;
        pass.lockFd = cache.empty() ? -1
                                    : ::open(lockPath.c_str(),
                                             O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (pass.lockFd >= 0 && ::flock(pass.lockFd, LOCK_EX | LOCK_NB) == 0) {
            RemoveStaleWorkFolders(cache);
            std::string pattern = cache + "/" + kWorkFolderPrefix + "XXXXXX";
            if (::mkdtemp(pattern.data())) pass.workFolder = pattern;
        }
        if (pass.workFolder.empty()) {
            DriverLog("EvernoteConnectFullSyncDBByTime() - another sync runs");
            Post(kRunMessage, 4, 0);
        } else {
            pass.manager = std::make_unique<EvernoteSyncManager>();
            pass.manager->createEngine(m_listener.get(), m_connection);
            pass.manager->setWorkFolder(pass.workFolder);
            pass.manager->setOpenChangesQuery(
                [this](const std::string& path) { return HasOpenChanges(path); });
            {
                std::lock_guard<std::mutex> hold(m_managerLock);
                m_manager = pass.manager.get();
                if (m_stopAsked) m_manager->ForceStop();
            }
            PassBody(pass);
            {
                std::lock_guard<std::mutex> hold(m_managerLock);
                m_manager = nullptr;
            }
            ClearSyncWatcherIgnoreList();
            pass.manager.reset();
            std::filesystem::remove_all(pass.workFolder, error);
        }
        if (pass.lockFd >= 0) ::close(pass.lockFd);
    }
    m_running = false;
    // The last message of a stopped pass may come after the stop's wait: deliver it.
    m_wake->Wake();
}

void CEvernoteSyncDB::FailureReport(Pass& pass) {
    EvernoteSyncManager& m = *pass.manager;
    ORVI_LOG(0, kDriverLogPrefix, "sync\\EvernoteSyncDB EvernoteError() %d", m.errorCode);
    if (m.errorKind == 1)
        pass.failureKind = 1;
    else if (m.errorCode == 7 && m.errorText == "Accounting.uploadLimit")
        pass.failureKind = 4;
    EvernoteSyncManager::closeConnections(m_connection.get());
    if (!pass.stopped()) {
        const int detail = pass.changed ? kChangedFailure[pass.failureKind] : pass.failureKind;
        Post(kRunMessage, 4, detail);
    }
    pass.failureKind = 0;
    ClearSyncWatcherIgnoreList();
}

bool CEvernoteSyncDB::PassBody(Pass& pass) {
    DriverLog("EvernoteConnectFullSyncDBByTime()");
    ClearSyncWatcherIgnoreList();
    EvernoteSyncManager& m = *pass.manager;
    if (pass.stopped()) return false;
    const bool signedIn = m.connectEverNote(pass.user, pass.password);
    pass.password.assign(pass.password.size(), '\0');
    if (!signedIn) {
        FailureReport(pass);
        return false;
    }
    Post(kRunMessage, 1, 0);
    if (pass.stopped()) return false;
    if (!m.fullSyncEverNote()) {
        FailureReport(pass);
        return false;
    }
    if (pass.stopped()) return false;
    m.getAllitem(pass.user, pass.items);
    for (size_t i = 0; i < pass.items.size(); ++i)
        pass.itemOfGuid.emplace(pass.items[i]->noteGuid, i);
    if (!DownloadPass(pass)) return false;
    if (pass.stopped()) return false;
    Post(kProgressMessage, 50, 0);

    FolderFileList list;
    std::vector<const FileRecord*> rows;
    if (!list.construct(pass.dataRoot) || !list.listNotesInTree(rows)) {
        m.errorCode = 0;
        m.errorText = "the library cannot be read";
        m.errorKind = 0;
        FailureReport(pass);
        return false;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (pass.stopped()) return false;
        const FileRecord& row = *rows[i];
        if (HasOpenChanges(row.path)) continue;
        if (!row.EvernoteId.empty()) {
            if (!CheckSyncedNote(pass, row)) return false;
        } else if (row.IsLocked) {
            continue;
        } else {
            pass.uploaded = false;
            if (!UploadNewNote(pass, row)) return false;
            if (pass.uploaded) Post(kFileChangedMessage, 2, 0, QString::fromStdString(row.path));
        }
        // Over the library's rows, so the last one reaches 100.
        Post(kProgressMessage, 50 + static_cast<int>(50 * (i + 1) / rows.size()), 0);
    }
    ClearSyncWatcherIgnoreList();
    if (pass.stopped()) return false;
    Post(kRunMessage, 2, pass.changed ? 1 : 0);
    return true;
}

bool CEvernoteSyncDB::DownloadPass(Pass& pass) {
    EvernoteSyncManager& m = *pass.manager;
    const size_t count = pass.items.size();
    for (size_t i = 0; i < count; ++i) {
        if (pass.stopped()) return false;
        EvernoteItem& item = *pass.items[i];
        pass.changedPaths.clear();
        FileRecord row;
        int result = 0;
        if (FileInfo::getFileRecordByEvernoteNoteId(item.noteGuid, row) && IsOpen(row.path))
            result = EvernoteSyncManager::kSaveUpToDate;
        else
            result = m.saveKavelNote(i, pass.dataRoot, item, pass.changedPaths);
        RowRefresh::SyncValues values;
        values.evernote.EvernoteId = item.account;
        values.evernote.EvernoteNoteId = item.noteGuid;
        values.evernote.EvernoteResourceId = item.resourceGuid;
        values.evernote.updateTime = item.updated;
        const auto refresh = [&] {
            AddSyncWatcherIgnorePath(QString::fromStdString(item.path));
            RowRefresh::refreshFileRecord(item.path, RowRefresh::kEvernoteSync, &values);
        };
        const QString path = QString::fromStdString(item.path);
        switch (result) {
            case EvernoteSyncManager::kSaveFailed:
            case EvernoteSyncManager::kSaveDeleteFailed:
                FailureReport(pass);
                return false;
            case EvernoteSyncManager::kSaveNew:
                for (const std::string& made : pass.changedPaths)
                    Post(kFileChangedMessage, 1, 0, QString::fromStdString(made));
                refresh();
                Post(kFileChangedMessage, 1, 0, path);
                pass.changed = true;
                break;
            case EvernoteSyncManager::kSaveReplaced:
                if (!pass.changedPaths.empty() && pass.changedPaths.front() == item.path) {
                    refresh();
                    Post(kFileChangedMessage, 2, 0, path);
                } else {
                    for (size_t k = 0; k < pass.changedPaths.size(); ++k)
                        Post(kFileChangedMessage, k == 0 ? 3 : 1, 0,
                             QString::fromStdString(pass.changedPaths[k]));
                    refresh();
                    Post(kFileChangedMessage, 1, 0, path);
                }
                pass.changed = true;
                break;
            case EvernoteSyncManager::kSaveRemovedLocal:
                Post(kFileChangedMessage, 3, 0, path);
                pass.changed = true;
                break;
            case EvernoteSyncManager::kSaveStopped:
                return false;
            default:
                break;
        }
        Post(kProgressMessage, static_cast<int>(50 * (i + 1) / count), 0);
    }
    return true;
}

bool CEvernoteSyncDB::CheckSyncedNote(Pass& pass, const FileRecord& row) {
    const auto found = pass.itemOfGuid.find(row.EvernoteNoteId);
    const EvernoteItem* item =
        found == pass.itemOfGuid.end() ? nullptr : pass.items[found->second].get();
    if (!item) {
        // Not in this listing (a notebook the listing did not take, a note moved there): the
        // note stays as a local one and goes up again.
        if (SyncRows::clearSyncColumns(row.path, SyncRows::kEvernote)) {
            Post(kFileChangedMessage, 2, 0, QString::fromStdString(row.path));
            pass.changed = true;
        }
        return true;
    }
    if (item->deleted != 0) {
        if (pass.manager->isChangedLocally(row)) {
            SyncRows::clearSyncColumns(row.path, SyncRows::kEvernote);
            return true;
        }
        AddSyncWatcherIgnorePath(QString::fromStdString(row.path));
        std::error_code error;
        std::filesystem::remove(row.path, error);
        FileDbOperation::fileDeleteComplete(row.path);
        Post(kFileChangedMessage, 3, 0, QString::fromStdString(row.path));
        pass.changed = true;
        return true;
    }
    if (row.IsLocked || item->updated / 100 < row.EvernoteSyncTime ||
        pass.manager->isChangedLocally(row))
        return UpdateNote(pass, row);
    return true;
}

bool CEvernoteSyncDB::UpdateNote(Pass& pass, const FileRecord& row) {
    EvernoteSyncManager& m = *pass.manager;
    if (row.IsLocked) {
        if (m.upLoadKavelNote(row)) pass.changed = true;
        return true;
    }
    if (!MakePageImages(pass, row)) return true;
    const bool sent = m.upDateKavelNote(row, pass.pageImages);
    RemovePageImages(pass);
    if (sent) {
        pass.changed = true;
        return true;
    }
    FailureReport(pass);
    return false;
}

bool CEvernoteSyncDB::UploadNewNote(Pass& pass, const FileRecord& row) {
    if (!MakePageImages(pass, row)) return true;
    const bool sent = pass.manager->upLoadKavelNote(row, pass.pageImages);
    RemovePageImages(pass);
    if (sent) {
        pass.changed = pass.uploaded = true;
        return true;
    }
    FailureReport(pass);
    return false;
}

bool CEvernoteSyncDB::MakePageImages(Pass& pass, const FileRecord& row) {
    pass.pageImages.clear();
    const int pages = FileInfo::getInnerNoteCount(row.path);
    if (pages < 1) {
        DriverLog("EvernoteResizeImage() - fail");
        return false;
    }
    for (int i = 0; i < pages; ++i) {
        std::string thumbnail;
        if (!NoteRows::makePageThumbnail(row.path, i, thumbnail, false) || thumbnail.empty())
            continue;
        const QImage picture(QString::fromStdString(thumbnail));
        if (picture.isNull()) {
            DriverLog("Image m_bmpBitmap(thumbPath) fail");
            RemovePageImages(pass);
            return false;
        }
        const int w = std::max(1, picture.width() * 6 / 10);
        const int h = std::max(1, picture.height() * 6 / 10);
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(0, 0, w, h), picture);
        }
        const std::string saved = pass.workFolder + "/temp_" + std::to_string(i) + ".png";
        if (!image.save(QString::fromStdString(saved), "PNG")) {
            DriverLog("EvernoteResizeImage() - fail");
            RemovePageImages(pass);
            return false;
        }
        pass.pageImages.push_back(saved);
    }
    return true;
}

void CEvernoteSyncDB::RemovePageImages(Pass& pass) {
    for (const std::string& image : pass.pageImages) ::unlink(image.c_str());
    pass.pageImages.clear();
}
