#pragma once

#include <memory>
#include <string_view>

#include "util/VPoint.h"
#include "vector/element/VElementBase.h"
#include "vector/pathdata/VPathDataInfo.h"

namespace Vectorix {

// v:path
class VElementPath final : public VElementBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:path";

    void init() override { limo = {0, 0}; }

    // The command list of the "v" text; closed once a close command is seen.
    VStatus setPath(const VString& text);

    std::unique_ptr<PathInfoList> commands;
    bool closed = false;
    VPointF limo;
    bool fillok = false;
    bool strokeok = false;
    bool arrowok = false;
    bool gradientshapeok = false;
    bool textpathok = false;
    VString textboxrect;
};

// Builds the command list of a path text into commands and sets closed when it holds a close
// command (closed is never cleared). A second call replaces the list.
VStatus setPathCommands(const VString& text, std::unique_ptr<PathInfoList>& commands, bool& closed);

}  // namespace Vectorix
