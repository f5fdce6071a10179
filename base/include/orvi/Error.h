#pragma once

#include <cstdint>

#include "orvi/Export.h"

namespace Orvi {

// The calling thread's last error. A failing SDK operation returns false, -1 or null and records
// one of these codes just before it returns; successful operations never clear it.
class ORVI_EXPORT Error {
public:
    static constexpr uint32_t E_UNKNOWN = 1;
    static constexpr uint32_t E_OUT_OF_MEMORY = 2;
    static constexpr uint32_t E_OUT_OF_RANGE = 3;
    static constexpr uint32_t E_ALREADY_INIT = 4;
    static constexpr uint32_t E_ALREADY_SET = 5;
    static constexpr uint32_t E_INVALID_DATA = 6;
    static constexpr uint32_t E_INVALID_ARG = 7;
    static constexpr uint32_t E_INVALID_STATE = 8;
    static constexpr uint32_t E_DATA_NOT_FOUND = 9;
    static constexpr uint32_t E_FILE_NOT_FOUND = 10;
    static constexpr uint32_t E_FILE_CAN_NOT_OPEN = 11;
    static constexpr uint32_t E_UNSUPPORTED_VERSION = 12;
    static constexpr uint32_t E_UNSUPPORTED_TYPE = 13;
    static constexpr uint32_t E_PERMISSION_DENY = 14;
    static constexpr uint32_t E_LIBRARY_NOT_FOUND = 15;
    static constexpr uint32_t E_LIBRARY_NOT_LOADED = 16;
    static constexpr uint32_t E_INVALID_PASSWORD = 17;
    static constexpr uint32_t E_INSTANCE_NOT_LOADED = 18;
    static constexpr uint32_t E_ALREADY_CLOSED = 19;

    static void SetError(unsigned long code);
    static unsigned long GetError();

    Error() = delete;
};

}  // namespace Orvi
