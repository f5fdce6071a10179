// Reads the input as each kind of map answer (a place, a route) and as a stored position: a
// reader either refuses or hands out coordinates within range, bounded addresses and paths.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Object/MapPage/MapAnswer.h"
#include "Object/MapPage/MapProjection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    const map_answer::PlaceAnswer place = map_answer::ReadPlaceAnswer(body);
    if (place.status.empty() || place.status.size() > map_answer::kMaxStatusChars) std::abort();
    if (place.ok) {
        if (!map_projection::IsValid(place.location)) std::abort();
        if (place.address.size() > map_answer::kMaxAddressChars * 4) std::abort();
        if (place.address.find('\0') != std::string::npos) std::abort();
    }

    const map_answer::RouteAnswer route = map_answer::ReadRouteAnswer(body);
    if (route.status.empty() || route.status.size() > map_answer::kMaxStatusChars) std::abort();
    if (route.ok != !route.path.empty()) std::abort();
    if (route.path.size() > map_answer::kMaxRouteSteps + 1) std::abort();
    for (const MapLatLng& p : route.path)
        if (!map_projection::IsValid(p)) std::abort();

    if (const auto position = map_projection::ParsePosition(body)) {
        if (!map_projection::IsValid(*position)) std::abort();
        // What is stored reads back as the same place.
        const auto again = map_projection::ParsePosition(map_projection::FormatPosition(*position));
        if (!again || again->lat != position->lat || again->lng != position->lng) std::abort();
    }
    return 0;
}
