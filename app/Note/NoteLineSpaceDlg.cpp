/*
 * Shows a small pop-up for line spacing with two buttons, one for a fixed value and one for a
 * multiple of the font size, each opening its own list window beside it. Init() sets the state
 * silently. Clicking the button of the other type converts the value and reports it to the
 * listener; picking an item takes the value from its row, reports it and closes everything. The
 * windows do not ask for activation, so closing depends on Qt's focusChanged signal and on an
 * application-wide event filter installed while the pop-up is visible.
 */
#include "Note/NoteLineSpaceDlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "orvi/CGdiPlusBitmapResource.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr int kButtonWidth = 149;
constexpr int kButtonHeight = 27;
constexpr QRect kIconRect(2, 4, 19, 20);
constexpr int kSeparatorX = 27;
constexpr QRgb kSeparatorColour = 0xFFC3C3C3;
constexpr QRgb kArrowColour = 0xFF010101;
// Limits for the two types; ClampToType() picks the pair, so a value must be clamped again
// whenever its type changes.
constexpr float kMinFixed = 1.0f, kMaxFixed = 128.0f;
constexpr float kMinMultiple = 0.1f, kMaxMultiple = 2.0f;
constexpr Qt::WindowFlags kPopupFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;

// A value into the type's range; a value that is not finite becomes the range's lower end.
float ClampToType(int type, float value) {
    const float low = type == CNoteLineSpaceDlg::kTypeMultiple ? kMinMultiple : kMinFixed;
    const float high = type == CNoteLineSpaceDlg::kTypeMultiple ? kMaxMultiple : kMaxFixed;
    if (!std::isfinite(value)) return low;
    return std::clamp(value, low, high);
}

// A widget counts as inside itself. A null widget or a null ancestor gives false, so callers can
// pass pointers that may have been cleared.
bool Inside(const QWidget* widget, const QWidget* ancestor) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w == ancestor) return true;
    }
    return false;
}

}  // namespace

// ---- CLineSpaceButton ----

CLineSpaceButton::CLineSpaceButton(QWidget* parent) : QAbstractButton(parent) {
    setMouseTracking(true);
    // Clicking must not move the keyboard focus, because the dialog treats a change of focus as a
    // reason to close.
    setFocusPolicy(Qt::NoFocus);
}

CLineSpaceButton::~CLineSpaceButton() = default;

bool CLineSpaceButton::Create(const QString& label, const QRect& rect, QWidget* parent, int id,
                              int data) {
    // Second stage of construction for a button made without a parent, as the dialog's member
    // buttons are. Without a parent nothing is changed and false is returned.
    if (parent == nullptr) return false;
    ORVI_LOG(2, kLogPrefix, "PreSubclassWindow()");
    setParent(parent);
    m_nCtrlId = id;
    m_nData = data;
    m_strLabel = label;
    setText(label);  // what the button says, for accessibility (it draws its own face)
    setFont(LabelFont(label));
    setGeometry(rect);
    // Needed because setParent() hides a widget.
    show();
    return true;
}

void CLineSpaceButton::LoadIcons() {
    // The icons are drawn from the program's pictures at paint time; nothing to keep.
    update();
}

// This mark is separate from QAbstractButton's own setChecked() and isChecked(). Only the value 1
// is drawn as checked, and nothing is emitted.
void CLineSpaceButton::SetChecked(int checked) {
    if (m_bChecked == checked) return;
    m_bChecked = checked;
    update();
}

// The first match wins: 3 disabled, 2 pressed, 1 hovered, 0 normal. A button that is both pressed
// and hovered is therefore drawn as pressed.
int CLineSpaceButton::DrawState() const {
    if (!isEnabled()) return 3;
    if (m_nPressed == 2) return 2;
    if (m_bHover != 0) return 1;
    return 0;
}

unsigned CLineSpaceButton::IconId() const {
    const bool checked = m_bChecked == 1;
    switch (DrawState()) {
        case 2:
            return checked ? kIconCheckedPressed : kIconUncheckedPressed;
        case 1:
            // m_bHover is also set by keyboard focus, so the real pointer position decides here.
            // If it is elsewhere, the case falls through to the normal icon, which the disabled
            // state uses as well.
            if (rect().contains(mapFromGlobal(QCursor::pos())))
                return checked ? kIconCheckedHover : kIconUncheckedHover;
            [[fallthrough]];
        default:
            return checked ? kIconCheckedNormal : kIconUncheckedNormal;
    }
}

QImage CLineSpaceButton::Render() const {
    // A QImage with a zero side is null and cannot be painted on, so each side is at least 1.
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgba(m_clrBack));
    QPainter p(&image);
    // If no picture is found the button is still drawn, only without its icon.
    if (std::unique_ptr<Orvi::CGdiPlusBitmapResource> icon = KavelPicture(IconId())) {
        if (const QImage* picture = icon->GetGdiplusBitmap()) p.drawImage(kIconRect, *picture);
    }
    p.fillRect(QRect(kSeparatorX, 0, 1, height()), QColor::fromRgba(kSeparatorColour));
    QPainterPath arrow;
    arrow.moveTo(kArrowLeft, 8);
    arrow.lineTo(kArrowLeft, 18);
    arrow.lineTo(135, 13);
    arrow.closeSubpath();
    p.setPen(QColor::fromRgba(kArrowColour));
    p.setBrush(QColor::fromRgba(kArrowColour));
    p.drawPath(arrow);
    QString text = m_strLabel;
    if (!m_strSecond.isEmpty()) text += QLatin1Char(' ') + m_strSecond;
    // The font is chosen again for the whole text, since a second part makes it longer than the
    // label Create() measured.
    p.setFont(LabelFont(text));
    p.setPen(Qt::black);
    p.drawText(QRect(kLabelLeft, 6, std::max(0, width() - kLabelLeft), std::max(0, height() - 6)),
               Qt::AlignLeft | Qt::AlignTop, text);
    return image;
}

QFont CLineSpaceButton::LabelFont(const QString& text) {
    // 12 points where the label has room between the icon and the arrow, smaller where it has
    // not ("Magnification" would run under the arrow and off the button).
    QFont font(UiLogFont.family());
    // Tries 12 points down to 7 and stops at the first size that fits, with 4 pixels kept free
    // before the arrow. If none fits, 7 is used and the text may overrun.
    for (int points = 12; points > 6; --points) {
        font.setPointSize(points);
        if (QFontMetrics(font).horizontalAdvance(text) <= kArrowLeft - 4 - kLabelLeft) break;
    }
    return font;
}

void CLineSpaceButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

void CLineSpaceButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        ORVI_LOG(2, kLogPrefix, "CLineSpaceButton::OnLButtonDown");
        m_nPressed = 2;
    }
    QAbstractButton::mousePressEvent(event);
}

void CLineSpaceButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        ORVI_LOG(2, kLogPrefix, "CLineSpaceButton::OnLButtonUp");
        // Cleared before the base handler, which emits clicked() from the release: the dialog's
        // slots then run with the button no longer pressed.
        m_nPressed = 0;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void CLineSpaceButton::enterEvent(QEnterEvent* event) {
    m_bHover = 1;
    update();
    QAbstractButton::enterEvent(event);
    // Emitted last, when the hover state is already set. The dialog answers by opening this
    // button's list.
    emit hovered();
}

void CLineSpaceButton::leaveEvent(QEvent* event) {
    m_bHover = 0;
    update();
    QAbstractButton::leaveEvent(event);
}

void CLineSpaceButton::focusInEvent(QFocusEvent* event) {
    m_bHover = 1;
    update();
    QAbstractButton::focusInEvent(event);
}

void CLineSpaceButton::focusOutEvent(QFocusEvent* event) {
    m_bHover = 0;
    update();
    QAbstractButton::focusOutEvent(event);
}

void CLineSpaceButton::keyPressEvent(QKeyEvent* event) {
    // The keyboard never presses the button.
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// QAbstractButton clicks on the release of the space bar, so the release has to be swallowed as
// well as the press.
void CLineSpaceButton::keyReleaseEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        event->accept();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

// ---- CNoteLineSpaceListboxDlg ----

CNoteLineSpaceListboxDlg::CNoteLineSpaceListboxDlg(QWidget* parent)
    : QWidget(parent, kPopupFlags), m_list(this) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_list.setObjectName(QStringLiteral("LineSpaceList"));
    m_list.setGeometry(rect());
    m_list.setSelectionMode(QAbstractItemView::SingleSelection);
    m_list.show();
    // A click or a key that moves the selection chooses the item.
    connect(&m_list, &QListWidget::itemClicked, this, [this] {
        // The item is not passed along; the dialog reads the current row of the list that is
        // visible.
        if (m_pListener != nullptr) m_pListener->onItemChosen();
    });
    connect(&m_list, &QListWidget::itemActivated, this, [this] {
        if (m_pListener != nullptr && m_list.currentItem() != nullptr) m_pListener->onItemChosen();
    });
    hide();
}

CNoteLineSpaceListboxDlg::~CNoteLineSpaceListboxDlg() = default;

// The list widget is not in a layout, so it is fitted to the window by hand.
void CNoteLineSpaceListboxDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_list.setGeometry(rect());
}

// Takes the cursor in screen coordinates. If it lies over the owner, only this list closes and the
// owner treats the point as a click; elsewhere the whole pop-up closes. Without a listener nothing
// happens.
void CNoteLineSpaceListboxDlg::OnDeactivate(const QPoint& cursor) {
    ORVI_LOG(2, kLogPrefix, "CNoteLineSpaceListboxDlg::OnActivate");
    if (m_pListener == nullptr) return;
    QRect owner;
    m_pListener->getOwnerRect(&owner);
    if (owner.contains(cursor)) {
        // Hidden before the owner is told, because the owner may answer by showing a list again.
        hide();
        m_pListener->onClickOnOwner(cursor.x(), cursor.y());
    } else {
        m_pListener->onCloseAll();
    }
}

// ---- CNoteLineSpaceDlg ----

class CNoteLineSpaceDlg::ListListener
    : public CNoteLineSpaceListboxDlg::INoteLineSpaceListBoxDlgListener {
public:
    // The dialog owns this object through m_listListener, so the plain pointer back to it does not
    // outlive the dialog.
    explicit ListListener(CNoteLineSpaceDlg* owner) : m_owner(owner) {}
    void getOwnerRect(QRect* rect) override {
        if (rect != nullptr) *rect = QRect(m_owner->mapToGlobal(QPoint(0, 0)), m_owner->size());
    }
    void onCloseAll() override { m_owner->CloseAll(); }
    void onItemChosen() override { m_owner->OnItemChosen(); }
    void onClickOnOwner(int x, int y) override { m_owner->OnClickOnOwner(QPoint(x, y)); }

private:
    CNoteLineSpaceDlg* m_owner;
};

CNoteLineSpaceDlg::CNoteLineSpaceDlg(QWidget* parent) : QWidget(parent, kPopupFlags) {
    ORVI_LOG(2, kLogPrefix, "CNoteLineSpaceDlg::OnInitDialog() - start");
    setObjectName(QStringLiteral("NoteLineSpaceDlg"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The height is that of the two buttons, 27 each, one above the other.
    resize(152, 54);
    m_fixedButton.Create(QCoreApplication::translate("Kavel", "Fixed"),
                         QRect(0, 0, kButtonWidth, kButtonHeight), this, kFixedButtonId, 0);
    m_magnificationButton.Create(QCoreApplication::translate("Kavel", "Magnification"),
                                 QRect(0, kButtonHeight, kButtonWidth, kButtonHeight), this,
                                 kMagnificationButtonId, 0);
    m_fixedButton.LoadIcons();
    m_magnificationButton.LoadIcons();
    connect(&m_fixedButton, &QAbstractButton::clicked, this,
            [this] { OnClickedLineSpaceFixedBtn(); });
    connect(&m_magnificationButton, &QAbstractButton::clicked, this,
            [this] { OnClickedLineSpaceMagnificationBtn(); });
    // As a menu's submenus: the pointer on a choice opens its list (the type changes only with
    // a click or an item chosen from that list).
    connect(&m_fixedButton, &CLineSpaceButton::hovered, this, [this] {
        // Skips hover signals that arrive while the pop-up is hidden. It also guards the lists,
        // which are created further down in this constructor.
        if (!isVisible()) return;
        m_magnificationList->hide();
        ShowList(*m_fixedList, m_fixedButton);
    });
    connect(&m_magnificationButton, &CLineSpaceButton::hovered, this, [this] {
        if (!isVisible()) return;
        m_fixedList->hide();
        ShowList(*m_magnificationList, m_magnificationButton);
    });
    m_listListener = std::make_unique<ListListener>(this);
    // Each list is a top-level window by its flags but a child of the dialog by ownership. Qt
    // therefore deletes it with the dialog, and Inside(..., this) is true for the widgets in it.
    m_fixedList = new CNoteLineSpaceListboxDlg(this);
    m_magnificationList = new CNoteLineSpaceListboxDlg(this);
    m_fixedList->SetListener(m_listListener.get());
    m_magnificationList->SetListener(m_listListener.get());
    // The row carries the value: row 0 is 0.1 here and 1 in the fixed list. OnItemChosen() and
    // SelectListItem() rely on this, so the items must stay in order and without gaps.
    for (int i = 1; i <= kMagnificationItems; ++i)
        m_magnificationList->GetList().addItem(QStringLiteral("   %1").arg(i / 10.0, 0, 'f', 1));
    for (int i = 1; i <= kFixedItems; ++i)
        m_fixedList->GetList().addItem(QStringLiteral("   %1").arg(i));
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* now) { OnFocusChanged(old, now); });
    hide();
    ORVI_LOG(2, kLogPrefix, "CNoteLineSpaceDlg::OnInitDialog() - end");
}

// The lists are deleted by the QWidget base destructor, after m_listListener has gone. Clearing
// their pointers here keeps them from calling a destroyed listener.
CNoteLineSpaceDlg::~CNoteLineSpaceDlg() {
    if (m_fixedList) m_fixedList->SetListener(nullptr);
    if (m_magnificationList) m_magnificationList->SetListener(nullptr);
}

// Sets the state before the pop-up is shown and does not call the listener. A type that is neither
// fixed nor multiple keeps its value unclamped and leaves both buttons unchecked.
void CNoteLineSpaceDlg::Init(int type, float value, float fontSize) {
    m_nType = type;
    // Set so that a deactivation before a list has opened does not close the pop-up at once;
    // CloseAll() resets it.
    m_bListOpen = 1;
    m_fFontSize = fontSize;
    m_fValue = type == kTypeFixed || type == kTypeMultiple ? ClampToType(type, value) : value;
    CheckTypeButton();
    SelectListItem();
}

void CNoteLineSpaceDlg::CheckTypeButton() {
    m_fixedButton.SetChecked(m_nType == kTypeFixed ? 1 : 0);
    m_magnificationButton.SetChecked(m_nType == kTypeMultiple ? 1 : 0);
}

void CNoteLineSpaceDlg::SelectListItem() {
    // A row outside the list clears the selection instead. Selecting by code emits neither
    // itemClicked nor itemActivated, so this does not count as a choice.
    auto select = [](QListWidget& list, int row) {
        if (row >= 0 && row < list.count())
            list.setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        else
            list.clearSelection();
    };
    if (!std::isfinite(m_fValue)) return;
    // Only the list of the current type is updated. The small addition keeps a product just under
    // a whole number from being cut to the item before: 1.5 gives 15 and so row 14. Values between
    // two items select the lower one, as 24.6 does with 24 in the fixed list.
    if (m_nType == kTypeMultiple)
        select(m_magnificationList->GetList(), static_cast<int>(m_fValue * 10.0f + 1e-4f) - 1);
    else if (m_nType == kTypeFixed)
        select(m_fixedList->GetList(), static_cast<int>(m_fValue) - 1);
}

void CNoteLineSpaceDlg::Report() {
    if (m_pListener != nullptr) m_pListener->onLineSpaceChanged(m_nType, m_fValue);
}

void CNoteLineSpaceDlg::ShowList(CNoteLineSpaceListboxDlg& list, CLineSpaceButton& button) {
    m_bListOpen = 1;
    // The list opens at the button's right edge, 1 pixel below its top. It is a window of its own,
    // so its place is given in screen coordinates.
    const QPoint corner = button.mapToGlobal(QPoint(button.width(), 1));
    list.setGeometry(corner.x(), corner.y(), kListWidth, kListHeight);
    list.show();
    list.raise();
    if (QListWidgetItem* item = list.GetList().currentItem()) list.GetList().scrollToItem(item);
}

void CNoteLineSpaceDlg::OnClickedLineSpaceFixedBtn() {
    ORVI_LOG(2, kLogPrefix, "CNoteLineSpaceDlg::OnClickedLineSpaceFixedBtn()");
    // If the type is already fixed, the click only opens the list and reports nothing.
    if (m_nType != kTypeFixed) {
        // A font size that gives no conversion keeps the value, in the new range.
        const bool usable = std::isfinite(m_fFontSize) && m_fFontSize > 0;
        m_nType = kTypeFixed;
        // A multiple times the font size gives the fixed value: 1.5 at size 12 becomes 18. Large
        // results are cut to the range, so 2.0 at size 72 gives 128 and not 144.
        m_fValue = ClampToType(kTypeFixed, usable ? m_fValue * m_fFontSize : m_fValue);
        CheckTypeButton();
        SelectListItem();
        Report();
    }
    m_magnificationList->hide();
    ShowList(*m_fixedList, m_fixedButton);
}

void CNoteLineSpaceDlg::OnClickedLineSpaceMagnificationBtn() {
    ORVI_LOG(2, kLogPrefix, "CNoteLineSpaceDlg::OnClickedLineSpaceMagnificationBtn()");
    if (m_nType != kTypeMultiple) {
        const bool usable = std::isfinite(m_fFontSize) && m_fFontSize > 0;
        float value = m_fValue;
        if (usable) {
            // One decimal, halves rounded up.
            const double tenths = std::floor(double(m_fValue) / m_fFontSize * 10.0 + 0.5);
            // A result that is not finite becomes the largest multiple here, because ClampToType()
            // would turn it into the smallest.
            value = std::isfinite(tenths) ? static_cast<float>(tenths / 10.0) : kMaxMultiple;
        }
        m_nType = kTypeMultiple;
        m_fValue = ClampToType(kTypeMultiple, value);
        CheckTypeButton();
        SelectListItem();
        // Reported only after type, value, buttons and list agree, so a listener that looks back
        // at the pop-up finds the new state.
        Report();
    }
    m_fixedList->hide();
    ShowList(*m_magnificationList, m_magnificationButton);
}

void CNoteLineSpaceDlg::OnItemChosen() {
    // The list shown is the one chosen from (a list opened by hovering over the other type's
    // button sets that type); the value is the item's place in its list, never its text.
    if (m_magnificationList->isVisible() && !m_fixedList->isVisible())
        m_nType = kTypeMultiple;
    else if (m_fixedList->isVisible() && !m_magnificationList->isVisible())
        m_nType = kTypeFixed;
    if (m_nType == kTypeMultiple) {
        const int row = m_magnificationList->GetList().currentRow();
        // With no current row there is nothing to take: no report is made and the pop-up stays
        // open.
        if (row < 0) return;
        m_fValue = static_cast<float>((row + 1) / 10.0);
    } else if (m_nType == kTypeFixed) {
        const int row = m_fixedList->GetList().currentRow();
        if (row < 0) return;
        m_fValue = static_cast<float>(row + 1);
    } else {
        return;
    }
    Report();
    // The lists are hidden only after the row has been read and reported, since which list is
    // visible tells the type.
    CloseAll();
}

void CNoteLineSpaceDlg::CloseAll() {
    // Reset before anything is hidden: if hiding moves the focus, OnDeactivate() then finds 0 and
    // hides the rest.
    m_bListOpen = 0;
    m_fixedList->hide();
    m_magnificationList->hide();
    hide();
}

// Acts only on the button of the other type. The switch makes the types match, so a clicked()
// signal from the same press just opens the list and does not convert or report a second time.
void CNoteLineSpaceDlg::OnClickOnOwner(const QPoint& global) {
    const QPoint local = mapFromGlobal(global);
    if (m_fixedButton.geometry().contains(local) && m_nType == kTypeMultiple)
        OnClickedLineSpaceFixedBtn();
    else if (m_magnificationButton.geometry().contains(local) && m_nType == kTypeFixed)
        OnClickedLineSpaceMagnificationBtn();
}

// With m_bListOpen at 0 everything closes wherever the cursor is. Otherwise the pop-up goes only
// when neither list is showing and the cursor is outside it.
void CNoteLineSpaceDlg::OnDeactivate(const QPoint& cursor) {
    if (m_bListOpen == 0) {
        m_fixedList->hide();
        m_magnificationList->hide();
        hide();
    }
    if (!m_fixedList->isVisible() && !m_magnificationList->isVisible() &&
        !QRect(mapToGlobal(QPoint(0, 0)), size()).contains(cursor))
        hide();
}

void CNoteLineSpaceDlg::OnFocusChanged(QWidget* old, QWidget* now) {
    if (!isVisible()) return;
    const QPoint cursor = QCursor::pos();
    // A list that loses the focus is asked first, since its OnDeactivate() may close the whole
    // pop-up or pass the point on as a click. The return keeps the same change from being handled
    // twice.
    for (CNoteLineSpaceListboxDlg* list : {m_fixedList.data(), m_magnificationList.data()}) {
        if (list != nullptr && list->isVisible() && Inside(old, list) && !Inside(now, list)) {
            list->OnDeactivate(cursor);
            return;
        }
    }
    // Focus moving from a button into one of the lists does not count as leaving, because the
    // lists are children of this widget.
    if (Inside(old, this) && !Inside(now, this)) {
        OnDeactivate(cursor);
        return;
    }
    // Another control took the focus: the pop-up's windows had the activation until then. (No
    // focus at all is the program losing it, or a window of the pop-up's own being shown.)
    if (now != nullptr && !IsOwnWidget(now)) OnActivationLost(cursor);
}

bool CNoteLineSpaceDlg::IsOwnWidget(const QWidget* widget) const {
    if (widget == nullptr) return false;
    // The toggle button belongs to another part of the window but counts as the pop-up's own, so
    // pressing it is not taken for a press outside.
    if (Inside(widget, this) || Inside(widget, m_toggleButton.data())) return true;
    for (const CNoteLineSpaceListboxDlg* list : {m_fixedList.data(), m_magnificationList.data()}) {
        if (list != nullptr && Inside(widget, list)) return true;
    }
    return false;
}

// Works on screen rectangles, which also covers a press delivered to some other widget while the
// pointer is over the pop-up. Hidden windows do not count.
bool CNoteLineSpaceDlg::IsOwnPoint(const QPoint& global) const {
    auto contains = [&global](const QWidget* w) {
        return w != nullptr && w->isVisible() &&
               QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(global);
    };
    return contains(this) || contains(m_fixedList.data()) || contains(m_magnificationList.data()) ||
           contains(m_toggleButton.data());
}

// A visible list handles the loss alone, as it closes either itself or everything. The dialog's
// own rule applies only when no list is showing.
void CNoteLineSpaceDlg::OnActivationLost(const QPoint& cursor) {
    if (!isVisible()) return;
    for (CNoteLineSpaceListboxDlg* list : {m_fixedList.data(), m_magnificationList.data()}) {
        if (list != nullptr && list->isVisible()) {
            list->OnDeactivate(cursor);
            return;
        }
    }
    OnDeactivate(cursor);
}

void CNoteLineSpaceDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The filter sees the events of the whole application, so it is installed only while the
    // pop-up is visible. The flag keeps installing and removing in pairs.
    if (!m_watching) {
        qApp->installEventFilter(this);
        m_watching = true;
    }
}

void CNoteLineSpaceDlg::hideEvent(QHideEvent* event) {
    if (m_watching) {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
    QWidget::hideEvent(event);
}

bool CNoteLineSpaceDlg::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TabletPress: {
            // Qt can deliver a press to the native window object before the widget. That one is
            // skipped, since the cast to QWidget below would not be valid for it.
            if (!watched->isWidgetType()) break;
            const QPoint at = static_cast<QSinglePointEvent*>(event)->globalPosition().toPoint();
            // Both tests must fail before the press counts as outside. The event is not consumed,
            // so the control that was pressed still gets it.
            if (!IsOwnWidget(static_cast<QWidget*>(watched)) && !IsOwnPoint(at))
                OnActivationLost(at);
            break;
        }
        case QEvent::Hide:
            // The owner went (a switch to another tool's form, the pane closed).
            if (watched == parentWidget()) CloseAll();
            break;
        case QEvent::ApplicationDeactivate:
            // When the program loses activation there is often no new focus widget, a case
            // OnFocusChanged() mostly ignores, so the pop-up is closed from here.
            CloseAll();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}
