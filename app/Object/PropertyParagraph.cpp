#include "Object/PropertyParagraph.h"

CObjectPropertyParagraph::CObjectPropertyParagraph(CObjectPropertyMain* owner, QWidget* parent)
    : CObjectPropertyPane(kTemplateId, owner, parent) {}

CObjectPropertyParagraph::~CObjectPropertyParagraph() = default;
