/*
 * Edits the text settings in a frameless window: font and size boxes, style and direction keys, a
 * palette, a gradation and a floating colour picker. Construct builds the body and the font table,
 * Create then builds the controls, and SetCanvasView attaches the record being edited. Box and
 * colour changes go to the preview first, and SetTextSettingInfo then gathers preview and boxes
 * into the view's record; the keys change record and preview together. The palette can also swap
 * this window for the picker.
 */
#include "orvi/OrviSettingTextWnd.h"

#include <QComboBox>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <new>

#include "CommandEvent/OrviCommandEvent.h"
#include "Setting/CSingleButtonBitmap.h"
#include "Setting/CSingleDrawBitmap.h"
#include "Setting/OrviColorGradationView.h"
#include "Setting/OrviColorPaletteView.h"
#include "Setting/OrviColorPickerWnd.h"
#include "Setting/SettingPanel.h"
#include "Setting/WindowDrag.h"
#include "orvi/Handle.h"
#include "orvi/List.h"
#include "orvi/OrviFont.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/OrviTextPreView.h"
#include "orvi/SdkUtils.h"
#include "orvi/String.h"

namespace Orvi {
namespace {

constexpr FailSite kFail{"[OrviSDK-engine] ", 0};
constexpr int kTextWndWidth = 480;
constexpr int kHeight = 565;
constexpr int kTitleHeight = 80;
constexpr int kTextDragZoneRight = 480;
constexpr int kTextDragZoneBottom = 79;
// Used both to place the sample and to limit repaints to it after a change.
const QRect kPreviewArea(0, 80, 480, 100);
// The boxes are as wide as designed and as high as a closed drop-down list.
constexpr int kBoxHeight = 24;
constexpr int kFirstSize = 10;
constexpr int kLastSize = 29;
// The palette sends this type with ColorChanged to ask for the floating picker instead of setting
// a colour.
constexpr int kTextSpoidType = 14;
constexpr int kTextActionPen = 2;
constexpr int kTextActionColorPicker = 5;
constexpr unsigned kTextLeftButton = 1;
// DejaVu Sans stands for "Arial" and the system's user-interface font.
constexpr const char* kTextLabelFamily = "DejaVu Sans";
constexpr int kLabelSize = 20;
constexpr int kBoxTextSize = 13;

// The rectangle is left, top, right, bottom: the bold key spans 290 to 330 by 200 to 220, so it is
// 40 wide and 20 high.
struct KeyPicture {
    Rect rect;
    unsigned picture;
};
constexpr KeyPicture kBold{{290, 200, 330, 220}, 5134};
constexpr KeyPicture kItalic{{340, 200, 380, 220}, 5135};
constexpr KeyPicture kUnderline{{390, 200, 430, 220}, 5138};
constexpr KeyPicture kDirectionA{{300, 240, 350, 260}, 5137};
constexpr KeyPicture kDirectionB{{370, 240, 420, 260}, 5136};

// The same picture is given for all three states, so a key looks the same whether pressed or not.
// The state of a style shows in the sample.
void MakeKey(CSingleDrawBitmap& key, const KeyPicture& at) {
    key.create(nullptr, at.rect, 0);
    key.LoadBitmaps(at.picture, at.picture, at.picture);
}

// The box has both a Qt parent and a unique_ptr. That works because the pointer is released before
// the parent's QWidget part is destroyed, and deleting a child takes it off the parent's list.
std::unique_ptr<QComboBox> MakeBox(QWidget* parent, int left, int top, int width) {
    auto box = std::make_unique<QComboBox>(parent);
    box->setGeometry(left, top, width, kBoxHeight);
    box->setEditable(false);
    QFont font(kTextLabelFamily);
    font.setPixelSize(kBoxTextSize);
    box->setFont(font);
    box->show();
    return box;
}

// The integer at the start of a box's text, or 10 when there is none.
int SizeOf(const QString& text) {
    bool ok = false;
    // toInt accepts the whole trimmed text or nothing: " 14 " gives 14, while "14 pt" and an empty
    // text give 10.
    const int size = text.trimmed().toInt(&ok);
    return ok ? size : kFirstSize;
}

}  // namespace

// The colour views and the floating picker report to the window through this.
class TextWndColourListener : public OrviColorPaletteView::OnColorChangedListener,
                              public OrviColorGradationView::onColorChangedListener,
                              public OrviColorPickerWnd::OrviColorPickerWndListener {
public:
    explicit TextWndColourListener(OrviSettingTextWnd* window) : m_window(window) {}
    void colorChanged(int color, int type) override { m_window->ColorChanged(color, type); }
    void onColorChanged(int color, int x, int y) override { m_window->OnColorChanged(color, x, y); }
    void OnFloatingColorPickerClosed() override { m_window->OnFloatingColorPickerClosed(); }

private:
    // Not owned. The listener is part of the window's body, so the window outlives it.
    OrviSettingTextWnd* m_window;
};

struct OrviSettingTextWndBody {
    explicit OrviSettingTextWndBody(OrviSettingTextWnd* window) : listener(window) {}

    // Declared first so that it is destroyed last: the palette, the gradation and the picker are
    // all given its address.
    TextWndColourListener listener;
    // Not owned. A non-null value also means that this window is registered with the view as its
    // colour listener, so the two are set and cleared together.
    OrviSettingViewInterface* canvasView = nullptr;
    OrviTextPreView preview;
    std::unique_ptr<OrviColorPaletteView> palette;
    std::unique_ptr<OrviColorGradationView> gradation;
    std::unique_ptr<OrviColorPickerWnd> colourPicker;
    Rect anchorRect;
    CSingleDrawBitmap boldButton;
    CSingleDrawBitmap italicButton;
    CSingleDrawBitmap underlineButton;
    CSingleDrawBitmap directionButtonA;
    CSingleDrawBitmap directionButtonB;
    std::unique_ptr<CSingleButtonBitmap> closeButton;
    std::unique_ptr<QComboBox> fontBox;
    std::unique_ptr<QComboBox> sizeBox;
    QWidget* owner = nullptr;
    WindowDrag drag;
    // Keeps a second Create from building the controls and connections again.
    bool created = false;
};

OrviSettingTextWnd::OrviSettingTextWnd() : QWidget(nullptr) {}

OrviSettingTextWnd::~OrviSettingTextWnd() {
    if (!m_impl) return;
    // The picker goes before the window it reports to; the view forgets the window.
    m_impl->colourPicker.reset();
    if (m_impl->canvasView) m_impl->canvasView->SetSpoidColorPickerChangedEventListener(nullptr);
    m_impl->canvasView = nullptr;
    m_impl->gradation.reset();
    m_impl->palette.reset();
    m_impl->fontBox.reset();
    m_impl->sizeBox.reset();
    m_impl->closeButton.reset();
}

bool OrviSettingTextWnd::Construct(int, List* names, List* paths, QWidget* owner, float) {
    if (m_impl) return false;
    auto body =
        std::unique_ptr<OrviSettingTextWndBody>(new (std::nothrow) OrviSettingTextWndBody(this));
    // If the preview cannot be constructed the body is dropped, and the window stays
    // unconstructed. The font table is then left untouched.
    if (!body || !body->preview.Construct()) return false;
    m_impl = std::move(body);
    // Rebuilds the process-wide font table; the object itself carries nothing.
    OrviFont table(names, paths);
    m_impl->owner = owner;
    return true;
}

int OrviSettingTextWnd::Create(QWidget* parent) {
    setParent(parent, Qt::Tool | Qt::FramelessWindowHint);
    setGeometry(0, 0, 0, 0);
    if (!m_impl) return ORVI_FAIL_AS(1, kFail, E_INVALID_STATE);
    if (m_impl->created) return 1;
    m_impl->created = true;
    OrviSettingTextWndBody& b = *m_impl;

    b.closeButton = MakeSettingCloseButton(this, 399, 15, kCloseId);

    b.preview.SetPosition(kPreviewArea.x(), kPreviewArea.y(), kPreviewArea.width(),
                          kPreviewArea.height());
    MakeKey(b.boldButton, kBold);
    MakeKey(b.italicButton, kItalic);
    MakeKey(b.underlineButton, kUnderline);

    b.fontBox = MakeBox(this, 30, 200, 100);
    // Reads the table that Construct rebuilt, which is one reason Construct has to come first.
    // AddFont sorts the names and drops those it does not want.
    if (List* fonts = OrviFont::getFontList()) {
        const int count = fonts->GetCount();
        for (int i = 0; i < count; ++i) AddFont(static_cast<String*>(fonts->Get(i)));
    }
    // Names inserted ahead of the current entry push its index up, so the first entry is chosen
    // explicitly. With no fonts the index is -1, which SetTextSettingInfo takes as no choice.
    b.fontBox->setCurrentIndex(b.fontBox->count() > 0 ? 0 : -1);
    b.sizeBox = MakeBox(this, 140, 200, 100);
    // Both ends are included, so the box offers the 20 sizes from 10 to 29.
    for (int size = kFirstSize; size <= kLastSize; ++size)
        b.sizeBox->addItem(QString::number(size));
    b.sizeBox->setCurrentIndex(0);
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // changing the box in code does not write to the record.
    QObject::connect(b.fontBox.get(), &QComboBox::activated, this,
                     [this](int) { OnCommand(kFontBoxId); });
    QObject::connect(b.sizeBox.get(), &QComboBox::activated, this,
                     [this](int) { OnCommand(kSizeBoxId); });

    MakeKey(b.directionButtonA, kDirectionA);
    MakeKey(b.directionButtonB, kDirectionB);

    b.palette = std::make_unique<OrviColorPaletteView>();
    b.palette->Create(0, 270, 480, 383, this, 1);
    b.palette->SetInitialValue(&b.listener, 0);
    b.gradation = std::make_unique<OrviColorGradationView>();
    // The gradation begins at 383, where the palette ends, and reaches 565, the window's full
    // height.
    b.gradation->Create(0, 383, 480, 565, this, 0);
    b.gradation->setColorPickerColorChangeListener(&b.listener);

    setGeometry(0, 0, kTextWndWidth, kHeight);
    hide();
    b.colourPicker = std::make_unique<OrviColorPickerWnd>(this, &b.listener);
    return 1;
}

// Hides the picker along with the window, which a plain hide() does not do. The result is the
// visibility before the call.
int OrviSettingTextWnd::ShowWindow(int show) {
    if (!m_impl) return 0;
    const bool wasVisible = isVisible();
    if (show == 0) {
        hide();
        if (m_impl->colourPicker) m_impl->colourPicker->hide();
    } else {
        QWidget::show();
    }
    return wasVisible ? 1 : 0;
}

void OrviSettingTextWnd::SetCanvasView(OrviSettingViewInterface* view) {
    if (!m_impl) return;
    // Null detaches: the listener is withdrawn from the old view before the pointer is dropped, so
    // the view is not left calling this window.
    if (!view) {
        if (m_impl->canvasView)
            m_impl->canvasView->SetSpoidColorPickerChangedEventListener(nullptr);
        m_impl->canvasView = nullptr;
        return;
    }
    // An attached view is replaced only after a null has detached it. With view A attached,
    // passing B refreshes the sample from A again.
    if (!m_impl->canvasView) m_impl->canvasView = view;
    OrviSettingViewInterface* attached = m_impl->canvasView;
    const OrviSettingTextInfo record = attached->GetTextSettingInfo();
    // The typeface comes from the font box, whereas size and colour come from the view's record.
    if (m_impl->fontBox) {
        std::unique_ptr<String> name(SdkUtils::String::Set(m_impl->fontBox->currentText()));
        m_impl->preview.SetPreviewTypeface(OrviFont::getTypeFace(name.get()));
    }
    m_impl->preview.SetPreviewTextSize(record.size);
    m_impl->preview.SetPreviewTextColor(record.color);
    attached->SetSpoidColorPickerChangedEventListener(this);
}

// There is no pending flag here: each show moves the window to the stored anchor, even after the
// user has dragged it.
void OrviSettingTextWnd::SetShowPos(Rect anchor) {
    if (m_impl) m_impl->anchorRect = anchor;
}

void OrviSettingTextWnd::MoveWindowToCalculatedPos() {
    if (m_impl) MoveBesideAnchor(this, m_impl->anchorRect);
}

// Starts from the view's record so that fields without a control here keep their values. Colour,
// style and direction are taken from the preview, size and font from the boxes, so the preview
// must be up to date before this is called.
void OrviSettingTextWnd::SetTextSettingInfo() {
    if (!m_impl || !m_impl->canvasView) return;
    OrviSettingTextWndBody& b = *m_impl;
    OrviSettingTextInfo record = b.canvasView->GetTextSettingInfo();
    record.color = b.preview.GetPreviewTextColor();
    record.size = b.sizeBox ? static_cast<float>(SizeOf(b.sizeBox->currentText()))
                            : static_cast<float>(kFirstSize);
    // Without a font in the box the record keeps its font.
    if (b.fontBox && b.fontBox->currentIndex() >= 0) {
        if (String* font = SdkUtils::String::Set(b.fontBox->currentText())) {
            // The old name is freed only once the new one exists. If the conversion gives null,
            // the record keeps the font it had.
            delete record.font;
            record.font = font;
        }
    }
    // Each style is added at most once: bold and underline on with italic off give STYLE_BOLD +
    // STYLE_UNDERLINE.
    record.style = (b.preview.GetPreviewBold() ? OrviSettingTextInfo::STYLE_BOLD : 0) +
                   (b.preview.GetPreviewItalic() ? OrviSettingTextInfo::STYLE_ITALIC : 0) +
                   (b.preview.GetPreviewUnderLine() ? OrviSettingTextInfo::STYLE_UNDERLINE : 0);
    record.direction = b.preview.GetPreviewDrection();
    b.canvasView->SetTextSettingInfo(record);
}

void OrviSettingTextWnd::AddFont(String* name) {
    if (!m_impl || !m_impl->fontBox || !name) return;
    const QString text = SdkUtils::String::Set(name);
    // Windows puts '@' before the names of fonts turned for vertical writing; such names are not
    // offered.
    if (text.startsWith(QLatin1Char('@'))) return;
    QComboBox& box = *m_impl->fontBox;
    // The box is kept sorted without regard to case: find the run of names equal to this one
    // but for case, refuse an exact copy within it and add the name after it.
    int low = 0;
    int high = box.count();
    // Finds the first entry not less than the name. With Arial, Courier, courier in the box,
    // COURIER gives low 1; the scan below then passes entries 1 and 2, finds no exact copy and
    // inserts at 3.
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (QString::compare(box.itemText(mid), text, Qt::CaseInsensitive) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    int at = low;
    for (; at < box.count(); ++at) {
        const QString entry = box.itemText(at);
        if (QString::compare(entry, text, Qt::CaseInsensitive) != 0) break;
        if (entry == text) return;
    }
    box.insertItem(at, text);
}

void OrviSettingTextWnd::ColorChanged(int color, int type) {
    if (!m_impl) return;
    if (type == kTextSpoidType) {
        // No colour is taken on this path. The tools are switched to colour picking and the window
        // gives way to the picker until it is shown again.
        SetAllActions(kTextActionColorPicker);
        hide();
        if (m_impl->colourPicker) m_impl->colourPicker->show();
        return;
    }
    // The palette's colour is used as it comes, alpha included, whereas TakeColour forces full
    // opacity.
    m_impl->preview.SetPreviewTextColor(color);
    update(kPreviewArea);
    SetTextSettingInfo();
}

void OrviSettingTextWnd::OnColorChanged(int color, int, int) {
    TakeColour(color);
}

void OrviSettingTextWnd::OnColorChanged(int color) {
    if (!m_impl) return;
    // The picker gets the colour with its original alpha. TakeColour then makes the text's copy
    // opaque.
    if (m_impl->colourPicker) m_impl->colourPicker->setColor(color);
    // The picked colour is the text's, opaque as a gradation colour.
    TakeColour(color);
}

// Shared end of the gradation and picked-colour paths: it updates the sample, the palette and then
// the record.
void OrviSettingTextWnd::TakeColour(int argb) {
    if (!m_impl) return;
    // Keeps red, green and blue and sets the alpha to 255: 0x40123456 becomes 0xFF123456. The
    // unsigned type keeps the masking clear of the sign bit.
    const int opaque = static_cast<int>((static_cast<uint32_t>(argb) & 0xFFFFFFu) | 0xFF000000u);
    m_impl->preview.SetPreviewTextColor(opaque);
    if (m_impl->palette) m_impl->palette->setColor(opaque);
    update(kPreviewArea);
    SetTextSettingInfo();
}

void OrviSettingTextWnd::OnFloatingColorPickerClosed() {
    if (!m_impl || !m_impl->canvasView) return;
    // Tool type 2 stands for all three, since SetAllActions gives them the same action. The pen
    // returns only if that tool is still picking colours, so an action it was given in the
    // meantime is not overwritten.
    if (m_impl->canvasView->GetToolTypeAction(2) == kTextActionColorPicker)
        SetAllActions(kTextActionPen);
}

void OrviSettingTextWnd::SetAllActions(int action) {
    if (!m_impl || !m_impl->canvasView) return;
    for (int toolType : {2, 1, 3}) m_impl->canvasView->SetToolTypeAction(toolType, action);
}

// Points into the body, so it is null before Construct and must not be kept beyond the window's
// life. The accessors below for the controls also give null until Create has made them.
OrviTextPreView* OrviSettingTextWnd::Preview() const {
    return m_impl ? &m_impl->preview : nullptr;
}

QComboBox* OrviSettingTextWnd::FontBox() const {
    return m_impl ? m_impl->fontBox.get() : nullptr;
}

QComboBox* OrviSettingTextWnd::SizeBox() const {
    return m_impl ? m_impl->sizeBox.get() : nullptr;
}

OrviColorPickerWnd* OrviSettingTextWnd::Picker() const {
    return m_impl ? m_impl->colourPicker.get() : nullptr;
}

QWidget* OrviSettingTextWnd::Palette() const {
    return m_impl ? m_impl->palette.get() : nullptr;
}

QWidget* OrviSettingTextWnd::Gradation() const {
    return m_impl ? m_impl->gradation.get() : nullptr;
}

void OrviSettingTextWnd::OnCommand(int id) {
    if (!m_impl) return;
    OrviSettingTextWndBody& b = *m_impl;
    if (id == kCloseId) {
        // Hides the window alone; the floating picker is left as it is.
        hide();
    } else if (id == kFontBoxId && b.fontBox) {
        std::unique_ptr<String> name(SdkUtils::String::Set(b.fontBox->currentText()));
        // The sample is changed before SetTextSettingInfo runs, so that the screen and the stored
        // record show the same choice.
        b.preview.SetPreviewTypeface(OrviFont::getTypeFace(name.get()));
        update(kPreviewArea);
        SetTextSettingInfo();
    } else if (id == kSizeBoxId && b.sizeBox) {
        b.preview.SetPreviewTextSize(static_cast<float>(SizeOf(b.sizeBox->currentText())));
        update(kPreviewArea);
        SetTextSettingInfo();
    }
}

bool OrviSettingTextWnd::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate) {
        // QWidget sees the deactivation first, and its answer is returned whether or not the
        // window then hides.
        const bool handled = QWidget::event(event);
        if (m_impl) hide();
        return handled;
    }
    if (event->type() == OrviCommandEvent::EventType()) {
        // The notification code is not looked at.
        OnCommand(static_cast<OrviCommandEvent*>(event)->command);
        return true;
    }
    return QWidget::event(event);
}

void OrviSettingTextWnd::paintEvent(QPaintEvent*) {
    if (!m_impl) return;
    OrviSettingTextWndBody& b = *m_impl;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    DrawTitleStrip(painter, width(), kTitleHeight, QStringLiteral("Text settings"));
    b.preview.OnDraw(&painter);
    QFont font(kTextLabelFamily);
    font.setPixelSize(kLabelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(80, 230, kTextWndWidth, kLabelSize * 2), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Text direction"));
    // The keys are drawn by hand because they are plain members of the body, while the boxes are
    // child widgets that paint themselves.
    for (CSingleDrawBitmap* key : {&b.boldButton, &b.italicButton, &b.underlineButton,
                                   &b.directionButtonA, &b.directionButtonB})
        key->OnDraw(&painter);
}

void OrviSettingTextWnd::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_impl) return;
    // The window and its picker take turns on screen, so showing one puts the other away.
    if (m_impl->colourPicker) m_impl->colourPicker->hide();
    MoveWindowToCalculatedPos();
}

void OrviSettingTextWnd::mousePressEvent(QMouseEvent* event) {
    if (!m_impl || event->button() != Qt::LeftButton) return;
    OrviSettingTextWndBody& b = *m_impl;
    const QPoint at = event->position().toPoint();
    // There is no return after starting a drag, yet a press cannot do both: the drag zone ends at
    // y 78 and the keys start at y 200.
    if (at.x() > 0 && at.x() < kTextDragZoneRight && at.y() > 0 && at.y() < kTextDragZoneBottom)
        b.drag.Begin(this, event->globalPosition().toPoint());
    // Without a view the keys change the sample only.
    OrviSettingTextInfo record;
    // Describes the sample's present state, which serves as the starting point when no view is
    // attached. With a view, the whole record is replaced by the view's just below.
    record.style = b.preview.GetPreviewBold() * OrviSettingTextInfo::STYLE_BOLD +
                   b.preview.GetPreviewItalic() * OrviSettingTextInfo::STYLE_ITALIC +
                   b.preview.GetPreviewUnderLine() * OrviSettingTextInfo::STYLE_UNDERLINE;
    record.direction = b.preview.GetPreviewDrection();
    if (b.canvasView) record = b.canvasView->GetTextSettingInfo();
    const int x = at.x();
    const int y = at.y();
    struct StyleKey {
        CSingleDrawBitmap* key;
        int bit;
        void (OrviTextPreView::*set)(bool);
    } const styles[] = {
        {&b.boldButton, OrviSettingTextInfo::STYLE_BOLD, &OrviTextPreView::SetPreviewBold},
        {&b.italicButton, OrviSettingTextInfo::STYLE_ITALIC, &OrviTextPreView::SetPreviewItalic},
        {&b.underlineButton, OrviSettingTextInfo::STYLE_UNDERLINE,
         &OrviTextPreView::SetPreviewUnderLine},
    };
    for (const StyleKey& s : styles) {
        if (!s.key->OnLButtonDown(kTextLeftButton, x, y)) continue;
        // The bit is flipped in the record and the sample is set to the result: with bold on, a
        // press clears the bit and calls SetPreviewBold(false). The sample thus follows the record
        // even if the two differed before.
        record.style ^= s.bit;
        (b.preview.*s.set)((record.style & s.bit) != 0);
        update(kPreviewArea);
    }
    // Key A writes left to right, key B right to left, into the record and the sample.
    const int directions[2] = {0, 1};
    CSingleDrawBitmap* directionKeys[2] = {&b.directionButtonA, &b.directionButtonB};
    // These keys choose rather than toggle, so pressing the one already in force leaves the
    // direction unchanged.
    for (int i = 0; i < 2; ++i) {
        if (!directionKeys[i]->OnLButtonDown(kTextLeftButton, x, y)) continue;
        record.direction = directions[i];
        b.preview.SetPreviewDrection(directions[i]);
        update(kPreviewArea);
    }
    // Runs for each left press in the window. If no key was hit, the record goes back with the
    // values just read.
    if (b.canvasView) b.canvasView->SetTextSettingInfo(record);
}

void OrviSettingTextWnd::mouseMoveEvent(QMouseEvent* event) {
    if (m_impl) m_impl->drag.Follow(event);
}

void OrviSettingTextWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_impl) return;
    // Ends a drag on the release of any button, not just the left one that began it.
    m_impl->drag.End();
    // The keys are pressed only while the button is down.
    const QPoint at = event->position().toPoint();
    // The results are ignored because styles and directions already changed on the press. All keys
    // are told, so one that was pressed is released even if the pointer has moved off it.
    for (CSingleDrawBitmap* key :
         {&m_impl->boldButton, &m_impl->italicButton, &m_impl->underlineButton,
          &m_impl->directionButtonA, &m_impl->directionButtonB})
        key->OnLButtonUp(kTextLeftButton, at.x(), at.y());
}

}  // namespace Orvi
