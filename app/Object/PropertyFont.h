#pragma once

// The property window's Font pane: the font name, size, style and colour of the selected text
// boxes.

#include "Object/PropertyPane.h"

class CObjectPropertyFont : public CObjectPropertyPane {
public:
    static constexpr int kTemplateId = 423;

    explicit CObjectPropertyFont(CObjectPropertyMain* owner, QWidget* parent = nullptr);
    ~CObjectPropertyFont() override;
};
