#pragma once

// The zoom control at the right end of the main frame's status bar: the zoom in percent, zoom
// out, a slider over the zoom scale, zoom in, fit the page to the window and side by side. It
// shows the zoom of the active note's canvas (message 1350, sent by the frame after the editor
// changed the zoom itself) and changes it in the scale's fixed steps from 10 % to 400 %, always
// around the centre of the canvas; after each change of its own it sends 1401 to the active
// editor view, which then leaves its fit. UI thread only.

#include <QPointer>
#include <QWidget>
#include <functional>

class CKavelMessageEvent;
class CNoteZoomInStatusSlider;
class CSelectButton;
class QLabel;

class CNoteZoomInStatusBar : public QWidget {
    Q_OBJECT

public:
    enum ControlId : int {
        kZoomInId = 33010,
        kZoomOutId = 33011,
        kFitId = 33012,
        kLabelId = 33014,
        kSideBySideId = 3613,
    };
    static constexpr int kShowZoomMessage = 1350;
    static constexpr int kFitToWindowMessage = 1352;
    static constexpr int kFreeZoomMessage = 1401;

    explicit CNoteZoomInStatusBar(QWidget* parent = nullptr);
    ~CNoteZoomInStatusBar() override;

    // Creates the controls at the client size (right and bottom exclusive rect) under parent.
    bool Create(const QRect& rect, QWidget* parent);
    // What the side-by-side button runs (the frame's command).
    void SetSideBySideAction(std::function<void()> action) {
        m_sideBySideAction = std::move(action);
    }
    // Enables or disables the five controls.
    void EnableControls(bool enable);
    // Whether the side-by-side command can run now: its button is enabled only then (and while
    // the controls are).
    void SetSideBySideEnabled(bool enable);

    // Shows the active note's zoom (what 1350 does).
    void ShowZoom();
    void OnZoomIn();
    void OnZoomOut();
    void OnFitToWindow();
    void OnSideBySide();
    void OnSliderMoved();

    QLabel* GetLabel() const { return m_label; }
    CSelectButton* GetButton(int id) const;
    CNoteZoomInStatusSlider* GetSlider() const { return m_slider; }

protected:
    // The active note's canvas zoom ratio; false without an open note.
    virtual bool GetActiveZoomRatio(float* ratio);
    // Zooms the active note's canvas to the ratio around the canvas centre; false without a
    // note or a canvas size.
    virtual bool SetActiveZoom(float ratio);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Layout();
    void OnCommand(int id);
    // Shows the percentage, moves the thumb to the position.
    void Display(int percent, int position);
    void ApplyPosition(int position);
    void SendFreeZoom();

    QLabel* m_label = nullptr;
    CSelectButton* m_zoomOut = nullptr;
    CSelectButton* m_zoomIn = nullptr;
    CSelectButton* m_fit = nullptr;
    CSelectButton* m_sideBySideButton = nullptr;
    CNoteZoomInStatusSlider* m_slider = nullptr;
    std::function<void()> m_sideBySideAction;
    bool m_controlsEnabled = true;
    bool m_sideBySideEnabled = true;
    // False while the shown zoom is not a usable one ("0%"): the buttons then change nothing.
    bool m_zoomKnown = false;
};
