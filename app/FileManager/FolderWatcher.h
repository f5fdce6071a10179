#pragma once

// The program's folder watcher: the watch thread of the data folder (FolderWatch::FolderWatcher)
// and, on the UI thread, the object that passes its notices on: 1358 to the library pane (one
// entry added, updated or removed; a full refresh when changes were lost), 1056 to the main frame
// at the end of a batch that changed the library, 1119 when an open note was renamed on disk;
// notes that came with names that are no UTF-8 text are named in a box.
//
// The thread never waits for the UI thread: its notices go by value into a queue guarded by a
// mutex, and an eventfd the UI thread listens to wakes it. The ignore lists are read through
// their own lock; the open notes through a copy the UI thread refreshes whenever its event loop
// goes idle.

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "FolderWatch/ChangeHandler.h"
#include "ThreadWake/ThreadWake.h"

namespace FolderWatch {
class FolderWatcher;
}

class CFolderWatcher : public QObject, private FolderWatch::NoticeSink {
    Q_OBJECT

public:
    explicit CFolderWatcher(QObject* parent = nullptr);
    ~CFolderWatcher() override;

    // The open notes (the application installs the question; read on the UI thread only).
    void SetOpenNotes(std::function<QStringList()> openNotes) {
        m_openNotes = std::move(openNotes);
    }

    // Watches the data folder; false when it cannot be watched (the program runs on without).
    bool Start(const QString& dataFolder, const QString& scribletFolder);
    // After it returns no notice is passed on.
    void Stop();
    bool IsRunning() const;

    // Passes on the notices that came (also run when the thread wakes this object).
    void DeliverNotices();
    // Takes the open notes for the thread now (also run whenever the event loop goes idle).
    void RefreshOpenNotes();

private:
    void post(FolderWatch::Notice notice) override;
    bool IsOpenNote(const std::string& path) const;
    // Names the notes whose names cannot be handled in a box over the main window, once the
    // notices are passed on (new names wait for the box shown to close).
    void TellUnhandledNames();

    std::unique_ptr<FolderWatch::FolderWatcher> m_watcher;
    // The watch thread's wake-up of this thread.
    ControlCore::ThreadWake* m_wake = nullptr;
    std::function<QStringList()> m_openNotes;
    mutable std::mutex m_mutex;
    std::deque<FolderWatch::Notice> m_queue;
    std::set<std::string> m_openSnapshot;
    QStringList m_lastOpen;
    QStringList m_unhandledNames;  // to be named in the next box
    bool m_telling = false;        // a box is shown or about to be
};
