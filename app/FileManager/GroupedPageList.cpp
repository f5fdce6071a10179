#include "FileManager/GroupedPageList.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHideEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <limits>
#include <map>
#include <system_error>
#include <thread>
#include <utility>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Common/ThreadName.h"
#include "DbManager/DbManager.h"
#include "FileDbOperationQt.h"
#include "LibraryCoreQt.h"
#include "ThreadWake/ThreadWake.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kListLog = "[APP] ";
// Pictures: the page frames and the header arrows (collapsed, expanded).
constexpr unsigned kPortraitFrame = 810;
constexpr unsigned kLandscapeFrame = 1448;
constexpr unsigned kArrowCollapsed = 1436;
constexpr unsigned kArrowExpanded = 1437;
// A thumbnail larger than this is not decoded (the files are the library's own small pictures).
constexpr qint64 kMaxThumbnailPixels = 4096ll * 4096ll;

QImage Picture(unsigned id, int width, int height) {
    QImage image = LoadPngResourceImage(id);
    if (image.isNull()) {
        image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage ReadThumbnail(const QString& file) {
    if (file.isEmpty()) return QImage();
    QImageReader reader(file);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() ||
        static_cast<qint64>(size.width()) * size.height() > kMaxThumbnailPixels)
        return QImage();
    QImage image;
    if (!reader.read(&image)) return QImage();
    return image;
}

// Threads kept for the loads of every grouped list and their tile makers. A load takes an idle
// one (or a new one) instead of starting a thread of its own: on a busy processor a new thread
// can wait a whole time slice before it first runs, where a waiting one is woken at once. The
// threads are never ended; they wait while nothing is asked of them.
class LoadWorkers {
public:
    static LoadWorkers& Instance() {
        static LoadWorkers* workers = new LoadWorkers;  // never destroyed: its threads may wait
        return *workers;
    }

    // Runs the job on a waiting thread, or on a new one; false when none could be started.
    bool Run(std::function<void()> job) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_idle > 0) {
            --m_idle;
            m_jobs.push_back(std::move(job));
            m_wake.notify_one();
            return true;
        }
        try {
            m_jobs.push_back(std::move(job));
            std::thread([this] { Work(); }).detach();
        } catch (const std::system_error&) {
            m_jobs.pop_back();
            return false;
        }
        return true;
    }

private:
    void Work() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return !m_jobs.empty(); });
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr;  // what it holds goes before the thread waits again
            lock.lock();
            ++m_idle;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    int m_idle = 0;  // threads that wait for a job
};

}  // namespace

// One load on a thread of the load workers. It reads the database (the thread's own connection),
// makes the tiles and queues them with the headers; it ends at its next check once asked to stop.
class CGroupedPageList::LoadThread {
public:
    // screenTiles: how many tiles the list shows at once.
    LoadThread(std::shared_ptr<Shared> shared, ControlCore::ThreadWake* wake, LoadKind kind,
               QString folder, QString filter, QImage portraitFrame, QImage landscapeFrame,
               int screenTiles)
        : m_promptItems(screenTiles),
          m_shared(std::move(shared)),
          m_wake(wake),
          m_kind(kind),
          m_folder(std::move(folder)),
          m_filter(std::move(filter)),
          m_portraitFrame(std::move(portraitFrame)),
          m_landscapeFrame(std::move(landscapeFrame)) {}

    void run() {
        switch (m_kind) {
            case LoadKind::kAllTags:
                SetDebuggerThreadName("TagThumbnailLoadThread");
                if (!Stopped()) AllTags();
                break;
            case LoadKind::kOneTag: {
                SetDebuggerThreadName("TagSubThumbnailLoadThread");
                if (Stopped()) break;
                TileMakers makers(*this);
                OneGroup(makers, getTaggedRows(), 30);
                break;
            }
            case LoadKind::kAllMonths:
                SetDebuggerThreadName("TimeThumbnailLoadThread");
                AllMonths();
                break;
            case LoadKind::kOneMonth: {
                SetDebuggerThreadName("TimeSubThumbnailLoadThread");
                TileMakers makers(*this);
                OneGroup(makers, getMonthRows(m_filter), 35);
                break;
            }
        }
        // The next load's threads start with this one's warm connection.
        DbManager::releaseThreadConnection();
        Post done;
        done.kind = Post::kDone;
        Send(std::move(done));
    }

private:
    // A page: its note, its index and, for page rows, the stored thumbnail file.
    struct Row {
        QString path;
        int pageIndex = 0;
        QString thumbnail;
    };
    using Rows = std::vector<Row>;

    bool Stopped() const { return m_shared->stop.load(std::memory_order_acquire); }

    // Queues a post. The UI thread is woken at once for every post until the tiles of the list's
    // first screen are in, and for the last; after that at most every few milliseconds, so that
    // it takes tiles in batches and is idle in between.
    void Send(Post post) {
        const bool last = post.kind == Post::kDone;
        const bool prompt = m_promptItems > 0;
        if (post.kind == Post::kItem && prompt) --m_promptItems;
        bool wasEmpty = false;
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            wasEmpty = m_shared->posts.empty();
            m_shared->posts.push_back(std::move(post));
        }
        // The UI thread took everything before: a wake-up is owed.
        if (wasEmpty) m_wakeOwed = true;
        if (!m_wakeOwed) return;
        const auto now = std::chrono::steady_clock::now();
        if (last || prompt || now - m_lastWake >= kWakeInterval) {
            m_wake->Wake();
            m_wakeOwed = false;
            m_lastWake = now;
        }
    }
    static constexpr std::chrono::milliseconds kWakeInterval{8};
    int m_promptItems;  // tiles still to go out at once
    bool m_wakeOwed = false;
    std::chrono::steady_clock::time_point m_lastWake{};

    Rows getTaggedRows() const { return TaggedRows(m_filter); }
    Rows TaggedRows(const QString& tag) const {
        std::vector<TagInfoRecord> records;
        Rows rows;
        if (!getTaggedNoteList(records, tag, m_folder)) return rows;
        rows.reserve(records.size());
        for (const TagInfoRecord& r : records)
            rows.push_back({QString::fromUtf8(r.path.c_str()), r.pageIndex, QString()});
        return rows;
    }
    Rows getMonthRows(const QString& month) const {
        std::vector<PageInfoRecord> records;
        Rows rows;
        if (!getPageTilesInMonth(records, month, m_folder)) return rows;
        rows.reserve(records.size());
        for (const PageInfoRecord& r : records)
            rows.push_back({QString::fromUtf8(r.path.c_str()), r.pageIndex,
                            QString::fromUtf8(r.thumbnailPath.c_str())});
        return rows;
    }

    // A time list keeps the upper-left 137 x 137 of each tile: the rest is not drawn at all.
    int TileSide() const {
        return m_kind == LoadKind::kAllMonths || m_kind == LoadKind::kOneMonth ? kTimeTileSize
                                                                               : kTileSize;
    }

    // The tile of a row whose stored thumbnail file holds something (the one the library would
    // give); false, and no tile, when the library has to draw the thumbnail first.
    bool MakeStoredTile(const Row& row, int landscapeTop, const QImage& portraitFrame,
                        const QImage& landscapeFrame, QImage& tile, bool& portrait) const {
        if (row.thumbnail.isEmpty() || QFileInfo(row.thumbnail).size() <= 0) return false;
        tile = MakeTile(row.thumbnail, landscapeTop, portraitFrame, landscapeFrame, &portrait,
                        TileSide());
        return true;
    }

    // The tile of a row whose thumbnail the library draws when it can (on this thread only).
    void MakeDrawnTile(const Row& row, int landscapeTop, QImage& tile, bool& portrait) const {
        const QString file = NoteRows::makePageThumbnail(row.path, row.pageIndex, false);
        tile =
            MakeTile(file, landscapeTop, m_portraitFrame, m_landscapeFrame, &portrait, TileSide());
    }

    // Queues the tile of a page as item `index` of the group (-1: none).
    void SendTile(const Row& row, int index, int groupId, QImage tile, bool portrait) {
        Post item;
        item.kind = Post::kItem;
        item.index = index;
        item.groupId = groupId;
        item.data.path = row.path;
        item.data.pageIndex = row.pageIndex;
        item.data.portrait = portrait;
        item.tile = std::move(tile);
        Send(std::move(item));
    }

    // Makes the tiles of a group's rows on a few helper threads and on the loader, and hands them
    // to the loader in the rows' order. Rows are taken in order, at most kAhead past the first
    // tile not yet handed over, so that few finished tiles wait. A row whose thumbnail the
    // library has to draw is left to the loader. The helpers never touch the database.
    class TileMakers {
    public:
        explicit TileMakers(const LoadThread& loader) : m_loader(loader) {
            const unsigned cores = std::thread::hardware_concurrency();
            const unsigned helpers = cores > 1 ? std::min(cores - 1, kMaxHelpers) : 0;
            for (unsigned i = 0; i < helpers; ++i) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    ++m_helpers;
                }
                if (!LoadWorkers::Instance().Run([this] { Help(); })) {
                    // Fewer helpers; the loader makes the rest.
                    std::lock_guard<std::mutex> lock(m_mutex);
                    --m_helpers;
                    break;
                }
            }
        }
        // Waits until every helper has left.
        ~TileMakers() {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_quit = true;
            m_work.notify_all();
            m_made.wait(lock, [&] { return m_helpers == 0; });
        }
        TileMakers(const TileMakers&) = delete;
        TileMakers& operator=(const TileMakers&) = delete;

        // Calls handOver(i, tile, portrait) for every row i in order, on the calling thread;
        // false when the load was stopped first.
        template <class HandOver>
        bool Run(const Rows& rows, int landscapeTop, HandOver handOver) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_rows = &rows;
            m_top = landscapeTop;
            m_slots.assign(rows.size(), Slot());
            m_next = 0;
            m_front = 0;
            m_work.notify_all();
            bool stopped = false;
            while (m_front < rows.size()) {
                if (m_loader.Stopped()) {
                    stopped = true;
                    break;
                }
                Slot& front = m_slots[m_front];
                if (front.state == Slot::kMade || front.state == Slot::kLeft) {
                    const size_t i = m_front++;
                    Slot slot = std::move(front);
                    m_work.notify_all();
                    lock.unlock();
                    if (slot.state == Slot::kLeft)
                        m_loader.MakeDrawnTile(rows[i], landscapeTop, slot.tile, slot.portrait);
                    handOver(i, std::move(slot.tile), slot.portrait);
                    lock.lock();
                } else if (HasWork()) {
                    MakeNext(lock, m_loader.m_portraitFrame, m_loader.m_landscapeFrame);
                } else {
                    m_made.wait(lock);
                }
            }
            // The helpers finish what they took before the rows go.
            m_made.wait(lock, [&] { return m_busy == 0; });
            m_rows = nullptr;
            m_slots.clear();
            return !stopped;
        }

    private:
        struct Slot {
            enum State { kOpen, kTaken, kMade, kLeft } state = kOpen;
            QImage tile;
            bool portrait = false;
        };
        static constexpr unsigned kMaxHelpers = 3;
        static constexpr size_t kAhead = 12;

        // A row to take. The loader checks its stop itself; a helper waits for the next group or
        // the end after a stop.
        bool HasWork() const {
            return m_rows != nullptr && m_next < m_rows->size() && m_next < m_front + kAhead;
        }

        // Takes the next row and makes its tile with the lock released.
        void MakeNext(std::unique_lock<std::mutex>& lock, const QImage& portraitFrame,
                      const QImage& landscapeFrame) {
            const size_t i = m_next++;
            m_slots[i].state = Slot::kTaken;
            ++m_busy;
            const Row& row = (*m_rows)[i];
            const int top = m_top;
            lock.unlock();
            QImage tile;
            bool portrait = false;
            const bool made =
                m_loader.MakeStoredTile(row, top, portraitFrame, landscapeFrame, tile, portrait);
            lock.lock();
            Slot& slot = m_slots[i];
            slot.state = made ? Slot::kMade : Slot::kLeft;
            slot.tile = std::move(tile);
            slot.portrait = portrait;
            --m_busy;
        }

        void Help() {
            SetDebuggerThreadName("GroupedTileMaker");
            // Frames of its own: nothing a helper reads is shared with another thread.
            const QImage portraitFrame = m_loader.m_portraitFrame.copy();
            const QImage landscapeFrame = m_loader.m_landscapeFrame.copy();
            std::unique_lock<std::mutex> lock(m_mutex);
            for (;;) {
                m_work.wait(lock, [&] { return m_quit || (HasWork() && !m_loader.Stopped()); });
                if (m_quit) break;
                MakeNext(lock, portraitFrame, landscapeFrame);
                m_made.notify_all();
            }
            // The last this helper does with the makers: they may go once the lock is free.
            --m_helpers;
            m_made.notify_all();
        }

        const LoadThread& m_loader;
        int m_helpers = 0;  // helpers asked for that have not left
        std::mutex m_mutex;
        std::condition_variable m_work;  // to the helpers: rows to take, or quit
        std::condition_variable m_made;  // to the loader: a tile made, or a helper idle
        const Rows* m_rows = nullptr;
        int m_top = 35;
        std::vector<Slot> m_slots;
        size_t m_next = 0;   // the next row to take
        size_t m_front = 0;  // the next row to hand over
        int m_busy = 0;      // rows being made
        bool m_quit = false;
    };

    static QString Title(const QString& name, size_t count) {
        return QStringLiteral(" %1 (%2)").arg(name, QString::number(count));
    }

    void AllTags() {
        TileMakers makers(*this);
        QStringList tags;
        listFolderTagNames(tags, m_folder);
        int c = 0;
        for (int i = 0; i < tags.size() && !Stopped(); ++i) {
            const Rows rows = TaggedRows(tags.at(i));
            Post header;
            header.kind = Post::kHeader;
            header.index = i;
            header.groupId = i;
            header.title = Title(tags.at(i), rows.size());
            header.firstItem = static_cast<unsigned>(c);
            header.count = static_cast<int>(std::min<size_t>(rows.size(), INT_MAX));
            Send(std::move(header));
            if (!makers.Run(rows, 35, [&](size_t j, QImage tile, bool portrait) {
                    SendTile(rows[j], c, i, std::move(tile), portrait);
                    ++c;
                }))
                return;
        }
    }

    // Reads the months after the newest and their page rows on a thread of its own, one month
    // ahead of the tiles or more, so that the loader does not wait for the database between
    // months. The loader reads the newest month itself, from the newest page rows alone: its
    // tiles start before the list of every month (which reads every page row) is known.
    class MonthReader {
    public:
        MonthReader(const LoadThread& loader, QString newest, Rows newestRows) {
            m_months.emplace_back(newest, std::move(newestRows));
            m_thread = std::thread([this, &loader, newest = std::move(newest)] {
                SetDebuggerThreadName("TimeMonthReader");
                Read(loader, newest);
                DbManager::releaseThreadConnection();
                std::lock_guard<std::mutex> lock(m_mutex);
                m_ended = true;
                m_changed.notify_all();
            });
        }
        ~MonthReader() {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_quit.store(true);
                m_changed.notify_all();
            }
            m_thread.join();
        }
        // Lets the reader go on past the newest month.
        void ReadOn() {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_readOn = true;
            m_changed.notify_all();
        }
        // Month k and its rows; false when there is no month k (or the reader stopped before).
        bool Take(int k, QString& month, Rows& rows) {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (k > 0 && !m_readOn) {
                m_readOn = true;
                m_changed.notify_all();
            }
            m_changed.wait(lock, [&] { return static_cast<int>(m_months.size()) > k || m_ended; });
            if (static_cast<int>(m_months.size()) <= k) return false;
            month = m_months[static_cast<size_t>(k)].first;
            rows = std::move(m_months[static_cast<size_t>(k)].second);
            return true;
        }

    private:
        bool Quit(const LoadThread& loader) const { return loader.Stopped() || m_quit.load(); }
        void Add(QString month, Rows rows) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_months.emplace_back(std::move(month), std::move(rows));
            m_changed.notify_all();
        }
        void Read(const LoadThread& loader, const QString& newest) {
            // The list of months reads every page row: it waits until the first screen of tiles
            // is made, so that it does not take the processor from them.
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_readOn || m_quit.load(); });
            }
            QStringList months;
            if (Quit(loader)) return;
            getFolderMonthList(months, loader.m_folder);
            // The newest month is listed first, or among months whose newest page is as new.
            months.removeOne(newest);
            for (const QString& month : std::as_const(months)) {
                if (Quit(loader)) return;
                Add(month, loader.getMonthRows(month));
            }
        }

        std::mutex m_mutex;
        std::condition_variable m_changed;
        std::vector<std::pair<QString, Rows>> m_months;  // in the order shown
        bool m_ended = false;
        bool m_readOn = false;
        std::atomic<bool> m_quit{false};
        std::thread m_thread;
    };

    // The other months are read once this many tiles are made (or the second month is asked for).
    static constexpr int kReadOnTiles = 48;

    void AllMonths() {
        int c = 0;
        TileMakers makers(*this);
        QString newest;
        if (Stopped() || !getNewestMonth(newest, m_folder)) return;
        Rows newestRows = getMonthRows(newest);
        if (Stopped()) return;
        MonthReader reader(*this, newest, std::move(newestRows));
        QString month;
        Rows rows;
        for (int k = 0; !Stopped() && reader.Take(k, month, rows); ++k) {
            Post header;
            header.kind = Post::kHeader;
            header.index = k;
            header.groupId = k;
            header.title = Title(month, rows.size());
            header.firstItem = static_cast<unsigned>(c);
            header.count = static_cast<int>(std::min<size_t>(rows.size(), INT_MAX));
            // The header shows with the month's first page; a month without pages has none.
            header.insert = false;
            Send(header);
            bool pending = true;
            if (!makers.Run(rows, 35, [&](size_t j, QImage tile, bool portrait) {
                    if (pending) {
                        Post shown = header;
                        shown.insert = true;
                        shown.addFirstItem = false;
                        Send(std::move(shown));
                        pending = false;
                    }
                    SendTile(rows[j], c, k, std::move(tile), portrait);
                    if (++c == kReadOnTiles) reader.ReadOn();
                }))
                return;
        }
    }

    void OneGroup(TileMakers& makers, const Rows& rows, int landscapeTop) {
        makers.Run(rows, landscapeTop, [&](size_t i, QImage tile, bool portrait) {
            SendTile(rows[i], static_cast<int>(i), -1, std::move(tile), portrait);
        });
    }

    std::shared_ptr<Shared> m_shared;
    ControlCore::ThreadWake* m_wake;
    const LoadKind m_kind;
    const QString m_folder, m_filter;
    const QImage m_portraitFrame, m_landscapeFrame;
};

CGroupedPageList::CGroupedPageList(bool timeList, QWidget* parent)
    : QAbstractScrollArea(parent),
      m_timeList(timeList),
      m_wake(new ControlCore::ThreadWake([this] { TakePosts(); }, this)) {
    setObjectName(timeList ? QStringLiteral("TimeViewListCtrl")
                           : QStringLiteral("TagViewListCtrl"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::Box);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    // Without an event counter the list looks for what waits a few times a second.
    if (!m_wake->isValid()) {
        m_poll = new QTimer(this);
        m_poll->setInterval(15);
        connect(m_poll, &QTimer::timeout, this, [this] { TakePosts(); });
    }
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_headerFont = QApplication::font();
    m_headerFont.setPixelSize(16);
    m_headerFont.setWeight(QFont::Medium);
    m_portraitFrame = Picture(kPortraitFrame, 98, 137);
    m_landscapeFrame = Picture(kLandscapeFrame, 137, 98);
    m_arrowCollapsed = Picture(kArrowCollapsed, 12, 12);
    m_arrowExpanded = Picture(kArrowExpanded, 12, 12);
}

CGroupedPageList::~CGroupedPageList() {
    StopThumbnailLoad();
    ClearItemData();
}

QString CGroupedPageList::AllGroupsMarker() const {
    return m_timeList ? QStringLiteral("Time") : QStringLiteral("Tags");
}

QSize CGroupedPageList::ImageSize() const {
    const int side = m_timeList ? kTimeTileSize : kTileSize;
    return QSize(side, side);
}

QImage CGroupedPageList::MakeTile(const QString& thumbnailFile, int landscapeTop,
                                  const QImage& portraitFrame, const QImage& landscapeFrame,
                                  bool* portrait, int side) {
    const QImage thumbnail = ReadThumbnail(thumbnailFile);
    const bool tall = !thumbnail.isNull() && thumbnail.width() < thumbnail.height();
    if (portrait != nullptr) *portrait = tall;
    side = std::clamp(side, 1, kTileSize);
    QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (tall) {
        painter.drawImage(QRect(25, 5, 98, 137), portraitFrame);
        painter.drawImage(QRect(25, 12, 90, 129), thumbnail);
    } else {
        painter.drawImage(QRect(5, landscapeTop, 137, 98), landscapeFrame);
        if (!thumbnail.isNull()) painter.drawImage(QRect(5, landscapeTop, 129, 90), thumbnail);
    }
    painter.end();
    return canvas;
}

bool CGroupedPageList::StartThumbnailLoad(const QString& folder, const QString& filter) {
    m_folder = folder;
    m_filter = filter;
    StopThumbnailLoad();
    ClearItemData();
    ClearAll();
    const bool allGroups = filter == AllGroupsMarker();
    LoadKind kind;
    if (m_timeList)
        kind = allGroups ? LoadKind::kAllMonths : LoadKind::kOneMonth;
    else
        kind = allGroups ? LoadKind::kAllTags : LoadKind::kOneTag;
    if (kind == LoadKind::kAllTags) m_spacing = QSize(162, 167);
    const int screenTiles = std::max(1, viewport()->width() / std::max(1, m_spacing.width())) *
                            std::max(1, (viewport()->height() + m_spacing.height() - 1) /
                                            std::max(1, m_spacing.height()));
    // A single group shows its tiles without a header.
    m_groupView = allGroups;
    m_loading = true;
    ++m_loadSerial;
    m_shared = std::make_shared<Shared>();
    auto loader = std::make_shared<LoadThread>(m_shared, m_wake, kind, folder, filter,
                                               m_portraitFrame, m_landscapeFrame, screenTiles);
    const bool started = LoadWorkers::Instance().Run([loader, shared = m_shared]() mutable {
        loader->run();
        loader.reset();
        // The last the load does: the list may go once this is told.
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->ended = true;
        shared->endedChanged.notify_all();
    });
    if (!started) {
        m_shared.reset();
        m_loading = false;
        return false;
    }
    m_running = true;
    if (m_poll != nullptr) m_poll->start();
    return true;
}

void CGroupedPageList::WaitForLoadEnd() {
    if (!m_running) return;
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->endedChanged.wait(lock, [&] { return m_shared->ended; });
    m_running = false;
}

void CGroupedPageList::StopThumbnailLoad() {
    if (!m_running || m_stopping) return;
    m_stopping = true;
    m_shared->stop.store(true, std::memory_order_release);
    WaitForLoadEnd();
    // What the thread made before it ended stays.
    TakePosts();
    if (m_poll != nullptr) m_poll->stop();
    m_loading = false;
    m_stopping = false;
    // Tiles announced and never made take no room.
    m_announced = 0;
    UpdateScrollRange();
    // Told only now, so that nothing a listener does runs inside the stop.
    emit loadFinished();
}

void CGroupedPageList::TakePosts() {
    if (!m_shared) return;
    std::deque<Post> posts;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        posts.swap(m_shared->posts);
    }
    if (posts.empty()) return;
    bool done = false;
    m_changedTop = std::numeric_limits<int>::max();
    for (Post& post : posts) {
        if (post.kind == Post::kDone)
            done = true;
        else
            Apply(post);
    }
    // Appended tiles and headers were placed as they came; only what shows is painted again.
    if (m_layoutDirty) {
        Relayout();
        viewport()->update();
    } else {
        UpdateScrollRange();
        // Only the band from the first changed line down is painted again.
        const int top = std::max(0, m_changedTop - verticalScrollBar()->value());
        const int bottom =
            std::min(viewport()->height(), m_contentHeight - verticalScrollBar()->value());
        if (top < bottom) viewport()->update(QRect(0, top, viewport()->width(), bottom - top));
    }
    if (done && !m_stopping) {
        // The load has queued its last post: it ends without waiting for anything.
        WaitForLoadEnd();
        if (m_poll != nullptr) m_poll->stop();
        m_loading = false;
        m_announced = 0;
        UpdateScrollRange();
        emit loadFinished();
    }
}

void CGroupedPageList::Apply(Post& post) {
    if (post.kind == Post::kHeader) {
        if (post.addFirstItem) m_groupFirstItems.push_back(post.firstItem);
        if (post.insert) {
            InsertGroupHeader(post.index, post.groupId, post.title);
            // The last group's tiles to come take their room at once.
            if (m_groupView && !m_groups.empty() && m_groups.back().id == post.groupId) {
                m_announcedGroup = post.groupId;
                m_announced = std::max(0, post.count);
            }
        }
        return;
    }
    if (post.groupId == m_announcedGroup && m_announced > 0) --m_announced;
    Item item;
    item.image = std::move(post.tile);
    item.data = std::move(post.data);
    item.groupId = post.groupId;
    const size_t at =
        std::min<size_t>(static_cast<size_t>(std::max(0, post.index)), m_items.size());
    const bool atEnd = at == m_items.size();
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    if (atEnd)
        PlaceAppended(static_cast<int>(at));
    else
        m_layoutDirty = true;
}

// Places the item just appended at the end of the layout when it goes there: in the last group
// (or with no groups), after the last row.
void CGroupedPageList::PlaceAppended(int item) {
    if (m_layoutDirty) return;
    if (m_itemRects.size() + 1 != m_items.size()) {
        m_layoutDirty = true;
        return;
    }
    m_itemRects.emplace_back();
    if (m_groupView) {
        if (m_groups.empty()) return;  // not shown
        if (m_groups.back().id != m_items[static_cast<size_t>(item)].groupId) {
            m_layoutDirty = true;
            return;
        }
        if (m_groups.back().collapsed) return;
    }
    Line* last = m_lines.empty() ? nullptr : &m_lines.back();
    if (last == nullptr || last->groupId >= 0 ||
        static_cast<int>(last->items.size()) >= m_columns) {
        Line row;
        row.top = m_contentHeight;
        row.height = m_spacing.height();
        m_lines.push_back(std::move(row));
        m_contentHeight += m_spacing.height();
        last = &m_lines.back();
    }
    const int column = static_cast<int>(last->items.size());
    const QSize image = ImageSize();
    const int x = column * m_spacing.width() + (m_spacing.width() - image.width()) / 2;
    m_itemRects.back() = QRect(QPoint(x, last->top + 2), image);
    last->items.push_back(item);
    m_changedTop = std::min(m_changedTop, last->top);
}

void CGroupedPageList::ClearAll() {
    m_items.clear();
    m_groups.clear();
    m_groupFirstItems.clear();
    m_groupTitles.clear();
    m_selected = m_focused = m_mark = m_hot = m_selectedGroup = -1;
    m_announced = 0;
    m_announcedGroup = -1;
    m_layoutDirty = true;
    Relayout();
    viewport()->update();
}

void CGroupedPageList::ClearItemData() {
    for (Item& item : m_items) item.data = PageTileData();
}

QString CGroupedPageList::MakeBlankHeaderText(const QString& title) {
    const QFontMetrics metrics(m_headerFont);
    const int width = metrics.horizontalAdvance(title);
    const int blank = std::max(1, metrics.horizontalAdvance(QLatin1Char(' ')));
    // The fewest blanks wider than the title.
    return QString(width / blank + 1, QLatin1Char(' '));
}

int CGroupedPageList::InsertGroupHeader(int index, int groupId, const QString& title) {
    if (groupId < 0) return -1;
    while (m_groupTitles.size() <= groupId) m_groupTitles.append(QString());
    m_groupTitles[groupId] = title;
    Group group;
    group.id = groupId;
    group.headerText = MakeBlankHeaderText(title);
    const int at = std::clamp(index, 0, GroupCount());
    // A header after the last group goes under the layout; anything else lays out again.
    const bool append = !m_layoutDirty && m_groupView && at == GroupCount() &&
                        (!m_groups.empty() || m_items.empty());
    m_groups.insert(m_groups.begin() + at, std::move(group));
    if (append) {
        Line header;
        header.top = m_contentHeight;
        header.height = kHeaderHeight;
        header.groupId = groupId;
        m_lines.push_back(std::move(header));
        m_changedTop = std::min(m_changedTop, m_contentHeight);
        m_contentHeight += kHeaderHeight;
    } else {
        m_layoutDirty = true;
    }
    return at;
}

int CGroupedPageList::GroupByColumn() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_groups.clear();
    m_groupView = true;
    m_layoutDirty = true;
    Relayout();
    viewport()->update();
    QGuiApplication::restoreOverrideCursor();
    return 0;
}

const CGroupedPageList::Group* CGroupedPageList::FindGroup(int groupId) const {
    for (const Group& g : m_groups)
        if (g.id == groupId) return &g;
    return nullptr;
}

CGroupedPageList::Group* CGroupedPageList::FindGroup(int groupId) {
    for (Group& g : m_groups)
        if (g.id == groupId) return &g;
    return nullptr;
}

int CGroupedPageList::GetRowGroupId(int item) const {
    return item >= 0 && item < GetItemCount() ? m_items[static_cast<size_t>(item)].groupId : -1;
}

bool CGroupedPageList::HasGroupState(int groupId) const {
    return FindGroup(groupId) != nullptr;
}

bool CGroupedPageList::IsGroupCollapsed(int groupId) const {
    const Group* g = FindGroup(groupId);
    return g != nullptr && g->collapsed;
}

bool CGroupedPageList::SetGroupState(bool collapsed, int groupId) {
    if (!IsGroupStateEnabled()) return false;
    Group* g = FindGroup(groupId);
    if (g == nullptr) return false;
    g->collapsed = collapsed;
    if (!collapsed) g->selected = false;
    m_layoutDirty = true;
    Relayout();
    viewport()->update();
    return true;
}

QString CGroupedPageList::getItemFullPath(int item) const {
    return item >= 0 && item < GetItemCount() ? m_items[static_cast<size_t>(item)].data.path
                                              : QString();
}

bool CGroupedPageList::getItemOrientation(int item) const {
    if (item < 0 || item >= GetItemCount()) return true;
    const PageTileData& data = m_items[static_cast<size_t>(item)].data;
    return data.path.isEmpty() ? true : data.portrait;
}

int CGroupedPageList::getItemPageIndex(int item) const {
    return item >= 0 && item < GetItemCount() ? m_items[static_cast<size_t>(item)].data.pageIndex
                                              : 0;
}

QImage CGroupedPageList::ItemImage(int item) const {
    return item >= 0 && item < GetItemCount() ? m_items[static_cast<size_t>(item)].image : QImage();
}

// ---- Layout --------------------------------------------------------------------------------

void CGroupedPageList::EnsureLayout() const {
    if (!m_layoutDirty) return;
    m_layoutDirty = false;
    m_lines.clear();
    m_itemRects.assign(m_items.size(), QRect());
    const QSize image = ImageSize();
    const int columns = std::max(1, viewport()->width() / std::max(1, m_spacing.width()));
    m_columns = columns;
    int y = 0;
    auto flow = [&](const std::vector<int>& items) {
        for (size_t k = 0; k < items.size(); k += static_cast<size_t>(columns)) {
            Line line;
            line.top = y;
            line.height = m_spacing.height();
            for (size_t c = 0; c < static_cast<size_t>(columns) && k + c < items.size(); ++c) {
                const int item = items[k + c];
                line.items.push_back(item);
                const int x = static_cast<int>(c) * m_spacing.width() +
                              (m_spacing.width() - image.width()) / 2;
                m_itemRects[static_cast<size_t>(item)] = QRect(QPoint(x, y + 2), image);
            }
            m_lines.push_back(std::move(line));
            y += m_spacing.height();
        }
    };
    if (m_groupView && !m_groups.empty()) {
        std::map<int, std::vector<int>> byGroup;
        for (size_t i = 0; i < m_items.size(); ++i)
            byGroup[m_items[i].groupId].push_back(static_cast<int>(i));
        for (const Group& g : m_groups) {
            Line header;
            header.top = y;
            header.height = kHeaderHeight;
            header.groupId = g.id;
            m_lines.push_back(std::move(header));
            y += kHeaderHeight;
            if (!g.collapsed) {
                auto it = byGroup.find(g.id);
                if (it != byGroup.end()) flow(it->second);
            }
        }
    } else if (!m_groupView) {
        std::vector<int> all(m_items.size());
        for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
        flow(all);
    }
    m_contentHeight = y;
}

void CGroupedPageList::Relayout() {
    EnsureLayout();
    UpdateScrollRange();
}

// The rows that the tiles still to come in the last group fill, when it shows them: the scroll
// bar a load needs shows before the first screen of tiles is painted, not in its middle.
int CGroupedPageList::AnnouncedHeight() const {
    if (m_announced <= 0 || !m_groupView || m_groups.empty() ||
        m_groups.back().id != m_announcedGroup || m_groups.back().collapsed)
        return 0;
    const int columns = std::max(1, m_columns);
    int free = 0;  // places left in the last row
    if (!m_lines.empty() && m_lines.back().groupId < 0)
        free = std::max(0, columns - static_cast<int>(m_lines.back().items.size()));
    const long long rows = (std::max(0, m_announced - free) + columns - 1) / columns;
    return static_cast<int>(std::min<long long>(rows * m_spacing.height(), INT_MAX / 2));
}

void CGroupedPageList::UpdateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setSingleStep(std::max(1, m_spacing.height() / 4));
    const long long height = static_cast<long long>(m_contentHeight) + AnnouncedHeight();
    bar->setRange(
        0, static_cast<int>(std::clamp<long long>(height - viewport()->height(), 0, INT_MAX / 2)));
}

QPoint CGroupedPageList::Offset() const {
    return QPoint(0, verticalScrollBar()->value());
}

QRect CGroupedPageList::ItemIconRect(int item) const {
    EnsureLayout();
    if (item < 0 || item >= GetItemCount()) return QRect();
    const QRect r = m_itemRects[static_cast<size_t>(item)];
    return r.isNull() ? QRect() : r.translated(-Offset());
}

QRect CGroupedPageList::GroupHeaderRect(int groupId) const {
    EnsureLayout();
    for (const Line& line : m_lines)
        if (line.groupId == groupId && groupId >= 0)
            return QRect(0, line.top, viewport()->width(), line.height).translated(-Offset());
    return QRect();
}

int CGroupedPageList::ItemAt(const QPoint& point) const {
    EnsureLayout();
    const QPoint p = point + Offset();
    for (const Line& line : m_lines) {
        if (p.y() < line.top || p.y() >= line.top + line.height) continue;
        for (int item : line.items)
            if (m_itemRects[static_cast<size_t>(item)].contains(p)) return item;
        return -1;
    }
    return -1;
}

int CGroupedPageList::GroupHitTest(const QPoint& point) const {
    if (!IsGroupStateEnabled() || ItemAt(point) >= 0) return -1;
    EnsureLayout();
    const QPoint p = point + Offset();
    for (const Line& line : m_lines)
        if (line.groupId >= 0 && p.y() >= line.top && p.y() < line.top + line.height &&
            p.x() >= 0 && p.x() < viewport()->width())
            return line.groupId;
    return -1;
}

bool CGroupedPageList::IsOnGroupButton(const QPoint& point) const {
    const int group = GroupHitTest(point);
    if (group < 0) return false;
    const QRect header = GroupHeaderRect(group);
    return QRect(header.topLeft(), QSize(kGroupButton, kGroupButton)).contains(point);
}

void CGroupedPageList::ScrollToItem(int item) {
    EnsureLayout();
    if (item < 0 || item >= GetItemCount()) return;
    const QRect r = m_itemRects[static_cast<size_t>(item)];
    if (r.isNull()) return;
    QScrollBar* bar = verticalScrollBar();
    const int top = r.top() - 2;
    const int bottom = top + m_spacing.height();
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom - viewport()->height());
}

// ---- Selection -----------------------------------------------------------------------------

void CGroupedPageList::SelectItem(int item) {
    if (item < 0 || item >= GetItemCount()) return;
    for (Group& g : m_groups) g.selected = false;
    m_selectedGroup = -1;
    m_selected = m_focused = item;
    m_mark = item;
    ScrollToItem(item);
    viewport()->update();
}

void CGroupedPageList::ClearSelection() {
    m_selected = m_focused = -1;
    for (Group& g : m_groups) g.selected = false;
    m_selectedGroup = -1;
    viewport()->update();
}

int CGroupedPageList::SetSelectionMark(int item) {
    const int previous = m_mark;
    m_mark = item;
    return previous;
}

void CGroupedPageList::SetHot(int item) {
    if (item == m_hot) return;
    m_hot = item;
    viewport()->update();
}

void CGroupedPageList::OpenItem(int item) {
    ORVI_LOG(0, kListLog, "OnNMDblclk()");
    StopThumbnailLoad();
    const QString path = getItemFullPath(item);
    if (path.isEmpty()) return;
    const int page = getItemPageIndex(item);
    if (GetMainFrameWindow() == nullptr) return;
    SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0, reinterpret_cast<intptr_t>(&path));
    RequestOpenNote(path, page, 0, 0, 0);
}

void CGroupedPageList::ExpandSelectedGroups() {
    std::vector<int> ids;
    for (const Group& g : m_groups)
        if (g.collapsed && g.selected) ids.push_back(g.id);
    for (int id : ids) SetGroupState(false, id);
}

// Up and Down move by lines: a row of tiles keeps the column; the header of a collapsed group
// takes the selection (it then opens), an open group's header is passed over.
void CGroupedPageList::MoveVertically(bool down) {
    EnsureLayout();
    if (m_lines.empty()) return;
    int current = -1;
    int column = 0;
    for (size_t i = 0; i < m_lines.size() && current < 0; ++i) {
        const Line& line = m_lines[i];
        if (m_selectedGroup >= 0 && line.groupId == m_selectedGroup) {
            current = static_cast<int>(i);
        } else if (m_selectedGroup < 0 && m_focused >= 0) {
            auto it = std::find(line.items.begin(), line.items.end(), m_focused);
            if (it != line.items.end()) {
                current = static_cast<int>(i);
                column = static_cast<int>(it - line.items.begin());
            }
        }
    }
    const int step = current < 0 ? 1 : (down ? 1 : -1);
    for (int next = current < 0 ? 0 : current + step;
         next >= 0 && next < static_cast<int>(m_lines.size()); next += step) {
        const Line& line = m_lines[static_cast<size_t>(next)];
        if (line.groupId < 0) {
            if (line.items.empty()) return;
            SelectItem(line.items[std::min(static_cast<size_t>(column), line.items.size() - 1)]);
            return;
        }
        Group* g = FindGroup(line.groupId);
        if (g != nullptr && g->collapsed) {
            m_selected = m_focused = -1;
            for (Group& other : m_groups) other.selected = false;
            g->selected = true;
            m_selectedGroup = g->id;
            viewport()->update();
            return;
        }
    }
}

// ---- Events --------------------------------------------------------------------------------

void CGroupedPageList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    m_layoutDirty = true;
    Relayout();
}

void CGroupedPageList::scrollContentsBy(int, int) {
    viewport()->update();
}

void CGroupedPageList::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void CGroupedPageList::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void CGroupedPageList::paintEvent(QPaintEvent* event) {
    EnsureLayout();
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    painter.fillRect(exposed, kBackground);
    const int offset = verticalScrollBar()->value();
    const int width = viewport()->width();
    // Only the lines that cross the exposed band.
    auto first =
        std::lower_bound(m_lines.begin(), m_lines.end(), exposed.top() + offset,
                         [](const Line& line, int y) { return line.top + line.height <= y; });
    for (auto it = first; it != m_lines.end() && it->top - offset <= exposed.bottom(); ++it) {
        if (it->groupId >= 0) {
            PaintHeader(painter, QRect(0, it->top - offset, width, it->height), it->groupId);
            continue;
        }
        for (int item : it->items) PaintItem(painter, item);
    }
}

void CGroupedPageList::PaintHeader(QPainter& painter, const QRect& rect, int groupId) const {
    const Group* g = FindGroup(groupId);
    const bool collapsed = g != nullptr && g->collapsed;
    painter.drawImage(QRect(rect.left() + 1, rect.top() + 4, 12, 12),
                      collapsed ? m_arrowCollapsed : m_arrowExpanded);
    const QString title =
        groupId >= 0 && groupId < m_groupTitles.size() ? m_groupTitles.at(groupId) : QString();
    const QRect textRect = rect.adjusted(0, -1, 0, 0);
    int textWidth = 0;
    painter.setFont(m_headerFont);
    painter.setPen(Qt::white);
    if (!title.isEmpty()) {
        const QString text = QStringLiteral("    ") + title;
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        textWidth = QFontMetrics(m_headerFont).horizontalAdvance(text);
    }
    const int x1 = textRect.left() + textWidth + 5;
    const int x2 = textRect.right() - 11;
    if (x1 < x2) painter.drawLine(x1, textRect.top() + 10, x2, textRect.top() + 10);
}

void CGroupedPageList::PaintItem(QPainter& painter, int item) const {
    const QRect icon = ItemIconRect(item);
    if (icon.isEmpty()) return;
    const QImage& image = m_items[static_cast<size_t>(item)].image;
    if (IsItemSelected(item) && hasFocus()) {
        painter.drawImage(icon.topLeft(), image);
        painter.setPen(QPen(kSelectionColour, 5));
        painter.setBrush(Qt::NoBrush);
        if (getItemOrientation(item))
            painter.drawRect(
                QRect(QPoint(icon.left() + 20, icon.top() + 7),
                      QPoint(icon.left() + 118, icon.top() + (m_timeList ? 139 : 144))));
        else
            painter.drawRect(QRect(QPoint(icon.left(), icon.top() + 30),
                                   QPoint(icon.left() + 137, icon.top() + 128)));
        return;
    }
    if (item == m_hot) {
        QImage blended = image;
        QPainter tint(&blended);
        tint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        QColor highlight = palette().color(QPalette::Highlight);
        highlight.setAlpha(64);
        tint.fillRect(blended.rect(), highlight);
        tint.end();
        painter.drawImage(icon.topLeft(), blended);
        return;
    }
    painter.drawImage(icon.topLeft(), image);
}

void CGroupedPageList::mouseMoveEvent(QMouseEvent* event) {
    SetHot(ItemAt(event->position().toPoint()));
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CGroupedPageList::leaveEvent(QEvent* event) {
    SetHot(-1);
    QAbstractScrollArea::leaveEvent(event);
}

void CGroupedPageList::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    setFocus(Qt::MouseFocusReason);
    // A header is handled when the button comes up.
    if (GroupHitTest(point) >= 0) {
        if (event->button() == Qt::RightButton) ClearSelection();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
    const int item = ItemAt(point);
    if (item >= 0)
        SelectItem(item);
    else
        ClearSelection();
    event->accept();
}

void CGroupedPageList::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (IsOnGroupButton(point)) {
            const int group = GroupHitTest(point);
            SetGroupState(!IsGroupCollapsed(group), group);
        }
        // A click on a header takes the selection away.
        if (GroupHitTest(point) >= 0) ClearSelection();
    }
    event->accept();
}

void CGroupedPageList::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton || IsOnGroupButton(point)) {
        event->accept();
        return;
    }
    const int group = GroupHitTest(point);
    if (group >= 0) {
        ClearSelection();
        SetGroupState(!IsGroupCollapsed(group), group);
    } else {
        const int item = ItemAt(point);
        if (item >= 0)
            SelectItem(item);
        else
            ClearSelection();
    }
    if (SelectedCount() == 1) OpenItem(FirstSelected());
    event->accept();
}

bool CGroupedPageList::event(QEvent* event) {
    // Tab stays in the list: it clears the selection.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier)) {
            ClearSelection();
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void CGroupedPageList::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int key = event->key();
    const int count = GetItemCount();
    if (mods & Qt::ShiftModifier) {
        if (key == Qt::Key_F10 || key == Qt::Key_Menu) {
            ContextMenuAt(QPoint(0, 0));
            return;
        }
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            const int f = m_focused;
            const int next = key == Qt::Key_Left ? f - 1 : f + 1;
            if ((key == Qt::Key_Left && f <= 0) || (key == Qt::Key_Right && next == count)) return;
            SelectItem(next);
            return;
        }
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if ((mods & Qt::ControlModifier) && (key == Qt::Key_Left || key == Qt::Key_Right)) return;
    switch (key) {
        case Qt::Key_Left: {
            const int s = m_selected;
            if (s == 0) return;
            ClearSelection();
            if (s > 0) SelectItem(s - 1);
            return;
        }
        case Qt::Key_Right: {
            const int s = m_selected;
            if (s + 1 == count) return;
            ClearSelection();
            SelectItem(s + 1);
            return;
        }
        case Qt::Key_Up:
        case Qt::Key_Down:
            // The header the key reaches opens once the key has been handled.
            QMetaObject::invokeMethod(
                this, [this] { ExpandSelectedGroups(); }, Qt::QueuedConnection);
            MoveVertically(key == Qt::Key_Down);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (isVisible() && m_selected >= 0) OpenItem(m_selected);
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);
    }
}

void CGroupedPageList::contextMenuEvent(QContextMenuEvent* event) {
    ContextMenuAt(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : QPoint(0, 0));
    event->accept();
}

void CGroupedPageList::ContextMenuAt(const QPoint& global) {
    if (m_contextMenu) m_contextMenu(global);
}

CGroupedPageView::CGroupedPageView(QWidget* parent) : QWidget(parent) {}

CGroupedPageView::~CGroupedPageView() = default;

void CGroupedPageView::Host(CGroupedPageList* list) {
    m_list = list;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_list);
    m_list->setGeometry(rect());
}

QWidget* CGroupedPageView::GetFocusWindow() const {
    return QApplication::focusWidget();
}

bool CGroupedPageView::SetItemState(int item, bool selected) {
    if (item < 0 || item >= m_list->GetItemCount()) return false;
    if (selected)
        m_list->SelectItem(item);
    else if (m_list->IsItemSelected(item))
        m_list->ClearSelection();
    return true;
}

void CGroupedPageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_list->setGeometry(rect());
}

void CGroupedPageView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) m_list->StopThumbnailLoad();
}

void CGroupedPageView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    m_list->setFocus(Qt::OtherFocusReason);
}

void CGroupedPageView::paintEvent(QPaintEvent* event) {
    // The list paints every pixel it covers (its frame, viewport and scroll bar); only the rest
    // is the library's background.
    QRegion region = event->region();
    if (m_list != nullptr && m_list->isVisible()) region -= m_list->geometry();
    if (region.isEmpty()) return;
    QPainter painter(this);
    for (const QRect& r : region) painter.fillRect(r, CGroupedPageList::kBackground);
}
