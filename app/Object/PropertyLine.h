#pragma once

// The property window's Line pane: the line colour and thickness from the palette.

#include "Object/PropertyPane.h"

class CObjectPropertyLine : public CObjectPropertyPane {
public:
    static constexpr int kTemplateId = 425;

    explicit CObjectPropertyLine(CObjectPropertyMain* owner, QWidget* parent = nullptr);
    ~CObjectPropertyLine() override;
};
