/*
 * Lets the user set the alignment and line spacing of the selected text and keeps the controls in
 * step with what the owner window reports. OnInitialUpdate builds the controls and reads the mode;
 * after that, a chosen entry or a clicked mode goes to the owner as a spacing together with its
 * mode. The stored mode decides how entries are listed, read and shown, so it has to be set before
 * the list is refilled. The list is also refilled each time its popup opens, which picks up a
 * spacing changed elsewhere.
 */
#include "Object/PropertyParagraph.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <optional>

#include "Common/ComboBoxEdit.h"
#include "Common/KavelDialog.h"
#include "Common/RegisteredWindow.h"
#include "Object/ObjectBaseButton.h"
#include "Object/ObjectStaticEx.h"
#include "Object/PropertyMain.h"
#include "Object/PropertyPaneValues.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kParagraphLog = "[APP] ";
constexpr int kSpacingBoxKind = 4;

using PropertyPaneValues::kSpacingFixed;
using PropertyPaneValues::kSpacingMultiple;
using PropertyPaneValues::kSpacingNone;

struct ParagraphAlignButton {
    int id;
    int value;  // what the objects take: 0 left, 1 right, 2 centre, 3 both sides
    unsigned normal, pressed, hover, disabled;
};
// Rows are in screen order, left to right, and the value is not the row number: centre is second
// but stands for 2, while right is third and stands for 1. The normal and disabled states share
// one image.
constexpr ParagraphAlignButton kParagraphAlignButtons[4] = {
    {CObjectPropertyParagraph::kLeftId, 0, 1549, 1551, 1550, 1549},
    {CObjectPropertyParagraph::kCenterId, 2, 1552, 1554, 1553, 1552},
    {CObjectPropertyParagraph::kRightId, 1, 1555, 1557, 1556, 1555},
    {CObjectPropertyParagraph::kBothId, 3, 1558, 1560, 1559, 1558},
};

// Both mode buttons get the same parent, and Qt makes sibling radio buttons exclusive, so checking
// one clears the other without code here.
QRadioButton* MakeModeButton(QWidget* parent, int id, int textId, QPoint at) {
    auto* button = new QRadioButton(KavelString(textId), parent);
    button->setObjectName(QStringLiteral("Radio%1").arg(id));
    button->setFont(CObjectPropertyPane::ButtonFont());
    button->setAutoFillBackground(true);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Window, Qt::white);
    button->setPalette(palette);
    button->setGeometry(QRect(at, QSize(160, 24)));
    button->show();
    return button;
}

}  // namespace

CObjectPropertyParagraph::CObjectPropertyParagraph(CObjectPropertyMain* owner, QWidget* parent)
    : CObjectPropertyPane(kTemplateId, owner, parent) {}

CObjectPropertyParagraph::~CObjectPropertyParagraph() {
    // Unhooked before the base destructors run, so popup events during teardown do not reach a
    // partly destroyed pane.
    if (m_spacing) m_spacing->GetPopup().removeEventFilter(this);
}

// The index follows the table order, so 1 is the centre button. Null for an index outside 0 to 3
// and before OnInitialUpdate has made the buttons.
CObjectBaseButton* CObjectPropertyParagraph::alignButton(int index) const {
    return index >= 0 && index < 4 ? m_align[index] : nullptr;
}

float CObjectPropertyParagraph::Density() const {
    // Without an owner the 0 passed here is replaced by the default density of 3, so callers can
    // divide by the result.
    return PropertyPaneValues::UsableDensity(Owner() ? Owner()->getDensity() : 0.0f);
}

void CObjectPropertyParagraph::OnInitialUpdate() {
    // While this is false, OnSpacingChosen and OnModeClicked do not write a spacing to the owner,
    // so filling the controls cannot change the selection.
    m_initialised = false;
    CObjectStaticEx::Style style = LabelStyle();
    style.lineAlignment = CObjectStaticEx::kNear;
    // QRect built from two points includes both corners: (20, 24) to (119, 45) is 100 wide and 22
    // tall.
    const struct {
        int id;
        QRect rect;
        int text;
    } labels[2] = {{kAlignLabelId, QRect(QPoint(20, 24), QPoint(119, 45)), 59476},
                   {kSpacingLabelId, QRect(QPoint(20, 62), QPoint(119, 84)), 59481}};
    for (int i = 0; i < 2; ++i)
        m_labels[i] = AddLabel(labels[i].id, labels[i].rect, labels[i].text, style);

    for (int i = 0; i < 4; ++i) {
        const ParagraphAlignButton& b = kParagraphAlignButtons[i];
        m_align[i] = new CObjectBaseButton(this);
        // The buttons are 31 wide and stand edge to edge, at x = 129, 160, 191 and 222.
        m_align[i]->Create(QString(), QRect(129 + 31 * i, 18, 31, 33), this, b.id);
        m_align[i]->setObjectName(QStringLiteral("Align%1").arg(b.id));
        m_align[i]->SetImages(b.normal, b.pressed, b.hover, b.disabled);
        const int value = b.value;
        connect(m_align[i], &QAbstractButton::clicked, this,
                [this, value] { OnAlignClicked(value); });
    }

    m_spacing = new CSkinCombo();
    m_spacing->Create(0, QRect(129, 60, 45, 30), this, kSpacingBoxId);
    m_spacing->setObjectName(QStringLiteral("LineSpacingBox"));
    m_spacing->SetImages(849, 851, 850, 849);
    m_spacing->SetType(kSpacingBoxKind);
    m_spacing->setGeometry(129, 60, 45, 30);
    m_spacing->GetPopup().installEventFilter(this);
    connect(m_spacing, &CSkinCombo::comboNotify, this, [this](int id, int code) {
        if (id == kSpacingBoxId && code == CBN_SELCHANGE) OnSpacingChosen();
    });

    m_fixed = MakeModeButton(this, kFixedId, 59482, QPoint(129, 102));
    m_multiple = MakeModeButton(this, kMultipleId, 59483, QPoint(129, 130));
    connect(m_fixed, &QRadioButton::clicked, this, [this] { OnModeClicked(kSpacingFixed); });
    connect(m_multiple, &QRadioButton::clicked, this, [this] { OnModeClicked(kSpacingMultiple); });

    m_mode = Owner() ? Owner()->getParagraphLineValueOption() : kSpacingNone;
    // A mode other than 0 or 1 becomes -1: both radio buttons stay unchecked, and the list stays
    // empty until its popup opens.
    if (m_mode != kSpacingFixed && m_mode != kSpacingMultiple) m_mode = kSpacingNone;
    if (m_mode != kSpacingNone) {
        QRadioButton* radio = m_mode == kSpacingFixed ? m_fixed : m_multiple;
        // setChecked does not emit clicked, so marking the reported mode does not run
        // OnModeClicked.
        radio->setChecked(true);
        radio->setFocus(Qt::OtherFocusReason);
        FillSpacingList();
    }
}

void CObjectPropertyParagraph::FillSpacingList() {
    // With no mode set the list offers multiples, which matches the mode OnSpacingChosen then
    // takes on.
    const int mode = m_mode == kSpacingFixed ? kSpacingFixed : kSpacingMultiple;
    const float spacing = Owner() ? Owner()->getParagraphLineSize() : -1.0f;
    const QString current = PropertyPaneValues::SpacingText(spacing, mode, Density());
    m_entries = PropertyPaneValues::SpacingEntries(mode);
    CComboBoxList& list = m_spacing->GetList();
    list.clear();
    list.addItems(m_entries);
    // A multiple of 1.5 gives the text "1.5", which is row 14 of the list starting at "0.1". A
    // spacing between entries finds no row and is shown as text alone; with no spacing the text is
    // empty.
    const int row = PropertyPaneValues::FindEntry(m_entries, current);
    if (row >= 0) {
        list.setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        m_spacing->SetEditText(m_entries[row]);
    } else {
        m_spacing->SetEditText(current);
    }
}

void CObjectPropertyParagraph::OnSpacingChosen() {
    if (!m_initialised || !Owner()) return;
    // Without a mode the list offers multiples, and the choice makes the spacing one.
    if (m_mode == kSpacingNone) {
        m_mode = kSpacingMultiple;
        m_multiple->setChecked(true);
    }
    // The value is read from the box's text, not from the row, so the text has to be in the units
    // of m_mode, which is settled just above.
    const double v = PropertyPaneValues::SpacingValue(m_spacing->GetText(), m_mode, Density());
    Owner()->setParagraphLineSize(static_cast<float>(v), m_mode);
    ORVI_LOG(0, kParagraphLog, "OnCbnSelchangeComboLinesize(lineSize =%f)", v);
}

void CObjectPropertyParagraph::OnModeClicked(int mode) {
    // Stored first because FillSpacingList below lists the entries of m_mode. Clicking the mode
    // the selection already has ends at the next line.
    m_mode = mode;
    if (!Owner() || mode == Owner()->getParagraphLineValueOption()) return;
    if (m_initialised) {
        // The old spacing is read before anything is set, and the font size is needed because a
        // multiple is relative to it. When no conversion is possible the owner keeps its spacing,
        // and just the list changes.
        const std::optional<double> converted = PropertyPaneValues::ConvertSpacing(
            Owner()->getParagraphLineSize(), Owner()->getFontSize(), Density(), mode);
        if (converted) Owner()->setParagraphLineSize(static_cast<float>(*converted), mode);
    }
    FillSpacingList();
}

void CObjectPropertyParagraph::OnAlignClicked(int value) {
    // The owner is updated before the subscribed windows are told, so a window that asks back
    // finds the new alignment.
    if (Owner()) Owner()->setParagraphLineValueSort(value);
    SendToSubscribedWindows(kAlignMessage, value, 0);
}

bool CObjectPropertyParagraph::eventFilter(QObject* watched, QEvent* event) {
    // The list refills as it opens, marking the selection's spacing without applying it.
    if (m_spacing && watched == &m_spacing->GetPopup() && event->type() == QEvent::Show)
        FillSpacingList();
    return CObjectPropertyPane::eventFilter(watched, event);
}

// False means that the box has no edit field yet and the focus has not moved.
bool CObjectPropertyParagraph::FocusFromTab() {
    if (!m_spacing || !m_spacing->GetEditPart().GetEdit()) return false;
    m_spacing->GetEditPart().GetEdit()->setFocus(Qt::OtherFocusReason);
    return true;
}

bool CObjectPropertyParagraph::PreTranslateKey(QKeyEvent* event) {
    // The callback moves the focus to the close button when one of the two mode buttons has it,
    // and otherwise does nothing.
    return PreTranslateChoiceKey(event, [this] {
        if (Owner() && ((m_fixed && m_fixed->hasFocus()) || (m_multiple && m_multiple->hasFocus())))
            Owner()->focusCloseButton();
    });
}
