#pragma once

namespace Vectorix {

// The root of the shape-level objects: shape types, shapes, groups and predefined shapes.
class VMetaDataBase {
public:
    virtual ~VMetaDataBase() = default;
    virtual void init() {}
};

}  // namespace Vectorix
