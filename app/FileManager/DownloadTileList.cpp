/*
 * Fills a grouped icon list with tiles drawn on a loader thread and keeps the check marks of tiles
 * and records in step. A fill stops the old loader, empties the list, inserts the two headers and
 * starts a new loader on a copy of the records. The loader pushes its results into a queue, and
 * TakeLoaderResults empties that queue on the UI thread. An item's number is also its record's
 * number, so the loader has to be stopped before records are removed or moved.
 */
#include "FileManager/DownloadTileList.h"

#include <QImage>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <deque>
#include <utility>

#include "Common/KavelDialog.h"
#include "Common/ThreadName.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
// A cell of 163 by 187 is 25 pixels wider and 49 pixels higher than the 138 pixel tile.
constexpr int kHorizontalSpacing = 163;
constexpr int kVerticalSpacing = 187;

QImage ReadBounded(const QString& path) {
    if (path.isEmpty()) return {};
    QImageReader reader(path);
    // The size is asked for before the pixels are decoded, so an oversized picture is refused
    // without being loaded. A side of 16384 passes and 16385 does not; a picture that reports no
    // size is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > CDownloadTileList::kMaxPictureSide ||
        size.height() > CDownloadTileList::kMaxPictureSide)
        return {};
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}

}  // namespace

const QColor CDownloadTileList::kBackground(160, 177, 189);

QImage MakeDownloadTile(const QString& path, bool landscape, bool checked, const QImage& checkedBox,
                        const QImage& uncheckedBox) {
    QImage tile(CDownloadTileList::kTileSide, CDownloadTileList::kTileSide,
                QImage::Format_ARGB32_Premultiplied);
    tile.fill(CDownloadTileList::kBackground);
    QPainter painter(&tile);
    const QImage picture = ReadBounded(path);
    if (!picture.isNull()) {
        const QRect box = landscape ? QRect(0, 30, 138, 98) : QRect(20, 10, 98, 138);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(box, picture);
    }
    const QImage& check = checked ? checkedBox : uncheckedBox;
    // The box sits 10 pixels right of and below the picture's corner in both layouts: (0, 30)
    // gives (10, 40) for landscape, (20, 10) gives (30, 20) for portrait.
    painter.drawImage(QRect(landscape ? QPoint(10, 40) : QPoint(30, 20), QSize(13, 13)), check);
    painter.end();
    return tile;
}

CDownloadTileList::CDownloadTileList(CBackgroundPackages& packages, QWidget* parent)
    : CGroupedIconList(parent), m_packages(packages) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetItemSize(QSize(kHorizontalSpacing, kVerticalSpacing));
    SetItemTextBackground(kBackground);
    SetListBackground(kBackground);
    m_checkedBox = KavelIconPicture(1968);
    m_uncheckedBox = KavelIconPicture(1969);
    m_wake = std::make_unique<ControlCore::ThreadWake>([this] { TakeLoaderResults(); });
}

// Stops and joins without taking the last results, because the subclass methods TakeLoaderResults
// calls are already gone here. The join must come before the members are destroyed: the loader
// holds a raw pointer to the queue, and destroying a joinable std::thread ends the program.
CDownloadTileList::~CDownloadTileList() {
    if (m_loaderQueue) m_loaderQueue->running = false;
    if (m_loader.joinable()) m_loader.join();
}

void CDownloadTileList::InsertHeaders() {
    InsertGroupHeader(0, 0, KavelString(2346).arg(PortraitCount()));
    InsertGroupHeader(1, 1, KavelString(2347).arg(LandscapeCount()));
}

void CDownloadTileList::Construct() {
    ORVI_LOG(1, kLogPrefix, "Construct()");
    StopThumbnailThread();
    ClearAll();
    InsertHeaders();
    StartLoader();
}

void CDownloadTileList::RedrawDownThumbList() {
    ORVI_LOG(1, kLogPrefix, "RedrawDownThumbList()");
    StopThumbnailThread();
    ClearAll();
    InsertHeaders();
    StartLoader();
}

bool CDownloadTileList::IsLoaderRunning() const {
    return m_loaderQueue && m_loaderQueue->running.load();
}

// The virtual methods are called here, on the UI thread, and the loader works on copies of what
// they return. It shares the queue alone, by raw pointer, so the queue has to outlive the thread.
// An earlier loader must already be joined, since assigning over a joinable std::thread ends the
// program.
void CDownloadTileList::StartLoader() {
    std::vector<LoaderRecord> records = LoaderRecords();
    m_loaderQueue = std::make_unique<ControlCore::WakingQueue<LoaderResult>>(m_wake.get());
    auto* queue = m_loaderQueue.get();
    const bool fetches = FetchesPreviews();
    const char* name = LoaderName();
    m_loader = std::thread([queue, fetches, name, records = std::move(records),
                            folder = m_downloadFolder, limits = m_limits, checkedBox = m_checkedBox,
                            uncheckedBox = m_uncheckedBox] {
        SetDebuggerThreadName(name);
        for (size_t i = 0; i < records.size(); ++i) {
            if (!queue->running) break;
            const LoaderRecord& r = records[i];
            LoaderResult result;
            result.index = static_cast<int>(i);
            result.text = r.text;
            QString picture = r.picture;
            if (fetches && picture.isEmpty()) {
                bkdownload::Fetch fetch;
                picture = bkdownload::DownloadPreviewImage(r.previewUrl.toStdString(), r.text,
                                                           folder, limits, &queue->running, &fetch);
                // A fetch cut short by a stop counts as no failure and reports nothing. Otherwise
                // the failure is pushed once with its code and the loader ends, so the records
                // after it get no tile in this run.
                if (!fetch.ok) {
                    if (!queue->running) break;
                    result.failed = true;
                    result.code = fetch.code;
                    queue->Push(std::move(result));
                    break;
                }
                result.fetchedPreview = picture;
            }
            if (!queue->running) break;
            result.tile =
                MakeDownloadTile(picture, r.landscape, r.checked, checkedBox, uncheckedBox);
            // The flag is read again after each slow step because the UI thread is blocked in the
            // join while it waits for this loop to end.
            if (!queue->running) break;
            queue->Push(std::move(result));
        }
        queue->Finish();
    });
}

void CDownloadTileList::TakeLoaderResults() {
    if (!m_loaderQueue) return;
    std::deque<LoaderResult> results;
    m_loaderQueue->Take(results);
    std::vector<NewItem> items;
    bool networkDown = false;
    for (LoaderResult& r : results) {
        if (r.failed) {
            // Tiles taken before the failure are still added below. A failure that is not a
            // network error ends the filling without a signal.
            networkDown = bkdownload::IsNetworkError(r.code);
            break;
        }
        // Items go in record order; a result for a record the list no longer has is dropped.
        if (r.index != ItemCount() + static_cast<int>(items.size()) || r.index >= RecordCount())
            continue;
        // With 5 items in the list and 2 gathered here, the next index accepted is 7. Once one is
        // left out, the later ones no longer fit and are dropped too.
        if (!r.fetchedPreview.isEmpty()) SetPreviewFile(r.index, r.fetchedPreview);
        items.push_back(
            NewItem{std::move(r.text), std::move(r.tile), IsLandscape(r.index) ? 1 : 0});
    }
    AddItems(std::move(items));
    // The signal is queued because its receiver may stop this loader and so reset the queue, which
    // must not happen inside this call. Qt drops the queued call if the list is deleted first.
    if (networkDown)
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT networkError(); }, Qt::QueuedConnection);
}

// The flag ends the loop, the join makes sure nothing more is pushed, and the remaining results
// are taken while the queue still exists. With no loader present nothing happens, so repeated
// calls are allowed.
void CDownloadTileList::StopThumbnailThread() {
    if (m_loaderQueue) m_loaderQueue->running = false;
    if (m_loader.joinable()) m_loader.join();
    TakeLoaderResults();
    m_loaderQueue.reset();
}

std::vector<int> CDownloadTileList::SelectedItems() const {
    std::vector<int> items;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        const int item = ItemOfIndex(index);
        if (item >= 0) items.push_back(item);
    }
    // Qt promises no order for the selected indexes, and the space key needs the lowest number
    // first.
    std::sort(items.begin(), items.end());
    return items;
}

void CDownloadTileList::RemakeTile(int record) {
    if (record < 0 || record >= ItemCount()) return;
    SetItemPicture(record, MakeDownloadTile(TilePicture(record), IsLandscape(record),
                                            IsChecked(record), m_checkedBox, m_uncheckedBox));
}

// A receiver of the signal may move the focus to a button; taking it back afterwards keeps the
// keyboard in the list.
void CDownloadTileList::ChangedChecks() {
    Q_EMIT checksChanged();
    setFocus();
}

void CDownloadTileList::CheckAll() {
    // Marks the items inserted so far: with 5 of 20 tiles in the list, records 5 to 19 keep their
    // state.
    for (int i = 0; i < ItemCount() && i < RecordCount(); ++i) {
        SetChecked(i, true);
        RemakeTile(i);
    }
    ClearItemSelection();
    ChangedChecks();
}

void CDownloadTileList::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (GroupHitTest(at) != -1) {
        ORVI_LOG(1, kLogPrefix,
                 event->button() == Qt::LeftButton ? "OnLButtonDown()" : "OnRButtonDown()");
        ClearItemSelection();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        CGroupedIconList::mousePressEvent(event);
        return;
    }
    ORVI_LOG(1, kLogPrefix, "OnLButtonDown()");
    // The base class updates the selection first. One selected item is then toggled, while a click
    // that leaves several selected, say three, checks all three whatever their state was.
    CGroupedIconList::mousePressEvent(event);
    const std::vector<int> selected = SelectedItems();
    for (int item : selected) {
        if (item >= RecordCount()) continue;
        SetChecked(item, selected.size() > 1 ? true : !IsChecked(item));
        RemakeTile(item);
    }
    ChangedChecks();
}

void CDownloadTileList::mouseDoubleClickEvent(QMouseEvent* event) {
    ORVI_LOG(1, kLogPrefix, "OnLButtonDblClk()");
    // A second click of a double click does not check again.
    event->accept();
}

bool CDownloadTileList::ForwardsKey(int key) const {
    return key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter ||
           key == Qt::Key_Escape;
}

void CDownloadTileList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
        CheckAll();
        return;
    }
    if (event->key() == Qt::Key_Space) {
        const std::vector<int> selected = SelectedItems();
        // Space toggles the lowest selected item alone, even when several are selected, and is
        // swallowed when there is none.
        if (!selected.empty() && selected.front() < RecordCount()) {
            SetChecked(selected.front(), !IsChecked(selected.front()));
            RemakeTile(selected.front());
            ChangedChecks();
        }
        return;
    }
    if (ForwardsKey(event->key())) {
        Q_EMIT listKey(event->key());
        event->accept();
        return;
    }
    CGroupedIconList::keyPressEvent(event);
}
