#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvi {

// The blur of a pen's mask filter as a Gaussian: sigma = 0.57735 x radius + 0.5; 0 for no blur.
double BlurSigma(double radius);

// The blur's kernel for sigma > 0: the 2k + 1 weights of a Gaussian, k = ceil(3 sigma), in 16-bit
// fixed point summing to exactly 65536 (the rounding error goes to the centre tap).
std::vector<uint32_t> GaussianTaps(double sigma);

// Blurs an 8-bit mask in place with a separable Gaussian of that sigma (kernel radius
// ceil(3 sigma)); pixels outside the mask count as 0. Nothing for sigma <= 0.
void BlurMask(uint8_t* pixels, int width, int height, int stride, double sigma);
// The same with the kernel's taps given (GaussianTaps) and the line buffer the caller keeps
// between calls.
void BlurMask(uint8_t* pixels, int width, int height, int stride, const std::vector<uint32_t>& taps,
              std::vector<uint8_t>& line);

// The circles a stamping pen has collected and not drawn yet. They are filled together as one
// shape (nonzero rule), in the pen colour, through an 8-bit mask that covers their bounds grown
// by the blur's reach (3 sigma, less the outer taps too light to change a coverage byte), clipped
// to the target grown by the same margin (so neither huge circles nor far ones make it larger),
// blurred when the pen has a blur, and laid on the target with source-over. Circles of any finite
// size are drawn: one covering the whole mask fills it; the others are measured by their chords at
// 15 sub-rows of every pixel row, merged chord by chord so overlaps count once (huge ones by one
// chord per row), at a cost that follows the pixels.
class StampPath {
public:
    struct Circle {
        double x;
        double y;
        double r;
    };

    // Starts a new group: the circles of one group fill as one shape, blurred, and the groups
    // are laid over one another as separate draws would lay them, but reach the target in one
    // draw.
    void BeginGroup();
    // Adds one circle; a non-finite centre or radius, or a radius <= 0, is left out.
    void AddCircle(double x, double y, double r);
    size_t Count() const { return m_circles.size(); }
    void Reset() {
        m_circles.clear();
        m_groups.clear();
    }

    // Draws the circles into the target surface of width x height pixels through its context,
    // in the colour (0xAARRGGBB, not premultiplied), blurred by sigma, and empties the path.
    // True when every pixel of the target received full coverage (an opaque colour then leaves
    // nothing for later circles of the same colour to change).
    bool Fill(cairo_t* target, int width, int height, uint32_t argb, double sigma);

    // What a fill works in, kept from one fill to the next so that a stroke's many small fills
    // allocate nothing.
    struct Scratch {
        struct Chord {
            double x0, x1;
        };
        std::vector<uint8_t> mask, group, line;
        std::vector<int> full;
        std::vector<float> part;
        // The merged chords of each sub-row of the row being measured.
        std::vector<std::vector<Chord>> subRows;
        std::vector<const Circle*> drawn, huge;
        // A circle being measured, relative to the mask's corner (x, y), its radius, where it
        // ends below (y + r) and the first pixel row it reaches, with x, y and r as floats for
        // the measure of small masks; all of them, and those reaching the row being measured.
        struct Disc {
            double x, y, r, bottom;
            int first;
            float xf, yf, rf;
        };
        std::vector<Disc> discs, active;
        double sigma = 0;
        std::vector<uint32_t> taps;  // of sigma
    };

private:
    // True when some group has a circle covering the target grown by pad.
    bool GroupCoversTarget(int width, int height, int pad) const;

    std::vector<Circle> m_circles;
    std::vector<size_t> m_groups;  // where each group after the first begins
    Scratch m_scratch;
};

}  // namespace Orvi
