#pragma once

// The customisation dialog's list of the My menu row itself, in order. Besides what the left
// list does, the arrow keys move the selection and the dialog's buttons follow it, and a
// separator row (no text) is drawn as a black line across the row.

#include "ToolBar/MyMenuLeftListCtrl.h"

class CMyMenuRightListCtrl : public CMyMenuLeftListCtrl {
    Q_OBJECT

public:
    explicit CMyMenuRightListCtrl(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
