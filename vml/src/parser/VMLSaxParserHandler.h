#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "parser/XMLSaxParser.h"
#include "vector/element/VElementBackground.h"
#include "vector/element/VElementFill.h"
#include "vector/element/VElementFormulas.h"
#include "vector/element/VElementHandles.h"
#include "vector/element/VElementImageData.h"
#include "vector/element/VElementInfo.h"
#include "vector/element/VElementPath.h"
#include "vector/element/VElementShadow.h"
#include "vector/element/VElementStroke.h"
#include "vector/element/VElementTextBox.h"
#include "vector/element/VElementTextPath.h"
#include "vector/metadata/VMetaDataGroup.h"
#include "vector/metadata/VMetaDataInfo.h"
#include "vector/metadata/VMetaDataPredefinedShape.h"
#include "vector/metadata/VMetaDataShape.h"
#include "vector/metadata/VMetaDataShapeType.h"

namespace Vectorix {

// Builds the shape data of one parse from the start and end tags of the VML elements. Objects
// wait in their slots until their end tag puts them into an entry: shape-level objects into the
// result (or the open group), child elements into the open shape-level object, v:f and v:h items
// into their formulas and handles elements. Whatever is still open when the text ends is freed.
class VMLSaxParserHandler final : public XMLSaxHandler {
public:
    static constexpr size_t MAX_GROUP_DEPTH = 32;  // deeper groups are read as no group

    explicit VMLSaxParserHandler(MetaDataInfoList& result) : result_(result) {}

    VStatus startElement(std::string_view name, const XMLAttributes& attributes) override;
    void endElement(std::string_view name) override;

private:
    // Shape-level readers.
    VStatus readGroup(const XMLAttributes& attributes);
    VStatus readShape(const XMLAttributes& attributes);
    VStatus readShapeType(const XMLAttributes& attributes);
    VStatus readPredefined(std::string_view name, const XMLAttributes& attributes);
    // Child element readers.
    VStatus readBackground(const XMLAttributes& attributes);
    VStatus readFill(const XMLAttributes& attributes);
    VStatus readFormulas(const XMLAttributes& attributes);
    VStatus readFormula(const XMLAttributes& attributes);
    VStatus readHandles(const XMLAttributes& attributes);
    VStatus readHandle(const XMLAttributes& attributes);
    VStatus readImageData(const XMLAttributes& attributes);
    VStatus readShadow(const XMLAttributes& attributes);
    VStatus readStroke(const XMLAttributes& attributes);
    VStatus readTextBox(const XMLAttributes& attributes);
    VStatus readTextPath(const XMLAttributes& attributes);
    VStatus readPath(const XMLAttributes& attributes);

    void endGroup();
    void endShapeLevel(std::string_view key, std::unique_ptr<VMetaDataBase> object);
    void attachElement(std::string_view key, std::unique_ptr<VElementBase> element);
    void endFormula();
    void endHandle();

    // Keep the borrowed list pointers valid when what owns them goes away.
    void releasingShapeLevel(const void* object);
    void releasingElement(const VElementBase* element);
    void clearShapeLevelSlots();
    void clearChildSlots();

    MetaDataInfoList& result_;

    std::vector<std::unique_ptr<VMetaDataGroup>> groups_;  // open groups, innermost last
    size_t ignoredGroups_ = 0;                             // open groups past the depth cap
    std::unique_ptr<VMetaDataShape> currentShape_;
    std::unique_ptr<VMetaDataShapeType> currentShapeType_;
    std::unique_ptr<VMetaDataPredefinedShape> currentPredefined_;

    // The child list of the open shape-level object, made when its first child ends.
    ElementInfoList* elementList_ = nullptr;
    const void* elementListOwner_ = nullptr;

    std::unique_ptr<VElementBackground> background_;
    std::unique_ptr<VElementFill> fill_;
    std::unique_ptr<VElementFormulas> formulas_;
    std::unique_ptr<VElementHandles> handles_;
    std::unique_ptr<VElementImageData> imageData_;
    std::unique_ptr<VElementShadow> shadow_;
    std::unique_ptr<VElementStroke> stroke_;
    std::unique_ptr<VElementTextBox> textBox_;
    std::unique_ptr<VElementTextPath> textPath_;
    std::unique_ptr<VElementPath> path_;

    std::unique_ptr<VString> currentFormula_;
    FormulaList* formulaList_ = nullptr;
    const VElementFormulas* formulaListOwner_ = nullptr;
    std::unique_ptr<VHandle> currentHandle_;
    HandleList* handleList_ = nullptr;
    const VElementHandles* handleListOwner_ = nullptr;
};

}  // namespace Vectorix
