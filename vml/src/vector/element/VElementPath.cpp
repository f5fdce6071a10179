#include "vector/element/VElementPath.h"

#include "util/VUtilString.h"
#include "vector/pathdata/VPathDataCmd.h"

namespace Vectorix {

VStatus setPathCommands(const VString& text, std::unique_ptr<PathInfoList>& commands,
                        bool& closed) {
    std::unique_ptr<PathInfoList> list;
    if (VStatus s = VPathDataCmd::makePathInfoList(text, list); !s) return s;
    if (list) {
        for (const auto& item : list->items) {
            if (VUtilString::equalsIgnoreCase(item->key, VPathDataCmd::CLOSE)) closed = true;
        }
    }
    commands = std::move(list);
    return VStatus();
}

VStatus VElementPath::setPath(const VString& text) {
    return setPathCommands(text, commands, closed);
}

}  // namespace Vectorix
