#include "Common/GroupedIconList.h"

#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

#include "Common/CommonUtil.h"

namespace {

constexpr int kRowKindRole = Qt::UserRole + 1;  // 0 item, 1 header
constexpr int kHeaderBackground = 0xE8E8F0;
constexpr int kHeaderFrame = 0x808080;
constexpr int kChevronOpen = 879;
constexpr int kChevronCollapsed = 875;
constexpr int kChevronSide = 7;

QColor Rgb(int value) {
    return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

}  // namespace

// Paints header rows through the list's header painting and items through PaintItem; a header
// is as wide as the viewport, which breaks the icon flow around it.
class CGroupedIconList::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(CGroupedIconList* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        if (index.data(kRowKindRole).toInt() == 1) {
            m_list->PaintHeader(*painter, option.rect, index.data(Qt::DisplayRole).toString());
        } else {
            const int item = m_list->ItemOfIndex(index);
            if (item >= 0)
                m_list->PaintItem(*painter, option.rect, item,
                                  option.state.testFlag(QStyle::State_Selected));
        }
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        if (index.data(kRowKindRole).toInt() == 1)
            return QSize(std::max(1, m_list->viewport()->width() - 1), kHeaderHeight);
        return m_list->ItemSize();
    }

private:
    CGroupedIconList* m_list;
};

CGroupedIconList::CGroupedIconList(QWidget* parent)
    : QListView(parent), m_model(new QStandardItemModel(this)) {
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setMouseTracking(true);
    setItemDelegate(new Delegate(this));
    setModel(m_model);
}

CGroupedIconList::~CGroupedIconList() = default;

void CGroupedIconList::ClearAll() {
    m_groups.clear();
    m_items.clear();
    Rebuild();
}

void CGroupedIconList::InsertGroupHeader(int index, int groupId, const QString& text) {
    const int at = std::clamp(index, 0, GroupCount());
    m_groups.insert(m_groups.begin() + at, Group{groupId, text});
    Rebuild();
}

int CGroupedIconList::AddItem(const QString& text, const QImage& picture, int groupId) {
    m_items.push_back(Item{text, picture, groupId});
    Rebuild();
    return ItemCount() - 1;
}

int CGroupedIconList::AddItems(std::vector<NewItem> items) {
    const int first = ItemCount();
    if (items.empty()) return first;
    for (NewItem& n : items)
        m_items.push_back(Item{std::move(n.text), std::move(n.picture), n.groupId});
    Rebuild();
    return first;
}

void CGroupedIconList::SetItemPicture(int item, const QImage& picture) {
    if (item < 0 || item >= ItemCount()) return;
    m_items[static_cast<size_t>(item)].picture = picture;
    const QModelIndex index = IndexOfItem(item);
    if (index.isValid()) viewport()->update(visualRect(index));
}

void CGroupedIconList::SetRowGroupId(int item, int groupId) {
    if (item < 0 || item >= ItemCount()) return;
    m_items[static_cast<size_t>(item)].groupId = groupId;
    Rebuild();
}

int CGroupedIconList::GetRowGroupId(int item) const {
    if (item < 0 || item >= ItemCount()) return -1;
    return m_items[static_cast<size_t>(item)].groupId;
}

std::vector<int> CGroupedIconList::ShownOrder() const {
    std::vector<int> order;
    order.reserve(m_items.size());
    if (m_groups.empty()) {
        for (int i = 0; i < ItemCount(); ++i) order.push_back(i);
        return order;
    }
    // Items of no listed group are not shown, as a grouped list of the platform leaves them out.
    for (const Group& group : m_groups)
        for (int i = 0; i < ItemCount(); ++i)
            if (m_items[static_cast<size_t>(i)].groupId == group.id) order.push_back(i);
    return order;
}

void CGroupedIconList::Rebuild() {
    const int selected = SelectedItem();
    m_model->clear();
    m_rowOfItem.assign(m_items.size(), -1);
    m_itemOfRow.clear();
    auto addItemRow = [this](int item) {
        auto* row = new QStandardItem(m_items[static_cast<size_t>(item)].text);
        row->setData(0, kRowKindRole);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_rowOfItem[static_cast<size_t>(item)] = m_model->rowCount();
        m_itemOfRow.push_back(item);
        m_model->appendRow(row);
    };
    if (m_groups.empty()) {
        for (int i = 0; i < ItemCount(); ++i) addItemRow(i);
    } else {
        for (const Group& group : m_groups) {
            auto* header = new QStandardItem(group.text);
            header->setData(1, kRowKindRole);
            header->setFlags(Qt::ItemIsEnabled);
            m_itemOfRow.push_back(-1);
            m_model->appendRow(header);
            for (int i = 0; i < ItemCount(); ++i)
                if (m_items[static_cast<size_t>(i)].groupId == group.id) addItemRow(i);
        }
    }
    if (selected >= 0 && selected < ItemCount()) SelectItem(selected);
}

QModelIndex CGroupedIconList::IndexOfItem(int item) const {
    if (item < 0 || item >= static_cast<int>(m_rowOfItem.size())) return {};
    const int row = m_rowOfItem[static_cast<size_t>(item)];
    return row < 0 ? QModelIndex() : m_model->index(row, 0);
}

int CGroupedIconList::ItemOfIndex(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != m_model) return -1;
    const int row = index.row();
    if (row < 0 || row >= static_cast<int>(m_itemOfRow.size())) return -1;
    return m_itemOfRow[static_cast<size_t>(row)];
}

QRect CGroupedIconList::GroupHeaderRect(int index) const {
    if (index < 0 || index >= GroupCount()) return {};
    int seen = -1;
    for (int row = 0; row < static_cast<int>(m_itemOfRow.size()); ++row) {
        if (m_itemOfRow[static_cast<size_t>(row)] != -1) continue;
        if (++seen == index) return visualRect(m_model->index(row, 0));
    }
    return {};
}

QString CGroupedIconList::GroupHeaderText(int index) const {
    if (index < 0 || index >= GroupCount()) return {};
    return m_groups[static_cast<size_t>(index)].text;
}

int CGroupedIconList::GroupHitTest(const QPoint& point) const {
    if (!IsGroupStateEnabled() || ItemAt(point) >= 0) return -1;
    for (int g = 0; g < GroupCount(); ++g)
        if (GroupHeaderRect(g).contains(point)) return m_groups[static_cast<size_t>(g)].id;
    return -1;
}

int CGroupedIconList::ItemAt(const QPoint& point) const {
    return ItemOfIndex(indexAt(point));
}

QRect CGroupedIconList::ItemRect(int item) const {
    const QModelIndex index = IndexOfItem(item);
    return index.isValid() ? visualRect(index) : QRect();
}

int CGroupedIconList::SelectedItem() const {
    if (selectionModel() == nullptr) return -1;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : ItemOfIndex(selected.first());
}

void CGroupedIconList::SelectItem(int item) {
    const QModelIndex index = IndexOfItem(item);
    if (!index.isValid()) return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void CGroupedIconList::ClearItemSelection() {
    selectionModel()->clearSelection();
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

QString CGroupedIconList::ItemText(int item) const {
    if (item < 0 || item >= ItemCount()) return {};
    return m_items[static_cast<size_t>(item)].text;
}

QImage CGroupedIconList::ItemPicture(int item) const {
    if (item < 0 || item >= ItemCount()) return {};
    return m_items[static_cast<size_t>(item)].picture;
}

void CGroupedIconList::SetItemSize(const QSize& size) {
    m_itemSize = size;
    scheduleDelayedItemsLayout();
}

void CGroupedIconList::SetListBackground(const QColor& colour) {
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, colour);
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
}

void CGroupedIconList::PaintHeader(QPainter& painter, const QRect& rect,
                                   const QString& text) const {
    // The band starts at the viewport's left edge whatever the row's own left is.
    const QRect band(0, rect.top(), rect.right() + 1, rect.height());
    painter.fillRect(band, Rgb(kHeaderBackground));
    painter.setPen(Rgb(kHeaderFrame));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(band.adjusted(0, 0, -1, -1));
    const QImage chevron = LoadPngResourceImage(
        static_cast<unsigned>(IsGroupStateEnabled() ? kChevronOpen : kChevronCollapsed));
    if (!chevron.isNull())
        painter.drawImage(QRect(band.right() + 1 - 16, band.top() + 6, kChevronSide, kChevronSide),
                          chevron);
    painter.drawLine(band.bottomLeft(), band.bottomRight());
    painter.drawLine(band.topLeft(), band.topRight());
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(font());
    painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QStringLiteral("    ") + text);
}

void CGroupedIconList::PaintItem(QPainter& painter, const QRect& rect, int item,
                                 bool selected) const {
    const QImage picture = ItemPicture(item);
    const QPoint at(rect.center().x() - picture.width() / 2, rect.top());
    painter.drawImage(at, picture);
    const QRect label(rect.left(), rect.top() + picture.height(), rect.width(),
                      rect.height() - picture.height());
    if (selected) painter.fillRect(label, palette().color(QPalette::Highlight));
    painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, ItemText(item));
}
