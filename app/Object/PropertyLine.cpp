#include "Object/PropertyLine.h"

#include <QKeyEvent>

#include "Common/RegisteredWindow.h"
#include "Object/ObjectColorPaletteButton.h"
#include "Object/ObjectColorPaletteDlg.h"
#include "Object/PropertyMain.h"

namespace {

const QRect kLinePaletteArea(3, 3, 398, 328);
constexpr int kLineDefaultMaximum = 100;

}  // namespace

CObjectPropertyLine::CObjectPropertyLine(CObjectPropertyMain* owner, QWidget* parent)
    : CObjectPropertyPane(kTemplateId, owner, parent), m_palette(new CObjectColorPaletteDlg(this)) {
    m_palette->hide();
}

CObjectPropertyLine::~CObjectPropertyLine() = default;

void CObjectPropertyLine::OnInitialUpdate() {
    m_palette->m_bFrameBackground = false;
    m_palette->m_bPageButtons = true;
    m_palette->m_bThicknessRow = true;
    auto& layout = m_palette->m_layout;
    layout.colourLabel = {20, 29, 80, 20};
    layout.gridX = 136;
    layout.gridY = 29;
    layout.swatchWidth = 30;
    layout.swatchHeight = 30;
    layout.spectrum = {136, 97, 222, 54};
    layout.thicknessLabel = {20, 171, 80, 30};
    layout.slider = {136, 179, 185, 20};
    layout.valueLabel = {327, 171, 30, 30};
    layout.previousPage = {119, 36, 15, 47};
    layout.nextPage = {360, 36, 15, 47};
    if (Owner()) {
        const int minimum = Owner()->getMinLineSize();
        const int maximum = Owner()->getMaxLineSize();
        m_palette->m_nSliderMin = minimum == -1 ? 0 : minimum;
        const int top = maximum == -1 ? kLineDefaultMaximum : maximum;
        if (top > m_palette->m_nSliderMin) m_palette->m_nSliderMax = top;
        const int size = Owner()->getLineSize();
        m_palette->SetLineThickness(size == -1 ? 0 : size);
    }
    m_palette->Create(this);
    m_palette->setGeometry(kLinePaletteArea);
    m_palette->show();
}

bool CObjectPropertyLine::OnKavelMessage(int message, intptr_t wParam, intptr_t, intptr_t* result) {
    if (!Owner()) return false;
    if (message == CObjectColorPaletteDlg::kColourMessage ||
        message == CObjectColorPaletteDlg::kSpectrumMessage) {
        const unsigned argb = ColorRefToArgb(static_cast<unsigned>(wParam));
        Owner()->setLineColorREF(static_cast<int>(argb));
        PostToSubscribedWindows(kLineColourMessage, static_cast<int>(argb));
        *result = 0;
        return true;
    }
    if (message == CObjectColorPaletteDlg::kThicknessMessage) {
        Owner()->setLineSize(static_cast<int>(wParam));
        *result = 0;
        return true;
    }
    return false;
}

bool CObjectPropertyLine::FocusFromTab() {
    QWidget* first = m_palette->Swatch(0);
    if (!first) return false;
    first->setFocus(Qt::TabFocusReason);
    return true;
}

bool CObjectPropertyLine::PreTranslateKey(QKeyEvent* event) {
    if (CObjectPropertyPane::PreTranslateKey(event)) return true;
    switch (event->key()) {
        case Qt::Key_Tab:
            if (Owner()) Owner()->focusCloseButton();
            return true;
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (Owner()) Owner()->reject();
            return true;
        default:
            return false;
    }
}
