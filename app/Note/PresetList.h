#pragma once

// The pen preset popup's list: a column of 168 x 40 entries inside its holder, moved within the
// holder to scroll. It knows nothing of presets: it holds a number of entries and asks its
// listener, by position, for each preset's pen name, size and preview. Entries know one another
// by control id (60000 up, never reused); the list turns an id into a position before it reports.
// The keys Up, Down, Return, Escape and Delete work on the keyboard highlight.

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

class CPresetListItem;
class QPainter;

class CPresetList : public QWidget {
    Q_OBJECT

public:
    // What the list reports to the popup, by position.
    class IPresetListListener {
    public:
        virtual void DrawPresetPreview(QPainter* painter, int index) = 0;
        virtual void OnPresetSelected(int index) = 0;
        // The entry at that position has already been removed.
        virtual void OnPresetDeleted(int index) = 0;
        // The keyboard scrolled the list: 0 at the top, 100 at the bottom.
        virtual void OnScrollChanged(int position) = 0;
        virtual QString GetPresetPenName(int index) = 0;
        virtual float GetPresetPenSize(int index) = 0;
        virtual int GetPresetPenAlpha(int index) = 0;
        virtual ~IPresetListListener() = default;
    };

    static constexpr int kCtrlId = 55000;
    static constexpr int kFirstItemId = 60000;
    static constexpr int kItemWidth = 168;
    static constexpr int kItemHeight = 40;

    explicit CPresetList(QWidget* parent = nullptr);
    ~CPresetList() override;

    // Holds n entries (new ones at the end, surplus ones removed from the end) and sizes the list
    // to 168 x 40 n at (0, 0), which also scrolls it to the top. An unchanged count keeps the
    // entries' previews.
    void SetItemCount(int n);
    // Removes the entry with that control id; the following ones move up.
    void DeleteItemById(int id);
    // The entry's position; the number of entries when no entry has that id.
    int IndexOfItemId(int id) const;
    // Every entry draws its preview again at its next paint.
    void ResetPreviews();
    // No entry highlighted.
    void ClearHighlight();
    void HighlightNext();
    void HighlightPrevious();
    void DeleteHighlightedItem();
    // A key on the list: true when the list consumed it.
    bool HandleKey(int key);

    void SetListener(IPresetListListener* listener) { m_pListener = listener; }
    IPresetListListener* GetListener() const { return m_pListener; }
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    // The entry at a position, null outside the list.
    CPresetListItem* GetItem(int index) const;
    int GetHighlighted() const { return m_nHighlighted; }
    int GetNextCtrlId() const { return m_nNextCtrlId; }
    const QRect& GetNextItemRect() const { return m_rcNextItem; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    class PresetListItemListenerImpl;

    // Removes the entry at a position and moves the following ones up; with keepHighlight the
    // entry arriving at the highlighted position takes the highlight.
    void RemoveItemAt(int index, bool keepHighlight);
    // An entry leaving the list: it hears nothing more and goes once its events are done (it
    // may be the one whose delete box was pressed).
    static void DiscardItem(CPresetListItem* item);
    void MoveNextRectDown();
    void RepaintHighlight();
    int ViewportHeight() const;
    // The list's top above the viewport's, as 0 .. 100 of the distance it can scroll.
    int ScrollPercent(int above) const;

    int m_nNextCtrlId = kFirstItemId;
    int m_nHighlighted = -1;
    QRect m_rcNextItem{0, 0, kItemWidth, kItemHeight};
    QList<CPresetListItem*> m_items;
    IPresetListListener* m_pListener = nullptr;
    std::unique_ptr<PresetListItemListenerImpl> m_itemListener;
};
