#pragma once

// The favourites page with no favourite: "No favorites" and how to get some.

#include "FileManager/EmptyStateView.h"

class CNoFavoriteView : public CEmptyStateView {
public:
    explicit CNoFavoriteView(QWidget* parent = nullptr)
        : CEmptyStateView(
              {QColor(130, 148, 159), 1591, QPoint(-37, -75), 2147, 18, 37, 119, 54, 114},
              "CNoFavoriteView", parent) {
        setObjectName(QStringLiteral("NoFavoriteView59668"));
    }
};
