#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "util/VString.h"
#include "vector/pathdata/VPathDataInfo.h"

namespace Vectorix {

// The path text vocabulary and the tokenizer that turns a path text into its command list.
struct VPathDataCmd {
    struct Command {
        std::string_view word;
        std::string_view code;
    };

    // Command words with their codes, in code order. Codes "#020" to "#028" have no class: their
    // commands are read and dropped.
    static constexpr std::array<Command, 28> COMMANDS = {{
        {"m", "#001"},  {"l", "#002"},  {"c", "#003"},  {"t", "#004"},  {"r", "#005"},
        {"v", "#006"},  {"x", "#007"},  {"e", "#008"},  {"nf", "#009"}, {"ns", "#010"},
        {"ae", "#011"}, {"al", "#012"}, {"at", "#013"}, {"ar", "#014"}, {"wa", "#015"},
        {"wr", "#016"}, {"qx", "#017"}, {"qy", "#018"}, {"qb", "#019"}, {"ha", "#020"},
        {"hb", "#021"}, {"hc", "#022"}, {"hd", "#023"}, {"he", "#024"}, {"hf", "#025"},
        {"hg", "#026"}, {"hh", "#027"}, {"hi", "#028"},
    }};
    static constexpr std::string_view SEPARATOR = ";";

    static constexpr std::string_view MOVE_TO = "#001";
    static constexpr std::string_view LINE_TO = "#002";
    static constexpr std::string_view CURVE_TO = "#003";
    static constexpr std::string_view RMOVE_TO = "#004";
    static constexpr std::string_view RLINE_TO = "#005";
    static constexpr std::string_view RCURVE_TO = "#006";
    static constexpr std::string_view CLOSE = "#007";
    static constexpr std::string_view END = "#008";
    static constexpr std::string_view NO_FILL = "#009";
    static constexpr std::string_view NO_STROKE = "#010";
    static constexpr std::string_view ANGLE_ELLIPSE_TO = "#011";
    static constexpr std::string_view ANGLE_ELLIPSE = "#012";
    static constexpr std::string_view ARC_TO = "#013";
    static constexpr std::string_view ARC = "#014";
    static constexpr std::string_view CLOCKWISE_ARC_TO = "#015";
    static constexpr std::string_view CLOCKWISE_ARC = "#016";
    static constexpr std::string_view ELLIPTICAL_QUADRANT_X = "#017";
    static constexpr std::string_view ELLIPTICAL_QUADRANT_Y = "#018";
    static constexpr std::string_view QUADRATIC_BEZIER = "#019";

    // The text with white space removed, lower-cased and every command word replaced by its code
    // and ";" (two-letter words first).
    static VString normalize(const VString& text);

    // The command list of a path text: null for the empty text, otherwise a list (possibly empty)
    // of the commands that read at least one group or take no values. Fails only when a value
    // cannot be read as a number.
    static VStatus makePathInfoList(const VString& text, std::unique_ptr<PathInfoList>& out);
};

}  // namespace Vectorix
