/*
 * Builds and runs a colour pop-up that hands choices to a listener while it is still open. The
 * opener sets the flags, slider range and listener first; RunColorPalettePopup then calls Create,
 * shows the window and waits in a nested event loop until hideEvent emits closed. Clicks and
 * spectrum picks change m_currentColor and the outlined cell, and m_colorChosen decides the result
 * when the window hides. The last spectrum or eyedropper colour lives in a static shared by the
 * instances, so the next pop-up starts with it. The eyedropper is a mode: it changes the
 * application's cursor and turns the next left press into a pixel read.
 */
#include "Note/NoteColorPaletteDlg.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "orvi/CGdiPlusBitmapResource.h"

namespace {

// 64 bits wide so that the -1 for "no colour" cannot meet a real word: opaque white 0xFFFFFFFF is
// stored as 4294967295, not as -1.
int64_t& SharedPopupCustom() {
    static int64_t custom = CNoteColorPalette::kNoCustom;
    return custom;
}

// Swaps red and blue and makes the word opaque, because a screen pixel has red in the high byte
// and a palette word has it in the low one: 0xFF112233 becomes 0xFF332211.
uint32_t PopupWordOfRgb(uint32_t rgb) {
    return 0xFF000000u | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

// paintEvent relies on this order: top left, top, top right, left, right, bottom left, bottom,
// bottom right.
const unsigned kFrameTiles[8] = {833, 834, 835, 836, 838, 839, 840, 841};

}  // namespace

// Passes the spectrum's picks to the pop-up. The pop-up owns this object, so the back pointer is
// not owning.
class CNoteColorPaletteDlg::SpectrumListener : public CColorPalette::IColorPaletteListener {
public:
    explicit SpectrumListener(CNoteColorPaletteDlg* popup) : m_popup(popup) {}
    void onColorPicked(unsigned colour, int isFinal) override {
        if (m_popup != nullptr) m_popup->OnSpectrumPicked(colour, isFinal);
    }

private:
    CNoteColorPaletteDlg* m_popup;
};

// Makes no controls yet: their layout depends on flags the opener sets after construction. With an
// owner given, Qt deletes the pop-up together with it.
CNoteColorPaletteDlg::CNoteColorPaletteDlg(QWidget* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint),
      m_owner(owner),
      m_pixelReader(ReadScreenPixel) {
    setObjectName(QStringLiteral("ColorPalettePopup"));
}

// The override cursor belongs to the whole application and would outlive the window if the
// eyedropper were still on. The spectrum is a child widget that goes later, in the QWidget
// destructor, after m_spectrumListener has been freed, so its pointer is cleared here.
CNoteColorPaletteDlg::~CNoteColorPaletteDlg() {
    if (m_eyedropperActive) EndEyedropper();
    if (m_spectrum != nullptr) m_spectrum->m_pListener = nullptr;
}

int64_t CNoteColorPaletteDlg::CustomColor() {
    return SharedPopupCustom();
}

void CNoteColorPaletteDlg::ResetCustomColor() {
    SharedPopupCustom() = CNoteColorPalette::kNoCustom;
}

// Has no effect unless m_bShowSlider was set first. Before Create the raw value is just kept, and
// Create clamps it once the range is known.
void CNoteColorPaletteDlg::SetSliderValue(int value) {
    if (m_bShowSlider == 0) return;
    m_sliderValue = value;
    if (m_slider == nullptr) return;
    m_sliderValue = ClampToSlider(value);
    m_slider->SetPosition(m_sliderValue);
    m_sliderLabel->setText(QString::number(m_sliderValue));
}

// std::clamp needs its lower bound not above the upper one, which std::max ensures. With a range
// of 10 to 100, 150 gives 100 and 3 gives 10.
int CNoteColorPaletteDlg::ClampToSlider(int value) const {
    if (m_slider == nullptr) return value;
    return std::clamp(value, m_slider->GetMinimum(),
                      std::max(m_slider->GetMinimum(), m_slider->GetMaximum()));
}

void CNoteColorPaletteDlg::OnSliderMoved() {
    if (m_slider == nullptr || m_bShowSlider == 0) return;
    const int value = m_slider->GetPosition();
    // A press and its release on the track report the same place: one change.
    if (value == m_sliderValue) return;
    m_sliderValue = value;
    m_sliderLabel->setText(QString::number(value));
    if (m_listener != nullptr) m_listener->onSizeChanged(value);
}

// The slider's notices arrive as message events. Both kinds lead to OnSliderMoved, which reads the
// position from the slider itself; other messages go on to QWidget.
bool CNoteColorPaletteDlg::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        if (message.message == CNoteZoomInStatusSlider::kThumbMovedMessage ||
            message.message == CNoteZoomInStatusSlider::kPositionMessage) {
            // A drag of the thumb or a press on the track: the value follows the thumb.
            OnSliderMoved();
            message.result = 1;
            return true;
        }
    }
    return QWidget::event(event);
}

// Works once: a second call, such as the one in RunColorPalettePopup after an opener's own,
// returns at once. Flags and range must therefore be final before the first call.
void CNoteColorPaletteDlg::Create() {
    if (m_created) return;
    m_created = true;
    // A range the wrong way round is taken as the one value.
    const int sliderMax = m_nSliderMax < m_nSliderMin ? m_nSliderMin : m_nSliderMax;
    m_slider = new CNoteZoomInStatusSlider();
    m_slider->m_nThumbNormal = CNoteZoomInStatusSlider::kPopupThumbNormal;
    m_slider->m_nThumbHover = CNoteZoomInStatusSlider::kPopupThumbHover;
    m_slider->m_nThumbPressed = CNoteZoomInStatusSlider::kPopupThumbPressed;
    m_slider->m_nBackRed = m_slider->m_nBackGreen = m_slider->m_nBackBlue = 255;
    m_slider->m_nThumbWidth = 11;
    m_slider->m_nThumbHeight = 20;
    m_slider->m_nMin = m_nSliderMin;
    m_slider->m_nMax = sliderMax;
    m_slider->m_nPos = m_nSliderMin;
    m_slider->Create(QRect(15, 6, 125, 30), this);
    m_sliderLabel = new QLabel(this);
    m_sliderLabel->setGeometry(155, 10, 30, 20);
    m_sliderLabel->setAlignment(Qt::AlignCenter);
    QFont bold = UiLogFont;
    bold.setPixelSize(18);
    bold.setBold(true);
    m_sliderLabel->setFont(bold);
    // The slider and its label exist even when hidden, so code after Create can use both pointers.
    if (m_bShowSlider != 0) {
        m_sliderValue = ClampToSlider(m_sliderValue);
        m_slider->SetPosition(m_sliderValue);
        m_sliderLabel->setText(QString::number(m_sliderValue));
    } else {
        m_slider->hide();
        m_sliderLabel->hide();
    }
    // y is the top of the next row. With slider and "No fill" the box sits at 46 and the first
    // swatch row at 64; with neither, the swatches start at 6.
    int y = m_bShowSlider != 0 ? 46 : 6;
    m_noFill = new QCheckBox(KavelString(59493), this);
    m_noFill->setGeometry(18, y, 80, 16);
    if (m_bShowNoFill != 0) {
        y += 18;
        // clicked fires for the user's clicks but not for setChecked, so clearing the box from
        // OnSwatch does not come back into OnNoFill.
        connect(m_noFill, &QCheckBox::clicked, this, [this](bool on) { OnNoFill(on); });
    } else {
        m_noFill->hide();
    }
    for (int i = 0; i < CNoteColorPalette::kSwatches; ++i) {
        // Seven swatches in the first row, five in the second. The last one, i = 11, stands at x =
        // 18 + 24 * 4 = 114, which leaves the places at 138 and 162 for the custom swatch and the
        // eyedropper.
        const QPoint at = i < 7 ? QPoint(18 + 24 * i, y) : QPoint(18 + 24 * (i - 7), y + 24);
        auto* swatch = new CPaletteColorButton(this);
        swatch->Create(QString(), 0, QRect(at, QSize(23, 23)), this,
                       CNoteColorPalette::kFirstSwatchId + i, 0);
        swatch->InitImages();
        connect(swatch, &CPictureButton::commandIssued, this, [this, i] { OnSwatch(i); });
        m_swatches[static_cast<size_t>(i)] = swatch;
    }
    const int y2 = y + 24;
    m_custom = new CPaletteColorButton(this);
    m_custom->Create(QString(), 0, QRect(138, y2, 23, 23), this, CNoteColorPalette::kCustomId, 0);
    m_custom->InitImages();
    if (SharedPopupCustom() != CNoteColorPalette::kNoCustom) {
        m_custom->SetColor(static_cast<uint32_t>(SharedPopupCustom()));
        m_custom->SetPictureMode(0);
    }
    connect(m_custom, &CPictureButton::commandIssued, this, [this] { OnCustomSwatch(); });
    m_eyedropper = new CPaletteColorButton(this);
    m_eyedropper->Create(QString(), 0, QRect(162, y2, 23, 23), this,
                         CNoteColorPalette::kEyedropperId, 0);
    m_eyedropper->InitImages();
    m_eyedropper->SetOverlays(855, 856, 857);
    m_eyedropper->SetColor(0xFFFFFFFF);
    m_eyedropper->SetPictureMode(0);
    connect(m_eyedropper, &CPictureButton::commandIssued, this, [this] { OnEyedropper(); });
    m_spectrumListener = std::make_unique<SpectrumListener>(this);
    m_spectrum = new CColorPalette(this);
    m_spectrum->Create(QString(), 0, QRect(18, y2 + 28, 167, 42), this,
                       CNoteColorPalette::kSpectrumId);
    m_spectrum->LoadButtonImages();
    m_spectrum->m_pListener = m_spectrumListener.get();
    const int pageTop = (m_bShowSlider != 0 ? 46 : 8) + (m_bShowNoFill != 0 ? 16 : 0);
    m_previous = new CSelectButton(this);
    m_previous->Create(QString(), 0, QRect(3, pageTop, 15, 47), this,
                       CNoteColorPalette::kPreviousPageId, 0);
    m_previous->SetImages(1817, 1819, 1818, 1816, 0);
    connect(m_previous, &CPictureButton::commandIssued, this, [this] { OnPreviousPage(); });
    m_next = new CSelectButton(this);
    m_next->Create(QString(), 0, QRect(185, pageTop, 15, 47), this, CNoteColorPalette::kNextPageId,
                   0);
    m_next->SetImages(1821, 1823, 1822, 1820, 0);
    connect(m_next, &CPictureButton::commandIssued, this, [this] { OnNextPage(); });
    FillSwatches();
}

CPaletteColorButton* CNoteColorPaletteDlg::GetSwatch(int index) const {
    return index >= 0 && index < CNoteColorPalette::kSwatches
               ? m_swatches[static_cast<size_t>(index)]
               : nullptr;
}

// Needs m_page within the table and the swatches created. Only the cells' colours change; the
// outline and m_currentColor stay as they were.
void CNoteColorPaletteDlg::FillSwatches() {
    for (int i = 0; i < CNoteColorPalette::kSwatches; ++i) {
        m_swatches[static_cast<size_t>(i)]->SetColor(CNoteColorPalette::kColorTable[m_page][i]);
        m_swatches[static_cast<size_t>(i)]->SetPictureMode(0);
    }
}

// Outlines the cell with this id and clears the others; the extra round of the loop is the custom
// swatch. An id of 0 clears all, and the cell outlined until then is noted, before its check is
// lost, for OnNoFill to restore. If none was outlined, the older note stays.
void CNoteColorPaletteDlg::Select(int id) {
    for (int i = 0; i <= CNoteColorPalette::kSwatches; ++i) {
        CPaletteColorButton* cell =
            i < CNoteColorPalette::kSwatches ? m_swatches[static_cast<size_t>(i)] : m_custom;
        if (id == 0 && cell->m_bChecked != 0) m_rememberedId = cell->GetCtrlId();
        cell->SetCheck(cell->GetCtrlId() == id ? 1 : 0);
    }
}

void CNoteColorPaletteDlg::Report(uint32_t word) {
    if (m_listener != nullptr)
        m_listener->onColorChanged(word);
    else if (m_owner != nullptr)
        PostKavelMessage(m_owner, CNoteColorPalette::kColorChangedMessage, 0, word);
}

// m_currentColor is set before the report, so a listener that asks the pop-up sees the new colour.
void CNoteColorPaletteDlg::OnSwatch(int index) {
    if (index < 0 || index >= CNoteColorPalette::kSwatches || !m_created) return;
    Select(CNoteColorPalette::kFirstSwatchId + index);
    m_selectedSwatch = index;
    m_currentColor = m_swatches[static_cast<size_t>(index)]->GetColor() | 0xFF000000u;
    m_colorChosen = true;
    Report(m_currentColor);
    if (m_bShowNoFill != 0) m_noFill->setChecked(false);
}

// An empty custom swatch is still outlined and still clears "No fill", but m_currentColor keeps
// its value.
void CNoteColorPaletteDlg::OnCustomSwatch() {
    if (!m_created) return;
    Select(CNoteColorPalette::kCustomId);
    if (m_bShowNoFill != 0) m_noFill->setChecked(false);
    // An empty custom swatch has nothing to report.
    if (SharedPopupCustom() == CNoteColorPalette::kNoCustom) return;
    m_currentColor = static_cast<uint32_t>(SharedPopupCustom());
    if (m_listener != nullptr) m_listener->onColorChanged(m_currentColor);
}

// Ticking drops the alpha but keeps the colour, so unticking can bring it back: 0xFF332211 becomes
// 0x00332211, the listener hears 0, and later 0xFF332211 returns with its outline.
void CNoteColorPaletteDlg::OnNoFill(bool checked) {
    if (!m_created) return;
    m_noFill->setChecked(checked);
    if (checked) {
        Select(0);
        m_currentColor &= 0x00FFFFFFu;
        if (m_listener != nullptr) m_listener->onColorChanged(0);
        return;
    }
    // No cell was outlined when the box was ticked, so there is nothing to restore and the first
    // swatch is taken. OnSwatch reports it, hence the return.
    if (m_rememberedId < 0) {
        m_rememberedId = CNoteColorPalette::kFirstSwatchId;
        OnSwatch(0);
        return;
    }
    Select(m_rememberedId);
    m_currentColor |= 0xFF000000u;
    if (m_listener != nullptr) m_listener->onColorChanged(m_currentColor);
}

// Steps first and then clamps: from page 1 it reaches 0 and the button goes off. The first branch
// turns both buttons on again, so this relies on a middle page lying between the two ends.
void CNoteColorPaletteDlg::OnPreviousPage() {
    if (!m_created) return;
    --m_page;
    if (m_page > 0) {
        m_previous->setEnabled(true);
        m_next->setEnabled(true);
    } else {
        m_page = 0;
        m_previous->setEnabled(false);
    }
    FillSwatches();
}

void CNoteColorPaletteDlg::OnNextPage() {
    if (!m_created) return;
    ++m_page;
    if (m_page < CNoteColorPalette::kPages - 1) {
        m_previous->setEnabled(true);
        m_next->setEnabled(true);
    } else {
        m_page = CNoteColorPalette::kPages - 1;
        m_next->setEnabled(false);
    }
    FillSwatches();
}

// A provisional pick updates the swatch, the shared colour and the outline, but the listener waits
// for the final one. The incoming alpha is replaced by 0xFF.
void CNoteColorPaletteDlg::OnSpectrumPicked(unsigned colour, int isFinal) {
    Select(CNoteColorPalette::kCustomId);
    m_currentColor = (colour & 0x00FFFFFFu) | 0xFF000000u;
    SharedPopupCustom() = m_currentColor;
    m_colorChosen = true;
    m_custom->SetColor(m_currentColor);
    m_custom->SetPictureMode(0);
    if (m_listener != nullptr && isFinal != 0) m_listener->onColorChanged(m_currentColor);
    if (m_bShowNoFill != 0) m_noFill->setChecked(false);
}

// The check on m_eyedropperActive keeps a second override cursor from being pushed, since
// EndEyedropper takes off just one.
void CNoteColorPaletteDlg::OnEyedropper() {
    if (m_eyedropperActive || !m_created) return;
    m_eyedropper->SetCheck(1);
    m_eyedropperActive = true;
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> picture =
        KavelPicture(CNoteColorPalette::kEyedropperCursor);
    const QImage* image = picture != nullptr ? picture->GetGdiplusBitmap() : nullptr;
    // The hot spot is near the picture's lower left corner: for a height of 32 it is (2, 29). A
    // cross stands in when the picture cannot be loaded.
    if (image != nullptr && !image->isNull())
        QGuiApplication::setOverrideCursor(
            QCursor(QPixmap::fromImage(*image), 2, image->height() - 3));
    else
        QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
}

// Call it only while the mode is on; otherwise it would pop a cursor that other code had set.
void CNoteColorPaletteDlg::EndEyedropper() {
    QGuiApplication::restoreOverrideCursor();
    m_eyedropper->SetCheck(0);
    m_eyedropperActive = false;
}

void CNoteColorPaletteDlg::mousePressEvent(QMouseEvent* event) {
    if (!m_eyedropperActive) {
        // Outside the pop-up a press closes it.
        QWidget::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    const QPoint global = event->globalPosition().toPoint();
    // The mode ends before the pixel is read, so it is over even when no pixel can be had; the
    // colours then stay unchanged.
    EndEyedropper();
    const std::optional<uint32_t> pixel = m_pixelReader ? m_pixelReader(global) : std::nullopt;
    if (!pixel) return;
    // The custom swatch takes the colour; the user applies it with a click on the swatch.
    m_currentColor = PopupWordOfRgb(*pixel);
    SharedPopupCustom() = m_currentColor;
    m_colorChosen = true;
    m_custom->SetColor(m_currentColor);
    m_custom->SetPictureMode(0);
}

// Escape here leaves just the eyedropper. Passed on to QWidget, it would close the pop-up.
void CNoteColorPaletteDlg::keyPressEvent(QKeyEvent* event) {
    if (m_eyedropperActive && (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Alt)) {
        EndEyedropper();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CNoteColorPaletteDlg::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() &&
        !m_eyedropperActive)
        hide();
}

// The ways of closing meet here. The result is fixed before closed is emitted, because that signal
// ends the waiting loop and its caller then reads the result. It is not set back to kOpen on a
// later show, so an instance serves one run.
void CNoteColorPaletteDlg::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_eyedropperActive) EndEyedropper();
    if (m_result == kOpen) m_result = m_colorChosen ? kChosen : kNothing;
    emit closed();
}

void CNoteColorPaletteDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The frame of 8 x 8 tiles: corners, then the edges repeated (the last one clipped).
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> tiles[8];
    const QImage* images[8] = {};
    for (int i = 0; i < 8; ++i) {
        tiles[i] = KavelPicture(kFrameTiles[i]);
        const QImage* image = tiles[i] != nullptr ? tiles[i]->GetGdiplusBitmap() : nullptr;
        images[i] = image != nullptr && !image->isNull() ? image : nullptr;
    }
    const int w = width();
    const int h = height();
    painter.save();
    painter.setClipRect(rect());
    for (int x = 8; x < w - 8; x += 8) {
        if (images[1] != nullptr) painter.drawImage(QRect(x, 0, 8, 8), *images[1]);
        if (images[6] != nullptr) painter.drawImage(QRect(x, h - 8, 8, 8), *images[6]);
    }
    for (int y = 8; y < h - 8; y += 8) {
        if (images[3] != nullptr) painter.drawImage(QRect(0, y, 8, 8), *images[3]);
        if (images[4] != nullptr) painter.drawImage(QRect(w - 8, y, 8, 8), *images[4]);
    }
    painter.restore();
    // The corners come last to cover the overrun of the edges. At a width of 203 the last top tile
    // starts at 192 and reaches 199, while the right corner starts at 195.
    if (images[0] != nullptr) painter.drawImage(QRect(0, 0, 8, 8), *images[0]);
    if (images[2] != nullptr) painter.drawImage(QRect(w - 8, 0, 8, 8), *images[2]);
    if (images[5] != nullptr) painter.drawImage(QRect(0, h - 8, 8, 8), *images[5]);
    if (images[7] != nullptr) painter.drawImage(QRect(w - 8, h - 8, 8, 8), *images[7]);
    // A frame round the value label, and a line between the slider row and the rows that begin at
    // 46.
    if (m_bShowSlider != 0) {
        painter.setPen(QColor::fromRgba(0xB29A9A9A));
        painter.drawRect(151, 8, 33, 21);
        painter.drawLine(3, 36, 200, 36);
    }
}

// Returns 0 for a null pop-up. The height follows Create's layout: the slider moves the rows from
// 6 to 46, hence the 40. withSlider should agree with the pop-up's m_bShowSlider, which is what
// Create goes by.
int RunColorPalettePopup(int withSlider, QWidget* parent, CNoteColorPaletteDlg* popup, int x,
                         int y) {
    if (popup == nullptr) return 0;
    (void)parent;
    popup->Create();
    const int height = 110 + (withSlider == 1 ? 40 : 0) + (popup->m_bShowNoFill != 0 ? 16 : 0);
    popup->setGeometry(x, y, 203, height);
    // The loop can run code that destroys the owner and with it the pop-up, so the pointer is
    // checked before the pop-up is touched again.
    QPointer<CNoteColorPaletteDlg> alive(popup);
    QEventLoop loop;
    QObject::connect(popup, &CNoteColorPaletteDlg::closed, &loop, &QEventLoop::quit);
    // A quit of the program ends this loop as well as its own, which then shuts down as usual.
    popup->show();
    popup->activateWindow();
    // Showing or activating may already have hidden the pop-up. Its closed signal would then be
    // past, and a loop started now would wait for one that does not come.
    if (popup->GetResult() == CNoteColorPaletteDlg::kOpen && popup->isVisible()) loop.exec();
    if (alive.isNull()) return CNoteColorPaletteDlg::kNothing;
    // Still visible means the loop was ended by something other than closing; hiding it lets
    // hideEvent settle the result.
    if (popup->isVisible()) popup->hide();
    return popup->GetResult();
}
