#pragma once

#include <cstddef>
#include <cstring>

// The vtable slot a virtual member function occupies (Itanium C++ ABI: a pointer to a virtual
// member holds 1 + its byte offset in the vtable; a virtual destructor takes two slots). Tests
// pin the slot order of interfaces that other libraries call through.
template <class F>
ptrdiff_t VtableSlot(F f) {
    struct Rep {
        ptrdiff_t ptr;
        ptrdiff_t adj;
    } rep;
    static_assert(sizeof(F) == sizeof(Rep));
    std::memcpy(&rep, &f, sizeof rep);
    return (rep.ptr - 1) / static_cast<ptrdiff_t>(sizeof(void*));
}
