#pragma once

// The drop list of the auto-complete edit: the candidates that match what was typed, sorted, the
// matched part of each in the match colour, a scroll bar once they do not fit and a grip at the
// bottom right that resizes it (the size is kept for later openings). A frameless window above
// the others that never takes the activation; it closes when the application loses
// the activation, on a right click, and when the window around its edit moves or changes size.

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class CACEdit;
class QScrollBar;

class CACListWnd : public QWidget {
    Q_OBJECT

public:
    // The list's control id, reported with its picks.
    static constexpr int kCtrlId = 1000;
    // List mode bit: a candidate matches at any position, not only at its first character.
    static constexpr unsigned char kMatchAnywhere = 0x20;
    // Rows shown before the list scrolls.
    static constexpr int kMaxRows = 8;
    // How often the list checks whether the window around its edit moved (ms).
    static constexpr int kOwnerCheckMs = 200;
    // How long a click pick stays visible before the list closes (ms), and the pause between
    // the lines of an animated scroll.
    static constexpr int kPickPauseMs = 500;
    static constexpr int kScrollStepMs = 10;
    // Lists longer than this scroll at once, not line by line, when moved with the keys.
    static constexpr int kAnimateLimit = 50;

    CACListWnd();
    ~CACListWnd() override;

    // Binds the list to its edit: the scroll bar, the item height of the list's font.
    void Init(CACEdit* owner);
    CACEdit* GetOwner() const { return m_pOwner; }

    void AddSearchString(const QString& text) { m_searchList.append(text); }
    void RemoveAll();
    int GetSearchListSize() const { return static_cast<int>(m_searchList.size()); }
    const QStringList& GetDisplayList() const { return m_displayList; }
    // Sets or clears the match-anywhere bit.
    void SetMode(bool anywhere);
    unsigned char GetMode() const { return m_nListMode; }
    // The text highlighted in the items.
    void SetText(const QString& text) { m_strMatch = text; }
    const QString& GetMatchText() const { return m_strMatch; }
    void SetPrefix(char16_t prefix) { m_chPrefix = prefix; }

    // Filters the search list for text (every candidate after start), sorts the matches and
    // shows them, or hides the list when none match: -1 without an owner or text, 1 without
    // matches, 0 shown. With showAll the display list is shown as it is.
    int FilterAndShow(const QString& text, int start = -1, bool showAll = false);
    // Shows the whole search list.
    void CopyList();

    // Moves the selection for a navigation key (Page Up and Down, End, Home, Up, Down),
    // wrapping at both ends, scrolls it into view and returns the selected string (the first
    // item when nothing valid is selected).
    QString MoveSelection(int key);
    QString GetString() const;
    int GetSelected() const { return m_nSelected; }
    void SetSelected(int index) { m_nSelected = index; }
    int GetTopIndex() const { return m_nTopIndex; }
    int GetItemHeight() const { return m_nItemHeight; }
    int GetVisibleItems() const { return m_nVisibleItems; }
    bool IsScrollBarShown() const;
    QScrollBar* GetScrollBar() const { return m_scroll; }
    const QRect& GetUserSize() const { return m_rcUserSize; }

    // Scrolls index into view, one line every kScrollStepMs when animated; true when it had to
    // scroll.
    bool EnsureVisible(int index, bool animate);
    void SelectItem();
    // The item under a point of the client area becomes the selected item; its index, or -1.
    int HitTest(const QPoint& point);
    // The item rectangle of index in the client area, as drawn.
    QRect ItemRect(int index) const;
    // The grip square at the bottom right, in widget coordinates.
    QRect GripRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetScroller();
    void SetProp();
    int ScrollBarWidth() const;
    QRect Client() const { return contentsRect(); }
    QRect OwnerRect() const;
    QSize MinimumTrackSize() const;
    void SortList();
    void OnVScroll(int value);
    void ScrollStep();
    void DrawItem(QPainter& painter, int index, int width);

    QTimer m_visibleTimer;
    int m_nTopIndex = 0;
    int m_nItems = 0;
    int m_nItemHeight = 16;
    int m_nVisibleItems = 0;
    int m_nSelected = -1;
    unsigned char m_nListMode = 0;
    int m_bCaseSensitive = 0;
    QColor m_clrMatch{0, 128, 198};
    QColor m_clrSelection{250, 230, 250};
    QRect m_rcUserSize;
    QRect m_rcOwner;
    char16_t m_chPrefix = 0;
    QString m_strMatch;
    QStringList m_searchList;
    QStringList m_displayList;
    QScrollBar* m_scroll = nullptr;
    CACEdit* m_pOwner = nullptr;

    QTimer m_scrollTimer;
    int m_scrollTarget = -1;
    QTimer m_pickTimer;
    bool m_resizing = false;
    QPoint m_resizeFrom;
    QSize m_resizeStart;
};
