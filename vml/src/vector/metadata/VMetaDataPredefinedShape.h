#pragma once

#include <memory>
#include <string_view>

#include "util/VString.h"
#include "vector/element/VElementInfo.h"
#include "vector/metadata/VMetaDataBase.h"
#include "vector/predefined/VPredefinedBase.h"

namespace Vectorix {

// A predefined shape element (v:rect, v:oval, ...): its kind and its object.
class VMetaDataPredefinedShape final : public VMetaDataBase {
public:
    // Kind texts.
    static constexpr std::string_view ARC = "arc";
    static constexpr std::string_view CURVE = "curve";
    static constexpr std::string_view IMAGE = "image";
    static constexpr std::string_view LINE = "line";
    static constexpr std::string_view POLYLINE = "polyline";
    static constexpr std::string_view RECT = "rect";
    static constexpr std::string_view ROUNDRECT = "roundrect";
    static constexpr std::string_view OVAL = "oval";

    // Gives the predefined object a new, empty child list and returns it; null without object.
    ElementInfoList* createElementList() {
        if (!predefined) return nullptr;
        predefined->elements = std::make_unique<ElementInfoList>();
        return predefined->elements.get();
    }

    VString kind;
    std::unique_ptr<VPredefinedBase> predefined;
};

}  // namespace Vectorix
