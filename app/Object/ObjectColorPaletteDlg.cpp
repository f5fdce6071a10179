/*
 * Builds the colour palette out of child controls and turns their clicks into messages for the
 * parent pane. Swatch clicks and spectrum releases go out at once as a colour, while a spectrum
 * drag or a screen pick first fills the custom swatch through one shared routine. The eyedropper
 * grabs the mouse until the next press, which ends the grab and reads the pixel. Layout and
 * options are read while the controls are built, so they must be set before that.
 */
#include "Object/ObjectColorPaletteDlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Object/ObjectBaseButton.h"
#include "Object/ObjectColorPalette.h"
#include "Object/ObjectColorPaletteButton.h"
#include "Object/ObjectSliderCtrl.h"
#include "Object/ObjectStaticEx.h"

namespace {

constexpr int kPaletteColourText = 59464;     // "Color"
constexpr int kPaletteThicknessText = 59465;  // "Thickness"

// Swatch pictures: content, normal overlay, hover and pressed overlay; the eyedropper's own.
constexpr unsigned kPaletteSwatchContent = 1792;
constexpr unsigned kPaletteSwatchNormal = 1794;
constexpr unsigned kPaletteSwatchHover = 1796;
constexpr unsigned kPaletteEyedropperNormal = 1789;
constexpr unsigned kPaletteEyedropperHover = 1790;
constexpr unsigned kPaletteEyedropperPressed = 1791;
constexpr unsigned kPaletteEyedropperCursor = 3669;
constexpr int kPaletteCursorSide = 32;
// The frame pieces, top-left to bottom-right by rows (the centre is not drawn).
constexpr unsigned kPaletteFramePieces[9] = {833, 834, 835, 836, 0, 838, 839, 840, 841};

// The pages as #RRGGBB, swatch 1 first.
constexpr unsigned
    kPalettePages[CObjectColorPaletteDlg::kPageCount][CObjectColorPaletteDlg::kSwatchCount] = {
        {0xFCE33C, 0xFAC74B, 0xCBE36C, 0x5BDD38, 0x41A526, 0x0E8019, 0x667F2A, 0x0E8064, 0x139B69,
         0x055975, 0x114B9D, 0x0A296C},
        {0xFFFFFF, 0xFDFF2D, 0xFF835D, 0xFF3B5B, 0xFF49C9, 0xCA85FF, 0x7A37DE, 0x01942E, 0x38A8FF,
         0x3367FD, 0xA6A5A5, 0x000000},
        {0xFFCDC1, 0xF9A42D, 0xFF7E60, 0xFF95A5, 0xF54D67, 0xED1A3B, 0xBC0421, 0x8B007C, 0xBC045B,
         0x8C537A, 0x594254, 0x66300A},
};

QRect PaletteRectOf(const CObjectColorPaletteDlg::Box& box) {
    return QRect(box.x, box.y, box.width, box.height);
}

// Shared look of the labels: no border, left aligned, black on white. The value label starts from
// it and changes the alignment, text colour and border.
CObjectStaticEx::Style PaletteLabelStyle() {
    CObjectStaticEx::Style style;
    style.border = false;
    style.face = UiLogFont.family();
    style.size = 14;
    style.fontStyle = 0;
    style.alignment = CObjectStaticEx::kNear;
    style.lineAlignment = CObjectStaticEx::kCentre;
    style.textColour = 0xFF000000;
    style.background = 0xFFFFFFFF;
    return style;
}

}  // namespace

// The table holds 0xRRGGBB and callers expect 0x00BBGGRR, so red and blue are swapped: page 1,
// swatch 1 is 0xFDFF2D and comes back as 0x002DFFFD.
unsigned CObjectColorPaletteDlg::PageColour(int page, int swatch) {
    if (page < 0 || page >= kPageCount || swatch < 0 || swatch >= kSwatchCount) return 0;
    return ArgbToColorRef(kPalettePages[page][swatch]);
}

CObjectColorPaletteDlg::CObjectColorPaletteDlg(QWidget* parent) : QWidget(parent) {}

// A mouse grab must not outlive the widget. The eyedropper can still be touched here because Qt
// deletes child widgets later, in the base destructor.
CObjectColorPaletteDlg::~CObjectColorPaletteDlg() {
    if (m_picking) endPicking();
}

bool CObjectColorPaletteDlg::Create(QWidget* parent) {
    // The controls are built once. A later call returns true and changes nothing, not even the
    // parent.
    if (m_created) return true;
    m_created = true;
    setParent(parent);
    // The centre piece has id 0 and stays a null image.
    for (size_t i = 0; i < m_framePieces.size(); ++i)
        if (kPaletteFramePieces[i] != 0)
            m_framePieces[i] = LoadPngResourceImage(kPaletteFramePieces[i]);

    // Each control is a child of this widget, so Qt deletes it and the pointers kept here own
    // nothing.
    m_colourLabel = new CObjectStaticEx(this);
    m_colourLabel->SetStyle(PaletteLabelStyle());
    m_colourLabel->SetWindowText(KavelString(kPaletteColourText));
    m_colourLabel->Create(PaletteRectOf(m_layout.colourLabel), this, kLabelId);

    // With the row off, the slider and its two labels stay null, and code that uses them has to
    // check.
    if (m_bThicknessRow) {
        m_thicknessLabel = new CObjectStaticEx(this);
        m_thicknessLabel->SetStyle(PaletteLabelStyle());
        m_thicknessLabel->SetWindowText(KavelString(kPaletteThicknessText));
        m_thicknessLabel->Create(PaletteRectOf(m_layout.thicknessLabel), this, kLabelId);

        m_slider = new CObjectSliderCtrl(this);
        m_slider->setObjectName(QStringLiteral("PaletteThickness"));
        m_slider->setOrientation(Qt::Horizontal);
        m_slider->setAutoFillBackground(true);
        QPalette white = m_slider->palette();
        white.setColor(QPalette::Window, Qt::white);
        m_slider->setPalette(white);
        m_slider->setGeometry(PaletteRectOf(m_layout.slider));
        // A maximum below the minimum reads as the minimum.
        m_slider->setRange(m_nSliderMin, std::max(m_nSliderMin, m_nSliderMax));

        m_valueLabel = new CObjectStaticEx(this);
        CObjectStaticEx::Style value = PaletteLabelStyle();
        value.alignment = CObjectStaticEx::kCentre;
        value.lineAlignment = CObjectStaticEx::kCentre;
        value.textColour = 0xFF525252;
        value.border = true;
        value.borderColour = 0xFFD6D6D6;
        m_valueLabel->SetStyle(value);
        m_valueLabel->SetWindowText(QString::number(std::max(0, m_nThickness)));
        m_valueLabel->Create(PaletteRectOf(m_layout.valueLabel), this, kLabelId);
        {
            const QSignalBlocker block(m_slider);
            m_slider->setValue(std::max(0, m_nThickness));
        }
        m_slider->show();
        // While the slider moves, just the number beside it follows. The parent hears of the
        // thickness once, at the end of the track.
        connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
            if (m_valueLabel) {
                m_valueLabel->SetWindowText(QString::number(position));
                m_valueLabel->update();
            }
        });
        connect(m_slider, &CObjectSliderCtrl::endTrack, this,
                [this](int position) { sendToParent(kThicknessMessage, position); });
    }

    // Twelve swatches in rows of seven, then the custom swatch and the eyedropper.
    auto cell = [this](int index) {
        // With the default layout a cell takes 25 pixels each way. Index 9 is row 1, column 2, so
        // it lands at (169, 54); the custom swatch is index 12 at (244, 54) and the eyedropper
        // index 13 at (269, 54).
        const int row = index / 7;
        const int col = index % 7;
        return QRect(m_layout.gridX + col * (m_layout.swatchWidth + m_layout.gapX),
                     m_layout.gridY + row * (m_layout.swatchHeight + m_layout.gapY),
                     m_layout.swatchWidth, m_layout.swatchHeight);
    };
    for (int i = 0; i < kSwatchCount; ++i) {
        auto* swatch = new CObjectColorPaletteButton(this);
        swatch->Create(QString(), cell(i), this, kFirstSwatchId + i);
        // Hover and pressed share one overlay picture, so a held swatch looks the same as a hot
        // one.
        swatch->SetPictures(kPaletteSwatchContent, kPaletteSwatchNormal, kPaletteSwatchHover,
                            kPaletteSwatchHover);
        swatch->SetColour(PageColour(m_nPalettePage, i));
        swatch->SetContentMode(CObjectColorPaletteButton::kFillColour);
        connect(swatch, &QAbstractButton::clicked, this,
                [this, i] { OnSwatch(kFirstSwatchId + i); });
        m_swatches[static_cast<size_t>(i)] = swatch;
    }
    m_custom = new CObjectColorPaletteButton(this);
    m_custom->Create(QString(), cell(kSwatchCount), this, kCustomSwatchId);
    m_custom->SetPictures(kPaletteSwatchContent, kPaletteSwatchNormal, kPaletteSwatchHover,
                          kPaletteSwatchHover);
    // The custom swatch shows its content picture until a colour is picked or the swatch is
    // clicked; from then on it is filled with colour.
    m_custom->SetContentMode(CObjectColorPaletteButton::kContentPicture);
    connect(m_custom, &QAbstractButton::clicked, this, [this] { OnCustomSwatch(); });

    m_eyedropper = new CObjectColorPaletteButton(this);
    m_eyedropper->Create(QString(), cell(kSwatchCount + 1), this, kEyedropperId);
    m_eyedropper->SetPictures(kPaletteSwatchContent, kPaletteSwatchNormal, kPaletteSwatchHover,
                              kPaletteSwatchHover);
    // These overlays replace the swatch ones loaded just above, so this call has to come second.
    m_eyedropper->SetOverlays(kPaletteEyedropperNormal, kPaletteEyedropperHover,
                              kPaletteEyedropperPressed);
    m_eyedropper->SetColour(0);
    connect(m_eyedropper, &QAbstractButton::clicked, this, [this] { OnEyedropper(); });

    if (m_bPageButtons) {
        m_next = new CObjectBaseButton(this);
        m_next->Create(QString(), PaletteRectOf(m_layout.nextPage), this, kNextPageId);
        m_next->SetImages(1821, 1823, 1822, 1820);
        connect(m_next, &QAbstractButton::clicked, this, [this] { OnPage(kNextPageId); });
        m_previous = new CObjectBaseButton(this);
        m_previous->Create(QString(), PaletteRectOf(m_layout.previousPage), this, kPreviousPageId);
        m_previous->SetImages(1817, 1819, 1818, 1816);
        connect(m_previous, &QAbstractButton::clicked, this, [this] { OnPage(kPreviousPageId); });
    }

    m_spectrum = new CObjectColorPalette(this);
    m_spectrum->Create(PaletteRectOf(m_layout.spectrum), this, kSpectrumId);
    // The listener runs during the drag and just refreshes the custom swatch. The parent gets the
    // colour through the spectrum's release message, handled in event().
    m_spectrum->SetPickListener([this](unsigned colour) { showPicked(colour); });

    m_lastSwatchColour = 0;
    return true;
}

CObjectColorPaletteButton* CObjectColorPaletteDlg::Swatch(int index) const {
    return index >= 0 && index < kSwatchCount ? m_swatches[static_cast<size_t>(index)] : nullptr;
}

// With the row off the call is ignored and the value is not stored. With the row on but the
// controls not yet built, the value is kept for Create to use. Negative values show as 0.
void CObjectColorPaletteDlg::SetLineThickness(int thickness) {
    if (!m_bThicknessRow) return;
    m_nThickness = thickness;
    if (!m_slider || !m_valueLabel) return;
    m_valueLabel->SetWindowText(QString::number(std::max(0, thickness)));
    m_valueLabel->update();
    // The label has been written already, so the slider's change signal is held back and does not
    // write it again.
    const QSignalBlocker block(m_slider);
    m_slider->setValue(std::max(0, thickness));
}

void CObjectColorPaletteDlg::sendToParent(int message, intptr_t wParam) {
    // Without a parent the message is dropped.
    if (parentWidget()) SendKavelMessage(parentWidget(), message, wParam, 0);
}

void CObjectColorPaletteDlg::OnSwatch(int id) {
    // Ids run on from the first swatch, so 1307 gives index 2. The swatches must exist by now, as
    // their pointers are null until Create.
    m_lastSwatchIndex = id - kFirstSwatchId;
    if (m_lastSwatchIndex < 0 || m_lastSwatchIndex >= kSwatchCount) return;
    m_lastSwatchColour = m_swatches[static_cast<size_t>(m_lastSwatchIndex)]->Colour();
    sendToParent(kColourMessage, static_cast<intptr_t>(m_lastSwatchColour));
}

// Clicking the custom swatch is what sends the picked colour to the parent. Before any pick that
// colour is white (0xFFFFFF), so the first click then replaces the picture with white and sends
// white.
void CObjectColorPaletteDlg::OnCustomSwatch() {
    if (!m_custom) return;
    m_custom->SetColour(m_pickedColour);
    m_custom->SetContentMode(CObjectColorPaletteButton::kFillColour);
    m_custom->update();
    sendToParent(kColourMessage, static_cast<intptr_t>(m_pickedColour));
}

// Moves one page back or forward and recolours the swatches. The page stops at either end: from
// page 1, back gives page 0 and disables the previous button, and another call stays at 0. Nothing
// is sent to the parent, and the last swatch colour is kept.
void CObjectColorPaletteDlg::OnPage(int id) {
    if (id == kPreviousPageId) {
        --m_nPalettePage;
        if (m_nPalettePage > 0) {
            if (m_previous) m_previous->setEnabled(true);
            if (m_next) m_next->setEnabled(true);
        } else {
            // The next button needs no enabling here. With three pages, coming back from the last
            // one passes the middle page, where both buttons are enabled.
            m_nPalettePage = 0;
            if (m_previous) m_previous->setEnabled(false);
        }
    } else if (id == kNextPageId) {
        ++m_nPalettePage;
        if (m_nPalettePage < kPageCount - 1) {
            if (m_previous) m_previous->setEnabled(true);
            if (m_next) m_next->setEnabled(true);
        } else {
            m_nPalettePage = kPageCount - 1;
            if (m_next) m_next->setEnabled(false);
        }
    } else {
        return;
    }
    for (int i = 0; i < kSwatchCount; ++i) {
        if (!m_swatches[static_cast<size_t>(i)]) continue;
        m_swatches[static_cast<size_t>(i)]->SetColour(PageColour(m_nPalettePage, i));
        m_swatches[static_cast<size_t>(i)]->SetContentMode(CObjectColorPaletteButton::kFillColour);
        m_swatches[static_cast<size_t>(i)]->update();
    }
}

// The common end of a spectrum drag and a screen pick. It stores the colour without its top byte
// and shows it in the custom swatch, but sends nothing.
void CObjectColorPaletteDlg::showPicked(unsigned colour) {
    m_pickedColour = colour & 0x00FFFFFFu;
    if (!m_custom) return;
    m_custom->SetColour(m_pickedColour);
    m_custom->SetContentMode(CObjectColorPaletteButton::kFillColour);
    m_custom->update();
}

void CObjectColorPaletteDlg::OnEyedropper() {
    if (!m_eyedropper) return;
    if (!m_eyedropper->m_bChecked) {
        // The checked flag gives the eyedropper its pressed overlay for as long as the pick lasts.
        m_eyedropper->m_bChecked = true;
        m_eyedropper->update();
    }
    m_picking = true;
    const QImage picture = LoadPngResourceImage(kPaletteEyedropperCursor);
    // The hot spot is (1, 30) in the 32 x 32 picture, near its lower left corner. A cross stands
    // in when the picture cannot be loaded.
    const QCursor cursor =
        picture.isNull()
            ? QCursor(Qt::CrossCursor)
            : QCursor(QPixmap::fromImage(picture.scaled(kPaletteCursorSide, kPaletteCursorSide)), 1,
                      kPaletteCursorSide - 2);
    // The grab brings the next press to this widget even when the mouse is over another of its
    // program's windows, and mousePressEvent completes the pick there.
    grabMouse(cursor);
}

// Undoes what OnEyedropper set up: the flag, the checked look and the mouse grab. The destructor
// calls it too, so it copes with a missing eyedropper.
void CObjectColorPaletteDlg::endPicking() {
    m_picking = false;
    if (m_eyedropper && m_eyedropper->m_bChecked) {
        m_eyedropper->m_bChecked = false;
        m_eyedropper->update();
    }
    releaseMouse();
}

void CObjectColorPaletteDlg::PickScreenColour(const QPoint& globalPoint) {
    QScreen* screen = QGuiApplication::screenAt(globalPoint);
    if (!screen) return;
    // The grab counts from the screen's own corner. On a screen that starts at (1920, 0), the
    // global point (2000, 50) becomes (80, 50).
    const QPoint onScreen = globalPoint - screen->geometry().topLeft();
    const QImage pixel = screen->grabWindow(0, onScreen.x(), onScreen.y(), 1, 1).toImage();
    if (!pixel.isNull() && pixel.width() >= 1 && pixel.height() >= 1) {
        showPicked(ArgbToColorRef(pixel.pixel(0, 0)));
        update();
        return;
    }
    // Without a screen picture (Wayland) the program's own window under the point is read.
    QWidget* top = QApplication::topLevelAt(globalPoint);
    if (!top) return;
    const QImage window = top->grab().toImage();
    // The grabbed window is in device pixels while the mouse point is in logical ones. At a ratio
    // of 1.5, local x 100 reads pixel column 150.
    const qreal ratio = window.devicePixelRatio() > 0 ? window.devicePixelRatio() : 1.0;
    const QPoint local = top->mapFromGlobal(globalPoint);
    const QPoint at(static_cast<int>(local.x() * ratio), static_cast<int>(local.y() * ratio));
    // A point outside the picture leaves the picked colour as it was.
    if (!window.rect().contains(at)) return;
    showPicked(ArgbToColorRef(window.pixel(at)));
    update();
}

void CObjectColorPaletteDlg::mousePressEvent(QMouseEvent* event) {
    if (m_picking) {
        endPicking();
        // The result goes to the custom swatch. The parent learns of it when that swatch is
        // clicked.
        PickScreenColour(event->globalPosition().toPoint());
    }
    releaseMouse();
    QWidget::mousePressEvent(event);
}

bool CObjectColorPaletteDlg::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto* message = static_cast<CKavelMessageEvent*>(event);
        if (message->message == kSpectrumMessage) {
            // The spectrum reports to this widget as its parent. The colour is passed on unchanged
            // under the message that swatches use, so the pane handles one kind of colour message.
            sendToParent(kColourMessage, message->wParam);
            message->result = 0;
            return true;
        }
    }
    return QWidget::event(event);
}

// The listed keys count as handled even when the parent has no key hook, so the result says
// whether the key was consumed, not whether anyone acted on it. Other keys return false.
bool CObjectColorPaletteDlg::PreTranslateKey(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            if (auto* hook = dynamic_cast<IObjectPropertyKeyHook*>(parentWidget()))
                hook->PreTranslateKey(event);
            return true;
        default:
            return false;
    }
}

QImage CObjectColorPaletteDlg::RenderBackground() const {
    QImage canvas(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    if (!m_bFrameBackground) return canvas;
    const QImage& corner = m_framePieces[0];
    // The top left corner sets the frame's thickness for all sides, with 8 pixels when it is
    // missing. The other pieces are placed by that size, so they should match it.
    const int pw = corner.isNull() ? 8 : corner.width();
    const int ph = corner.isNull() ? 8 : corner.height();
    const int w = width();
    const int h = height();
    QPainter painter(&canvas);
    auto tile = [&painter](const QImage& piece, int x, int y, int length, bool horizontal) {
        if (piece.isNull()) return;
        const int step = horizontal ? piece.width() : piece.height();
        // The last tile is cut to fit: a 20 pixel piece over a length of 50 draws 20, 20 and 10. A
        // length of zero or less draws nothing, and the step test keeps an empty piece from
        // looping for ever.
        for (int at = 0; at < length && step > 0; at += step) {
            const int part = std::min(step, length - at);
            if (horizontal)
                painter.drawImage(QPoint(x + at, y), piece, QRect(0, 0, part, piece.height()));
            else
                painter.drawImage(QPoint(x, y + at), piece, QRect(0, 0, piece.width(), part));
        }
    };
    // Pieces count by rows from the top left, so 1 and 7 are the top and bottom edges, 3 and 5 the
    // left and right. They fill the space between the corners.
    tile(m_framePieces[1], pw, 0, w - 2 * pw, true);
    tile(m_framePieces[7], pw, h - ph, w - 2 * pw, true);
    tile(m_framePieces[3], 0, ph, h - 2 * ph, false);
    tile(m_framePieces[5], w - pw, ph, h - 2 * ph, false);
    if (!m_framePieces[0].isNull()) painter.drawImage(0, 0, m_framePieces[0]);
    if (!m_framePieces[2].isNull()) painter.drawImage(w - pw, 0, m_framePieces[2]);
    if (!m_framePieces[6].isNull()) painter.drawImage(0, h - ph, m_framePieces[6]);
    if (!m_framePieces[8].isNull()) painter.drawImage(w - pw, h - ph, m_framePieces[8]);
    return canvas;
}

void CObjectColorPaletteDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, RenderBackground());
}
