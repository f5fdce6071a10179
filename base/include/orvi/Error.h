/*
 * Names the failure codes as 32-bit constants and gives static access to one stored code per
 * thread. The constants exist twice: in a namespace, so that a using-directive can bring in the
 * bare names as ORVI_FAIL_CODE_ does, and as class members for callers that write
 * Error::E_INVALID_ARG. A new code therefore needs a line in both lists.
 */
#pragma once

#include <cstdint>

#include "orvi/Export.h"

namespace Orvi {

// The error codes by name; Error repeats them as its members.
namespace ErrorCodes {
// The values run from 1 to 19 without gaps or repeats, so 0 matches no name.
inline constexpr uint32_t E_UNKNOWN = 1;
inline constexpr uint32_t E_OUT_OF_MEMORY = 2;
inline constexpr uint32_t E_OUT_OF_RANGE = 3;
inline constexpr uint32_t E_ALREADY_INIT = 4;
inline constexpr uint32_t E_ALREADY_SET = 5;
inline constexpr uint32_t E_INVALID_DATA = 6;
inline constexpr uint32_t E_INVALID_ARG = 7;
inline constexpr uint32_t E_INVALID_STATE = 8;
inline constexpr uint32_t E_DATA_NOT_FOUND = 9;
inline constexpr uint32_t E_FILE_NOT_FOUND = 10;
inline constexpr uint32_t E_FILE_CAN_NOT_OPEN = 11;
inline constexpr uint32_t E_UNSUPPORTED_VERSION = 12;
inline constexpr uint32_t E_UNSUPPORTED_TYPE = 13;
inline constexpr uint32_t E_PERMISSION_DENY = 14;
inline constexpr uint32_t E_LIBRARY_NOT_FOUND = 15;
inline constexpr uint32_t E_LIBRARY_NOT_LOADED = 16;
inline constexpr uint32_t E_INVALID_PASSWORD = 17;
inline constexpr uint32_t E_INSTANCE_NOT_LOADED = 18;
inline constexpr uint32_t E_ALREADY_CLOSED = 19;
}  // namespace ErrorCodes

// The calling thread's last error. A failing SDK operation returns false, -1 or null and records
// one of these codes just before it returns; successful operations never clear it.
class ORVI_EXPORT Error {
public:
    // The ErrorCodes:: qualifier is needed: inside the class a bare E_UNKNOWN would name the
    // member being initialised.
    static constexpr uint32_t E_UNKNOWN = ErrorCodes::E_UNKNOWN;
    static constexpr uint32_t E_OUT_OF_MEMORY = ErrorCodes::E_OUT_OF_MEMORY;
    static constexpr uint32_t E_OUT_OF_RANGE = ErrorCodes::E_OUT_OF_RANGE;
    static constexpr uint32_t E_ALREADY_INIT = ErrorCodes::E_ALREADY_INIT;
    static constexpr uint32_t E_ALREADY_SET = ErrorCodes::E_ALREADY_SET;
    static constexpr uint32_t E_INVALID_DATA = ErrorCodes::E_INVALID_DATA;
    static constexpr uint32_t E_INVALID_ARG = ErrorCodes::E_INVALID_ARG;
    static constexpr uint32_t E_INVALID_STATE = ErrorCodes::E_INVALID_STATE;
    static constexpr uint32_t E_DATA_NOT_FOUND = ErrorCodes::E_DATA_NOT_FOUND;
    static constexpr uint32_t E_FILE_NOT_FOUND = ErrorCodes::E_FILE_NOT_FOUND;
    static constexpr uint32_t E_FILE_CAN_NOT_OPEN = ErrorCodes::E_FILE_CAN_NOT_OPEN;
    static constexpr uint32_t E_UNSUPPORTED_VERSION = ErrorCodes::E_UNSUPPORTED_VERSION;
    static constexpr uint32_t E_UNSUPPORTED_TYPE = ErrorCodes::E_UNSUPPORTED_TYPE;
    static constexpr uint32_t E_PERMISSION_DENY = ErrorCodes::E_PERMISSION_DENY;
    static constexpr uint32_t E_LIBRARY_NOT_FOUND = ErrorCodes::E_LIBRARY_NOT_FOUND;
    static constexpr uint32_t E_LIBRARY_NOT_LOADED = ErrorCodes::E_LIBRARY_NOT_LOADED;
    static constexpr uint32_t E_INVALID_PASSWORD = ErrorCodes::E_INVALID_PASSWORD;
    static constexpr uint32_t E_INSTANCE_NOT_LOADED = ErrorCodes::E_INSTANCE_NOT_LOADED;
    static constexpr uint32_t E_ALREADY_CLOSED = ErrorCodes::E_ALREADY_CLOSED;

    // LastErrorKeeper passes back here what GetError gave it, so the two must keep the same type.
    static void SetError(unsigned long code);
    // Meaningful only after a call that failed. Bundle::GetInt gives 0 for a stored 0 and for a
    // missing key, and an earlier 9 would still be here after the stored 0.
    static unsigned long GetError();

    Error() = delete;
};

}  // namespace Orvi
