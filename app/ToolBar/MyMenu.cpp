/*
 * Edits the toolbar's row as a text of catalogue indexes, each followed by a backslash, shown in
 * two lists. Adding appends to that text; removing and moving change the right list first and read
 * the text back from its rows. After each such change both lists are refilled from the text, the
 * right one first because it clears the availability flags that the left one reads. Selection and
 * button states are then restored, since refilling discards the list items. The options are
 * written on OK only.
 */
#include "ToolBar/MyMenu.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "Common/CommonUtil.h"
#include "Common/NoteOptions.h"
#include "ToolBar/KavelToolBarPane.h"
#include "ToolBar/MyMenuLeftListCtrl.h"
#include "ToolBar/MyMenuRightListCtrl.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
// A row holding this many separators offers no more.
constexpr int kMaxSeparators = 15;

// A picture that cannot be had gives an empty icon, so the entry is still listed by its name.
QIcon ListIcon(unsigned id) {
    const QImage picture = KavelIconPicture(id);
    return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
}

}  // namespace

struct CMyMenu::Private {
    int m_nSeparatorCount = 0;
    // One flag per catalogue entry: 1 lists it on the left, 0 keeps it out. fillRightList only
    // ever sets flags to 0, so whoever takes an entry out of the row must call SetAllAvailable
    // before refilling.
    int m_abAvailable[MyMenuCatalogue::kEntryCount];
    QString m_strMyMenu;
    CMyMenuLeftListCtrl* m_pLeftList = nullptr;
    CMyMenuRightListCtrl* m_pRightList = nullptr;
    QLabel* m_available = nullptr;
    QLabel* m_myMenu = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;

    Private() { std::fill(std::begin(m_abAvailable), std::end(m_abAvailable), 1); }
    void SetAllAvailable() { std::fill(std::begin(m_abAvailable), std::end(m_abAvailable), 1); }
};

CMyMenu::CMyMenu(QWidget* parent) : CKavelDialog(kTemplateId, parent), d(new Private) {
    ORVI_LOG(0, kLogPrefix, "CMyMenu()");
    OnInitDialog();
}

// Defined here because the unique_ptr needs the complete Private type to destroy it.
CMyMenu::~CMyMenu() {
    ORVI_LOG(0, kLogPrefix, "~CMyMenu()");
}

const QString& CMyMenu::GetMyMenuText() const {
    return d->m_strMyMenu;
}

int CMyMenu::GetSeparatorCount() const {
    return d->m_nSeparatorCount;
}

CMyMenuLeftListCtrl* CMyMenu::GetLeftList() const {
    return d->m_pLeftList;
}

CMyMenuRightListCtrl* CMyMenu::GetRightList() const {
    return d->m_pRightList;
}

QPushButton* CMyMenu::GetButton(int id) const {
    switch (id) {
        case kAddButton:
            return d->m_add;
        case kRemoveButton:
            return d->m_remove;
        case kUpButton:
            return d->m_up;
        case kDownButton:
            return d->m_down;
        case IDOK:
            return d->m_ok;
        case IDCANCEL:
            return d->m_cancel;
        default:
            return nullptr;
    }
}

void CMyMenu::OnInitDialog() {
    ORVI_LOG(0, kLogPrefix, "OnInitDialog()");
    d->m_pLeftList = new CMyMenuLeftListCtrl(this);
    d->m_pLeftList->setObjectName(QStringLiteral("LeftList"));
    d->m_pLeftList->setGeometry(24, 36, 226, 266);
    d->m_pRightList = new CMyMenuRightListCtrl(this);
    d->m_pRightList->setObjectName(QStringLiteral("RightList"));
    d->m_pRightList->setGeometry(301, 35, 226, 266);

    const QFont font = KavelDialogFont(400);
    auto label = [&](int id, const QRect& rect) {
        auto* l = new QLabel(KavelString(id), this);
        l->setFont(font);
        l->setGeometry(rect);
        return l;
    };
    d->m_available = label(2039, QRect(24, 18, 226, 17));
    d->m_myMenu = label(2142, QRect(301, 18, 150, 17));
    auto button = [&](const QString& text, const QRect& rect, void (CMyMenu::*handler)()) {
        auto* b = new QPushButton(text, this);
        b->setFont(font);
        b->setGeometry(rect);
        // Push buttons in a dialog are auto-default by default, so a focused one would take over
        // the Enter key. Turning that off leaves OK as the default button.
        b->setAutoDefault(false);
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    d->m_add = button(QStringLiteral(">>"), QRect(262, 140, 27, 27), &CMyMenu::OnBnClickedRight);
    d->m_remove = button(QStringLiteral("<<"), QRect(262, 170, 27, 27), &CMyMenu::OnBnClickedLeft);
    d->m_up = button(QStringLiteral("∧"), QRect(484, 12, 20, 20), &CMyMenu::OnBnClickedUp);
    d->m_down = button(QStringLiteral("∨"), QRect(507, 12, 20, 20), &CMyMenu::OnBnClickedDown);
    d->m_ok = button(KavelString(59441), QRect(345, 311, 86, 26), &CMyMenu::OnBnClickedOk);
    d->m_ok->setDefault(true);
    d->m_cancel = button(KavelString(59442), QRect(441, 311, 86, 26), &CMyMenu::OnBnClickedCancel);
    d->m_pLeftList->setFont(font);
    d->m_pRightList->setFont(font);

    setWindowTitle(KavelString(2060));
    for (QPushButton* b : {d->m_up, d->m_down, d->m_remove, d->m_add}) b->setEnabled(false);
    setFixedSize(551, CaptionHeight + 354);

    connect(d->m_pLeftList, &CMyMenuLeftListCtrl::rowSelected, this, &CMyMenu::setFocusLeftList);
    connect(d->m_pRightList, &CMyMenuLeftListCtrl::rowSelected, this, &CMyMenu::setFocusRightList);
    connect(d->m_pLeftList, &CMyMenuLeftListCtrl::rowMoveRequested, this,
            &CMyMenu::OnBnClickedRight);
    connect(d->m_pRightList, &CMyMenuLeftListCtrl::rowMoveRequested, this,
            &CMyMenu::OnBnClickedLeft);
    // The lists must be filled before FitListsToNames, which measures the names from their rows.
    CreateMyMenu();
    FitListsToNames();
}

void CMyMenu::FitListsToNames() {
    // Every entry lies in one of the two lists, so together they measure every name.
    int widest = 0;
    for (const QListWidget* list :
         {static_cast<QListWidget*>(d->m_pLeftList), static_cast<QListWidget*>(d->m_pRightList)})
        widest = std::max(widest, list->sizeHintForColumn(0));
    const int frame = 2 * d->m_pLeftList->frameWidth();
    const int scrollBar =
        d->m_pLeftList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, d->m_pLeftList);
    // The lists start 226 wide. With a widest row of 230, a frame of 2 in total and a scroll bar
    // of 17, grow is 230 + 2 + 17 - 226 = 23. The add and remove buttons then move by 23, the
    // right list moves and widens by 23, and what belongs to the right edge moves by 46, as does
    // the dialog's width. Names that already fit give 0 and leave the layout alone.
    const int grow = std::max(0, widest + frame + scrollBar - d->m_pLeftList->width());
    if (grow == 0) return;
    const auto widen = [grow](QWidget* w, int shift) {
        w->setGeometry(w->x() + shift, w->y(), w->width() + grow, w->height());
    };
    const auto shift = [](QWidget* w, int by) { w->move(w->x() + by, w->y()); };
    widen(d->m_pLeftList, 0);
    widen(d->m_available, 0);
    shift(d->m_add, grow);
    shift(d->m_remove, grow);
    widen(d->m_pRightList, grow);
    shift(d->m_myMenu, grow);
    for (QWidget* w : {static_cast<QWidget*>(d->m_up), static_cast<QWidget*>(d->m_down),
                       static_cast<QWidget*>(d->m_ok), static_cast<QWidget*>(d->m_cancel)})
        shift(w, 2 * grow);
    setFixedSize(width() + 2 * grow, height());
}

void CMyMenu::CreateMyMenu() {
    ORVI_LOG(0, kLogPrefix, "CreateMyMenu()");
    // Without options the dialog starts with an empty row.
    d->m_strMyMenu = NoteOptions() ? NoteOptions()->m_values.myMenu : QString();
    fillRightList();
    fillLeftList();
}

// Rebuilds the right list and the separator count from the working text, and marks the entries it
// finds as taken. It never marks one as available again, so it has to run before fillLeftList.
void CMyMenu::fillRightList() {
    CMyMenuRightListCtrl* list = d->m_pRightList;
    list->setUpdatesEnabled(false);
    list->clear();
    d->m_nSeparatorCount = 0;
    for (const QString& element : MyMenuCatalogue::Elements(d->m_strMyMenu)) {
        const int idx = MyMenuCatalogue::EntryIndex(element);
        // Elements that name no catalogue entry are skipped, so they drop out of the text the next
        // time it is read back from the rows.
        if (idx < 0) continue;
        auto* item = new QListWidgetItem;
        if (idx == MyMenuCatalogue::kSeparator) {
            item->setIcon(ListIcon(MyMenuCatalogue::kBlankListIcon));
            // Separators may repeat, so they are counted instead of being taken at first use. The
            // 14th still leaves entry 0 on offer; the 15th withdraws it.
            if (++d->m_nSeparatorCount >= kMaxSeparators) d->m_abAvailable[0] = 0;
        } else {
            item->setText(MyMenuCatalogue::EntryName(idx));
            item->setIcon(ListIcon(MyMenuCatalogue::kListIcon[idx]));
            d->m_abAvailable[idx] = 0;
        }
        // The catalogue index travels with the item, because a row number says nothing about which
        // entry the row shows.
        item->setData(CMyMenuLeftListCtrl::ItemIndexRole, idx);
        list->addItem(item);
    }
    list->setUpdatesEnabled(true);
}

// Lists the entries still flagged 1, in catalogue order, so an entry taken out of the row returns
// to its old place among the others.
void CMyMenu::fillLeftList() {
    CMyMenuLeftListCtrl* list = d->m_pLeftList;
    list->setUpdatesEnabled(false);
    list->clear();
    for (int idx = 0; idx < MyMenuCatalogue::kEntryCount; ++idx) {
        if (d->m_abAvailable[idx] != 1) continue;
        auto* item = new QListWidgetItem(ListIcon(MyMenuCatalogue::kListIcon[idx]),
                                         MyMenuCatalogue::EntryName(idx));
        item->setData(CMyMenuLeftListCtrl::ItemIndexRole, idx);
        list->addItem(item);
    }
    list->setUpdatesEnabled(true);
}

bool CMyMenu::IsInMyMenu(int index) const {
    for (int row = 0; row < d->m_pRightList->count(); ++row)
        if (d->m_pRightList->ItemIndex(row) == index) return true;
    return false;
}

// Rows holding entries 2, 0 and 9 give "2\0\9\". Every index is followed by a backslash, the last
// one too, which is why OnBnClickedRight can simply append. An empty list gives an empty text.
QString CMyMenu::RowTextFromRightList() const {
    QString text;
    for (int row = 0; row < d->m_pRightList->count(); ++row)
        text += QString::number(d->m_pRightList->ItemIndex(row)) + u'\\';
    return text;
}

// A row outside the list is ignored, so the current selection stays.
void CMyMenu::SelectRow(CMyMenuLeftListCtrl* list, int row) {
    if (row < 0 || row >= list->count()) return;
    list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    list->scrollToItem(list->item(row));
}

void CMyMenu::OnBnClickedRight() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedRight()");
    CMyMenuLeftListCtrl* left = d->m_pLeftList;
    int s = left->SelectedRow();
    if (s >= 0) {
        const int idx = left->ItemIndex(s);
        // The first row skips the duplicate check, so a separator listed there can be added again
        // and again. Any other row is added only while the right list lacks its entry.
        if (s == 0 || !IsInMyMenu(idx)) {
            d->m_strMyMenu += QString::number(idx) + u'\\';
            // The flags need no reset here, since adding can only take entries off the left list.
            fillRightList();
            fillLeftList();
        }
    }
    left->setFocus();
    if (s >= 0) {
        // The added entry usually leaves the list, so the same row number now shows the next one.
        // If it was the last, for example row 4 of 5, only 4 rows remain and the selection steps
        // back to row 3. Repeated clicks thus work through the list.
        if (s >= left->count()) s = s - 1;
        if (left->count() > 0) SelectRow(left, s);
    }
    setFocusLeftList();
}

void CMyMenu::OnBnClickedLeft() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedLeft()");
    CMyMenuRightListCtrl* right = d->m_pRightList;
    int s = right->SelectedRow();
    if (s >= 0) {
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete right->takeItem(s);
        // The text must be read before the refill, which clears the list. Without the flag reset
        // that follows, the removed entry would be missing from both lists.
        d->m_strMyMenu = RowTextFromRightList();
        d->SetAllAvailable();
        fillRightList();
        fillLeftList();
    }
    right->setFocus();
    if (s >= 0) {
        if (s >= right->count()) s = s - 1;
        if (right->count() > 0) SelectRow(right, s);
    }
    setFocusRightList();
}

// Swaps only the stored indexes of two rows; the names and icons follow when the lists are
// refilled from the new text. Both rows must exist. The refill destroys both items, so their
// pointers must not be used after it.
void CMyMenu::ExchangeRightRows(int a, int b) {
    CMyMenuRightListCtrl* right = d->m_pRightList;
    QListWidgetItem* first = right->item(a);
    QListWidgetItem* second = right->item(b);
    const int firstIndex = first->data(CMyMenuLeftListCtrl::ItemIndexRole).toInt();
    first->setData(CMyMenuLeftListCtrl::ItemIndexRole,
                   second->data(CMyMenuLeftListCtrl::ItemIndexRole));
    second->setData(CMyMenuLeftListCtrl::ItemIndexRole, firstIndex);
    d->m_strMyMenu = RowTextFromRightList();
    d->SetAllAvailable();
    fillRightList();
    fillLeftList();
}

void CMyMenu::OnBnClickedUp() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedUp()");
    CMyMenuRightListCtrl* right = d->m_pRightList;
    const int s = right->SelectedRow();
    // The top row cannot move up and just keeps its selection.
    if (s == 0) {
        right->setFocus();
        SelectRow(right, 0);
        return;
    }
    if (s > 0) {
        ExchangeRightRows(s, s - 1);
        right->setFocus();
        SelectRow(right, s - 1);
    }
    setFocusRightList();
}

void CMyMenu::OnBnClickedDown() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedDown()");
    CMyMenuRightListCtrl* right = d->m_pRightList;
    const int s = right->SelectedRow();
    // The last row has nowhere to go: with 3 rows, row 2 gives 2 + 1 == 3 and only the focus is
    // set.
    if (s + 1 == right->count()) {
        right->setFocus();
    } else if (s >= 0) {
        ExchangeRightRows(s, s + 1);
        right->setFocus();
        SelectRow(right, s + 1);
    }
    setFocusRightList();
}

// Sets the buttons for work in the left list, where only adding makes sense. With rows present but
// none selected, the add button keeps its state.
void CMyMenu::setFocusLeftList() {
    ORVI_LOG(0, kLogPrefix, "setFocusLeftList()");
    CMyMenuLeftListCtrl* left = d->m_pLeftList;
    if (left->count() == 0) {
        d->m_add->setEnabled(false);
    } else if (const int s = left->SelectedRow(); s >= 0) {
        d->m_add->setEnabled(s == 0 || !IsInMyMenu(left->ItemIndex(s)));
    }
    d->m_remove->setEnabled(false);
    d->m_up->setEnabled(false);
    d->m_down->setEnabled(false);
}

void CMyMenu::setFocusRightList() {
    ORVI_LOG(0, kLogPrefix, "setFocusRightList()");
    const int s = d->m_pRightList->SelectedRow();
    const int n = d->m_pRightList->count();
    // With 3 rows, row 0 allows only down, row 1 both ways and row 2 only up; without a selection
    // neither is enabled.
    d->m_up->setEnabled(s >= 1);
    d->m_down->setEnabled(s >= 0 && s + 1 != n);
    d->m_remove->setEnabled(true);
    d->m_add->setEnabled(false);
}

void CMyMenu::OnBnClickedOk() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedOk()");
    done(IDOK);
    // The right list is still read after done, so done must not destroy the dialog at once.
    const QString text = RowTextFromRightList();
    auto* frame = qobject_cast<QWidget*>(GetMainFrameWindow());
    if (frame == nullptr) {
        ORVI_LOG(0, kLogPrefix, "OnBnClickedOk() : pFrame is NULL !!");
        return;
    }
    // The frame's My menu operation on the toolbar pane it holds.
    auto* pane = frame->findChild<CKavelToolBarPane*>();
    // The order matters: the old row is removed, the new text is stored, and only then is the row
    // built again, because the toolbar builds it from the options. Without a pane the text is
    // stored all the same.
    if (pane) pane->ShowMyMenuRow(true);
    if (NoteOptions()) NoteOptions()->SetMyMenu(text, false);
    if (pane) pane->ShowMyMenuRow(false);
}

// Nothing has to be undone, because the edits touched only the dialog's own working text.
// Rejecting the dialog also ends here.
void CMyMenu::OnBnClickedCancel() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedCancel()");
    done(IDCANCEL);
}

bool CMyMenu::eventFilter(QObject* watched, QEvent* event) {
    // The arrow keys move list selections only, never the focus between buttons.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && watched != d->m_pLeftList &&
            watched != d->m_pRightList)
            return true;
    }
    return CKavelDialog::eventFilter(watched, event);
}
