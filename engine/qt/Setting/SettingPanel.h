#pragma once

#include <QRect>
#include <QString>
#include <memory>

#include "orvi/Geometry.h"

class QImage;
class QPainter;
class QWidget;

namespace Orvi {

class CSingleButtonBitmap;

// What the setting windows draw alike: their PNG pictures by id and the bands of three pictures
// that make their panels and title strips.

// A child's place from its edges (right and bottom exclusive): each side computed in 64 bits and
// kept within 0..16,384.
QRect SettingGeometry(int left, int top, int right, int bottom);

// The picture of that id ("PNG", the program's resources before the engine's copies), loaded
// once for the UI thread; null when it cannot be loaded.
const QImage* SettingPicture(unsigned id);

// A panel band of tiles: the middle picture repeated from x = its width while x < width - its
// width, the left edge at x 0 and the right edge at width - 25, each from y top over height.
void DrawTiledBand(QPainter& painter, int top, int width, int height, unsigned left,
                   unsigned middle, unsigned right);

// A band laid out like the title strip: the middle picture stretched from x = its width to the
// right edge, the left cap at x 0, white under the right cap and the right cap at the right edge,
// each stretched from y top over height.
void DrawStretchedBand(QPainter& painter, int top, int width, int height, unsigned left,
                       unsigned middle, unsigned right);

// The title strip of the setting windows over the width: white, the strip's band and the title
// in white 32-pixel DejaVu Sans (the family "Arial" stands for) at (25, 23).
void DrawTitleStrip(QPainter& painter, int width, int height, const QString& title);

// The close key of a setting window's title strip: 61 x 45 at (left, top) with its control id,
// its pictures over the strip's colour.
std::unique_ptr<CSingleButtonBitmap> MakeSettingCloseButton(QWidget* window, int left, int top,
                                                            int id);

// Moves the pen or text window beside its anchor (PlaceBesideAnchor) at its current size, within
// the width of the screen the anchor lies on (else the window's, else the primary one).
void MoveBesideAnchor(QWidget* window, const Rect& anchor);

}  // namespace Orvi
