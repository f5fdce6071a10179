#pragma once

// The eraser's form in the tool dialog: the eraser size (1..10) on a slider with its value, the
// "Erase line by line" box that switches the eraser to whole strokes, and "Clear all", which
// empties the current page without asking. It keeps no settings of its own: every reload reads
// the active note's canvas, every change is written straight back to it.

#include <QWidget>

#include "Note/NoteToolDlg.h"

class CSelectButton;
class QCheckBox;
class QLabel;
class CNoteZoomInStatusSlider;

class CNoteToolFormEraser : public QWidget, public INoteToolForm {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 3556;
    enum ControlId : int {
        kEraseByStrokeId = 7028,
        kClearAllId = 7072,
        kSizeValueId = 7074,
        kThicknessLabelId = 7082,
    };
    // The messages it answers: the slider moved, and the replay state changed.
    enum Message : int { UM_SLIDER_MOVED = 1403, UM_REPLAY_STATE = 1411 };
    // What it sends to the note window before a clear, and to the window subscribers.
    enum Sent : int {
        UM_CLEAR_SEARCH = 1277,
        UM_CLOSE_OBJECT_PANEL = 1294,
        UM_STOP_RECORDING = 1386,
        UM_RECORDED_STROKES = 1389,
    };
    static constexpr int kMinSize = 1;
    static constexpr int kMaxSize = 10;
    static constexpr int kInitialSize = 5;
    // The canvas's eraser type that erases whole strokes; any other erases by area.
    static constexpr int kStrokeType = 1;

    explicit CNoteToolFormEraser(QWidget* parent = nullptr);
    ~CNoteToolFormEraser() override;

    // Reads the eraser of the active note's canvas into the controls.
    void ReloadSettings() override;
    // The replay state changed: the size controls follow it.
    void UpdateControlStates();
    // The "Erase line by line" box was clicked.
    void OnNoteCheckEraseByStroke();
    // The slider moved: its position becomes the canvas's eraser size.
    int OnHScroll();
    // Empties the current page of the active note.
    void OnNoteEraserClearall();
    // A key pressed in the form or one of its controls; true when it is taken.
    bool HandleKey(int key);

    CNoteZoomInStatusSlider* GetSizeSlider() const { return m_sizeSlider; }
    QCheckBox* GetEraseByStrokeBox() const { return m_eraseByStrokeBox; }
    CSelectButton* GetClearAllButton() const { return m_clearAllButton; }
    QLabel* GetSizeLabel() const { return m_sizeLabel; }
    QLabel* GetThicknessLabel() const { return m_thicknessLabel; }
    const QString& GetSizeText() const { return m_sizeText; }
    int GetEraseByStroke() const { return m_eraseByStroke; }

    // The canvas's eraser size as a slider position: clamped into 1..10 first, the initial
    // position for a value that is not a number.
    static int SizeFromCanvas(float size);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SetSizeControlsEnabled(bool enabled);
    void UpdateControls();
    void SetSliderPosition(int position);

    CNoteZoomInStatusSlider* m_sizeSlider = nullptr;
    QString m_sizeText;
    CSelectButton* m_clearAllButton = nullptr;
    QCheckBox* m_eraseByStrokeBox = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QLabel* m_thicknessLabel = nullptr;
    int m_eraseByStroke = 0;
    bool m_initialised = false;
};
