#pragma once

// The tool pane's only content: a fixed 202 x 415 panel that stacks the edit-mode bar, the form
// of the current edit mode and the undo, redo and insert bar, each at the fixed rectangle of the
// mode (no layouts). It turns the mode bar's requests into a canvas-mode change of the active note
// and passes the editor's messages on to the forms and bars. It keeps no tool settings: the mode
// shown is read from the active note's canvas whenever a note window becomes active.

#include <QRect>
#include <QWidget>
#include <memory>

#include "Note/NoteEditModeBar.h"

class CNoteUndoRedoBar;
class INoteInsertChoosers;
class INoteInsertDialogs;

// What the tool dialog asks of a form when the note or its mode changes; a form without this
// interface is only shown, hidden and moved.
class INoteToolForm {
public:
    virtual ~INoteToolForm() = default;
    // The pen form reads the canvas's pen again.
    virtual void SyncFromCanvas() {}
    // The text and selection forms show the settings of the note again.
    virtual void RefreshControls() {}
    // The text form's text-object state (0 none, 1 selected, 2 editing).
    virtual void SetTextObjectState(int) {}
    // The eraser form reads its settings again.
    virtual void ReloadSettings() {}
};

class CNoteToolDlg : public QWidget, public INoteEditModeBarOwner {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 3558;
    static constexpr int kWidth = 202;
    static constexpr int kHeight = 415;
    // Messages it answers and sends.
    enum Message : int {
        UM_EDIT_MODE_REQUEST = 1190,
        UM_PEN_CHANGED = 1191,
        UM_REFRESH_UNDO_REDO = 1197,
        UM_REFRESH_PANE = 1202,
        UM_SET_CANVAS_MODE = 1206,
        UM_ACTIVATE_EDITOR_PANE = 1140,
        UM_CLOSE_POPUPS = 1400,
        UM_REPLAY_STATE = 1411,
    };

    struct ModeLayout {
        QRect form;
        int barTop;
        // The floating pane's client height.
        int floatingHeight;
    };
    // The layout of an edit mode; any mode but 1, 2 and 3 has the pen mode's.
    static const ModeLayout& LayoutOf(int mode);

    explicit CNoteToolDlg(QWidget* parent = nullptr,
                          std::shared_ptr<INoteInsertDialogs> dialogs = nullptr,
                          std::shared_ptr<INoteInsertChoosers> choosers = nullptr);
    ~CNoteToolDlg() override;

    // The mode bar's request (also message 1190): 1 when the mode changed, 0 when refused (no
    // note window, the page grid shown, the mode already current, a mode outside 0..3).
    int OnEditModeRequest(int wParam, int mode) override;
    void OnPenChanged(int pen);
    // Shows the form of the active note's canvas mode (all hidden without a note), lays it out
    // and marks its mode button.
    void ShowFormForMode();
    // -1 without an active note, else the edit mode of its canvas mode.
    static int GetFormModeFromCanvas();
    void LayoutForMode(int mode);
    // Message 1201 through the pane: the text-object state and the editor's flag.
    void RefreshTextOrSelectionForm(int state, int flag);
    void OnUpdateSliderShowHide();

    CNoteEditModeBar* GetModeBar() const { return m_modeBar; }
    CNoteUndoRedoBar* GetUndoRedoBar() const { return m_undoRedoBar; }
    // The form of an edit mode (0 pen, 1 text, 2 eraser, 3 selection); null for another.
    QWidget* GetForm(int mode) const;
    // The text form's text-object state as last set.
    int GetTextObjectState() const { return m_textObjectState; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowOnlyForm(int mode);
    void PostToPane(int message);

    CNoteEditModeBar* m_modeBar = nullptr;
    QWidget* m_forms[4] = {};
    CNoteUndoRedoBar* m_undoRedoBar = nullptr;
    int m_textObjectState = 0;
};
