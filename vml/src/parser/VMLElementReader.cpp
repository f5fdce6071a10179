// The readers of the child elements of a shape: background, fill, formulas and v:f, handles and
// v:h, imagedata, shadow, stroke, textbox, textpath and path.
#include "parser/VMLAttributeReader.h"
#include "parser/VMLSaxParserHandler.h"
#include "util/VUtilValue.h"

namespace Vectorix {

namespace {

using namespace VMLAttributeReader;

}  // namespace

// Every element reader starts the same way: a new element in its slot (freeing one still open),
// init, then "id".
#define VML_NEW_ELEMENT(Type, slot)  \
    releasingElement(slot.get());    \
    slot = std::make_unique<Type>(); \
    Type& e = *slot;                 \
    e.init();                        \
    e.id = attributes.getValue("id")

// Leaves the calling reader at the first value that fails and hands its status on through
// startElement(). The element stays in its slot, filled up to that point. The do-while makes the
// macro a single statement, so it can stand in an unbraced if.
#define VML_TRY(expr)                            \
    do {                                         \
        if (VStatus s_ = (expr); !s_) return s_; \
    } while (0)

// VML_NEW_ELEMENT declares e and needs the parameter to be named attributes, which holds for each
// reader that uses it.
VStatus VMLSaxParserHandler::readBackground(const XMLAttributes& attributes) {
    VML_NEW_ELEMENT(VElementBackground, background_);
    const VString filled = attributes.getValue("filled");
    // An empty value counts as filled; other text is parsed. The flags read through readBoolean()
    // get no such default here.
    e.filled = filled.empty() || VUtilValue::parseBoolean(filled);
    e.fillcolor = attributes.getValue("fillcolor");
    return VStatus();
}

// Fills the record in fill_, which waits there until the end tag hands it to attachElement().
// Colours, sizes and positions given as text are stored unparsed.
VStatus VMLSaxParserHandler::readFill(const XMLAttributes& attributes) {
    VML_NEW_ELEMENT(VElementFill, fill_);
    e.type = attributes.getValue("type");
    e.on = readBoolean(attributes, "on");
    e.color = attributes.getValue("color");
    // readNumber() turns an empty attribute into 0, so an empty opacity replaces whatever init()
    // set.
    VML_TRY(readNumber(attributes, "opacity", e.opacity));
    e.color2 = attributes.getValue("color2");
    VML_TRY(readNumber(attributes, "opacity2", e.opacity2));
    e.src = attributes.getValue("src");
    e.size = attributes.getValue("size");
    e.origin = attributes.getValue("origin");
    e.position = attributes.getValue("position");
    e.aspect = attributes.getValue("aspect");
    e.alignshape = attributes.getValue("alignshape");
    e.colors = attributes.getValue("colors");
    VML_TRY(readNumber(attributes, "angle", e.angle));
    VML_TRY(readNumber(attributes, "focus", e.focus));
    // Unlike the numbers, an empty point leaves the field as init() set it.
    VML_TRY(readPoint(attributes, "focussize", e.focussize));
    VML_TRY(readPoint(attributes, "focusposition", e.focusposition));
    e.method = attributes.getValue("method");
    return VStatus();
}

// Opens the container alone; its list is made by endFormula() when the first formula ends.
VStatus VMLSaxParserHandler::readFormulas(const XMLAttributes& attributes) {
    VML_NEW_ELEMENT(VElementFormulas, formulas_);
    (void)e;
    return VStatus();
}

// A formula is plain text, not an element record, so it waits in currentFormula_ until
// endFormula() moves it into the list. A second start before an end replaces the first text.
VStatus VMLSaxParserHandler::readFormula(const XMLAttributes& attributes) {
    currentFormula_ = std::make_unique<VString>(attributes.getValue("eqn"));
    return VStatus();
}

// Works as readFormulas() does, with endHandle() making the list.
VStatus VMLSaxParserHandler::readHandles(const XMLAttributes& attributes) {
    VML_NEW_ELEMENT(VElementHandles, handles_);
    (void)e;
    return VStatus();
}

// The handle starts with its default values and waits in currentHandle_ for endHandle().
VStatus VMLSaxParserHandler::readHandle(const XMLAttributes&) {
    currentHandle_ = std::make_unique<VHandle>();
    return VStatus();
}

VStatus VMLSaxParserHandler::readImageData(const XMLAttributes& attributes) {
    VML_NEW_ELEMENT(VElementImageData, imageData_);
    e.src = attributes.getValue("src");
    e.href = attributes.getValue("href");
    e.linktype = attributes.getValue("linktype");
    // A number that cannot be read ends the reader at its line, so the fields after it keep their
    // init() values.
    VML_TRY(readNumber(attributes, "cropleft", e.cropleft));
    VML_TRY(readNumber(attributes, "croptop", e.croptop));
    VML_TRY(readNumber(attributes, "cropbottom", e.cropbottom));
    e.embosscolor = attributes.getValue("embosscolor");
    VML_TRY(readNumber(attributes, "gain", e.gain));
    VML_TRY(readNumber(attributes, "blacklevel", e.blacklevel));
    VML_TRY(readNumber(attributes, "gamma", e.gamma));
    e.grayscale = readBoolean(attributes, "grayscale");
    e.bilevel = readBoolean(attributes, "bilevel");
    return VStatus();
}

VStatus VMLSaxParserHandler::readShadow(const XMLAttributes& attributes) {
    VML_NEW_ELEMENT(VElementShadow, shadow_);
    e.on = readBoolean(attributes, "on");
    e.type = attributes.getValue("type");
    e.obscured = readBoolean(attributes, "obscured");
    e.color = attributes.getValue("color");
    VML_TRY(readNumber(attributes, "opacity", e.opacity));
    // An empty offset keeps the init() value, while an empty opacity on the line above becomes 0.
    VML_TRY(readPoint(attributes, "offset", e.offset));
    e.color2 = attributes.getValue("color2");
    VML_TRY(readNumber(attributes, "opacity2", e.opacity2));
    VML_TRY(readPoint(attributes, "offset2", e.offset2));
    VML_TRY(readPoint(attributes, "origin", e.origin));
    e.matrix = attributes.getValue("matrix");
    return VStatus();
}

// Weight, opacity and miter limit are the values that can make this reader fail; the rest is
// stored as text, flags or arrow kinds.
VStatus VMLSaxParserHandler::readStroke(const XMLAttributes& attributes) {
    VML_NEW_ELEMENT(VElementStroke, stroke_);
    e.on = readBoolean(attributes, "on");
    VML_TRY(readNumber(attributes, "weight", e.weight));
    e.color = attributes.getValue("color");
    VML_TRY(readNumber(attributes, "opacity", e.opacity));
    e.linestyle = attributes.getValue("linestyle");
    VML_TRY(readNumber(attributes, "miterlimit", e.miterlimit));
    e.joinstyle = attributes.getValue("joinstyle");
    e.endcap = attributes.getValue("endcap");
    e.dashstyle = attributes.getValue("dashstyle");
    e.filltype = attributes.getValue("filltype");
    e.color2 = attributes.getValue("color2");
    e.src = attributes.getValue("src");
    e.imagesize = attributes.getValue("imagesize");
    e.imagealignshape = readBoolean(attributes, "imagealignshape");
    // The arrow kind is parsed at once, while its width and length stay text. parseArrow() hands
    // back a value and not a status, so an odd arrow name does not stop the reader.
    e.startarrow = VUtilValue::parseArrow(attributes.getValue("startarrow"));
    e.startarrowwidth = attributes.getValue("startarrowwidth");
    e.startarrowlength = attributes.getValue("startarrowlength");
    e.endarrow = VUtilValue::parseArrow(attributes.getValue("endarrow"));
    e.endarrowwidth = attributes.getValue("endarrowwidth");
    e.endarrowlength = attributes.getValue("endarrowlength");
    return VStatus();
}

VStatus VMLSaxParserHandler::readTextBox(const XMLAttributes& attributes) {
    VML_NEW_ELEMENT(VElementTextBox, textBox_);
    // The style parser writes straight into the record, and its status is the reader's own result,
    // so a style that cannot be read fails the element.
    return VUtilValue::parseTextBoxStyle(e.style, attributes.getValue("style"));
}

VStatus VMLSaxParserHandler::readTextPath(const XMLAttributes& attributes) {
    VML_NEW_ELEMENT(VElementTextPath, textPath_);
    e.on = readBoolean(attributes, "on");
    // The style is read before the flags below, so a failing style leaves them and the text at
    // their init() values.
    VML_TRY(VUtilValue::parseTextPathStyle(e.style, attributes.getValue("style")));
    e.fitshape = readBoolean(attributes, "fitshape");
    e.fitpath = readBoolean(attributes, "fitpath");
    e.trim = readBoolean(attributes, "trim");
    e.xscale = readBoolean(attributes, "xscale");
    e.string = attributes.getValue("text");
    return VStatus();
}

VStatus VMLSaxParserHandler::readPath(const XMLAttributes& attributes) {
    VML_NEW_ELEMENT(VElementPath, path_);
    // The path text goes through setPath(), which can refuse it, where the other texts are plain
    // assignments. It runs first, so a refused path leaves limo and the flags as init() set them.
    VML_TRY(e.setPath(attributes.getValue("v")));
    VML_TRY(readPoint(attributes, "limo", e.limo));
    e.fillok = readBoolean(attributes, "fillok");
    e.strokeok = readBoolean(attributes, "strokeok");
    e.arrowok = readBoolean(attributes, "arrowok");
    e.gradientshapeok = readBoolean(attributes, "gradientshapeok");
    e.textpathok = readBoolean(attributes, "textpathok");
    e.textboxrect = attributes.getValue("textboxrect");
    return VStatus();
}

#undef VML_NEW_ELEMENT
#undef VML_TRY

}  // namespace Vectorix
