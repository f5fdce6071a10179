/*
 * Shows the memo's five buttons and turns their commands into numbered messages to the Scriblet
 * window. OnCommand either sends a message at once or opens the shared palette, whose chosen
 * colour comes back through the listener to recolour the bar or the pen button and go on to the
 * window. Releasing the right button on the eraser opens the clear-all popup, whose click passes
 * through the bar's event(). The palette's mode tells which button opened it and falls back to 0
 * whenever it is hidden.
 */
#include "Note/ScribletToolBar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QRect>

#include "Common/ColorButton.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/SelectButton.h"

namespace {

// Messages to the Scriblet window.
constexpr int kBarSaveMemo = 1043;
// The values sent to the window repeat those of CScribletDlg::Message and must change with them.
constexpr int kBarClearPage = 1044;
// Goes from the clear-all popup to the bar, which answers it by sending kBarClearPage to the
// window.
constexpr int kBarClearAllClicked = 1045;
constexpr int kBarPenColour = 1046;
constexpr int kBarTheme = 1047;
constexpr int kBarCanvasMode = 1050;
constexpr int kBarShowPointer = 1051;

constexpr QRgb kBarEdgeColor = 0xFFBFBFBFu;
constexpr QRgb kPaletteFrameColor = 0xFFB0B0B0u;
constexpr QRgb kBarToolTipBackground = 0xFFFAFAFAu;

// Red is in the lowest byte of the input and in the third of a QRgb. 1521250 is 0x173662 and gives
// 0xFF623617; whatever is in the top byte is ignored and the result is opaque.
QRgb BarOpaqueOf(uint32_t colorref) {
    return qRgb(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

bool IsBarArrowKey(const QKeyEvent* key) {
    switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            return true;
        default:
            return false;
    }
}

void FocusScribletWindow(QWidget* widget) {
    if (widget != nullptr) widget->setFocus(Qt::OtherFocusReason);
}

}  // namespace

// ---- Swatch

CScribletSwatch::CScribletSwatch(QWidget* parent) : QAbstractButton(parent) {
    // A click on a swatch must not take the keyboard focus from where it is.
    setFocusPolicy(Qt::NoFocus);
}

void CScribletSwatch::SetSwatchColor(uint32_t colorref) {
    m_color = colorref;
    update();
}

void CScribletSwatch::SetSelected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    update();
}

void CScribletSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(BarOpaqueOf(m_color)));
    if (m_selected) {
        painter.setPen(QPen(Qt::black, 1));
        // The outline's far lines fall one pixel beyond the given size, so a 12-pixel swatch needs
        // 11 to keep them inside.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// ---- Palette

const uint32_t CScribletColorPaletteDlg::kPenColors[kSwatchCount] = {
    13645827, 9191766, 985354, 7425024, 1521250, 1542885, 4263550};
// The order counts as much as the colours: the index of a clicked swatch goes out with kBarTheme,
// and the window uses it to choose the background path.
const uint32_t CScribletColorPaletteDlg::kThemeColors[kSwatchCount] = {
    11137278, 12441853, 15256063, 16570301, 15596475, 11926707, 11074276};

CScribletColorPaletteDlg::CScribletColorPaletteDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ScribletColorPalette"));
    resize(kWidth, kHeight);
    for (int i = 0; i < kSwatchCount; ++i) {
        auto* swatch = new CScribletSwatch(this);
        swatch->setObjectName(QStringLiteral("swatch%1").arg(kFirstSwatchId + i));
        // Swatches are 12 pixels wide with 2 between them: the first starts at x 4, the seventh at
        // 4 + 14 * 6 = 88.
        swatch->setGeometry(4 + 14 * i, 3, 12, 12);
        connect(swatch, &QAbstractButton::clicked, this, [this, i] { OnSwatchClicked(i); });
        m_swatches[i] = swatch;
    }
    hide();
}

CScribletSwatch* CScribletColorPaletteDlg::Swatch(int index) const {
    return index >= 0 && index < kSwatchCount ? m_swatches[index] : nullptr;
}

// Mode 1 offers pen colours and mode 2 backgrounds. The same seven swatches serve both, so the
// selection left from the last use is cleared before they are recoloured.
void CScribletColorPaletteDlg::ShowMode(int mode) {
    m_mode = mode;
    const uint32_t* colours = mode == 2 ? kThemeColors : kPenColors;
    for (int i = 0; i < kSwatchCount; ++i) {
        m_swatches[i]->SetSelected(false);
        m_swatches[i]->SetSwatchColor(colours[i]);
    }
    show();
    raise();
}

void CScribletColorPaletteDlg::OnSwatchClicked(int index) {
    if (index < 0 || index >= kSwatchCount) return;
    for (int i = 0; i < kSwatchCount; ++i) m_swatches[i]->SetSelected(i == index);
    // The top byte is filled to mark the colour opaque; BarOpaqueOf ignores it again when
    // painting.
    const uint32_t colour = m_swatches[index]->GetSwatchColor() | 0xFF000000u;
    // Copied first because hide() runs hideEvent, which sets m_mode to 0; read afterwards, it
    // would match neither branch and the choice would be lost.
    const int mode = m_mode;
    hide();
    if (m_listener == nullptr) return;
    if (mode == 1)
        m_listener->onPenColorChanged(colour);
    else if (mode == 2)
        m_listener->onBackgroundChanged(colour, index);
}

void CScribletColorPaletteDlg::hideEvent(QHideEvent* event) {
    // OnCommand reads a mode of 1 or 2 as a palette still open for that button, so every way of
    // hiding it has to end here.
    m_mode = 0;
    QWidget::hideEvent(event);
}

void CScribletColorPaletteDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor::fromRgba(kPaletteFrameColor));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CScribletColorPaletteDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Handled here so that Escape closes only the palette and does not go on to the window,
        // where it would ask to close the memo.
        hide();
        FocusScribletWindow(parentWidget());
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- Clear-all popup

CScribletClearAllDlg::CScribletClearAllDlg(QWidget* receiver, QWidget* parent)
    : QWidget(parent), m_receiver(receiver) {
    setObjectName(QStringLiteral("ScribletClearAll"));
    resize(kWidth, kHeight);
    m_button = new CSelectButton(this);
    m_button->SetImages(3810, 3812, 3811, 3810, 0);
    m_button->m_nTextSize = 12;
    m_button->Create(KavelString(59500), 0, QRect(0, 0, kWidth, kHeight), this, kButtonId, 0);
    m_button->SetText(KavelString(59500));
    m_button->setToolTip(KavelString(59500));
    connect(m_button, &CSelectButton::commandIssued, this, [this](int) { OnClicked(); });
    hide();
}

void CScribletClearAllDlg::OnClicked() {
    // m_receiver is the tool bar, not the window. It is tested again below, as it may be gone once
    // the message has been answered.
    SendKavelMessage(m_receiver.data(), kBarClearAllClicked, 0, 0);
    hide();
    if (m_receiver) FocusScribletWindow(m_receiver->parentWidget());
}

void CScribletClearAllDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        if (m_receiver) FocusScribletWindow(m_receiver->parentWidget());
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- Tool bar

class CScribletToolBar::PaletteListener : public ScribletColorPaletteDlgChangeListener {
public:
    explicit PaletteListener(CScribletToolBar* bar) : m_bar(bar) {}
    // ShowPenSwatch both recolours the pen button and tells the window.
    void onPenColorChanged(uint32_t color) override { m_bar->ShowPenSwatch(color); }
    void onBackgroundChanged(uint32_t color, int index) override {
        m_bar->m_barColor = color;
        m_bar->SetBarColor(color);
        m_bar->update();
        // The bar has its new colour already; the window gets the index, not the colour, and loads
        // the matching background.
        PostKavelMessage(m_bar->m_window.data(), kBarTheme, index, 0);
    }

private:
    CScribletToolBar* m_bar;
};

CScribletToolBar::CScribletToolBar(QWidget* window)
    : QWidget(window), m_window(window), m_listener(std::make_unique<PaletteListener>(this)) {
    setObjectName(QStringLiteral("ScribletToolBar"));
    setAttribute(Qt::WA_StyledBackground, false);
    // The palette and the clear-all popup are children of the window, since as children of the bar
    // they would be cut off at its lower edge.
    m_palette = new CScribletColorPaletteDlg(window);
    m_palette->SetListener(m_listener.get());
    m_clearAll = new CScribletClearAllDlg(this, window);
    const auto place = [this](QWidget* button, int x, int id, const QString& tip) {
        button->setGeometry(x, 5, kButtonSide, kButtonSide);
        button->setObjectName(QStringLiteral("button%1").arg(id));
        button->setToolTip(tip);
        button->show();
    };
    m_penColor = new CColorButton(this);
    m_penColor->SetImages(3770, 3780, 3776, 3770, 1);
    m_penColor->Create(QString(), 0, QRect(10, 5, kButtonSide, kButtonSide), this, kPenColor, 0);
    // Both corners count, so this strip is 13 pixels wide and 2 high, near the bottom of the
    // button.
    m_penColor->m_rcColor = QRect(QPoint(2, 14), QPoint(14, 15));
    place(m_penColor, 10, kPenColor, KavelString(59601));
    m_eraser = new CSelectButton(this);
    m_eraser->SetImages(3886, 3888, 3887, 3886, 0);
    m_eraser->Create(QString(), 0, QRect(36, 5, kButtonSide, kButtonSide), this, kEraser, 0);
    m_eraser->m_bRightPress = 1;
    m_eraser->installEventFilter(this);
    place(m_eraser, 36, kEraser, KavelString(59516));
    m_background = new CColorButton(this);
    m_background->SetImages(3772, 3781, 3777, 3772, 0);
    m_background->Create(QString(), 0, QRect(62, 5, kButtonSide, kButtonSide), this, kBackground,
                         0);
    m_background->m_bShowColor = 0;
    place(m_background, 62, kBackground, KavelString(59602));
    m_save = new CSelectButton(this);
    m_save->SetImages(3768, 3778, 3774, 3768, 0);
    m_save->Create(QString(), 0, QRect(88, 5, kButtonSide, kButtonSide), this, kSave, 0);
    place(m_save, 88, kSave, KavelString(2239));
    m_saveAsNote = new CSelectButton(this);
    m_saveAsNote->SetImages(3769, 3779, 3775, 3769, 0);
    m_saveAsNote->Create(QString(), 0, QRect(114, 5, kButtonSide, kButtonSide), this, kSaveAsNote,
                         0);
    place(m_saveAsNote, 114, kSaveAsNote, KavelString(59636));
    for (CPictureButton* button :
         {static_cast<CPictureButton*>(m_penColor), static_cast<CPictureButton*>(m_eraser),
          static_cast<CPictureButton*>(m_background), static_cast<CPictureButton*>(m_save),
          static_cast<CPictureButton*>(m_saveAsNote)}) {
        connect(button, &CPictureButton::commandIssued, this, &CScribletToolBar::OnCommand);
        // The filter takes the arrow keys from all five buttons and watches the eraser for the
        // right button. The eraser has it already, and installing it again adds no second call.
        button->installEventFilter(this);
    }
    QPalette tips = palette();
    tips.setColor(QPalette::ToolTipBase, QColor::fromRgba(kBarToolTipBackground));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    setPalette(tips);
}

CScribletToolBar::~CScribletToolBar() {
    // The listener dies with the bar, while the palette belongs to the window and can outlive it;
    // clearing the pointer keeps a later swatch click from reaching a dead object.
    if (m_palette) m_palette->SetListener(nullptr);
}

QWidget* CScribletToolBar::Button(int id) const {
    switch (id) {
        case kEraser:
            return m_eraser;
        case kPenColor:
            return m_penColor;
        case kBackground:
            return m_background;
        case kSave:
            return m_save;
        case kSaveAsNote:
            return m_saveAsNote;
        default:
            return nullptr;
    }
}

// The focus goes back to the window even when no popup was open, and save, eraser and Escape on
// the bar count on that.
void CScribletToolBar::HidePopups() {
    if (m_palette && m_palette->isVisible()) m_palette->hide();
    if (m_clearAll && m_clearAll->isVisible()) m_clearAll->hide();
    FocusScribletWindow(m_window.data());
}

// The buttons hold the converted opaque colour, while m_barColor keeps the value as received and
// is converted in paintEvent. The palette's listener and the window's UM_INITIAL_COLORS both come
// through here.
void CScribletToolBar::SetBarColor(uint32_t colorref) {
    const QRgb colour = BarOpaqueOf(colorref);
    m_penColor->m_clrBack = colour;
    m_background->m_clrBack = colour;
    m_eraser->m_clrBack = colour;
    m_save->m_clrBack = colour;
    m_saveAsNote->m_clrBack = colour;
    for (QWidget* button : {static_cast<QWidget*>(m_penColor), static_cast<QWidget*>(m_eraser),
                            static_cast<QWidget*>(m_background), static_cast<QWidget*>(m_save),
                            static_cast<QWidget*>(m_saveAsNote)}) {
        button->update();
    }
    m_barColor = colorref;
    update();
}

// For a colour the window itself reports: only the button changes and no message goes back.
void CScribletToolBar::ShowPenSwatchOnly(uint32_t color) {
    m_penColor->SetColor(color);
}

void CScribletToolBar::ShowPenSwatch(uint32_t color) {
    m_penColor->SetColor(color);
    SendKavelMessage(m_window.data(), kBarPenColour, static_cast<intptr_t>(color), 0);
}

// Gives the pointer's place in screen coordinates, 8 x 6 pixels with a gap of 2 under the button.
// For a button 16 pixels high at (100, 50), bottom() is 65, so the rectangle runs from (105, 68)
// to (112, 73).
QRect CScribletToolBar::PointerRectUnder(QWidget* button) const {
    const QRect r(button->mapToGlobal(QPoint(0, 0)), button->size());
    return QRect(QPoint(r.left() + 5, r.bottom() + 1 + 2), QPoint(r.left() + 12, r.bottom() + 8));
}

void CScribletToolBar::ShowClearAllPopup() {
    if (!m_clearAll || m_clearAll->isVisible()) return;
    // Closes an open palette first, so the two popups are not shown together.
    HidePopups();
    QRect pointer = PointerRectUnder(m_eraser);
    // The address of a local goes out, which works only because the message is sent and answered
    // before this function goes on.
    SendKavelMessage(m_window.data(), kBarShowPointer, reinterpret_cast<intptr_t>(&pointer), 0);
    // The popup is placed in window coordinates, unlike the pointer. The 10 pixels below the
    // button leave room for the pointer, which ends 8 below it.
    const QPoint at = m_eraser->mapTo(m_window.data(), QPoint(0, m_eraser->height() + 10));
    m_clearAll->setGeometry(at.x(), at.y(), CScribletClearAllDlg::kWidth,
                            CScribletClearAllDlg::kHeight);
    m_clearAll->show();
    m_clearAll->raise();
}

// Callers run HidePopups first. Hiding the palette resets its mode, so ShowMode has to come after
// it.
void CScribletToolBar::OpenPalette(QWidget* button, int mode) {
    QRect pointer = PointerRectUnder(button);
    SendKavelMessage(m_window.data(), kBarShowPointer, reinterpret_cast<intptr_t>(&pointer), 0);
    const QPoint at = button->mapTo(m_window.data(), QPoint(0, button->height() + 10));
    m_palette->setGeometry(at.x(), at.y(), CScribletColorPaletteDlg::kWidth,
                           CScribletColorPaletteDlg::kHeight);
    m_palette->ShowMode(mode);
}

void CScribletToolBar::OnCommand(int id) {
    switch (id) {
        case kSave:
            HidePopups();
            PostKavelMessage(m_window.data(), kBarSaveMemo, 0, 0);
            break;
        case kSaveAsNote:
            // Disabling the bar disables its five buttons with it, so no further command can be
            // started while the memo is being saved as a note.
            setEnabled(false);
            HidePopups();
            PostKavelMessage(m_window.data(), kBarSaveMemo, 1, 0);
            break;
        case kPenColor:
            // A second click on the button that opened the palette leaves it open as it is.
            if (m_palette->GetMode() == 1) return;
            // Choosing a pen colour also leaves the eraser. This must precede OpenPalette, because
            // the window hides the pointer when it receives this message.
            SendKavelMessage(m_window.data(), kBarCanvasMode, 0, 0);
            HidePopups();
            OpenPalette(m_penColor, 1);
            break;
        case kBackground:
            if (m_palette->GetMode() == 2) return;
            HidePopups();
            OpenPalette(m_background, 2);
            break;
        case kEraser:
            HidePopups();
            // 1 selects the eraser; the pen button sends 0 to return to drawing.
            SendKavelMessage(m_window.data(), kBarCanvasMode, 1, 0);
            FocusScribletWindow(m_window.data());
            break;
        default:
            break;
    }
}

bool CScribletToolBar::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        // The window's answer becomes the popup's result. Any other message sent to the bar is
        // taken without action and does not reach QWidget.
        if (message.message == kBarClearAllClicked)
            message.result = SendKavelMessage(m_window.data(), kBarClearPage, 0, 0);
        return true;
    }
    return QWidget::event(event);
}

bool CScribletToolBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && IsBarArrowKey(static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == m_eraser && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // The release is not swallowed: it goes on below, so the eraser still finishes its own
        // handling of the button.
        ShowClearAllPopup();
    }
    return QWidget::eventFilter(watched, event);
}

void CScribletToolBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(BarOpaqueOf(m_barColor)));
    painter.setPen(QColor::fromRgba(kBarEdgeColor));
    painter.drawLine(0, 0, 0, height() - 1);
}

void CScribletToolBar::keyPressEvent(QKeyEvent* event) {
    if (IsBarArrowKey(event)) return;
    if (event->key() == Qt::Key_Escape) {
        // Stops at the bar, so Escape closes the popups without reaching the dialog and its
        // closing question.
        HidePopups();
        return;
    }
    QWidget::keyPressEvent(event);
}
