#pragma once

// The base of the program's docking panes (the tool pane, the library bar): a dock widget that
// never offers a close button and that can be pinned to its side. A pinned (auto-hidden) pane
// leaves the dock layout for a tab on its side's strip; hovering the tab slides the pane in over
// the note area, and a check timer slides it away again once the pointer has left it, the pane
// holds no focus, no popup or tooltip shows and the frame shows no page preview. After each
// slide the frame lays itself out once.
//
// The caption is drawn by the style (CE_DockWidgetTitle), so the program's look colours it; its
// pin is a replaceable button.

#include <QAbstractButton>
#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QStyle>
#include <QToolButton>

class QAction;
class QPropertyAnimation;
class QTimer;
class QToolBar;

// The pin of a pane's caption: drawn by the style as kPanePinElement when the style says so
// (kPanePinHint), else with the style's own title-bar icon. Checked while the pane is pinned.
class CKavelPinButton : public QAbstractButton {
    Q_OBJECT

public:
    // The style's pin drawing: State_On for the auto-hidden pane's (vertical) pin, State_MouseOver
    // while hovered, State_Sunken while pressed.
    static constexpr QStyle::PrimitiveElement kPanePinElement =
        static_cast<QStyle::PrimitiveElement>(QStyle::PE_CustomBase + 0x133);
    static constexpr QStyle::StyleHint kPanePinHint =
        static_cast<QStyle::StyleHint>(QStyle::SH_CustomBase + 0x133);
    static constexpr int kSize = 19;

    explicit CKavelPinButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {kSize, kSize}; }
    // The state the style is asked to draw.
    QStyle::State PinState() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

class CKavelDockablePane : public QDockWidget {
    Q_OBJECT

public:
    // Timers by their ids: 1 and 2 are the slides in and out (one animation), 3 the check.
    enum TimerId : int { kSlideInTimer = 1, kSlideOutTimer = 2, kAutoHideCheckTimer = 3 };
    static constexpr int kAutoHideTimeout = 300;
    static constexpr int kSlideDuration = 120;

    explicit CKavelDockablePane(const QString& caption = QString(), QWidget* parent = nullptr);
    ~CKavelDockablePane() override;

    // Docks the pane at the side of the frame with the default size (0, 0, width, height);
    // false without a frame. The caption becomes the window text when not empty.
    bool Create(const QString& caption, QMainWindow* frame, const QSize& size,
                Qt::DockWidgetArea area);

    // Pins the pane to its side (true) or docks it again (false); only a docked pane of a frame
    // can be pinned.
    void SetAutoHideMode(bool autoHide);
    bool IsAutoHideMode() const { return m_autoHide; }
    // Whether the pinned pane is slid in over the note area (or sliding there).
    bool IsSlidIn() const { return m_slidIn; }
    void SlideIn();
    void SlideOut();
    // True when the pinned pane has started to slide away.
    bool CheckAutoHideCondition();
    void OnTimer(int id);

    // The frame (null when the pane belongs to none), the caption's pin (replaceable: the old
    // one is deleted), the tab on the side strip while pinned, the slide and the check timer.
    QMainWindow* GetMainFrame() const { return m_frame.data(); }
    QAbstractButton* GetPinButton() const { return m_pin.data(); }
    void SetPinButton(QAbstractButton* pin);
    QToolButton* GetAutoHideTab() const { return m_tab.data(); }
    QPropertyAnimation* GetSlideAnimation() const { return m_slide; }
    QTimer* GetCheckTimer() const { return m_checkTimer; }
    Qt::DockWidgetArea GetDockSide() const { return m_side; }
    // The slid-in and slid-out places over the frame's central widget.
    QRect SlidInRect() const;
    QRect SlidOutRect() const;

signals:
    void autoHideModeChanged(bool autoHide);
    void slideFinished(bool slidIn);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A pane is never closed: closing it (its frame's close button while it floats, a close
    // asked of it) toggles its auto-hide mode instead; a floating pane docks back first.
    void closeEvent(QCloseEvent* event) override;

private:
    void OnSlideEnded();
    void RelayoutFrame();
    QToolBar* SideStrip(bool create);

    QPointer<QMainWindow> m_frame;
    QPointer<QAbstractButton> m_pin;
    QPointer<QToolButton> m_tab;
    QPointer<QAction> m_tabAction;
    QWidget* m_caption = nullptr;
    QPropertyAnimation* m_slide = nullptr;
    QTimer* m_checkTimer = nullptr;
    Qt::DockWidgetArea m_side = Qt::LeftDockWidgetArea;
    int m_paneWidth = 0;
    bool m_autoHide = false;
    bool m_slidIn = false;
};
