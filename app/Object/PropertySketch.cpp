#include "Object/PropertySketch.h"

CObjectPropertySketch::CObjectPropertySketch(CObjectPropertyMain* owner, QWidget* parent)
    : CObjectPropertyPane(kTemplateId, owner, parent) {}

CObjectPropertySketch::~CObjectPropertySketch() = default;
