// The page thumbnail strip and grid: tiles, selection, page commands, drags and the loader.

#include "Note/NoteThumbnailListCtrl.h"

#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "AppPaths/AppPaths.h"
#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/ThreadName.h"
#include "FileDbOperationQt.h"
#include "Note/NotePageDropTarget.h"
#include "Note/NotePageInfo.h"
#include "Note/NoteThumbnailCursor.h"
#include "Note/PageIndexColors.h"
#include "NoteHelper/NoteHelper.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "PageDocHelper/PageDocHelper.h"
#include "ThreadWake/ThreadWake.h"
#include "ThreadWake/WakingQueue.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Log.h"

namespace {

// Keeps one ready-drawn picture per page of a note, plus an add tile while the page limit is not
// reached, and shows them as a one-row strip or a wrapping grid. StartLoading fills the document's
// thumbnail store: a worker thread reads cached pictures, and the UI thread captures the pages
// that have none. RebuildThumbnailList sizes and draws the tiles from that store, and a timer
// running UpdateImageList redraws tiles as more pages arrive. Selection, keys, menus and drags end
// in page commands, which go to the frame window as numbered messages instead of changing the note
// here.
constexpr const char* kLogPrefix = "[APP] ";
constexpr const char* kThumbLoaderName = "ThreadThumbanilList";

// The tile pictures' size (the cached files are scaled to it).
constexpr int kThumbShortSide = 81;
// A portrait picture becomes 81 by 113 and a landscape one 114 by 81 whatever the file's own
// proportions, because the scaling ignores the aspect ratio.
constexpr int kThumbPortraitLong = 113;
constexpr int kThumbLandscapeLong = 114;
// A picture whose decoded pixels need more than this fails to read, and its page is then captured
// like one without a cached file.
constexpr int kThumbAllocationLimitMb = 64;
// Capture scales: a page without a readable cached picture, and a locked note's pages.
constexpr float kThumbCacheMissScale = 0.25f;
// Doubles as a marker: ProcessArrivals compares an arrival's scale with this value to decide
// whether the capture is also saved, so it must stay different from the cache-miss scale.
constexpr float kThumbLockedScale = 0.35f;

// Tile geometry of the strip and the grid.
constexpr double kThumbPortraitRatio = 0.6814159292035398;
// Both ratios are width divided by height, and the width is cut to whole pixels: a tile 100 high
// is 68 wide in portrait and 128 wide in landscape.
constexpr double kThumbLandscapeRatio = 1.2839506172839505;
constexpr int kThumbTileMargin = 11;
constexpr int kThumbSpacingGap = 5;
constexpr int kThumbMinTileHeight = 30;
constexpr int kThumbBarWidth = 3;
constexpr int kThumbNumberPixels = 11;
constexpr int kThumbFramePen = 3;
const QColor kThumbFrameColour(47, 138, 214);
const QColor kThumbNumberColour(1, 1, 1);
// A rubber band starts this close to a tile's top or bottom edge.
constexpr int kThumbBandEdge = 10;

// Messages to the note window.
enum ThumbFrameMessage : int {
    // SendToFrame passes these numbers on unchanged, so the receiving window has to use the same
    // values.
    kThumbHidePanel = 1139,
    kThumbGoToPage = 1237,
    kThumbAddPage = 1238,
    kThumbDeletePages = 1241,
    kThumbPastePages = 1242,
};

// Edit command ids, as the frame routes them.
bool IsCopyCutDeleteId(int id) {
    // These ids share one state in GetCommandState: they are available as soon as a tile other
    // than the add tile is selected.
    switch (id) {
        case 32801:
        case 33003:
        case 33004:
        case 33006:
        case 57634:
        case 57635:
            return true;
        default:
            return false;
    }
}

bool ClipboardHasPages() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard != nullptr && CNotePageInfo::HasPageData(clipboard->mimeData());
}

}  // namespace

// ---- What the loader and the list share

struct CNoteThumbnailListCtrl::Shared : ControlCore::WakingQueue<Arrival> {
    using WakingQueue::WakingQueue;
};

// ---- Tiles

class CNoteThumbnailListCtrl::Delegate : public QStyledItemDelegate {
public:
    // The list is also the QObject parent, so Qt deletes the delegate together with the list it
    // points to.
    explicit Delegate(CNoteThumbnailListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    // Copies the tile drawn beforehand and adds only what depends on its state: a frame when
    // selected, a tint when hovered. Without the focus a selected tile gets its frame only while
    // IsKeepSelectionShown is true; otherwise it is treated like an unselected one and can take
    // the hover tint.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int item = index.row();
        const QPixmap& tile = m_list->TileAt(item);
        const ThumbnailSizes& s = m_list->GetSizes();
        const QRect icon(option.rect.topLeft(), QSize(s.tileWidth, s.tileHeight));
        painter->save();
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        if (selected && (m_list->hasFocus() || m_list->IsKeepSelectionShown())) {
            painter->drawPixmap(icon.topLeft(), tile);
            const int left = icon.left() + s.leftInset + 1;
            const int top = icon.top() + s.topInset + s.extraTopInset + 1;
            // QRect's bottom() and right() name the last pixel inside, so adding 1 gives the edge
            // just outside and drawRect below takes 1 off again. A tile 109 high at the top gives
            // 108 + 1 - 6 = 103, and the frame's rectangle ends at pixel 102.
            const int bottom = icon.bottom() + 1 - 6;
            // In the strip only the right inset comes off: a tile 74 wide at the left edge gives
            // 73 + 1 - 5 = 69. In the grid the left inset is added back, and a portrait tile loses
            // one more pixel.
            const int right = m_list->GetMode() == 1
                                  ? icon.right() + 1 - s.frameRightInset
                                  : icon.right() + 1 + s.leftInset - s.frameRightInset -
                                        (m_list->IsLandscape() ? 0 : 1);
            QPen pen(kThumbFrameColour, kThumbFramePen);
            // Qt's default bevel join would cut the corners of a line three pixels thick.
            pen.setJoinStyle(Qt::MiterJoin);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
        } else {
            painter->drawPixmap(icon.topLeft(), tile);
            if (item == m_list->GetHotItem() && !tile.isNull()) {
                // A quarter of the highlight colour over the tile's own pixels.
                QImage tint(tile.size(), QImage::Format_ARGB32_Premultiplied);
                tint.fill(Qt::transparent);
                QPainter p(&tint);
                p.drawPixmap(0, 0, tile);
                // SourceAtop keeps the tile's own alpha, so the transparent margin around the page
                // stays clear instead of becoming a tinted block.
                p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
                QColor highlight = m_list->palette().color(QPalette::Highlight);
                highlight.setAlphaF(0.25f);
                p.fillRect(tint.rect(), highlight);
                p.end();
                painter->drawImage(icon.topLeft(), tint);
            }
        }
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        const ThumbnailSizes& s = m_list->GetSizes();
        return QSize(std::max(1, s.spacingX), std::max(1, s.spacingY));
    }

private:
    CNoteThumbnailListCtrl* m_list;
};

// Works out the tile metrics: fixed ones for the grid, ones derived from the available height for
// the strip. Answers false and leaves out untouched when the strip is too low;
// RebuildThumbnailList then keeps its previous metrics and asks the frame to hide the panel.
bool CNoteThumbnailListCtrl::CalculateSize(const ThumbnailSizeInput& in, ThumbnailSizes* out) {
    if (out == nullptr) return false;
    ThumbnailSizes s;
    if (in.mode == 2) {
        if (in.landscape)
            s = ThumbnailSizes{119, 101, 124, 117, 10, 20, 5, 0};
        else
            s = ThumbnailSizes{91, 133, 101, 149, 20, 20, 10, 0};
        *out = s;
        return true;
    }
    // The height with no scroll bar in the way; a caller that gives no full height gets the client
    // height instead.
    const int h = in.fullHeight > 0 ? in.fullHeight : in.clientHeight;
    const auto tile = [&](int height) {
        s.tileHeight = height;
        const double ratio = in.landscape ? kThumbLandscapeRatio : kThumbPortraitRatio;
        s.tileWidth = height > 0 ? static_cast<int>(std::trunc(height * ratio)) : 0;
        s.spacingX = s.tileWidth + kThumbSpacingGap;
        s.spacingY = s.tileHeight;
    };
    // The first pass assumes that no scroll bar is needed; if the row is then wider than the
    // viewport, a second pass takes off the bar's height and overwrites all four values. Portrait,
    // 120 high, 600 wide, 10 items, bar 16: the first pass gives 109 by 74 with spacing 79, and
    // 790 exceeds 600, so the second gives 120 - 16 - 11 = 93 high, 63 wide, spacing 68. Landscape
    // starts from the client height.
    tile((in.landscape ? in.clientHeight : h) - kThumbTileMargin);
    // Multiplied in 64 bits so that a large item count cannot overflow int. A row exactly as wide
    // as the viewport still counts as fitting.
    if (static_cast<int64_t>(in.itemCount) * s.spacingX > in.clientWidth)
        tile(h - in.scrollBarHeight - kThumbTileMargin);
    // Tests the final height, so a strip can be refused just because of its scroll bar: 50 high
    // with a bar of 16 leaves 50 - 16 - 11 = 23.
    if (s.tileHeight < kThumbMinTileHeight) return false;
    s.frameRightInset = 5;
    s.topInset = 10;
    s.extraTopInset = 8;
    s.leftInset = 5;
    *out = s;
    return true;
}

namespace {

// Used for the prepared digits and for the direct text, so that both look alike. The size is in
// pixels because the number has to fit the 15 pixels above the page, whatever the screen's
// resolution.
QFont NumberFont() {
    QFont font = UiLogFont;
    font.setPixelSize(kThumbNumberPixels);
    font.setWeight(QFont::Normal);
    return font;
}

// The picture over the rectangle: copied when it has the rectangle's size, else scaled.
void DrawFitted(QPainter& p, const QRect& area, const QImage& picture) {
    if (picture.size() == area.size())
        p.drawImage(area.topLeft(), picture);
    else
        p.drawImage(area, picture);
}

}  // namespace

// Does the slow work once per rebuild: smooth scaling of the frame and placeholder to the tile's
// body, and drawing the ten digits as images. Drawing a tile is then mostly copying. It has to run
// again whenever the sizes or the source pictures change.
void CNoteThumbnailListCtrl::PrepareTilePictures(const ThumbnailSizes& s,
                                                 ThumbnailPictures* pictures) {
    if (pictures == nullptr) return;
    const int L = s.leftInset;
    const int T = s.topInset + s.extraTopInset;
    const QSize body(s.tileWidth - L, s.tileHeight - T);
    const auto scaled = [&](const QImage& picture) {
        // A null result is meaningful: the tile drawing falls back on the unscaled picture, and
        // skips the layer when that one is null too.
        if (picture.isNull() || body.width() <= 0 || body.height() <= 0) return QImage();
        return picture.scaled(body, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    pictures->scaledFrame = scaled(pictures->frame);
    pictures->scaledPlaceholder = scaled(pictures->placeholder);
    const QFont font = NumberFont();
    const QFontMetrics metrics(font);
    // A height above zero also tells DrawPageTile that the digit images are ready.
    pictures->digitHeight = metrics.height();
    for (int d = 0; d < 10; ++d) {
        const QString digit = QString::number(d);
        // At least one pixel wide, since a QImage without width is null and cannot be painted on.
        QImage glyph(std::max(1, metrics.horizontalAdvance(digit)), pictures->digitHeight,
                     QImage::Format_ARGB32_Premultiplied);
        glyph.fill(Qt::transparent);
        QPainter p(&glyph);
        p.setFont(font);
        p.setPen(kThumbNumberColour);
        p.drawText(QRect(QPoint(0, 0), glyph.size()), Qt::AlignLeft | Qt::AlignTop, digit);
        p.end();
        pictures->digits[size_t(d)] = glyph;
    }
}

// Builds the tile from back to front: frame, then the page picture or the placeholder, then the
// colour bar at the right edge, then the page number above the page. The index counts from zero
// and is shown plus one. It must not be negative, because the digits of the number select the
// prepared images.
QImage CNoteThumbnailListCtrl::DrawPageTile(const ThumbnailSizes& s,
                                            const ThumbnailPictures& pictures, const QImage& page,
                                            int colour, int index) {
    const int W = s.tileWidth;
    const int H = s.tileHeight;
    if (W <= 0 || H <= 0) return QImage();
    QImage tile(W, H, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and parts of the tile are never drawn on, so it is
    // cleared first.
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int L = s.leftInset;
    const int T = s.topInset + s.extraTopInset;
    const QRect body(L, T, W - L, H - T);
    const QImage& frame = pictures.scaledFrame.isNull() ? pictures.frame : pictures.scaledFrame;
    if (!frame.isNull()) DrawFitted(p, body, frame);
    if (!page.isNull()) {
        // The page leaves 3 pixels at the right and 4 at the bottom for the frame beneath to show.
        // With the strip's insets of 5 and 18, a tile of 74 by 109 has a body of 69 by 91 and a
        // page area of 66 by 87.
        DrawFitted(p, QRect(L, T, W - L - 3, H - T - 4), page);
    } else {
        const QImage& placeholder =
            pictures.scaledPlaceholder.isNull() ? pictures.placeholder : pictures.scaledPlaceholder;
        if (!placeholder.isNull()) DrawFitted(p, body, placeholder);
    }
    // Colours count from 1, so colour 1 takes entry 0 of the table. Zero, which DrawItem passes
    // for a page without an entry, and values past the table give no bar.
    if (colour >= 1 && colour <= PageIndexColors::kCount)
        p.fillRect(QRect(W - kThumbBarWidth, T, kThumbBarWidth, H - T - 4),
                   PageIndexColors::FromColorRef(
                       PageIndexColors::kColorRefs[static_cast<size_t>(colour - 1)]));
    const QString number = QString::number(index + 1);
    if (pictures.digitHeight > 0) {
        int x = L + 4;
        // Each digit advances by its own width: index 11 is page 12, so digits[1] is drawn first
        // and digits[2] starts where it ends.
        for (QChar c : number) {
            const QImage& glyph = pictures.digits[size_t(c.unicode() - '0')];
            p.drawImage(QPoint(x, T - 15), glyph);
            x += glyph.width();
        }
    } else {
        // Without prepared digits the number is drawn as text at the same place.
        p.setFont(NumberFont());
        p.setPen(kThumbNumberColour);
        p.drawText(QRect(L + 4, T - 15, std::max(1, W - L - 4), 15), Qt::AlignLeft | Qt::AlignTop,
                   number);
    }
    return tile;
}

// The placeholder serves as background here, with no frame, colour bar or number; the add picture
// goes over it, near the middle.
QImage CNoteThumbnailListCtrl::DrawAddPageTile(const ThumbnailSizes& s,
                                               const ThumbnailPictures& pictures) {
    const int W = s.tileWidth;
    const int H = s.tileHeight;
    if (W <= 0 || H <= 0) return QImage();
    QImage tile(W, H, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int L = s.leftInset;
    const int T = s.topInset + s.extraTopInset;
    const QImage& placeholder =
        pictures.scaledPlaceholder.isNull() ? pictures.placeholder : pictures.scaledPlaceholder;
    if (!placeholder.isNull()) DrawFitted(p, QRect(L, T, W - L, H - T), placeholder);
    if (!pictures.add.isNull()) {
        // On a tile narrower than 40 pixels the add picture loses 4 pixels each way and its corner
        // moves by 2, which keeps its centre in place.
        const int shrink = W < 40 ? 4 : 0;
        // Half the insets shift the middle toward the visible body. A strip tile of 74 by 109
        // gives x = 37 + 0 + 2 - 11 = 28 and y = 54 + 5 + 0 - 11 = 48.
        const int x = W / 2 + shrink / 2 + s.leftInset / 2 - 11;
        const int y = H / 2 + s.topInset / 2 + shrink / 2 - 11;
        p.drawImage(QRect(x, y, pictures.add.width() - shrink, pictures.add.height() - shrink),
                    pictures.add);
    }
    return tile;
}

// Runs on the worker thread, so it uses QImage rather than QPixmap and touches no member of the
// list. Whatever keeps the file from being read ends in a null image, which the worker turns into
// a request to capture the page.
QImage CNoteThumbnailListCtrl::ReadCachedThumbnail(const QString& path, bool landscape) {
    if (path.isEmpty()) return QImage();
    // Only a regular file: a FIFO or a device would block the loader, or never end.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size <= 0)
        return QImage();
    QImageReader reader(path, "png");
    // With detection off only the PNG decoder is tried; a file in another format fails to read,
    // whatever its name says.
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(kThumbAllocationLimitMb);
    // The size comes from the file's header, so a picture with too long a side is refused before
    // its pixels are decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0 ||
        size.width() > kMaxCachedSide || size.height() > kMaxCachedSide)
        return QImage();
    QImage picture;
    if (!reader.read(&picture) || picture.isNull()) return QImage();
    const QSize tile = landscape ? QSize(kThumbLandscapeLong, kThumbShortSide)
                                 : QSize(kThumbShortSide, kThumbPortraitLong);
    return picture.scaled(tile, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// ---- The list

CNoteThumbnailListCtrl::CNoteThumbnailListCtrl(INoteThumbnailDocument* document, QWidget* parent)
    : QListView(parent),
      m_document(document),
      m_model(new QStandardItemModel(this)),
      m_cursor(nullptr),
      m_dropTarget(std::make_unique<CNotePageDropTarget>()),
      m_wake(new ControlCore::ThreadWake([this] { TakeArrivals(); }, this)) {
    setObjectName(QStringLiteral("661"));
    setModel(m_model);
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionRectVisible(false);
    // Has to come after setViewMode and setMovement, because static movement switches dragging off
    // in QListView. The view itself only starts drags; drops on the viewport are taken by
    // m_dropTarget.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // Without tracking, move events arrive only while a button is held, and the hovered tile would
    // not be noticed.
    setMouseTracking(true);
    setSpacing(0);
    setItemDelegate(new Delegate(this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cursor = new CNoteThumbnailCursor(viewport());
    m_dropTarget->Register(viewport());
    // The timer only gets its interval here; StartLoading starts it.
    m_timer.setInterval(kTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &CNoteThumbnailListCtrl::UpdateImageList);
}

// The worker has to be joined before the members go, since destroying a std::thread that is still
// joinable ends the program.
CNoteThumbnailListCtrl::~CNoteThumbnailListCtrl() {
    StopLoading();
    m_dropTarget->Revoke();
}

// Out of range, a shared null pixmap is returned so that the result can always be a reference. The
// reference holds only until m_tiles changes.
const QPixmap& CNoteThumbnailListCtrl::TileAt(int item) const {
    static const QPixmap kNone;
    if (item < 0 || item >= static_cast<int>(m_tiles.size())) return kNone;
    return m_tiles[static_cast<size_t>(item)];
}

// The flag, not the pictures, records that loading was done. A resource that cannot be read leaves
// a null image, which the drawing skips, so the answer is true in either case.
bool CNoteThumbnailListCtrl::LoadPictures() {
    if (m_picturesLoaded) return true;
    m_pictures.frame = QImage(m_landscape ? QStringLiteral(":/kavel/PNG/1530.png")
                                          : QStringLiteral(":/kavel/PNG/680.png"));
    m_pictures.placeholder = QImage(m_landscape ? QStringLiteral(":/kavel/PNG/3672.png")
                                                : QStringLiteral(":/kavel/PNG/389.png"));
    m_pictures.add = QImage(QStringLiteral(":/kavel/PNG/1598.png"));
    m_picturesLoaded = true;
    return true;
}

// Draws from what the document's store holds at this moment. A page with no entry yet gets a null
// picture and colour 0, which shows as the placeholder with its number.
QImage CNoteThumbnailListCtrl::DrawItem(int item) const {
    if (IsAddTile(item)) return DrawAddPageTile(m_sizes, m_pictures);
    const bool entry = m_document != nullptr && item < m_document->GetPageThumbnailCount();
    return DrawPageTile(m_sizes, m_pictures,
                        entry ? m_document->GetPageThumbnailImage(item) : QImage(),
                        entry ? m_document->GetPageThumbnailValue(item) : 0, item);
}

// Measures the space, redraws every tile, refills the model, and finally selects the note's
// current page and takes the focus. Without a constructed note the old list stays as it is.
void CNoteThumbnailListCtrl::RebuildThumbnailList() {
    if (m_document == nullptr) return;
    ControlCore::NoteHelper* note = m_document->GetNoteHelper();
    if (note == nullptr || !note->isConstructed()) return;
    // While this is set UpdateImageList leaves m_tiles alone. Each return below has to clear it,
    // or tiles would stop being refreshed.
    m_rebuilding = true;
    const bool landscape = note->isLandscapeTemplateCurrentNote();
    if (landscape != m_landscape) m_picturesLoaded = false;
    m_landscape = landscape;
    const int pages = std::max(0, note->getTotalPageCount());
    // The add tile takes the index after the last page: 5 pages make 6 items with the add tile at
    // 5. At kMaxPages there is no add tile.
    const int items = pages < kMaxPages ? pages + 1 : pages;
    const int mode = m_document->GetThumbnailMode();
    ThumbnailSizeInput in;
    in.mode = mode;
    in.landscape = m_landscape;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    in.clientHeight = viewport()->height();
    // The viewport has already lost the height of a visible scroll bar, so the bar is added back
    // to get the full height.
    in.fullHeight = in.clientHeight + (horizontalScrollBar()->isVisible() ? bar : 0);
    in.clientWidth = viewport()->width();
    in.itemCount = items;
    in.scrollBarHeight = bar;
    ThumbnailSizes sizes;
    if (!CalculateSize(in, &sizes)) {
        m_rebuilding = false;
        SendToFrame(kThumbHidePanel, 0, 0);
        return;
    }
    m_sizes = sizes;
    m_mode = mode;
    m_pageCount = pages;
    m_itemCount = items;
    // The rows are about to change, so the old hovered index may soon stand for another tile.
    m_hotItem = -1;
    setWrapping(mode == 2);
    setVerticalScrollBarPolicy(mode == 2 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setGridSize(QSize(sizes.spacingX, sizes.spacingY));
    LoadPictures();
    // DrawItem reads m_sizes and m_pictures, so both have to be final before the first tile is
    // drawn.
    PrepareTilePictures(m_sizes, &m_pictures);
    m_tiles.clear();
    m_tiles.reserve(static_cast<size_t>(items));
    for (int i = 0; i < items; ++i) m_tiles.push_back(QPixmap::fromImage(DrawItem(i)));
    // The model only provides rows to lay out and select; the delegate takes each row's picture
    // from m_tiles, which is why that is filled first. Clearing the model also drops the old
    // selection.
    m_model->clear();
    m_model->setColumnCount(1);
    m_model->setRowCount(items);
    if (pages > 0) {
        // Clamped so that a page index outside the note still selects an existing page and not the
        // add tile.
        const int current = std::clamp(note->getCurrentPageIndex(), 0, pages - 1);
        SetCurrentItem(current, true);
        setFocus();
    }
    m_rebuilding = false;
}

// Timer slot that redraws only the tiles loaded since the last tick: with 3 shown and 7 loaded,
// tiles 3 to 6. This relies on the loader storing pages in ascending order, so that a count of n
// means pages 0 to n - 1.
void CNoteThumbnailListCtrl::UpdateImageList() {
    if (m_document == nullptr) return;
    const int n = m_document->GetLoadedCount();
    if (n == m_pageCount) m_timer.stop();
    if (n == m_lastShown || m_rebuilding) return;
    // The store can be ahead of the tiles while the list has not been built for this note. Such
    // pages are drawn by the next rebuild, which reads the store itself.
    for (int i = m_lastShown; i < n && i < static_cast<int>(m_tiles.size()); ++i) {
        m_tiles[static_cast<size_t>(i)] = QPixmap::fromImage(DrawItem(i));
        update(m_model->index(i, 0));
    }
    m_lastShown = n;
}

// Redraws a single tile without a new layout. The page is checked against the store and against
// the tiles, since the two are filled at different times and can differ in length.
void CNoteThumbnailListCtrl::ReplaceThumbnailList(int page) {
    if (m_document == nullptr || m_document->GetPageThumbnailCount() == 0) return;
    if (page < 0 || page >= m_document->GetPageThumbnailCount() ||
        page >= static_cast<int>(m_tiles.size()) || IsAddTile(page))
        return;
    m_tiles[static_cast<size_t>(page)] = QPixmap::fromImage(DrawItem(page));
    update(m_model->index(page, 0));
}

// ---- The loader

int CNoteThumbnailListCtrl::StartLoading(bool thread) {
    // Answers -1 and changes nothing without a constructed note, and 1 once loading has begun.
    // Without the thread every page is captured and loadingFinished emitted before the call
    // returns, so the UI waits for the whole note.
    if (m_document == nullptr) return -1;
    ControlCore::NoteHelper* note = m_document->GetNoteHelper();
    if (note == nullptr || !note->isConstructed()) return -1;
    // Comes before the store is set up again, so that no picture from an earlier load can land
    // among the new pages.
    StopLoading();
    m_lastShown = 0;
    const int pages = std::max(0, note->getTotalPageCount());
    m_document->InitPageThumbnails(pages);
    m_landscape = note->isLandscapeTemplateCurrentNote();
    m_loadCount = pages;
    m_arrivals.clear();
    m_nextArrival = 0;
    if (!thread) {
        // At once, on this thread, every page.
        for (int i = 0; i < pages; ++i) StorePicture(i, CapturePage(i, kThumbLockedScale, true));
        // This way no timer runs and no tile is redrawn; the pictures show once the list is
        // rebuilt.
        emit loadingFinished();
        return 1;
    }
    m_timer.start();
    if (note->isNoteLock()) {
        // A locked note's pages are captured here, one a turn.
        for (int i = 0; i < pages; ++i)
            m_arrivals.push_back(Arrival{i, QImage(), true, kThumbLockedScale});
        m_shared.reset();
        // The first page is captured before this returns; the others follow from the event loop.
        ProcessArrivals();
    } else {
        m_shared = std::make_shared<Shared>(m_wake);
        // The worker gets its own reference to the queue and copies of the path, page count and
        // orientation, so it never reaches into the list or the note.
        std::shared_ptr<Shared> shared = m_shared;
        const QString path = m_document->GetNotePath();
        const bool landscape = m_landscape;
        m_worker = std::thread([shared, path, pages, landscape] {
            SetDebuggerThreadName(kThumbLoaderName);
            for (int i = 0; i < pages; ++i) {
                // Checked once per page, so StopLoading waits for at most the one file being read.
                if (!shared->running.load()) break;
                const QString file = NoteRows::makePageThumbnail(path, i, false);
                QImage picture = ReadCachedThumbnail(file, landscape);
                // The worker does not capture pages itself; it passes the request on, and
                // ProcessArrivals does it on the UI thread.
                const bool capture = picture.isNull();
                shared->Push(Arrival{i, std::move(picture), capture, kThumbCacheMissScale});
            }
            // Also reached after a stop. It is what makes Take report the end, upon which
            // TakeArrivals joins the thread.
            shared->Finish();
        });
    }
    if (isVisible()) RebuildThumbnailList();
    return 1;
}

// The flag has to fall before the join, or the join would wait for every remaining page.
// Afterwards a late wake-up finds no m_shared and a scheduled turn finds an empty queue, so both
// do nothing. A load stopped this way emits no loadingFinished.
void CNoteThumbnailListCtrl::StopLoading() {
    if (m_shared) m_shared->running.store(false);
    if (m_worker.joinable()) m_worker.join();
    m_shared.reset();
    m_arrivals.clear();
    m_nextArrival = 0;
}

// Stays true after the worker's last page until TakeArrivals has joined it, and while captures are
// still waiting in the queue.
bool CNoteThumbnailListCtrl::IsLoading() const {
    return m_worker.joinable() || m_nextArrival < m_arrivals.size();
}

// Called through m_wake on the UI thread. Moves what the worker has pushed to the end of
// m_arrivals, keeping page order, and then works through it.
void CNoteThumbnailListCtrl::TakeArrivals() {
    if (!m_shared) return;
    std::deque<Arrival> arrived;
    const bool finished = m_shared->Take(arrived);
    for (Arrival& a : arrived) m_arrivals.push_back(std::move(a));
    // The thread and the queue are let go before ProcessArrivals runs, because it reports the end
    // only when both are gone.
    if (finished) {
        if (m_worker.joinable()) m_worker.join();
        m_shared.reset();
    }
    ProcessArrivals();
}

void CNoteThumbnailListCtrl::ProcessArrivals() {
    // Lowers the flag so that, if TakeArrivals got here before a scheduled turn and nothing new
    // was scheduled, that turn is skipped.
    m_processScheduled = false;
    // Cached pictures are stored in one go, while a capture ends the turn if anything follows it.
    // For cached, capture, cached, capture the first turn handles pages 0 and 1, the second pages
    // 2 and 3, and then the load is finished.
    while (m_nextArrival < m_arrivals.size()) {
        Arrival& a = m_arrivals[m_nextArrival];
        // Moves on before the work is done, so that a nested call could not take the same page
        // twice.
        ++m_nextArrival;
        if (!a.capture) {
            StorePicture(a.page, std::move(a.image));
            continue;
        }
        // Only captures at the locked scale are handed on for saving; a capture for a missing
        // cached picture serves the tile alone.
        StorePicture(a.page, CapturePage(a.page, a.scale, a.scale == kThumbLockedScale));
        if (m_nextArrival < m_arrivals.size()) {
            // One capture a turn of the event loop.
            m_processScheduled = true;
            QTimer::singleShot(0, this, [this] {
                if (m_processScheduled) ProcessArrivals();
            });
            return;
        }
    }
    // The queue running empty is not enough, as the worker may still push more. An empty
    // m_arrivals means that there was no load to finish, so calls after StopLoading emit nothing.
    if (!m_worker.joinable() && !m_shared && !m_arrivals.empty()) {
        m_arrivals.clear();
        m_nextArrival = 0;
        emit loadingFinished();
    }
}

// Captures a page and shrinks it to a tile picture; a null image stands for a missing note, page
// or capture. The helper is made on first use and kept for later pages.
QImage CNoteThumbnailListCtrl::CapturePage(int page, float scale, bool savePage) {
    if (m_document == nullptr) return QImage();
    ControlCore::NoteHelper* note = m_document->GetNoteHelper();
    if (note == nullptr || !note->isConstructed()) return QImage();
    Orvi::PageDoc* doc = note->getPageDoc(page);
    if (doc == nullptr) return QImage();
    if (!m_capture) m_capture = std::make_unique<PageCaptureHelper>();
    {
        PenSdkLock lock;
        m_capture->SetHyperTextViewEnabled(true);
        m_capture->setPageDoc(doc);
    }
    Orvi::Bitmap* bitmap = m_capture->capturePage(scale);
    QImage small = bitmap != nullptr ? MakeSmallThumbnail(bitmap, m_landscape) : QImage();
    // The capture loop hands every capture on to the page's library row (which stays unwritten
    // while the note is locked).
    if (savePage && bitmap != nullptr) note->savePageInfo(page, nullptr, bitmap);
    // The full-size capture is given back only now, after the small picture and savePageInfo have
    // both used it.
    m_capture->destroyBitmap(bitmap);
    return small;
}

// The range matches what InitPageThumbnails was given, not the number of tiles shown. A null image
// from a failed capture is stored as well, and its tile keeps the placeholder.
void CNoteThumbnailListCtrl::StorePicture(int page, QImage image) {
    if (m_document == nullptr || page < 0 || page >= m_loadCount) return;
    m_document->SetPageThumbnailImage(std::move(image), page, 1);
}

// ---- Selection and pages

QList<int> CNoteThumbnailListCtrl::SelectedItems() const {
    QList<int> items;
    const QModelIndexList chosen = selectionModel()->selectedIndexes();
    for (const QModelIndex& index : chosen) items.push_back(index.row());
    // selectedIndexes promises no order. Sorting lets callers take front() as the lowest item and
    // puts page ids in page order.
    std::sort(items.begin(), items.end());
    return items;
}

bool CNoteThumbnailListCtrl::OnlyAddTileSelected() const {
    const QList<int> items = SelectedItems();
    return items.size() == 1 && IsAddTile(items.front());
}

void CNoteThumbnailListCtrl::ScrollItemIntoView(int item) {
    if (item < 0 || item >= m_model->rowCount()) return;
    scrollTo(m_model->index(item, 0), QAbstractItemView::EnsureVisible);
}

void CNoteThumbnailListCtrl::SetCurrentItem(int item, bool clear) {
    if (item < 0 || item >= m_model->rowCount()) return;
    const QModelIndex index = m_model->index(item, 0);
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select;
    // Without clear the item joins the present selection; with it, it becomes the only one.
    if (clear) flags |= QItemSelectionModel::Clear;
    selectionModel()->setCurrentIndex(index, flags);
    ScrollItemIntoView(item);
}

// A negative page stands for the note's current page. Without a constructed note it stays negative
// and nothing happens.
void CNoteThumbnailListCtrl::SelectPage(bool clearOthers, int page) {
    if (m_document == nullptr) return;
    ControlCore::NoteHelper* note = m_document->GetNoteHelper();
    if (page < 0 && note != nullptr && note->isConstructed()) page = note->getCurrentPageIndex();
    if (page < 0 || page >= m_model->rowCount()) return;
    SetCurrentItem(page, clearOthers);
    setFocus();
}

// A page that is already part of the selection only becomes the current item, with NoUpdate, so a
// selection of several pages survives. Any other page replaces the selection.
void CNoteThumbnailListCtrl::ShowPage(int page) {
    if (page < 0 || page >= m_model->rowCount()) return;
    const QModelIndex index = m_model->index(page, 0);
    if (selectionModel()->isSelected(index)) {
        if (currentIndex() != index)
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        ScrollItemIntoView(page);
        viewport()->update();
        return;
    }
    SetCurrentItem(page, true);
}

// The pages are checked before the old selection is cleared, so a list without one valid page
// changes nothing and answers 0. The add tile cannot be selected this way, as its index equals
// m_pageCount.
int CNoteThumbnailListCtrl::SelectPages(const std::vector<int>& pages) {
    std::vector<int> valid;
    for (int page : pages)
        if (page >= 0 && page < m_pageCount && page < m_model->rowCount()) valid.push_back(page);
    if (valid.empty()) return 0;
    selectionModel()->clearSelection();
    for (int page : valid)
        selectionModel()->setCurrentIndex(m_model->index(page, 0), QItemSelectionModel::Select);
    ScrollItemIntoView(valid.front());
    // Lets the delegate frame these pages although the list may not have the focus; focusInEvent
    // ends it.
    m_keepSelection = true;
    viewport()->update();
    return 1;
}

intptr_t CNoteThumbnailListCtrl::SendToFrame(int message, intptr_t wParam, intptr_t lParam) {
    return SendKavelMessage(m_frame.data(), message, wParam, lParam, {}, 0);
}

// Item -1 stands for the note's current page. The add tile asks the frame for a new page, a page
// tile asks it to show that page, and other items are ignored. The click flag matters only in the
// grid, where choosing a page also hides the panel.
void CNoteThumbnailListCtrl::GoToThumbnailPage(int item, bool click) {
    if (m_document == nullptr) return;
    ControlCore::NoteHelper* note = m_document->GetNoteHelper();
    if (note == nullptr || !note->isConstructed()) return;
    if (item == -1) item = note->getCurrentPageIndex();
    if (IsAddTile(item)) {
        // The anchor is the last page's index, 3 in a note of 4 pages.
        SendToFrame(kThumbAddPage, 1, m_pageCount - 1);
        // m_pageCount is read anew after the send, since a rebuild in the meantime changes it; the
        // item scrolled to is then the new add tile.
        if (m_pageCount < kMaxPages) {
            m_cursor->hide();
            ScrollItemIntoView(m_pageCount);
        }
        return;
    }
    if (item < 0 || item >= m_pageCount) return;
    PostKavelMessage(m_frame.data(), kThumbGoToPage, item, 1);
    if (m_mode == 2 && click) SendToFrame(kThumbHidePanel, 0, 1);
}

// Appends the ids in page order and skips the add tile. It fails as soon as one page is missing,
// when ids may already hold earlier pages, so callers have to drop the list on false.
bool CNoteThumbnailListCtrl::SelectedPageIds(QStringList* ids, const char* log) const {
    ControlCore::NoteHelper* note = m_document != nullptr ? m_document->GetNoteHelper() : nullptr;
    if (note == nullptr || !note->isConstructed()) return false;
    for (int item : SelectedItems()) {
        if (IsAddTile(item)) continue;
        Orvi::PageDoc* page = note->getPageDoc(item);
        if (page == nullptr) {
            ORVI_LOG(0, kLogPrefix, "%s", log);
            return false;
        }
        ids->push_back(QString::fromStdString(ControlCore::CPageDocHelper(page).GetId()));
    }
    return true;
}

void CNoteThumbnailListCtrl::OnThumbnailCopy() {
    ORVI_LOG(1, kLogPrefix, "CNoteThumbnailView::OnThumbnailCopy()");
    GoToThumbnailPage(-1, false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList ids;
    const bool ok =
        SelectedPageIds(&ids, "CNoteThumbnailView::OnThumbnailCopy() : pPageDoc is NULL");
    // Override cursors are stacked, so this has to run before the early return below, or the wait
    // cursor would stay.
    QApplication::restoreOverrideCursor();
    // The clipboard keeps its old content unless at least one page was found.
    if (!ok || ids.isEmpty()) return;
    QGuiApplication::clipboard()->setMimeData(
        CNotePageInfo(m_document->GetNotePath(), CNotePageInfo::kCopy, ids).ToMimeData());
}

// Removes nothing from the note: the clipboard only gets the note's path and the page ids, marked
// as cut.
void CNoteThumbnailListCtrl::OnThumbnailCut() {
    QStringList ids;
    if (!SelectedPageIds(&ids, "CNoteThumbnailView::OnThumbnailCopy() : pPageDoc is NULL") ||
        ids.isEmpty())
        return;
    QGuiApplication::clipboard()->setMimeData(
        CNotePageInfo(m_document->GetNotePath(), CNotePageInfo::kCut, ids).ToMimeData());
}

void CNoteThumbnailListCtrl::OnThumbnailPaste() {
    CNotePageInfo payload;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr || !payload.LoadFrom(clipboard->mimeData())) return;
    const QList<int> items = SelectedItems();
    // The lowest selected item is the place to paste at. With nothing selected it is the end,
    // which is also the add tile's index.
    const int index = items.isEmpty() ? m_pageCount : items.front();
    // The payload is a local variable, so the receiver may use the pointer only until this call
    // returns; it must not be posted instead.
    SendToFrame(kThumbPastePages, reinterpret_cast<intptr_t>(&payload), index);
}

void CNoteThumbnailListCtrl::OnThumbnailDelete() {
    QStringList ids;
    if (!SelectedPageIds(&ids, "CNoteThumbnailView::OnThumbnailCopy() : pPageDoc is NULL") ||
        ids.isEmpty())
        return;
    // The frame gets the address of keep and can change it, in which case the list does not take
    // the focus back.
    int keep = 1;
    // The list may be destroyed while the frame handles the message, so it is checked before its
    // members are used again.
    QPointer<CNoteThumbnailListCtrl> alive(this);
    SendToFrame(kThumbDeletePages, reinterpret_cast<intptr_t>(&keep),
                reinterpret_cast<intptr_t>(&ids));
    if (!alive.isNull() && keep == 1) setFocus();
}

void CNoteThumbnailListCtrl::OnThumbnailSelectAll() {
    // Selects the add tile too; SelectedPageIds leaves it out when a command runs.
    selectAll();
    setFocus();
}

// Answers 1 when the command can be used now and 0 otherwise, also for ids it does not know.
int CNoteThumbnailListCtrl::GetCommandState(int id) const {
    if (IsCopyCutDeleteId(id)) {
        for (int item : SelectedItems())
            if (!IsAddTile(item)) return 1;
        return 0;
    }
    if (id == 33005 || id == 57637) return ClipboardHasPages() ? 1 : 0;
    if (id == 57642) return 1;
    return 0;
}

// Takes a point in viewport coordinates and builds the menu for the selection as it was on entry.
// No menu appears for the add tile alone, for a point outside the selected tiles, or for an empty
// selection with nothing to paste.
void CNoteThumbnailListCtrl::ShowContextMenu(QPoint at, bool fromKeyboard) {
    const QList<int> items = SelectedItems();
    if (m_mode == 1) GoToThumbnailPage(-1, true);
    const bool pages = ClipboardHasPages();
    QMenu menu(this);
    QAction* copy = menu.addAction(KavelString(59400));
    QAction* paste = menu.addAction(KavelString(59405));
    QAction* remove = menu.addAction(KavelString(59402));
    menu.addSeparator();
    QAction* add = menu.addAction(KavelString(2048));
    QAction* index = menu.addAction(KavelString(59503));
    // The page that the add and index entries refer to. It stays -1 only for an empty selection,
    // where both entries are disabled, so -1 is never sent.
    int anchor = -1;
    if (items.isEmpty()) {
        if (!pages) return;
        for (QAction* a : {copy, remove, add, index}) a->setEnabled(false);
    } else if (items.size() == 1) {
        if (IsAddTile(items.front())) return;
        if (!fromKeyboard && !visualRect(m_model->index(items.front(), 0)).contains(at)) return;
        anchor = items.front();
        paste->setEnabled(pages);
    } else {
        for (int item : items) {
            const QRect r = visualRect(m_model->index(item, 0));
            // From the keyboard the first selected tile that does not start left of or above the
            // viewport is used; with the mouse it is the selected tile under the pointer.
            if (fromKeyboard ? (r.left() >= 0 && r.top() >= 0) : r.contains(at)) {
                anchor = item;
                break;
            }
        }
        if (anchor < 0) return;
        paste->setEnabled(pages);
        // Adding a page and setting an index need one definite page, so they are off when several
        // are selected.
        add->setEnabled(false);
        index->setEnabled(false);
    }
    if (fromKeyboard && anchor >= 0) {
        const QRect r = visualRect(m_model->index(anchor, 0));
        at = QPoint(r.left() + 50, r.top() + 50);
    }
    connect(copy, &QAction::triggered, this, &CNoteThumbnailListCtrl::OnThumbnailCopy);
    connect(paste, &QAction::triggered, this, &CNoteThumbnailListCtrl::OnThumbnailPaste);
    connect(remove, &QAction::triggered, this, &CNoteThumbnailListCtrl::OnThumbnailDelete);
    connect(add, &QAction::triggered, this,
            [this, anchor] { SendToFrame(kThumbAddPage, 1, anchor); });
    connect(index, &QAction::triggered, this, [this, anchor] { SendToFrame(1214, 1, anchor); });
    // When set, runMenu takes the place of exec and gets the point still in viewport coordinates.
    if (runMenu)
        runMenu(menu, at);
    else
        menu.exec(viewport()->mapToGlobal(at));
}

// ---- Drags

int CNoteThumbnailListCtrl::DropIndexAt(QPoint at) const {
    // Answers the index to insert before: a tile's own index, the row count for the end, or -1
    // outside the viewport. Only the last tile has an end zone of its own: with spacing 79 and its
    // left edge at 200, x from 269 on means the end.
    const QModelIndex index = indexAt(at);
    const int count = m_model->rowCount();
    if (index.isValid()) {
        const int item = index.row();
        if (item == count - 1) {
            const QRect r = visualRect(index);
            if (at.x() >= r.left() + m_sizes.spacingX - kThumbBandEdge) return count;
        }
        return item;
    }
    return viewport()->rect().contains(at) ? count : -1;
}

int CNoteThumbnailListCtrl::LastVisibleItem() const {
    const QRect client = viewport()->rect();
    // Searches from the end and accepts a tile that is only partly visible.
    for (int i = m_model->rowCount() - 1; i >= 0; --i)
        if (visualRect(m_model->index(i, 0)).intersects(client)) return i;
    return -1;
}

// Puts the red line where a drop would insert the pages. A tile that is not fully visible is
// scrolled into view first, and the line waits for the next move, because the tile's rectangle is
// out of date after scrolling.
void CNoteThumbnailListCtrl::OnPageDragOver(QPoint at) {
    const QModelIndex index = indexAt(at);
    const int count = m_model->rowCount();
    const ThumbnailSizes& s = m_sizes;
    const auto showAt = [&](int edge, const QRect& item) {
        // In the strip the offsets cancel out: edge + 2 - 5 / 2 = edge. A tile 109 high gets a
        // line that starts 20 pixels below its top and is 109 - 10 - 8 - 15 = 76 long.
        const int x = edge + (m_mode == 2 ? s.leftInset : 2) - s.frameRightInset / 2;
        const int y = item.top() + s.topInset + s.extraTopInset + 2;
        m_cursor->ShowAt(x, y, s.tileHeight - s.topInset - s.extraTopInset - 15);
    };
    // Tiles per row of the grid.
    const int columns = s.spacingX > 0 ? std::max(1, viewport()->width() / s.spacingX) : 1;
    if (!index.isValid()) {
        if (count == 0) return;
        // Near the grid's bottom edge the next row comes into view.
        if (m_mode == 2 && at.y() + kThumbBandEdge > viewport()->rect().bottom())
            ScrollItemIntoView(std::min(LastVisibleItem() + columns, count - 1));
        if (!viewport()->rect().contains(at)) return;
        const QRect last = visualRect(m_model->index(count - 1, 0));
        // To the right of or below the last tile the drop goes to the end, so the line stands one
        // spacing after that tile. In other gaps no line is shown.
        if (at.x() > last.right() || at.y() > last.bottom()) {
            if (!viewport()->rect().contains(last)) {
                ScrollItemIntoView(count - 1);
                return;
            }
            showAt(last.left() + s.spacingX, last);
        } else {
            m_cursor->hide();
        }
        return;
    }
    const QRect r = visualRect(index);
    if (!viewport()->rect().contains(r)) {
        m_cursor->hide();
        ScrollItemIntoView(index.row());
        return;
    }
    // Within the last 5 pixels of a strip cell the next tile comes into view, so that a drag can
    // move along a strip longer than the viewport.
    if (m_mode == 1 && at.x() >= r.left() + s.spacingX - 5 && index.row() + 1 < count)
        ScrollItemIntoView(index.row() + 1);
    if (m_mode == 2) {
        // Near a tile's top or bottom edge the row above or below comes into view.
        const int item = index.row();
        int target = -1;
        // With 4 columns, item 6 leads to item 2 near its top edge and to item 10 near its bottom
        // edge, or to the last item when there is no tile 10.
        if (at.y() - r.top() < kThumbBandEdge && item - columns >= 0)
            target = item - columns;
        else if (r.bottom() - at.y() < kThumbBandEdge)
            target = std::min(item + columns, count - 1);
        if (target >= 0 && target != item) {
            const QRect wanted = visualRect(m_model->index(target, 0));
            if (!viewport()->rect().contains(wanted)) {
                // The tiles move: the cursor shows again on the next move.
                m_cursor->hide();
                ScrollItemIntoView(target);
                return;
            }
        }
    }
    showAt(r.left(), r);
}

void CNoteThumbnailListCtrl::OnPageDragLeft() {
    m_cursor->hide();
}

void CNoteThumbnailListCtrl::OnPageDropped(const CNotePageInfo& payload, QPoint at) {
    m_cursor->hide();
    const int index = DropIndexAt(at);
    // Outside the list nothing is pasted.
    if (index < 0) return;
    CNotePageInfo copy = payload;
    // The row count includes the add tile, so a drop at the end of 5 pages can give index 6, which
    // is lowered to 5. The payload was copied because the message carries a pointer that is not
    // const.
    SendToFrame(kThumbPastePages, reinterpret_cast<intptr_t>(&copy), std::min(m_pageCount, index));
}

void CNoteThumbnailListCtrl::startDrag(Qt::DropActions) {
    if (SelectedItems().isEmpty() || OnlyAddTileSelected()) return;
    GoToThumbnailPage(-1, false);
    QStringList ids;
    if (!SelectedPageIds(&ids, "CNoteThumbnailListCtrl::OnLvnBegindrag : pPageDoc is NULL") ||
        ids.isEmpty())
        return;
    // Qt deletes the drag object itself once the drag is over, and the drag owns the mime data, so
    // neither is deleted here.
    auto* drag = new QDrag(this);
    drag->setMimeData(
        CNotePageInfo(m_document->GetNotePath(), CNotePageInfo::kDrag, ids).ToMimeData());
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

bool CNoteThumbnailListCtrl::event(QEvent* event) {
    // The cast below is valid only for this event type. The pointers in the drop target's messages
    // are used during the call and not kept; a null one skips the action, yet the message still
    // counts as handled.
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto& m = static_cast<CKavelMessageEvent&>(*event);
        switch (m.message) {
            case CNotePageDropTarget::kPageDragOver:
                if (m.wParam != 0) OnPageDragOver(*reinterpret_cast<const QPoint*>(m.wParam));
                m.result = 1;
                return true;
            case CNotePageDropTarget::kPageDragLeft:
                OnPageDragLeft();
                m.result = 1;
                return true;
            case CNotePageDropTarget::kPageDropped:
                if (m.wParam != 0 && m.lParam != 0)
                    OnPageDropped(*reinterpret_cast<const CNotePageInfo*>(m.wParam),
                                  *reinterpret_cast<const QPoint*>(m.lParam));
                m.result = 1;
                return true;
            default:
                break;
        }
    }
    return QListView::event(event);
}

// ---- Mouse and keys

void CNoteThumbnailListCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // A band starts only with nothing selected and a press near a tile's upper or lower edge; a
    // press elsewhere goes to Qt for selecting and dragging. For a tile 109 high at the top this
    // means y from 0 to 9, or from 99 on.
    if (event->button() == Qt::LeftButton && SelectedItems().isEmpty()) {
        const QModelIndex index = indexAt(at);
        if (index.isValid()) {
            const QRect icon(visualRect(index).topLeft(),
                             QSize(m_sizes.tileWidth, m_sizes.tileHeight));
            if (at.y() - icon.top() < kThumbBandEdge || icon.bottom() - at.y() < kThumbBandEdge) {
                m_bandOrigin = at;
                if (m_rubberBand == nullptr)
                    m_rubberBand = new QRubberBand(QRubberBand::Rectangle, viewport());
                m_rubberBand->setGeometry(QRect(at, QSize()));
                m_rubberBand->show();
                event->accept();
                // QListView does not see this press, so it starts neither a selection nor a page
                // drag beside the band.
                return;
            }
        }
    }
    QListView::mousePressEvent(event);
}

void CNoteThumbnailListCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (m_rubberBand != nullptr && m_rubberBand->isVisible()) {
        // Normalized because a band pulled up or to the left would have a negative size.
        m_rubberBand->setGeometry(QRect(m_bandOrigin, at).normalized());
        return;
    }
    const QModelIndex index = indexAt(at);
    const int hot = index.isValid() ? index.row() : -1;
    // Repaints only when another tile is hovered, not on every move.
    if (hot != m_hotItem) {
        m_hotItem = hot;
        viewport()->update();
    }
    QListView::mouseMoveEvent(event);
}

void CNoteThumbnailListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (m_rubberBand != nullptr && m_rubberBand->isVisible()) {
        const QRect band = QRect(m_bandOrigin, at).normalized();
        m_rubberBand->hide();
        for (int i = 0; i < m_model->rowCount(); ++i) {
            const QRect icon(visualRect(m_model->index(i, 0)).topLeft(),
                             QSize(m_sizes.tileWidth, m_sizes.tileHeight));
            // Tested against the tile's picture and not its whole cell, so a band lying in the gap
            // between tiles selects nothing. Select adds each tile to those already found.
            if (icon.intersects(band))
                selectionModel()->setCurrentIndex(m_model->index(i, 0),
                                                  QItemSelectionModel::Select);
        }
        return;
    }
    // Qt settles the selection first; only then is the page opened.
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // A click with Ctrl or Shift only changes the selection and leaves the shown page alone.
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) return;
    const QModelIndex index = indexAt(at);
    if (index.isValid()) GoToThumbnailPage(index.row(), true);
}

void CNoteThumbnailListCtrl::wheelEvent(QWheelEvent* event) {
    // With Ctrl the strip grows or shrinks by a scroll bar's height (the note window keeps it
    // between its bounds).
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        if (m_document != nullptr && m_document->GetThumbnailMode() == 1) {
            const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
            SendToFrame(1115, event->angleDelta().y() > 0 ? bar : -bar, 0);
        }
        event->accept();
        return;
    }
    QListView::wheelEvent(event);
}

void CNoteThumbnailListCtrl::focusInEvent(QFocusEvent* event) {
    // With the focus here the delegate frames the selection anyway, so the mark set by SelectPages
    // has served its purpose.
    m_keepSelection = false;
    QListView::focusInEvent(event);
}

void CNoteThumbnailListCtrl::keyPressEvent(QKeyEvent* event) {
    ORVI_LOG(1, kLogPrefix, "CNoteThumbnailListCtrl::OnKeyDown() : %d", event->key());
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const int key = event->key();
    const QList<int> items = SelectedItems();
    const bool any = !items.isEmpty();
    // Accepted up front so that keys handled below do not travel on to the parent; ignore() near
    // the end takes this back for the keys left to QListView.
    event->accept();
    if (ctrl && (key == Qt::Key_C || key == Qt::Key_Insert)) {
        if (any) OnThumbnailCopy();
        return;
    }
    if (ctrl && (key == Qt::Key_X || key == Qt::Key_Delete)) {
        if (any) OnThumbnailCut();
        return;
    }
    if ((ctrl && key == Qt::Key_V) || (shift && key == Qt::Key_Insert)) {
        OnThumbnailPaste();
        return;
    }
    if (key == Qt::Key_Delete && !ctrl && !shift) {
        OnThumbnailDelete();
        return;
    }
    if (ctrl && key == Qt::Key_A) {
        OnThumbnailSelectAll();
        return;
    }
    // Swallowed without any action, so it reaches neither QListView nor the parent.
    if (ctrl && key == Qt::Key_Z) return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (items.size() == 1) GoToThumbnailPage(items.front(), true);
        return;
    }
    const int count = m_model->rowCount();
    // Moves from the lowest selected item and leaves a single one selected: with 3 and 5 selected,
    // Right goes to 4. At either end the key does nothing. With Shift, Qt extends the selection
    // instead.
    if (!shift && any && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        const int first = items.front();
        const int next = key == Qt::Key_Left ? first - 1 : first + 1;
        if (next >= 0 && next < count) SetCurrentItem(next, true);
        return;
    }
    if (!shift && any && key == Qt::Key_Down && m_mode == 2 && m_sizes.spacingX > 0) {
        const int columns = std::max(1, viewport()->width() / m_sizes.spacingX);
        const int first = items.front();
        // Covers a last row too short to have a tile straight below. With 10 items in 4 columns,
        // Down on item 7 would need item 11 and goes to item 9 instead. Item 5 has item 9 below
        // it, and item 8 is already in the last row, so both are left to Qt.
        if (first + columns >= count && first / columns != (count - 1) / columns) {
            SetCurrentItem(count - 1, true);
            return;
        }
    }
    event->ignore();
    QListView::keyPressEvent(event);
}
