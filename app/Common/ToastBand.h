#pragma once

// The band the program's toasts paint: pictures 1989 (left end), 1988 (every middle column) and
// 1990 (right end), 47 pixels high, or a dark rounded band of the same size without them, and
// the text twice, in black and in white one pixel lower, centred between the insets.

#include <QString>

class QFont;
class QPainter;

constexpr int kToastBandHeight = 47;

void PaintToastBand(QPainter& painter, int width, const QFont& font, const QString& text,
                    int inset);
