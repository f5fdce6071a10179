#include "Object/PropertyFont.h"

CObjectPropertyFont::CObjectPropertyFont(CObjectPropertyMain* owner, QWidget* parent)
    : CObjectPropertyPane(kTemplateId, owner, parent) {}

CObjectPropertyFont::~CObjectPropertyFont() = default;
