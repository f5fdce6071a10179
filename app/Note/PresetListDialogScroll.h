#pragma once

// The preset popup's thin scroll bar: a 3-pixel track with a handle whose centre travels from
// half a handle below the top to half a handle above the bottom, for positions 0 to 100. A press
// on the track or the handle puts the handle's centre under the pointer; while the position
// changes the bar reports customDraw, and when the button is released releasedCapture (the two
// notifications its owner hears). Disabled, the bar hides its handle.

#include <QImage>
#include <QRect>
#include <QWidget>
#include <memory>

namespace Orvi {
class CGdiPlusBitmapResource;
}
class CPresetScrollHandle;

class CPresetListDialogScroll : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHandleId = 1003;
    // The notification codes of the two signals.
    static constexpr int kCustomDraw = -12;
    static constexpr int kReleasedCapture = -16;

    explicit CPresetListDialogScroll(QWidget* parent = nullptr);
    ~CPresetListDialogScroll() override;

    // Takes the handle's size from the handle itself.
    void MeasureHandle();
    // The track's top, middle and bottom pieces; repaints once the last has loaded.
    void LoadTrackPictures(unsigned top, unsigned middle, unsigned bottom);

    // Where the handle stands for a position, in the bar's coordinates.
    QRect GetHandleRect(int position) const;
    // Puts the handle's centre at y, kept within the track.
    void MoveHandleTo(int y);
    // The position the handle's centre stands for; the minimum on a track no longer than the
    // handle.
    int GetPositionFromHandle() const;

    int GetPosition() const { return m_nPosition; }
    void SetPosition(int position) { m_nPosition = position; }
    int GetMinimum() const { return m_nMinimum; }
    int GetMaximum() const { return m_nMaximum; }
    int GetCtrlId() const { return m_nCtrlId; }
    void SetCtrlId(int id) { m_nCtrlId = id; }
    CPresetScrollHandle* GetHandle() const { return m_handle; }
    // The track's picture: composed at the first paint and kept.
    QImage TrackPicture();

signals:
    void customDraw();
    void releasedCapture();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The pointer at y in the bar: the handle follows, the position is read back and reported.
    void Follow(int y, bool released);

    int m_nMinimum = 0;
    int m_nMaximum = 100;
    int m_nPosition = 0;
    int m_nHandleWidth = 3;
    int m_nHandleHeight = 39;
    int m_nCtrlId = 0;
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_track[3];
    CPresetScrollHandle* m_handle = nullptr;
    QImage m_cachedTrack;
};
