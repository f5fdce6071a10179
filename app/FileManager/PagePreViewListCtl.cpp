/*
 * Builds the preview tiles of one note and shows them in a single scrolling row. Construct stops
 * any earlier loader, resets the state and either appends the tiles itself or starts a thread in
 * Run. Run paints tiles into m_made under m_mutex and wakes the UI thread, where TakeMade moves
 * them into the model for the delegate to draw. The loader reads the note's path, size and
 * orientation without a lock, so those members may change only after StopLoader has joined it.
 */
#include "FileManager/PagePreViewListCtl.h"

#include <QAbstractListModel>
#include <QBrush>
#include <QFileInfo>
#include <QFont>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QVariant>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/ThreadName.h"
#include "FileDbOperationQt.h"
#include "LibraryCoreQt.h"
#include "ThreadWake/ThreadWake.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kPreviewListLog = "[APP] ";

// Picture ids of the tiles.
constexpr unsigned kPreviewLandscapeFrame = 984;
constexpr unsigned kPreviewPortraitFrame = 985;
constexpr unsigned kPreviewPlusIcon = 1598;
constexpr unsigned kPreviewLockIcon = 989;
constexpr unsigned kPreviewLockPage = 991;

// Thumbnail files are pictures of one page: anything bigger is not one of ours.
constexpr qint64 kPreviewMaxThumbnailBytes = 32ll * 1024 * 1024;
constexpr int kPreviewMaxThumbnailSide = 8192;
// Applied along with the side limit: 8192 by 2048 is exactly 16,777,216 pixels and passes, while
// 8192 by 4096 meets the side limit but is refused here.
constexpr qint64 kPreviewMaxThumbnailPixels = 4096ll * 4096;

// The tiles' pictures, loaded once (the first use is on the UI thread, in Construct).
struct PreviewTilePictures {
    QImage landscapeFrame = LoadPngResourceImage(kPreviewLandscapeFrame);
    QImage portraitFrame = LoadPngResourceImage(kPreviewPortraitFrame);
    QImage plus = LoadPngResourceImage(kPreviewPlusIcon);
    QImage lockIcon = LoadPngResourceImage(kPreviewLockIcon);
    QImage lockPage = LoadPngResourceImage(kPreviewLockPage);
};
const PreviewTilePictures& PreviewPictures() {
    static const PreviewTilePictures pictures;
    return pictures;
}

// Tiles are QImage, not QPixmap, because the loader thread paints them too. The fill is needed
// since a new QImage starts with undefined pixels, and parts of a tile stay unpainted.
QImage NewPreviewTile(QSize size) {
    QImage tile(size, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    return tile;
}

}  // namespace

// The shown tiles, in item order.
class CPagePreviewTileModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // The list is flat, so a valid parent, which would be a tile, has no children.
        return parent.isValid() ? 0 : static_cast<int>(tiles.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= static_cast<int>(tiles.size())) return {};
        if (role == Qt::DecorationRole) return tiles[static_cast<size_t>(index.row())];
        return {};
    }
    void Append(const QImage& tile) {
        const int row = static_cast<int>(tiles.size());
        // The row is announced before the vector grows, as Qt's model contract requires; the new
        // row number is the old size, so tiles can only be added at the end.
        beginInsertRows(QModelIndex(), row, row);
        tiles.push_back(tile);
        endInsertRows();
    }
    void Replace(int row, const QImage& tile) {
        if (row < 0 || row >= static_cast<int>(tiles.size())) return;
        tiles[static_cast<size_t>(row)] = tile;
        emit dataChanged(index(row), index(row));
    }
    void Clear() {
        // A reset makes the view drop its selection and its indexes into the old tiles.
        beginResetModel();
        tiles.clear();
        endResetModel();
    }
    std::vector<QImage> tiles;
};

// Draws each tile at the top-left of its cell: the selected one of an unlocked note framed while
// the list has the focus, the hovered one blended a quarter with the highlight.
class CPagePreviewTileDelegate : public QStyledItemDelegate {
public:
    explicit CPagePreviewTileDelegate(CPagePreViewListCtl* list)
        : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QImage tile = index.data(Qt::DecorationRole).value<QImage>();
        const QPoint at = option.rect.topLeft();
        painter->drawImage(at, tile);
        // m_hover is -1 when the pointer is over no tile, which matches no row.
        if (index.row() == m_list->m_hover) {
            QColor blend = option.palette.highlight().color();
            blend.setAlpha(64);
            painter->fillRect(QRect(at, tile.size()), blend);
        }
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        if (selected && m_list->hasFocus() && !m_list->IsLocked()) {
            painter->setPen(QPen(QColor(47, 138, 214), 5));
            painter->setBrush(Qt::NoBrush);
            // The point is the frame's bottom-right corner relative to the cell. The top starts 15
            // pixels down, leaving the page number above the frame.
            const QPoint end = m_list->IsLandscape() ? QPoint(130, 105) : QPoint(90, 145);
            painter->drawRect(QRect(at + QPoint(0, 15), at + end));
        }
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // The spacing depends on orientation and lock only, so any item count would give the same
        // result as 3.
        return CPagePreViewListCtl::GeometryFor(m_list->IsLandscape(), m_list->IsLocked(), 3)
            .spacing;
    }

private:
    CPagePreViewListCtl* m_list;
};

// The item count includes the plus tile, so a portrait note of one page has 2 items and gets a
// list of 210 by 178 with face 690. From three items on the sizes stay the same and the rest is
// reached by scrolling. A locked note ignores both the count and the orientation.
CPagePreViewListCtl::Geometry CPagePreViewListCtl::GeometryFor(bool landscape, bool locked,
                                                               int itemCount) {
    Geometry g;
    if (locked) {
        g.popup = QSize(375, 210);
        g.tile = QSize(95, 148);
        g.spacing = QSize(100, 148);
        g.listPosition = QPoint(35, 10);
        g.listSize = QSize(320, 178);
        g.face = 691;
        return g;
    }
    if (landscape) {
        g.popup = QSize(490, 163);
        g.tile = QSize(134, 109);
        g.spacing = QSize(139, 109);
        g.listPosition = QPoint(22, 10);
        g.listSize = itemCount <= 1   ? QSize(140, 140)
                     : itemCount == 2 ? QSize(300, 140)
                                      : QSize(440, 140);
        g.face = itemCount <= 1 ? 678 : itemCount == 2 ? 675 : 689;
        return g;
    }
    g.popup = QSize(375, 210);
    g.tile = QSize(95, 148);
    g.spacing = QSize(100, 148);
    g.listPosition = QPoint(25, 10);
    g.listSize = itemCount <= 1   ? QSize(110, 178)
                 : itemCount == 2 ? QSize(210, 178)
                                  : QSize(320, 178);
    g.face = itemCount <= 1 ? 677 : itemCount == 2 ? 690 : 691;
    return g;
}

QColor CPagePreViewListCtl::PageIndexColour(int colour) {
    static const QColor kColours[12] = {
        {207, 73, 39}, {232, 136, 24}, {232, 185, 24},  {99, 181, 39},
        {27, 124, 20}, {31, 140, 191}, {36, 91, 159},   {24, 59, 102},
        {72, 43, 194}, {17, 14, 30},   {126, 126, 126}, {154, 98, 37},
    };
    // Colours count from 1: 1 gives the first entry and 12 the last. For 0 the invalid colour
    // returned makes MakePageTile leave out the band.
    if (colour < 1 || colour > 12) return {};
    return kColours[colour - 1];
}

// Paints in layers: frame, page number, picture, colour band. The number shown is the index plus
// one, and a null picture leaves the frame visible as a placeholder until SetPagePicture replaces
// the tile. Uses no member state, so the loader and the UI thread can both call it.
QImage CPagePreViewListCtl::MakePageTile(bool landscape, int pageIndex, const QImage& picture,
                                         int colour) {
    const PreviewTilePictures& pictures = PreviewPictures();
    const QSize tileSize = landscape ? QSize(134, 109) : QSize(95, 148);
    const QRect frame = landscape ? QRect(0, 14, 134, 95) : QRect(0, 14, 90, 134);
    const QRect number = landscape ? QRect(0, 0, 131, 12) : QRect(0, 0, 92, 12);
    const QRect page = landscape ? QRect(0, 14, 131, 90) : QRect(0, 14, 92, 129);
    QImage tile = NewPreviewTile(tileSize);
    QPainter painter(&tile);
    painter.drawImage(frame, landscape ? pictures.landscapeFrame : pictures.portraitFrame);
    QFont font(UiLogFont.family());
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(QColor(1, 1, 1));
    painter.drawText(number, Qt::AlignLeft | Qt::AlignVCenter, QString::number(pageIndex + 1));
    if (!picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is stretched to fill the page rectangle; its own proportions are not kept.
        painter.drawImage(page, picture);
    }
    const QColor band = PageIndexColour(colour);
    if (band.isValid()) {
        // QRect::right() is the last column inside the rectangle, hence the plus one. In landscape
        // the page is 131 wide, so right() is 130, the band starts at 131 and fills the remaining
        // 3 of 134 pixels; in portrait it runs from 92 to 95.
        const int left = page.right() + 1;
        painter.fillRect(QRect(left, 14, tileSize.width() - left, page.height()), band);
    }
    return tile;
}

QImage CPagePreViewListCtl::MakePlusTile(bool landscape) {
    const PreviewTilePictures& pictures = PreviewPictures();
    const QSize tileSize = landscape ? QSize(134, 109) : QSize(95, 148);
    QImage tile = NewPreviewTile(tileSize);
    QPainter painter(&tile);
    if (landscape) {
        painter.drawImage(QRect(0, 14, 134, 95), pictures.landscapeFrame);
        // White paper covers the frame's page area before the plus is drawn, so the order matters.
        painter.fillRect(QRect(0, 14, 131, 90), Qt::white);
        painter.drawImage(QRect(55, 48, 22, 22), pictures.plus);
    } else {
        painter.drawImage(QRect(0, 14, 90, 134), pictures.portraitFrame);
        painter.fillRect(QRect(0, 14, 92, 129), Qt::white);
        painter.drawImage(QRect(34, 70, 22, 22), pictures.plus);
    }
    return tile;
}

// Has the portrait size for every locked note, matching the tile size GeometryFor returns for one.
QImage CPagePreViewListCtl::MakeLockTile(bool withIcon) {
    const PreviewTilePictures& pictures = PreviewPictures();
    QImage tile = NewPreviewTile(QSize(95, 148));
    QPainter painter(&tile);
    painter.drawImage(QRect(0, 14, 95, 134), pictures.lockPage);
    if (withIcon) painter.drawImage(QRect(24, 58, 46, 56), pictures.lockIcon);
    return tile;
}

QImage CPagePreViewListCtl::LoadPagePicture(const QString& file) {
    if (file.isEmpty()) return {};
    const QFileInfo info(file);
    // The file is checked before it is opened for decoding, and an empty one counts as having no
    // picture.
    if (info.isSymLink() || !info.isFile() || info.size() <= 0 ||
        info.size() > kPreviewMaxThumbnailBytes)
        return {};
    QImageReader reader(file);
    // The format is taken from the file's bytes, so a misleading extension does not matter.
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    // The reader gets the size without decoding the whole picture, so an oversized one is refused
    // before memory is allocated for its pixels. A format that cannot tell its size beforehand is
    // refused as well.
    if (!size.isValid() || size.width() > kPreviewMaxThumbnailSide ||
        size.height() > kPreviewMaxThumbnailSide ||
        qint64(size.width()) * size.height() > kPreviewMaxThumbnailPixels)
        return {};
    QImage picture;
    if (!reader.read(&picture)) return {};
    return picture;
}

// Handles one page and blocks the caller. Construct uses it for a one-page note, while Run asks
// for its files in groups.
QImage CPagePreViewListCtl::ClosedNotePagePicture(const QString& notePath, int pageIndex) {
    return LoadPagePicture(NoteRows::makePageThumbnail(notePath, pageIndex, false));
}

CPagePreViewListCtl::CPagePreViewListCtl(QWidget* parent)
    : QListView(parent),
      m_model(new CPagePreviewTileModel(this)),
      m_wake(new ControlCore::ThreadWake([this] { TakeMade(); }, this)) {
    setModel(m_model);
    setItemDelegate(new CPagePreviewTileDelegate(this));
    setViewMode(QListView::IconMode);
    // Left to right without wrapping keeps the tiles in one row, so the list only ever scrolls
    // sideways.
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events would come only while a button is held and the hover blend
    // would not follow the pointer.
    setMouseTracking(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The list's background: the tiled picture of the pop-up's face.
    QPalette colours = palette();
    colours.setBrush(QPalette::Base, QBrush(QPixmap::fromImage(LoadPngResourceImage(1398))));
    setPalette(colours);
}

CPagePreViewListCtl::~CPagePreViewListCtl() {
    // The loader calls m_wake, so it must be joined before the wake object is deleted.
    StopLoader();
    delete m_wake;
    m_wake = nullptr;
}

// The loader looks at the flag between pages, so the join can last as long as the page or group of
// thumbnails in hand. Tiles already queued stay in m_made. Joining also matters because destroying
// or reassigning a joinable std::thread ends the program.
void CPagePreViewListCtl::StopLoader() {
    m_loading.store(false);
    if (m_loader.joinable()) m_loader.join();
}

int CPagePreViewListCtl::ShownCount() const {
    return m_model->rowCount();
}

QImage CPagePreViewListCtl::TileAt(int row) const {
    if (row < 0 || row >= m_model->rowCount()) return {};
    return m_model->tiles[static_cast<size_t>(row)];
}

QImage CPagePreViewListCtl::PageTile(int pageIndex, const QImage& picture, int colour) const {
    return MakePageTile(m_landscape, pageIndex, picture, colour);
}

void CPagePreViewListCtl::Construct(const QString& path, bool open, bool landscape, int pageCount,
                                    bool locked, std::vector<QImage> openPictures,
                                    std::vector<int> openColours) {
    ORVI_LOG(0, kPreviewListLog, "Construct()");
    // This must come first: everything below rewrites members that a running loader reads.
    StopLoader();
    {
        // Drops what the earlier loader left. A wake-up still under way then finds an empty queue
        // and no done flag, and TakeMade changes nothing.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_made.clear();
        m_loaderDone = false;
    }
    m_model->Clear();
    // Late pictures are kept by page index alone, so those of the previous note would land on this
    // one's pages.
    m_latePictures.clear();
    m_path = path;
    m_open = open;
    m_landscape = landscape;
    m_pageCount = std::clamp(pageCount, 0, kPageLimit);
    m_locked = locked;
    m_itemCount = locked ? 0 : m_pageCount + 1;
    (void)PreviewPictures();
    const Geometry g = GeometryFor(landscape, locked, m_itemCount);
    setGeometry(QRect(g.listPosition, g.listSize));
    setIconSize(g.tile);
    setGridSize(g.spacing);
    // Two pages and the plus tile make three items, which fit the list without scrolling.
    setHorizontalScrollBarPolicy(m_pageCount <= 2 || locked ? Qt::ScrollBarAlwaysOff
                                                            : Qt::ScrollBarAsNeeded);
    // Makes both vectors exactly one entry per page, so later indexing stays in range. Missing
    // entries become null pictures and colour 0, and surplus ones are cut off.
    openPictures.resize(static_cast<size_t>(m_pageCount));
    openColours.resize(static_cast<size_t>(m_pageCount), 0);
    // The UI thread keeps its own copy for redrawing tiles in TakeMade and SetPagePicture; the
    // other copy moves to the loader.
    m_colours = openColours;
    if (locked) {
        m_model->Append(MakeLockTile(false));
        m_model->Append(MakeLockTile(true));
        m_model->Append(MakeLockTile(false));
        // Here, as in the other branches without a loader, the signal is sent before Construct
        // returns, so a receiver must be connected beforehand.
        emit loadFinished();
        return;
    }
    if (m_pageCount == 0) {
        emit loadFinished();
        return;
    }
    if (m_pageCount == 1) {
        const QImage picture = open ? openPictures[0] : ClosedNotePagePicture(path, 0);
        const int colour = open ? openColours[0] : FileInfo::getPageIndexColor(path, 0);
        m_model->Append(PageTile(0, picture, colour));
        m_model->Append(MakePlusTile(landscape));
        emit loadFinished();
        return;
    }
    // For a closed note these hold only the blanks made by the resize; Run gets its pictures and
    // colours from the library instead.
    if (!open) openPictures.clear();
    if (!open) openColours.clear();
    // Set before the thread starts, or Run could see false at its first page and stop at once.
    m_loading.store(true);
    m_loader = std::thread(
        [this, pictures = std::move(openPictures), colours = std::move(openColours)]() mutable {
            Run(std::move(pictures), std::move(colours));
        });
}

// Runs on the loader thread and makes one tile per pass, so a stop request takes effect at the
// next page. The done flag is set after an early stop too, which lets TakeMade join the thread.
void CPagePreViewListCtl::Run(std::vector<QImage> pictures, std::vector<int> colours) {
    SetDebuggerThreadName("ThumbnailLoad");
    const bool open = m_open;
    // A closed note's pictures come a few pages at a time: the pages whose thumbnails are not
    // drawn yet are drawn together, from one read of the note.
    QStringList files;
    int filesFrom = 0;
    for (int i = 0; i < m_pageCount; ++i) {
        if (!m_loading.load()) break;
        const auto at = static_cast<size_t>(i);
        // True on the first pass and whenever the current group is used up. With 20 pages the
        // groups start at 0, 8 and 16, the last holding four. If fewer files come back than were
        // asked for, the next group starts at the first page not covered.
        if (!open && i - filesFrom >= files.size()) {
            std::vector<int32_t> next;
            for (int p = i; p < std::min(m_pageCount, i + kPagesDrawnTogether); ++p)
                next.push_back(p);
            files = NoteRows::makePageThumbnails(m_path, next, false);
            filesFrom = i;
        }
        // A page with no file in the group gets a null picture, so its tile still appears and the
        // row order holds.
        const QImage picture =
            open
                ? pictures[at]
                : (i - filesFrom < files.size() ? LoadPagePicture(files[i - filesFrom]) : QImage());
        const int colour = open ? colours[at] : FileInfo::getPageIndexColor(m_path, i);
        QImage tile = PageTile(i, picture, colour);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_made.push_back({i, std::move(tile)});
        }
        m_wake->Wake();
    }
    // A stopped load gets no plus tile. Otherwise its index is the page count, which puts it right
    // after the last page.
    if (m_loading.load() && m_pageCount < kPageLimit) {
        QImage tile = MakePlusTile(m_landscape);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_made.push_back({m_pageCount, std::move(tile)});
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set only after the last tile is queued, so whoever sees the flag under the lock has that
        // tile in the queue or has already taken it.
        m_loaderDone = true;
    }
    m_loading.store(false);
    m_wake->Wake();
}

// Runs on the UI thread. One wake-up may bring several tiles or none, since each call takes the
// whole queue. The swap keeps the lock short, and painting and model changes happen outside it.
void CPagePreViewListCtl::TakeMade() {
    std::vector<Made> made;
    bool done = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        made.swap(m_made);
        done = m_loaderDone;
    }
    // The loader makes the tiles in index order; the queue keeps each with its index, so a tile
    // is shown at its own place whatever the order of the wake-ups.
    std::sort(made.begin(), made.end(),
              [](const Made& a, const Made& b) { return a.index < b.index; });
    for (Made& m : made) {
        // Only the tile that comes next is appended, so model rows and page indexes stay equal,
        // which SetPagePicture and clicks rely on.
        if (m.index != m_model->rowCount()) continue;
        const auto late = m_latePictures.find(m.index);
        // A picture that arrived before its tile replaces the queued version. If page 5's came
        // while three tiles were shown, it waited in the map until now. The index test keeps the
        // plus tile out of this.
        if (late != m_latePictures.end() && m.index < m_pageCount) {
            m_model->Append(PageTile(m.index, late->second, ColourOf(m.index)));
            m_latePictures.erase(late);
        } else {
            m_model->Append(m.tile);
        }
    }
    if (done) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Cleared so that a further wake-up from the same load does not send loadFinished
            // again.
            m_loaderDone = false;
        }
        // The loader has only its closing steps left by now, and StopLoader may already have
        // joined it.
        if (m_loader.joinable()) m_loader.join();
        emit loadFinished();
    }
}

int CPagePreViewListCtl::ColourOf(int pageIndex) const {
    return pageIndex >= 0 && pageIndex < static_cast<int>(m_colours.size())
               ? m_colours[static_cast<size_t>(pageIndex)]
               : 0;
}

void CPagePreViewListCtl::SetPagePicture(int pageIndex, const QImage& picture) {
    if (m_locked || pageIndex < 0 || pageIndex >= m_pageCount) return;
    // Rows are page indexes, so an index at or past the row count has no tile yet. A second
    // picture for the same waiting page replaces the first.
    if (pageIndex >= m_model->rowCount()) {
        m_latePictures[pageIndex] = picture;
        return;
    }
    m_model->Replace(pageIndex, PageTile(pageIndex, picture, ColourOf(pageIndex)));
}

void CPagePreViewListCtl::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex hit = indexAt(event->position().toPoint());
    const int hover = hit.isValid() ? hit.row() : -1;
    // Repaints only when the pointer changes tiles, not on every move.
    if (hover != m_hover) {
        m_hover = hover;
        viewport()->update();
    }
    QListView::mouseMoveEvent(event);
}

void CPagePreViewListCtl::leaveEvent(QEvent* event) {
    // No move event arrives once the pointer is outside, so the blend has to be removed here.
    if (m_hover != -1) {
        m_hover = -1;
        viewport()->update();
    }
    QListView::leaveEvent(event);
}
