/*
 * Walks from the active child window to its view, document, note helper and canvas helper; each
 * step builds on the one before and passes a null on.
 */
#include "Note/NoteActiveNote.h"

#include "CanvasHelper/CanvasHelper.h"
#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Note/NoteEditDocument.h"
#include "Note/NoteEditView.h"
#include "NoteHelper/NoteHelper.h"

namespace {

CNoteActiveNote::ChildLookup& Lookup() {
    // A local static is built at first use, so the lookup can be installed during start-up
    // whatever the order of static initialisation.
    static CNoteActiveNote::ChildLookup lookup;
    return lookup;
}

}  // namespace

void CNoteActiveNote::SetActiveChildLookup(ChildLookup lookup) {
    Lookup() = std::move(lookup);
}

QWidget* CNoteActiveNote::GetActiveChildFrame() {
    const ChildLookup& lookup = Lookup();
    return lookup ? lookup() : nullptr;
}

CNoteEditView* CNoteActiveNote::GetActiveView() {
    QWidget* child = GetActiveChildFrame();
    if (child == nullptr) return nullptr;
    QWidget* view = WidgetFromAnswer(SendKavelMessage(child, UM_GET_EDITOR_VIEW, 0, 0, {}, 0));
    // qobject_cast gives null both for a null widget and for one of another class.
    return qobject_cast<CNoteEditView*>(view);
}

INoteEditDocument* CNoteActiveNote::GetActiveNoteDocument() {
    CNoteEditView* view = GetActiveView();
    return view != nullptr ? &view->GetDocument() : nullptr;
}

ControlCore::NoteHelper* CNoteActiveNote::GetActiveNoteHelper() {
    INoteEditDocument* document = GetActiveNoteDocument();
    return document != nullptr ? document->GetNoteHelper() : nullptr;
}

ControlCore::CanvasHelper* CNoteActiveNote::GetActiveCanvasHelper() {
    ControlCore::NoteHelper* note = GetActiveNoteHelper();
    return note != nullptr ? note->getCanvasHelper() : nullptr;
}
