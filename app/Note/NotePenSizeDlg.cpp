/*
 * Shows the current pen's thickness and transparency on two sliders and sends the user's moves to
 * the owner window. Reload reads the pen through the listener and its limits from the active
 * note's canvas, with m_loading raised so that the slider moves it makes are not sent on. A drag
 * or track press arrives as a message in event(), an arrow key through eventFilter or
 * keyPressEvent; both paths end in OnSizeMoved and OnAlphaMoved. UpdateControlStates locks the
 * controls while the note replays.
 */
#include "Note/NotePenSizeDlg.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "CanvasHelper/CanvasHelper.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/SelectButton.h"
#include "Note/NoteActiveNote.h"
#include "Note/NoteToolDlg.h"
#include "NoteHelper/NoteHelper.h"

namespace {

constexpr QRgb kPanelBackground = 0xFFFAFAFA;
constexpr QRgb kFrameColour = 0xFFB0B0B0;
constexpr int kDefaultMinLevel = 1;
constexpr int kDefaultMaxLevel = 100;

// A module limit (an engine size) as a slider level; -1 for a limit the module does not give.
int LimitLevel(float limit) {
    // The tests come before the cast because converting NaN or a value beyond int is undefined;
    // the largest limit let through, 1.0e6, gives 10,000,000, which fits. A limit of 2.5 becomes
    // level 25.
    if (!std::isfinite(limit) || limit < 0.0f || limit > 1.0e6f) return -1;
    return static_cast<int>(limit * 10.0f);
}

// Ten levels cover 3.0 of size, so a size of 1.5 is level 5. minLevel must not exceed maxLevel.
int LevelOfSize(float size, int minLevel, int maxLevel) {
    // Taken to a thousandth first, as the pen form does, so that the level a size was set from
    // is the level shown.
    double level = std::floor(static_cast<double>(size) * 10.0 / 3.0 * 1000.0 + 0.5) / 1000.0;
    // NaN would pass both comparisons below unclamped and reach the cast, so the lowest level
    // replaces it here.
    if (!std::isfinite(level)) level = static_cast<double>(minLevel);
    // The stored size may lie outside the module's range: only the shown level is clamped.
    if (level < static_cast<double>(minLevel)) level = static_cast<double>(minLevel);
    if (level > static_cast<double>(maxLevel)) level = static_cast<double>(maxLevel);
    // The cast cuts off, which is why the rounding above matters: 2.1 held as a float lies just
    // under 2.1 and gives about 6.9999997, which would show as 6; rounded to 7.000 it shows as 7.
    return static_cast<int>(level);
}

QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& place, Qt::Alignment align) {
    auto* label = new QLabel(text, parent);
    QFont font = UiLogFont;
    font.setPixelSize(15);
    font.setWeight(QFont::Normal);
    label->setFont(font);
    label->setGeometry(place);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

// The picture slider on the panel's background.
CNoteZoomInStatusSlider* MakeSlider(QWidget* parent, const QRect& place, int min, int max) {
    auto* slider = new CNoteZoomInStatusSlider();
    slider->m_nThumbNormal = CNoteZoomInStatusSlider::kPopupThumbNormal;
    slider->m_nThumbHover = CNoteZoomInStatusSlider::kPopupThumbHover;
    slider->m_nThumbPressed = CNoteZoomInStatusSlider::kPopupThumbPressed;
    slider->m_nBackRed = slider->m_nBackGreen = slider->m_nBackBlue = 250;
    slider->m_nThumbWidth = 11;
    slider->m_nThumbHeight = 20;
    slider->m_nMin = min;
    slider->m_nMax = max;
    slider->m_nPos = min;
    slider->Create(place, parent);
    // A click on a slider then leaves the focus to the panel, whose own policy is ClickFocus, so
    // the arrow keys reach keyPressEvent.
    slider->setFocusPolicy(Qt::NoFocus);
    return slider;
}

}  // namespace

CNotePenSizeDlg::CNotePenSizeDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PenSizeDlg"));
    m_sizeSlider = MakeSlider(this, QRect(1, 30, 120, 20), kDefaultMinLevel, kDefaultMaxLevel);
    m_alphaSlider = MakeSlider(this, QRect(1, 85, 120, 20), 0, 255);
    m_thicknessLabel = MakeLabel(this, KavelString(59465), QRect(0, 9, 100, 20), Qt::AlignLeft);
    m_transparencyLabel = MakeLabel(this, KavelString(59583), QRect(0, 65, 100, 20), Qt::AlignLeft);
    m_sizeValue = MakeLabel(this, QStringLiteral("0"), QRect(135, 30, 32, 20), Qt::AlignHCenter);
    m_alphaValue = MakeLabel(this, QStringLiteral("0%"), QRect(135, 85, 32, 20), Qt::AlignHCenter);
    // Each value has room for its widest text ("100%" is wider than the 32 pixels at 15 pixels
    // high): centred where it stood, between its slider's end and the panel's edge.
    const std::pair<QLabel*, QString> widest[] = {{m_sizeValue, QStringLiteral("888")},
                                                  {m_alphaValue, QStringLiteral("100%")}};
    constexpr int kSliderEnd = 1 + 120, kPanelEnd = kWidth;
    // The cap on need also keeps std::clamp valid, as its lower bound may not exceed its upper
    // one: need is at most 58, so the upper bound is at least 122. A text that needs 40 pixels
    // starts at 150 - 20 = 130; one that needs 58 starts at 122 and ends at the panel's edge.
    for (const auto& [label, text] : widest) {
        const QRect place = label->geometry();
        const int need =
            std::min(label->fontMetrics().horizontalAdvance(text) + 4, kPanelEnd - kSliderEnd - 1);
        if (need <= place.width()) continue;
        const int left =
            std::clamp(place.center().x() - need / 2, kSliderEnd + 1, kPanelEnd - need);
        label->setGeometry(left, place.top(), need, place.height());
    }
    for (CNoteZoomInStatusSlider* slider : {m_sizeSlider, m_alphaSlider}) {
        // A filter sees only the events of the object it is installed on, and the thumb is an
        // object of its own, so both need it.
        slider->installEventFilter(this);
        slider->GetThumb()->installEventFilter(this);
    }
    setFocusPolicy(Qt::ClickFocus);
    resize(kWidth, kHeight);
}

CNotePenSizeDlg::~CNotePenSizeDlg() = default;

// The names are compared exactly, case included. Reload and UpdateControlStates pass the name of
// the drawing pen, which may differ from the pen chosen in the form.
bool CNotePenSizeDlg::HasAlpha(const QString& penName) {
    return penName == QLatin1String("Marker") || penName == QLatin1String("MagicPen");
}

QString CNotePenSizeDlg::AlphaText(int alpha) {
    // Clamped first, so that -1 reads as 0%. The division cuts off: 128 gives 12800 / 255 = 50,
    // 254 gives 99, and only 255 reaches 100%.
    alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
    return QStringLiteral("%1%").arg(alpha * 100 / 255);
}

void CNotePenSizeDlg::SetAlphaControlsEnabled(bool enabled) {
    m_alphaSlider->setEnabled(enabled);
    m_alphaValue->setEnabled(enabled);
    m_transparencyLabel->setEnabled(enabled);
}

void CNotePenSizeDlg::Reload() {
    ControlCore::NoteHelper* note = CNoteActiveNote::GetActiveNoteHelper();
    if (note == nullptr || note->getCanvasHelper() == nullptr || m_listener == nullptr) return;
    ControlCore::CanvasHelper* canvas = note->getCanvasHelper();
    const QString name = m_listener->GetCurrentPenName();
    int minLevel = LimitLevel(canvas->getPenMinSettingValue(name));
    int maxLevel = LimitLevel(canvas->getPenMaxSettingValue(name));
    // A pen without limits, or with limits the wrong way round, keeps the whole range.
    if (minLevel < 0 || maxLevel < 0 || minLevel > maxLevel) {
        minLevel = kDefaultMinLevel;
        maxLevel = kDefaultMaxLevel;
    }
    // There is no return between here and the reset below, and none may be added: a flag left set
    // would silence every later move.
    m_loading = true;
    m_sizeSlider->SetRange(minLevel, maxLevel, false);
    const int level = LevelOfSize(m_listener->GetCurrentPenSize(), minLevel, maxLevel);
    m_sizeSlider->SetPosition(level);
    m_sizeValue->setText(QString::number(level));
    // The transparency is the drawing pen's: a marker drawn by the ink pen takes none.
    if (!HasAlpha(canvas->getDrawingPenName(name))) {
        m_alphaValue->setText(QStringLiteral("0%"));
        m_alphaSlider->SetPosition(0);
        SetAlphaControlsEnabled(false);
    } else {
        int alpha = m_listener->GetCurrentPenAlpha();
        alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
        m_alphaValue->setText(AlphaText(alpha));
        // During a replay the controls are not switched on here, since that would undo the lock
        // set by UpdateControlStates.
        if (note->getReplayState() == 0) {
            SetAlphaControlsEnabled(true);
            m_alphaSlider->SetPosition(alpha);
        }
    }
    m_loading = false;
    resize(kWidth, kHeight);
}

void CNotePenSizeDlg::UpdateControlStates() {
    ControlCore::NoteHelper* note = CNoteActiveNote::GetActiveNoteHelper();
    if (note == nullptr) return;
    const bool replaying = note->getReplayState() != 0;
    if (replaying) {
        m_sizeValue->setEnabled(false);
        m_thicknessLabel->setEnabled(false);
        m_sizeSlider->setEnabled(false);
        SetAlphaControlsEnabled(false);
        return;
    }
    m_sizeValue->setEnabled(true);
    m_thicknessLabel->setEnabled(true);
    m_sizeSlider->setEnabled(true);
    // Unlocking after a replay must not switch the transparency on for a pen that takes none.
    if (m_listener != nullptr && note->getCanvasHelper() != nullptr &&
        HasAlpha(note->getCanvasHelper()->getDrawingPenName(m_listener->GetCurrentPenName())))
        SetAlphaControlsEnabled(true);
}

void CNotePenSizeDlg::OnSizeMoved(int level) {
    // A move made by Reload shows a level that was cut off and clamped; sent on, it would look to
    // the owner like a size the user chose.
    if (m_loading) return;
    m_sizeValue->setText(QString::number(level));
    // Only the thickness goes out: the other pens' transparency slider stands at 0.
    SendKavelMessage(Owner(), UM_PEN_SIZE_CHANGED, 0, level, {}, 0);
}

void CNotePenSizeDlg::OnAlphaMoved(int alpha) {
    if (m_loading || !m_alphaSlider->isEnabled()) return;
    m_alphaValue->setText(AlphaText(alpha));
    SendKavelMessage(Owner(), UM_PEN_ALPHA_CHANGED, 0, alpha, {}, 0);
}

void CNotePenSizeDlg::OnSliderMoved() {
    // Both values go out whichever slider moved (the transparency only where it is on).
    OnSizeMoved(m_sizeSlider->GetPosition());
    OnAlphaMoved(m_alphaSlider->GetPosition());
}

bool CNotePenSizeDlg::eventFilter(QObject* watched, QEvent* event) {
    // The press is only noted and still reaches the slider. The target stays until a press on the
    // other slider.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A click anywhere in a slider, its thumb included.
        if (watched == m_sizeSlider || watched == m_sizeSlider->GetThumb()) m_keyTarget = 0;
        if (watched == m_alphaSlider || watched == m_alphaSlider->GetThumb()) m_keyTarget = 1;
    }
    if (event->type() == QEvent::KeyPress &&
        (watched == m_sizeSlider || watched == m_alphaSlider ||
         watched == m_sizeSlider->GetThumb() || watched == m_alphaSlider->GetThumb())) {
        // The panel handles the key and the filter returns true, so the slider or thumb does not
        // act on it as well.
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CNotePenSizeDlg::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right) {
        QWidget::keyPressEvent(event);
        return;
    }
    ControlCore::NoteHelper* note = CNoteActiveNote::GetActiveNoteHelper();
    if (note == nullptr || note->getCanvasHelper() == nullptr) return;
    const int step = key == Qt::Key_Left ? -1 : 1;
    if (m_keyTarget == 0) {
        // The key comes to the panel and not to the slider, so a slider locked by a replay has to
        // be checked for here.
        if (!m_sizeSlider->isEnabled()) return;
        const int level = m_sizeSlider->GetPosition() + step;
        // A step past an end is dropped without a message: in a range of 1 to 100, Right at 100
        // asks for 101 and nothing changes.
        if (level < m_sizeSlider->GetMinimum() || level > m_sizeSlider->GetMaximum()) return;
        m_sizeSlider->SetPosition(level);
        OnSizeMoved(level);
    } else if (m_alphaSlider->isEnabled()) {
        const int alpha = m_alphaSlider->GetPosition() + step;
        if (alpha < 0 || alpha > 255) return;
        m_alphaSlider->SetPosition(alpha);
        OnAlphaMoved(alpha);
    }
}

bool CNotePenSizeDlg::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        if (message.message == CNoteToolDlg::UM_REPLAY_STATE) {
            UpdateControlStates();
            message.result = 1;
        } else if (message.message == CNoteZoomInStatusSlider::kThumbMovedMessage ||
                   message.message == CNoteZoomInStatusSlider::kPositionMessage) {
            // A drag of a thumb, or a press on a track: the thumb shows the new value, so
            // the pen takes it at once.
            OnSliderMoved();
            message.result = 1;
        }
        // Every Kavel message ends here, known or not; only a handled one gets the result 1.
        return true;
    }
    // Enter and Escape never close the panel.
    return QWidget::event(event);
}

void CNotePenSizeDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kPanelBackground));
    painter.setPen(QColor::fromRgba(kFrameColour));
    // The outline drawn by drawRect reaches one pixel past the given width and height, so this
    // frame covers x 133 to 166 and y 28 to 49; the next one lies 55 pixels lower.
    painter.drawRect(133, 28, 33, 21);
    painter.drawRect(133, 83, 33, 21);
    painter.drawLine(1, 60, 165, 60);
}

void CNotePenSizeDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Reload();
}
