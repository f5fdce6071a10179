#include "vector/pathdata/VPathDataCmd.h"

#include "draw/VTrace.h"
#include "util/VUtilString.h"
#include "vector/pathdata/VPathDataAngleEllipse.h"
#include "vector/pathdata/VPathDataArc.h"
#include "vector/pathdata/VPathDataMoveLineCurve.h"
#include "vector/pathdata/VPathDataQuadrant.h"

namespace Vectorix {

namespace {

constexpr const char* kModule = "vector/pathdata/VPathDataCmd";
constexpr std::string_view kOp = "makePathInfoList";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The tokens "#ddd..." of a normalised text: a "#", three digits and everything up to the next
// "#" or the end.
std::vector<std::string_view> tokens(std::string_view text) {
    std::vector<std::string_view> out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t hash = text.find('#', pos);
        if (hash == std::string_view::npos) break;
        if (hash + 3 < text.size() && isDigit(text[hash + 1]) && isDigit(text[hash + 2]) &&
            isDigit(text[hash + 3])) {
            size_t end = text.find('#', hash + 4);
            if (end == std::string_view::npos) end = text.size();
            out.push_back(text.substr(hash, end - hash));
            pos = end;
        } else {
            pos = hash + 1;
        }
    }
    return out;
}

template <class Command>
VStatus readCommand(const VString& params, std::unique_ptr<VPathDataBase>& out) {
    auto command = std::make_unique<Command>();
    command->init();
    VStatus status;
    if (command->readParams(params, status)) out = std::move(command);
    return status;
}

template <class Command>
std::unique_ptr<VPathDataBase> plainCommand(std::string_view traceText) {
    auto command = std::make_unique<Command>();
    command->init();
    VTrace::writePlain(kModule, __LINE__, traceText);
    return command;
}

}  // namespace

VString VPathDataCmd::normalize(const VString& text) {
    VString out = VUtilString::toLowerCase(VUtilString::removeSpaces(text));
    for (auto it = COMMANDS.rbegin(); it != COMMANDS.rend(); ++it) {
        VString code(it->code);
        code.append(SEPARATOR);
        out = VUtilString::replaceAll(out, it->word, code);
    }
    return out;
}

VStatus VPathDataCmd::makePathInfoList(const VString& text, std::unique_ptr<PathInfoList>& out) {
    out.reset();
    if (text.empty()) return VStatus();
    VTrace::writeMessage(kModule, __LINE__, kOp, "START");
    auto list = std::make_unique<PathInfoList>();

    const VString normalized = normalize(text);
    for (std::string_view token : tokens(normalized)) {
        const std::vector<VString> pieces = VUtilString::split(SEPARATOR, token);
        const VString& code = pieces[0];
        const VString params = pieces.size() > 1 ? pieces[1] : VString();

        std::unique_ptr<VPathDataBase> data;
        VStatus status;
        if (code == MOVE_TO) {
            status = readCommand<VPathDataMoveTo>(params, data);
        } else if (code == LINE_TO) {
            status = readCommand<VPathDataLineTo>(params, data);
        } else if (code == CURVE_TO) {
            status = readCommand<VPathDataCurveTo>(params, data);
        } else if (code == RMOVE_TO) {
            status = readCommand<VPathDataRMoveTo>(params, data);
        } else if (code == RLINE_TO) {
            status = readCommand<VPathDataRLineTo>(params, data);
        } else if (code == RCURVE_TO) {
            status = readCommand<VPathDataRCurveTo>(params, data);
        } else if (code == CLOSE) {
            data = plainCommand<VPathDataClose>("Close");
        } else if (code == END) {
            data = plainCommand<VPathDataEnd>("End");
        } else if (code == NO_FILL) {
            data = plainCommand<VPathDataNoFill>("NoFill");
        } else if (code == NO_STROKE) {
            data = plainCommand<VPathDataNoStroke>("NoStroke");
        } else if (code == ANGLE_ELLIPSE_TO) {
            status = readCommand<VPathDataAngleEllipseTo>(params, data);
        } else if (code == ANGLE_ELLIPSE) {
            status = readCommand<VPathDataAngleEllipse>(params, data);
        } else if (code == ARC_TO) {
            status = readCommand<VPathDataArcTo>(params, data);
        } else if (code == ARC) {
            status = readCommand<VPathDataArc>(params, data);
        } else if (code == CLOCKWISE_ARC_TO) {
            status = readCommand<VPathDataClockWiseArcTo>(params, data);
        } else if (code == CLOCKWISE_ARC) {
            status = readCommand<VPathDataClockWiseArc>(params, data);
        } else if (code == ELLIPTICAL_QUADRANT_X) {
            status = readCommand<VPathDataEllipticalQaudrantX>(params, data);
        } else if (code == ELLIPTICAL_QUADRANT_Y) {
            status = readCommand<VPathDataEllipticalQaudrantY>(params, data);
        } else if (code == QUADRATIC_BEZIER) {
            status = readCommand<VPathDataQuadraticbezier>(params, data);
        }
        if (!status) return status;
        if (!data) continue;
        auto item = std::make_unique<VPathDataInfo>();
        item->key = code;
        item->data = std::move(data);
        list->items.push_back(std::move(item));
    }
    VTrace::writeMessage(kModule, __LINE__, kOp, "END");
    out = std::move(list);
    return VStatus();
}

}  // namespace Vectorix
