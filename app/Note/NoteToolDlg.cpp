#include "Note/NoteToolDlg.h"

#include <QDockWidget>
#include <QPainter>

#include "CanvasHelper/CanvasHelper.h"
#include "Common/KavelMessage.h"
#include "Note/NoteActiveNote.h"
#include "Note/NoteEditDocument.h"
#include "Note/NoteToolFormEraser.h"
#include "Note/NoteToolFormPen.h"
#include "Note/NoteToolFormSelection.h"
#include "Note/NoteToolFormText.h"
#include "Note/NoteUndoRedoBar.h"
#include "NoteHelper/NoteHelper.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kToolDlgLogPrefix = "[APP] ";
constexpr QRgb kDialogBackground = 0xFFFAFAFA;
constexpr QRect kModeBarRect(17, 32, 168, 27);
constexpr int kBarLeft = 17;
// The page-panel mode in which only the page grid is shown.
constexpr int kPageGridMode = 2;

const CNoteToolDlg::ModeLayout kLayouts[4] = {
    {QRect(0, 64, 202, 316), 380, 415},
    {QRect(10, 60, 182, 153), 193, 228},
    {QRect(10, 69, 182, 154), 193, 228},
    {QRect(10, 62, 182, 69), 131, 166},
};

const char* const kFormNames[4] = {"PenForm", "TextForm", "EraserForm", "SelectionForm"};

int DialogInt(intptr_t value) {
    return value >= INT32_MIN && value <= INT32_MAX ? static_cast<int>(value) : -1;
}

}  // namespace

const CNoteToolDlg::ModeLayout& CNoteToolDlg::LayoutOf(int mode) {
    return mode >= 1 && mode <= 3 ? kLayouts[mode] : kLayouts[0];
}

CNoteToolDlg::CNoteToolDlg(QWidget* parent, std::shared_ptr<INoteInsertDialogs> dialogs,
                           std::shared_ptr<INoteInsertChoosers> choosers)
    : QWidget(parent) {
    setObjectName(QStringLiteral("NoteToolDlg"));
    setAutoFillBackground(false);
    m_modeBar = new CNoteEditModeBar(this, this);
    m_modeBar->setGeometry(kModeBarRect);
    // The forms not built yet come as placeholders at their rectangles.
    for (int mode = 0; mode < 4; ++mode) {
        QWidget* form = nullptr;
        if (mode == CNoteEditModeBar::kPen) {
            form = new CNoteToolFormPen(this);
        } else if (mode == CNoteEditModeBar::kEraser) {
            form = new CNoteToolFormEraser(this);
        } else if (mode == CNoteEditModeBar::kSelection) {
            form = new CNoteToolFormSelection(this);
        } else if (mode == CNoteEditModeBar::kText) {
            form = new CNoteToolFormText(this);
        } else {
            form = new QWidget(this);
        }
        form->setObjectName(QLatin1String(kFormNames[mode]));
        form->setGeometry(kLayouts[mode].form);
        form->hide();
        m_forms[mode] = form;
    }
    m_undoRedoBar = new CNoteUndoRedoBar(this, std::move(dialogs), std::move(choosers));
    m_undoRedoBar->setGeometry(kBarLeft, kLayouts[0].barTop, 168, 27);
    m_undoRedoBar->hide();
    m_undoRedoBar->raise();
    m_modeBar->SetEditMode(CNoteEditModeBar::kPen);
    setGeometry(8, 0, kWidth, kHeight);
}

CNoteToolDlg::~CNoteToolDlg() = default;

QWidget* CNoteToolDlg::GetForm(int mode) const {
    return mode >= 0 && mode < 4 ? m_forms[mode] : nullptr;
}

bool CNoteToolDlg::event(QEvent* event) {
    if (event->type() != CKavelMessageEvent::EventType()) return QWidget::event(event);
    auto& message = static_cast<CKavelMessageEvent&>(*event);
    switch (message.message) {
        case UM_EDIT_MODE_REQUEST:
            message.result = OnEditModeRequest(0, DialogInt(message.lParam));
            break;
        case UM_PEN_CHANGED:
            OnPenChanged(DialogInt(message.lParam));
            message.result = 1;
            break;
        case UM_REFRESH_UNDO_REDO:
            m_undoRedoBar->UpdateUndoRedoButtons();
            message.result = 1;
            break;
        case UM_REPLAY_STATE:
            OnUpdateSliderShowHide();
            message.result = 1;
            break;
        default:
            message.result = 0;
            break;
    }
    return true;
}

void CNoteToolDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kDialogBackground));
}

void CNoteToolDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PostToPane(UM_REFRESH_PANE);
}

void CNoteToolDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_modeBar->show();
    m_undoRedoBar->show();
}

void CNoteToolDlg::PostToPane(int message) {
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<QDockWidget*>(w) != nullptr) {
            PostKavelMessage(w, message, 0, 0);
            return;
        }
    }
}

int CNoteToolDlg::OnEditModeRequest(int, int mode) {
    ORVI_LOG(1, kToolDlgLogPrefix, "CNoteToolDlg::OnEditModeRequest()");
    QWidget* child = CNoteActiveNote::GetActiveChildFrame();
    INoteEditDocument* document = CNoteActiveNote::GetActiveNoteDocument();
    if (child == nullptr || document == nullptr) return 0;
    if (mode < 0 || mode > 3) return 0;
    if (document->GetViewMode() == kPageGridMode || mode == m_modeBar->GetEditMode()) return 0;
    SendKavelMessage(child, UM_ACTIVATE_EDITOR_PANE, 0, 0, {}, 0);
    SendKavelMessage(child, UM_SET_CANVAS_MODE, 0, mode, {}, 0);
    // The pane's height follows the new mode once the queue runs.
    PostToPane(UM_REFRESH_PANE);
    ShowOnlyForm(mode);
    LayoutForMode(mode);
    m_modeBar->SetEditMode(mode);
    if (ControlCore::NoteHelper* note = CNoteActiveNote::GetActiveNoteHelper()) note->setFocus();
    return 1;
}

void CNoteToolDlg::OnPenChanged(int pen) {
    if (pen < 0) return;
    m_modeBar->NotePenChanged(pen);
}

void CNoteToolDlg::ShowOnlyForm(int mode) {
    for (int i = 0; i < 4; ++i) m_forms[i]->setVisible(i == mode);
}

int CNoteToolDlg::GetFormModeFromCanvas() {
    ControlCore::NoteHelper* note = CNoteActiveNote::GetActiveNoteHelper();
    if (note == nullptr) return -1;
    switch (note->getCanvasMode()) {
        case ControlCore::CanvasHelper::kModeRemover:
            return CNoteEditModeBar::kEraser;
        case ControlCore::CanvasHelper::kModeText:
            return CNoteEditModeBar::kText;
        case ControlCore::CanvasHelper::kModeSelection:
            return CNoteEditModeBar::kSelection;
        default:
            return CNoteEditModeBar::kPen;
    }
}

void CNoteToolDlg::ShowFormForMode() {
    ORVI_LOG(1, kToolDlgLogPrefix, "CNoteToolDlg::ShowFormForMode()");
    const int mode = GetFormModeFromCanvas();
    ShowOnlyForm(mode);
    if (auto* pen = dynamic_cast<INoteToolForm*>(m_forms[CNoteEditModeBar::kPen]))
        pen->SyncFromCanvas();
    if (mode == CNoteEditModeBar::kText || mode == CNoteEditModeBar::kSelection) {
        if (m_forms[CNoteEditModeBar::kSelection]->isVisibleTo(this)) {
            if (auto* form = dynamic_cast<INoteToolForm*>(m_forms[CNoteEditModeBar::kSelection]))
                form->RefreshControls();
        } else if (m_forms[CNoteEditModeBar::kText]->isVisibleTo(this)) {
            m_textObjectState = 0;
            if (auto* form = dynamic_cast<INoteToolForm*>(m_forms[CNoteEditModeBar::kText])) {
                form->SetTextObjectState(0);
                form->RefreshControls();
            }
        }
    } else if (mode == CNoteEditModeBar::kEraser) {
        if (auto* form = dynamic_cast<INoteToolForm*>(m_forms[CNoteEditModeBar::kEraser]))
            form->ReloadSettings();
    }
    LayoutForMode(mode);
    // A mode outside 0..3 marks no button.
    m_modeBar->SetEditMode(mode);
    m_undoRedoBar->UpdateUndoRedoButtons();
}

void CNoteToolDlg::LayoutForMode(int mode) {
    resize(kWidth, kHeight);
    const ModeLayout& layout = LayoutOf(mode);
    if (QWidget* form = GetForm(mode)) form->setGeometry(layout.form);
    m_modeBar->setGeometry(kModeBarRect);
    m_undoRedoBar->setGeometry(kBarLeft, layout.barTop, 168, 27);
}

void CNoteToolDlg::RefreshTextOrSelectionForm(int state, int flag) {
    if (m_forms[CNoteEditModeBar::kSelection]->isVisibleTo(this)) {
        if (auto* form = dynamic_cast<INoteToolForm*>(m_forms[CNoteEditModeBar::kSelection]))
            form->RefreshControls();
        return;
    }
    if (!m_forms[CNoteEditModeBar::kText]->isVisibleTo(this) || flag != 0) return;
    // The text form knows three states; any other leaves it as it is.
    if (state < 0 || state > 2) return;
    m_textObjectState = state;
    if (auto* form = dynamic_cast<INoteToolForm*>(m_forms[CNoteEditModeBar::kText])) {
        form->SetTextObjectState(state);
        form->RefreshControls();
    }
}

void CNoteToolDlg::OnUpdateSliderShowHide() {
    // The pen form's size dialog and the eraser form re-evaluate their controls.
    SendKavelMessage(m_forms[CNoteEditModeBar::kPen], UM_REPLAY_STATE, 0, 0, {}, 0);
    SendKavelMessage(m_forms[CNoteEditModeBar::kEraser], UM_REPLAY_STATE, 0, 0, {}, 0);
}
