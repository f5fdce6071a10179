#pragma once

// The editor's Toolbox: one dock pane of the main frame holding the tool dialog and a scroll bar
// that scrolls it. Its width is fixed, so that the frame's separator cannot drag it; while it
// floats its height is fixed to that of the active note's edit mode (plus the caption), so that
// the floating frame cannot resize it. Hiding it closes the forms' pop-ups (1400 to every
// descendant of the dialog). It acts on whichever note window is active, found anew each time.
// The tool dialog is made when first needed (the pane first shown, a note's first message to
// it), not with the frame: a start that opens no note never builds it. The pane hears the
// editor's messages for the dialog and its forms and hands them on.

#include <QScrollBar>
#include <memory>

#include "CommandRoute.h"
#include "KavelDockablePane.h"
#include "Note/ScrollCodes.h"

class CNoteToolDlg;
class INoteInsertChoosers;
class INoteInsertDialogs;

// On the frame's command route (after the note's view) it answers the state of the toolbar's
// undo and redo with an open note when its bar's button shows otherwise than the note allows;
// otherwise the note window decides.
class CNoteToolPane : public CKavelDockablePane, public CCommandTarget {
    Q_OBJECT

public:
    static constexpr int kPaneId = 59798;
    static constexpr int kScrollBarId = 1627;
    static constexpr int kWidth = 215;
    static constexpr int kInitialHeight = 446;
    // The floating pane's caption above its client area.
    static constexpr int kFloatingFrame = 25;
    enum Message : int {
        UM_ENSURE_TOOL_PANE = 1118,
        UM_TEXT_OBJECT_STATE = 1201,
        UM_REFRESH_PANE = 1202,
        UM_LIBRARY_INPUT = 1372,
        UM_CLOSE_POPUPS = 1400,
    };
    // Scroll codes of the pane's bar.
    enum ScrollCode : int {
        SB_LINEUP = ::SB_LINEUP,
        SB_LINEDOWN = ::SB_LINEDOWN,
        SB_PAGEUP = ::SB_PAGEUP,
        SB_PAGEDOWN = ::SB_PAGEDOWN,
        SB_THUMBTRACK = ::SB_THUMBTRACK,
    };

    explicit CNoteToolPane(QWidget* parent = nullptr,
                           std::shared_ptr<INoteInsertDialogs> dialogs = nullptr,
                           std::shared_ptr<INoteInsertChoosers> choosers = nullptr);
    ~CNoteToolPane() override;

    // The tool dialog, made now if it was not yet.
    CNoteToolDlg* GetToolDialog();
    // Whether the tool dialog has been made.
    bool HasToolDialog() const { return m_dialog != nullptr; }
    QScrollBar* GetScrollBar() const { return m_scrollBar; }
    // The floating pane's client height (the design's minimum height of the pane).
    int GetFloatingClientHeight() const { return m_floatingHeight; }

    // Message 1202: the floating pane's height follows the active note's mode.
    void RecalcLayout();
    // A scroll code of the pane's bar; other codes change nothing.
    void OnVScroll(int code, int trackPosition = 0);

    bool OnUpdateCommand(CCmdUI& ui) override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // Fixes the floating pane's height to the client height plus the caption; a docked pane's
    // height is the dock's.
    void ApplyFloatingHeight();
    void CentreDialog();
    // Hands an editor's message for the dialog or its forms on to them (the dialog made first);
    // false for a message of no form.
    bool ForwardToDialog(QEvent* event, int message);

    std::shared_ptr<INoteInsertDialogs> m_dialogs;
    std::shared_ptr<INoteInsertChoosers> m_choosers;
    QWidget* m_body = nullptr;
    CNoteToolDlg* m_dialog = nullptr;
    QScrollBar* m_scrollBar = nullptr;
    int m_floatingHeight = 415;
};
