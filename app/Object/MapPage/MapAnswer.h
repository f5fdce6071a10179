#pragma once

// Readers of the map service's JSON answers (geocoding, place search, directions) and the
// requests that ask for them. Answers are outside input: a body over 1 MiB, text that is not a
// JSON object, a status that is not a plain word, or a coordinate that is not a finite number
// within ±90 and ±180 is refused as "INVALID_RESPONSE"; addresses lose what follows a NUL and are
// cut at 1,000 characters. Only the first result is read. Qt-free.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Object/MapPage/MapProjection.h"

namespace map_answer {

constexpr size_t kMaxAnswerBytes = size_t(1) << 20;
constexpr size_t kMaxPictureBytes = size_t(8) << 20;
constexpr size_t kMaxAddressChars = 1000;
constexpr size_t kMaxStatusChars = 64;
constexpr size_t kMaxRouteSteps = 10000;
// Search texts are cut to this many characters before they are sent.
constexpr size_t kMaxQueryChars = 1000;

inline constexpr std::string_view kStatusOk = "OK";
inline constexpr std::string_view kStatusZeroResults = "ZERO_RESULTS";
inline constexpr std::string_view kStatusInvalid = "INVALID_RESPONSE";

// The first place of a geocoding or place search answer.
struct PlaceAnswer {
    bool ok = false;
    std::string status;  // the service's, or kStatusInvalid
    MapLatLng location;
    std::string address;
};

// The path of the first leg of the first route: every step's start and the last step's end.
struct RouteAnswer {
    bool ok = false;
    std::string status;
    std::vector<MapLatLng> path;
};

// Both geocoding and place text search answer with "results"[i]."formatted_address" and
// ."geometry"."location".
PlaceAnswer ReadPlaceAnswer(std::string_view body);
RouteAnswer ReadRouteAnswer(std::string_view body);

// An address as the program keeps it: cut before the first NUL and after 1,000 characters
// (UTF-8 sequences kept whole).
std::string CleanAddress(std::string_view address);

// Percent-encodes every byte but ASCII letters, digits and "-._~".
std::string QueryEncode(std::string_view text);

// The requests, under host ("http://host:port" or a bare host, taken as http), each with "key".
struct Service {
    std::string host;
    std::string key;
};
std::string StaticMapUrl(const Service& service, MapLatLng center, int zoom, int width, int height);
std::string GeocodeUrl(const Service& service, std::string_view address);
std::string ReverseGeocodeUrl(const Service& service, MapLatLng position);
std::string PlaceSearchUrl(const Service& service, std::string_view query);
std::string DirectionsUrl(const Service& service, MapLatLng origin, MapLatLng destination);
// A URL as it may be logged: without its query (which holds the key and the search text).
std::string UrlForLog(std::string_view url);

}  // namespace map_answer
