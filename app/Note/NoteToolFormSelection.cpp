/*
 * Applies the selection tool's choices to the active note and shows the note's state on six
 * buttons. The constructor builds the buttons from two tables and sends their clicks to handlers
 * by control id. The selection type goes to the note helper, while colours, line width and
 * stacking order go to the object panel connector, which is looked up at each use because the
 * active note can change. A colour click describes a pop-up in a request, and a runner shared by
 * all forms shows it and reports back through PaletteReports. RefreshControls() reads everything
 * anew whenever the form is shown.
 */
#include "Note/NoteToolFormSelection.h"

#include <QDockWidget>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

#include "CanvasHelper/CanvasHelper.h"
#include "Common/ColorButton.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/SelectButton.h"
#include "Note/NoteActiveNote.h"
#include "Note/NoteObjectPanelConnector.h"
#include "NoteHelper/NoteHelper.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kSelectionLogPrefix = "[APP] ";
constexpr QRgb kSelectionBackground = 0xFFFAFAFA;
// The fill button starts blue, the line button red, both transparent.
constexpr uint32_t kInitialFill = 0x00FF0000;
// These values are in the button's own order with red in the low byte, which is why 0x000000FF is
// red; the zero top byte makes it transparent.
constexpr uint32_t kInitialLine = 0x000000FF;

// The four numbers are the images for each button state. The id serves twice: as the control id
// and as the number of the tooltip string.
struct ButtonRow {
    int id;
    unsigned normal, pressed, hover, disabled;
    QRect place;
};
// The rows are matched by position with the selectButtons array in the constructor, so both have
// to keep the same order. Lasso and rectangle use their normal image for the disabled state too.
const ButtonRow kSelectRows[] = {
    {CNoteToolFormSelection::kLassoId, 3828, 3827, 3826, 3828, QRect(7, 2, 85, 27)},
    {CNoteToolFormSelection::kRectangleId, 3829, 3831, 3830, 3829, QRect(91, 2, 85, 27)},
    {CNoteToolFormSelection::kBringToFrontId, 782, 784, 783, 1857, QRect(93, 29, 30, 32)},
    {CNoteToolFormSelection::kSendToBackId, 785, 787, 786, 1858, QRect(125, 29, 30, 32)},
};
// Matched by position with the colorButtons array: fill first, then line.
const ButtonRow kColorRows[] = {
    {CNoteToolFormSelection::kFillColorId, 759, 780, 769, 1855, QRect(7, 29, 41, 32)},
    {CNoteToolFormSelection::kLineColorId, 760, 781, 770, 1856, QRect(50, 29, 41, 32)},
};

// One runner for all forms, created at the first call, so it can be set before any form exists. It
// stays empty until SetPaletteRunner() is called.
CNoteToolFormSelection::PaletteRunner& SelectionPaletteRunner() {
    static CNoteToolFormSelection::PaletteRunner runner;
    return runner;
}

// A QRect from a design rectangle (right and bottom exclusive).
QRect SelectionButtonRect(const QRect& place) {
    return QRect(place.x(), place.y(), place.width(), place.height());
}

// The nearest dock widget above the widget decides, even if a further one encloses it. Without any
// dock the answer is false.
bool IsInFloatingPane(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (const auto* dock = qobject_cast<const QDockWidget*>(w)) return dock->isFloating();
    }
    return false;
}

// Cuts towards zero: 2.9 gives 2. NaN and infinity give 0, and the clamp keeps the value within
// int, since casting a float that does not fit is undefined in C++.
int TruncatedLineSize(float size) {
    if (!std::isfinite(size)) return 0;
    return static_cast<int>(std::clamp(size, -1e6f, 1e6f));
}

}  // namespace

// The reports of one pop-up run. Each report looks the note's connector up again: a note closed
// while the pop-up ran receives nothing.
class CNoteToolFormSelection::PaletteReports : public INoteSelectionPaletteReports {
public:
    // Holds a reference to the form and lives on the stack of RunPalette(), so a runner must not
    // keep it after it returns.
    PaletteReports(CNoteToolFormSelection& form, int target) : m_form(form), m_target(target) {}
    // The word has red in its low byte, the connector takes ARGB, and the button wants red low
    // again: the word 0xFF0000FF goes to the connector as 0xFFFF0000 and to the button as
    // 0xFF0000FF. Without a connector the button keeps its colour too, so it does not show one
    // that was not applied.
    void OnColorWord(unsigned word) override {
        INoteObjectPanelConnector* connector = CNoteObjectPanelConnection::GetActiveConnector();
        if (connector == nullptr) return;
        const int argb = ArgbFromPaletteWord(word);
        if (m_target == kTargetFill) {
            m_form.m_fillColor->SetColor(ShownColor(argb));
            connector->setFillColor(argb);
        } else if (m_target == kTargetLine) {
            m_form.m_lineColor->SetColor(ShownColor(argb));
            connector->setLineColor(argb);
        }
    }
    // The width goes to the connector only; no control on this form displays it.
    void OnLineSize(int size) override {
        INoteObjectPanelConnector* connector = CNoteObjectPanelConnection::GetActiveConnector();
        if (connector == nullptr) return;
        connector->setLineSize(static_cast<float>(size));
    }

private:
    CNoteToolFormSelection& m_form;
    int m_target;
};

// Takes effect for all forms from their next colour click. An empty runner means that no pop-up
// appears.
void CNoteToolFormSelection::SetPaletteRunner(PaletteRunner runner) {
    SelectionPaletteRunner() = std::move(runner);
}

CNoteToolFormSelection::CNoteToolFormSelection(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SelectionForm"));
    CSelectButton** selectButtons[] = {&m_lasso, &m_rectangle, &m_bringToFront, &m_sendToBack};
    for (size_t i = 0; i < std::size(kSelectRows); ++i) {
        const ButtonRow& row = kSelectRows[i];
        auto* button = new CSelectButton(this);
        button->m_clrBack = kSelectionBackground;
        button->SetImages(row.normal, row.pressed, row.hover, row.disabled, 0);
        button->Create(QString(), 0, SelectionButtonRect(row.place), this, row.id, 0);
        button->setToolTip(KavelString(row.id));
        *selectButtons[i] = button;
    }
    CColorButton** colorButtons[] = {&m_fillColor, &m_lineColor};
    for (size_t i = 0; i < std::size(kColorRows); ++i) {
        const ButtonRow& row = kColorRows[i];
        auto* button = new CColorButton(this);
        button->m_clrBack = kSelectionBackground;
        button->SetImages(row.normal, row.pressed, row.hover, row.disabled, 1);
        button->Create(QString(), 0, SelectionButtonRect(row.place), this, row.id, 0);
        button->setToolTip(KavelString(row.id));
        *colorButtons[i] = button;
    }
    // A QRect made from two points includes both corners: this bar is 17 pixels wide (7 to 23) and
    // 3 high, and the line button's is 18 wide.
    m_fillColor->m_rcColor = QRect(QPoint(7, 25), QPoint(23, 27));
    m_fillColor->SetColor(kInitialFill);
    m_lineColor->m_rcColor = QRect(QPoint(6, 25), QPoint(23, 27));
    m_lineColor->SetColor(kInitialLine);
    QPalette tips = palette();
    tips.setColor(QPalette::ToolTipBase, QColor::fromRgba(kSelectionBackground));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    setPalette(tips);

    const auto route = [this](int id) {
        switch (id) {
            case kLassoId:
                OnNoteSelectionLasso();
                break;
            case kRectangleId:
                OnNoteSelectionRectangle();
                break;
            case kFillColorId:
                OnNoteSelectionFillcolor();
                break;
            case kLineColorId:
                OnNoteSelectionLinecolor();
                break;
            case kBringToFrontId:
                OnNoteSelectionBringForward();
                break;
            case kSendToBackId:
                OnNoteSelectionSendBackward();
                break;
            default:
                break;
        }
    };
    // Has to come after both loops, as it connects only the buttons that exist by now. A button
    // added later needs its own connection and a case in route.
    for (CPictureButton* button : findChildren<CPictureButton*>())
        connect(button, &CPictureButton::commandIssued, this, route);
    m_initialised = true;
}

CNoteToolFormSelection::~CNoteToolFormSelection() = default;

// Knows the four plain buttons only; a colour button's id gives null here and is answered by
// GetColorButton().
CSelectButton* CNoteToolFormSelection::GetButton(int id) const {
    switch (id) {
        case kLassoId:
            return m_lasso;
        case kRectangleId:
            return m_rectangle;
        case kBringToFrontId:
            return m_bringToFront;
        case kSendToBackId:
            return m_sendToBack;
        default:
            return nullptr;
    }
}

CColorButton* CNoteToolFormSelection::GetColorButton(int id) const {
    if (id == kFillColorId) return m_fillColor;
    if (id == kLineColorId) return m_lineColor;
    return nullptr;
}

// Swaps red and blue and keeps the top byte: 0xFF112233 becomes 0xFF332211. The value 0xFFFFFFFF
// is shown as 0 instead. The cast to 32 bits comes first, so a sign-extended -1 is recognised as
// that value as well.
uint32_t CNoteToolFormSelection::ShownColor(intptr_t argb) {
    const auto value = static_cast<uint32_t>(argb);
    if (value == 0xFFFFFFFFu) return 0;
    // The button takes the colour with red in the low byte.
    return (value & 0xFF00FF00u) | ((value >> 16) & 0xFFu) | ((value & 0xFFu) << 16);
}

// The same swap in the other direction, but without the special case, so 0xFFFFFFFF passes through
// unchanged.
int CNoteToolFormSelection::ArgbFromPaletteWord(unsigned word) {
    const uint32_t argb = (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
    return static_cast<int>(argb);
}

// Fills in the slider's whole-number range. From 1.5 to 20.7 with a width of 25 it becomes 1 to 20
// with the position at 20.
void CNoteToolFormSelection::LineSlider(float minSize, float maxSize, float size,
                                        CNoteSelectionPaletteRequest* request) {
    const int current = TruncatedLineSize(size);
    // The range is tested again after truncation: 2.1 to 2.9 is a range in floats, but both ends
    // become 2 and the slider would have nowhere to go.
    if (std::isfinite(minSize) && std::isfinite(maxSize) && minSize < maxSize &&
        TruncatedLineSize(minSize) < TruncatedLineSize(maxSize)) {
        request->sliderEnabled = true;
        request->minSize = TruncatedLineSize(minSize);
        request->maxSize = TruncatedLineSize(maxSize);
        request->size = std::clamp(current, request->minSize, request->maxSize);
        return;
    }
    // No range: the current width alone, not to be moved.
    request->sliderEnabled = false;
    request->minSize = current;
    request->maxSize = current;
    request->size = current;
}

// Reads the selection into the buttons; without an active note they stay as they are. A colour is
// taken over only if the selection has a matching type, otherwise the button keeps the last one
// and is disabled. The order buttons need just a selection.
void CNoteToolFormSelection::RefreshControls() {
    ControlCore::NoteHelper* note = CNoteActiveNote::GetActiveNoteHelper();
    if (note == nullptr) return;
    const bool hasSelection = note->hasSelectedObject();
    INoteObjectPanelConnector* connector = CNoteObjectPanelConnection::GetActiveConnector();
    const bool fillable = connector != nullptr && connector->HasFillableType();
    const bool outlined = connector != nullptr && connector->HasOutlinedType();
    if (outlined) m_lineColor->SetColor(ShownColor(connector->getLineColor()));
    if (fillable) m_fillColor->SetColor(ShownColor(connector->getFillColor()));
    m_fillColor->setEnabled(hasSelection && fillable);
    m_lineColor->setEnabled(hasSelection && outlined);
    m_bringToFront->setEnabled(hasSelection);
    m_sendToBack->setEnabled(hasSelection);
    SetSelectedButton(note->getSettingSelectionType());
}

// Any type other than 0 (lasso) or 1 (rectangle) leaves both buttons untouched; otherwise exactly
// one of them ends up checked.
void CNoteToolFormSelection::SetSelectedButton(int type) {
    ORVI_LOG(1, kSelectionLogPrefix, "SetSelectedButton(): %d", type);
    if (type != 0 && type != 1) return;
    // SetCheck repaints only a button whose state changes.
    m_lasso->SetCheck(type == 0 ? 1 : 0);
    m_rectangle->SetCheck(type == 1 ? 1 : 0);
}

// Without an available canvas neither the note nor the buttons change, so the buttons go on
// showing the type in force.
void CNoteToolFormSelection::SetSelectionType(int type) {
    ControlCore::NoteHelper* note = CNoteActiveNote::GetActiveNoteHelper();
    if (note == nullptr || !note->isCanvasViewAvail()) {
        ORVI_LOG(1, kSelectionLogPrefix,
                 "OnNoteSelectionLasso() : CanvasView is not available yet !");
        return;
    }
    note->setSettingSelectionType(type);
    SetSelectedButton(type);
}

void CNoteToolFormSelection::OnNoteSelectionLasso() {
    ORVI_LOG(1, kSelectionLogPrefix, "OnNoteSelectionLasso()");
    SetSelectionType(0);
}

void CNoteToolFormSelection::OnNoteSelectionRectangle() {
    ORVI_LOG(1, kSelectionLogPrefix, "OnNoteSelectionRectangle()");
    SetSelectionType(1);
}

// Places the pop-up under the clicked button, fills the request for the fill or line colour and
// hands it to the runner. The + 1 terms are needed because QRect's right() and bottom() name the
// last pixel inside.
void CNoteToolFormSelection::RunPalette(int target) {
    CColorButton* button = target == kTargetFill ? m_fillColor : m_lineColor;
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    int x = anchor.left();
    int bottom = anchor.bottom() + 1;
    // In a floating pane the pop-up is kept near the window's edges. With the window's right edge
    // at 1000 and the button's at 900, 1000 is less than 1060, so x becomes 786. If fewer than 100
    // pixels remain below the button, the pop-up moves above it, starting 107 pixels over the
    // button's top (104 here and 3 in request.at).
    if (IsInFloatingPane(this)) {
        const QWidget* main = window();
        const QRect mainRect(main->mapToGlobal(QPoint(0, 0)), main->size());
        const int mainRight = mainRect.right() + 1;
        if (mainRight < anchor.right() + 1 + 160) x = mainRight - 214;
        if (mainRect.bottom() + 1 < bottom + 100) bottom = anchor.top() - 104;
    }
    m_colorTarget = target;
    CNoteSelectionPaletteRequest request;
    request.target = target;
    request.at = QPoint(x, bottom - 3);
    if (target == kTargetFill) {
        request.noFillBox = true;
    } else {
        // Only the line colour comes with a width slider. Without a connector its range keeps the
        // request's defaults.
        request.slider = true;
        INoteObjectPanelConnector* connector = CNoteObjectPanelConnection::GetActiveConnector();
        if (connector != nullptr) {
            LineSlider(connector->getMinLineSize(), connector->getMaxLineSize(),
                       connector->getLineSize(), &request);
        }
    }
    // A copy, so the runner in use stays whole even if SetPaletteRunner() is called while the
    // pop-up is open.
    const PaletteRunner runner = SelectionPaletteRunner();
    if (!runner) return;
    PaletteReports reports(*this, target);
    runner(request, reports);
}

void CNoteToolFormSelection::OnNoteSelectionFillcolor() {
    ORVI_LOG(1, kSelectionLogPrefix, "OnNoteSelectionFillcolor()");
    RunPalette(kTargetFill);
}

void CNoteToolFormSelection::OnNoteSelectionLinecolor() {
    ORVI_LOG(1, kSelectionLogPrefix, "OnNoteSelectionLinecolor()");
    RunPalette(kTargetLine);
}

// Video players are stopped and closed before the order changes. This happens even when there is
// no panel manager, in which case the order stays as it is.
void CNoteToolFormSelection::ChangeOrder(bool toFront) {
    INoteObjectPanelConnector* connector = CNoteObjectPanelConnection::GetActiveConnector();
    if (connector == nullptr) return;
    if (connector->isCheckVideoPlayState()) connector->StopAndCloseVideoPlayers();
    if (!connector->HasPanelManager()) return;
    if (toFront) {
        connector->setBringToFront();
    } else {
        connector->setSendToBack();
    }
}

void CNoteToolFormSelection::OnNoteSelectionBringForward() {
    ORVI_LOG(1, kSelectionLogPrefix, "OnNoteSelectionBringForward()");
    ChangeOrder(true);
}

void CNoteToolFormSelection::OnNoteSelectionSendBackward() {
    ORVI_LOG(1, kSelectionLogPrefix, "OnNoteSelectionSendBackward()");
    ChangeOrder(false);
}

// The colour messages carry ARGB in wParam and change only what the button shows. Nothing is
// written to the connector, so a message cannot set off another change. Unknown messages are
// consumed with the result 0.
bool CNoteToolFormSelection::event(QEvent* event) {
    if (event->type() != CKavelMessageEvent::EventType()) return QWidget::event(event);
    auto& message = static_cast<CKavelMessageEvent&>(*event);
    switch (message.message) {
        case UM_SELECTION_FILL_COLOR:
            m_fillColor->SetColor(ShownColor(message.wParam));
            message.result = 1;
            break;
        case UM_SELECTION_LINE_COLOR:
            m_lineColor->SetColor(ShownColor(message.wParam));
            message.result = 1;
            break;
        default:
            message.result = 0;
            break;
    }
    return true;
}

void CNoteToolFormSelection::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kSelectionBackground));
}

// Selection changes made while the form was hidden are caught up with here.
void CNoteToolFormSelection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    RefreshControls();
}
