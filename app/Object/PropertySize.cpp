#include "Object/PropertySize.h"

CObjectPropertySize::CObjectPropertySize(CObjectPropertyMain* owner, QWidget* parent)
    : CObjectPropertyPane(kTemplateId, owner, parent) {}

CObjectPropertySize::~CObjectPropertySize() = default;

void CObjectPropertySize::RefreshObjectSize() {}

void CObjectPropertySize::SetKeepRatioLocked(bool locked) {
    m_keepRatioLocked = locked;
}
