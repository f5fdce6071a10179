#include "FileManager/TileLoader.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>

#include "Common/ThreadName.h"
#include "FileManager/DrawCover.h"

namespace {

// A note replaced while its tile is made is made again, a few times at most.
constexpr int kMakeAttempts = 3;

qint64 TileBytes(const QImage& tile) {
    return std::max<qint64>(1, tile.sizeInBytes());
}

}  // namespace

CTileLoader::CTileLoader(QObject* parent, qint64 cacheBytes)
    : QObject(parent),
      m_maker(&CTileLoader::MakeLibraryTile),
      m_notice(new ControlCore::ThreadWake([this] { TakeResults(); }, this)) {
    m_cache.setMaxCost(std::max<qint64>(1, cacheBytes));
}

CTileLoader::~CTileLoader() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop.store(true);
        m_queue.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void CTileLoader::SetMaker(Maker maker) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_thread.joinable() && maker) m_maker = std::move(maker);
}

QImage CTileLoader::MakeLibraryTile(const Request& request) {
    switch (request.kind) {
        case kFolder:
            return DrawCover::getFolderImage(request.path, request.name, false);
        case kMemo:
            // The worker never asks for an open note's pictures: open memos are made on the UI
            // thread.
            return DrawCover::getNoteThumbnailImageWith(request.path, nullptr);
        case kNote:
        default:
            return DrawCover::getCoverImage(request.path, request.name);
    }
}

void CTileLoader::RequestTile(const Request& request) {
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop.load()) return;
        m_queue.push_back(request);
        start = !m_thread.joinable() && !m_startPosted;
        if (start) m_startPosted = true;
    }
    // The worker starts once the paint that asked is done (the paint does not wait for the
    // thread), and a loader gone before then never starts one.
    if (start)
        QMetaObject::invokeMethod(
            this, [this] { StartWorker(); }, Qt::QueuedConnection);
    m_wake.notify_one();
}

void CTileLoader::StartWorker() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stop.load() || m_thread.joinable()) return;
    m_thread = std::thread([this] { Run(); });
}

void CTileLoader::CancelPending() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
}

int CTileLoader::PendingCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_queue.size());
}

void CTileLoader::Run() {
    SetDebuggerThreadName("KavelTileLoader");
    Maker maker;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        maker = m_maker;
    }
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop.load() || !m_queue.empty(); });
            if (m_stop.load()) return;
            request = std::move(m_queue.front());
            m_queue.pop_front();
        }
        Result result;
        result.path = request.path;
        result.serial = request.serial;
        for (int attempt = 0; attempt < kMakeAttempts && !m_stop.load(); ++attempt) {
            const qint64 before = ModificationTime(request.path);
            result.tile = maker(request);
            result.modified = ModificationTime(request.path);
            if (result.modified == before) break;
        }
        if (m_stop.load()) return;
        bool post = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_results.push_back(std::move(result));
            post = !m_noticePosted;
            m_noticePosted = true;
        }
        if (post) m_notice->Wake();
    }
}

void CTileLoader::TakeResults() {
    std::vector<Result> results;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        results.swap(m_results);
        m_noticePosted = false;
    }
    for (const Result& r : results) {
        if (!r.tile.isNull()) Insert(r.path, r.modified, r.tile);
        emit tileReady(r.path, r.modified, r.tile, r.serial);
    }
}

bool CTileLoader::Cached(const QString& path, qint64 modified, QImage* tile) const {
    const Entry* entry = m_cache.object(path);
    if (entry == nullptr || entry->modified != modified) return false;
    if (tile != nullptr) *tile = entry->tile;
    return true;
}

void CTileLoader::Insert(const QString& path, qint64 modified, const QImage& tile) {
    if (tile.isNull()) return;
    m_cache.insert(path, new Entry{modified, tile}, TileBytes(tile));
}

void CTileLoader::Invalidate(const QString& path) {
    m_cache.remove(path);
}

qint64 CTileLoader::ModificationTime(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return -1;
    return info.lastModified().toMSecsSinceEpoch();
}
