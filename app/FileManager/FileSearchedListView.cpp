#include "FileManager/FileSearchedListView.h"

#include <QFocusEvent>
#include <QImage>
#include <QResizeEvent>
#include <memory>
#include <string>
#include <vector>

#include "FileManager/DrawCover.h"
#include "FileManager/KVXListCtrl.h"
#include "FileManager/KVXListModel.h"
#include "FileManager/LibraryItemData.h"
#include "FileSearch/FileSearch.h"
#include "LibraryCoreQt.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kResultsLog = "[APP] ";
constexpr int kFolderHit = 0;

// The path up to, not including, its last separator.
QString ParentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// The library's conversion of a database text; plain ASCII, the usual case, converts as it is.
// Text of ASCII characters other than NUL: each byte is its own character.
bool IsPlainAscii(const std::string& text) {
    for (const char c : text)
        if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

QString TextOf(const std::string& text) {
    if (!IsPlainAscii(text)) return LibraryCoreQt::fromUtf8(text);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString WithoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}
}  // namespace

CFileSearchedListView::CFileSearchedListView(QWidget* parent) : QWidget(parent) {
    ORVI_LOG(0, kResultsLog, "CFileSearchedListView()");
    setObjectName(QStringLiteral("FileSearchedListView"));
    m_pList = new CKVXListCtrl(this);
    m_pList->SetViewMode(0);
    m_pList->setGeometry(rect());
    m_pList->show();
    setFocusProxy(m_pList);
}

CFileSearchedListView::~CFileSearchedListView() {
    ORVI_LOG(0, kResultsLog, "~CFileSearchedListView()");
}

void CFileSearchedListView::ReceiveFileInfo(ControlCore::FileSearch* search, int flag) {
    ORVI_LOG(0, kResultsLog, "ReceiveFileInfo()");
    if (search == nullptr || flag == -1) return;
    std::string scope;
    bool favoritesOnly = false;
    search->getSearchFolder(scope, favoritesOnly);
    m_binSearch = !scope.empty() && WithoutTrailingSlash(LibraryCoreQt::fromUtf8(scope)) ==
                                        WithoutTrailingSlash(CKVXListCtrl::TrashFolder());
    std::vector<std::unique_ptr<LibraryItemData>> rows;
    const auto& results = search->results();
    rows.reserve(results.size());
    // Hits of one folder mostly follow each other: its text is converted once.
    std::string lastFolder;
    QString lastFolderText;
    // The rows' paths differ when the results' paths do and each path's text is its bytes (an
    // ASCII path): the model then need not compare them.
    bool distinctPaths = search->distinctPathCount() == results.size();
    for (const auto& result : results) {
        if (result == nullptr) continue;
        const FileRecord& record = result->record;
        auto row = std::make_unique<LibraryItemData>();
        if (lastFolderText.isNull() || record.FolderPath != lastFolder) {
            lastFolder = record.FolderPath;
            lastFolderText = TextOf(record.FolderPath);
        }
        QString name = TextOf(record.name);
        row->fullPath = LibraryCoreQt::fromUtf8Path(record.path, record.FolderPath, lastFolderText,
                                                    record.name, name);
        distinctPaths = distinctPaths && IsPlainAscii(record.path);
        row->folderPath = lastFolderText;
        if (result->kind == kFolderHit) {
            row->name = std::move(name);
            row->isFolder = 1;
        } else {
            // The name's own text cut in place: no copy of it.
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0) name.truncate(dot);
            row->name = std::move(name);
            row->pageCount = record.InnerNoteCount;
            row->isLocked = record.IsLocked != 0 ? 1 : 0;
            row->isFavorite = record.HasFavorites != 0 ? 1 : 0;
        }
        rows.push_back(std::move(row));
    }
    // The folder of the row added last.
    if (!rows.empty()) m_strFolder = ParentOf(rows.back()->fullPath);
    m_pList->SetListFolder(m_strFolder);
    m_pList->listModel()->setRows(std::move(rows), distinctPaths);
    // Folders found in the recycle bin are drawn as deleted ones; the list control's own tiles
    // are those of live folders.
    if (!m_binSearch) return;
    CKVXListModel* model = m_pList->listModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        const LibraryItemData* r = model->record(row);
        if (r == nullptr || !r->isFolder) continue;
        const QImage tile = DrawCover::getFolderImage(r->fullPath, r->name, true);
        model->setTile(
            row, tile,
            tile.isNull() ? CKVXListModel::TileState::Failed : CKVXListModel::TileState::Ready);
    }
}

QString CFileSearchedListView::getSelectedItemFullPath() const {
    const std::vector<int> rows = m_pList->SelectedRows();
    return rows.empty() ? QString() : m_pList->getItemFullPath(rows.front());
}

QStringList CFileSearchedListView::GetAllCopyList() const {
    return m_pList->GetAllCopyList();
}

QString CFileSearchedListView::GetItemPath(int row) const {
    return row < 0 ? QString() : m_pList->getItemFullPath(row);
}

int CFileSearchedListView::GetItemCount() const {
    return m_pList->listModel()->rowCount();
}

void CFileSearchedListView::SelectAll() {
    m_pList->selectAll();
}

void CFileSearchedListView::MarkSelectionCut(bool cut) {
    if (cut)
        m_pList->markSelectionCut();
    else
        m_pList->clearCutMarks();
}

bool CFileSearchedListView::selectItemByPath(const QString& path) {
    if (GetItemCount() == 0) return false;
    int match = -1;
    for (int row = 0; row < GetItemCount(); ++row)
        if (m_pList->getItemFullPath(row) == path) match = row;
    m_pList->deselectAll();
    if (match < 0) return false;
    m_pList->SelectRow(match);
    m_pList->scrollTo(m_pList->listModel()->index(match), QAbstractItemView::EnsureVisible);
    setFocus();
    return true;
}

void CFileSearchedListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_pList->setGeometry(0, 0, width(), height());
}

void CFileSearchedListView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    m_pList->setFocus();
}
