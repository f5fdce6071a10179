#pragma once

// The action bar's path bar: the shown folder as a row of segments ("Library", then one per
// sub-folder, each after a small arrow); a click on a segment opens that folder. The segments
// are kept as a list, so a folder name holding ">" stays one segment.

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class CLibraryToolBarListCtrl : public QWidget {
    Q_OBJECT

public:
    static constexpr int kArrowPicture = 3670;
    static constexpr int kBackgroundPicture = 3673;
    static constexpr int kTextPadding = 20;

    explicit CLibraryToolBarListCtrl(QWidget* parent = nullptr);
    ~CLibraryToolBarListCtrl() override;

    // The segments shown, the first without an arrow.
    void SetSegments(const QStringList& segments);
    const QStringList& Segments() const { return m_segments; }
    int ColumnCount() const { return static_cast<int>(m_segments.size()); }
    int ColumnWidth(int column) const;
    // The text width of the column's segment in the bar's font, plus the padding.
    int ColumnTextWidth(int column) const;
    // Gives the deepest folder priority within the width; no width below 0.
    void FitColumnWidths(int available);
    // The column under the x coordinate; -1 for none.
    int ColumnAt(int x) const;
    // The folder of the column: empty before any folder was titled, the data folder for
    // column 0, else the data folder and the segments 1 to column.
    QString GetColumnFolderPath(int column) const;

    QString m_strFolderPath;
    int m_nClickedColumn = -1;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QFont m_font;
    QImage m_arrow;
    QImage m_background;
    QStringList m_segments;
    std::vector<int> m_widths;
};
