#include "Object/PropertyLine.h"

CObjectPropertyLine::CObjectPropertyLine(CObjectPropertyMain* owner, QWidget* parent)
    : CObjectPropertyPane(kTemplateId, owner, parent) {}

CObjectPropertyLine::~CObjectPropertyLine() = default;
