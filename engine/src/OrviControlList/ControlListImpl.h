#pragma once

#include <memory>

#include "OrviControlBase/ObjectHolds.h"
#include "OrviControlList/ObjectGroup.h"

namespace Orvi {

// The list control's own record: the group mode and the group object, and the registry holds
// on the selected objects.
class ControlListImpl {
public:
    class Group {
    public:
        virtual ~Group() = default;
        bool mIsGroup = true;
        bool mGroupChanged = true;
        std::unique_ptr<ControlObjectGroup> mObjectGroup;
    };

    virtual ~ControlListImpl() = default;

    Group mGroup;
    ObjectHolds mHolds;
};

}  // namespace Orvi
