#pragma once

// The property window's Fill pane: no fill or a solid colour from the palette.

#include "Object/PropertyPane.h"

class CObjectPropertyFill : public CObjectPropertyPane {
public:
    static constexpr int kTemplateId = 101;

    explicit CObjectPropertyFill(CObjectPropertyMain* owner, QWidget* parent = nullptr);
    ~CObjectPropertyFill() override;
};
