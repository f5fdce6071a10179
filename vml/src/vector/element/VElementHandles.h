#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "vector/element/VElementBase.h"

namespace Vectorix {

// One v:h. No attribute of v:h is read; the record keeps its defaults.
struct VHandle {
    VString position;
    VString polar;
    float radiusMin = 0;
    float radiusMax = 0;
    VString map;
    VString invx;
    VString invy;
    float xrangeMin = 0;
    float xrangeMax = 0;
    float yrangeMin = 0;
    float yrangeMax = 0;
    float switchValue = 0;
    float reserved = 0;
};

using HandleList = std::vector<std::unique_ptr<VHandle>>;

// v:handles with its v:h items.
class VElementHandles final : public VElementBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:handles";
    static constexpr std::string_view HANDLE_NAME = "v:h";

    // Replaces the handle list by an empty one and returns it.
    HandleList* createHandleList() {
        handles = std::make_unique<HandleList>();
        return handles.get();
    }

    std::unique_ptr<HandleList> handles;
};

}  // namespace Vectorix
