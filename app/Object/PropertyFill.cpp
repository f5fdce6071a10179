/*
 * Lets the user choose between no fill and a solid colour, and passes each choice to the selected
 * objects. OnInitialUpdate reads the current fill from the owner and sets the buttons and the
 * palette to match. After that, clicks on the buttons and colour messages from the palette all end
 * in applyFill, which writes to the owner and posts to the subscribed windows. m_colour holds the
 * colour for a solid fill and m_checked the chosen button.
 */
#include "Object/PropertyFill.h"

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>

#include "Common/KavelDialog.h"
#include "Common/RegisteredWindow.h"
#include "Object/ObjectColorPaletteButton.h"
#include "Object/ObjectColorPaletteDlg.h"
#include "Object/PropertyMain.h"

namespace {

constexpr int kFillNoFillText = 59493;  // "No fill"
constexpr int kFillSolidText = 59494;   // "Solid fill"
const QRect kFillPaletteArea(3, 82, 398, 249);

}  // namespace

CObjectPropertyFill::CObjectPropertyFill(CObjectPropertyMain* owner, QWidget* parent)
    : CObjectPropertyPane(kTemplateId, owner, parent),
      m_palette(new CObjectColorPaletteDlg(this)),
      m_noFill(new QRadioButton(this)),
      m_solidFill(new QRadioButton(this)) {
    m_noFill->setObjectName(QStringLiteral("NoFill"));
    m_solidFill->setObjectName(QStringLiteral("SolidFill"));
    auto* group = new QButtonGroup(this);
    group->addButton(m_noFill, kNoFillId);
    group->addButton(m_solidFill, kSolidFillId);
    // clicked, unlike toggled, is not emitted by setChecked, so setting a button from code never
    // applies a fill.
    connect(m_noFill, &QRadioButton::clicked, this, [this] { onNoFill(); });
    connect(m_solidFill, &QRadioButton::clicked, this, [this] { onSolidFill(); });
    m_palette->hide();
}

CObjectPropertyFill::~CObjectPropertyFill() = default;

void CObjectPropertyFill::OnInitialUpdate() {
    const QFont font = ButtonFont();
    m_solidFill->setText(KavelString(kFillSolidText));
    m_solidFill->setFont(font);
    m_solidFill->setGeometry(26, 55, 257, 19);
    m_noFill->setText(KavelString(kFillNoFillText));
    m_noFill->setFont(font);
    m_noFill->setGeometry(26, 27, 257, 19);

    m_palette->m_bFrameBackground = false;
    m_palette->m_bPageButtons = true;
    m_palette->m_bThicknessRow = false;
    auto& layout = m_palette->m_layout;
    layout.colourLabel = {20, 9, 55, 20};
    layout.gridX = 94;
    layout.gridY = 9;
    layout.swatchWidth = 30;
    layout.swatchHeight = 30;
    layout.spectrum = {94, 77, 222, 54};
    layout.previousPage = {77, 16, 15, 47};
    layout.nextPage = {318, 16, 15, 47};
    m_palette->Create(this);
    m_palette->setGeometry(kFillPaletteArea);

    // Without an owner the colour is 0 and the pane opens on no fill. Otherwise 0x80FF0000, half
    // transparent red, opens as solid, while 0x00FF0000 opens as no fill.
    m_colour = Owner() ? Owner()->getFill() : 0u;
    // Alpha 0 (any value up to 0x00FFFFFF) is no fill.
    if (m_colour > 0x00FFFFFFu) {
        m_checked = kSolidFillId;
        m_solidFill->setChecked(true);
        m_solidFill->setFocus();
        m_palette->show();
    } else {
        m_checked = kNoFillId;
        m_noFill->setChecked(true);
        m_noFill->setFocus();
        m_palette->hide();
    }
}

// Does nothing until m_initialised is set, so the objects stay as they are while the pane is being
// filled. The colour travels as a signed int with the same bits: opaque red, 0xFFFF0000, becomes
// -65536.
void CObjectPropertyFill::applyFill(unsigned argb) {
    if (!m_initialised || !Owner()) return;
    Owner()->setFillColorREF(static_cast<int>(argb));
    PostToSubscribedWindows(kFillColourMessage, static_cast<int>(argb));
}

// m_colour is left as it was, so a later click on the solid button applies the same colour again.
void CObjectPropertyFill::onNoFill() {
    m_checked = kNoFillId;
    m_palette->hide();
    applyFill(0);
}

void CObjectPropertyFill::onSolidFill() {
    m_checked = kSolidFillId;
    m_palette->show();
    applyFill(m_colour);
}

// Both palette messages are handled alike: the colour is converted from the palette's order to
// ARGB, kept for later clicks on the solid button and applied. Other messages are reported as not
// handled.
bool CObjectPropertyFill::OnKavelMessage(int message, intptr_t wParam, intptr_t, intptr_t* result) {
    if (message != CObjectColorPaletteDlg::kColourMessage &&
        message != CObjectColorPaletteDlg::kSpectrumMessage)
        return false;
    m_colour = ColorRefToArgb(static_cast<unsigned>(wParam));
    m_palette->show();
    applyFill(m_colour);
    *result = 0;
    return true;
}

bool CObjectPropertyFill::FocusFromTab() {
    // The choice is taken from m_checked, so the focus lands on the chosen button and not on
    // whichever had it last.
    QRadioButton* button = m_checked == kSolidFillId ? m_solidFill : m_noFill;
    button->setChecked(true);
    button->setFocus(Qt::TabFocusReason);
    return true;
}

bool CObjectPropertyFill::PreTranslateKey(QKeyEvent* event) {
    // The callback passes the focus to the close button only from one of the two radio buttons.
    // With the focus elsewhere, such as in the palette, it does nothing.
    return PreTranslateChoiceKey(event, [this] {
        QWidget* focus = window()->focusWidget();
        if ((focus == m_noFill || focus == m_solidFill) && Owner()) Owner()->focusCloseButton();
    });
}
