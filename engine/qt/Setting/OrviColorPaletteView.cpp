/*
 * Keeps a row of swatch buttons in step with a PaletteSelection, which holds the colours and the
 * selected index. Clicks arrive as command events carrying the swatch index; they redraw the
 * buttons and then inform the listener. Colours set by the program take the other way in, through
 * SetSelectBox or setColor, and are not reported. Two byte orders meet here: table entries hold
 * red in the low byte, while button backgrounds and setColor work from ARGB, so values are swapped
 * where they cross.
 */
#include "Setting/OrviColorPaletteView.h"

#include <QDebug>
#include <QPainter>
#include <algorithm>
#include <cstdint>

#include "CommandEvent/OrviCommandEvent.h"
#include "Setting/CSingleButtonBitmap.h"
#include "Setting/SettingPanel.h"

namespace Orvi {
namespace {

constexpr unsigned kFrameSelected = 5099;
constexpr unsigned kFramePlain = 5100;
constexpr unsigned kRainbow = 5101;
constexpr unsigned kSpoidPlain = 5102;
constexpr unsigned kSpoidHover = 5103;
constexpr unsigned kSpoidPressed = 5104;
constexpr unsigned kPalettePanelMiddle = 5113;
constexpr unsigned kPalettePanelLeft = 5115;
constexpr unsigned kPalettePanelRight = 5118;
constexpr int kPalettePanelHeight = 123;
constexpr float kDimmed = 0.5f;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// Takes ARGB and ignores its alpha: 0x80112233 becomes red 0x11, green 0x22, blue 0x33 at alpha
// 255.
void SetOpaqueBackground(CSingleButtonBitmap& button, uint32_t argb) {
    button.SetBackgoundColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, 255);
}

}  // namespace

OrviColorPaletteView::OrviColorPaletteView(QWidget* parent) : QWidget(parent) {}

OrviColorPaletteView::~OrviColorPaletteView() = default;

bool OrviColorPaletteView::Create(int left, int top, int right, int bottom, QWidget* parent, int) {
    if (parent) setParent(parent);
    setGeometry(SettingGeometry(left, top, right, bottom));
    // The size is read after setGeometry because the swatch rectangles are worked out from it.
    // Nothing here moves the buttons if the view is resized later.
    const int w = width();
    const int h = height();
    for (int i = 0; i < PaletteSelection::kSwatchCount; ++i) {
        auto button = std::make_unique<CSingleButtonBitmap>();
        const Rect r = PaletteSelection::SwatchRect(i, w, h);
        // The loop index is the button's id, and event() uses that id as the swatch index, so the
        // two must stay equal.
        button->Create(r.left, r.top, r.right, r.bottom, this, i);
        if (i < PaletteSelection::kCustomIndex) {
            // Table entries are 0x00BBGGRR.
            const uint32_t entry = m_selection.Entry(i);
            // Red is the low byte here: entry 0x00332211 gives red 0x11, green 0x22 and blue 0x33.
            button->SetBackgoundColor(entry & 0xFF, (entry >> 8) & 0xFF, (entry >> 16) & 0xFF, 255);
            button->LoadBitmaps(kFrameSelected, kFramePlain, 0, 24, 0);
        } else if (i == PaletteSelection::kCustomIndex) {
            button->LoadBitmaps(kRainbow, kRainbow, kRainbow, 24, 0);
        } else {
            button->LoadBitmaps(kSpoidPressed, kSpoidPlain, kSpoidHover, 24, 0);
            button->setHold(true);
        }
        m_buttons[i] = std::move(button);
    }
    show();
    return true;
}

// Null for an index out of range and for any swatch before Create has made the buttons, so callers
// test the result.
CSingleButtonBitmap* OrviColorPaletteView::Swatch(int index) const {
    return index >= 0 && index < PaletteSelection::kSwatchCount ? m_buttons[index].get() : nullptr;
}

// The listener is stored first, but selecting the initial colour does not call it.
void OrviColorPaletteView::SetInitialValue(OnColorChangedListener* listener, int color) {
    m_listener = listener;
    SetSelectBox(color);
}

void OrviColorPaletteView::SetSelectBox(int color) {
    if (static_cast<uint32_t>(color) == kOpaqueBlack)
        qDebug("ColorSelectView, COLOR_BLACK convert to DEFAULT_COLOR");
    // setColor expects ARGB, so red and blue change places: 0xFF0000FF, red in the incoming order,
    // becomes 0xFFFF0000. The redraw that follows uses whichever index the selection settled on.
    setColor(PaletteSelection::SwapRedBlue(color));
    reDrawBtn(m_selection.Selected());
}

void OrviColorPaletteView::setColor(int argb) {
    // Read before SetColor, which can move the selection; afterwards the swatch that loses its
    // frame could not be found.
    const int previous = m_selection.Selected();
    const PaletteSelection::Outcome outcome = m_selection.SetColor(argb);
    // With any other outcome the buttons are left alone here. SetSelectBox brings them up to date
    // with reDrawBtn.
    if (outcome != PaletteSelection::Outcome::kCustom) return;
    if (CSingleButtonBitmap* old = Swatch(previous)) {
        old->LoadBitmaps(kFrameSelected, kFramePlain, 0, 24, 0);
        old->update();
    }
    DrawUserIcon(argb);
}

// Changes only the background of the custom swatch; its frame and the selection stay as they are.
void OrviColorPaletteView::ShowCustomColour(int argb) {
    CSingleButtonBitmap* custom = Swatch(PaletteSelection::kCustomIndex);
    if (!custom) return;
    SetOpaqueBackground(*custom, static_cast<uint32_t>(argb));
    custom->update();
}

void OrviColorPaletteView::DrawUserIcon(int argb) {
    if (m_selection.Selected() != PaletteSelection::kCustomIndex) return;
    if (CSingleButtonBitmap* custom = Swatch(PaletteSelection::kCustomIndex))
        custom->LoadBitmaps(kFrameSelected, kFrameSelected, kFrameSelected, 24, 0);
    ShowCustomColour(argb);
}

// The stored entry is read back in table order and swapped to ARGB, so the swatch shows what the
// selection really holds. The listener is not told.
void OrviColorPaletteView::SetColorPickerColor(int color) {
    m_selection.SetCustomColor(color);
    ShowCustomColour(PaletteSelection::SwapRedBlue(
        static_cast<int>(m_selection.Entry(PaletteSelection::kCustomIndex))));
}

// Moves the selection only. The frames keep their old look until the next reDrawBtn.
void OrviColorPaletteView::SetColorPickerMode() {
    m_selection.Select(PaletteSelection::kCustomIndex);
}

int OrviColorPaletteView::GetColor() const {
    return static_cast<int>(m_selection.Entry(m_selection.Selected()));
}

// Works in two passes: first each button gets its unselected look, then the selected one is
// framed. That way the previously selected swatch need not be known. Backgrounds are not touched,
// so the custom colour survives its switch between rainbow and frame.
void OrviColorPaletteView::reDrawBtn(int index) {
    for (int i = 0; i < PaletteSelection::kCustomIndex; ++i) {
        if (!m_buttons[i]) continue;
        m_buttons[i]->setImageAlpha(kDimmed);
        m_buttons[i]->LoadBitmaps(kFrameSelected, kFramePlain, kFramePlain, 24, 0);
    }
    if (CSingleButtonBitmap* custom = Swatch(PaletteSelection::kCustomIndex)) {
        custom->setImageAlpha(1.0f);
        custom->LoadBitmaps(kRainbow, kRainbow, kRainbow, 24, 0);
    }
    if (CSingleButtonBitmap* spoid = Swatch(PaletteSelection::kSpoidIndex))
        spoid->LoadBitmaps(kSpoidPressed, kSpoidPlain, kSpoidHover, 24, 0);
    m_selection.Select(index);
    // The index is read back from the selection, not taken from the argument, so the frame follows
    // what Select accepted. A selected spoid matches neither branch and keeps its own three
    // pictures.
    const int selected = m_selection.Selected();
    if (selected < PaletteSelection::kCustomIndex) {
        if (CSingleButtonBitmap* chosen = Swatch(selected))
            chosen->LoadBitmaps(kFrameSelected, kFrameSelected, kFrameSelected, 24, 0);
    } else if (selected == PaletteSelection::kCustomIndex) {
        if (CSingleButtonBitmap* custom = Swatch(selected)) {
            // The custom swatch is at full alpha when unselected and at half when selected,
            // whereas the fixed swatches stay at half in both cases.
            custom->setImageAlpha(kDimmed);
            custom->LoadBitmaps(kFrameSelected, kFrameSelected, kFrameSelected, 24, 0);
        }
    }
    for (auto& button : m_buttons)
        if (button) button->update();
}

bool OrviColorPaletteView::event(QEvent* event) {
    if (event->type() == OrviCommandEvent::EventType()) {
        auto* command = static_cast<OrviCommandEvent*>(event);
        const int id = command->command;
        // Other codes and ids outside the swatch range are ignored but still consumed, so they
        // never reach QWidget::event. The check also guards the id before it is used as an index.
        if (command->code == 0 && id >= 0 && id < PaletteSelection::kSwatchCount) {
            // Redrawing comes first, so a listener that calls GetColor already sees the new
            // selection. The type is one above the index: the first swatch, index 0, reports type
            // 1.
            reDrawBtn(id);
            if (m_listener) m_listener->colorChanged(m_selection.ReportedColor(id), id + 1);
        }
        return true;
    }
    return QWidget::event(event);
}

void OrviColorPaletteView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    DrawStretchedBand(p, 0, width(), kPalettePanelHeight, kPalettePanelLeft, kPalettePanelMiddle,
                      kPalettePanelRight);
}

void OrviColorPaletteView::showEvent(QShowEvent* event) {
    for (auto& button : m_buttons)
        if (button) button->update();
    QWidget::showEvent(event);
}

}  // namespace Orvi
