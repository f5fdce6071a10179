#pragma once

// Fitting a picture into a crop window's area: one scale factor for both sides, the smaller of
// the area's width over the picture's and its height over the picture's, so that small
// pictures are enlarged as well as large ones reduced.

#include <QImage>
#include <QSize>

// The picture scaled smoothly by min(area width / width, area height / height); a null image
// for a null picture, a picture or an area with a side of 0 or less.
QImage fitImageToCutArea(const QImage& picture, QSize area);
// The size the picture would get, each side cut to a whole pixel and kept at least 1; an empty
// size when it cannot be fitted.
QSize FittedSize(QSize picture, QSize area);
