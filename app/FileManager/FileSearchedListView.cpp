#include "FileManager/FileSearchedListView.h"

#include <QFocusEvent>
#include <QImage>
#include <QResizeEvent>
#include <algorithm>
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

using Hits = std::vector<std::shared_ptr<ControlCore::FileSearch::SearchResult>>;
using Rows = std::vector<std::unique_ptr<LibraryItemData>>;

// The rows of hits [from, to), in order; *ascii (when asked) tells whether every path was plain
// ASCII.
Rows BuildRows(const Hits& hits, size_t from, size_t to, bool* ascii) {
    Rows rows;
    rows.reserve(to - from);
    // Hits of one folder mostly follow each other: its text is converted once.
    std::string lastFolder;
    QString lastFolderText;
    for (size_t i = from; i < to; ++i) {
        const ControlCore::FileSearch::SearchResult& hit = *hits[i];
        const FileRecord& record = hit.record;
        auto row = std::make_unique<LibraryItemData>();
        if (lastFolderText.isNull() || record.FolderPath != lastFolder) {
            lastFolder = record.FolderPath;
            lastFolderText = TextOf(record.FolderPath);
        }
        QString name = TextOf(record.name);
        row->fullPath = LibraryCoreQt::fromUtf8Path(record.path, record.FolderPath, lastFolderText,
                                                    record.name, name);
        if (ascii) *ascii = *ascii && IsPlainAscii(record.path);
        row->folderPath = lastFolderText;
        if (hit.kind == kFolderHit) {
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
    return rows;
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
    // Results of several folders stand side by side: each says where it lies.
    m_pList->ShowLocations(true);
    m_pList->setGeometry(rect());
    m_pList->show();
    setFocusProxy(m_pList);
}

CFileSearchedListView::~CFileSearchedListView() {
    ORVI_LOG(0, kResultsLog, "~CFileSearchedListView()");
}

int CFileSearchedListView::FirstRows() const {
    // The cells of the visible screen and of the next page down, at least a few screens' worth
    // of a small window.
    const int columns = std::max(1, width() / CKVXListCtrl::kGridWidth);
    const int lines = std::max(1, height() / CKVXListCtrl::kGridHeight + 1);
    return std::max(kMinFirstRows, columns * lines * 2);
}

void CFileSearchedListView::ReceiveFileInfo(ControlCore::FileSearch* search, int flag) {
    ORVI_LOG(0, kResultsLog, "ReceiveFileInfo()");
    if (search == nullptr || flag == -1) return;
    std::string scope;
    bool favoritesOnly = false;
    search->getSearchFolder(scope, favoritesOnly);
    m_binSearch = !scope.empty() && WithoutTrailingSlash(LibraryCoreQt::fromUtf8(scope)) ==
                                        WithoutTrailingSlash(CKVXListCtrl::TrashFolder());
    const auto& results = search->results();
    // The hits as they are now: the rows of the first screens are made at once, the others
    // from these after the first paint (or when a command asks for them).
    auto hits = std::make_shared<Hits>();
    hits->reserve(results.size());
    for (const auto& result : results)
        if (result != nullptr) hits->push_back(result);
    // The folder of the last hit.
    if (!hits->empty()) {
        const Rows last = BuildRows(*hits, hits->size() - 1, hits->size(), nullptr);
        m_strFolder = ParentOf(last.front()->fullPath);
    }
    m_pList->SetListFolder(m_strFolder);
    const size_t first = static_cast<size_t>(FirstRows());
    CKVXListModel* model = m_pList->listModel();
    if (hits->size() <= first) {
        // The rows' paths differ when the results' paths do and each path's text is its bytes
        // (an ASCII path): the model then need not compare them.
        bool ascii = true;
        Rows rows = BuildRows(*hits, 0, hits->size(), &ascii);
        model->setRows(std::move(rows), ascii && search->distinctPathCount() == results.size());
    } else {
        model->setPartialRows(static_cast<int>(hits->size()), BuildRows(*hits, 0, first, nullptr),
                              [hits] { return BuildRows(*hits, 0, hits->size(), nullptr); });
    }
    // Folders found in the recycle bin are drawn as deleted ones; the list control's own tiles
    // are those of live folders.
    if (!m_binSearch) return;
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
