/*
 * Feeds VML markup to VMLParser and checks the tree it builds, from the top-level entries down to
 * single attributes of child elements. Parsed runs the parser in its constructor and then gives
 * typed access to the entries; Keys turns a list into its entry names, and Element picks one child
 * by index and class. Texts that must be refused go to VMLParser directly, because Parsed reports
 * a failed parse as a test failure. The later tests cover nesting, malformed markup and the size
 * limit, with ExpectComplete walking the resulting trees.
 */
#include "parser/VMLParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vector/element/VElementBackground.h"
#include "vector/element/VElementFill.h"
#include "vector/element/VElementFormulas.h"
#include "vector/element/VElementHandles.h"
#include "vector/element/VElementImageData.h"
#include "vector/element/VElementPath.h"
#include "vector/element/VElementShadow.h"
#include "vector/element/VElementStroke.h"
#include "vector/element/VElementTextBox.h"
#include "vector/element/VElementTextPath.h"
#include "vector/metadata/VMetaDataGroup.h"
#include "vector/metadata/VMetaDataPredefinedShape.h"
#include "vector/metadata/VMetaDataShape.h"
#include "vector/metadata/VMetaDataShapeType.h"
#include "vector/predefined/VPredefinedShapes.h"

namespace {

using namespace Vectorix;

// Parses a text that must read.
struct Parsed {
    // EXPECT_TRUE records a failed parse without stopping, so the checks that follow still run on
    // the list the parser has left.
    explicit Parsed(std::string text) : parser(std::move(text)) {
        const VStatus s = parser.parse();
        EXPECT_TRUE(s.ok()) << s.message();
    }
    // Relies on the parser having a result list even when the text yields nothing; the empty and
    // plain-text cases in NamesAndAttributes pass through here.
    const MetaDataInfoList& list() const { return *parser.getResult(); }
    size_t size() const { return list().items.size(); }
    // An index past the end throws std::out_of_range, which ends the running test instead of
    // reading beyond the list.
    const VMetaDataInfo& at(size_t i) const { return *list().items.at(i); }
    template <class T>
    const T& object(size_t i) const {
        // The ASSERT macros need a function that returns void, so a wrong class is reported by
        // throwing, with the index in the message. The cast also works as a check in the tests:
        // asking for VMetaDataShape proves the kind of the entry.
        const auto* t = dynamic_cast<const T*>(at(i).data.get());
        if (!t) throw std::runtime_error("entry " + std::to_string(i) + " has another kind");
        return *t;
    }
    VMLParser parser;
};

std::vector<std::string> Keys(const MetaDataInfoList& list) {
    std::vector<std::string> out;
    for (const auto& e : list.items) out.push_back(e->key);
    return out;
}

// A null list gives the same empty result as a list without items. Tests for which the difference
// matters compare the pointer with nullptr, as ProgramShapeFile does for elements.
std::vector<std::string> Keys(const ElementInfoList* list) {
    std::vector<std::string> out;
    if (list) {
        for (const auto& e : list->items) out.push_back(e->key);
    }
    return out;
}

template <class T>
const T* Element(const ElementInfoList* list, size_t i) {
    // Null stands for three cases: no list, an index past its end, or an element of another class.
    // A caller that dereferences the result at once must know both the position and the class.
    if (!list || i >= list->items.size()) return nullptr;
    return dynamic_cast<const T*>(list->items[i]->element.get());
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened gives an empty string and no error here; the failure shows up
    // later, when the parsed keys are compared. Binary mode keeps the line breaks as they are
    // stored.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using Strings = std::vector<std::string>;

TEST(VMLParser, ProgramShapeFile) {
    // The directory macro must expand to a string literal, since it is joined to the file name at
    // compile time.
    Parsed p(ReadFile(KAVEL_TEST_DATA_DIR "/program_shape.html"));
    ASSERT_EQ(Keys(p.list()), (Strings{"shapetype", "shape"}));
    const auto& type = p.object<VMetaDataShapeType>(0);
    EXPECT_EQ(type.coreAttributes->id, "_x0000_t5");
    EXPECT_EQ(type.adjustValues, std::vector<float>{10800});
    EXPECT_TRUE(type.closed);
    ASSERT_NE(type.commands, nullptr);
    EXPECT_EQ(Keys(type.elements.get()), (Strings{"stroke", "formulas", "path"}));
    EXPECT_EQ(Element<VElementStroke>(type.elements.get(), 0)->joinstyle, "miter");
    const auto* formulas = Element<VElementFormulas>(type.elements.get(), 1);
    ASSERT_NE(formulas, nullptr);
    ASSERT_NE(formulas->formulas, nullptr);
    // The list holds pointers, so the texts are copied out for one comparison. Their order
    // matters: @1 in the third equation refers to the second entry, as indexes count from 0.
    Strings equations;
    for (const auto& f : *formulas->formulas) equations.push_back(*f);
    EXPECT_EQ(equations, (Strings{"val #0", "prod #0 1 2", "sum @1 10800 0"}));
    const auto* path = Element<VElementPath>(type.elements.get(), 2);
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->gradientshapeok);
    EXPECT_EQ(path->textboxrect, "0,10800,10800,18000");

    const auto& shape = p.object<VMetaDataShape>(1);
    // The same text as the id of the shapetype in entry 0, which is how the shape refers to it.
    // The shape has no path or child elements of its own, hence the two null checks at the end.
    EXPECT_EQ(shape.type, "_x0000_t5");
    EXPECT_EQ(shape.coreAttributes->style.width, 100);
    // Floats of this size lie 16 apart, so the literal itself holds 251624960 and the comparison
    // is made with that rounded number.
    EXPECT_EQ(shape.coreAttributes->style.zIndex, 251624962.0f);
    EXPECT_EQ(shape.shapeAttributes->fillcolor, "#FF0000");
    EXPECT_EQ(shape.shapeAttributes->strokecolor, "#0000FF");
    EXPECT_EQ(shape.shapeAttributes->strokeweight, 2);
    EXPECT_TRUE(shape.shapeAttributes->stroked);
    EXPECT_TRUE(shape.shapeAttributes->filled);
    EXPECT_EQ(shape.commands, nullptr);
    EXPECT_EQ(shape.elements, nullptr);
}

TEST(VMLParser, NamesAndAttributes) {
    struct Case {
        const char* text;
        Strings keys;
    };
    // Tag names are matched without regard to case and give a lower-case key. rect, oval and
    // roundrect share the key predefinedshape; what tells them apart is the kind of the entry. An
    // entry appears once its tag is ended, either by an end tag or by a closing slash, and a tag
    // inside a markup comment gives none.
    const Case cases[] = {
        {"<V:SHAPE></V:SHAPE>", {"shape"}},
        {"<v:shape\nid=\"a\"></v:shape>", {}},  // the line break belongs to the name
        {"<?xml version=\"1.0\"?><!DOCTYPE html><!-- <v:rect> --><html><head><style>p{}</style>"
         "</head><body></body></html>",
         {}},
        {"", {}},
        {"just text", {}},
        {"<v:rect/><v:oval></v:oval>", {"predefinedshape", "predefinedshape"}},
        {"<v:shapetype></v:shapetype><v:shape></v:shape><v:roundrect></v:roundrect>",
         {"shapetype", "shape", "predefinedshape"}},
        {"<v:rect >", {}},  // never ended
    };
    for (const Case& c : cases) {
        Parsed p(c.text);
        EXPECT_EQ(Keys(p.list()), c.keys) << c.text;
    }

    // joinStyle is found as joinstyle; the first of two equal attributes wins.
    Parsed p("<v:shape id=\"one\" ID=\"two\"><v:stroke joinStyle=\"round\"></v:stroke></v:shape>");
    const auto& shape = p.object<VMetaDataShape>(0);
    EXPECT_EQ(shape.coreAttributes->id, "one");
    EXPECT_EQ(Element<VElementStroke>(shape.elements.get(), 0)->joinstyle, "round");
}

TEST(VMLParser, StrayChildrenAreDropped) {
    Parsed p(
        "<v:fill color=\"red\"></v:fill><v:f eqn=\"val 1\"></v:f><v:h></v:h>"
        "<v:shape><v:f eqn=\"val 2\"></v:f><v:fill></v:fill></v:shape>");
    // fill, f and h outside a shape leave no entry. Inside the shape, v:f has no open formulas
    // element to join, so fill is the one child left.
    ASSERT_EQ(p.size(), 1u);
    const auto& shape = p.object<VMetaDataShape>(0);
    EXPECT_EQ(Keys(shape.elements.get()), (Strings{"fill"}));
}

TEST(VMLParser, ShapeAttributes) {
    struct Case {
        const char* attributes;
        bool stroked;
        bool filled;
    };
    // Both flags start as true. The names stroke and fill are not the ones read for them, so the
    // defaults stay, and an empty value keeps the default as well. The value is compared with its
    // case: t gives true, but True gives false.
    const Case cases[] = {
        {"", true, true},
        {"stroke=\"f\" fill=\"f\"", true, true},
        {"stroked=\"f\"", false, true},
        {"stroked=\"True\"", false, true},
        {"stroked=\"t\" filled=\"f\"", true, false},
        {"stroked=\"\"", true, true},
    };
    for (const Case& c : cases) {
        Parsed p(std::string("<v:shape ") + c.attributes + "></v:shape>");
        const auto& shape = p.object<VMetaDataShape>(0);
        EXPECT_EQ(shape.shapeAttributes->stroked, c.stroked) << c.attributes;
        EXPECT_EQ(shape.shapeAttributes->filled, c.filled) << c.attributes;
    }

    Parsed p(
        "<v:shapetype id=\"t\" class=\"c\" title=\"ti\" href=\"h\" alt=\"a\" wrapcoords=\"w\" "
        "type=\"#x\" coordsize=\"1000,500\" coordorigin=\"-10 -20\" opacity=\"50%\" "
        "chromakey=\"k\" print=\"f\" adj=\"5400,,10800\" path=\"m,l10,10\"></v:shapetype>"
        "<v:shape type=\"#x\" adj=\"0.5\"></v:shape><v:shape type=\"y\"></v:shape>"
        "<v:shape></v:shape>");
    // Values lose their decoration on the way in: 50% reads as 50 and type #x as x. In adj, the
    // empty middle part becomes 0, and 0.5 is rounded to 1. The path has no x command, so closed
    // stays false.
    const auto& type = p.object<VMetaDataShapeType>(0);
    const VAttributeCore& core = *type.coreAttributes;
    EXPECT_EQ((Strings{core.id, core.class_, core.title, core.href, core.alt, core.wrapcoords}),
              (Strings{"t", "c", "ti", "h", "a", "w"}));
    EXPECT_EQ(core.coordsize, (VPointF{1000, 500}));
    EXPECT_EQ(core.coordorigin, (VPointF{-10, -20}));
    EXPECT_EQ(type.shapeAttributes->opacity, 50);
    EXPECT_EQ(type.shapeAttributes->chromakey, "k");
    EXPECT_EQ(type.shapeAttributes->print, "f");
    EXPECT_EQ(type.adjustValues, (std::vector<float>{5400, 0, 10800}));
    EXPECT_FALSE(type.closed);
    EXPECT_EQ(p.object<VMetaDataShape>(1).type, "x");
    EXPECT_EQ(p.object<VMetaDataShape>(1).adjustValues, std::vector<float>{1});
    EXPECT_EQ(p.object<VMetaDataShape>(2).type, "y");
    EXPECT_EQ(p.object<VMetaDataShape>(3).type, "");
    // A shape without attributes still gets its attribute objects, here with the default
    // coordinate size.
    EXPECT_EQ(p.object<VMetaDataShape>(3).coreAttributes->coordsize, (VPointF{21600, 21600}));
}

TEST(VMLParser, PredefinedShapes) {
    Parsed p(
        "<v:arc startangle=\"-90\" endangle=\"90\"></v:arc><v:arc></v:arc>"
        "<v:curve from=\"1,2\" control1=\"3,4\" control2=\"5,6\" to=\"7,8\"></v:curve>"
        "<v:line from=\"10,10\"></v:line>"
        "<v:polyline points=\"0,0,100,100,200,0\"></v:polyline>"
        "<v:polyline points=\"0,0 100,100\"></v:polyline>"
        "<v:polyline points=\"0 0 100 100\"></v:polyline>"
        "<v:polyline points=\"0,,5,5\"></v:polyline>"
        "<v:roundrect></v:roundrect><v:roundrect arcsize=\"10923f\"></v:roundrect>"
        "<v:roundrect arcsize=\"50%\"></v:roundrect>"
        "<v:image><v:imagedata src=\"a.png\"></v:imagedata></v:image>");
    // The pointer is borrowed: p owns the shapes and must outlive each use of it. The lambdas
    // below build on this one and cast to the class expected at that index.
    auto predefined = [&](size_t i) {
        return p.object<VMetaDataPredefinedShape>(i).predefined.get();
    };
    ASSERT_EQ(p.size(), 12u);
    EXPECT_EQ(p.object<VMetaDataPredefinedShape>(0).kind, "arc");
    const auto* arc = dynamic_cast<const VPredefinedArc*>(predefined(0));
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->startAngle, -90);
    EXPECT_EQ(arc->endAngle, 90);
    // An arc without angles starts at 0.
    EXPECT_EQ(dynamic_cast<const VPredefinedArc*>(predefined(1))->startAngle, 0);
    const auto* curve = dynamic_cast<const VPredefinedCurve*>(predefined(2));
    EXPECT_EQ((std::vector<VPointF>{curve->from, curve->control1, curve->control2, curve->to}),
              (std::vector<VPointF>{{1, 2}, {3, 4}, {5, 6}, {7, 8}}));
    const auto* line = dynamic_cast<const VPredefinedLine*>(predefined(3));
    EXPECT_EQ(line->from, (VPointF{10, 10}));
    // The line has no to attribute, so that end falls back to the origin.
    EXPECT_EQ(line->to, (VPointF{0, 0}));
    auto points = [&](size_t i) {
        return dynamic_cast<const VPredefinedPolyLine*>(predefined(i))->getPoints();
    };
    // Points may be separated by commas alone or by spaces alone. Mixing the two, as in "0,0
    // 100,100", yields no points at all. An empty part counts as 0, so "0,,5,5" reads as 0,0 and
    // 5,5.
    EXPECT_EQ(points(4), (std::vector<VPointF>{{0, 0}, {100, 100}, {200, 0}}));
    EXPECT_TRUE(points(5).empty());
    EXPECT_EQ(points(6), (std::vector<VPointF>{{0, 0}, {100, 100}}));
    EXPECT_EQ(points(7), (std::vector<VPointF>{{0, 0}, {5, 5}}));
    auto round = [&](size_t i) { return dynamic_cast<const VPredefinedRoundRect*>(predefined(i)); };
    // The number and its unit are stored apart and the number is not scaled: 10923f keeps 10923
    // with 'f', and 50% keeps 50 with '%'. Without the attribute the size is 0.2 and the unit is
    // 0, so code that uses arcSize has to look at arcSizeUnit first.
    EXPECT_EQ(round(8)->arcSize, 0.2f);
    EXPECT_EQ(round(8)->arcSizeUnit, 0);
    EXPECT_EQ(round(9)->arcSize, 10923);
    EXPECT_EQ(round(9)->arcSizeUnit, 'f');
    EXPECT_EQ(round(10)->arcSize, 50);
    EXPECT_EQ(round(10)->arcSizeUnit, '%');
    const auto* image = predefined(11);
    // The children of a predefined shape are kept on the predefined object, so the imagedata
    // element is looked up there.
    EXPECT_EQ(Keys(image->elements.get()), (Strings{"imagedata"}));
    EXPECT_TRUE(p.object<VMetaDataPredefinedShape>(11).predefined->shapeAttributes->filled);
}

TEST(VMLParser, ChildElementAttributes) {
    // Within one element the text attributes carry different values, so a value stored in the
    // wrong field shows up in the comparisons below.
    Parsed p(
        "<v:shape>"
        "<v:background id=\"b\" fill=\"f\" fillcolor=\"red\"></v:background>"
        "<v:fill id=\"f1\" type=\"gradient\" on=\"t\" color=\"#111\" opacity=\"0.5\" "
        "color2=\"#222\" opacity2=\"30%\" src=\"s\" size=\"sz\" origin=\"o\" position=\"p\" "
        "aspect=\"a\" alignshape=\"al\" colors=\"c\" angle=\"45\" focus=\"50%\" "
        "focussize=\"1,2\" focusposition=\"3,4\" method=\"linear\"></v:fill>"
        "<v:stroke id=\"s1\" on=\"true\" weight=\"3pt\" color=\"blue\" opacity=\"40\" "
        "linestyle=\"thin\" miterlimit=\"8\" joinstyle=\"bevel\" endcap=\"round\" "
        "dashstyle=\"dash\" filltype=\"solid\" color2=\"c2\" src=\"src\" imagesize=\"is\" "
        "imagealignshape=\"t\" startarrow=\"none\" startarrowwidth=\"wide\" "
        "startarrowlength=\"long\" endarrow=\"Block\" endarrowwidth=\"narrow\" "
        "endarrowlength=\"short\"></v:stroke>"
        "<v:shadow id=\"sh\" on=\"t\" type=\"single\" obscured=\"t\" color=\"gray\" "
        "opacity=\"20\" offset=\"2pt,3pt\" color2=\"c\" opacity2=\"5\" offset2=\"4,5\" "
        "origin=\"6,7\" matrix=\"1,0,0,1\"></v:shadow>"
        "<v:imagedata id=\"i\" src=\"a\" href=\"h\" linktype=\"l\" cropleft=\"1\" croptop=\"2\" "
        "cropbottom=\"3\" embosscolor=\"e\" gain=\"4\" blacklevel=\"5\" gamma=\"6\" "
        "grayscale=\"t\" bilevel=\"t\"></v:imagedata>"
        "<v:textbox id=\"tb\" style=\"v-text-anchor:middle\"></v:textbox>"
        "<v:textpath id=\"tp\" on=\"t\" style=\"font-family:Arial\" fitshape=\"t\" fitpath=\"t\" "
        "trim=\"t\" xscale=\"t\" text=\"Hello\"></v:textpath>"
        "<v:path id=\"p\" v=\"m0,0l5,5x\" limo=\"10,20\" fillok=\"t\" strokeok=\"t\" "
        "arrowok=\"t\" gradientshapeok=\"t\" textpathok=\"t\" textboxrect=\"r\"></v:path>"
        "<v:handles id=\"hs\"><v:h position=\"1,2\"></v:h></v:handles>"
        "</v:shape>");
    const ElementInfoList* list = p.object<VMetaDataShape>(0).elements.get();
    // Children are kept in document order. The indexes 0 to 8 used below, and the unchecked
    // dereferences that go with them, rest on this assertion, so it must stop the test when it
    // fails.
    ASSERT_EQ(Keys(list), (Strings{"background", "fill", "stroke", "shadow", "imagedata", "textbox",
                                   "textpath", "path", "handles"}));
    const auto& bg = *Element<VElementBackground>(list, 0);
    EXPECT_EQ(bg.id, "b");
    EXPECT_TRUE(bg.filled);
    EXPECT_EQ(bg.fillcolor, "red");

    const auto& fill = *Element<VElementFill>(list, 1);
    EXPECT_EQ(
        (Strings{fill.id, fill.type, fill.color, fill.color2, fill.src, fill.size, fill.origin,
                 fill.position, fill.aspect, fill.alignshape, fill.colors, fill.method}),
        (Strings{"f1", "gradient", "#111", "#222", "s", "sz", "o", "p", "a", "al", "c", "linear"}));
    EXPECT_TRUE(fill.on);
    // opacity 0.5 is rounded to 1, just as adjust values are, and the percent signs of 30% and 50%
    // are dropped without scaling the numbers.
    EXPECT_EQ((std::vector<float>{fill.opacity, fill.opacity2, fill.angle, fill.focus}),
              (std::vector<float>{1, 30, 45, 50}));
    EXPECT_EQ(fill.focussize, (VPointF{1, 2}));
    EXPECT_EQ(fill.focusposition, (VPointF{3, 4}));

    const auto& st = *Element<VElementStroke>(list, 2);
    EXPECT_EQ((Strings{st.id, st.color, st.linestyle, st.joinstyle, st.endcap, st.dashstyle,
                       st.filltype, st.color2, st.src, st.imagesize, st.startarrowwidth,
                       st.startarrowlength, st.endarrowwidth, st.endarrowlength}),
              (Strings{"s1", "blue", "thin", "bevel", "round", "dash", "solid", "c2", "src", "is",
                       "wide", "long", "narrow", "short"}));
    EXPECT_TRUE(st.on);
    EXPECT_TRUE(st.imagealignshape);
    // The arrow attributes are reduced to flags: none gives false, while Block gives true. The
    // widths and lengths of the arrows are kept as text.
    EXPECT_FALSE(st.startarrow);
    EXPECT_TRUE(st.endarrow);
    // The unit of 3pt is dropped and the number stays 3.
    EXPECT_EQ((std::vector<float>{st.weight, st.opacity, st.miterlimit}),
              (std::vector<float>{3, 40, 8}));

    const auto& sh = *Element<VElementShadow>(list, 3);
    EXPECT_EQ((Strings{sh.id, sh.type, sh.color, sh.color2, sh.matrix}),
              (Strings{"sh", "single", "gray", "c", "1,0,0,1"}));
    EXPECT_TRUE(sh.on);
    EXPECT_TRUE(sh.obscured);
    EXPECT_EQ(sh.opacity, 20);
    EXPECT_EQ(sh.opacity2, 5);
    // Units are dropped in pairs of numbers too: 2pt,3pt reads as 2 and 3.
    EXPECT_EQ((std::vector<VPointF>{sh.offset, sh.offset2, sh.origin}),
              (std::vector<VPointF>{{2, 3}, {4, 5}, {6, 7}}));

    const auto& im = *Element<VElementImageData>(list, 4);
    EXPECT_EQ((Strings{im.id, im.src, im.href, im.linktype, im.embosscolor}),
              (Strings{"i", "a", "h", "l", "e"}));
    EXPECT_EQ((std::vector<float>{im.cropleft, im.croptop, im.cropbottom, im.gain, im.blacklevel,
                                  im.gamma}),
              (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(im.grayscale);
    EXPECT_TRUE(im.bilevel);

    const auto& tb = *Element<VElementTextBox>(list, 5);
    EXPECT_EQ(tb.id, "tb");
    // The style attribute is split into its properties, so v-text-anchor can be read as a field of
    // its own.
    EXPECT_EQ(tb.style.vTextAnchor, "middle");

    const auto& tp = *Element<VElementTextPath>(list, 6);
    EXPECT_EQ(tp.id, "tp");
    EXPECT_TRUE(tp.on && tp.fitshape && tp.fitpath && tp.trim && tp.xscale);
    EXPECT_EQ(tp.style.fontFamily, "Arial");
    // The attribute named text ends up in the field string.
    EXPECT_EQ(tp.string, "Hello");

    const auto& path = *Element<VElementPath>(list, 7);
    EXPECT_EQ(path.id, "p");
    ASSERT_NE(path.commands, nullptr);
    // m0,0l5,5x makes three commands: a move, a line and a close. The x is also what sets closed
    // below.
    EXPECT_EQ(path.commands->items.size(), 3u);
    EXPECT_TRUE(path.closed);
    EXPECT_EQ(path.limo, (VPointF{10, 20}));
    EXPECT_TRUE(path.fillok && path.strokeok && path.arrowok && path.gradientshapeok &&
                path.textpathok);
    EXPECT_EQ(path.textboxrect, "r");

    const auto& handles = *Element<VElementHandles>(list, 8);
    EXPECT_EQ(handles.id, "hs");
    ASSERT_NE(handles.handles, nullptr);
    // The v:h tag still adds a handle to the list, although its position is not taken over.
    ASSERT_EQ(handles.handles->size(), 1u);
    EXPECT_EQ((*handles.handles)[0]->position, "");  // v:h reads nothing
}

TEST(VMLParser, FormulaItemsOfASecondFormulasJoinTheFirstList) {
    Parsed p(
        "<v:shapetype><v:formulas><v:f eqn=\"val 1\"></v:f></v:formulas>"
        "<v:formulas><v:f eqn=\"val 2\"/></v:formulas></v:shapetype>");
    const auto* list = p.object<VMetaDataShapeType>(0).elements.get();
    ASSERT_EQ(Keys(list), (Strings{"formulas", "formulas"}));
    const auto* first = Element<VElementFormulas>(list, 0);
    ASSERT_NE(first->formulas, nullptr);
    // Both v:f items are in the first element. The second formulas element exists but never gets a
    // list, so its pointer is null and not an empty list; code that walks the elements has to
    // allow for that.
    EXPECT_EQ(first->formulas->size(), 2u);
    EXPECT_EQ(Element<VElementFormulas>(list, 1)->formulas, nullptr);
}

TEST(VMLParser, GroupsKeepTheirChildren) {
    Parsed p(
        "<v:group id=\"g\"><v:shape id=\"a\"></v:shape><v:group id=\"inner\"><v:rect></v:rect>"
        "</v:group><v:shape id=\"b\"></v:shape></v:group><v:shape id=\"c\"></v:shape>");
    // Only what follows the end tag of the outer group is top level. The end of the inner group
    // leads back to the outer one, so shape b becomes its third child and does not land in the
    // inner group.
    ASSERT_EQ(Keys(p.list()), (Strings{"group", "shape"}));
    const auto& group = p.object<VMetaDataGroup>(0);
    EXPECT_EQ(group.coreAttributes->id, "g");
    ASSERT_NE(group.children, nullptr);
    EXPECT_EQ(Keys(*group.children), (Strings{"shape", "group", "shape"}));
    const auto* inner = dynamic_cast<const VMetaDataGroup*>(group.children->items[1]->data.get());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(Keys(*inner->children), (Strings{"predefinedshape"}));
}

TEST(VMLParser, UnreadableNumberEndsTheParse) {
    // The unreadable number sits in a style, an adjust list, a child element, a path and a points
    // list in turn, so an error from each of these has to travel up to parse().
    for (const char* text :
         {"<v:shape style=\"flip:x\"></v:shape>", "<v:shape adj=\"a,b\"></v:shape>",
          "<v:shape><v:fill opacity=\"half\"></v:fill></v:shape>",
          "<v:shape path=\"m0,0lq,1\"></v:shape>", "<v:polyline points=\"a,b\"></v:polyline>"}) {
        // The rect before each bad text can be read on its own. The empty list after the failure
        // therefore shows that entries read earlier are discarded too.
        VMLParser parser(std::string("<v:rect></v:rect>") + text);
        const VStatus s = parser.parse();
        EXPECT_FALSE(s.ok()) << text;
        EXPECT_NE(s.message().find("Unable to format ["), std::string::npos) << text;
        ASSERT_NE(parser.getResult(), nullptr);
        EXPECT_TRUE(parser.getResult()->items.empty()) << text;
    }
}

// Every entry in a tree holds its object.
void ExpectComplete(const MetaDataInfoList& list, int depth = 0) {
    // The bound stops a runaway recursion and also sets a rule: a returned tree is expected to be
    // less than 64 lists deep, even for the text in Robustness that opens 100 groups. A failing
    // ASSERT returns from the current call only, so the callers go on with their next entry.
    ASSERT_LT(depth, 64);
    for (const auto& e : list.items) {
        ASSERT_NE(e->data, nullptr) << e->key;
        // A group without children and a shape without elements are valid, so null is tested for
        // those pointers. An entry or child that does exist must have its object.
        if (const auto* g = dynamic_cast<const VMetaDataGroup*>(e->data.get()); g && g->children) {
            ExpectComplete(*g->children, depth + 1);
        }
        if (const auto* s = dynamic_cast<const VMetaDataShapeCommon*>(e->data.get());
            s && s->elements) {
            for (const auto& c : s->elements->items) ASSERT_NE(c->element, nullptr);
        }
    }
}

TEST(VMLParser, Robustness) {
    // Builds one shape tag with the attributes a0="0" to a299="299".
    const std::string many = [] {
        std::string s = "<v:shape";
        for (int i = 0; i < 300; ++i)
            s += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        return s + "></v:shape>";
    }();
    std::string nested;
    for (int i = 0; i < 100; ++i) nested += "<v:group>";
    nested += "<v:shape></v:shape>";
    for (int i = 0; i < 100; ++i) nested += "</v:group>";
    struct Case {
        std::string name;
        std::string text;
        // Counts top-level entries only, so the 100 nested groups count as 1.
        size_t entries;
    };
    // Several counts are lower than the number of shapes in the text. The texts with 300
    // attributes and with the 100 KiB tag hold two shapes each but give one entry, and the parse
    // still succeeds. A stray < hides the rect behind it, and groups that are never closed take
    // their shape with them. Unmatched end tags are ignored. The last cases restart a shape or its
    // formulas while one is open and then add more children, so the list being filled changes
    // midway.
    const Case cases[] = {
        {"text between tags", "<v:shape>" + std::string(2000, 'x') + "</v:shape>", 1},
        {"< without >", "<v:rect></v:rect><v:shape id=\"" + std::string(3000, 'y'), 1},
        {"stray <", "a < b <v:rect></v:rect>", 0},
        {"300 attributes", many + "<v:oval></v:oval>", 1},
        {"100 KiB tag", "<v:shape id=\"" + std::string(100 << 10, 'z') + "\"></v:shape><v:rect/>",
         1},
        {"nested groups", nested, 1},
        {"unclosed groups", "<v:group><v:group><v:shape></v:shape>", 0},
        {"stray ends", "</v:group></v:shape></v:rect></v:fill></v:f></v:shapetype><v:shape/>", 1},
        {"second start", "<v:shape id=\"1\"><v:shape id=\"2\"></v:shape>", 1},
        {"reopened formulas",
         "<v:shape><v:formulas><v:f eqn=\"a\"></v:f><v:formulas><v:f eqn=\"b\"></v:f>"
         "</v:formulas></v:shape>",
         1},
        {"replaced owner of the list",
         "<v:shape><v:formulas><v:f eqn=\"a\"/></v:formulas><v:shape><v:f eqn=\"b\"/>"
         "<v:fill></v:fill></v:shape>",
         1},
        {"child slots cleared",
         "<v:shape><v:formulas><v:f eqn=\"a\"/><v:stroke/><v:f eqn=\"b\"/></v:formulas>"
         "</v:shape>",
         1},
    };
    for (const Case& c : cases) {
        // Parsed expects an ok status, so none of these texts may end in an error, whatever number
        // of entries it yields.
        Parsed p(c.text);
        EXPECT_EQ(p.size(), c.entries) << c.name;
        ExpectComplete(p.list());
    }
}

TEST(VMLParser, TextOverTheLimitIsRefused) {
    // The text has 9 + 1048576 characters. A complete rect stands at its front, so the empty list
    // shows that nothing is kept from a refused text.
    VMLParser parser("<v:rect/>" + std::string((1 << 20), ' '));
    EXPECT_FALSE(parser.parse().ok());
    EXPECT_TRUE(parser.getResult()->items.empty());
}

}  // namespace
