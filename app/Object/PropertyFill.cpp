#include "Object/PropertyFill.h"

CObjectPropertyFill::CObjectPropertyFill(CObjectPropertyMain* owner, QWidget* parent)
    : CObjectPropertyPane(kTemplateId, owner, parent) {}

CObjectPropertyFill::~CObjectPropertyFill() = default;
