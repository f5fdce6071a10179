#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "Setting/SeekBarScale.h"

class QImage;

namespace Orvi {

// The window that holds seek bars (the pen setting view) implements this to hear when a bar's
// value is final: on a button release and when the pointer leaves the bar.
class SeekBarOwner {
public:
    virtual void OnPenSizeChanged() = 0;
    virtual void OnPenAlphaChanged() = 0;

protected:
    ~SeekBarOwner() = default;
};

// A horizontal value bar: a track with a thumb, the value above the thumb, and minus and plus
// buttons that step once at a press and, held, again every 100 ms from the next whole second on.
// Its parent hears every drag move as the engine command 5000 (sent, not posted) and, when it
// is a SeekBarOwner, the final value. In percent mode max is 100 and the filled part of the
// track is as opaque as the value.
class CPenThicknessSeekBar : public QWidget {
public:
    static const int BTN_NONE;
    static const int BTN_PLUS;
    static const int BTN_MINUS;
    static const int m_gap;
    static const int m_button_width;
    static const int m_button_height;
    static const int m_seek_max_value;
    static const int m_seek_step_value;
    // The command a parent receives at each drag move.
    static constexpr int kDragCommand = 5000;
    // The control id of every bar.
    static constexpr int kControlId = 0xFFFF;

    explicit CPenThicknessSeekBar(QWidget* parent = nullptr);
    ~CPenThicknessSeekBar() override;

    // Places the bar (right and bottom exclusive) under parent; percent mode sets max to 100.
    bool Create(int left, int top, int right, int bottom, QWidget* parent, bool percentMode);

    // Limits that are not finite are refused.
    void setMinValue(float min);
    void setMaxValue(float max);
    void SetProgress(int value);
    int GetEraserRange() const;
    void SetEraserPos(float x);
    float GetEraserPos() const;
    int HeldButton() const { return m_held; }
    bool IsPercentMode() const { return m_percent; }
    const SeekBarScale& Scale() const { return m_scale; }

    // The clock of the repeat (whole seconds); tests replace it.
    void SetSecondsClock(std::function<int64_t()> clock);
    // One tick of the repeat timer: a step once the clock has passed the press's second.
    void RepeatTick();
    bool IsRepeating() const { return m_repeat.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum Thumb { kThumbNormal, kThumbHover, kThumbPressed };
    QRect MinusRect() const;
    QRect PlusRect() const;
    bool OnThumbRow(int x) const;
    void Step();
    void NotifyOwner();
    void StopRepeat();

    SeekBarScale m_scale;
    bool m_percent = false;
    int m_held = 0;
    bool m_dragging = false;
    bool m_minusPressed = false;
    bool m_plusPressed = false;
    Thumb m_thumb = kThumbPressed;
    int64_t m_pressSecond = 0;
    std::function<int64_t()> m_seconds;
    QTimer m_repeat;
};

}  // namespace Orvi
