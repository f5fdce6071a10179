#pragma once

// The time page with no note: "No notes" and what will show there.

#include "FileManager/EmptyStateView.h"

class CNoTimeView : public CEmptyStateView {
public:
    explicit CNoTimeView(QWidget* parent = nullptr)
        : CEmptyStateView(
              {QColor(255, 255, 255), 1433, QPoint(-67, -117), 2148, 36, 52, 121, 72, 132},
              "CNoTimeView", parent) {
        setObjectName(QStringLiteral("NoTimeView59708"));
    }

protected:
    // A click does not take the focus here.
    void mousePressEvent(QMouseEvent* event) override { QWidget::mousePressEvent(event); }
};
