/*
 * Drives recording and replay of the current page from four buttons, whose clicks all arrive in
 * OnCommand with the button's control id. The handlers fetch the view and its note helper through
 * the parent window each time instead of keeping pointers, so either may be null. They then call
 * the note, update the bar's flags and let SetButtonState bring the buttons in line. The flags
 * must be right before that call, because it reads m_bHasRecording. The remaining methods place,
 * shape, paint and drag the bar.
 */
#include "Note/NoteRecordSketchBar.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QShowEvent>
#include <algorithm>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/SelectButton.h"
#include "Note/NoteEditView.h"
#include "NoteHelper/NoteHelper.h"
#include "orvi/Log.h"
#include "orvi/PageDoc.h"

namespace {

constexpr const char* kRecordBarLog = "[APP] ";
constexpr unsigned kRecordBarStrip = 3678;
constexpr QRgb kRecordBarCloseFill = 0xFFE1E4E6;  // RGB(225, 228, 230)

enum RecordBarTextId : int {
    IDS_RSB_DELETE_RECORDING = 2287,
    IDS_RSB_CLOSE = 59448,
    IDS_RSB_RECORD = 59571,
    IDS_RSB_PLAY = 59572,
    IDS_RSB_STOP = 59573,
    IDS_RSB_DELETE = 59574,
};

}  // namespace

CNoteRecordSketchBar::CNoteRecordSketchBar(QWidget* frame) : QWidget(frame) {
    ORVI_LOG(1, kRecordBarLog, "OnInitDialog()");
    setObjectName(QStringLiteral("NoteRecordSketchBar"));
    setFocusPolicy(Qt::StrongFocus);
    const auto make = [this](int id, const QRect& rect, const QString& tip) {
        auto* button = new CSelectButton(this);
        button->Create(QString(), 0, rect, this, id, 0);
        button->setToolTip(tip);
        connect(button, &CSelectButton::commandIssued, this, [this](int cmd) { OnCommand(cmd); });
        return button;
    };
    m_record = make(IDC_RECORD, QRect(0, kTitleHeight, 33, 34), KavelString(IDS_RSB_RECORD));
    m_record->SetImages(1806, 1808, 1807, 1809, 0);
    m_play = make(IDC_PLAY, QRect(33, kTitleHeight, 33, 34), KavelString(IDS_RSB_PLAY));
    m_play->SetImages(1810, 1812, 1811, 1799, 0);
    m_delete = make(IDC_DELETE, QRect(66, kTitleHeight, 33, 34), KavelString(IDS_RSB_DELETE));
    m_delete->SetImages(1677, 1679, 1678, 1680, 0);
    m_close = make(IDC_CLOSE, QRect(83, 6, 9, 9), KavelString(IDS_RSB_CLOSE));
    m_close->SetImages(3679, 3681, 3680, 3679, 0);
    m_close->m_clrBack = kRecordBarCloseFill;
    m_close->setFocusPolicy(Qt::NoFocus);
    // Play and delete stay off until a recording is known to exist, either from
    // SetButtonsEnabled(1) or from a recording stopped with something in it.
    m_play->setEnabled(false);
    m_delete->setEnabled(false);

    m_blink.setInterval(kBlinkMs);
    connect(&m_blink, &QTimer::timeout, this, [this] { UpdateRecordBtn(); });
    setFixedSize(kWidth, kHeight);
    // Resize events are ignored until this is set. The fixed size above still gets its mask, since
    // Qt holds back the resize event of a hidden widget until it is shown.
    m_bInitialized = 1;
}

CNoteRecordSketchBar::~CNoteRecordSketchBar() {
    ORVI_LOG(1, kRecordBarLog, "OnDestroy()");
    m_blink.stop();
}

CSelectButton* CNoteRecordSketchBar::GetButton(int id) const {
    switch (id) {
        case IDC_RECORD:
            return m_record;
        case IDC_PLAY:
            return m_play;
        case IDC_DELETE:
            return m_delete;
        case IDC_CLOSE:
            return m_close;
        default:
            return nullptr;
    }
}

// The parent answers with its view as a plain widget; the cast turns an answer of another type, or
// no widget at all, into null.
CNoteEditView* CNoteRecordSketchBar::View() const {
    return qobject_cast<CNoteEditView*>(
        WidgetFromAnswer(SendKavelMessage(parentWidget(), UM_GET_EDITOR_VIEW, 0, 0, {}, 0)));
}

ControlCore::NoteHelper* CNoteRecordSketchBar::Note() const {
    CNoteEditView* view = View();
    return view != nullptr ? view->GetNoteHelper() : nullptr;
}

void CNoteRecordSketchBar::FocusParent() {
    if (QWidget* parent = parentWidget()) parent->setFocus();
}

void CNoteRecordSketchBar::OnCommand(int id) {
    switch (id) {
        case IDC_RECORD:
            // One button both starts and stops: the present recording flag is passed as the stop
            // argument.
            ToggleRecord(m_bRecording != 0 ? 1 : 0);
            break;
        case IDC_PLAY:
            OnPlay();
            break;
        case IDC_DELETE:
            OnBnClickedButtonTrashcan();
            break;
        case IDC_CLOSE:
            OnClose();
            break;
        default:
            break;
    }
}

// ---- Recording

void CNoteRecordSketchBar::ToggleRecord(int stop) {
    ControlCore::NoteHelper* note = Note();
    if (note == nullptr || !note->isConstructed()) return;
    if (stop != 0) {
        m_bRecording = 0;
        note->stopRecord();
        m_blink.stop();
        Orvi::PageDoc* page = note->getCurrentPageDoc();
        // A recording may end with nothing drawn, so the page is asked. This has to happen before
        // SetButtonState below, which enables play and delete for kRecordingStopped only when the
        // flag is set.
        m_bHasRecording = page != nullptr && page->HasRecordedObject() ? 1 : 0;
    } else {
        note->startRecord();
        // The page refused (none bound, or a replay holds it): the bar stays idle.
        if (!note->isRecording()) {
            ORVI_LOG(0, kRecordBarLog, "CNoteRecordSketchBar::ToggleRecord() : not recording");
            FocusParent();
            return;
        }
        m_bRecording = 1;
        m_blink.start();
    }
    SetButtonState(m_bRecording != 0 ? kRecording : kRecordingStopped);
    FocusParent();
}

// Each tick flips the record button between the normal look and pressed state 2, so a full blink
// takes two ticks, 2000 ms. A button drawn in any state other than normal goes back to 0.
void CNoteRecordSketchBar::UpdateRecordBtn() {
    ORVI_LOG(2, kRecordBarLog, "CNoteRecordSketchBar::UpdateRecordBtn()");
    m_record->m_nPressed = m_record->DrawState() == CSelectButton::kNormal ? 2 : 0;
    m_record->update();
}

// Brings the buttons in line with a state without touching the note. Of the flags it changes only
// m_bPlayMode, which decides whether the next click on play starts (1) or stops (0) a replay; the
// recording and replay flags are the callers' to set.
void CNoteRecordSketchBar::SetButtonState(int state) {
    ORVI_LOG(1, kRecordBarLog, "SetButtonState(): %d", state);
    switch (state) {
        case kReplayRunning:
            m_bPlayMode = 0;
            m_record->setEnabled(false);
            m_delete->setEnabled(false);
            // Play stays enabled here because it now serves as the stop button, with other
            // pictures and another tip.
            m_play->SetImages(1527, 1529, 1528, 1527, 0);
            m_play->setToolTip(KavelString(IDS_RSB_STOP));
            break;
        case kReplayStopped:
            m_bPlayMode = 1;
            m_record->setEnabled(true);
            m_delete->setEnabled(true);
            m_play->SetImages(1810, 1812, 1811, 1799, 0);
            m_play->m_nPressed = 0;
            m_play->setToolTip(KavelString(IDS_RSB_PLAY));
            m_play->update();
            break;
        case kRecording:
            m_play->setEnabled(false);
            m_delete->setEnabled(false);
            break;
        case kRecordingStopped:
            // The blink may have ended on its pressed half, so the normal look is restored.
            m_record->m_nPressed = 0;
            m_record->update();
            if (m_bHasRecording != 0) {
                m_play->setEnabled(true);
                m_delete->setEnabled(true);
            }
            break;
        case kRecordingDeleted:
            m_play->setEnabled(false);
            m_delete->setEnabled(false);
            break;
        default:
            break;
    }
}

// Takes over whether the page has a recording. Only the exact value 1 enables the buttons; any
// other number, even another nonzero one, disables them.
void CNoteRecordSketchBar::SetButtonsEnabled(int value) {
    m_bHasRecording = value == 1 ? 1 : 0;
    m_play->setEnabled(value == 1);
    m_delete->setEnabled(value == 1);
}

// ---- Replay

void CNoteRecordSketchBar::OnPlay() {
    ControlCore::NoteHelper* note = Note();
    if (note == nullptr || !note->isConstructed()) return;
    if (m_bPlayMode != 0) {
        // A replay can already be running here, because OnClose resets the bar without stopping
        // the canvas. In that case nothing is started again: the bar only returns to the running
        // state, and the next click stops the replay.
        if (note->getReplayState() == 0) {
            SendKavelMessage(View(), UM_FIT_PAGE, 0, 0, {}, 0);
            SendMessageToMainFrame(UM_ENABLE_TAG_BAR, 0, 0);
            note->startReplay();
        }
        SetReplayState(1);
        return;
    }
    // If the replay has already ended by itself, only the bar's own state is reset.
    if (note->getReplayState() != 0) {
        note->stopReplay();
        SendMessageToMainFrame(UM_ENABLE_TAG_BAR, 1, 0);
    }
    SetReplayState(0);
    FocusParent();
}

// Records and shows the replay state but starts or stops nothing. The flag and the buttons change
// before the view is told, so a handler that asks the bar finds the new state.
void CNoteRecordSketchBar::SetReplayState(int replaying) {
    m_bReplaying = replaying != 0 ? 1 : 0;
    SetButtonState(m_bReplaying != 0 ? kReplayRunning : kReplayStopped);
    CNoteEditView* view = View();
    SendKavelMessage(view, UM_REFRESH_UNDO_REDO, 0, 0, {}, 0);
    SendKavelMessage(view, UM_REPLAY_STATE, 0, 0, {}, 0);
}

// ---- Delete and close

void CNoteRecordSketchBar::OnBnClickedButtonTrashcan() {
    ORVI_LOG(1, kRecordBarLog, "OnBnClickedButtonTrashcan()");
    ControlCore::NoteHelper* note = Note();
    // The method is public and can be called without the button, so it checks for itself that no
    // recording or replay is under way.
    if (note == nullptr || !note->isConstructed() || m_bRecording != 0 || m_bReplaying != 0) return;
    CYesNoDialog box;
    box.m_bRecordingTitle = true;
    box.SetMessage(KavelString(IDS_RSB_DELETE_RECORDING));
    box.Prepare();
    // Any answer other than IDOK leaves the recording and the buttons as they were.
    const int answer = m_runModal ? m_runModal(box) : box.DoModal();
    if (answer == IDOK) {
        SetButtonState(kRecordingDeleted);
        m_bRecording = 0;
        m_bReplaying = 0;
        m_bHasRecording = 0;
        // The question may have taken a while: the note is looked up again.
        if (ControlCore::NoteHelper* current = Note()) current->clearRecordedObject();
    }
    FocusParent();
}

void CNoteRecordSketchBar::OnClose() {
    // ToggleRecord ends by focusing the parent window, so it has to run before the view is given
    // the focus below.
    if (m_bRecording != 0) ToggleRecord(1);
    // A replay of the canvas goes on; its end reaches the note window.
    if (m_bReplaying != 0) SetReplayState(0);
    hide();
    if (CNoteEditView* view = View()) view->setFocus();
}

// ---- Window behaviour

void CNoteRecordSketchBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first showing places the bar; later ones keep the spot it was dragged to. In a
    // client 800 wide starting at 0, right() is 799, so the bar starts at x = 630 and covers 630
    // to 728, if the editor's rectangle allows it.
    if (!m_placed && parentWidget() != nullptr) {
        m_placed = true;
        const QRect client = parentWidget()->contentsRect();
        move(KeepInsideEditor(QPoint(client.right() - 169, client.top() + 10)));
    }
    raise();
    setFocus();
}

void CNoteRecordSketchBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_bInitialized == 0) return;
    // The rounded outline of the bar.
    QPainterPath outline;
    // The outline starts at x = 1, which leaves the leftmost pixel column outside the mask; the
    // strip test in mousePressEvent likewise asks for x above 0.
    outline.addRoundedRect(QRectF(1, 0, width() - 1, height() - 1), 2, 2);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void CNoteRecordSketchBar::paintEvent(QPaintEvent*) {
    QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor(246, 246, 246));
    {
        // The inner scope ends this painter before the canvas is drawn to the widget. Without the
        // strip picture the title area stays plain grey.
        QPainter painter(&canvas);
        const QImage strip = LoadPngResourceImage(kRecordBarStrip);
        if (!strip.isNull()) painter.drawImage(QRect(0, 0, kWidth, kTitleHeight), strip);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, canvas);
}

void CNoteRecordSketchBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Recording and replay go on.
        hide();
        if (CNoteEditView* view = View()) view->setFocus();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QPoint CNoteRecordSketchBar::KeepInsideEditor(QPoint topLeft) const {
    QWidget* parent = parentWidget();
    if (parent == nullptr) return topLeft;
    QRect editor;
    // The parent fills the rectangle through the pointer during the call. If nothing does, it
    // stays invalid and the position is returned unchanged.
    SendKavelMessage(parent, UM_EDITOR_RECT, reinterpret_cast<intptr_t>(&editor), 0, {}, 0);
    if (!editor.isValid()) return topLeft;
    // The editor's screen rectangle in the parent's coordinates.
    const QRect inside(parent->mapFromGlobal(editor.topLeft()), editor.size());
    QPoint at = topLeft;
    if (at.x() < inside.left()) at.setX(inside.left());
    // left + width is used because QRect::right() is one less. With an editor from 0 to 500, a
    // proposed x of 450 would end at 549 and becomes 401. This test runs after the left one, so in
    // an editor narrower than the bar the right edges line up.
    if (at.x() + width() > inside.left() + inside.width())
        at.setX(inside.left() + inside.width() - width());
    if (at.y() < inside.top()) at.setY(inside.top());
    if (at.y() + height() > inside.top() + inside.height())
        at.setY(inside.top() + inside.height() - height());
    return at;
}

void CNoteRecordSketchBar::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const bool inStrip = at.x() > 0 && at.x() < width() && at.y() >= 0 && at.y() < kTitleHeight;
    if (event->button() == Qt::LeftButton && inStrip && !m_close->geometry().contains(at)) {
        setFocus();
        // The strip drags the bar, except during a replay.
        if (m_bReplaying == 0) {
            m_dragging = true;
            // The grabbed point within the bar is kept, so that the bar follows the cursor without
            // jumping its corner to it.
            m_dragOffset = at;
        }
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CNoteRecordSketchBar::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging || parentWidget() == nullptr) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The global position is used because the bar itself moves under the cursor. Grabbed at (10,
    // 5) with the cursor at (210, 105) in the parent, the bar is proposed at (200, 100).
    const QPoint proposed =
        parentWidget()->mapFromGlobal(event->globalPosition().toPoint()) - m_dragOffset;
    move(KeepInsideEditor(proposed));
    event->accept();
}

void CNoteRecordSketchBar::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}
