#pragma once

// The page background pictures the editor makes from the background dialog's choice: a picture
// brought to the page's size (a texture repeated over it) and that picture with the lines of a
// pattern drawn over it, each written as PNG into a cache folder under a fixed name. Also the
// rules that read a choice: the pattern number of a pattern picture, whether a picture is a
// repeating texture, and the background mode the note is given. Pictures are outside input:
// an unreadable, empty or oversized one gives no result.

#include <QSize>
#include <QString>

class QPainter;

namespace PageBackground {

// The names of the pictures written into the cache folder.
inline constexpr const char* kPageSizedName = "resizeBG.png";
inline constexpr const char* kComposedName = "result.png";
// The colour and width of the pattern lines.
inline constexpr unsigned kLineColor = 0xFFBEBEBEu;
inline constexpr int kLineWidth = 2;
// Background modes handed to the note: a picture repeated over the page, or one placed as it is.
inline constexpr unsigned kModeTile = 3;
inline constexpr unsigned kModePlaced = 2;
// The largest picture read: width x height in pixels.
inline constexpr qint64 kMaxPixels = qint64(1) << 28;

enum class PatternKind { None, Horizontal, Grid, Diagonal };

struct Pattern {
    PatternKind kind = PatternKind::None;
    // The distance between neighbouring lines in page pixels.
    int spacing = 0;
};

// The digit right before a final ".png" (in any case) of the pattern path; 0 when there is none.
int PatternNumberOf(const QString& patternPath);
// The lines of the pattern number at the density (the setting view's, as an integer).
Pattern PatternOf(int number, int density);
// An empty path or the no-pattern picture: no pattern is chosen.
bool IsNoPattern(const QString& patternPath);
// A picture of the background folders that repeats over the page.
bool IsRepeatingTexture(const QString& picturePath);
// The mode for a choice: a texture without a pattern repeats, anything else is placed.
unsigned ModeFor(bool tile, bool withPattern);

// Draws the pattern's lines over a page of the size; a spacing below 1 draws nothing.
void DrawPatternLines(QPainter& painter, QSize page, const Pattern& pattern);

// The picture as the page's background: repeated over the canvas size when it is a texture (or
// the plain thumbnail picture), else as it is; written as kPageSizedName into the folder. The
// written path, or "" when the picture could not be read or written.
QString MakePageSized(const QString& picturePath, bool tile, QSize canvas, const QString& folder);
// MakePageSized of the picture with the pattern's lines over a page of the page size drawn on
// it, written as kComposedName into the folder. The written path, or "" on failure.
QString Compose(const QString& picturePath, const QString& patternPath, bool tile, QSize canvas,
                QSize page, int density, const QString& folder);

}  // namespace PageBackground
