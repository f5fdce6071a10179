/*
 * Turns attribute texts into numbers, colours, pairs, flags and style records. A style text is cut
 * into declarations, each name is looked up in a compile-time field table, and the matching entry
 * says which record member receives the value and how it is converted. Those conversions use the
 * same parseUnitValue and parseBoolean that callers can use for single values. Number errors
 * travel up as VStatus, and no state is kept between calls.
 */
#include "util/VUtilValue.h"

#include <array>
#include <functional>
#include <string_view>

#include "util/VStringTokenizer.h"
#include "util/VUtilString.h"

namespace Vectorix::VUtilValue {

namespace {

using VUtilString::endsWith;
using VUtilString::equalsIgnoreCase;

// Unit suffixes in the order they are tested; the first that ends the text is removed.
constexpr std::array<std::string_view, 10> kUnits = {"em", "ex", "px", "%",  "f",
                                                     "in", "cm", "mm", "pt", "pc"};

struct ColorName {
    std::string_view name;
    uint32_t argb;
};
// Each entry has alpha FF, so the 0 that parseColorName returns for an unknown name can't be
// mistaken for a listed colour.
constexpr std::array<ColorName, 11> kColorNames = {{
    {"black", 0xFF000000},
    {"darkgray", 0xFF444444},
    {"gray", 0xFF888888},
    {"lightgray", 0xFFCCCCCC},
    {"white", 0xFFFFFFFF},
    {"red", 0xFFFF0000},
    {"green", 0xFF00FF00},
    {"blue", 0xFF0000FF},
    {"yellow", 0xFFFFFF00},
    {"cyan", 0xFF00FFFF},
    {"magenta", 0xFFFF00FF},
}};

// Compared over the whole text, so "none" counts as no arrow just like an unknown word.
constexpr std::array<std::string_view, 5> kArrows = {"block", "classic", "diamond", "oval", "open"};

// One declaration's name and value; hasValue is false when the declaration had no ":".
struct Declaration {
    VString name;
    VString value;
    bool hasValue = false;
};

// Cuts "a:1;b" into {a, 1} and {b, no value}, in text order and with duplicates kept. With
// stripSpaces false, spaces inside a value survive, as a font name needs, but spaces around a name
// stay too and keep it from matching a field.
std::vector<Declaration> declarations(const VString& text, bool stripSpaces) {
    std::vector<Declaration> out;
    VStringTokenizer tokens(text, ";");
    while (tokens.hasMoreTokens()) {
        VString token = tokens.nextToken();
        if (stripSpaces) token = VUtilString::removeSpaces(token);
        std::vector<VString> pieces = VUtilString::split(":", token);
        Declaration d;
        // split returns at least one piece even for an empty token, so the first piece exists.
        d.name = pieces[0];
        if (pieces.size() > 1) {
            // Only the piece up to a second ":" is taken; "a:b:c" gives the value "b".
            d.value = pieces[1];
            d.hasValue = true;
        }
        out.push_back(std::move(d));
    }
    return out;
}

// Field setters of one style record, looked up by declaration name.
template <class Record>
struct Field {
    std::string_view name;
    enum Kind { kText, kNumber, kFlag } kind;
    // Only the pointer that belongs to kind is set. applyDeclarations follows it without a null
    // test, so build entries with textField, numberField or flagField, which keep the two in step.
    VString Record::*text = nullptr;
    float Record::*number = nullptr;
    bool Record::*flag = nullptr;
};

// Applies the declarations in text order, so for a repeated name the last value wins. The array
// size N must equal the number of entries listed: a spare slot would have an empty name, kind
// kText and a null pointer, and the declaration ":x" would match it.
template <class Record, size_t N>
VStatus applyDeclarations(Record& record, const VString& text, bool stripSpaces,
                          const std::array<Field<Record>, N>& fields) {
    if (text.empty()) return VStatus();
    for (const Declaration& d : declarations(text, stripSpaces)) {
        // "left" without a colon keeps the member's value, whereas "left:" has an empty value and
        // sets the number to 0.
        if (!d.hasValue) continue;
        for (const Field<Record>& f : fields) {
            // Names must agree in full length, so "font" does not catch "font-size" and the order
            // of the table entries doesn't matter.
            if (!equalsIgnoreCase(d.name, f.name)) continue;
            switch (f.kind) {
                case Field<Record>::kText:
                    record.*(f.text) = d.value;
                    break;
                case Field<Record>::kNumber: {
                    float v = 0;
                    if (VStatus s = parseUnitValue(d.value, v); !s) return s;
                    record.*(f.number) = v;
                    break;
                }
                case Field<Record>::kFlag:
                    record.*(f.flag) = parseBoolean(d.value);
                    break;
            }
            break;
        }
    }
    return VStatus();
}

template <class R>
constexpr Field<R> textField(std::string_view name, VString R::*m) {
    return {name, Field<R>::kText, m, nullptr, nullptr};
}
template <class R>
constexpr Field<R> numberField(std::string_view name, float R::*m) {
    return {name, Field<R>::kNumber, nullptr, m, nullptr};
}
template <class R>
constexpr Field<R> flagField(std::string_view name, bool R::*m) {
    return {name, Field<R>::kFlag, nullptr, nullptr, m};
}

}  // namespace

bool parseBoolean(const VString& text) {
    return !text.empty() && text[0] == 't';
}

VStatus parseUnitValue(const VString& text, float& out) {
    if (text.empty()) {
        out = 0;
        return VStatus();
    }
    std::string_view rest = text;
    for (std::string_view unit : kUnits) {
        if (endsWith(rest, unit)) {
            rest.remove_suffix(unit.size());
            // Stop after one unit, so that a second suffix is not cut off as well.
            break;
        }
    }
    if (VUtilString::startsWith(rest, "0.")) rest = "1";
    // Read into a local, so a failed conversion leaves out untouched.
    float value = 0;
    if (VStatus s = VUtilString::parseFloat(rest, value); !s) return s;
    out = value;
    return VStatus();
}

// Uses parseFloat directly, not parseUnitValue, so the fraction "0.5" is stored as 0.5. The
// percent sign is dropped without scaling: "50%" stores 50, and whoever reads opacity has to allow
// for both forms.
VStatus parseOpacity(const VString& text, VAttributeShape& record) {
    if (text.empty()) return VStatus();
    std::string_view rest = text;
    if (endsWith(rest, "%")) rest.remove_suffix(1);
    float value = 0;
    if (VStatus s = VUtilString::parseFloat(rest, value); !s) return s;
    record.opacity = value;
    return VStatus();
}

// Text without a leading "#" is taken as a colour name, and an unknown name is a success with 0,
// not an error. For "#" texts the length, counted with the "#", decides how the digits are placed
// in the ARGB value.
VStatus parseColor(const VString& text, uint32_t& out) {
    if (text.empty() || text[0] != '#') {
        out = parseColorName(text);
        return VStatus();
    }
    uint32_t v = 0;
    // The "0x" in front is what makes parseUnsignedLong read the digits as hexadecimal.
    if (VStatus s = VUtilString::parseUnsignedLong("0x" + text.substr(1), v); !s) return s;
    const size_t n = text.size();
    if (v == 0) {
        out = 0;
    } else if (n == 7) {
        // Six digits carry no alpha, so it is set to opaque: "#336699" gives 0xFF336699.
        out = v | 0xFF000000u;
    } else if (n < 7) {
        // Shorter texts are filled with zeros on the right up to six digits: "#F80" has length 4,
        // shifts by 12 bits and gives 0xFFF80000.
        out = (v << (4 * (7 - n))) | 0xFF000000u;
    } else if (n == 8) {
        out = v << 4;
    } else {
        // Eight digits already hold the alpha: "#80336699" stays 0x80336699.
        out = v;
    }
    return VStatus();
}

uint32_t parseColorName(const VString& text) {
    for (const ColorName& c : kColorNames) {
        if (equalsIgnoreCase(text, c.name)) return c.argb;
    }
    return 0;
}

// A comma takes precedence over the space, so "10, 20" splits into "10" and " 20", whose leading
// space the number reader skips. An empty piece reads as 0: ",5" gives x 0 and y 5. Pieces after
// the second are ignored.
VStatus parsePoint(const VString& text, VPointF& pair) {
    if (text.empty()) return VStatus();
    const bool comma = VUtilString::contains(text, ",");
    const std::vector<VString> pieces = VUtilString::split(comma ? "," : " ", text);
    // Work on a copy, so that an error in the second number doesn't leave the pair half changed.
    VPointF p = pair;
    if (VStatus s = parseUnitValue(pieces[0], p.x); !s) return s;
    if (pieces.size() > 1) {
        if (VStatus s = parseUnitValue(pieces[1], p.y); !s) return s;
    }
    pair = p;
    return VStatus();
}

VStatus parseCoordPair(const VString& text, VPointF& pair, bool& filled) {
    // Set before the numbers are read, so filled is true even for a text that then fails.
    filled = !text.empty();
    return parsePoint(text, pair);
}

bool parseArrow(const VString& text) {
    for (std::string_view kind : kArrows) {
        if (equalsIgnoreCase(text, kind)) return true;
    }
    return false;
}

VStatus parseStyle(VCommonStyle& style, const VString& text) {
    using S = VCommonStyle;
    static constexpr std::array<Field<S>, 11> kFields = {
        numberField<S>("width", &S::width),
        numberField<S>("height", &S::height),
        textField<S>("position", &S::position),
        numberField<S>("left", &S::left),
        numberField<S>("top", &S::top),
        numberField<S>("margin-left", &S::marginLeft),
        numberField<S>("margin-top", &S::marginTop),
        numberField<S>("z-index", &S::zIndex),
        numberField<S>("rotation", &S::rotation),
        numberField<S>("flip", &S::flip),
        textField<S>("visibility", &S::visibility),
    };
    // Spaces are stripped here, so "width : 10 pt" becomes "width:10pt" and sets width to 10.
    return applyDeclarations(style, text, true, kFields);
}

VStatus parseTextBoxStyle(VCommonTextBoxStyle& style, const VString& text) {
    using S = VCommonTextBoxStyle;
    static constexpr std::array<Field<S>, 9> kFields = {
        textField<S>("v-padding-auto", &S::vPaddingAuto),
        numberField<S>("padding-left", &S::paddingLeft),
        numberField<S>("padding-top", &S::paddingTop),
        numberField<S>("padding-right", &S::paddingRight),
        numberField<S>("padding-bottom", &S::paddingBottom),
        textField<S>("v-text-anchor", &S::vTextAnchor),
        textField<S>("v-text-wrapping", &S::vTextWrapping),
        textField<S>("v-text-flow", &S::vTextFlow),
        textField<S>("v-text-direction", &S::vTextDirection),
    };
    return applyDeclarations(style, text, false, kFields);
}

VStatus parseTextPathStyle(VCommonTextPathStyle& style, const VString& text) {
    using S = VCommonTextPathStyle;
    static constexpr std::array<Field<S>, 15> kFields = {
        textField<S>("font", &S::font),
        textField<S>("font-family", &S::fontFamily),
        textField<S>("font-style", &S::fontStyle),
        textField<S>("font-weight", &S::fontWeight),
        textField<S>("font-size", &S::fontSize),
        textField<S>("font-variant", &S::fontVariant),
        textField<S>("text-decoration", &S::textDecoration),
        flagField<S>("v-text-shadow", &S::vTextShadow),
        textField<S>("text-align", &S::textAlign),
        textField<S>("v-text-align-alt", &S::vTextAlignAlt),
        numberField<S>("v-letter-tightening", &S::vLetterTightening),
        numberField<S>("v-letter-tracking", &S::vLetterTracking),
        flagField<S>("v-text-kern", &S::vTextKern),
        flagField<S>("v-rotate-letters", &S::vRotateLetters),
        flagField<S>("v-same-letter-heights", &S::vSameLetterHeights),
    };
    // Spaces are kept, since a value such as a font family may contain them.
    return applyDeclarations(style, text, false, kFields);
}

}  // namespace Vectorix::VUtilValue
