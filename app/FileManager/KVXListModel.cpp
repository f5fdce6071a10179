/*
 * Serves a list view its rows, each owning at most one record besides its cut mark, its tile and
 * the tile's state. A listing arrives whole through setRows, or in two steps through
 * setPartialRows, whose other records come from a callback that fill runs later. Readers that need
 * those records pull them in first, so even a const call can change what the rows hold. A new
 * listing raises m_listing, and queued calls made for an older one compare that number and do
 * nothing.
 */
#include "FileManager/KVXListModel.h"

#include <QHash>
#include <QMetaObject>
#include <algorithm>

namespace {

// Compares every field, so a changed page count or favourite mark alone counts as a difference.
// Two missing records are equal; a missing and a present one are not.
bool SameRecord(const LibraryItemData* a, const LibraryItemData* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return a->fullPath == b->fullPath && a->name == b->name && a->folderPath == b->folderPath &&
           a->spare == b->spare && a->pageCount == b->pageCount && a->isFolder == b->isFolder &&
           a->isLocked == b->isLocked && a->isFavorite == b->isFavorite;
}

}  // namespace

CKVXListModel::CKVXListModel(QObject* parent) : QAbstractListModel(parent) {}
CKVXListModel::~CKVXListModel() = default;

int CKVXListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant CKVXListModel::data(const QModelIndex& index, int role) const {
    // The delegate draws each row from the model itself; the name is the row's label for
    // accessibility (the list does no keyboard search on it).
    if (index.parent().isValid()) return {};
    if (role == Qt::ToolTipRole) {
        const QString where = location(index.row());
        return where.isEmpty() ? QVariant() : QVariant(where);
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    const LibraryItemData* item = record(index.row());
    return item != nullptr ? QVariant(item->name) : QVariant();
}

QString CKVXListModel::location(int row) const {
    // Tested before the record is asked for, so that a tool tip without a location text does not
    // set off a read of the waiting records.
    if (!m_location) return {};
    const LibraryItemData* item = record(row);
    return item != nullptr ? m_location(*item) : QString();
}

Qt::ItemFlags CKVXListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractListModel::flags(index);
    if (index.isValid()) f |= Qt::ItemIsDragEnabled;
    return f;
}

void CKVXListModel::resetRows(int count) {
    beginResetModel();
    newListing();
    m_rows.clear();
    m_rows.resize(static_cast<size_t>(std::max(0, count)));
    endResetModel();
}

int CKVXListModel::insertRowAt(int row) {
    // Waiting records are placed by row number, so they have to be in before the insert shifts the
    // rows.
    fill(false);
    // The size itself is allowed and appends: with 3 rows, 9 becomes 3 and -1 becomes 0.
    row = std::clamp(row, 0, static_cast<int>(m_rows.size()));
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(m_rows.begin() + row, Row());
    endInsertRows();
    return row;
}

void CKVXListModel::clearRows() {
    resetRows(0);
}

void CKVXListModel::setRows(std::vector<std::unique_ptr<LibraryItemData>> records,
                            bool distinctPaths) {
    beginResetModel();
    newListing();
    dropRows();
    m_rows.resize(records.size());
    if (distinctPaths) {
        for (size_t i = 0; i < records.size(); ++i) m_rows[i].record = std::move(records[i]);
    } else {
        takeRecords(std::move(records));
    }
    endResetModel();
}

// Works on rows already made and never changes their number. With paths A, B, A, row 0 ends
// without a record and row 2 keeps A. Rows given nothing new keep the record they have and still
// take part in the comparison, so an empty argument just strips duplicates.
void CKVXListModel::takeRecords(std::vector<std::unique_ptr<LibraryItemData>> records) {
    // A later record with the path of an earlier one takes the row's record from it.
    QHash<QString, size_t> rowOfPath;
    rowOfPath.reserve(static_cast<qsizetype>(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (i < records.size() && records[i]) m_rows[i].record = std::move(records[i]);
        if (!m_rows[i].record) continue;
        const auto earlier = rowOfPath.constFind(m_rows[i].record->fullPath);
        if (earlier != rowOfPath.constEnd()) m_rows[earlier.value()].record.reset();
        rowOfPath.insert(m_rows[i].record->fullPath, i);
    }
}

void CKVXListModel::setPartialRows(int count, std::vector<std::unique_ptr<LibraryItemData>> first,
                                   RowSource rest) {
    beginResetModel();
    newListing();
    dropRows();
    // The count never cuts off given records: count 2 with 5 first records makes 5 rows, and then
    // no source is kept, as nothing is left to read.
    m_rows.resize(std::max(first.size(), static_cast<size_t>(std::max(0, count))));
    m_firstRows = first.size();
    takeRecords(std::move(first));
    if (m_firstRows < m_rows.size()) m_rest = std::move(rest);
    endResetModel();
}

void CKVXListModel::dropRows() {
    // Freeing thousands of records and tiles costs about as much as making the new rows.
    constexpr size_t kFreedLater = 512;
    // 511 rows are freed here, 512 go to the queued call; m_rows is empty on return both ways.
    // Callers are already inside a model reset.
    if (m_rows.size() < kFreedLater) {
        m_rows.clear();
        return;
    }
    auto old = std::make_shared<std::vector<Row>>(std::move(m_rows));
    m_rows = std::vector<Row>();
    // Freed when the call has run, or with the model's pending calls.
    QMetaObject::invokeMethod(
        this, [old] { old->clear(); }, Qt::QueuedConnection);
}

void CKVXListModel::newListing() {
    ++m_listing;
    m_rest = nullptr;
    m_firstRows = 0;
    // Lets the new listing post its own fill although the old listing's call may still be queued.
    m_fillPosted = false;
}

void CKVXListModel::completeFill() const {
    // A const reader may be running inside a paint, so the row count must not change here.
    if (m_rest) const_cast<CKVXListModel*>(this)->fill(false);
}

void CKVXListModel::fillLater() {
    if (!m_rest || m_fillPosted) return;
    m_fillPosted = true;
    // If listing 4 posts the call and setRows then starts listing 5, the call finds 4 against 5
    // and leaves the new rows alone.
    const quint64 listing = m_listing;
    QMetaObject::invokeMethod(
        this,
        [this, listing] {
            if (listing == m_listing) fill(true);
        },
        Qt::QueuedConnection);
}

void CKVXListModel::fill(bool now) {
    if (!m_rest) return;
    // The source is taken out before it runs, so a reader called meanwhile finds nothing waiting
    // and does not start a second read.
    const RowSource rest = std::move(m_rest);
    m_rest = nullptr;
    std::vector<std::unique_ptr<LibraryItemData>> fresh = rest();
    // Equal sizes also keep the loop below in range, since m_firstRows is at most the number of
    // rows.
    bool same = fresh.size() == m_rows.size();
    for (size_t i = 0; same && i < m_firstRows; ++i)
        same = SameRecord(m_rows[i].record.get(), fresh[i].get());
    if (same) {
        // The first rows already hold equal records. Emptying the fresh copies makes takeRecords
        // leave the present objects in place, so pointers got from record() stay good unless a
        // later row has the same path.
        for (size_t i = 0; i < m_firstRows; ++i) fresh[i].reset();
        takeRecords(std::move(fresh));
        return;
    }
    // The folder changed between the two reads: its rows as they are now take their places.
    if (now) {
        setRows(std::move(fresh));
        return;
    }
    // Asked for from inside a paint or a loop over the rows: their number stays for now, each
    // row takes the record now at its place, and the rows are replaced at the next turn.
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].record = i < fresh.size() && fresh[i]
                               ? std::make_unique<LibraryItemData>(*fresh[i])
                               : std::unique_ptr<LibraryItemData>();
    // Strips duplicate paths among the copies just placed. The originals are kept for the queued
    // setRows: with 10 rows and 8 fresh records, rows 8 and 9 stay empty until it brings the count
    // to 8.
    takeRecords({});
    auto whole = std::make_shared<std::vector<std::unique_ptr<LibraryItemData>>>(std::move(fresh));
    const quint64 listing = m_listing;
    QMetaObject::invokeMethod(
        this,
        [this, listing, whole] {
            if (listing == m_listing) setRows(std::move(*whole));
        },
        Qt::QueuedConnection);
}

bool CKVXListModel::setRecord(int row, std::unique_ptr<LibraryItemData> record) {
    // Brings in the waiting records first, so that one of them with the same path is found below.
    // A null record is refused as well as a bad row.
    fill(false);
    if (!valid(row) || !record) return false;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row& other = m_rows[i];
        if (static_cast<int>(i) != row && other.record &&
            other.record->fullPath == record->fullPath)
            other.record.reset();
    }
    m_rows[static_cast<size_t>(row)].record = std::move(record);
    changed(row);
    return true;
}

const LibraryItemData* CKVXListModel::record(int row) const {
    // With 50 first rows of 2000, rows 0 to 49 answer without a read, and row 50 makes all the
    // others load. The model keeps ownership of the record returned.
    if (m_rest && valid(row) && static_cast<size_t>(row) >= m_firstRows) completeFill();
    return valid(row) ? m_rows[static_cast<size_t>(row)].record.get() : nullptr;
}

void CKVXListModel::freeRecords() {
    // Rows not read yet stay without records.
    m_rest = nullptr;
    for (Row& r : m_rows) r.record.reset();
}

bool CKVXListModel::isCut(int row) const {
    return valid(row) && m_rows[static_cast<size_t>(row)].cut;
}

void CKVXListModel::setCut(int row, bool cut) {
    if (!valid(row) || m_rows[static_cast<size_t>(row)].cut == cut) return;
    m_rows[static_cast<size_t>(row)].cut = cut;
    changed(row);
}

CKVXListModel::TileState CKVXListModel::tileState(int row) const {
    // A row outside the list answers Failed, not None, which would mean a tile still to be asked
    // for.
    return valid(row) ? m_rows[static_cast<size_t>(row)].state : TileState::Failed;
}

const QImage& CKVXListModel::tile(int row) const {
    // Static because a reference is returned, which must outlive the call.
    static const QImage none;
    return valid(row) ? m_rows[static_cast<size_t>(row)].tile : none;
}

void CKVXListModel::setTile(int row, const QImage& tile, TileState state) {
    if (!valid(row)) return;
    Row& r = m_rows[static_cast<size_t>(row)];
    r.tile = tile;
    r.state = state;
    changed(row);
}

void CKVXListModel::dropTile(int row) {
    if (!valid(row)) return;
    Row& r = m_rows[static_cast<size_t>(row)];
    r.tile = QImage();
    r.state = TileState::None;
    changed(row);
}

int CKVXListModel::findRow(const QString& path) const {
    // The path may belong to a row whose record is still waiting.
    completeFill();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].record && m_rows[i].record->fullPath == path) return static_cast<int>(i);
    return -1;
}

std::vector<int> CKVXListModel::rowsOf(const QString& path) const {
    completeFill();
    std::vector<int> rows;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].record && m_rows[i].record->fullPath == path)
            rows.push_back(static_cast<int>(i));
    return rows;
}

void CKVXListModel::changed(int row) {
    const QModelIndex at = index(row);
    emit dataChanged(at, at);
}
