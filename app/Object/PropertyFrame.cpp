#include "Object/PropertyFrame.h"

CObjectPropertyFrame::CObjectPropertyFrame(CObjectPropertyMain* owner, QWidget* parent)
    : CObjectPropertyPane(kTemplateId, owner, parent) {}

CObjectPropertyFrame::~CObjectPropertyFrame() = default;
