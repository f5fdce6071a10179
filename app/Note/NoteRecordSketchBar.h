#pragma once

// The note window's small floating bar for recording the drawing of the current page and
// replaying it: record (start and stop, blinking while it records), play (replay and stop the
// replay), delete (throw the page's recording away) and a close box, under a title strip that
// drags the bar inside the editor's rectangle. The recording and the replay themselves are the
// note's (NoteHelper) and its canvas's; the bar keeps its buttons' states and tells the editor
// view and the main frame when a replay starts or ends.
//
// The bar is a frameless child of its note window (its parent), which shows and hides it and
// asks it to stop. The blink is a timer of the UI thread owned by the bar, so no step outlives it.

#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <functional>

class CSelectButton;
class CNoteEditView;
class QDialog;

namespace ControlCore {
class NoteHelper;
}  // namespace ControlCore

class CNoteRecordSketchBar : public QWidget {
    Q_OBJECT

public:
    enum Control : int {
        IDC_RECORD = 1206,
        IDC_PLAY = 1211,
        IDC_DELETE = 7017,
        IDC_CLOSE = 7083,
    };
    enum Message : int {
        UM_REFRESH_UNDO_REDO = 1349,
        UM_FIT_PAGE = 1352,
        UM_EDITOR_RECT = 1393,
        UM_ENABLE_TAG_BAR = 1402,
        UM_REPLAY_STATE = 1410,
    };
    enum ButtonState : int {
        kReplayRunning = 0,
        kReplayStopped = 1,
        kRecording = 2,
        kRecordingStopped = 3,
        kRecordingDeleted = 4,
    };
    static constexpr int kWidth = 99;
    static constexpr int kHeight = 56;
    static constexpr int kTitleHeight = 22;
    static constexpr int kBlinkMs = 1000;

    // frame: the note window.
    explicit CNoteRecordSketchBar(QWidget* frame);
    ~CNoteRecordSketchBar() override;

    // Runs the delete question and returns its result; tests answer it.
    using ModalRunner = std::function<int(QDialog& dialog)>;
    void SetModalRunner(ModalRunner runner) { m_runModal = std::move(runner); }

    bool IsRecording() const { return m_bRecording != 0; }
    bool IsReplaying() const { return m_bReplaying != 0; }
    bool HasRecording() const { return m_bHasRecording != 0; }
    bool IsPlayMode() const { return m_bPlayMode != 0; }
    bool IsBlinking() const { return m_blink.isActive(); }
    CSelectButton* GetButton(int id) const;

    // 1 stops the recording, 0 starts it.
    void ToggleRecord(int stop);
    void SetReplayState(int replaying);
    void SetButtonsEnabled(int value);
    void SetButtonState(int state);
    // One blink step of the record button (the timer's).
    void UpdateRecordBtn();
    void OnPlay();
    void OnBnClickedButtonTrashcan();
    void OnClose();
    // The proposed top-left corner (in the parent's coordinates) pushed back so the bar lies
    // inside the editor view's rectangle.
    QPoint KeepInsideEditor(QPoint topLeft) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CNoteEditView* View() const;
    ControlCore::NoteHelper* Note() const;
    void FocusParent();
    void OnCommand(int id);

    CSelectButton* m_record = nullptr;
    CSelectButton* m_play = nullptr;
    CSelectButton* m_delete = nullptr;
    CSelectButton* m_close = nullptr;
    QTimer m_blink;
    int m_bInitialized = 0;
    int m_bRecording = 0;
    int m_bReplaying = 0;
    int m_bHasRecording = 0;
    int m_bPlayMode = 1;
    bool m_placed = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
    ModalRunner m_runModal;
};
