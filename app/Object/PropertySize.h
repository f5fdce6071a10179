#pragma once

// The property window's Size pane: the width and height of the selection and its keep-ratio
// setting.

#include "Object/PropertyPane.h"

class CObjectPropertySize : public CObjectPropertyPane {
public:
    static constexpr int kTemplateId = 427;

    explicit CObjectPropertySize(CObjectPropertyMain* owner, QWidget* parent = nullptr);
    ~CObjectPropertySize() override;

    // Reads the selection's size again and shows it (after a font size change).
    virtual void RefreshObjectSize();
    // The window's keep-ratio lock: the pane keeps the aspect ratio, its check box checked and
    // disabled; the objects' own keep-ratio setting stays.
    virtual void SetKeepRatioLocked(bool locked);
    bool IsKeepRatioLocked() const { return m_keepRatioLocked; }

protected:
    bool m_keepRatioLocked = false;
};
