#pragma once

// A search that found nothing: "No results found." under its picture.

#include "FileManager/EmptyStateView.h"

class CNoSearchView : public CEmptyStateView {
public:
    explicit CNoSearchView(QWidget* parent = nullptr)
        : CEmptyStateView({QColor(128, 145, 158), 1561, QPoint(-40, -17), 2185, 80, 95, 0, 0, 0},
                          "CNoSearchView", parent) {
        setObjectName(QStringLiteral("NoSearchView59758"));
    }
};
