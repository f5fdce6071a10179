#pragma once

// The web-video result rows, one below the other (442 x 100 each, ids from 56000), with the
// selected row (the one last clicked) and the focused row (the keyboard marker). The owner is
// told when a row is chosen, when the keys ask to scroll and when Tab leaves the rows.

#include <QWidget>
#include <functional>
#include <vector>

#include "Object/ObjectYoutubeItem.h"

class CObjectYoutubeListItem;

class CObjectYoutubeList : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFirstId = 56000;
    static constexpr int kRowWidth = 442;
    static constexpr int kRowHeight = 100;

    explicit CObjectYoutubeList(QWidget* parent = nullptr);
    ~CObjectYoutubeList() override;

    void SetItems(const std::vector<CObjectYoutubeItem>& results);
    void RemoveAllItems();
    // The row of the id becomes the selected one, and the owner is told its index.
    void ChooseItem(int id);
    // Every row loses the keyboard marker; the focused index goes back to 0.
    void ClearKeyboardMarker();
    // The focus and the marker to the row at the index.
    void FocusRow(int index);
    // A key on a row; true when it is handled here.
    bool OnRowKey(CObjectYoutubeListItem* row, int key);

    int GetCount() const { return static_cast<int>(m_rows.size()); }
    CObjectYoutubeListItem* GetRow(int index) const;
    int m_nSelectedIndex = -1;
    int m_nFocusedIndex = 0;

    std::function<void(int index)> m_onChoose;
    std::function<void(int position)> m_onScroll;
    std::function<void()> m_onTabOut;

private:
    std::vector<CObjectYoutubeListItem*> m_rows;
    int m_nNextId = kFirstId;
    QRect m_nextRect{0, 0, kRowWidth, kRowHeight};
};
