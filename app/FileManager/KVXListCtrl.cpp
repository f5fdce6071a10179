/*
 * Shows a library folder's notes and folders as a grid of fixed-size tiles and turns clicks,
 * drags, drops and renames into messages for the main frame, the frame window and the library bar.
 * The model holds one record per row, and most handlers read paths and flags from it through the
 * small row getters. Painting drives tile creation: the delegate calls EnsureTile, which uses a
 * cached tile or asks the loader, and OnTileReady stores the answer. Selection changes funnel
 * through OnSelectionChanged, which m_bulkSelecting silences while code changes the selection
 * itself. Strings and lists travel in messages as raw pointers, many to locals, so a receiver must
 * not keep them.
 */
#include "FileManager/KVXListCtrl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "Common/CommonUtil.h"
#include "Common/FileExistDialog.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "DiskSteps/DiskSteps.h"
#include "FileInfo/FileInfo.h"
#include "FileManager/DrawCover.h"
#include "FileManager/DropTarget.h"
#include "FileManager/FolderMerge.h"
#include "FileManager/KVXFileManager.h"
#include "FileManager/LibraryMessages.h"
#include "FileManager/LibraryTreeView.h"
#include "FileManager/RenameDlg.h"
#include "orvi/ByteWriter.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kCtrlLog = "[APP] ";
// These numbers are compared with GetLibraryViewType and sent with kShowView, so they have to stay
// in step with the page numbering used there.
constexpr int kCtrlViewFolder = 6;
constexpr int kCtrlViewSearch = 10;
constexpr int kCtrlViewSearchTrash = 11;
constexpr int kCtrlViewScriblet = 13;
constexpr int kGridTileTop = 2;
const QColor kGridFocusFrame(47, 138, 214);
const QColor kGridFrame(153, 217, 234);
const QColor kGridPlaceholder(0xD8, 0xDD, 0xE2);

// The note shown by the pending page preview; one for every list, as only one click is pending.
QString& PreviewPath() {
    static QString path;
    return path;
}

// Wide strings in the archive form: FF FE FF, then the length, then UTF-16LE.
void WriteArchiveString(Orvi::ByteWriter& out, const QString& text) {
    out.u8(0xFF);
    out.u16(0xFFFE);
    const auto length = static_cast<uint32_t>(text.size());
    // The length picks the form: below 0xFF it is one byte, below 0xFFFE it is FF and 16 bits, and
    // above that FF, FFFF and 32 bits. A text of 300 units thus writes FF and 0x012C. Lengths
    // count UTF-16 units, so a character outside the basic plane counts as two.
    if (length < 0xFF) {
        out.u8(static_cast<uint8_t>(length));
    } else if (length < 0xFFFE) {
        out.u8(0xFF);
        out.u16(static_cast<uint16_t>(length));
    } else {
        // 0xFFFE itself also takes this long form, because the 16-bit value 0xFFFE already serves
        // as the marker at the start of the string.
        out.u8(0xFF);
        out.u16(0xFFFF);
        out.u32(length);
    }
    for (const QChar c : text) out.u16(c.unicode());
}

// The tile blended with a quarter of the highlight colour, over its own pixels only.
QImage BlendedTile(const QImage& tile, const QColor& highlight) {
    // The conversion gives a separate image to paint on, so the tile kept in the model stays
    // unblended for later paints.
    QImage out = tile.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // SourceAtop keeps the alpha of the tile, so transparent corners stay transparent instead of
    // filling with the tint.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    QColor tint = highlight;
    // 64 of 255 is about 25 percent opacity.
    tint.setAlpha(64);
    p.fillRect(out.rect(), tint);
    return out;
}

}  // namespace

// Paints a row: its tile at the top of its cell (a placeholder until the tile is made), the
// selection frame over a selected row, a quarter blend over the hot and the cut rows; no text.
class CKVXListCtrl::Delegate : public QStyledItemDelegate {
public:
    // The list is both the parent, which deletes the delegate, and the source of the hot row,
    // focus and palette read while painting.
    explicit Delegate(CKVXListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int row = index.row();
        if (option.rect.isEmpty()) return;
        // Asking for the tile here means only rows that really get painted cost any work. It has
        // to come before the model's tile is read, since a cached tile may be stored during this
        // call.
        m_list->EnsureTile(row);
        const CKVXListModel* model = m_list->listModel();
        // The tile is centred across the cell: a cell 20 pixels wider than the tile leaves 10 on
        // either side.
        const QPoint origin(option.rect.left() + (option.rect.width() - DrawCover::kTileWidth) / 2,
                            option.rect.top() + kGridTileTop);
        // A QRect built from two points includes its bottom right point, so one pixel is taken off
        // to make kFrameRight and kFrameBottom exclusive edges.
        const QRect frame(origin + QPoint(kFrameLeft, kFrameTop),
                          origin + QPoint(kFrameRight, kFrameBottom) - QPoint(1, 1));
        const QImage& tile = model->tile(row);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        painter->save();
        if (tile.isNull()) {
            // The placeholder stands for a tile still to come. A failed row gets none, so its cell
            // shows only the selection frame and the location, if they apply.
            if (model->tileState(row) != CKVXListModel::TileState::Failed)
                painter->fillRect(frame, kGridPlaceholder);
        } else if (!selected && (row == m_list->HotItem() || model->isCut(row))) {
            // A hot row is blended only while unselected, as the frame already marks a selected
            // one. A cut row is blended in both cases, so the cut mark survives selection.
            painter->drawImage(origin,
                               BlendedTile(tile, m_list->palette().color(QPalette::Highlight)));
        } else if (selected && model->isCut(row)) {
            painter->drawImage(origin,
                               BlendedTile(tile, m_list->palette().color(QPalette::Highlight)));
        } else {
            painter->drawImage(origin, tile);
        }
        if (selected) {
            // The frame colour tells whether the list has the keyboard focus. The mitre join keeps
            // the corners of the thick pen square.
            QPen pen(m_list->hasFocus() ? kGridFocusFrame : kGridFrame, kFramePen);
            pen.setJoinStyle(Qt::MiterJoin);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(frame);
        }
        if (m_list->ShowsLocations()) {
            const QString where = model->location(row);
            if (!where.isEmpty()) {
                // The nearest folders matter most: a long path gives up its start.
                const QRect box = LocationRect(option.rect);
                painter->setFont(m_list->font());
                painter->setPen(m_list->palette().color(QPalette::WindowText));
                const QString shown =
                    painter->fontMetrics().elidedText(where, Qt::ElideLeft, box.width());
                painter->drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shown);
            }
        }
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // The hint equals the grid size set in the constructor. The two must agree, or the tiles
        // would not fill their grid cells.
        return QSize(kGridWidth, kGridHeight);
    }

private:
    CKVXListCtrl* m_list;
};

// The model and loader are children of the list and die with it, while the drop target is held by
// a unique_ptr. The timers and the loader's signal are connected last, once the objects they reach
// exist.
CKVXListCtrl::CKVXListCtrl(QWidget* parent)
    : QListView(parent),
      m_model(new CKVXListModel(this)),
      m_tiles(new CTileLoader(this)),
      m_dropTarget(std::make_unique<CDropTarget>(CDropTarget::Owner::List)) {
    ORVI_LOG(0, kCtrlLog, "CKVXListCtrl()");
    // The drop target works with row numbers and learns the row under a point through this
    // callback; -1 means no tile is there.
    m_dropTarget->SetRowHitTest([this](const QPoint& at) {
        const QModelIndex hit = indexAt(at);
        return hit.isValid() ? hit.row() : -1;
    });
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    setViewMode(QListView::IconMode);
    setGridSize(QSize(kGridWidth, kGridHeight));
    // With uniform sizes the view measures one item instead of all of them, which suits the
    // constant sizeHint.
    setUniformItemSizes(true);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setFlow(QListView::LeftToRight);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    // A list of fixed tiles turns its viewport's drops off: the tiles take drops all the same.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    // Without tracking, move events would arrive only while a button is held, and the hot row
    // could not follow the pointer.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    // The view's picture shows through: nothing fills the list's background (without a style
    // sheet, whose style would be made for every list).
    viewport()->setAutoFillBackground(false);
    // Both timers fire once per start. OnPreviewTimer relies on this, as it starts the timer again
    // itself when it has to wait longer.
    m_previewTimer.setSingleShot(true);
    m_previewTimer.setInterval(kPreviewDelayMs);
    connect(&m_previewTimer, &QTimer::timeout, this, &CKVXListCtrl::OnPreviewTimer);
    m_pasteTimer.setSingleShot(true);
    m_pasteTimer.setInterval(kPasteDelayMs);
    connect(&m_pasteTimer, &QTimer::timeout, this, &CKVXListCtrl::OnPasteTimer);
    connect(m_tiles, &CTileLoader::tileReady, this, &CKVXListCtrl::OnTileReady);
}

CKVXListCtrl::~CKVXListCtrl() {
    ORVI_LOG(0, kCtrlLog, "~CKVXListCtrl()");
}

// The flag and the model's text function are switched together: the delegate asks the list whether
// to draw, then takes the text from the model. An empty function turns the texts off.
void CKVXListCtrl::ShowLocations(bool show) {
    m_showLocations = show;
    if (show)
        m_model->setLocationText(
            [](const LibraryItemData& item) { return LocationOf(item.folderPath); });
    else
        m_model->setLocationText({});
    viewport()->update();
}

// Turns a folder path into a readable place by replacing the root with its label. With the library
// at /data/Lib, the path /data/Lib/Work/A/ becomes Library/Work/A, and a folder outside both roots
// is returned as its plain path.
QString CKVXListCtrl::LocationOf(const QString& folderPath) {
    // Trailing slashes are removed from folder and roots alike so that they compare equal; a lone
    // slash is kept.
    const auto bare = [](QString path) {
        while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
        return path;
    };
    const QString folder = bare(folderPath);
    if (folder.isEmpty()) return {};
    // The recycle bin may lie inside the library folder: it is tried first.
    const std::pair<QString, QString> roots[] = {
        {bare(TrashFolder()), tr("Deleted Items")},
        {bare(DataFolder()), tr("Library")},
    };
    for (const auto& [root, label] : roots) {
        if (root.isEmpty()) continue;
        if (folder == root) return label;
        // The added slash stops /data/Lib2 from matching the root /data/Lib. Cutting at the root's
        // length keeps the slash that follows the label.
        if (folder.startsWith(root + QLatin1Char('/'))) return label + folder.mid(root.size());
    }
    return folder;
}

QRect CKVXListCtrl::LocationRect(const QRect& cell) {
    const int top = cell.top() + kGridTileTop + DrawCover::kTileHeight;
    // The text gets what the tile leaves free below it, 2 pixels in from each side. QRect::bottom
    // is the last row inside, hence the + 1. A cell 200 high at top 0 with a tile 150 high gives a
    // box from 152, 48 high; a cell shorter than its tile gives height 0.
    return QRect(cell.left() + 2, top, cell.width() - 4, std::max(0, cell.bottom() + 1 - top));
}

QString CKVXListCtrl::DataFolder() {
    return CLibraryTreeView::DataFolder();
}
QString CKVXListCtrl::ScribletFolder() {
    return CLibraryTreeView::ScribletFolder();
}
QString CKVXListCtrl::TrashFolder() {
    return CLibraryTreeView::TrashFolder();
}

// True only for entries strictly below the Scriblet folder. The folder itself is excluded, so
// callers that must treat it specially compare its path separately.
bool CKVXListCtrl::InScribletFolder(const QString& path) {
    const QString scriblet = ScribletFolder();
    return path != scriblet && PathIsAtOrBelow(path, scriblet);
}

// ---- Rows and records ---------------------------------------------------------------------------

void CKVXListCtrl::setLibraryItem(int row, const QString& fullPath, const QString& name,
                                  const QString& folderPath, int pageCount, bool isFolder,
                                  bool isLocked, bool isFavorite) {
    // The row's record is built afresh and handed over to the model, so a pointer got earlier from
    // record() should not be kept across this call.
    auto record = std::make_unique<LibraryItemData>();
    record->fullPath = fullPath;
    record->name = name;
    record->folderPath = folderPath;
    record->pageCount = pageCount;
    record->isFolder = isFolder ? 1 : 0;
    record->isLocked = isLocked ? 1 : 0;
    record->isFavorite = isFavorite ? 1 : 0;
    m_model->setRecord(row, std::move(record));
}

// A row without a record reads as an empty string here and in the next two getters, and as false
// in the two flag getters, so callers need no null test of their own.
QString CKVXListCtrl::getItemFullPath(int row) const {
    const LibraryItemData* r = m_model->record(row);
    return r ? r->fullPath : QString();
}
QString CKVXListCtrl::getItemName(int row) const {
    const LibraryItemData* r = m_model->record(row);
    return r ? r->name : QString();
}
QString CKVXListCtrl::getItemFolderPath(int row) const {
    const LibraryItemData* r = m_model->record(row);
    return r ? r->folderPath : QString();
}
bool CKVXListCtrl::isItemFolder(int row) const {
    const LibraryItemData* r = m_model->record(row);
    return r != nullptr && r->isFolder != 0;
}
bool CKVXListCtrl::isItemLocked(int row) const {
    const LibraryItemData* r = m_model->record(row);
    return r != nullptr && r->isLocked != 0;
}

bool CKVXListCtrl::deleteAllItemData() {
    m_model->freeRecords();
    return true;
}

void CKVXListCtrl::ClearRows() {
    // Pending work is cancelled and the serials forgotten before the rows go. A tile that still
    // arrives afterwards finds no serial in OnTileReady and is dropped. m_nextSerial is not reset
    // here, so an old serial cannot match a new request.
    m_tiles->CancelPending();
    m_tileSerial.clear();
    m_hotItem = m_previousHotItem = -1;
    m_model->freeRecords();
    m_model->clearRows();
}

// ---- Selection ----------------------------------------------------------------------------------

std::vector<int> CKVXListCtrl::SelectedRows() const {
    std::vector<int> rows;
    if (selectionModel() == nullptr) return rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    // Rows come back in ascending order without duplicates. Callers depend on that when they take
    // front() as the topmost selected row.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int CKVXListCtrl::SelectedCount() const {
    return static_cast<int>(SelectedRows().size());
}

QStringList CKVXListCtrl::CopyList(bool withMemos) {
    const QString scriblet = ScribletFolder();
    QStringList list;
    for (int row : SelectedRows()) {
        const QString path = getItemFullPath(row);
        // The Scriblet folder itself is never offered for copying, and its memos only when
        // withMemos is set.
        if (path == scriblet) continue;
        if (!withMemos && InScribletFolder(path)) continue;
        // Prepending reverses the order: selected rows 1, 4 and 7 give the paths of 7, 4 and 1.
        list.prepend(path);
    }
    return list;
}

const QStringList& CKVXListCtrl::GetCopyList() {
    ORVI_LOG(1, kCtrlLog, "GetCopyList()");
    // The list is kept in a member because a reference is returned. The next call of this method
    // or of GetAllCopyList overwrites it.
    m_copyList = CopyList(false);
    return m_copyList;
}

const QStringList& CKVXListCtrl::GetAllCopyList() {
    ORVI_LOG(1, kCtrlLog, "GetAllCopyList()");
    m_copyList = CopyList(true);
    return m_copyList;
}

// No selection means the listed folder, and one selected entry means its own path while it exists
// on disk. Several entries, or one that is gone, give an empty string, which callers must read as
// no target.
QString CKVXListCtrl::GetTargetPath() const {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return m_listFolder;
    if (rows.size() == 1) {
        const QString path = getItemFullPath(rows.front());
        if (!path.isEmpty() && QFileInfo::exists(path)) return path;
    }
    return QString();
}

void CKVXListCtrl::deselectAll() {
    if (selectionModel() == nullptr) return;
    // Clearing the selection calls selectionChanged at once, and the flag keeps OnSelectionChanged
    // from running. The frame's selected path and the status bar therefore keep their earlier
    // values.
    m_bulkSelecting = true;
    selectionModel()->clearSelection();
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_bulkSelecting = false;
}

// Tells whether a selection of two or more rows has a member without the flag: 1 tests the lock,
// any other value the favourite mark. Three rows with two locked notes give 2 < 3, so true.
bool CKVXListCtrl::selectionLacksFlag(int flag) const {
    const std::vector<int> rows = SelectedRows();
    if (rows.size() < 2) return false;
    size_t withFlag = 0;
    for (int row : rows) {
        const LibraryItemData* r = m_model->record(row);
        // Folders and rows without a record never count as flagged, so a selection that holds one
        // gives true.
        if (r == nullptr || r->isFolder) continue;
        if (flag == 1 ? r->isLocked != 0 : r->isFavorite != 0) ++withFlag;
    }
    return withFlag < rows.size();
}

void CKVXListCtrl::markSelectionCut() {
    // Earlier marks go first, so that afterwards exactly the selected rows are shown as cut.
    clearCutMarks();
    for (int row : SelectedRows()) m_model->setCut(row, true);
}

void CKVXListCtrl::clearCutMarks() {
    for (int row = 0; row < m_model->rowCount(); ++row) m_model->setCut(row, false);
}

void CKVXListCtrl::SelectRow(int row) {
    if (selectionModel() == nullptr) return;
    const QModelIndex at = m_model->index(row);
    if (!at.isValid()) return;
    // The row becomes both current and the sole selection. This does run OnSelectionChanged when
    // the selection changes, unlike the guarded changes elsewhere.
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
}

void CKVXListCtrl::Deselect(int row) {
    selectionModel()->select(m_model->index(row), QItemSelectionModel::Deselect);
    // The current index is separate from the selection, so it is cleared too when it points at the
    // row just removed. NoUpdate leaves the other selected rows alone.
    if (selectionModel()->currentIndex().row() == row)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

bool CKVXListCtrl::UserSelecting() const {
    // The user selects with the mouse, or with the keys while Ctrl or Shift is held.
    return m_pressing || m_keySelecting;
}

void CKVXListCtrl::selectionChanged(const QItemSelection& selected,
                                    const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    // The base class has to hear of each change to repaint the rows; only the list's own reaction
    // is skipped during a bulk change.
    if (!m_bulkSelecting) OnSelectionChanged();
}

void CKVXListCtrl::OnSelectionChanged() {
    ORVI_LOG(0, kCtrlLog, "OnLvnItemChanged()");
    std::vector<int> rows = SelectedRows();
    if (!rows.empty()) {
        // The message carries the address of a local string, valid only until the call returns.
        const QString first = getItemFullPath(rows.front());
        SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0, reinterpret_cast<intptr_t>(&first));
    }
    if (rows.empty()) {
        SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0,
                               reinterpret_cast<intptr_t>(&m_listFolder));
        // In the search view, a positive answer from the library bar leaves the status bar as it
        // is instead of resetting it to the listed folder.
        if (GetLibraryViewType() == kCtrlViewSearch &&
            SendToLibraryBar(LibraryMsg::kGetPasteReady, 0, 0) > 0)
            return;
        ShowStatusBarSummary(m_listFolder, 0, 0, 4);
        return;
    }
    // A single selected entry is accepted even if it is locked, open or the Scriblet folder. The
    // filter below is for multiple selections.
    if (rows.size() == 1) {
        const bool folder = isItemFolder(rows.front());
        ShowStatusBarSummary(QString(), folder ? 0 : 1, folder ? 1 : 0, 4);
        return;
    }
    // Only a multiple selection made by the user is filtered and counted. One made by code passes
    // through unchanged.
    if (!UserSelecting()) return;
    const bool keepLocked = GetLibraryViewType() == kCtrlViewSearchTrash;
    const QString scriblet = ScribletFolder();
    int notes = 0;
    int folders = 0;
    std::vector<int> drop;
    for (int row : rows) {
        const QString path = getItemFullPath(row);
        const bool folder = isItemFolder(row);
        // Locked entries, the Scriblet folder and open notes may not be part of a multiple
        // selection, except that the trash search view keeps locked ones. Of five rows with one
        // locked and one open, three stay and are counted.
        if ((isItemLocked(row) && !keepLocked) || path == scriblet ||
            (m_openNote && !path.isEmpty() && m_openNote(path))) {
            drop.push_back(row);
            continue;
        }
        ++(folder ? folders : notes);
    }
    if (!drop.empty()) {
        // Each Deselect comes back through selectionChanged, so without this flag
        // OnSelectionChanged would call itself for every dropped row.
        m_bulkSelecting = true;
        for (int row : drop) Deselect(row);
        m_bulkSelecting = false;
    }
    ShowStatusBarSummary(QString(), notes, folders, 4);
}

// ---- Mouse --------------------------------------------------------------------------------------

void CKVXListCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // Nothing is asked of a library whose data folder is gone.
        if (SendMessageToMainFrame(UM_CHECK_DATA_FOLDER, 0, 0) == 0) return;
        QListView::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    ORVI_LOG(0, kCtrlLog, "OnLButtonDown()");
    m_dragStarted = false;
    // The pop-up of the click before would come up over the neighbouring tiles and take the
    // click meant for one of them: a new press cancels it, and a press that extends the
    // selection or follows the last one within the double-click time starts none.
    m_previewTimer.stop();
    const bool extending =
        (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != Qt::NoModifier;
    const bool soonAfter =
        m_lastPress.isValid() && m_lastPress.elapsed() < QApplication::doubleClickInterval();
    // The time since the previous press is read before the clock restarts; the other way round,
    // every press would seem to follow at once.
    m_lastPress.start();
    const QModelIndex hit = indexAt(event->position().toPoint());
    // The base handler changes the selection during this call, and the flag lets UserSelecting
    // recognise that change as the user's.
    m_pressing = true;
    QListView::mousePressEvent(event);
    m_pressing = false;
    if (SendMessageToMainFrame(UM_CHECK_DATA_FOLDER, 0, 0) == 0) return;
    if (!hit.isValid() || hit.row() >= m_model->rowCount()) return;
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1) return;
    const int row = hit.row();
    // The path goes into the static string because the preview timer sends its address long after
    // this handler has returned.
    PreviewPath() = getItemFullPath(row);
    SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0,
                           reinterpret_cast<intptr_t>(&PreviewPath()));
    // The preview is only for a lone note in view mode 0, outside the trash and the Scriblet
    // folder, after a plain press that did not closely follow another.
    if (!isItemFolder(row) && m_viewMode == 0 && m_listFolder != TrashFolder() &&
        !InScribletFolder(PreviewPath()) && !m_dragStarted && !extending && !soonAfter) {
        const QRect cell = visualRect(hit);
        // The rectangle is kept in screen coordinates, so the receiver can place the pop-up
        // without knowing this viewport.
        m_previewItemRect = QRect(viewport()->mapToGlobal(cell.topLeft()), cell.size());
        m_previewTimer.start(kPreviewDelayMs);
    }
    m_dragStarted = false;
}

void CKVXListCtrl::OnPreviewTimer() {
    ORVI_LOG(0, kCtrlLog, "OnTimer()");
    // Ctrl or Shift held now: the user is about to extend the selection.
    if ((QGuiApplication::queryKeyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) !=
        Qt::NoModifier)
        return;
    // Within the double-click time a second click may still come, and the pop-up beside the
    // tile would take it: it waits for that time to pass.
    const int doubleClick = QApplication::doubleClickInterval();
    const qint64 since = m_lastPress.isValid() ? m_lastPress.elapsed() : doubleClick;
    if (since < doubleClick) {
        // With a double-click time of 400 ms and 250 ms gone, the timer runs another 151 ms. The
        // extra millisecond makes the next check land past the limit.
        m_previewTimer.start(static_cast<int>(doubleClick - since) + 1);
        return;
    }
    SendMessageToMainFrame(UM_SHOW_PAGE_PREVIEW, reinterpret_cast<intptr_t>(&PreviewPath()),
                           reinterpret_cast<intptr_t>(&m_previewItemRect));
}

// The base handler is not called, so opening is decided here alone. Nothing opens from the trash,
// and a folder is entered only when it is the sole selection.
void CKVXListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    ORVI_LOG(0, kCtrlLog, "OnNMDblclk()");
    m_previewTimer.stop();
    if (event->button() != Qt::LeftButton) return;
    if (m_listFolder == TrashFolder()) return;
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (!hit.isValid()) return;
    const int row = hit.row();
    const QString path = getItemFullPath(row);
    if (isItemFolder(row)) {
        if (SelectedCount() != 1) return;
        EnterFolder(path);
        return;
    }
    SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0, reinterpret_cast<intptr_t>(&path));
    if (InScribletFolder(path)) m_hotItem = -1;
    RequestOpenNote(path, 0, 0, 0, 0);
}

// Enters a folder as the user asked: the Scriblet folder switches the pane to its page, any other
// is listed by the note list view on the folder page; both empty the search box.
void CKVXListCtrl::EnterFolder(const QString& path) {
    if (path == ScribletFolder()) {
        SendToLibraryBar(LibraryMsg::kShowView, kCtrlViewScriblet, 0);
        SendToLibraryBar(LibraryMsg::kClearSearch, 0, 0);
        return;
    }
    QWidget* view = GetKvxFileListView(kCtrlViewFolder);
    auto* list = dynamic_cast<ICKVXFileListView*>(view);
    // If the folder page's view does not offer the list interface, nothing happens at all: neither
    // the page nor the search box changes.
    if (list == nullptr) return;
    list->ReceiveFileInfo(path, 1);
    SendToLibraryBar(LibraryMsg::kShowView, kCtrlViewFolder, 0);
    SendToLibraryBar(LibraryMsg::kClearSearch, 0, 0);
}

void CKVXListCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex hit = indexAt(event->position().toPoint());
    const int row = hit.isValid() ? hit.row() : -1;
    // The viewport is repainted only when the pointer reaches another row, not on each move. Code
    // elsewhere may clear m_hotItem alone; the blend then stays off until the pointer changes
    // rows, as m_previousHotItem still holds this one.
    if (row != m_previousHotItem) {
        m_hotItem = row;
        viewport()->update();
        m_previousHotItem = row;
    }
    QListView::mouseMoveEvent(event);
}

void CKVXListCtrl::leaveEvent(QEvent* event) {
    if (m_hotItem != -1) {
        m_hotItem = m_previousHotItem = -1;
        viewport()->update();
    }
    QListView::leaveEvent(event);
}

void CKVXListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    const std::vector<int> rows = SelectedRows();
    // Only a note's path is announced before the menu, judged by the topmost selected row; a
    // folder there sends nothing.
    if (!rows.empty() && !isItemFolder(rows.front())) {
        const QString path = getItemFullPath(rows.front());
        SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0, reinterpret_cast<intptr_t>(&path));
    }
    // The host view shows the menu of the selection.
    event->ignore();
}

// ---- Drag and drop ------------------------------------------------------------------------------

QByteArray CKVXListCtrl::BuildDragPayload(int selectedCount, const QStringList& paths) {
    std::vector<uint8_t> bytes;
    Orvi::ByteWriter out(bytes);
    // The count comes first and tells the reader how many strings follow, so it must equal the
    // number of paths. One path of 4 characters takes 4 + 3 + 1 + 8 = 16 bytes.
    out.i32(selectedCount);
    for (const QString& path : paths) WriteArchiveString(out, path);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// Fills two different lists: the payload has folders and notes in row order, while notes has no
// folders and runs in reverse. Each out pointer may be null. False means there is nothing to drag,
// either because the trash is listed or because only the Scriblet folder's row is selected.
bool CKVXListCtrl::PrepareDrag(QByteArray* payload, QStringList* notes, bool* scribletOnly) {
    const std::vector<int> rows = SelectedRows();
    const QString scriblet = ScribletFolder();
    QStringList written;
    int memos = 0;
    for (int row : rows) {
        const QString path = getItemFullPath(row);
        if (path == scriblet) continue;
        written << path;
        if (InScribletFolder(path)) ++memos;
    }
    if (m_listFolder == TrashFolder() || written.isEmpty()) return false;
    // The count is that of the paths written (the Scriblet folder's row is not one of them).
    if (payload) *payload = BuildDragPayload(static_cast<int>(written.size()), written);
    // True only if all the written paths are memos; one ordinary note or folder among them makes
    // it false.
    if (scribletOnly) *scribletOnly = memos == written.size();
    QStringList dragged;
    for (int row : rows) {
        if (isItemFolder(row)) continue;
        const QString path = getItemFullPath(row);
        dragged.prepend(path);
        if (IsScribletNote(path)) m_hotItem = -1;
    }
    if (notes) *notes = dragged;
    return true;
}

void CKVXListCtrl::startDrag(Qt::DropActions) {
    ORVI_LOG(0, kCtrlLog, "OnLvnBegindrag()");
    m_dragStarted = true;
    m_previewTimer.stop();
    QByteArray payload;
    QStringList notes;
    bool scribletOnly = false;
    if (!PrepareDrag(&payload, &notes, &scribletOnly)) return;
    // The drop target is told about the drag before exec, because exec runs its own event loop and
    // a drop on this same list is handled before it returns.
    m_dropTarget->SetCtrPath(m_listFolder);
    m_dropTarget->SetScribletOnly(scribletOnly);
    SendMessageToMainFrame(UM_SET_DRAGGED_PATHS, 0, reinterpret_cast<intptr_t>(&notes));
    // QDrag takes ownership of the mime data, and Qt deletes the drag object itself once the drag
    // is over.
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kDragFormat), payload);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // The result is not used, so no rows are removed here when the drag ends as a move. The local
    // notes list stays alive throughout, as exec blocks.
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

QStringList CKVXListCtrl::DroppedFiles(const QList<QUrl>& urls) {
    QStringList files;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        // Folders, links to folders and names that are gone are left out; a name that is no
        // UTF-8 text stays, for the import to say that it cannot be handled.
        if (IsUnhandledFileName(path)) {
            files << path;
            continue;
        }
        if (path.isEmpty() || !info.exists() || info.isDir()) continue;
        files << path;
    }
    return files;
}

bool CKVXListCtrl::ImportDroppedFiles(const QList<QUrl>& urls) {
    ORVI_LOG(0, kCtrlLog, "OnDropFiles()");
    const int type = GetLibraryViewType();
    if (type != kCtrlViewFolder && type != kCtrlViewScriblet) return false;
    // Here the receiver writes into the string whose address it gets; it stays empty if no folder
    // was recorded.
    QString folder;
    SendMessageToMainFrame(UM_GET_DROP_TARGET_PATH, 0, reinterpret_cast<intptr_t>(&folder));
    // The folder under the drop, as the drop target recorded it; over a note's tile, over no
    // tile or in the Scriblet view the listed folder takes the files.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = m_listFolder;
    QStringList files = DroppedFiles(urls);
    SendMessageToFrameWindow(LibraryMsg::kImportExportKey, LibraryMsg::kImportDroppedFiles,
                             reinterpret_cast<intptr_t>(&folder),
                             reinterpret_cast<intptr_t>(&files));
    return true;
}

void CKVXListCtrl::dragEnterEvent(QDragEnterEvent* event) {
    // Entry is accepted by format alone, since Qt sends no move events for a refused entry.
    // Whether a given spot takes the drop is decided on each move.
    const QMimeData* data = event->mimeData();
    if (data->hasUrls() || data->hasFormat(QLatin1String(CDropTarget::kFormat)))
        event->acceptProposedAction();
    else
        event->ignore();
}

Qt::DropAction CKVXListCtrl::DragOver(const QMimeData* data, const QObject* source,
                                      const QPoint& at, Qt::KeyboardModifiers keys) {
    // The drop target answers the library's own drags, and remembers the folder under files
    // dragged in from elsewhere.
    const Qt::DropAction action = m_dropTarget->OnDragOver(data, source, at, keys);
    // Qt gives a null source for a drag from another application. Such data is not treated as the
    // library's own even if it has the format, and is accepted only for its URLs.
    if (data->hasFormat(QLatin1String(CDropTarget::kFormat)) && source != nullptr) return action;
    return data->hasUrls() ? Qt::CopyAction : Qt::IgnoreAction;
}

bool CKVXListCtrl::Drop(const QMimeData* data, const QObject* source, const QPoint& at) {
    if (data->hasFormat(QLatin1String(CDropTarget::kFormat)) && source != nullptr) {
        ORVI_LOG(0, kCtrlLog, "OnDrop()");
        return m_dropTarget->OnDrop(data, source, at);
    }
    if (!data->hasUrls()) return false;
    ImportDroppedFiles(data->urls());
    return true;
}

void CKVXListCtrl::dragMoveEvent(QDragMoveEvent* event) {
    const Qt::DropAction action = DragOver(event->mimeData(), event->source(),
                                           event->position().toPoint(), event->modifiers());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    if (event->mimeData()->hasFormat(QLatin1String(CDropTarget::kFormat)))
        event->setDropAction(action);
    else
        event->setDropAction(event->proposedAction());
    event->accept();
}

void CKVXListCtrl::dropEvent(QDropEvent* event) {
    // The same test as in Drop, repeated here because the action reported back to the drag source
    // depends on it.
    const bool own = event->mimeData()->hasFormat(QLatin1String(CDropTarget::kFormat)) &&
                     event->source() != nullptr;
    if (!Drop(event->mimeData(), event->source(), event->position().toPoint())) {
        event->ignore();
        return;
    }
    if (own)
        event->setDropAction(m_dropTarget->IsCopy() ? Qt::CopyAction : Qt::MoveAction);
    else
        event->setDropAction(event->proposedAction());
    event->accept();
}

// ---- Tiles --------------------------------------------------------------------------------------

void CKVXListCtrl::EnsureTile(int row) {
    // Painting calls this again and again, and only the state None starts work. From there a row
    // goes to Ready or Failed directly, or to Pending until OnTileReady settles it.
    if (m_model->tileState(row) != CKVXListModel::TileState::None) return;
    const LibraryItemData* r = m_model->record(row);
    if (r == nullptr) {
        m_model->setTile(row, QImage(), CKVXListModel::TileState::Failed);
        return;
    }
    const QString path = r->fullPath;
    const QString name = r->name;
    const bool folder = r->isFolder != 0;
    // The Scriblet folder's tile asks the frame for the sort, and an open memo's the open
    // document: both are made here.
    const bool memo = !folder && InScribletFolder(path);
    if (folder && path == ScribletFolder()) {
        const QImage tile = DrawCover::getScribletFolderImage(path, name);
        m_model->setTile(
            row, tile,
            tile.isNull() ? CKVXListModel::TileState::Failed : CKVXListModel::TileState::Ready);
        return;
    }
    if (memo && m_openNote && m_openNote(path)) {
        const QImage tile = DrawCover::getNoteThumbnailImage(path, name);
        m_model->setTile(
            row, tile,
            tile.isNull() ? CKVXListModel::TileState::Failed : CKVXListModel::TileState::Ready);
        return;
    }
    QImage cached;
    // The modification time is part of the lookup, so a note saved since its tile was made does
    // not get the old picture.
    if (m_tiles->Cached(path, CTileLoader::ModificationTime(path), &cached)) {
        m_model->setTile(row, cached, CKVXListModel::TileState::Ready);
        return;
    }
    // The serial and the Pending state are in place before the request goes out, as OnTileReady
    // accepts a tile only if both match. If rows 2 and 9 show one path and get serials 5 and 6, an
    // answer with 5 is ignored and the one with 6 fills both rows.
    const int serial = ++m_nextSerial;
    m_tileSerial.insert(path, serial);
    m_model->setTile(row, QImage(), CKVXListModel::TileState::Pending);
    m_tiles->RequestTile({path, name,
                          folder ? CTileLoader::kFolder
                          : memo ? CTileLoader::kMemo
                                 : CTileLoader::kNote,
                          serial});
}

void CKVXListCtrl::RefreshTile(int row) {
    const QString path = getItemFullPath(row);
    if (!path.isEmpty()) {
        m_tiles->Invalidate(path);
        // Forgetting the serial makes the answer to a request still running count as stale, so an
        // old picture cannot arrive after the refresh.
        m_tileSerial.remove(path);
    }
    m_model->dropTile(row);
}

void CKVXListCtrl::OnTileReady(const QString& path, qint64, const QImage& tile, int serial) {
    const auto it = m_tileSerial.constFind(path);
    if (it == m_tileSerial.constEnd() || it.value() != serial) return;
    m_tileSerial.erase(it);
    // Rows are looked up by path, not remembered from the request, because the list may have been
    // sorted or refilled meanwhile. Rows no longer pending keep what they have.
    for (int row : m_model->rowsOf(path)) {
        if (m_model->tileState(row) != CKVXListModel::TileState::Pending) continue;
        m_model->setTile(
            row, tile,
            tile.isNull() ? CKVXListModel::TileState::Failed : CKVXListModel::TileState::Ready);
    }
}

// ---- Rename -------------------------------------------------------------------------------------

namespace {

void ShowRenameBox(QWidget* owner, const QString& text) {
    COneButtonDialog box(owner);
    box.SetTitle(QStringLiteral("Kavel"));
    box.SetMessage(text);
    // The button falls back to a translated OK when the string table gives an empty text.
    box.m_strButtonText = KavelString(59441).isEmpty() ? QObject::tr("OK") : KavelString(59441);
    box.DoModal();
}

}  // namespace

bool CKVXListCtrl::containsInvalidFileNameChar(const QString& name) {
    return CRenameDlg::HasRefusedChar(name);
}

// Returns the row if it may be renamed and -1 otherwise. Entries in the trash, the Scriblet folder
// with its contents, and open notes are refused. m_renameIndex changes only on success.
int CKVXListCtrl::prepareRename(int row) {
    ORVI_LOG(0, kCtrlLog, "prepareRename()");
    const LibraryItemData* r = m_model->record(row);
    if (r == nullptr) return -1;
    scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
    const QString path = r->fullPath;
    if (path.isEmpty() || FileInfo::isInTrash(path.toStdString())) return -1;
    if (path == ScribletFolder() || InScribletFolder(path)) return -1;
    if (!r->isFolder && m_openNote && m_openNote(path)) return -1;
    m_renameIndex = row;
    return row;
}

void CKVXListCtrl::renameWithDialog(int row, int maxLength) {
    ORVI_LOG(0, kCtrlLog, "renameWithDialog()");
    const LibraryItemData* r = m_model->record(row);
    if (r == nullptr || maxLength <= 0) return;
    CRenameDlg dialog(window());
    dialog.m_strName = r->name;
    dialog.m_nMaxLength = maxLength;
    if (dialog.DoModal() != IDOK) return;
    // Only the row number is used after the modal dialog, and renameItem fetches the record again,
    // since the one read above may be gone by then.
    renameItem(row, dialog.GetName());
}

void CKVXListCtrl::renameItem(int row, const QString& newName) {
    ORVI_LOG(0, kCtrlLog, "renameItem()");
    if (newName.isEmpty() || row < 0) return;
    const LibraryItemData* r = m_model->record(row);
    if (r == nullptr) return;
    const bool folder = r->isFolder != 0;
    // The values are copied because the rename refreshes the list and may free the record, while
    // the message still points at these strings.
    const QString oldPath = r->fullPath;
    const QString oldName = r->name;
    const QString location = r->folderPath;
    QString name = newName;
    // Notes lose leading spaces only, folders lose spaces and dots at both ends. The folder name "
    // .Plans. " becomes "Plans", whereas a note called ".a" keeps its dot.
    auto cleanable = [folder](QChar c) {
        return c == QLatin1Char(' ') || (folder && c == QLatin1Char('.'));
    };
    while (!name.isEmpty() && cleanable(name.front())) name.remove(0, 1);
    if (folder)
        while (!name.isEmpty() && cleanable(name.back())) name.chop(1);
    if (name.isEmpty()) {
        ShowRenameBox(window(), tr("The folder name you specified is not valid."));
        return;
    }
    if (name == oldName) return;
    if (containsInvalidFileNameChar(name)) return;
    // Trailing spaces of a note's name go only here, after the comparison with the old name.
    // Renaming "Plan" to "Plan " therefore gets past that test and ends at the path comparison
    // below.
    name = name.trimmed();
    if (name.isEmpty()) return;
    // The folder path is joined without a separator, so it must end in a slash: /lib/Work/ and
    // Plan give /lib/Work/Plan.kvx for a note and /lib/Work/Plan for a folder.
    const QString newPath = location + name + (folder ? QString() : QStringLiteral(".kvx"));
    if (newPath == oldPath) return;
    // A name that differs only in letter case is another entry on this system: the same test.
    if (!FileOps::entryExists(newPath.toStdString())) {
        SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, UM_FM_RENAME,
                                 reinterpret_cast<intptr_t>(&oldPath),
                                 reinterpret_cast<intptr_t>(&newPath));
        // The library bar is told after the rename, and the row is searched after that, because
        // the refresh can move the entry. If the new path is not listed, the old row number is
        // selected while it still exists.
        SendToLibraryBar(LibraryMsg::kFileChanged, 0, 0);
        int at = m_model->findRow(newPath);
        if (at < 0) at = row < m_model->rowCount() ? row : -1;
        if (at >= 0) SelectRow(at);
        setFocus();
        return;
    }
    // The retry waits for the event loop, so this call has returned before the rename starts over.
    // The callback is tested again when the timer fires, as it may have been cleared, and using
    // the list as context drops the timer if the list is destroyed.
    auto again = [this] {
        if (m_renameAgain)
            QTimer::singleShot(0, this, [this] {
                if (m_renameAgain) m_renameAgain();
            });
    };
    if (folder) {
        FileExistDialog prompt(window());
        prompt.m_strPath = name;
        prompt.m_nMessageKind = 2;
        prompt.m_bSingleItem = true;
        prompt.m_bNoNotify = true;
        // An existing folder can be merged into after confirmation; any other answer offers the
        // rename again. A note never replaces an existing one: it only gets the message and
        // another try.
        if (prompt.DoModal() == IDOK) {
            mergeFolderInto(oldPath, newPath);
            return;
        }
        again();
        return;
    }
    ShowRenameBox(window(), tr("File name already in use."));
    again();
}
