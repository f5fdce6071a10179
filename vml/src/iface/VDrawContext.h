#pragma once

#include <memory>

#include "draw/VDrawConst.h"
#include "draw/VPicture.h"
#include "util/VString.h"
#include "vector/metadata/VMetaDataInfo.h"

namespace Vectorix {

// The drawing settings of one engine and its last recorded picture. The document belongs to the
// engine's parser; the settings are dropped whenever that document goes.
struct VDrawContext {
    static constexpr float DEFAULT_STROKE_SIZE = 4.0f;

    const MetaDataInfoList* document = nullptr;
    std::unique_ptr<VPicture> picture = std::make_unique<VPicture>();
    float strokeSize = DEFAULT_STROKE_SIZE;
    VString strokeColor{VDrawConst::DEFAULT_STROKE_COLOR};
    VString fillColor{VDrawConst::DEFAULT_FILL_COLOR};
    bool possibleFill = false;
    bool isLineObject = false;
    bool isArrowSt = false;
    bool isArrowEd = false;
};

}  // namespace Vectorix
