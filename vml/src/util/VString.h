#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace Vectorix {

// The engine's text: 8-bit characters with value semantics, no encoding and no locale. Lengths
// and positions count bytes.
using VString = std::string;

// The outcome of a reader that can meet text it cannot convert. Readers never throw; a failure
// carries the message the engine reports for it.
class [[nodiscard]] VStatus {
public:
    VStatus() = default;

    // "Unable to format [text] as a number!"
    static VStatus numberError(std::string_view text) {
        VString message = "Unable to format [";
        message.append(text);
        message.append("] as a number!");
        return VStatus(std::move(message));
    }

    // Any other failure, with its message.
    static VStatus failure(std::string_view message) { return VStatus(VString(message)); }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const VString& message() const { return message_; }

private:
    explicit VStatus(VString message) : ok_(false), message_(std::move(message)) {}

    bool ok_ = true;
    VString message_;
};

}  // namespace Vectorix
