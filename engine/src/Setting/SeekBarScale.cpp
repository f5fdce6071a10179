#include "Setting/SeekBarScale.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace Orvi {
namespace {

// float to int cut towards zero, held within int's range (NaN reads 0).
int CutToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

void SeekBarScale::SetWidth(int clientWidth) {
    const int64_t right = int64_t{clientWidth} - kTrackInset;
    m_trackRight = static_cast<int>(std::clamp<int64_t>(right, kTrackInset, INT_MAX));
    SetPos(m_pos);
}

bool SeekBarScale::SetMin(float min) {
    if (!std::isfinite(min)) return false;
    m_min = min;
    return true;
}

bool SeekBarScale::SetMax(float max) {
    if (!std::isfinite(max)) return false;
    m_max = max;
    return true;
}

void SeekBarScale::SetPos(float x) {
    if (!std::isfinite(x)) return;
    m_pos = std::clamp(x, static_cast<float>(TrackLeft()), static_cast<float>(TrackRight()));
}

bool SeekBarScale::Flat() const {
    return TrackWidth() <= 0 || !(m_max > m_min);
}

float SeekBarScale::StepWidth() const {
    const int steps = CutToInt(double{m_max} - m_min + 1);
    return static_cast<float>(TrackWidth()) / static_cast<float>(std::max(steps, 1));
}

int SeekBarScale::ValueAtPixel(int pixel) const {
    if (Flat()) return CutToInt(m_min);
    const int64_t value = int64_t{CutToInt(pixel / StepWidth())} + CutToInt(m_min);
    if (value > m_max) return CutToInt(m_max);
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

int SeekBarScale::Value() const {
    if (Flat()) return CutToInt(m_min);
    const int64_t value = int64_t{CutToInt((m_pos - TrackLeft()) / StepWidth())} + CutToInt(m_min);
    if (value > m_max) return CutToInt(m_max);
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

bool SeekBarScale::SetProgress(int value) {
    if (Flat()) {
        m_pos = static_cast<float>(TrackLeft());
        return false;
    }
    const double v = std::clamp(static_cast<double>(value), double{m_min}, double{m_max});
    int64_t pos = TrackLeft();
    if (v != 0) pos += CutToInt((v - m_min) / (double{m_max} - m_min) * TrackWidth());
    if (pos < TrackLeft() || pos > TrackRight()) return false;
    m_pos = static_cast<float>(pos);
    return true;
}

int SeekBarScale::FirstPixelOf(int target) const {
    // Pixels of one value form a run; the run's start is found from its estimate instead of
    // walking the whole track.
    const int first = CutToInt(m_min);
    const int64_t k = int64_t{target} - first;
    if (k < 0) return -1;
    const float width = StepWidth();
    int64_t c = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(static_cast<double>(k) * width)),
                                    0, TrackWidth());
    while (c > 0 && CutToInt((c - 1) / width) >= k) --c;
    while (c < TrackWidth() && CutToInt(c / width) < k) ++c;
    if (c >= TrackWidth() || CutToInt(c / width) != k) return -1;
    return static_cast<int>(c);
}

bool SeekBarScale::StepMinus() {
    if (Flat()) return false;
    const int v = Value();
    if (v == INT_MIN) return false;
    const int c = FirstPixelOf(v - 1);
    if (c < 0) return false;
    m_pos = static_cast<float>(int64_t{TrackLeft()} + c);
    return true;
}

bool SeekBarScale::StepPlus() {
    if (Flat()) return false;
    const int v = Value();
    if (v == INT_MAX) return false;
    const int c = FirstPixelOf(v + 1);
    if (c < 0) return false;
    m_pos = static_cast<float>(v + 1 == m_max ? int64_t{TrackRight()} : int64_t{TrackLeft()} + c);
    return true;
}

}  // namespace Orvi
