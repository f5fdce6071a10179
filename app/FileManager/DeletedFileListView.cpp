#include "FileManager/DeletedFileListView.h"

#include <sys/stat.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QResizeEvent>
#include <memory>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "FileInfo/FileInfo.h"
#include "FileManager/DrawCover.h"
#include "FileManager/KVXListCtrl.h"
#include "FileManager/KVXListModel.h"
#include "FileManager/LibraryItemData.h"
#include "FolderFileListQt.h"
#include "LibraryCoreQt.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kBinViewLog = "[APP] ";
constexpr int kFileManagerKey = 15;
constexpr int kEmptyMessage = 1159;
constexpr int kRestoreMessage = 1160;
constexpr int kUpdateQuickBar = 1408;
constexpr int kSummaryNothing = 4;

QString BinText(const std::string& text) {
    return LibraryCoreQt::fromUtf8(text);
}

bool EntryExists(const QString& path, bool* folder) {
    struct stat st {};
    const QByteArray local = path.toUtf8();
    if (path.isEmpty() || ::lstat(local.constData(), &st) != 0) return false;
    *folder = S_ISDIR(st.st_mode);
    return true;
}

}  // namespace

CDeletedFileListView::CDeletedFileListView(QWidget* parent)
    : QWidget(parent), m_list(new CKVXListCtrl(this)) {
    ORVI_LOG(0, kBinViewLog, "CDeletedFileListView()");
    setObjectName(QStringLiteral("DeletedFileListView"));
    m_list->setObjectName(QStringLiteral("KVXListCtrl660"));
    m_list->SetListFolder(CKVXListCtrl::TrashFolder());
    m_list->SetViewMode(0);
    setFocusProxy(m_list);
    m_list->setGeometry(rect());
}

CDeletedFileListView::~CDeletedFileListView() {
    ORVI_LOG(0, kBinViewLog, "~CDeletedFileListView()");
}

void CDeletedFileListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_list->setGeometry(0, 0, event->size().width(), event->size().height());
}

void CDeletedFileListView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    m_list->setFocus();
}

bool CDeletedFileListView::IsScribletEntry(int row) const {
    DeletedFileRecord record;
    const QString path = m_list->getItemFullPath(row);
    return m_list->isItemFolder(row) &&
           FileInfo::getDeletedFileRecord(path.toStdString(), record) &&
           BinText(record.originPath) == CKVXListCtrl::ScribletFolder();
}

void CDeletedFileListView::RedrawList() {
    ORVI_LOG(0, kBinViewLog, "RedrawList()");
    const QString bin = CKVXListCtrl::TrashFolder();
    m_list->SetListFolder(bin);
    m_list->ClearRows();
    FolderFileListQt list;
    list.construct(bin);
    const int key = static_cast<int>(SendMessageToMainFrame(UM_GET_SORT_TYPE, 0, 0));
    const int order = static_cast<int>(SendMessageToMainFrame(UM_GET_SORT_ORDER, 0, 0));
    std::vector<const FileRecord*> found;
    list.listTrash(found, key, order == 1);
    if (found.empty()) ShowStatusBarSummary(QString(), 0, 0, kSummaryNothing);
    std::vector<std::unique_ptr<LibraryItemData>> rows;
    std::vector<bool> scriblet;
    for (const FileRecord* record : found) {
        if (record == nullptr) continue;
        const QString path = BinText(record->path);
        bool folder = false;
        // An entry removed from the bin by other means is left out.
        if (!EntryExists(path, &folder)) continue;
        auto r = std::make_unique<LibraryItemData>();
        r->fullPath = path;
        r->folderPath = BinText(record->FolderPath);
        QString name = BinText(record->name);
        if (!folder) {
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0) name = name.left(dot);
        }
        r->name = name;
        r->isFolder = folder ? 1 : 0;
        rows.push_back(std::move(r));
    }
    m_list->listModel()->setRows(std::move(rows));
    // Folder tiles are drawn as deleted here; the notes' covers come from the list's loader.
    CKVXListModel* model = m_list->listModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        const LibraryItemData* r = model->record(row);
        if (r == nullptr) continue;
        QImage tile;
        if (r->isFolder && IsScribletEntry(row))
            tile = DrawCover::getScribletFolderImage(r->fullPath, r->name);
        else if (r->isFolder)
            tile = DrawCover::getFolderImage(r->fullPath, r->name, true);
        else if (FileInfo::isScribletMemo(r->fullPath.toStdString()))
            tile = DrawCover::getNoteThumbnailImage(r->fullPath, r->name);
        else
            continue;
        model->setTile(
            row, tile,
            tile.isNull() ? CKVXListModel::TileState::Failed : CKVXListModel::TileState::Ready);
    }
    m_list->SetViewMode(0);
    m_list->setGeometry(rect());
    if (isVisible()) m_list->setFocus();
    ORVI_LOG(0, kBinViewLog, "checkNaviButton()");
}

QString CDeletedFileListView::getSelectedItemFullPath() const {
    const std::vector<int> rows = m_list->SelectedRows();
    return rows.empty() ? QString() : m_list->getItemFullPath(rows.front());
}

bool CDeletedFileListView::selectItemByPath(const QString& path) {
    const int row = m_list->listModel()->findRow(path);
    if (row < 0) return false;
    m_list->SelectRow(row);
    return true;
}

int CDeletedFileListView::GetSelectedCount() const {
    return m_list->SelectedCount();
}

int CDeletedFileListView::GetItemCount() const {
    return m_list->listModel()->rowCount();
}

void CDeletedFileListView::SelectAll() {
    m_list->selectAll();
}

void CDeletedFileListView::DeselectAll() {
    m_list->deselectAll();
}

QStringList CDeletedFileListView::RequestList() const {
    QStringList paths;
    for (int row : m_list->SelectedRows())
        if (!IsScribletEntry(row)) paths << m_list->getItemFullPath(row);
    return paths;
}

void CDeletedFileListView::OnCommand(int id) {
    if (id != ID_DELETE_EMPTY && id != ID_DELETE_RESTORE) return;
    const QStringList paths = RequestList();
    SendMessageToFrameWindow(kFileManagerKey,
                             id == ID_DELETE_EMPTY ? kEmptyMessage : kRestoreMessage, 0,
                             reinterpret_cast<intptr_t>(&paths));
    RedrawList();
}

void CDeletedFileListView::contextMenuEvent(QContextMenuEvent* event) {
    ORVI_LOG(0, kBinViewLog, "OnContextMenu()");
    event->accept();
    const std::vector<int> rows = m_list->SelectedRows();
    if (rows.empty()) return;
    QPoint point = event->pos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex first = m_list->listModel()->index(rows.front(), 0);
        m_list->scrollTo(first, QAbstractItemView::EnsureVisible);
        point = m_list->mapTo(this, m_list->visualRect(first).topLeft()) +
                QPoint(kMenuOffsetX, kMenuOffsetY);
    }
    QMenu menu(this);
    QAction* empty = menu.addAction(QCoreApplication::translate("Kavel", "Empty"));
    QAction* restore = menu.addAction(QCoreApplication::translate("Kavel", "Restore"));
    empty->setData(ID_DELETE_EMPTY);
    restore->setData(ID_DELETE_RESTORE);
    const QPoint global = mapToGlobal(point);
    SendToLibraryBar(kUpdateQuickBar, 0, 0);
    QAction* chosen = m_menuRunner ? m_menuRunner(menu, global) : menu.exec(global);
    if (chosen) OnCommand(chosen->data().toInt());
}
