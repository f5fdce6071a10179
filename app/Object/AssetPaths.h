#pragma once

// Index-to-path lookups for the program's asset pictures that the object dialogs and panes
// show: the program folder, "/", and one stored path of a constant table. An index outside its
// table gives an empty path. A shape keeps the "preload/shape/..." name notes refer to it by;
// the object layer maps it to its file.

#include <QString>

QString GetClipartImagePath(int index);
QString GetShapeFilePath(int index);
QString GetFrameImagePath(int index);
QString GetPopupPressImagePath();
QString GetWeatherImagePath(int index);
QString GetWeatherPopupImagePath(int index);
QString GetAnniversaryImagePath(int index);
QString GetAnniversaryPopupImagePath(int index);
QString GetChecklistImagePath(int index);
QString GetChecklistPopupImagePath(int index);
// The rating bar's star pictures: 0 empty, 1 full, 2 left half, 3 right half.
QString GetRatingStarButtonPath(int index);
// The rating object's pictures: index n shows n half stars (0 to 10).
QString GetRatingImagePath(int index);
