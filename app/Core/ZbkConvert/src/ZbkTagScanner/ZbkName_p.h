#pragma once

// Comparing element and attribute names with the known ones. Names are compared once or more
// for every tag, so the compare is forced inline: a length check and a memcmp of a length known
// when compiling, which the compiler turns into a few integer compares.

#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace ZbkConvert {

template <size_t N>
[[gnu::always_inline]] constexpr bool zbkIs(std::string_view name, const char (&known)[N]) {
    if (std::is_constant_evaluated()) return name == std::string_view(known, N - 1);
    return name.size() == N - 1 && std::memcmp(name.data(), known, N - 1) == 0;
}

}  // namespace ZbkConvert

namespace ZbkConvert {

// Whether text begins with known, compared the same way.
template <size_t N>
[[gnu::always_inline]] constexpr bool zbkStarts(std::string_view text, const char (&known)[N]) {
    if (std::is_constant_evaluated()) return text.starts_with(std::string_view(known, N - 1));
    return text.size() >= N - 1 && std::memcmp(text.data(), known, N - 1) == 0;
}

}  // namespace ZbkConvert
