#include "FileManager/EditCoverThumbListCtrl.h"

#include <sys/stat.h>

#include <QEvent>
#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <deque>
#include <utility>

#include "AppPaths/AppPaths.h"
#include "Common/CommonUtil.h"
#include "Common/ThreadName.h"
#include "FileDbOperationQt.h"
#include "FileManager/EditCoverListCtrl.h"
#include "LibraryCoreQt.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "ThreadWake/ThreadWake.h"
#include "ThreadWake/WakingQueue.h"
#include "orvi/Log.h"
#include "orvi/PageDoc.h"

namespace {

constexpr const char* kThumbsLog = "[APP] ";
constexpr int kThumbsMaxSide = 16384;
constexpr int kThumbsAllocationLimitMb = 256;
constexpr int kThumbsDecodeSide = 1024;
constexpr float kThumbsCaptureScale = 0.5f;
const QColor kThumbsBackground(128, 145, 158);
const QColor kThumbsFrameColour(47, 138, 214);
constexpr int kThumbsFrameWidth = 3;
constexpr int kThumbsPageString = 2080;

QImage ItemThumbnail(const QImage& page, QSize size) {
    if (page.isNull()) {
        QImage empty(size, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }
    return page.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QImage ReadEditCoverPicture(const QString& path, int decodeSide) {
    if (path.isEmpty() || decodeSide <= 0) return QImage();
    // Only a regular file: a FIFO or a device would block or never end.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size <= 0)
        return QImage();
    QImageReader reader(path);
    reader.setAllocationLimit(kThumbsAllocationLimitMb);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0 ||
        size.width() > kThumbsMaxSide || size.height() > kThumbsMaxSide)
        return QImage();
    if (size.width() > decodeSide || size.height() > decodeSide)
        reader.setScaledSize(
            size.scaled(decodeSide, decodeSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage picture;
    if (!reader.read(&picture) || picture.width() <= 0 || picture.height() <= 0) return QImage();
    return picture;
}

// What the worker and the list share; the worker only holds it while it runs.
struct CEditCoverThumbListCtrl::Shared : ControlCore::WakingQueue<Page> {
    using WakingQueue::WakingQueue;
};

// The page picture at the icon rectangle, framed while selected and the list has the focus,
// blended while hovered; no label.
class CEditCoverThumbListCtrl::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(CEditCoverThumbListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int item = index.row();
        const QImage& picture = m_list->itemImage(item);
        const int L = option.rect.left();
        const int T = option.rect.top();
        const int W = option.rect.width();
        QPoint at;
        QRect frame;
        if (m_list->IsLandscape()) {
            at = QPoint(L + 8, T + 10);
            frame = QRect(QPoint(L + 9, T + 11), QPoint(L + 108, T + 82));
        } else {
            const int x = L + (W - kShortSide) / 2 + 2;
            at = QPoint(x, T + 12);
            frame = QRect(QPoint(x + 1, T + 13), QPoint(x + 72, T + 112));
        }
        painter->save();
        painter->drawImage(at, picture);
        if (option.state.testFlag(QStyle::State_Selected) && m_list->hasFocus()) {
            QPen pen(kThumbsFrameColour, kThumbsFrameWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(frame);
        } else if (item == m_list->hoveredItem()) {
            QColor tint = m_list->palette().color(QPalette::Highlight);
            tint.setAlphaF(0.25f);
            painter->fillRect(QRect(at, picture.size()), tint);
        }
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return m_list->gridSize().isValid() ? m_list->gridSize() : QSize(111, 111);
    }

private:
    CEditCoverThumbListCtrl* m_list;
};

CEditCoverThumbListCtrl::CEditCoverThumbListCtrl(QWidget* parent)
    : QListWidget(parent),
      m_wake(new ControlCore::ThreadWake([this] { TakeFinishedPages(); }, this)) {
    ORVI_LOG(1, kThumbsLog, "CEditCoverThumbListCtrl()");
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setGridSize(QSize(111, 111));
    setItemDelegate(new Delegate(this));
    QPalette p = palette();
    p.setColor(QPalette::Base, kThumbsBackground);
    setPalette(p);
    viewport()->setAttribute(Qt::WA_Hover, false);
    connect(this, &QListWidget::itemSelectionChanged, this,
            &CEditCoverThumbListCtrl::OnSelectionChanged);
}

CEditCoverThumbListCtrl::~CEditCoverThumbListCtrl() {
    ORVI_LOG(1, kThumbsLog, "~CEditCoverThumbListCtrl()");
    m_SelectedPageThumCB = nullptr;
    StopWorker();
}

bool CEditCoverThumbListCtrl::IsRunning() const {
    return m_worker.joinable() && m_shared && m_shared->running.load();
}

void CEditCoverThumbListCtrl::StopWorker() {
    if (m_shared) m_shared->running.store(false);
    if (m_worker.joinable()) m_worker.join();
}

void CEditCoverThumbListCtrl::Start(std::function<void(Shared&)> work) {
    StopWorker();
    TakeFinishedPages();
    m_shared = std::make_shared<Shared>(m_wake);
    std::shared_ptr<Shared> shared = m_shared;
    m_worker = std::thread([shared, work = std::move(work)] {
        work(*shared);
        shared->Finish();
    });
}

void CEditCoverThumbListCtrl::DrawPageThumbView(const QString& notePath) {
    ORVI_LOG(1, kThumbsLog, "DrawPageThumbView()");
    if (m_started) return;
    const int pageCount = FileInfo::getInnerNoteCount(notePath);
    if (pageCount <= 0) return;
    m_started = true;
    m_notePath = notePath;
    m_bLandscape = FileInfo::getNoteOrientation(notePath) == 1;
    const QSize size = m_bLandscape ? QSize(kLongSide, kShortSide) : QSize(kShortSide, kLongSide);
    Start([notePath, pageCount, size](Shared& shared) {
        RunUnlocked(shared, notePath, pageCount, size);
    });
}

void CEditCoverThumbListCtrl::DrawPageForLockThumbView(const QString& notePath,
                                                       const QString& password) {
    ORVI_LOG(1, kThumbsLog, "DrawPageForLockThumbView()");
    if (m_started) return;
    m_started = true;
    m_notePath = notePath;
    m_bLandscape = FileInfo::getNoteOrientation(notePath) == 1;
    const bool landscape = m_bLandscape;
    const QSize size = landscape ? QSize(kLongSide, kShortSide) : QSize(kShortSide, kLongSide);
    Start([notePath, password, landscape, size](Shared& shared) {
        RunLocked(shared, notePath, password, landscape, size);
    });
}

void CEditCoverThumbListCtrl::RunUnlocked(Shared& shared, const QString& notePath, int pageCount,
                                          QSize size) {
    SetDebuggerThreadName("DrawPageThumbnailThread");
    for (int i = 0; i < pageCount && shared.running.load(); ++i) {
        const QString path = NoteRows::makePageThumbnail(notePath, i, false);
        const QImage page = ReadEditCoverPicture(path, kThumbsDecodeSide);
        if (page.isNull()) continue;  // no item for a page without a thumbnail
        shared.Push(Page{i, ItemThumbnail(page, size), QImage()});
    }
}

void CEditCoverThumbListCtrl::RunLocked(Shared& shared, const QString& notePath,
                                        const QString& password, bool landscape, QSize size) {
    SetDebuggerThreadName("DrawPageForLockThumbnailThread");
    // The note is this thread's own read-only copy; its pages stay in memory.
    ControlCore::CNoteDocHelper note;
    if (!note.construct(getCacheFolder(), LibraryCoreQt::toUtf8(notePath),
                        LibraryCoreQt::toUtf8(password), landscape ? 1920 : 1080, 0, false)) {
        ORVI_LOG(0, kThumbsLog, "DrawPageForLockThumbnailThread() : the note does not open");
        return;
    }
    const int pageCount = note.GetPageCount();
    PageCaptureHelper capture;
    for (int f = 0; f < pageCount && shared.running.load(); ++f) {
        QImage full;
        if (Orvi::PageDoc* page = note.GetPage(f)) {
            {
                PenSdkLock lock;
                capture.setPageDoc(page);
            }
            Orvi::Bitmap* bitmap = capture.capturePage(kThumbsCaptureScale);
            full = getCBitmap(bitmap);
            capture.destroyBitmap(bitmap);
        }
        QImage picture;
        if (!full.isNull())
            picture = full.scaled(kPagePictureSide, kPagePictureSide, Qt::KeepAspectRatio,
                                  Qt::SmoothTransformation);
        shared.Push(Page{f, ItemThumbnail(full, size), std::move(picture)});
    }
    note.Close(true);
}

void CEditCoverThumbListCtrl::TakeFinishedPages() {
    if (!m_shared) return;
    std::deque<Page> pages;
    const bool finished = m_shared->Take(pages);
    for (Page& page : pages) {
        m_images.push_back(std::move(page.thumbnail));
        m_itemPages.push_back(page.index);
        if (!page.picture.isNull()) m_pagePictures[page.index] = std::move(page.picture);
        addItem(new QListWidgetItem(
            QStringLiteral("%1 %2").arg(page.index + 1).arg(EditCoverString(kThumbsPageString))));
        emit pageAdded(page.index);
    }
    if (finished && m_worker.joinable()) {
        m_worker.join();
        emit workerFinished();
    }
}

QImage CEditCoverThumbListCtrl::GetPagePicture(int pageIndex) const {
    if (ItemOfPage(pageIndex) < 0) return QImage();
    const auto it = m_pagePictures.find(pageIndex);
    return it != m_pagePictures.end() ? it->second : QImage();
}

int CEditCoverThumbListCtrl::PageOfItem(int item) const {
    if (item < 0 || item >= static_cast<int>(m_itemPages.size())) return -1;
    return m_itemPages[static_cast<size_t>(item)];
}

int CEditCoverThumbListCtrl::ItemOfPage(int pageIndex) const {
    for (size_t i = 0; i < m_itemPages.size(); ++i)
        if (m_itemPages[i] == pageIndex) return static_cast<int>(i);
    return -1;
}

const QImage& CEditCoverThumbListCtrl::itemImage(int item) const {
    static const QImage kNone;
    if (item < 0 || item >= static_cast<int>(m_images.size())) return kNone;
    return m_images[static_cast<size_t>(item)];
}

void CEditCoverThumbListCtrl::OnSelectionChanged() {
    const QList<QListWidgetItem*> chosen = selectedItems();
    if (chosen.isEmpty()) return;
    const int page = PageOfItem(row(chosen.front()));
    if (page < 0) return;
    if (!m_SelectedPageThumCB) {
        ORVI_LOG(0, kThumbsLog, "OnLvnItemchanged() :: m_SelectedPageThumCB is NULL!!");
        return;
    }
    m_SelectedPageThumCB(parentWidget(), page);
}

void CEditCoverThumbListCtrl::setHovered(int item) {
    m_hovered = item;
    if (m_hovered != m_lastHovered) {
        viewport()->update();
        m_lastHovered = m_hovered;
    }
}

void CEditCoverThumbListCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    setHovered(index.isValid() ? index.row() : -1);
    QListWidget::mouseMoveEvent(event);
}

void CEditCoverThumbListCtrl::leaveEvent(QEvent* event) {
    setHovered(-1);
    QListWidget::leaveEvent(event);
}
