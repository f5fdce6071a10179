/*
 * Reads JSON bodies into plain result structs and builds the request URLs that ask for them. Both
 * readers take the same path: parse the body, check the status word, then descend level by level
 * and return at the first value of the wrong shape. A result starts with kStatusInvalid and
 * becomes ok only at the last step, so an early return already carries its failure status. The URL
 * builders share one prefix with host and key and append their own encoded parameters. Nothing is
 * kept between calls.
 */
#include "Object/MapPage/MapAnswer.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Object/MapPage/MapProjection.h"

namespace map_answer {

namespace {

// Parses a whole body as one JSON object; false for anything else.
bool ParseObject(std::string_view body, Json::Value* root) {
    // Checked before parsing, so an oversized body costs no parse time or memory.
    if (body.size() > kMaxAnswerBytes) return false;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowComments"] = false;
    builder["allowSpecialFloats"] = false;
    // Text after the closing brace fails the parse: {} followed by x is refused, not read as an
    // empty object.
    builder["failIfExtra"] = true;
    builder["stackLimit"] = 200;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // The reader throws when the nesting passes stackLimit.
    try {
        if (!reader->parse(body.data(), body.data() + body.size(), root, &errors)) return false;
    } catch (const std::exception&) {
        return false;
    }
    return root->isObject();
}

// The status word: capitals and underscores only, bounded.
bool ReadStatus(const Json::Value& root, std::string* status) {
    // A missing status reads as a null value, which fails the string test just as a number would.
    const Json::Value& v = root["status"];
    if (!v.isString()) return false;
    const std::string s = v.asString();
    if (s.empty() || s.size() > kMaxStatusChars) return false;
    for (const char c : s)
        if (!((c >= 'A' && c <= 'Z') || c == '_')) return false;
    *status = s;
    return true;
}

bool ReadNumber(const Json::Value& v, double* out) {
    // A number sent as text, such as "48.8", is refused, not converted.
    if (!v.isNumeric() || v.isBool()) return false;
    *out = v.asDouble();
    return std::isfinite(*out);
}

// {"lat": .., "lng": ..} within the valid range.
bool ReadLocation(const Json::Value& v, MapLatLng* out) {
    if (!v.isObject()) return false;
    // Filled locally and copied out only when both coordinates pass, so a failure leaves the
    // caller's value as it was.
    MapLatLng p;
    if (!ReadNumber(v["lat"], &p.lat) || !ReadNumber(v["lng"], &p.lng)) return false;
    if (!map_projection::IsValid(p)) return false;
    *out = p;
    return true;
}

}  // namespace

// Moves i past a character only after the count allows it, so the cut falls between characters.
// With 1,001 two-byte characters, i stops at byte 2,000.
std::string CleanAddress(std::string_view address) {
    address = address.substr(0, address.find('\0'));
    size_t chars = 0;
    size_t i = 0;
    while (i < address.size()) {
        // A character is a lead byte and its continuation bytes.
        size_t next = i + 1;
        // Continuation bytes have the form 10xxxxxx: 0xC3 0xA9 counts once, because 0xA9 & 0xC0 is
        // 0x80. The size test comes first, so a sequence broken off at the end is not read past.
        while (next < address.size() && (static_cast<unsigned char>(address[next]) & 0xC0) == 0x80)
            ++next;
        if (++chars > kMaxAddressChars) break;
        i = next;
    }
    return std::string(address.substr(0, i));
}

PlaceAnswer ReadPlaceAnswer(std::string_view body) {
    PlaceAnswer answer;
    answer.status = std::string(kStatusInvalid);
    Json::Value root;
    if (!ParseObject(body, &root)) return answer;
    std::string status;
    if (!ReadStatus(root, &status)) return answer;
    // The service's own failure word is passed on, so a caller can tell its refusal from a
    // malformed body.
    if (status != kStatusOk) {
        answer.status = status;
        return answer;
    }
    const Json::Value& results = root["results"];
    if (!results.isArray()) return answer;
    // OK with an empty list is reported as no results; this also keeps the index below in range.
    if (results.empty()) {
        answer.status = std::string(kStatusZeroResults);
        return answer;
    }
    // The unsigned literal selects the array index overload; a plain 0 could also convert to a
    // null key pointer.
    const Json::Value& first = results[0u];
    if (!first.isObject()) return answer;
    const Json::Value& geometry = first["geometry"];
    if (!geometry.isObject() || !ReadLocation(geometry["location"], &answer.location))
        return answer;
    const Json::Value& address = first["formatted_address"];
    // A missing address is accepted and stays empty; a value of another type, such as a number,
    // refuses the whole answer.
    if (!address.isNull() && !address.isString()) return answer;
    if (address.isString()) {
        const char* begin = nullptr;
        const char* end = nullptr;
        // Gives pointers into root's storage with an explicit end, so an embedded NUL gets through
        // and CleanAddress decides the cut. The text is copied there, before root is destroyed.
        address.getString(&begin, &end);
        answer.address = CleanAddress(std::string_view(begin, static_cast<size_t>(end - begin)));
    }
    answer.ok = true;
    answer.status = status;
    return answer;
}

RouteAnswer ReadRouteAnswer(std::string_view body) {
    RouteAnswer answer;
    answer.status = std::string(kStatusInvalid);
    Json::Value root;
    if (!ParseObject(body, &root)) return answer;
    std::string status;
    if (!ReadStatus(root, &status)) return answer;
    if (status != kStatusOk) {
        answer.status = status;
        return answer;
    }
    const Json::Value& routes = root["routes"];
    if (!routes.isArray()) return answer;
    if (routes.empty()) {
        answer.status = std::string(kStatusZeroResults);
        return answer;
    }
    const Json::Value& route = routes[0u];
    if (!route.isObject() || !route["legs"].isArray() || route["legs"].empty()) return answer;
    const Json::Value& leg = route["legs"][0u];
    if (!leg.isObject()) return answer;
    const Json::Value& steps = leg["steps"];
    if (!steps.isArray() || steps.size() > kMaxRouteSteps) return answer;
    if (steps.empty()) {
        answer.status = std::string(kStatusZeroResults);
        return answer;
    }
    // Built aside, so a bad step halfway leaves answer.path empty, not partial. Three steps give
    // four points: three starts and the final end.
    std::vector<MapLatLng> path;
    path.reserve(steps.size() + 1);
    for (Json::ArrayIndex i = 0; i < steps.size(); ++i) {
        const Json::Value& step = steps[i];
        MapLatLng start;
        if (!step.isObject() || !ReadLocation(step["start_location"], &start)) return answer;
        path.push_back(start);
    }
    MapLatLng end;
    // The last step exists and is an object: empty lists have returned and the loop has checked
    // each entry.
    if (!ReadLocation(steps[steps.size() - 1]["end_location"], &end)) return answer;
    path.push_back(end);
    answer.path = std::move(path);
    answer.ok = true;
    answer.status = status;
    return answer;
}

std::string QueryEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        // char may be signed; without the cast, a byte above 0x7F would give a negative index into
        // kHex.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // High four bits first: a comma, 0x2C, becomes %2C.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

namespace {

// Trailing slashes are dropped because each path brings its own. The key is the first parameter,
// so callers append theirs with "&".
std::string Base(const Service& service, std::string_view path) {
    std::string host = service.host;
    while (!host.empty() && host.back() == '/') host.pop_back();
    if (host.find("://") == std::string::npos) host = "http://" + host;
    return host + std::string(path) + "?key=" + QueryEncode(service.key);
}

std::string LatLngText(MapLatLng p) {
    return map_projection::FormatCoordinate(p.lat) + "," + map_projection::FormatCoordinate(p.lng);
}

// A search text cut to its first kMaxQueryChars characters.
std::string_view CutQuery(std::string_view text) {
    const std::string cut = CleanAddress(text);  // the same rule: NUL and 1,000 characters
    // Returns a view of the caller's text, not of the local copy, which ends with this call. The
    // copy is a prefix of text, so its length is enough.
    return text.substr(0, cut.size());
}

}  // namespace

std::string StaticMapUrl(const Service& service, MapLatLng center, int zoom, int width,
                         int height) {
    width = std::clamp(width, 1, map_projection::kMaxPicture);
    height = std::clamp(height, 1, map_projection::kMaxPicture);
    return Base(service, "/maps/api/staticmap") + "&center=" + QueryEncode(LatLngText(center)) +
           "&zoom=" + std::to_string(map_projection::ClampZoom(zoom)) +
           "&size=" + std::to_string(width) + "x" + std::to_string(height) + "&maptype=roadmap";
}

std::string GeocodeUrl(const Service& service, std::string_view address) {
    return Base(service, "/maps/api/geocode/json") + "&address=" + QueryEncode(CutQuery(address));
}

std::string ReverseGeocodeUrl(const Service& service, MapLatLng position) {
    return Base(service, "/maps/api/geocode/json") + "&latlng=" + QueryEncode(LatLngText(position));
}

std::string PlaceSearchUrl(const Service& service, std::string_view query) {
    return Base(service, "/maps/api/place/textsearch/json") +
           "&query=" + QueryEncode(CutQuery(query));
}

std::string DirectionsUrl(const Service& service, MapLatLng origin, MapLatLng destination) {
    return Base(service, "/maps/api/directions/json") +
           "&origin=" + QueryEncode(LatLngText(origin)) +
           "&destination=" + QueryEncode(LatLngText(destination)) +
           "&mode=driving&alternatives=false";
}

std::string UrlForLog(std::string_view url) {
    // npos is the largest value, so min picks whichever mark comes first, and a URL with neither
    // is kept whole.
    return std::string(url.substr(0, std::min(url.find('?'), url.find('#'))));
}

}  // namespace map_answer
