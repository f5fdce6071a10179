#pragma once

// Makes the note list's tiles away from the UI thread. The list asks for the tiles of the rows it
// paints; one worker makes them in the order asked and hands each back with its path and the
// modification time of the file or folder it was made from; the UI thread takes them from a
// locked queue when the worker's notice arrives and announces each with tileReady. Tiles made
// are kept in a cache bounded in bytes, by path and modification time.

#include <QCache>
#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "ThreadWake/ThreadWake.h"

class CTileLoader : public QObject {
    Q_OBJECT

public:
    enum Kind { kFolder, kNote, kMemo };
    struct Request {
        QString path;
        QString name;
        Kind kind = kNote;
        int serial = 0;  // handed back with the tile
    };
    // Makes one tile; a null image when it cannot be made. Called on the worker.
    using Maker = std::function<QImage(const Request&)>;

    static constexpr qint64 kDefaultCacheBytes = 64ll * 1024 * 1024;

    explicit CTileLoader(QObject* parent = nullptr, qint64 cacheBytes = kDefaultCacheBytes);
    ~CTileLoader() override;

    // The maker in use; the library's tile functions unless replaced before the first request.
    void SetMaker(Maker maker);
    static QImage MakeLibraryTile(const Request& request);

    // Queues a tile; the worker starts at the event loop's next turn after the first request.
    void RequestTile(const Request& request);
    // Forgets the requests not started yet (a new listing replaces the rows that asked).
    void CancelPending();
    int PendingCount() const;

    // The cached tile of the path made from the given modification time.
    bool Cached(const QString& path, qint64 modified, QImage* tile) const;
    void Insert(const QString& path, qint64 modified, const QImage& tile);
    void Invalidate(const QString& path);
    qint64 CachedBytes() const { return m_cache.totalCost(); }

    // The file's or folder's modification time in milliseconds; -1 when it does not exist.
    static qint64 ModificationTime(const QString& path);

signals:
    // A tile made for the path, null when it could not be made.
    void tileReady(const QString& path, qint64 modified, const QImage& tile, int serial);

private:
    struct Result {
        QString path;
        qint64 modified = -1;
        QImage tile;
        int serial = 0;
    };
    struct Entry {
        qint64 modified;
        QImage tile;
    };
    void Run();
    void StartWorker();
    void TakeResults();

    Maker m_maker;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // The worker's notice that results wait, made on the UI thread.
    ControlCore::ThreadWake* m_notice = nullptr;
    std::deque<Request> m_queue;
    std::vector<Result> m_results;
    bool m_noticePosted = false;
    bool m_startPosted = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    QCache<QString, Entry> m_cache;
};
