#include "Note/NoteToolForm.h"

#include <QResizeEvent>

#include "CanvasHelper/CanvasHelper.h"
#include "Note/NoteActiveNote.h"
#include "NoteHelper/NoteHelper.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kToolFormLogPrefix = "[APP] ";
}  // namespace

CNoteToolForm::CNoteToolForm(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
}

CNoteToolForm::~CNoteToolForm() = default;

ControlCore::NoteHelper* CNoteToolForm::GetActiveNoteHelper() {
    return CNoteActiveNote::GetActiveNoteHelper();
}

ControlCore::CanvasHelper* CNoteToolForm::GetActiveCanvasHelper() {
    return CNoteActiveNote::GetActiveCanvasHelper();
}

INoteEditDocument* CNoteToolForm::GetActiveNoteDocument() {
    return CNoteActiveNote::GetActiveNoteDocument();
}

ControlCore::NoteHelper* CNoteToolForm::AvailableNote(const char* operation) {
    ControlCore::NoteHelper* note = GetActiveNoteHelper();
    if (note != nullptr && note->isCanvasViewAvail() && note->getCanvasHelper() != nullptr)
        return note;
    ORVI_LOG(1, kToolFormLogPrefix, "%s : CanvasView is not available yet !", operation);
    return nullptr;
}

void CNoteToolForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_initialised && !isMinimized())
        OnFormResize(event->size().width(), event->size().height());
}
