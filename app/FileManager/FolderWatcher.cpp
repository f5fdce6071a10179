#include "FileManager/FolderWatcher.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "FolderWatch/FolderWatcher.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
// The most names one box lists.
constexpr qsizetype kMaxNamesWaiting = 20;

}  // namespace

CFolderWatcher::CFolderWatcher(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("FolderWatcher"));
    m_wake = new ControlCore::ThreadWake([this] { DeliverNotices(); }, this);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &CFolderWatcher::RefreshOpenNotes);
}

CFolderWatcher::~CFolderWatcher() {
    Stop();
}

bool CFolderWatcher::Start(const QString& dataFolder, const QString& scribletFolder) {
    Stop();
    RefreshOpenNotes();
    FolderWatch::WatchSettings settings;
    settings.dataRoot = dataFolder.toStdString();
    settings.scribletFolder = scribletFolder.toStdString();
    settings.isIgnored = [](const std::string& path) {
        const QString text = QString::fromStdString(path);
        return WatcherIgnoreList().Contains(text) || SyncWatcherIgnoreList().Contains(text);
    };
    settings.isNoteOpen = [this](const std::string& path) { return IsOpenNote(path); };
    m_watcher = std::make_unique<FolderWatch::FolderWatcher>(
        std::move(settings), static_cast<FolderWatch::NoticeSink&>(*this));
    if (!m_watcher->start()) {
        m_watcher.reset();
        return false;
    }
    ORVI_LOG(0, kLogPrefix, "CFolderWatcher: watching %d folders of %s",
             m_watcher->watchedFolders(), dataFolder.toUtf8().constData());
    return true;
}

void CFolderWatcher::Stop() {
    if (m_watcher) m_watcher->stop();
    m_watcher.reset();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
}

bool CFolderWatcher::IsRunning() const {
    return m_watcher && m_watcher->isRunning();
}

void CFolderWatcher::post(FolderWatch::Notice notice) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(notice));
    }
    m_wake->Wake();
}

bool CFolderWatcher::IsOpenNote(const std::string& path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openSnapshot.count(path) > 0;
}

void CFolderWatcher::RefreshOpenNotes() {
    if (!m_openNotes) return;
    const QStringList open = m_openNotes();
    if (open == m_lastOpen) return;
    m_lastOpen = open;
    std::set<std::string> snapshot;
    for (const QString& path : open) snapshot.insert(path.toStdString());
    std::lock_guard<std::mutex> lock(m_mutex);
    m_openSnapshot = std::move(snapshot);
}

void CFolderWatcher::DeliverNotices() {
    std::deque<FolderWatch::Notice> notices;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        notices.swap(m_queue);
    }
    for (const FolderWatch::Notice& notice : notices) {
        switch (notice.kind) {
            case FolderWatch::Notice::Kind::FileChanged: {
                ORVI_LOG(0, kLogPrefix, "CFolderWatcher: change %d of %s", notice.change,
                         notice.path.c_str());
                const QString path = QString::fromStdString(notice.path);
                SendToLibraryBar(UM_LIBRARY_FILES_CHANGED, notice.change,
                                 reinterpret_cast<intptr_t>(&path));
                break;
            }
            case FolderWatch::Notice::Kind::BatchChanged:
                ORVI_LOG(0, kLogPrefix, "CFolderWatcher: the library changed");
                SendMessageToMainFrame(UM_LIBRARY_CHANGED, 0, 0);
                break;
            case FolderWatch::Notice::Kind::OpenNoteRenamed: {
                const QString oldPath = QString::fromStdString(notice.path);
                const QString newPath = QString::fromStdString(notice.newPath);
                SendMessageToMainFrame(UM_NOTE_PATH_CHANGED, reinterpret_cast<intptr_t>(&oldPath),
                                       reinterpret_cast<intptr_t>(&newPath));
                break;
            }
            case FolderWatch::Notice::Kind::FullRefresh:
                SendToLibraryBar(UM_LIBRARY_FILES_CHANGED, 0, 0);
                break;
            case FolderWatch::Notice::Kind::UnhandledNames:
                for (const QString& name :
                     QString::fromUtf8(notice.path.data(), qsizetype(notice.path.size()))
                         .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                    if (m_unhandledNames.size() < kMaxNamesWaiting) m_unhandledNames << name;
                if (!m_telling) {
                    m_telling = true;
                    QTimer::singleShot(0, this, &CFolderWatcher::TellUnhandledNames);
                }
                break;
        }
    }
}

void CFolderWatcher::TellUnhandledNames() {
    while (!m_unhandledNames.isEmpty()) {
        const QStringList names = std::exchange(m_unhandledNames, QStringList());
        ORVI_LOG(0, kLogPrefix, "CFolderWatcher: notes whose names cannot be handled: %d",
                 static_cast<int>(names.size()));
        COneButtonDialog box(qobject_cast<QWidget*>(GetMainFrameWindow()));
        box.SetTitle(QStringLiteral("Kavel"));
        // A notice: its one button acknowledges it.
        box.m_strButtonText = KavelString(59441);
        box.SetMessage(QCoreApplication::translate(
                           "Kavel",
                           "The names of these notes cannot be handled (they are not UTF-8 "
                           "text), so they are not in the library. Rename them to open them:") +
                       QLatin1Char('\n') + names.join(QLatin1Char('\n')));
        box.DoModal();
    }
    m_telling = false;
}
