#pragma once

// The program's grouped icon list: pictures with a label under each, in groups that each start on
// a new line under a header row. Headers are rows of the model that cannot be selected and that
// span the viewport's width, so the icon flow breaks before and after them. Items are numbered
// in the order they were added, without the headers; they are shown by group, in the groups'
// order, and in adding order within a group. The list paints the headers (a light band with a
// frame, a chevron near its right edge and the header text); items are painted by PaintItem, which
// a derived list replaces.

#include <QColor>
#include <QImage>
#include <QListView>
#include <QString>
#include <vector>

class QStandardItemModel;

class CGroupedIconList : public QListView {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 24;

    explicit CGroupedIconList(QWidget* parent = nullptr);
    ~CGroupedIconList() override;

    // Removes every group and item.
    void ClearAll();
    // Inserts a group header at the given group position (clamped to the groups there are).
    void InsertGroupHeader(int index, int groupId, const QString& text);
    // Adds an item (shown at the end of its group, or of the list when it has no groups) and
    // returns its number.
    int AddItem(const QString& text, const QImage& picture, int groupId);
    // Adds several items with one layout pass; returns the number of the first.
    struct NewItem {
        QString text;
        QImage picture;
        int groupId = 0;
    };
    int AddItems(std::vector<NewItem> items);
    // Replaces an item's picture and repaints it.
    void SetItemPicture(int item, const QImage& picture);
    int ItemCount() const { return static_cast<int>(m_items.size()); }
    int GroupCount() const { return static_cast<int>(m_groups.size()); }
    // The group id of an item; -1 outside the items. Setting it moves the item to that group.
    void SetRowGroupId(int item, int groupId);
    int GetRowGroupId(int item) const;
    // The list always shows its groups when it has any.
    bool IsGroupStateEnabled() const { return !m_groups.empty(); }
    // The group id of the header under a viewport point, or -1.
    int GroupHitTest(const QPoint& point) const;
    // The header rectangle of the group position, in viewport coordinates; empty when none.
    QRect GroupHeaderRect(int index) const;
    QString GroupHeaderText(int index) const;

    // Items by number: the item under a viewport point (-1 on a header or nothing), its
    // rectangle, the selected one (-1 when none), selecting one (scrolled into view and focused)
    // and clearing the selection.
    int ItemAt(const QPoint& point) const;
    QRect ItemRect(int item) const;
    int SelectedItem() const;
    void SelectItem(int item);
    void ClearItemSelection();
    QString ItemText(int item) const;
    QImage ItemPicture(int item) const;
    QModelIndex IndexOfItem(int item) const;
    int ItemOfIndex(const QModelIndex& index) const;

    // The size every item takes (its icon spacing).
    void SetItemSize(const QSize& size);
    QSize ItemSize() const { return m_itemSize; }
    void SetItemTextBackground(const QColor& colour) { m_textBackground = colour; }
    QColor ItemTextBackground() const { return m_textBackground; }
    void SetListBackground(const QColor& colour);

protected:
    // Paints item n in its rectangle. By default: the picture centred at the top, the text below.
    virtual void PaintItem(QPainter& painter, const QRect& rect, int item, bool selected) const;
    // Paints a group header (band, frame, chevron, text).
    void PaintHeader(QPainter& painter, const QRect& rect, const QString& text) const;

private:
    class Delegate;
    struct Group {
        int id = 0;
        QString text;
    };
    struct Item {
        QString text;
        QImage picture;
        int groupId = 0;
    };
    void Rebuild();
    // The items' numbers in the order they are shown.
    std::vector<int> ShownOrder() const;

    QStandardItemModel* m_model;
    std::vector<Group> m_groups;
    std::vector<Item> m_items;  // in adding order
    std::vector<int> m_rowOfItem;
    std::vector<int> m_itemOfRow;  // -1 for a header row
    QSize m_itemSize{163, 177};
    QColor m_textBackground{160, 177, 189};
};
