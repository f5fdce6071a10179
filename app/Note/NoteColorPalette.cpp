/*
 * Lets the user pick a colour from pages of swatches, a custom swatch, a spectrum or an
 * eyedropper. The colour in hand is m_currentColor, a word with red in the low byte and alpha set
 * to FF. Swatch clicks and spectrum picks go out through Report, while the eyedropper posts its
 * pick to the owner itself. Spectrum and eyedropper picks also fill the custom swatch. Turning a
 * page refills the swatches and then outlines the one that holds the colour.
 */
#include "Note/NoteColorPalette.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Note/NotePaletteColor.h"
#include "orvi/CGdiPlusBitmapResource.h"

// Words are 0xFFBBGGRR, not Qt's 0xFFRRGGBB: 0xFF2DFFFD is red FD, green FF and blue 2D, a yellow.
const uint32_t CNoteColorPalette::kColorTable[kPages][kSwatches] = {
    {0xFFFFFFFF, 0xFF2DFFFD, 0xFF5D83FF, 0xFF5B3BFF, 0xFFC949FF, 0xFFFF85CA, 0xFFDE377A, 0xFF2E9401,
     0xFFFFA838, 0xFFFD6733, 0xFFA5A5A6, 0xFF000000},
    {0xFFD03803, 0xFF714C00, 0xFF671028, 0xFF0F090A, 0xFF545454, 0xFF3A5D15, 0xFF166245, 0xFF173662,
     0xFF178AE5, 0xFF113BA5, 0xFF4D36A9, 0xFF400E7E},
    {0xFF3CE3FC, 0xFF4BC7FA, 0xFF6CE3CB, 0xFF38DD5B, 0xFF26A541, 0xFF19800E, 0xFF2A7F66, 0xFF64800E,
     0xFF699B13, 0xFF755905, 0xFF9D4B11, 0xFF6C290A},
    {0xFFC1CDFF, 0xFF2DA4F9, 0xFF607EFF, 0xFFA595FF, 0xFF674DF5, 0xFF3B1AED, 0xFF2104BC, 0xFF7C008B,
     0xFF5B04BC, 0xFF7A538C, 0xFF544259, 0xFF0A3066},
};

namespace {

// One value for all palettes, kept after a palette is destroyed; the constructor reads it to fill
// the custom swatch of a new one.
int64_t& SharedCustom() {
    static int64_t custom = CNoteColorPalette::kNoCustom;
    return custom;
}

// Swaps red and blue and forces alpha: 0xFFFF8000 becomes 0xFF0080FF.
uint32_t WordOfRgb(QRgb rgb) {
    return 0xFF000000u | (uint32_t(qBlue(rgb)) << 16) | (uint32_t(qGreen(rgb)) << 8) |
           uint32_t(qRed(rgb));
}

}  // namespace

std::optional<uint32_t> ReadScreenPixel(const QPoint& global) {
    if (QScreen* screen = QGuiApplication::screenAt(global)) {
        // grabWindow counts from the screen's own corner: on a screen that starts at x 1920,
        // global x 2000 becomes 80.
        const QPixmap shot = screen->grabWindow(0, global.x() - screen->geometry().x(),
                                                global.y() - screen->geometry().y(), 1, 1);
        if (!shot.isNull()) return shot.toImage().pixel(0, 0) | 0xFF000000u;
    }
    // Without a screen picture, the program's own window under the point.
    QWidget* widget = QApplication::widgetAt(global);
    if (widget == nullptr) return std::nullopt;
    const QPixmap shot = widget->grab(QRect(widget->mapFromGlobal(global), QSize(1, 1)));
    if (shot.isNull()) return std::nullopt;
    return shot.toImage().pixel(0, 0) | 0xFF000000u;
}

class CNoteColorPalette::SpectrumListener : public CColorPalette::IColorPaletteListener {
public:
    explicit SpectrumListener(CNoteColorPalette* palette) : m_palette(palette) {}
    void onColorPicked(unsigned colour, int isFinal) override {
        if (m_palette != nullptr) m_palette->OnSpectrumPicked(colour, isFinal);
    }

private:
    CNoteColorPalette* m_palette;
};

CNoteColorPalette::CNoteColorPalette(QWidget* parent)
    : QWidget(parent), m_owner(parent), m_pixelReader(ReadScreenPixel) {
    setObjectName(QStringLiteral("ColorPalette"));
    const QString tip = KavelString(59525);
    for (int i = 0; i < kSwatches; ++i) {
        // Seven swatches stand in the first row and the rest in the second, 24 pixels apart: index
        // 6 is at (162, 0), index 7 at (18, 24) and index 11 at (114, 24). The custom swatch at x
        // 138 and the eyedropper at 162 complete the second row.
        const QPoint at = i < 7 ? QPoint(18 + 24 * i, 0) : QPoint(18 + 24 * (i - 7), 24);
        auto* swatch = new CPaletteColorButton(this);
        swatch->Create(QString(), 0, QRect(at, QSize(23, 23)), this, kFirstSwatchId + i, 0);
        swatch->InitImages();
        swatch->setToolTip(tip);
        connect(swatch, &CPictureButton::commandIssued, this, [this, i] { OnSwatch(i); });
        m_swatches[static_cast<size_t>(i)] = swatch;
    }
    m_custom = new CPaletteColorButton(this);
    m_custom->Create(QString(), 0, QRect(138, 24, 23, 23), this, kCustomId, 0);
    m_custom->InitImages();
    m_custom->setToolTip(tip);
    if (SharedCustom() != kNoCustom) {
        m_custom->SetColor(static_cast<uint32_t>(SharedCustom()));
        m_custom->SetPictureMode(0);
    }
    connect(m_custom, &CPictureButton::commandIssued, this, [this] { OnCustomSwatch(); });
    m_eyedropper = new CPaletteColorButton(this);
    m_eyedropper->Create(QString(), 0, QRect(162, 24, 23, 23), this, kEyedropperId, 0);
    m_eyedropper->InitImages();
    m_eyedropper->SetOverlays(855, 856, 857);
    m_eyedropper->SetColor(0xFFFAFAFA);
    m_eyedropper->SetPictureMode(0);
    m_eyedropper->setToolTip(tip);
    connect(m_eyedropper, &CPictureButton::commandIssued, this, [this] { OnEyedropper(); });

    m_spectrumListener = std::make_unique<SpectrumListener>(this);
    m_spectrum = new CColorPalette(this);
    m_spectrum->Create(QString(), 0, QRect(18, 52, 167, 42), this, kSpectrumId);
    m_spectrum->LoadButtonImages();
    m_spectrum->m_pListener = m_spectrumListener.get();
    m_spectrum->setToolTip(tip);

    m_previous = new CSelectButton(this);
    m_previous->Create(QString(), 0, QRect(3, 0, 15, 47), this, kPreviousPageId, 0);
    m_previous->SetImages(1817, 1819, 1818, 1816, 0);
    m_previous->m_clrBack = 0xFFFAFAFA;
    connect(m_previous, &CPictureButton::commandIssued, this, [this] { OnPreviousPage(); });
    m_next = new CSelectButton(this);
    m_next->Create(QString(), 0, QRect(185, 0, 15, 47), this, kNextPageId, 0);
    m_next->SetImages(1821, 1823, 1822, 1820, 0);
    m_next->m_clrBack = 0xFFFAFAFA;
    connect(m_next, &CPictureButton::commandIssued, this, [this] { OnNextPage(); });
    FillSwatches();
}

CNoteColorPalette::~CNoteColorPalette() {
    // Gives back the application-wide cursor and both grabs if the palette goes while the
    // eyedropper is on.
    if (m_eyedropperActive) EndEyedropper();
    // The listener object is a member and dies before the spectrum, a child widget that QWidget's
    // destructor deletes later; clearing the pointer keeps the spectrum from using it in between.
    m_spectrum->m_pListener = nullptr;
}

int64_t CNoteColorPalette::CustomColor() {
    return SharedCustom();
}

void CNoteColorPalette::ResetCustomColor() {
    SharedCustom() = kNoCustom;
}

CPaletteColorButton* CNoteColorPalette::GetSwatch(int index) const {
    return index >= 0 && index < kSwatches ? m_swatches[static_cast<size_t>(index)] : nullptr;
}

void CNoteColorPalette::FillSwatches() {
    for (int i = 0; i < kSwatches; ++i) {
        m_swatches[static_cast<size_t>(i)]->SetColor(kColorTable[m_page][i]);
        m_swatches[static_cast<size_t>(i)]->SetPictureMode(0);
    }
}

// Compares the colours now in the swatches, so after a page change FillSwatches has to run first.
// Alpha is set on both sides and so does not count.
void CNoteColorPalette::OutlineCurrentColour() {
    // Only a cell that holds the current colour is outlined: the custom swatch while it is the
    // one chosen, else the first swatch of this page with the colour, else none.
    if (m_custom->m_bChecked != 0 && (m_custom->GetColor() | 0xFF000000u) == m_currentColor) return;
    for (int i = 0; i < kSwatches; ++i) {
        if ((m_swatches[static_cast<size_t>(i)]->GetColor() | 0xFF000000u) != m_currentColor)
            continue;
        Select(kFirstSwatchId + i);
        m_selectedSwatch = i;
        return;
    }
    Select(0);
}

void CNoteColorPalette::Select(int id) {
    // The bound is inclusive: the extra step at kSwatches stands for the custom swatch. The
    // eyedropper is left out, as its check shows that it is active.
    for (int i = 0; i <= kSwatches; ++i) {
        CPaletteColorButton* cell = i < kSwatches ? m_swatches[static_cast<size_t>(i)] : m_custom;
        cell->SetCheck(cell->GetCtrlId() == id ? 1 : 0);
    }
}

void CNoteColorPalette::Report(int final, uint32_t word) {
    // A final pick goes to the listener if there is one and is then not posted; a provisional pick
    // is posted to the owner even when a listener is set.
    if (m_listener != nullptr && final != 0) {
        m_listener->onColorChanged(word);
        return;
    }
    if (m_owner != nullptr) PostKavelMessage(m_owner, kColorChangedMessage, final, word);
}

void CNoteColorPalette::OnSwatch(int index) {
    if (index < 0 || index >= kSwatches) return;
    Select(kFirstSwatchId + index);
    m_selectedSwatch = index;
    m_currentColor = m_swatches[static_cast<size_t>(index)]->GetColor() | 0xFF000000u;
    Report(1, m_currentColor);
}

void CNoteColorPalette::OnCustomSwatch() {
    Select(kCustomId);
    // An empty custom swatch has nothing to report.
    if (SharedCustom() == kNoCustom) return;
    m_currentColor = static_cast<uint32_t>(SharedCustom());
    Report(1, m_currentColor);
}

void CNoteColorPalette::OnSpectrumPicked(unsigned colour, int isFinal) {
    Select(kCustomId);
    // The colour already has red in the low byte, as the table does, so just alpha is added:
    // 0x000080FF becomes 0xFF0080FF. The shared custom colour follows provisional picks too.
    m_currentColor = (colour & 0x00FFFFFFu) | 0xFF000000u;
    SharedCustom() = m_currentColor;
    m_custom->SetColor(m_currentColor);
    m_custom->SetPictureMode(0);
    Report(isFinal != 0 ? 1 : 0, m_currentColor);
}

void CNoteColorPalette::OnPreviousPage() {
    --m_page;
    if (m_page > 0) {
        m_previous->setEnabled(true);
        m_next->setEnabled(true);
    } else {
        // From page 1 the decrement gives 0 and lands here; on page 0 it gives -1, which is set
        // back to 0. Next needs no change when coming from page 1, because middle pages turn both
        // arrows on. With just two pages that would no longer hold.
        m_page = 0;
        m_previous->setEnabled(false);
    }
    FillSwatches();
    OutlineCurrentColour();
}

void CNoteColorPalette::OnNextPage() {
    ++m_page;
    if (m_page < kPages - 1) {
        m_previous->setEnabled(true);
        m_next->setEnabled(true);
    } else {
        m_page = kPages - 1;
        m_next->setEnabled(false);
    }
    FillSwatches();
    OutlineCurrentColour();
}

// A match acts like a click, through OnSwatch, so the colour is also reported; without a match
// just the current colour and the outline change. ShowColour reports in neither case.
void CNoteColorPalette::SelectMatchingSwatch(int argb) {
    const uint32_t word = NotePaletteColor::ArgbToWord(static_cast<uint32_t>(argb)) | 0xFF000000u;
    bool matched = false;
    for (int i = 0; i < kSwatches; ++i) {
        if ((m_swatches[static_cast<size_t>(i)]->GetColor() | 0xFF000000u) != word) continue;
        OnSwatch(i);
        matched = true;
    }
    if (!matched) {
        m_currentColor = word;
        OutlineCurrentColour();
    }
}

void CNoteColorPalette::ShowColour(int argb) {
    m_currentColor = NotePaletteColor::ArgbToWord(static_cast<uint32_t>(argb)) | 0xFF000000u;
    OutlineCurrentColour();
}

void CNoteColorPalette::OnEyedropper() {
    // A second override cursor would need a second restore, and EndEyedropper does one.
    if (m_eyedropperActive) return;
    m_eyedropper->SetCheck(1);
    m_eyedropperActive = true;
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> picture = KavelPicture(kEyedropperCursor);
    const QImage* image = picture != nullptr ? picture->GetGdiplusBitmap() : nullptr;
    // The hot spot lies near the picture's lower left corner: for a height of 32 it is (2, 29).
    if (image != nullptr && !image->isNull())
        QGuiApplication::setOverrideCursor(
            QCursor(QPixmap::fromImage(*image), 2, image->height() - 3));
    else
        QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    // The grabs bring the next press and key to this widget instead of the one under the pointer
    // or with the focus, so the handlers below can end the eyedropper.
    grabMouse();
    grabKeyboard();
}

void CNoteColorPalette::EndEyedropper() {
    QGuiApplication::restoreOverrideCursor();
    m_eyedropper->SetCheck(0);
    m_eyedropperActive = false;
    releaseKeyboard();
    releaseMouse();
}

void CNoteColorPalette::mousePressEvent(QMouseEvent* event) {
    if (!m_eyedropperActive || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    // Ends the eyedropper before the pixel is read, so a pick that finds none leaves no grab or
    // cursor behind.
    EndEyedropper();
    const std::optional<uint32_t> pixel = m_pixelReader ? m_pixelReader(global) : std::nullopt;
    // No picture under the point: the pick is cancelled.
    if (!pixel) return;
    m_currentColor = WordOfRgb(*pixel);
    SharedCustom() = m_currentColor;
    m_custom->SetColor(m_currentColor);
    m_custom->SetPictureMode(0);
    Select(kCustomId);
    if (m_owner != nullptr) PostKavelMessage(m_owner, kColorChangedMessage, 1, m_currentColor);
}

// Alt or Escape ends the eyedropper without changing the colour. Returning without the base call
// leaves the event accepted, so the key does not travel on to a parent window.
void CNoteColorPalette::keyPressEvent(QKeyEvent* event) {
    if (m_eyedropperActive && (event->key() == Qt::Key_Alt || event->key() == Qt::Key_Escape)) {
        EndEyedropper();
        return;
    }
    // Enter and Escape never close the panel.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape)
        return;
    QWidget::keyPressEvent(event);
}
