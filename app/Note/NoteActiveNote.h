#pragma once

// The open note that the tool pane, its forms and its bars act on: the main window's active note
// window, its editor view, the view's document and the document's note. Each lookup is made anew
// at every call, so a note closed in the meantime is found missing. The program installs how the
// main window's active note window is found; without that every lookup answers null.

#include <QWidget>
#include <functional>

class CNoteEditView;
class INoteEditDocument;

namespace ControlCore {
class CanvasHelper;
class NoteHelper;
}  // namespace ControlCore

class CNoteActiveNote {
public:
    // The main window's active note window; null when none is active.
    using ChildLookup = std::function<QWidget*()>;
    // Replaces the lookup; an empty one makes every lookup answer null.
    static void SetActiveChildLookup(ChildLookup lookup);

    static QWidget* GetActiveChildFrame();
    // The active note window's editor view (its answer to 1394).
    static CNoteEditView* GetActiveView();
    static INoteEditDocument* GetActiveNoteDocument();
    static ControlCore::NoteHelper* GetActiveNoteHelper();
    static ControlCore::CanvasHelper* GetActiveCanvasHelper();
};
