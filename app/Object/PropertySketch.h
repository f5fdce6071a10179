#pragma once

// The property window's Effect pane: the sketch effect of the selected picture.

#include "Object/PropertyPane.h"

class CObjectPropertySketch : public CObjectPropertyPane {
public:
    static constexpr int kTemplateId = 428;

    explicit CObjectPropertySketch(CObjectPropertyMain* owner, QWidget* parent = nullptr);
    ~CObjectPropertySketch() override;
};
