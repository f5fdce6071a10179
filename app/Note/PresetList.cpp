/*
 * Keeps a column of entry widgets and the keyboard highlight, and passes what happens to an entry
 * on to one listener. Entries report by id through PresetListItemListenerImpl, which looks up the
 * current position at each call, because positions shift when an entry is removed. m_rcNextItem is
 * the slot below the last entry; adding and removing entries both have to leave it there.
 * Scrolling moves the whole list inside its parent, so y() is zero or negative while scrolled. A
 * removal changes the list first and is reported to the listener afterwards.
 */
#include "Note/PresetList.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "Note/PresetListItem.h"

// Turns an entry's id into its position and forwards to the list's listener.
class CPresetList::PresetListItemListenerImpl : public CPresetListItem::IPresetListItemListener {
public:
    explicit PresetListItemListenerImpl(CPresetList* list) : m_list(list) {}
    ~PresetListItemListenerImpl() override { m_list = nullptr; }

    void DrawItemPreview(QPainter* painter, int id) override {
        if (IPresetListListener* to = Target())
            to->DrawPresetPreview(painter, m_list->IndexOfItemId(id));
    }
    // Goes through the list and not straight to the listener: the list has to drop the entry
    // before it reports the position.
    void DeleteItem(int id) override {
        if (m_list != nullptr) m_list->DeleteItemById(id);
    }
    void ClickItem(int id) override {
        if (IPresetListListener* to = Target()) to->OnPresetSelected(m_list->IndexOfItemId(id));
    }
    QString GetItemPenName(int id) override {
        IPresetListListener* to = Target();
        return to != nullptr ? to->GetPresetPenName(m_list->IndexOfItemId(id)) : QString();
    }
    float GetItemPenSize(int id) override {
        IPresetListListener* to = Target();
        return to != nullptr ? to->GetPresetPenSize(m_list->IndexOfItemId(id)) : 0.0f;
    }
    int GetItemPenAlpha(int id) override {
        IPresetListListener* to = Target();
        return to != nullptr ? to->GetPresetPenAlpha(m_list->IndexOfItemId(id)) : 0;
    }

private:
    // Read afresh at each call, so a listener set or cleared later takes effect at once. Without
    // one, the queries above answer with an empty name, size 0 or alpha 0.
    IPresetListListener* Target() const {
        return m_list != nullptr ? m_list->GetListener() : nullptr;
    }

    CPresetList* m_list;
};

CPresetList::CPresetList(QWidget* parent)
    : QWidget(parent), m_itemListener(std::make_unique<PresetListItemListenerImpl>(this)) {
    setObjectName(QStringLiteral("PresetList"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(0, 0, 0, 0);
}

// Entries are detached before they are deleted, so none can call back into a list that is being
// destroyed. Deleting them here, in the body, also comes before m_itemListener is destroyed as a
// member.
CPresetList::~CPresetList() {
    m_pListener = nullptr;
    for (CPresetListItem* item : m_items) {
        item->SetListener(nullptr);
        delete item;
    }
    m_items.clear();
}

CPresetListItem* CPresetList::GetItem(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

void CPresetList::MoveNextRectDown() {
    const int height = m_rcNextItem.height();
    m_rcNextItem.moveTop(m_rcNextItem.top() + height);
}

void CPresetList::DiscardItem(CPresetListItem* item) {
    item->SetListener(nullptr);
    item->hide();
    item->deleteLater();
}

// Only a positive count that differs from the current one touches the entries. The geometry is set
// in every case, which is what brings a scrolled list back to the top.
void CPresetList::SetItemCount(int n) {
    const int count = GetItemCount();
    if (n > 0 && n != count) {
        for (int i = count; i < n; ++i) {
            auto* item = new CPresetListItem;
            const int id = m_nNextCtrlId++;
            item->CreateButton(QString(), 0, m_rcNextItem, this, id, 0);
            item->SetListener(m_itemListener.get());
            item->CreateDeleteButton();
            MoveNextRectDown();
            m_items.append(item);
        }
        while (GetItemCount() > n) {
            CPresetListItem* item = m_items.takeLast();
            // The next entry goes where the last one was, so that the column has no gap.
            m_rcNextItem = item->geometry();
            DiscardItem(item);
        }
        ResetPreviews();
    }
    const int rows = n > 0 ? n : 0;
    setGeometry(0, 0, kItemWidth, kItemHeight * rows);
}

int CPresetList::IndexOfItemId(int id) const {
    int index = 0;
    for (const CPresetListItem* item : m_items) {
        if (item->GetCtrlId() == id) break;
        ++index;
    }
    return index;
}

void CPresetList::DeleteItemById(int id) {
    const int index = IndexOfItemId(id);
    // An unknown id comes back as the number of entries, so this test must stay ahead of the
    // removal.
    if (index >= GetItemCount()) return;
    RemoveItemAt(index, false);
    if (m_pListener != nullptr) m_pListener->OnPresetDeleted(index);
}

void CPresetList::DeleteHighlightedItem() {
    if (m_nHighlighted < 0 || m_nHighlighted >= GetItemCount()) return;
    const int index = m_nHighlighted;
    RemoveItemAt(index, true);
    if (m_pListener != nullptr) m_pListener->OnPresetDeleted(index);
}

// The index must be valid; both callers check it. m_rcNextItem serves as a cursor here: it starts
// at the freed slot and steps down as each later entry is put on it. Removing index 1 of 3 puts
// the last entry at top 40 and leaves the next slot at 80.
void CPresetList::RemoveItemAt(int index, bool keepHighlight) {
    CPresetListItem* removed = m_items.takeAt(index);
    m_rcNextItem = removed->geometry();
    DiscardItem(removed);
    for (int i = index; i < GetItemCount(); ++i) {
        CPresetListItem* item = m_items[i];
        item->setGeometry(m_rcNextItem);
        if (keepHighlight && i == m_nHighlighted) {
            item->m_bHighlighted = 1;
            item->update();
        }
        MoveNextRectDown();
    }
    // Previews are drawn by position, so the entries that moved need new ones. The repaint is only
    // queued here, and the listener hears of the deletion before it happens.
    ResetPreviews();
    resize(kItemWidth, kItemHeight * GetItemCount());
    // Once everything fits, an old scroll offset would leave entries hidden above the top. With a
    // viewport of 122, going from 4 entries to 3 gives 120 and moves the list to the top.
    if (kItemHeight * GetItemCount() < ViewportHeight()) move(0, 0);
}

void CPresetList::ResetPreviews() {
    for (CPresetListItem* item : m_items) {
        item->ResetPreview();
        item->update();
    }
}

void CPresetList::ClearHighlight() {
    m_nHighlighted = -1;
    RepaintHighlight();
}

// Sets the flag on all entries and not just two, so at most one stays highlighted whatever was
// marked before.
void CPresetList::RepaintHighlight() {
    for (int i = 0; i < GetItemCount(); ++i) {
        m_items[i]->m_bHighlighted = i == m_nHighlighted ? 1 : 0;
        m_items[i]->update();
    }
}

int CPresetList::ViewportHeight() const {
    return parentWidget() != nullptr ? parentWidget()->height() : height();
}

// The result is cut to a whole number: 5 entries are 200 high, so in a viewport of 122 the range
// is 78, and 38 pixels above give 48.
int CPresetList::ScrollPercent(int above) const {
    // A list no taller than its viewport cannot scroll: it stays at the top.
    const int range = height() - ViewportHeight();
    if (range <= 0) return 0;
    return static_cast<int>(static_cast<double>(above) / range * 100.0);
}

void CPresetList::HighlightNext() {
    const int count = GetItemCount();
    m_nHighlighted = std::min(m_nHighlighted + 1, count - 1);
    if (m_nHighlighted < 0) return;  // an empty list
    RepaintHighlight();
    const CPresetListItem* item = m_items[m_nHighlighted];
    // How far the entry's lower edge lies below the viewport; QRect::bottom() is the last row
    // inside, hence the 1. The fourth entry of an unscrolled list ends at 160, so with a viewport
    // of 122 the list moves up by 38.
    const int below = y() + item->geometry().bottom() + 1 - ViewportHeight();
    if (below > 0) {
        move(0, y() - below);
        if (m_pListener != nullptr) m_pListener->OnScrollChanged(ScrollPercent(-y()));
    }
}

void CPresetList::HighlightPrevious() {
    const int count = GetItemCount();
    // From past the end (the list shrank under the highlight) to the last entry.
    m_nHighlighted = std::min(std::max(m_nHighlighted - 1, 0), count - 1);
    if (m_nHighlighted < 0) return;  // an empty list
    RepaintHighlight();
    const CPresetListItem* item = m_items[m_nHighlighted];
    // An entry cut off at the top is aligned with the viewport's top edge. From no highlight at
    // all, Up lands on the first entry.
    if (y() + item->y() < 0) {
        move(0, -item->y());
        if (m_pListener != nullptr) m_pListener->OnScrollChanged(ScrollPercent(item->y()));
    }
}

bool CPresetList::HandleKey(int key) {
    switch (key) {
        case Qt::Key_Down:
            HighlightNext();
            return true;
        case Qt::Key_Up:
            HighlightPrevious();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_pListener != nullptr) m_pListener->OnPresetSelected(m_nHighlighted);
            return true;
        // Consumed without any action, so the key does not travel on to the parent widgets.
        case Qt::Key_Escape:
            return true;
        case Qt::Key_Delete:
            DeleteHighlightedItem();
            return true;
        default:
            return false;
    }
}

void CPresetList::keyPressEvent(QKeyEvent* event) {
    if (HandleKey(event->key()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}
