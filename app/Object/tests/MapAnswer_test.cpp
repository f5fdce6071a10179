// The map service's answers read as places and routes (good answers, the service's failures and
// hostile bodies), addresses cut, and the requests with their encoded texts.

#include "Object/MapPage/MapAnswer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Object/MapPage/MapProjection.h"

namespace {

// The three arguments are spliced in as raw JSON, so a caller must bring the quotes around a text.
// That lets a case put a value of the wrong kind in place: an address of 5 gives
// "formatted_address":5, and a lat of true or NaN lands unquoted.
std::string Place(const std::string& lat, const std::string& lng, const std::string& address) {
    return R"({"status":"OK","results":[{"formatted_address":)" + address +
           R"(,"geometry":{"location":{"lat":)" + lat + R"(,"lng":)" + lng + "}}}]}";
}

// Failing cases leave lat, lng and address at their defaults, because the loop compares those
// three only when ok is true.
struct PlaceCase {
    const char* what;
    std::string body;
    bool ok;
    std::string status;
    double lat = 0, lng = 0;
    std::string address = {};
};

TEST(MapAnswer, PlaceAnswers) {
    // Each result has its own address and a valid longitude from 0 to 99, so an answer of n0 at
    // longitude 0 can only come from the first one.
    std::string many = R"({"status":"OK","results":[)";
    for (int i = 0; i < 10000; ++i) {
        if (i) many += ",";
        many += R"({"formatted_address":"n)" + std::to_string(i) +
                R"(","geometry":{"location":{"lat":1,"lng":)" + std::to_string(i % 100) + "}}}";
    }
    many += "]}";
    std::string huge = Place("1", "2", "\"x\"");
    // Position 1 is just after the opening brace, so the body stays well-formed JSON with an extra
    // member. The padding alone is as long as the limit, which leaves size as the only ground for
    // refusing it.
    huge.insert(1, R"("pad":")" + std::string(map_answer::kMaxAnswerBytes, 'p') + R"(",)");
    // Three outcomes are kept apart. A readable failure keeps the service's own status word, OK
    // with an empty list turns into ZERO_RESULTS, and a body of the wrong shape or range gives
    // INVALID_RESPONSE. The deep nesting case is 100,000 bytes, a length the long address test
    // below shows to be accepted, so size is not what refuses it.
    const PlaceCase cases[] = {
        {"found", Place("48.8566", "2.3522", R"("Paris, France")"), true, "OK", 48.8566, 2.3522,
         "Paris, France"},
        {"integers", Place("-33", "151", R"("Sydney")"), true, "OK", -33, 151, "Sydney"},
        {"no address", R"({"status":"OK","results":[{"geometry":{"location":{"lat":1,"lng":2}}}]})",
         true, "OK", 1, 2, ""},
        {"colon kept", Place("1", "2", R"("12:30 Rue de Rivoli: Paris")"), true, "OK", 1, 2,
         "12:30 Rue de Rivoli: Paris"},
        {"NUL ends it", Place("1", "2", R"("Rue\u0000hidden")"), true, "OK", 1, 2, "Rue"},
        {"10,000 results, first taken", many, true, "OK", 1, 0, "n0"},
        {"zero results", R"({"status":"ZERO_RESULTS","results":[]})", false, "ZERO_RESULTS"},
        {"denied", R"({"status":"REQUEST_DENIED"})", false, "REQUEST_DENIED"},
        {"ok but empty", R"({"status":"OK","results":[]})", false, "ZERO_RESULTS"},
        {"not json", "<html>busy</html>", false, "INVALID_RESPONSE"},
        {"empty", "", false, "INVALID_RESPONSE"},
        {"array root", "[1,2]", false, "INVALID_RESPONSE"},
        {"trailing text", Place("1", "2", R"("a")") + "garbage", false, "INVALID_RESPONSE"},
        {"results an object", R"({"status":"OK","results":{"0":{}}})", false, "INVALID_RESPONSE"},
        {"no status", R"({"results":[]})", false, "INVALID_RESPONSE"},
        {"status a number", R"({"status":7})", false, "INVALID_RESPONSE"},
        {"status not a word", R"({"status":"OK <b>"})", false, "INVALID_RESPONSE"},
        {"status too long", R"({"status":")" + std::string(65, 'A') + "\"}", false,
         "INVALID_RESPONSE"},
        {"lat text", Place("\"abc\"", "2", R"("a")"), false, "INVALID_RESPONSE"},
        {"lat bool", Place("true", "2", R"("a")"), false, "INVALID_RESPONSE"},
        {"lat 1e308", Place("1e308", "2", R"("a")"), false, "INVALID_RESPONSE"},
        {"lng 1e999", Place("1", "1e999", R"("a")"), false, "INVALID_RESPONSE"},
        {"lat NaN", Place("NaN", "2", R"("a")"), false, "INVALID_RESPONSE"},
        {"lat 91", Place("91", "2", R"("a")"), false, "INVALID_RESPONSE"},
        {"lng -180.5", Place("0", "-180.5", R"("a")"), false, "INVALID_RESPONSE"},
        {"address a number", Place("1", "2", "5"), false, "INVALID_RESPONSE"},
        {"no geometry", R"({"status":"OK","results":[{"formatted_address":"a"}]})", false,
         "INVALID_RESPONSE"},
        {"over 1 MiB", huge, false, "INVALID_RESPONSE"},
        {"deep nesting", std::string(100000, '['), false, "INVALID_RESPONSE"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const map_answer::PlaceAnswer a = map_answer::ReadPlaceAnswer(c.body);
        EXPECT_EQ(a.ok, c.ok);
        EXPECT_EQ(a.status, c.status);
        if (c.ok) {
            // The comparison is exact, so the coordinate must keep full double precision on its
            // way through the reader; 48.8566 passed through a float would already differ.
            EXPECT_EQ(a.location.lat, c.lat);
            EXPECT_EQ(a.location.lng, c.lng);
            EXPECT_EQ(a.address, c.address);
        }
    }
}

TEST(MapAnswer, LongAddressesAreCutAtAThousandCharacters) {
    const map_answer::PlaceAnswer a =
        map_answer::ReadPlaceAnswer(Place("1", "2", "\"" + std::string(100000, 'a') + "\""));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.address, std::string(1000, 'a'));
    // Characters, not bytes: "é" is two bytes and stays whole.
    std::string accents;
    // 1001 characters make 2002 bytes, and the cut at 1000 characters leaves 2000. Counting bytes
    // instead would keep only 500 of them.
    for (int i = 0; i < 1001; ++i) accents += "\xC3\xA9";
    EXPECT_EQ(map_answer::CleanAddress(accents), accents.substr(0, 2000));
    // The explicit length 5 carries the NUL and the text after it into the string. Built from the
    // literal alone, it would already end at "ab" and the check would prove nothing.
    EXPECT_EQ(map_answer::CleanAddress(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(map_answer::CleanAddress("short"), "short");
}

// Takes the start's latitude and longitude, then the end's.
std::string Step(double a, double b, double c, double d) {
    return R"({"start_location":{"lat":)" + map_projection::FormatCoordinate(a) + R"(,"lng":)" +
           map_projection::FormatCoordinate(b) + R"(},"end_location":{"lat":)" +
           map_projection::FormatCoordinate(c) + R"(,"lng":)" +
           map_projection::FormatCoordinate(d) + "}}";
}

// Wraps the steps in one route with one leg. Several steps must come already joined by commas, and
// an empty text gives an empty list.
std::string Route(const std::string& steps) {
    return R"({"status":"OK","routes":[{"legs":[{"steps":[)" + steps + "]}]}]}";
}

// Three steps give four points. The second step ends at latitude 5 while the third starts at 5.5,
// and the path holds 5.5, so ends other than the last are dropped.
TEST(MapAnswer, RouteRunsThroughEveryStepsStartAndTheLastEnd) {
    const map_answer::RouteAnswer a = map_answer::ReadRouteAnswer(
        Route(Step(1, 2, 3, 4) + "," + Step(3, 4, 5, 6) + "," + Step(5.5, 6, 7, 8)));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.status, "OK");
    const std::vector<std::pair<double, double>> expected = {{1, 2}, {3, 4}, {5.5, 6}, {7, 8}};
    // Must stop the test on a mismatch, since the loop indexes the path by the expected size.
    ASSERT_EQ(a.path.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(a.path[i].lat, expected[i].first);
        EXPECT_EQ(a.path[i].lng, expected[i].second);
    }
}

TEST(MapAnswer, RouteFailures) {
    std::string tooMany;
    // Counting up to and including the limit makes one step too many. Every step is valid in
    // itself, so only the count can cause the refusal.
    for (size_t i = 0; i <= map_answer::kMaxRouteSteps; ++i)
        tooMany += (i ? "," : "") + Step(1, 1, 1, 1);
    const struct {
        const char* what;
        std::string body;
        std::string status;
    } cases[] = {
        {"not found", R"({"status":"NOT_FOUND","routes":[]})", "NOT_FOUND"},
        {"no routes", R"({"status":"OK","routes":[]})", "ZERO_RESULTS"},
        {"no steps", Route(""), "ZERO_RESULTS"},
        {"routes an object", R"({"status":"OK","routes":{}})", "INVALID_RESPONSE"},
        {"legs missing", R"({"status":"OK","routes":[{}]})", "INVALID_RESPONSE"},
        {"a bad start", Route(Step(1, 2, 3, 4) + R"(,{"start_location":{"lat":"x","lng":1}})"),
         "INVALID_RESPONSE"},
        {"no last end", Route(R"({"start_location":{"lat":1,"lng":2}})"), "INVALID_RESPONSE"},
        {"end out of range", Route(Step(1, 2, 95, 4)), "INVALID_RESPONSE"},
        {"too many steps", Route(tooMany), "INVALID_RESPONSE"},
        {"not json", "{", "INVALID_RESPONSE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const map_answer::RouteAnswer a = map_answer::ReadRouteAnswer(c.body);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.status, c.status);
        // A refused route gives no partial path: the "a bad start" case has a good first step, and
        // its point must not be left behind.
        EXPECT_TRUE(a.path.empty());
    }
}

TEST(MapAnswer, RequestsCarryTheKeyAndEncodedTexts) {
    // The key holds an ampersand, which would split the query if sent as it is. The address ends
    // in a slash, and the expected URLs show no second one.
    const map_answer::Service service{"http://127.0.0.1:8080/", "k&y"};
    EXPECT_EQ(map_answer::StaticMapUrl(service, {48.8566, 2.3522}, 16, 640, 98),
              "http://127.0.0.1:8080/maps/api/staticmap?key=k%26y&center=48.8566%2C2.3522"
              "&zoom=16&size=640x98&maptype=roadmap");
    // Out-of-range values are clamped: zoom 30 to 20, width 900 to 640, height 0 to 1.
    EXPECT_EQ(map_answer::StaticMapUrl(service, {0, 0}, 30, 900, 0),
              "http://127.0.0.1:8080/maps/api/staticmap?key=k%26y&center=0%2C0&zoom=20"
              "&size=640x1&maptype=roadmap");
    // Unencoded, this text would add a second key parameter and start a fragment at the hash sign.
    EXPECT_EQ(map_answer::GeocodeUrl(service, "&key=x#"),
              "http://127.0.0.1:8080/maps/api/geocode/json?key=k%26y&address=%26key%3Dx%23");
    EXPECT_EQ(map_answer::ReverseGeocodeUrl(service, {-1.5, 2}),
              "http://127.0.0.1:8080/maps/api/geocode/json?key=k%26y&latlng=-1.5%2C2");
    // An address without scheme or closing slash gets both, and an empty key is still sent as a
    // parameter. The two bytes of "é" are encoded one by one, and a space becomes %20, not a plus.
    EXPECT_EQ(
        map_answer::PlaceSearchUrl({"maps.example", ""}, "Caf\xC3\xA9 de Flore"),
        "http://maps.example/maps/api/place/textsearch/json?key=&query=Caf%C3%A9%20de%20Flore");
    EXPECT_EQ(map_answer::DirectionsUrl(service, {1, 2}, {3, 4.25}),
              "http://127.0.0.1:8080/maps/api/directions/json?key=k%26y&origin=1%2C2"
              "&destination=3%2C4.25&mode=driving&alternatives=false");
    // A long search text is sent cut.
    const std::string url = map_answer::PlaceSearchUrl(service, std::string(10000, 'q'));
    // 7 is the length of "&query=". The query is the last parameter, so the rest of the URL is its
    // value.
    EXPECT_EQ(url.substr(url.find("&query=") + 7), std::string(1000, 'q'));
    // The log sees neither the key nor the search.
    EXPECT_EQ(map_answer::UrlForLog(map_answer::GeocodeUrl(service, "secret")),
              "http://127.0.0.1:8080/maps/api/geocode/json");
    EXPECT_EQ(map_answer::QueryEncode("aZ9-._~ /%"), "aZ9-._~%20%2F%25");
}

}  // namespace
