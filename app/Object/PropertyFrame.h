#pragma once

// The property window's Frame pane: no frame, a preset picture frame, or a plain frame of a
// palette colour and width.

#include "Object/PropertyPane.h"

class CObjectPropertyFrame : public CObjectPropertyPane {
public:
    static constexpr int kTemplateId = 424;

    explicit CObjectPropertyFrame(CObjectPropertyMain* owner, QWidget* parent = nullptr);
    ~CObjectPropertyFrame() override;
};
