#pragma once

// The program's horizontal slider: a track picture stretched across the control and a draggable
// picture-button thumb over an integer range. The owner sets the pictures, the background colour,
// the range and the position before Create. A press, drag or release on the track moves the thumb
// and sends the parent 1200 (wParam the new position); a drag of the thumb itself sends 1403
// (wParam the slider's control id). A drag while the Meta (Windows) key is held does nothing.
// UI thread only.

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

class CSelectButton;

class CNoteZoomInStatusSlider : public QWidget {
    Q_OBJECT
    // The position, for what reads sliders generically (the test probe).
    Q_PROPERTY(int sliderPosition READ GetPosition)

public:
    static constexpr int kPositionMessage = 1200;
    static constexpr int kThumbMovedMessage = 1403;
    static constexpr int kThumbId = 33013;
    static constexpr unsigned kTrackPicture = 3538;
    // The thumb pictures of the pen, eraser and colour pop-ups' sliders (11 x 20).
    static constexpr unsigned kPopupThumbNormal = 3733;
    static constexpr unsigned kPopupThumbHover = 3734;
    static constexpr unsigned kPopupThumbPressed = 3735;

    explicit CNoteZoomInStatusSlider(QWidget* parent = nullptr);
    ~CNoteZoomInStatusSlider() override;

    // Places the slider (right and bottom exclusive) under parent, creates the thumb with the
    // pictures and the colour set so far, and shows both. False for a null parent.
    bool Create(const QRect& rect, QWidget* parent, int id = 0);

    // Stores the range; with redraw, Refresh, else only places the thumb at the position.
    void SetRange(int minimum, int maximum, bool redraw);
    // Places the thumb at the position and repaints at once.
    void Refresh();
    // Sets the position (no message) and Refreshes.
    void SetPosition(int position);

    int GetPosition() const { return m_nPos; }
    int GetMinimum() const { return m_nMin; }
    int GetMaximum() const { return m_nMax; }
    CSelectButton* GetThumb() const { return m_thumb.data(); }
    // How often the cached track was built (once for the slider's life).
    int GetTrackBuildCount() const { return m_trackBuilds; }

    // The left edge of the thumb for a position on a track [left, right) with the thumb width,
    // the thumb always within the track (a position outside the range stands at the track's
    // nearer end); the track's start when the range is empty or inverted or the track is no
    // wider than the thumb.
    static int ThumbLeftOf(int left, int right, int thumbWidth, int minimum, int maximum,
                           int position);
    // The position the thumb's centre stands for, under the same rules.
    static int PositionOf(int left, int right, int thumbWidth, int minimum, int maximum,
                          int thumbCentre);

    // Owner-set fields, read at Create (the pictures, the colour) and at every layout.
    unsigned m_nThumbNormal = 0;
    unsigned m_nThumbHover = 0;
    unsigned m_nThumbPressed = 0;
    int m_nBackRed = 0;
    int m_nBackGreen = 0;
    int m_nBackBlue = 0;
    int m_nMin = 0;
    int m_nMax = 360;
    int m_nPos = 0;
    int m_nThumbWidth = 11;
    int m_nThumbHeight = 16;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect ThumbRectOf(int position) const;
    void MoveThumbTo(int64_t x);
    void TakePositionFromThumb();
    void OnThumbMouseMove(int keyFlags, int x);
    void SendToParent(int message, intptr_t wParam);

    int m_nCtrlId = 0;
    QImage m_track;
    int m_trackBuilds = 0;
    bool m_thumbMeta = false;
    QPointer<CSelectButton> m_thumb;
};
