/*
 * Builds the tree of shape-level entries from SAX start and end events. A start tag fills a slot:
 * one for each sort of shape-level object and of child element, with a stack for groups. The end
 * tag moves the object to its place: a formula or handle into its element's list, a child element
 * into the open shape's list, and a shape-level object into the innermost open group or the
 * result. The list pointers and their owner pointers borrow from those objects, so they have to be
 * cleared before the owner is freed.
 */
#include "parser/VMLSaxParserHandler.h"

#include "util/VUtilString.h"
#include "vector/element/VElementKey.h"
#include "vector/metadata/VMetaDataKey.h"
#include "vector/predefined/VPredefinedShapes.h"

namespace Vectorix {

namespace {

using VUtilString::equalsIgnoreCase;

// Both startElement() and endElement() test this table, so a name added here counts as predefined
// at its start and its end, and readPredefined() has to handle it.
constexpr std::string_view kPredefinedNames[] = {
    VPredefinedArc::ELEMENT_NAME,       VPredefinedCurve::ELEMENT_NAME,
    VPredefinedImage::ELEMENT_NAME,     VPredefinedLine::ELEMENT_NAME,
    VPredefinedPolyLine::ELEMENT_NAME,  VPredefinedRect::ELEMENT_NAME,
    VPredefinedRoundRect::ELEMENT_NAME, VPredefinedOval::ELEMENT_NAME,
};

bool isPredefined(std::string_view name) {
    for (std::string_view n : kPredefinedNames) {
        if (equalsIgnoreCase(name, n)) return true;
    }
    return false;
}

}  // namespace

// Names match without regard to case. A name that is not listed returns a good status and its
// attributes are ignored, so other tags of the page do not stop the parse.
VStatus VMLSaxParserHandler::startElement(std::string_view name, const XMLAttributes& attributes) {
    if (equalsIgnoreCase(name, VMetaDataGroup::ELEMENT_NAME)) return readGroup(attributes);
    if (isPredefined(name)) return readPredefined(name, attributes);
    if (equalsIgnoreCase(name, VMetaDataShape::ELEMENT_NAME)) return readShape(attributes);
    if (equalsIgnoreCase(name, VMetaDataShapeType::ELEMENT_NAME)) return readShapeType(attributes);
    if (equalsIgnoreCase(name, VElementBackground::ELEMENT_NAME)) return readBackground(attributes);
    if (equalsIgnoreCase(name, VElementFill::ELEMENT_NAME)) return readFill(attributes);
    if (equalsIgnoreCase(name, VElementFormulas::ELEMENT_NAME)) return readFormulas(attributes);
    if (equalsIgnoreCase(name, VElementHandles::ELEMENT_NAME)) return readHandles(attributes);
    if (equalsIgnoreCase(name, VElementImageData::ELEMENT_NAME)) return readImageData(attributes);
    if (equalsIgnoreCase(name, VElementShadow::ELEMENT_NAME)) return readShadow(attributes);
    if (equalsIgnoreCase(name, VElementStroke::ELEMENT_NAME)) return readStroke(attributes);
    if (equalsIgnoreCase(name, VElementTextBox::ELEMENT_NAME)) return readTextBox(attributes);
    if (equalsIgnoreCase(name, VElementTextPath::ELEMENT_NAME)) return readTextPath(attributes);
    if (equalsIgnoreCase(name, VElementPath::ELEMENT_NAME)) return readPath(attributes);
    if (equalsIgnoreCase(name, VElementFormulas::FORMULA_NAME)) return readFormula(attributes);
    if (equalsIgnoreCase(name, VElementHandles::HANDLE_NAME)) return readHandle(attributes);
    return VStatus();
}

// Each slot is moved out into the callee's argument, so it is already null when the callee clears
// the slots. An end tag without its start passes null and adds no entry.
void VMLSaxParserHandler::endElement(std::string_view name) {
    if (equalsIgnoreCase(name, VMetaDataGroup::ELEMENT_NAME)) {
        endGroup();
    } else if (isPredefined(name)) {
        endShapeLevel(VMetaDataKey::PREDEFINEDSHAPE, std::move(currentPredefined_));
    } else if (equalsIgnoreCase(name, VMetaDataShape::ELEMENT_NAME)) {
        endShapeLevel(VMetaDataKey::SHAPE, std::move(currentShape_));
    } else if (equalsIgnoreCase(name, VMetaDataShapeType::ELEMENT_NAME)) {
        endShapeLevel(VMetaDataKey::SHAPETYPE, std::move(currentShapeType_));
    } else if (equalsIgnoreCase(name, VElementBackground::ELEMENT_NAME)) {
        attachElement(VElementKey::BACKGROUND, std::move(background_));
    } else if (equalsIgnoreCase(name, VElementFill::ELEMENT_NAME)) {
        attachElement(VElementKey::FILL, std::move(fill_));
    } else if (equalsIgnoreCase(name, VElementFormulas::ELEMENT_NAME)) {
        attachElement(VElementKey::FORMULAS, std::move(formulas_));
    } else if (equalsIgnoreCase(name, VElementFormulas::FORMULA_NAME)) {
        endFormula();
    } else if (equalsIgnoreCase(name, VElementHandles::ELEMENT_NAME)) {
        attachElement(VElementKey::HANDLES, std::move(handles_));
    } else if (equalsIgnoreCase(name, VElementHandles::HANDLE_NAME)) {
        endHandle();
    } else if (equalsIgnoreCase(name, VElementImageData::ELEMENT_NAME)) {
        attachElement(VElementKey::IMAGEDATA, std::move(imageData_));
    } else if (equalsIgnoreCase(name, VElementShadow::ELEMENT_NAME)) {
        attachElement(VElementKey::SHADOW, std::move(shadow_));
    } else if (equalsIgnoreCase(name, VElementStroke::ELEMENT_NAME)) {
        attachElement(VElementKey::STROKE, std::move(stroke_));
    } else if (equalsIgnoreCase(name, VElementTextBox::ELEMENT_NAME)) {
        attachElement(VElementKey::TEXTBOX, std::move(textBox_));
    } else if (equalsIgnoreCase(name, VElementTextPath::ELEMENT_NAME)) {
        attachElement(VElementKey::TEXTPATH, std::move(textPath_));
    } else if (equalsIgnoreCase(name, VElementPath::ELEMENT_NAME)) {
        attachElement(VElementKey::PATH, std::move(path_));
    }
}

void VMLSaxParserHandler::endGroup() {
    // Ends are counted against the ignored groups first; groups_ is left alone until that count is
    // 0.
    if (ignoredGroups_ > 0) {
        --ignoredGroups_;
        clearShapeLevelSlots();
        return;
    }
    if (groups_.empty()) {  // an end without a start makes no entry
        clearShapeLevelSlots();
        return;
    }
    // The group leaves the stack before it is filed, or endShapeLevel() would take it for its own
    // parent. With an inner group in an outer one, the inner end files into the outer's children,
    // and the outer end then finds the stack empty and files into result_.
    std::unique_ptr<VMetaDataGroup> group = std::move(groups_.back());
    groups_.pop_back();
    endShapeLevel(VMetaDataKey::GROUP, std::move(group));
}

// Entries are added in the order of the end tags. A null object adds nothing, but the open slots
// are cleared all the same.
void VMLSaxParserHandler::endShapeLevel(std::string_view key,
                                        std::unique_ptr<VMetaDataBase> object) {
    if (object) {
        MetaDataInfoList* target = &result_;
        if (!groups_.empty()) {
            VMetaDataGroup& parent = *groups_.back();
            if (!parent.children) parent.children = std::make_unique<MetaDataInfoList>();
            target = parent.children.get();
        }
        auto entry = std::make_unique<VMetaDataInfo>();
        entry->key = key;
        entry->data = std::move(object);
        target->items.push_back(std::move(entry));
    }
    clearShapeLevelSlots();
}

// Moves a finished child into the open object's list, looking for a shape, then a shape type, then
// a predefined shape. Later children find elementList_ set and join the same list.
void VMLSaxParserHandler::attachElement(std::string_view key,
                                        std::unique_ptr<VElementBase> element) {
    if (element) {
        if (!elementList_) {
            // The first child of the open shape-level object makes its list (replacing any list
            // it held, together with formula and handle lists that lived in it).
            if (currentShape_) {
                if (currentShape_->elements) releasingShapeLevel(currentShape_.get());
                elementList_ = currentShape_->createElementList();
                elementListOwner_ = currentShape_.get();
            } else if (currentShapeType_) {
                if (currentShapeType_->elements) releasingShapeLevel(currentShapeType_.get());
                elementList_ = currentShapeType_->createElementList();
                elementListOwner_ = currentShapeType_.get();
            } else if (currentPredefined_) {
                // A predefined shape keeps its list one level down, in predefined, which may be
                // null.
                if (currentPredefined_->predefined && currentPredefined_->predefined->elements) {
                    releasingShapeLevel(currentPredefined_.get());
                }
                elementList_ = currentPredefined_->createElementList();
                // createElementList() may give null here; the owner then stays null too, and the
                // element is dropped below.
                elementListOwner_ = elementList_ ? currentPredefined_.get() : nullptr;
            }
        }
        if (elementList_) {
            auto entry = std::make_unique<VElementInfo>();
            entry->key = key;
            entry->element = std::move(element);
            elementList_->items.push_back(std::move(entry));
        } else {
            // Has to run before the element is freed, or formulaList_ or handleList_ could go on
            // pointing into it.
            releasingElement(element.get());  // no shape is open: dropped
            element.reset();
        }
    }
    // Empties the other child slots as well: a stroke that ends inside an open fill discards the
    // fill, whose own end then attaches nothing. An element attached above has already left its
    // slot, so pointers to its formula or handle list are kept.
    clearChildSlots();
}

void VMLSaxParserHandler::endFormula() {
    // The list is made when the first formula ends inside an open formulas element. With neither a
    // list nor such an element, the formula is discarded.
    if (!formulaList_ && formulas_) {
        formulaList_ = formulas_->createFormulaList();
        formulaListOwner_ = formulas_.get();
    }
    if (formulaList_ && currentFormula_) formulaList_->push_back(std::move(currentFormula_));
    currentFormula_.reset();
}

// Follows endFormula() step for step, with the handles' own list and owner.
void VMLSaxParserHandler::endHandle() {
    if (!handleList_ && handles_) {
        handleList_ = handles_->createHandleList();
        handleListOwner_ = handles_.get();
    }
    if (handleList_ && currentHandle_) handleList_->push_back(std::move(currentHandle_));
    currentHandle_.reset();
}

// To be called before a shape-level object or its element list is freed. The owner is compared as
// a bare address, so one parameter type serves shapes, shape types and predefined shapes. An
// object that does not own the current list changes nothing.
void VMLSaxParserHandler::releasingShapeLevel(const void* object) {
    if (!object || object != elementListOwner_) return;
    elementList_ = nullptr;
    elementListOwner_ = nullptr;
    // Formula and handle lists of elements already attached lived in that list.
    if (formulaListOwner_ && formulaListOwner_ != formulas_.get()) {
        formulaList_ = nullptr;
        formulaListOwner_ = nullptr;
    }
    // An owner still in its slot is not yet part of the list being freed, so its handle list stays
    // usable.
    if (handleListOwner_ && handleListOwner_ != handles_.get()) {
        handleList_ = nullptr;
        handleListOwner_ = nullptr;
    }
}

// Forgets the formula or handle list whose owner is about to be freed; for other elements the
// pointers stay as they are.
void VMLSaxParserHandler::releasingElement(const VElementBase* element) {
    if (!element) return;
    if (element == formulaListOwner_) {
        formulaList_ = nullptr;
        formulaListOwner_ = nullptr;
    }
    if (element == handleListOwner_) {
        handleList_ = nullptr;
        handleListOwner_ = nullptr;
    }
}

void VMLSaxParserHandler::clearChildSlots() {
    // These two calls come before the resets, while the slots still hold the addresses to compare
    // with the owners.
    releasingElement(formulas_.get());
    releasingElement(handles_.get());
    background_.reset();
    fill_.reset();
    formulas_.reset();
    handles_.reset();
    imageData_.reset();
    shadow_.reset();
    stroke_.reset();
    textBox_.reset();
    textPath_.reset();
    path_.reset();
    currentFormula_.reset();
    currentHandle_.reset();
}

void VMLSaxParserHandler::clearShapeLevelSlots() {
    // The borrowed pointers are nulled before the current objects are freed below. An object just
    // filed by endShapeLevel() lives on in its entry with its lists, and the next shape starts a
    // list of its own.
    clearChildSlots();
    elementList_ = nullptr;
    elementListOwner_ = nullptr;
    formulaList_ = nullptr;
    formulaListOwner_ = nullptr;
    handleList_ = nullptr;
    handleListOwner_ = nullptr;
    currentShape_.reset();
    currentShapeType_.reset();
    currentPredefined_.reset();
}

}  // namespace Vectorix
