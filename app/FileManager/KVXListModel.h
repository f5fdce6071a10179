#pragma once

// The rows of the library's note list: one owned record per row (a row may have none), the
// row's cut mark and its tile once it is known. A row's label is its record's name; where rows of
// several folders stand side by side, each row's tool tip tells its folder.

#include <QAbstractListModel>
#include <QImage>
#include <functional>
#include <memory>
#include <vector>

#include "FileManager/LibraryItemData.h"

class CKVXListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // What a row's tile is: not asked for yet, being made, shown, or not to be had.
    enum class TileState { None, Pending, Ready, Failed };

    explicit CKVXListModel(QObject* parent = nullptr);
    ~CKVXListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Every row may be picked up and dragged; the list decides what a drag carries.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The text that tells where a row's item lies (its tool tip); none when not set.
    using LocationText = std::function<QString(const LibraryItemData&)>;
    void setLocationText(LocationText location) { m_location = std::move(location); }
    // The row's location text; empty when none is set or the row has no record.
    QString location(int row) const;

    // Replaces every row by count rows without records.
    void resetRows(int count);
    // Inserts one row without a record at the row (clamped to the ends); the row used.
    int insertRowAt(int row);
    void clearRows();
    // Replaces every row by one row per record, in order; a later record with the path of an
    // earlier one takes the record from it, as setRecord does. distinctPaths: the caller knows
    // that no two records have one path, and they are not compared.
    void setRows(std::vector<std::unique_ptr<LibraryItemData>> records, bool distinctPaths = false);

    // Rows listed in two steps: count rows, the first of them with these records, every other
    // row's record read later from rest, which lists every row in order (first ones too). The
    // rest is read at fillLater's turn, or at once when a row's record, a path's row or a change
    // of rows is asked for before; a new listing drops it. When the rest differs from the first
    // rows or from the count (the listing changed meanwhile), its rows take their places.
    using RowSource = std::function<std::vector<std::unique_ptr<LibraryItemData>>()>;
    void setPartialRows(int count, std::vector<std::unique_ptr<LibraryItemData>> first,
                        RowSource rest);
    // Whether rows still wait for their records.
    bool filling() const { return static_cast<bool>(m_rest); }
    // Reads the waiting records now; nothing when none wait.
    void completeFill() const;
    // Reads them at a later turn of the event loop (once per listing).
    void fillLater();

    // Gives the row a new record; every other row whose record has the same path loses its
    // record first. Paths compare exactly. False for a row outside the list.
    bool setRecord(int row, std::unique_ptr<LibraryItemData> record);
    const LibraryItemData* record(int row) const;
    void freeRecords();

    bool isCut(int row) const;
    void setCut(int row, bool cut);

    TileState tileState(int row) const;
    const QImage& tile(int row) const;
    void setTile(int row, const QImage& tile, TileState state);
    // The row's tile is asked for again.
    void dropTile(int row);

    // The first row whose record has the path, compared exactly; -1 when none.
    int findRow(const QString& path) const;
    // Every row whose record has the path.
    std::vector<int> rowsOf(const QString& path) const;

private:
    LocationText m_location;
    struct Row {
        std::unique_ptr<LibraryItemData> record;
        QImage tile;
        TileState state = TileState::None;
        bool cut = false;
    };
    bool valid(int row) const { return row >= 0 && row < static_cast<int>(m_rows.size()); }
    void changed(int row);
    // Starts a listing: the rest of the one before is no longer read.
    void newListing();
    // The rest of the rows read and placed; `now` when rows may be replaced as a whole (not from
    // inside a paint or a loop over the rows).
    void fill(bool now);
    void takeRecords(std::vector<std::unique_ptr<LibraryItemData>> records);
    // Empties the rows for a new listing; a listing of many rows is freed at the event loop's
    // next turn, after the new listing's first paint.
    void dropRows();

    // The records are read on demand from the const readers too.
    mutable std::vector<Row> m_rows;
    mutable RowSource m_rest;
    size_t m_firstRows = 0;
    quint64 m_listing = 0;
    bool m_fillPosted = false;
};
