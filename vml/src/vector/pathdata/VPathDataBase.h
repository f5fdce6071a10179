#pragma once

namespace Vectorix {

// The root of every path command.
class VPathDataBase {
public:
    virtual ~VPathDataBase() = default;
    // Resets what the command read; called once on every new command before its parameters.
    virtual void init() {}
};

}  // namespace Vectorix
