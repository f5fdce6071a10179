#pragma once

// What the tool dialog's forms share: a child panel that paints its own background, the tool
// dialog's questions (INoteToolForm) and the lookups of the active note every form acts on.

#include <QWidget>

#include "Note/NoteToolDlg.h"

class INoteEditDocument;

namespace ControlCore {
class CanvasHelper;
class NoteHelper;
}  // namespace ControlCore

class CNoteToolForm : public QWidget, public INoteToolForm {
    Q_OBJECT

public:
    explicit CNoteToolForm(QWidget* parent = nullptr);
    ~CNoteToolForm() override;

    // Null without an active note window, its document or note.
    static ControlCore::NoteHelper* GetActiveNoteHelper();
    static ControlCore::CanvasHelper* GetActiveCanvasHelper();
    static INoteEditDocument* GetActiveNoteDocument();
    // The active note's helper when its canvas view is available; otherwise null after the
    // line "<operation> : CanvasView is not available yet !".
    static ControlCore::NoteHelper* AvailableNote(const char* operation);

    bool IsInitialised() const { return m_initialised; }

protected:
    // Every form lays itself out at fixed places; a resize asks nothing of it.
    virtual void OnFormResize(int, int) {}
    void resizeEvent(QResizeEvent* event) override;

    bool m_initialised = false;
};
