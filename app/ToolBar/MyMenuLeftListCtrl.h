#pragma once

// The customisation dialog's list of available My menu entries. A click with a row selected
// tells the dialog to update its buttons for this side, a double click asks it to add the row.
// Each row carries its catalogue index (ItemIndexRole). The selection stays drawn as active
// while the dialog's buttons have the focus.

#include <QListWidget>

class CMyMenuLeftListCtrl : public QListWidget {
    Q_OBJECT

public:
    static constexpr int ItemIndexRole = Qt::UserRole + 1;

    explicit CMyMenuLeftListCtrl(QWidget* parent = nullptr);

    // The catalogue index of a row, -1 for none.
    int ItemIndex(int row) const;
    // The first selected row, -1 for none.
    int SelectedRow() const;

signals:
    void rowSelected();
    void rowMoveRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// Both lists keep the active selection colours when they lose the focus.
void KeepActiveSelectionColours(QListWidget* list);
