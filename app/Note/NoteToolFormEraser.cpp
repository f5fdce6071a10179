#include "Note/NoteToolFormEraser.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "CanvasHelper/CanvasHelper.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/SelectButton.h"
#include "Note/NoteActiveNote.h"
#include "Note/NoteEditDocument.h"
#include "Note/NoteZoomInStatusSlider.h"
#include "NoteHelper/NoteHelper.h"
#include "Searcher/Searcher.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kEraserLogPrefix = "[APP] ";
constexpr QRgb kEraserBackground = 0xFFFAFAFA;
constexpr QRgb kValueFrame = 0xFFB0B0B0;
constexpr QRect kSliderRect(7, 25, 122, 20);
constexpr QRect kSizeValueRect(141, 25, 32, 18);
constexpr QRect kThicknessRect(7, 0, 100, 20);
constexpr QRect kClearAllRect(7, 55, 168, 29);
constexpr QRect kEraseByStrokeRect(7, 90, 168, 24);
// The frame drawn around the size value.
constexpr QRect kValueFrameRect(139, 22, 34, 22);
constexpr unsigned kClearAllNormal = 3683;
constexpr unsigned kClearAllPressed = 3685;
constexpr unsigned kClearAllHover = 3684;
constexpr unsigned kClearAllDisabled = 3682;
constexpr int kThicknessText = 59465;
constexpr int kClearAllText = 59500;
constexpr int kEraseByStrokeText = 59501;

// The canvas of the active note when its view is available; null otherwise.
ControlCore::CanvasHelper* EraserCanvas() {
    ControlCore::NoteHelper* note = CNoteActiveNote::GetActiveNoteHelper();
    if (note == nullptr || !note->isCanvasViewAvail()) return nullptr;
    return note->getCanvasHelper();
}

bool IsReplayingStrokes(ControlCore::NoteHelper* note) {
    return note != nullptr && note->getReplayState() != 0;
}

void SetEraserControlBackground(QWidget* control) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(kEraserBackground));
    palette.setColor(QPalette::Base, QColor::fromRgba(kEraserBackground));
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

QFont EraserFont(int pixels, bool bold) {
    QFont font = UiLogFont;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace

CNoteToolFormEraser::CNoteToolFormEraser(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("EraserForm"));
    setFocusPolicy(Qt::StrongFocus);
    m_initialised = true;

    m_sizeSlider = new CNoteZoomInStatusSlider();
    m_sizeSlider->setObjectName(QStringLiteral("EraserSizeSlider"));
    m_sizeSlider->m_nThumbNormal = CNoteZoomInStatusSlider::kPopupThumbNormal;
    m_sizeSlider->m_nThumbHover = CNoteZoomInStatusSlider::kPopupThumbHover;
    m_sizeSlider->m_nThumbPressed = CNoteZoomInStatusSlider::kPopupThumbPressed;
    m_sizeSlider->m_nBackRed = qRed(kEraserBackground);
    m_sizeSlider->m_nBackGreen = qGreen(kEraserBackground);
    m_sizeSlider->m_nBackBlue = qBlue(kEraserBackground);
    m_sizeSlider->m_nThumbWidth = 11;
    m_sizeSlider->m_nThumbHeight = 20;
    m_sizeSlider->m_nMin = kMinSize;
    m_sizeSlider->m_nMax = kMaxSize;
    m_sizeSlider->m_nPos = kInitialSize;
    m_sizeSlider->Create(kSliderRect, this);
    m_sizeSlider->Refresh();

    m_sizeLabel = new QLabel(this);
    m_sizeLabel->setObjectName(QStringLiteral("EraserSizeValue"));
    m_sizeLabel->setGeometry(kSizeValueRect);
    m_sizeLabel->setAlignment(Qt::AlignCenter);
    m_sizeLabel->setFont(EraserFont(15, true));
    SetEraserControlBackground(m_sizeLabel);

    m_thicknessLabel = new QLabel(KavelString(kThicknessText), this);
    m_thicknessLabel->setObjectName(QStringLiteral("EraserThickness"));
    m_thicknessLabel->setGeometry(kThicknessRect);
    m_thicknessLabel->setFont(EraserFont(16, false));
    SetEraserControlBackground(m_thicknessLabel);

    m_clearAllButton = new CSelectButton(this);
    m_clearAllButton->m_clrBack = kEraserBackground;
    m_clearAllButton->SetImages(kClearAllNormal, kClearAllPressed, kClearAllHover,
                                kClearAllDisabled, 0);
    m_clearAllButton->SetText(KavelString(kClearAllText));
    m_clearAllButton->Create(KavelString(kClearAllText), 0, kClearAllRect, this, kClearAllId, 0);
    connect(m_clearAllButton, &CPictureButton::commandIssued, this,
            [this](int) { OnNoteEraserClearall(); });

    m_eraseByStrokeBox = new QCheckBox(KavelString(kEraseByStrokeText), this);
    m_eraseByStrokeBox->setObjectName(QStringLiteral("EraseByStroke"));
    m_eraseByStrokeBox->setGeometry(kEraseByStrokeRect);
    m_eraseByStrokeBox->setFont(EraserFont(16, false));
    SetEraserControlBackground(m_eraseByStrokeBox);
    connect(m_eraseByStrokeBox, &QCheckBox::clicked, this,
            [this](bool) { OnNoteCheckEraseByStroke(); });

    // Keys pressed in any control of the form reach the form's key rule first.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    UpdateControls();
}

CNoteToolFormEraser::~CNoteToolFormEraser() = default;

int CNoteToolFormEraser::SizeFromCanvas(float size) {
    if (std::isnan(size)) return kInitialSize;
    return static_cast<int>(
        std::clamp(size, static_cast<float>(kMinSize), static_cast<float>(kMaxSize)));
}

void CNoteToolFormEraser::SetSliderPosition(int position) {
    // Only the user's moves write the size back to the canvas: a set position sends nothing.
    m_sizeSlider->SetPosition(position);
}

void CNoteToolFormEraser::UpdateControls() {
    m_sizeLabel->setText(m_sizeText);
    const QSignalBlocker block(m_eraseByStrokeBox);
    m_eraseByStrokeBox->setChecked(m_eraseByStroke != 0);
}

void CNoteToolFormEraser::SetSizeControlsEnabled(bool enabled) {
    m_sizeSlider->setEnabled(enabled);
    m_sizeLabel->setEnabled(enabled);
    m_thicknessLabel->setEnabled(enabled);
}

void CNoteToolFormEraser::ReloadSettings() {
    ControlCore::CanvasHelper* canvas = EraserCanvas();
    if (canvas == nullptr) {
        ORVI_LOG(1, kEraserLogPrefix,
                 "CNoteEraserSettingBar::OnShowWindow() : CanvasView is not available yet !");
        return;
    }
    const int size = SizeFromCanvas(canvas->getSettingCutterSize());
    SetSliderPosition(size);
    m_sizeText = QString::number(size);
    const int type = canvas->getSettingCutterType();
    m_eraseByStroke = type == kStrokeType ? 1 : 0;
    SetSizeControlsEnabled(type != kStrokeType);
    UpdateControls();
}

void CNoteToolFormEraser::OnNoteCheckEraseByStroke() {
    ControlCore::NoteHelper* note = CNoteActiveNote::GetActiveNoteHelper();
    if (note == nullptr) {
        ORVI_LOG(1, kEraserLogPrefix, "OnNoteCheckEraseByStroke() : pNoteHelper is NULL");
        // The box shows what the form holds, not the click.
        UpdateControls();
        return;
    }
    ControlCore::CanvasHelper* canvas = note->getCanvasHelper();
    const int checked = m_eraseByStrokeBox->isChecked() ? 1 : 0;
    if (checked != 0) {
        m_eraseByStroke = 1;
        SetSizeControlsEnabled(false);
        if (canvas != nullptr) canvas->setSettingCutterType(kStrokeType);
        return;
    }
    if (IsReplayingStrokes(note)) {
        // The eraser still erases whole strokes during a replay: the tick stays.
        UpdateControls();
        return;
    }
    m_eraseByStroke = 0;
    SetSizeControlsEnabled(true);
    if (canvas != nullptr) canvas->setSettingCutterType(0);
}

int CNoteToolFormEraser::OnHScroll() {
    ControlCore::CanvasHelper* canvas = EraserCanvas();
    if (canvas == nullptr) {
        ORVI_LOG(1, kEraserLogPrefix, "OnHScroll() : CanvasView is not available yet !");
        return 0;
    }
    const int size = m_sizeSlider->GetPosition();
    m_sizeText = QString::number(size);
    UpdateControls();
    canvas->setSettingCutterSize(static_cast<float>(size));
    return 0;
}

bool CNoteToolFormEraser::HandleKey(int key) {
    if (!m_sizeSlider->isEnabled()) return true;
    ControlCore::CanvasHelper* canvas = EraserCanvas();
    if (canvas == nullptr) return false;
    int position = m_sizeSlider->GetPosition();
    if (key == Qt::Key_Left) {
        if (position < kMinSize + 1) {
            UpdateControls();
            return true;
        }
        --position;
    } else if (key == Qt::Key_Right) {
        if (position > kMaxSize - 1) {
            UpdateControls();
            return true;
        }
        ++position;
    } else {
        UpdateControls();
        return true;
    }
    m_sizeText = QString::number(position);
    SetSliderPosition(position);
    canvas->setSettingCutterSize(static_cast<float>(position));
    UpdateControls();
    return true;
}

void CNoteToolFormEraser::OnNoteEraserClearall() {
    ControlCore::CanvasHelper* canvas = EraserCanvas();
    ControlCore::NoteHelper* note = CNoteActiveNote::GetActiveNoteHelper();
    if (canvas == nullptr || note == nullptr) {
        ORVI_LOG(1, kEraserLogPrefix, "OnNoteEraserClearall() : CanvasView is not available yet !");
        return;
    }
    if (ControlCore::isSearchHighlighted()) {
        if (INoteEditDocument* document = CNoteActiveNote::GetActiveNoteDocument())
            document->SendToSubscribedWindows(UM_CLEAR_SEARCH, 1, 0);
    }
    QWidget* child = CNoteActiveNote::GetActiveChildFrame();
    SendKavelMessage(child, UM_CLOSE_OBJECT_PANEL, 0, 0, {}, 0);
    if (IsReplayingStrokes(note)) SendKavelMessage(child, UM_STOP_RECORDING, 0, 0, {}, 0);
    SendKavelMessage(child, UM_RECORDED_STROKES, 0, 1, {}, 0);
    // The window's messages may have closed the note.
    note = CNoteActiveNote::GetActiveNoteHelper();
    if (note == nullptr) return;
    note->clearAllCurrentPage();
    note->updateCanvasView();
    note->setFocus();
}

void CNoteToolFormEraser::UpdateControlStates() {
    ControlCore::NoteHelper* note = CNoteActiveNote::GetActiveNoteHelper();
    if (note == nullptr) return;
    if (IsReplayingStrokes(note)) {
        SetSizeControlsEnabled(false);
    } else if (m_eraseByStroke == 0) {
        SetSizeControlsEnabled(true);
    }
}

bool CNoteToolFormEraser::event(QEvent* event) {
    if (event->type() != CKavelMessageEvent::EventType()) return QWidget::event(event);
    auto& message = static_cast<CKavelMessageEvent&>(*event);
    switch (message.message) {
        case UM_SLIDER_MOVED:
        case CNoteZoomInStatusSlider::kPositionMessage:
            // A drag of the thumb or a press on the track: the size follows the thumb.
            message.result = OnHScroll();
            break;
        case UM_REPLAY_STATE:
            UpdateControlStates();
            message.result = 1;
            break;
        default:
            message.result = 0;
            break;
    }
    return true;
}

bool CNoteToolFormEraser::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched != this)
        return HandleKey(static_cast<QKeyEvent*>(event)->key());
    return QWidget::eventFilter(watched, event);
}

void CNoteToolFormEraser::keyPressEvent(QKeyEvent* event) {
    if (HandleKey(event->key())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CNoteToolFormEraser::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kEraserBackground));
    painter.setPen(QPen(QColor::fromRgba(kValueFrame), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(kValueFrameRect.adjusted(0, 0, -1, -1));
}

void CNoteToolFormEraser::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ReloadSettings();
}
