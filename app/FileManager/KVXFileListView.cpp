#include "FileManager/KVXFileListView.h"

#include <QImageReader>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "DbManager/DbManager.h"
#include "FileManager/LibraryMenu.h"
#include "FileManager/LibraryMessages.h"
#include "FileManager/LibraryTreeView.h"
#include "FolderFileListQt.h"
#include "LibraryCoreQt.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kListViewLog = "[APP] ";
constexpr int kListFavoritesTitle = 2104;
// A change walks up at most this many folders to the listed one.
constexpr int kMaxWalk = 256;

QString ListText(const std::string& text) {
    return LibraryCoreQt::fromUtf8(text);
}

QString WithoutLastChar(const QString& text) {
    return text.isEmpty() ? text : text.left(text.size() - 1);
}

QString BeforeLastSlash(const QString& text) {
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : text.left(slash);
}

bool IsFavoritesType(int type) {
    return type == 3 || type == 4 || type == 5;
}

// The picture in the painting surfaces' own format, converted pixel by pixel here: the list
// draws it at every paint without a conversion (which the image library would spread over its
// own threads for a picture this large).
QImage PaintReady(int id) {
    // Read as stored, without the conversions of the program's picture loader.
    LoadKavelPictures();
    QImageReader reader(QStringLiteral(":/kavel/PNG/%1.png").arg(id));
    QImage picture;
    if (!reader.read(&picture) || picture.isNull()) return QImage();
    QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
    const bool straight =
        picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_RGB32;
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (straight) {
            // Stored rows of plain ARGB pixels: read as they lie, not a pixel look-up each.
            const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x) row[x] = qPremultiply(in[x]);
        } else {
            for (int x = 0; x < picture.width(); ++x) row[x] = qPremultiply(picture.pixel(x, y));
        }
    }
    return out;
}

}  // namespace

CKVXFileListView::CKVXFileListView(QWidget* parent)
    : QWidget(parent), m_list(new CKVXListCtrl(this)) {
    ORVI_LOG(0, kListViewLog, "CKVXFileListView()");
    setObjectName(QStringLiteral("KVXFileListView59668"));
    m_list->setObjectName(QStringLiteral("KVXListCtrl660"));
    setFocusProxy(m_list);
    m_list->setGeometry(rect());
    // A rename that met a name in use starts again.
    m_list->SetRenameAgain([this] { SetNoteRename(); });
}

CKVXFileListView::~CKVXFileListView() {
    ORVI_LOG(0, kListViewLog, "~CKVXFileListView()");
}

void CKVXFileListView::paintEvent(QPaintEvent*) {
    // Decoded and converted once per process at the first paint of a view (a start that shows
    // no list decodes nothing); every view shares the picture's data.
    static const QImage background = PaintReady(kBackgroundPicture);
    if (background.isNull()) return;
    // The picture stretched over the view, drawn once per size and kept for every view of that
    // size: each paint (each scroll) then copies it instead of scaling it anew.
    static QImage stretched;
    if (stretched.size() != size()) {
        stretched = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        stretched.fill(Qt::transparent);
        QPainter scale(&stretched);
        scale.drawImage(stretched.rect(), background);
    }
    QPainter p(this);
    p.drawImage(0, 0, stretched);
}

void CKVXFileListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_list->setGeometry(0, 0, event->size().width(), event->size().height());
}

// ---- Listings -----------------------------------------------------------------------------------

void CKVXFileListView::ReceiveFileInfo(const QString& folder, int listType) {
    ORVI_LOG(0, kListViewLog, "ReceiveFileInfo()");
    if (!folder.isEmpty()) m_currentFolder = folder;
    m_list->SetListFolder(m_currentFolder);
    const int type = m_currentFolder == CKVXListCtrl::ScribletFolder() ? kListScriblet : listType;
    makeList(m_currentFolder, type);
    // The grid: no labels, each row its own tile, the list over the whole view with the focus.
    m_list->SetViewMode(0);
    m_list->setGeometry(rect());
    if (isVisible()) m_list->setFocus();
    m_title = IsFavoritesType(type) ? KavelString(kListFavoritesTitle) : m_currentFolder;
    SendToLibraryBar(LibraryMsg::kListFolderShown, reinterpret_cast<intptr_t>(&m_title), 0);
}

namespace {

using Rows = std::vector<std::unique_ptr<LibraryItemData>>;

// The grid's rows of a listing: the Scriblet folder's row first in the data folder's listing,
// then the found records and the entries, in order.
Rows BuildRows(const QString& folder, int type, const std::vector<const FileRecord*>& found,
               const std::vector<FileListEntry>& entries) {
    const QString data = CKVXListCtrl::DataFolder();
    Rows rows;
    rows.reserve(found.size() + entries.size() + 1);
    auto add = [&rows](QString path, QString name, QString location, int pages, bool isFolder,
                       bool locked, bool favourite) {
        auto r = std::make_unique<LibraryItemData>();
        r->fullPath = std::move(path);
        r->name = std::move(name);
        r->folderPath = std::move(location);
        r->pageCount = pages;
        r->isFolder = isFolder ? 1 : 0;
        r->isLocked = locked ? 1 : 0;
        r->isFavorite = favourite ? 1 : 0;
        rows.push_back(std::move(r));
    };
    if (type == CKVXFileListView::kListFolder && folder == data)
        add(CKVXListCtrl::ScribletFolder(), QStringLiteral("Scriblet"), data, 0, true, false,
            false);
    // The rows of a folder share their FolderPath, and a path is mostly FolderPath and name:
    // each converted text is used again instead of converting the same bytes once more.
    std::string lastFolder;
    QString lastFolderText;
    auto addRecord = [&](const auto& record) {
        if (lastFolderText.isNull() || record.FolderPath != lastFolder) {
            lastFolder = record.FolderPath;
            lastFolderText = ListText(lastFolder);
        }
        const QString name = ListText(record.name);
        const QString path = LibraryCoreQt::fromUtf8Path(record.path, record.FolderPath,
                                                         lastFolderText, record.name, name);
        if (record.IsFolder == 1) {
            add(path, name, lastFolderText, 0, true, false, false);
            return;
        }
        // A note's shown name is its file name before the last "."; one without is not shown.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0) return;
        add(path, name.left(dot), lastFolderText, record.InnerNoteCount, false,
            record.IsLocked != 0, record.HasFavorites != 0);
    };
    for (const FileRecord* record : found)
        if (record != nullptr) addRecord(*record);
    for (const FileListEntry& entry : entries) addRecord(entry);
    return rows;
}

void ConstructList(FolderFileListQt& list, const QString& folder) {
    list.construct(folder);
    // The grid's rows hold these fields only: a folder of thousands of notes reads no more.
    list.setColumns({DbColumn::Path, DbColumn::Name, DbColumn::FolderPath, DbColumn::IsFolder,
                     DbColumn::InnerNoteCount, DbColumn::IsLocked, DbColumn::HasFavorites});
}

// A folder's whole listing as the grid's rows.
Rows FolderRows(const QString& folder, int type, int key, bool reverse) {
    FolderFileListQt list;
    ConstructList(list, folder);
    std::vector<FileListEntry> entries;
    list.listNoteEntries(entries, key, reverse);
    return BuildRows(folder, type, {}, entries);
}

}  // namespace

int CKVXFileListView::FirstRows() const {
    // The cells of the visible screen and of the next page down; at least a few screens'
    // worth of a small window. The list covers the view (its own geometry may not be set yet).
    const QSize size = this->size();
    const int columns = std::max(1, size.width() / CKVXListCtrl::kGridWidth);
    const int lines = std::max(1, size.height() / CKVXListCtrl::kGridHeight + 1);
    return std::max(kMinFirstRows, columns * lines * 2);
}

int CKVXFileListView::makeList(const QString& folder, int type) {
    m_list->ClearRows();
    const int key = static_cast<int>(SendMessageToMainFrame(UM_GET_SORT_TYPE, 0, 0));
    const int order = static_cast<int>(SendMessageToMainFrame(UM_GET_SORT_ORDER, 0, 0));
    m_listType = type;
    const bool reverse = order == 1;
    if (!IsFavoritesType(type) && type != kListScriblet) {
        // A folder's listing: its count and the rows of the first screens now, the rest after
        // the first paint (or when a command asks for them).
        FolderFileListQt list;
        ConstructList(list, folder);
        std::vector<FileListEntry> entries;
        int total = 0;
        list.listFirstNoteEntries(entries, key, reverse, FirstRows(), total);
        Rows first = BuildRows(folder, type, {}, entries);
        const bool scriblet = type == kListFolder && folder == CKVXListCtrl::DataFolder();
        const int count = total + (scriblet ? 1 : 0);
        m_list->listModel()->setPartialRows(count, std::move(first), [folder, type, key, reverse] {
            return FolderRows(folder, type, key, reverse);
        });
        if (!m_list->isVisible()) m_list->listModel()->fillLater();
        return m_list->listModel()->rowCount();
    }
    FolderFileListQt list;
    ConstructList(list, folder);
    std::vector<const FileRecord*> found;
    if (IsFavoritesType(type))
        list.listFavorites(found, key, reverse);
    else
        list.listScribletMemos(found, key, reverse);
    Rows rows = BuildRows(folder, type, found, {});
    const int count = static_cast<int>(rows.size());
    m_list->listModel()->setRows(std::move(rows));
    return count;
}

void CKVXFileListView::OnSortCommand(int id) {
    using namespace LibraryMenu;
    auto rebuild = [this] { makeList(m_currentFolder, m_listType); };
    switch (id) {
        case ID_SORT_DATE:
        case ID_SORT_NAME:
        case ID_SORT_SIZE:
            SendMessageToMainFrame(UM_SET_SORT_TYPE, id - ID_SORT_DATE, 0);
            rebuild();
            break;
        case ID_SORT_FAVORITES: {
            SendMessageToMainFrame(UM_SET_SORT_TYPE, 3, 0);
            FolderFileListQt favourites;
            favourites.construct(m_currentFolder);
            std::vector<const FileRecord*> found;
            favourites.listFavorites(found, 0, false);
            if (!found.empty()) rebuild();
            break;
        }
        case ID_SORT_ASCENDING:
        case ID_SORT_DESCENDING:
            SendMessageToMainFrame(UM_SET_SORT_ORDER, id == ID_SORT_ASCENDING ? 0 : 1, 0);
            rebuild();
            break;
        default:
            break;
    }
}

void CKVXFileListView::OnUmKvxfileviewEvent(int kind) {
    const QString data = CKVXListCtrl::DataFolder();
    switch (kind) {
        case 0:
            if (m_currentFolder == data) ReceiveFileInfo(m_currentFolder, kListFolder);
            break;
        case 1:
            ReceiveFileInfo(m_currentFolder, m_listType);
            break;
        case 2:
            ReceiveFileInfo(data, kListFolder);
            break;
        case 3:
            ReceiveFileInfo(data, kListFavorites);
            break;
        default:
            break;
    }
}

bool CKVXFileListView::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        if (message.message == LibraryMsg::kKvxFileViewEvent) {
            OnUmKvxfileviewEvent(static_cast<int>(message.wParam));
            message.result = 0;
            return true;
        }
    }
    return QWidget::event(event);
}

// ---- Rows ---------------------------------------------------------------------------------------

int CKVXFileListView::GetItemCount() const {
    return m_list->listModel()->rowCount();
}

QString CKVXFileListView::GetFirstSelectedPath() const {
    const std::vector<int> rows = m_list->SelectedRows();
    return rows.empty() ? QString() : m_list->getItemFullPath(rows.front());
}

QStringList CKVXFileListView::GetAllCopyList() const {
    return m_list->GetAllCopyList();
}

QString CKVXFileListView::GetItemPath(int row) const {
    return m_list->getItemFullPath(row);
}

bool CKVXFileListView::selectItemByPath(const QString& path) {
    int match = -1;
    for (int row = 0; row < GetItemCount(); ++row)
        if (m_list->getItemFullPath(row) == path) match = row;
    m_list->deselectAll();
    if (match < 0) return false;
    m_list->SelectRow(match);
    m_list->scrollTo(m_list->listModel()->index(match), QAbstractItemView::EnsureVisible);
    setFocus();
    return true;
}

int CKVXFileListView::RowFor(const QString& path, int change) const {
    return change == 1 ? GetItemCount() : m_list->listModel()->findRow(path);
}

void CKVXFileListView::UpdateChangedItem(const QString& changedPath, int change) {
    ORVI_LOG(0, kListViewLog, "UpdateChangedItem()");
    QString path = changedPath;
    // The Scriblet folder's row stands for every memo: its tile is made again.
    if (path == CKVXListCtrl::ScribletFolder()) {
        const int row = m_list->listModel()->findRow(path);
        if (row >= 0) m_list->RefreshTile(row);
        return;
    }
    if (m_listType == 0 || m_listType == 1 || m_listType == 2) {
        // A change deep inside a listed folder refreshes that folder's row.
        for (int step = 0;; ++step) {
            if (step >= kMaxWalk) return;
            const QString parent = FileInfo::getFolderPath(path);
            if (!PathIsAtOrBelow(path, m_currentFolder) || parent.isEmpty()) return;
            if (parent == m_currentFolder) break;
            if (parent.size() >= path.size()) return;
            path = parent;
            change = 2;
        }
    }
    FileRecord record;
    if (!FileInfo::getFileRecord(path, record)) return;
    if (record.IsFolder == 1)
        updateFolderItem(path, change);
    else
        updateNoteItem(path, change);
}

void CKVXFileListView::updateNoteItem(const QString& path, int change) {
    FileRecord record;
    if (!FileInfo::getFileRecord(path, record)) return;
    const QString scriblet = CKVXListCtrl::ScribletFolder();
    const QString data = CKVXListCtrl::DataFolder();
    QString location = ListText(record.FolderPath);
    if (record.isScribletMemo != 0)
        location = scriblet + QLatin1Char('/');
    else if (m_listType == kListScriblet)
        location = data + QLatin1Char('/');
    const int row = RowFor(path, change);
    if (row < 0) return;
    const QString folder = WithoutLastChar(location);
    const QString parent = BeforeLastSlash(folder);
    const bool noLongerFavourite = m_listType == kListFavorites && record.HasFavorites == 0;
    if (folder != m_currentFolder || noLongerFavourite) {
        if (parent == m_currentFolder && !noLongerFavourite) {
            const int sub = m_list->listModel()->findRow(folder);
            if (sub >= 0) m_list->RefreshTile(sub);
        }
        return;
    }
    const QString name = ListText(record.name);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return;
    if (change == 1)
        m_list->listModel()->insertRowAt(row);
    else
        m_list->RefreshTile(row);
    m_list->setLibraryItem(row, path, name.left(dot), location, record.InnerNoteCount, false,
                           record.IsLocked != 0, record.HasFavorites != 0);
}

void CKVXFileListView::updateFolderItem(const QString& path, int change) {
    FileRecord record;
    if (!FileInfo::getFileRecord(path, record)) return;
    const int row = RowFor(path, change);
    if (row < 0) return;
    if (WithoutLastChar(ListText(record.FolderPath)) != m_currentFolder ||
        m_listType == kListFavorites)
        return;
    if (change == 1)
        m_list->listModel()->insertRowAt(row);
    else
        m_list->RefreshTile(row);
    m_list->setLibraryItem(row, path, ListText(record.name), ListText(record.FolderPath), 0, true,
                           false, false);
}
