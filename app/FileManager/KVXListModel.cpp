#include "FileManager/KVXListModel.h"

#include <QHash>
#include <algorithm>

CKVXListModel::CKVXListModel(QObject* parent) : QAbstractListModel(parent) {}
CKVXListModel::~CKVXListModel() = default;

int CKVXListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant CKVXListModel::data(const QModelIndex&, int) const {
    // The delegate draws each row from the model itself; the rows have no texts.
    return {};
}

void CKVXListModel::resetRows(int count) {
    beginResetModel();
    m_rows.clear();
    m_rows.resize(static_cast<size_t>(std::max(0, count)));
    endResetModel();
}

int CKVXListModel::insertRowAt(int row) {
    row = std::clamp(row, 0, static_cast<int>(m_rows.size()));
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(m_rows.begin() + row, Row());
    endInsertRows();
    return row;
}

void CKVXListModel::clearRows() {
    resetRows(0);
}

void CKVXListModel::setRows(std::vector<std::unique_ptr<LibraryItemData>> records) {
    beginResetModel();
    m_rows.clear();
    m_rows.resize(records.size());
    QHash<QString, size_t> rowOfPath;
    rowOfPath.reserve(static_cast<qsizetype>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        if (!records[i]) continue;
        const auto earlier = rowOfPath.constFind(records[i]->fullPath);
        if (earlier != rowOfPath.constEnd()) m_rows[earlier.value()].record.reset();
        rowOfPath.insert(records[i]->fullPath, i);
        m_rows[i].record = std::move(records[i]);
    }
    endResetModel();
}

bool CKVXListModel::setRecord(int row, std::unique_ptr<LibraryItemData> record) {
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
    return valid(row) ? m_rows[static_cast<size_t>(row)].record.get() : nullptr;
}

void CKVXListModel::freeRecords() {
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
    return valid(row) ? m_rows[static_cast<size_t>(row)].state : TileState::Failed;
}

const QImage& CKVXListModel::tile(int row) const {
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
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].record && m_rows[i].record->fullPath == path) return static_cast<int>(i);
    return -1;
}

std::vector<int> CKVXListModel::rowsOf(const QString& path) const {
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
