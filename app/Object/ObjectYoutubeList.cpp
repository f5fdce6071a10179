// The web-video result rows.

#include "Object/ObjectYoutubeList.h"

#include <QPalette>
#include <QRect>
#include <algorithm>
#include <vector>

#include "Object/ObjectYoutubeListItem.h"

CObjectYoutubeList::CObjectYoutubeList(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    RemoveAllItems();
}

CObjectYoutubeList::~CObjectYoutubeList() {
    RemoveAllItems();
}

CObjectYoutubeListItem* CObjectYoutubeList::GetRow(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_rows[static_cast<size_t>(index)];
}

void CObjectYoutubeList::RemoveAllItems() {
    m_nNextId = kFirstId;
    m_nextRect = QRect(0, 0, kRowWidth, kRowHeight);
    for (CObjectYoutubeListItem* row : m_rows) delete row;
    m_rows.clear();
}

void CObjectYoutubeList::SetItems(const std::vector<CObjectYoutubeItem>& results) {
    RemoveAllItems();
    for (const CObjectYoutubeItem& item : results) {
        auto* row = new CObjectYoutubeListItem(this, m_nNextId++, item);
        row->setGeometry(m_nextRect);
        row->show();
        m_nextRect.translate(0, kRowHeight);
        m_rows.push_back(row);
    }
    resize(kRowWidth, static_cast<int>(results.size()) * kRowHeight);
}

void CObjectYoutubeList::ChooseItem(int id) {
    int index = -1;
    for (int i = 0; i < GetCount(); ++i)
        if (m_rows[static_cast<size_t>(i)]->GetId() == id) index = i;
    if (index < 0) return;
    m_nSelectedIndex = index;
    for (int i = 0; i < GetCount(); ++i) {
        m_rows[static_cast<size_t>(i)]->m_bSelected = (i == index);
        m_rows[static_cast<size_t>(i)]->update();
    }
    if (m_onChoose) m_onChoose(index);
}

void CObjectYoutubeList::ClearKeyboardMarker() {
    m_nFocusedIndex = 0;
    for (CObjectYoutubeListItem* row : m_rows) {
        if (!row->m_bKeyFocus) continue;
        row->m_bKeyFocus = false;
        row->update();
    }
}

void CObjectYoutubeList::FocusRow(int index) {
    CObjectYoutubeListItem* target = GetRow(index);
    if (target == nullptr) return;
    for (CObjectYoutubeListItem* row : m_rows) {
        row->m_bKeyFocus = (row == target);
        row->update();
    }
    target->setFocus(Qt::TabFocusReason);
}

bool CObjectYoutubeList::OnRowKey(CObjectYoutubeListItem* row, int key) {
    switch (key) {
        case Qt::Key_Tab:
            row->m_bKeyFocus = false;
            row->update();
            if (m_onTabOut) m_onTabOut();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ChooseItem(row->GetId());
            return true;
        case Qt::Key_Escape:
            // The rows keep Escape: it does not close the dialog from the list.
            return true;
        default:
            break;
    }
    const int last = std::max(0, GetCount() - 1);
    int index = m_nFocusedIndex;
    switch (key) {
        case Qt::Key_Up:
            index = std::max(0, index - 1);
            break;
        case Qt::Key_Down:
            index = std::min(last, index + 1);
            break;
        case Qt::Key_PageUp:
            index = std::max(0, index - 4);
            break;
        case Qt::Key_PageDown:
            index = std::min(last, index + 4);
            break;
        case Qt::Key_Home:
            index = 0;
            break;
        case Qt::Key_End:
            index = last;
            break;
        default:
            return false;
    }
    m_nFocusedIndex = index;
    if (m_onScroll) m_onScroll((index / 4) * 25);
    FocusRow(index);
    return true;
}
