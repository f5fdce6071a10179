/*
 * Keeps three things in step: the percentage label, the slider's thumb and the canvas zoom of the
 * active note. A zoom button starts from the slider's position, asks ZoomScale for the next step
 * and passes it to ApplyPosition(), which updates display and canvas. A dragged thumb comes in as
 * a message and changes the label and canvas alone. In the other direction ShowZoom() reads the
 * canvas and sets m_zoomKnown, without which the zoom buttons do nothing. The controls exist only
 * after Create().
 */
#include "Note/NoteZoomInStatusBar.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QShowEvent>
#include <algorithm>
#include <initializer_list>

#include "CanvasHelper/CanvasHelper.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/SelectButton.h"
#include "Note/NoteActiveNote.h"
#include "Note/NoteEditView.h"
#include "Note/NoteZoomInStatusSlider.h"
#include "Note/ZoomScale.h"
#include "NoteHelper/NoteHelper.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

// Pressed stands before hover, the order in which SetImages() is given them, so the numbers of a
// row do not simply ascend.
struct ButtonSpec {
    int id;
    const char* text;
    unsigned normal, pressed, hover;
    int tipId;
};

constexpr ButtonSpec kZoomOutSpec = {
    CNoteZoomInStatusBar::kZoomOutId, "minusIcon", 3542, 3544, 3543, 59582};
constexpr ButtonSpec kZoomInSpec = {
    CNoteZoomInStatusBar::kZoomInId, "plusIcon", 3539, 3541, 3540, 3417};
constexpr ButtonSpec kFitSpec = {CNoteZoomInStatusBar::kFitId, "icon", 3548, 3550, 3549, 2225};
constexpr ButtonSpec kSideBySideSpec = {
    CNoteZoomInStatusBar::kSideBySideId, "icon", 3618, 3620, 3619, 32788};

// Alpha is forced to 255 so that the fill covers what lies below. The slider gets the same colour,
// which makes bar and track background match.
QColor ButtonFace(const QWidget* w) {
    QColor face = w->palette().color(QPalette::Active, QPalette::Button);
    face.setAlpha(255);
    return face;
}

}  // namespace

CNoteZoomInStatusBar::CNoteZoomInStatusBar(QWidget* parent) : QWidget(parent) {}

CNoteZoomInStatusBar::~CNoteZoomInStatusBar() = default;

bool CNoteZoomInStatusBar::Create(const QRect& rect, QWidget* parent) {
    if (parent == nullptr) return false;
    setParent(parent);
    setGeometry(rect);
    setStyleSheet(QStringLiteral("QToolTip { background-color: #FAFAFA; color: black; }"));
    const auto makeButton = [this](const ButtonSpec& spec) {
        auto* button = new CSelectButton(this);
        button->Create(QString(), 0, QRect(), this, spec.id, 0);
        // The caption names the button's kind; the pictures draw it.
        button->setText(QString::fromLatin1(spec.text));
        button->SetImages(spec.normal, spec.pressed, spec.hover, spec.normal, 0);
        button->setToolTip(KavelString(spec.tipId));
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &CSelectButton::commandIssued, this, [this](int id) { OnCommand(id); });
        return button;
    };
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("ZoomPercent"));
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = UiLogFont;
    if (font.family().isEmpty()) font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(15);
    font.setBold(true);
    m_label->setFont(font);
    m_zoomOut = makeButton(kZoomOutSpec);
    m_slider = new CNoteZoomInStatusSlider(this);
    const QColor face = ButtonFace(this);
    // Pictures and colours must be set before the slider's Create(), which passes them on to the
    // thumb at once.
    m_slider->m_nThumbNormal = 3545;
    m_slider->m_nThumbHover = 3546;
    m_slider->m_nThumbPressed = 3547;
    m_slider->m_nBackRed = face.red();
    m_slider->m_nBackGreen = face.green();
    m_slider->m_nBackBlue = face.blue();
    m_slider->Create(QRect(), this);
    m_zoomIn = makeButton(kZoomInSpec);
    m_fit = makeButton(kFitSpec);
    m_sideBySideButton = makeButton(kSideBySideSpec);
    // Comes before SetRange(), which with redraw off places the thumb from the slider's current
    // width.
    Layout();
    m_slider->SetRange(ZoomScale::kMinPosition, ZoomScale::kMaxPosition, false);
    m_slider->Refresh();
    m_label->setText(QStringLiteral("xx%"));
    m_label->setText(QString());
    show();
    return true;
}

void CNoteZoomInStatusBar::Layout() {
    // A resize can arrive before Create() has made the controls; the label stands for them all.
    if (m_label == nullptr) return;
    const int w = width();
    const int h = height();
    // Rectangles by their edges, right and bottom exclusive.
    const auto place = [](QWidget* c, int l, int t, int r, int b) {
        c->setGeometry(l, t, std::max(0, r - l), std::max(0, b - t));
    };
    // The percentage ends just left of the zoom-out button and has room for the widest value
    // shown ("400%"), within the bar, so that no digit is cut.
    const int labelWidth = std::max(40, m_label->fontMetrics().horizontalAdvance(
                                            QString::number(ZoomScale::kMaxPercent) + u'%') +
                                            4);
    // In a bar 300 wide the label ends at 102. In one 220 wide it ends at 22 and is cut to 22
    // pixels, as its left edge stops at 0.
    place(m_label, std::max(0, w - 198 - labelWidth), 2, w - 198, h - 2);
    place(m_zoomOut, w - 195, 1, w - 176, h);
    // Touches both zoom buttons: at width 300 the zoom-out button spans 105 to 124, the slider 124
    // to 223 and the zoom-in button 223 to 242.
    place(m_slider, w - 176, 1, w - 77, h - 1);
    place(m_zoomIn, w - 77, 1, w - 58, h);
    place(m_fit, w - 47, 0, w - 26, h);
    place(m_sideBySideButton, w - 24, 0, w - 3, h);
    // The thumb's place depends on the slider's width, so it is worked out again after the move.
    m_slider->Refresh();
}

CSelectButton* CNoteZoomInStatusBar::GetButton(int id) const {
    switch (id) {
        case kZoomInId:
            return m_zoomIn;
        case kZoomOutId:
            return m_zoomOut;
        case kFitId:
            return m_fit;
        case kSideBySideId:
            return m_sideBySideButton;
        default:
            return nullptr;
    }
}

void CNoteZoomInStatusBar::EnableControls(bool enable) {
    m_controlsEnabled = enable;
    for (QWidget* c : std::initializer_list<QWidget*>{m_zoomOut, m_slider, m_zoomIn, m_fit}) {
        if (c != nullptr) c->setEnabled(enable);
    }
    // Turning the bar on must not enable a command that cannot run now, so this button needs both
    // flags. SetSideBySideEnabled() applies the same test, which makes the order of the two calls
    // irrelevant.
    if (m_sideBySideButton != nullptr)
        m_sideBySideButton->setEnabled(enable && m_sideBySideEnabled);
}

void CNoteZoomInStatusBar::SetSideBySideEnabled(bool enable) {
    m_sideBySideEnabled = enable;
    if (m_sideBySideButton != nullptr)
        m_sideBySideButton->setEnabled(m_controlsEnabled && m_sideBySideEnabled);
}

bool CNoteZoomInStatusBar::GetActiveZoomRatio(float* ratio) {
    CNoteEditView* view = CNoteActiveNote::GetActiveView();
    if (view == nullptr || !view->IsNoteOpen()) return false;
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    if (note == nullptr) return false;
    *ratio = note->getZoomRatio();
    return true;
}

bool CNoteZoomInStatusBar::SetActiveZoom(float ratio) {
    CNoteEditView* view = CNoteActiveNote::GetActiveView();
    if (view == nullptr || !view->IsNoteOpen()) return false;
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    if (note == nullptr) return false;
    const int w = note->getWidth();
    const int h = note->getHeight();
    // Without a size there is no centre to zoom around.
    if (w <= 0 || h <= 0) return false;
    // A canvas of 1080 by 1920 is zoomed around (540, 960). The true that follows means the zoom
    // was passed on, not that the note took exactly this ratio.
    note->setZoom(w / 2.0f, h / 2.0f, ratio);
    return true;
}

void CNoteZoomInStatusBar::Display(int percent, int position) {
    if (m_slider != nullptr) {
        // Nothing here sends a message, so showing a zoom never comes back as a slider move.
        m_slider->m_nPos = position;
        m_slider->Refresh();
    }
    if (m_label != nullptr) m_label->setText(QString::number(percent) + u'%');
}

void CNoteZoomInStatusBar::ShowZoom() {
    float ratio = 0;
    int percent = 0;
    // No note, or a zoom that is no percentage (not finite, not above 0): "0%" left of the track.
    m_zoomKnown = GetActiveZoomRatio(&ratio) && ZoomScale::PercentOfRatio(ratio, &percent);
    // The zoom buttons stay idle until a later ShowZoom() succeeds or a drag reaches a note.
    if (!m_zoomKnown) {
        Display(0, ZoomScale::kNoZoomPosition);
        return;
    }
    Display(percent, ZoomScale::PositionOfPercent(percent));
    ORVI_LOG(1, kLogPrefix, "CNoteZoomInStatusBar::ShowZoom() - %d%%", percent);
}

// The percentage is derived from the position, so both zoom buttons land on values of the scale.
// Telling the view is left to the callers.
void CNoteZoomInStatusBar::ApplyPosition(int position) {
    const int percent = ZoomScale::PercentOfPosition(position);
    Display(percent, position);
    SetActiveZoom(ZoomScale::RatioOfPercent(percent));
}

void CNoteZoomInStatusBar::SendFreeZoom() {
    if (CNoteEditView* view = CNoteActiveNote::GetActiveView())
        SendKavelMessage(view, kFreeZoomMessage, 0, 0);
}

void CNoteZoomInStatusBar::OnZoomIn() {
    if (!m_zoomKnown || m_slider == nullptr) return;
    int next = 0;
    // With no further step the view is told nothing; OnZoomOut() sends its message in that case
    // too.
    if (!ZoomScale::StepIn(m_slider->GetPosition(), &next)) return;
    ApplyPosition(next);
    SendFreeZoom();
}

void CNoteZoomInStatusBar::OnZoomOut() {
    if (!m_zoomKnown || m_slider == nullptr) return;
    int next = 0;
    if (ZoomScale::StepOut(m_slider->GetPosition(), &next)) ApplyPosition(next);
    SendFreeZoom();
}

void CNoteZoomInStatusBar::OnSliderMoved() {
    if (m_slider == nullptr) return;
    // The thumb stays where it was dragged; only the label and the zoom follow.
    const int percent = ZoomScale::PercentOfPosition(m_slider->GetPosition());
    if (m_label != nullptr) m_label->setText(QString::number(percent) + u'%');
    // A drag that reaches a note gives a known zoom, so the buttons work again after "0%". On
    // failure the flag keeps its value.
    if (SetActiveZoom(ZoomScale::RatioOfPercent(percent))) m_zoomKnown = true;
    SendFreeZoom();
}

void CNoteZoomInStatusBar::OnFitToWindow() {
    // Goes to the child frame, not the view. The bar shows the fitted zoom only once ShowZoom()
    // runs again.
    if (QWidget* child = CNoteActiveNote::GetActiveChildFrame())
        SendKavelMessage(child, kFitToWindowMessage, 0, 0);
}

void CNoteZoomInStatusBar::OnSideBySide() {
    // Calling an empty std::function would throw.
    if (m_sideBySideAction) m_sideBySideAction();
}

void CNoteZoomInStatusBar::OnCommand(int id) {
    switch (id) {
        case kZoomOutId:
            OnZoomOut();
            break;
        case kZoomInId:
            OnZoomIn();
            break;
        case kFitId:
            OnFitToWindow();
            break;
        case kSideBySideId:
            OnSideBySide();
            break;
        default:
            break;
    }
}

bool CNoteZoomInStatusBar::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto* m = static_cast<CKavelMessageEvent*>(event);
        switch (m->message) {
            case kShowZoomMessage:
                ShowZoom();
                m->result = 0;
                return true;
            // The slider sends this to its parent widget, which is this bar. OnSliderMoved() takes
            // the position from the slider, not from the message.
            case CNoteZoomInStatusSlider::kThumbMovedMessage:
                OnSliderMoved();
                m->result = 0;
                return true;
            default:
                // The slider's 1200 (a press on the track) leaves the zoom as it is.
                return QWidget::event(event);
        }
    }
    return QWidget::event(event);
}

void CNoteZoomInStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ButtonFace(this));
}

void CNoteZoomInStatusBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

void CNoteZoomInStatusBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Without a child frame the values shown last stay as they are.
    if (CNoteActiveNote::GetActiveChildFrame() == nullptr) {
        ORVI_LOG(1, kLogPrefix, "CNoteZoomInStatusBar::OnShowWindow(): pChild is NULL ! ");
        return;
    }
    ShowZoom();
}
