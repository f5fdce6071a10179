#pragma once

namespace Orvi {

// The value scale of a thickness seek bar: a track from x = 102 to the bar's width less 102,
// split into (max - min + 1) equal steps, and the thumb's position on it in pixels. A track of
// no width or a range whose max is not above its min reads min, steps nothing and keeps the
// thumb at the track's left end.
class SeekBarScale {
public:
    static constexpr int kTrackInset = 102;

    // The bar's client width sets the track; the thumb is kept on it.
    void SetWidth(int clientWidth);
    // Values that are not finite are refused (false, nothing changed).
    bool SetMin(float min);
    bool SetMax(float max);
    float Min() const { return m_min; }
    float Max() const { return m_max; }

    int TrackLeft() const { return kTrackInset; }
    int TrackRight() const { return m_trackRight; }
    int TrackWidth() const { return m_trackRight - kTrackInset; }

    float Pos() const { return m_pos; }
    // Moves the thumb to x, kept within the track; x that is not finite changes nothing.
    void SetPos(float x);

    // The value at the thumb.
    int Value() const;
    // The value at a track pixel counted from the track's left end.
    int ValueAtPixel(int pixel) const;
    // Moves the thumb to a value (clamped to min..max): the left end for 0, else its share of
    // the track; false when the place falls outside the track (the thumb stays).
    bool SetProgress(int value);
    // One step down or up: the thumb goes to the first pixel of the next lower (higher) value,
    // or to the right end when that value is max; false when there is none.
    bool StepMinus();
    bool StepPlus();

private:
    bool Flat() const;
    float StepWidth() const;
    // The first track pixel whose value is target, -1 when none.
    int FirstPixelOf(int target) const;

    float m_min = 0;
    float m_max = 50;
    int m_trackRight = kTrackInset;
    float m_pos = kTrackInset;
};

}  // namespace Orvi
