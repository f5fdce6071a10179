#pragma once

// The property window's Paragraph pane: the line spacing and alignment of the selected text boxes.

#include "Object/PropertyPane.h"

class CObjectPropertyParagraph : public CObjectPropertyPane {
public:
    static constexpr int kTemplateId = 426;

    explicit CObjectPropertyParagraph(CObjectPropertyMain* owner, QWidget* parent = nullptr);
    ~CObjectPropertyParagraph() override;
};
