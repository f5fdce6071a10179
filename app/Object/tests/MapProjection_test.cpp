// The map view's projection: world pixels of known places (worked out with the tangent-secant
// form of Mercator, not the sine form the code uses), round trips, panning and zooming about a
// point, the pieces that cover a large view, and the stored position's texts.

#include "Object/MapPage/MapProjection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// One place with the world pixel it must map to at a zoom. World pixels start at the north-west
// corner of the square map, with x growing eastwards and y southwards.
struct WorldCase {
    double lat, lng;
    int zoom;
    double x, y;
};

TEST(MapProjection, WorldPixelsOfKnownPlaces) {
    // The world is 256 * 2^zoom pixels wide, so at zoom 1 it is 512 and latitude 0, longitude 0
    // falls on 256, 256. For the second row, x = (2.3522 + 180) / 360 * 16777216, about
    // 8498228.47.
    const WorldCase cases[] = {
        {0, 0, 1, 256.0, 256.0},
        {48.8566, 2.3522, 16, 8498228.46520889, 5771838.828399822},
        {-33.8688, 151.2093, 10, 241179.25205333333, 157310.58316640943},
        {85.0511287798066, -180, 3, 0.0, 0.0},
        {38.8935965, -77.014576, 20, 76791497.92442594, 102692455.94668719},
        // Beyond Mercator's edge: on the edge.
        {89.9, 0, 2, 512.0, 0.0},
        {-89.9, 0, 2, 512.0, 1024.0},
    };
    for (const WorldCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat << "," << c.lng << " z" << c.zoom);
        const MapPixel p = map_projection::ToWorld({c.lat, c.lng}, c.zoom);
        EXPECT_NEAR(p.x, c.x, 1e-6);
        EXPECT_NEAR(p.y, c.y, 1e-6);
        // ToWorld clamps the latitude, so 89.9 would come back as the edge and not as 89.9; only
        // places inside the limit can make the round trip.
        if (std::abs(c.lat) < map_projection::kMaxLatitude) {
            const MapLatLng back = map_projection::FromWorld(p, c.zoom);
            EXPECT_NEAR(back.lat, c.lat, 1e-9);
            EXPECT_NEAR(back.lng, c.lng, 1e-9);
        }
    }
}

TEST(MapProjection, WorldSizeAndZoomRange) {
    EXPECT_EQ(map_projection::WorldSize(1), 512.0);
    EXPECT_EQ(map_projection::WorldSize(16), 256.0 * 65536.0);
    // A zoom outside 1 to 20 counts as the nearest end: 0 as 1 and 99 as 20.
    EXPECT_EQ(map_projection::WorldSize(0), map_projection::WorldSize(1));
    EXPECT_EQ(map_projection::WorldSize(99), map_projection::WorldSize(20));
    MapViewport view({0, 0}, 16, 100, 100);
    // The viewport clamps in the same way when the zoom is set and stores the clamped value, not
    // the one asked for.
    view.SetZoom(25);
    EXPECT_EQ(view.Zoom(), 20);
    view.SetZoom(-3);
    EXPECT_EQ(view.Zoom(), 1);
}

TEST(MapProjection, WrapsRoundTheWorld) {
    const double world = map_projection::WorldSize(4);
    // The world is 4096 pixels wide at zoom 4, so x = 4106 and x = 10 are the same meridian.
    const MapLatLng a = map_projection::FromWorld({world + 10.0, world / 2}, 4);
    const MapLatLng b = map_projection::FromWorld({10.0, world / 2}, 4);
    EXPECT_NEAR(a.lng, b.lng, 1e-9);
    // Ten pixels left of the date line is 10 / 4096 * 360, about 0.879 degrees, short of 180: the
    // result is near 179.121, not -180.879.
    const MapLatLng c = map_projection::FromWorld({-10.0, world / 2}, 4);
    EXPECT_NEAR(c.lng, 180.0 - 10.0 / world * 360.0, 1e-9);
}

TEST(MapViewport, CentreAndCornersOfTheView) {
    const MapViewport view({48.8566, 2.3522}, 16, 684, 738);
    // The centre sits at half the view's size: 684 / 2 = 342 and 738 / 2 = 369.
    const MapLatLng centre = view.ToLatLng(342, 369);
    EXPECT_NEAR(centre.lat, 48.8566, 1e-9);
    EXPECT_NEAR(centre.lng, 2.3522, 1e-9);
    // One pixel right at zoom 16 is 360 / 2^24 degrees of longitude.
    const MapLatLng right = view.ToLatLng(343, 369);
    EXPECT_NEAR(right.lng - 2.3522, 360.0 / 16777216.0, 1e-12);
    // North is up.
    EXPECT_GT(view.ToLatLng(342, 0).lat, 48.8566);
    // The round trip takes in both the first pixel and the last one, 683, 737, and must hold for
    // points off the centre.
    for (const auto& [x, y] :
         std::vector<std::pair<double, double>>{{0, 0}, {683, 737}, {5, 600}}) {
        const MapPixel p = view.ToView(view.ToLatLng(x, y));
        EXPECT_NEAR(p.x, x, 1e-6);
        EXPECT_NEAR(p.y, y, 1e-6);
    }
}

TEST(MapViewport, ToViewTakesTheNearestCopyAcrossTheDateLine) {
    const MapViewport view({0, 179.99}, 10, 200, 200);
    // The world is 262144 pixels wide at zoom 10, so 0.02 degrees is about 14.56 pixels and the
    // place lands near x = 114.56. Plain subtraction of the longitudes would put it near x =
    // -262029.
    const MapPixel p = view.ToView({0, -179.99});
    // 0.02 degrees east of the centre, not a world away.
    EXPECT_NEAR(p.x, 100 + 0.02 / 360.0 * map_projection::WorldSize(10), 1e-6);
}

TEST(MapViewport, PanMovesWhatIsUnderThePointer) {
    MapViewport view({48.8566, 2.3522}, 16, 600, 400);
    const MapLatLng under = view.ToLatLng(100, 150);
    // Positive amounts move the map's content right and down with the pointer: the place at 100,
    // 150 ends at 140, 125.
    view.Pan(40, -25);
    const MapPixel p = view.ToView(under);
    EXPECT_NEAR(p.x, 140, 1e-6);
    EXPECT_NEAR(p.y, 125, 1e-6);
}

TEST(MapViewport, ZoomKeepsTheAnchorInPlace) {
    MapViewport view({48.8566, 2.3522}, 16, 600, 400);
    const MapLatLng anchor = view.ToLatLng(450, 80);
    // The first argument is a number of steps to add, not a zoom to set: 16 + 2 = 18. The anchor
    // is 150 pixels right of the centre and 120 above it and has to stay so, which moves the
    // centre to 412.5, 110 in the old view's pixels.
    view.ZoomAt(2, 450, 80);
    EXPECT_EQ(view.Zoom(), 18);
    const MapPixel p = view.ToView(anchor);
    EXPECT_NEAR(p.x, 450, 1e-6);
    EXPECT_NEAR(p.y, 80, 1e-6);
    // At the end of the range nothing changes.
    view.ZoomAt(5, 10, 10);
    // 18 + 5 stops at 20.
    EXPECT_EQ(view.Zoom(), 20);
    // Compared exactly below: a step that cannot change the zoom must leave the centre alone,
    // without even the rounding error of working it out again.
    const MapLatLng centre = view.Center();
    view.ZoomAt(1, 10, 10);
    EXPECT_EQ(view.Center().lat, centre.lat);
    EXPECT_EQ(view.Center().lng, centre.lng);
}

TEST(MapViewport, PiecesCoverTheViewAtMost640Square) {
    const MapViewport view({10, 20}, 12, 1300, 700);
    const std::vector<MapPicturePiece> pieces = view.Pieces();
    // 1300 splits into 640 + 640 + 20 and 700 into 640 + 60, so there are three columns and two
    // rows. The pieces come row by row from the top left, and the remainders go to the last column
    // and the last row.
    ASSERT_EQ(pieces.size(), 6u);
    struct Rect {
        int left, top, width, height;
    };
    const Rect expected[] = {{0, 0, 640, 640},  {640, 0, 640, 640},  {1280, 0, 20, 640},
                             {0, 640, 640, 60}, {640, 640, 640, 60}, {1280, 640, 20, 60}};
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pieces[i].left, expected[i].left);
        EXPECT_EQ(pieces[i].top, expected[i].top);
        EXPECT_EQ(pieces[i].width, expected[i].width);
        EXPECT_EQ(pieces[i].height, expected[i].height);
        EXPECT_EQ(pieces[i].zoom, 12);
        // Each piece's centre is the view's pixel at the middle of the piece.
        const MapPixel c = view.ToView(pieces[i].center);
        // Half sizes are kept as fractions where they occur. The last piece starts at 1280, 640
        // and measures 20 x 60, so its centre is at 1290, 670.
        EXPECT_NEAR(c.x, expected[i].left + expected[i].width / 2.0, 1e-6);
        EXPECT_NEAR(c.y, expected[i].top + expected[i].height / 2.0, 1e-6);
    }
    // A view without width has nothing to cover and gives an empty list, not a piece of zero size.
    EXPECT_TRUE(MapViewport({0, 0}, 5, 0, 300).Pieces().empty());
}

TEST(MapViewport, RefusesACentreOutOfRange) {
    MapViewport view({1, 2}, 16, 10, 10);
    // A refused centre is dropped whole, not clamped as a zoom is: the valid longitude 0 beside
    // the NaN is not taken over either.
    view.SetCenter({std::numeric_limits<double>::quiet_NaN(), 0});
    view.SetCenter({91, 0});
    view.SetCenter({0, 181});
    EXPECT_EQ(view.Center().lat, 1);
    EXPECT_EQ(view.Center().lng, 2);
}

// The expected numbers count only when ok is true; refused texts carry zeros there.
struct PositionCase {
    const char* text;
    bool ok;
    double lat, lng;
};

TEST(MapProjection, StoredPositions) {
    // Spaces round either number and a leading plus are accepted, and the ends of the range belong
    // to it. Exactly two finite numbers are needed with nothing after them, so a third number, a
    // missing half or a trailing letter refuses the whole text. 1e308 is finite but far out of
    // range.
    const PositionCase cases[] = {
        {"38.8935965,-77.014576", true, 38.8935965, -77.014576},
        {"48.8566, 2.3522", true, 48.8566, 2.3522},
        {" -90 , +180 ", true, -90, 180},
        {"0", false, 0, 0},
        {"", false, 0, 0},
        {"abc", false, 0, 0},
        {"91,181", false, 0, 0},
        {"91,10", false, 0, 0},
        {"10,181", false, 0, 0},
        {"1,2,3", false, 0, 0},
        {"1,", false, 0, 0},
        {",2", false, 0, 0},
        {"1x,2", false, 0, 0},
        {"nan,2", false, 0, 0},
        {"inf,2", false, 0, 0},
        {"1e308,2", false, 0, 0},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<MapLatLng> p = map_projection::ParsePosition(c.text);
        // This has to stop the test on a mismatch, since the lines below read through the
        // optional.
        ASSERT_EQ(p.has_value(), c.ok);
        if (c.ok) {
            // Exact equality: the text must give the same double as the compiler makes of the
            // literal.
            EXPECT_EQ(p->lat, c.lat);
            EXPECT_EQ(p->lng, c.lng);
        }
    }
}

TEST(MapProjection, CoordinatesPrintInTheirShortestForm) {
    EXPECT_EQ(map_projection::FormatCoordinate(48.8566), "48.8566");
    EXPECT_EQ(map_projection::FormatCoordinate(-77.014576), "-77.014576");
    EXPECT_EQ(map_projection::FormatCoordinate(2.0), "2");
    // The sum is not the double nearest to 0.3, so it needs all 17 digits; a shorter text would
    // read back as another number.
    EXPECT_EQ(map_projection::FormatCoordinate(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(map_projection::FormatPosition({48.8566, 2.3522}), "48.8566, 2.3522");
    // Two values that need many digits. The longitude lies just inside -180, and rounding it to 15
    // digits would turn it into -180.
    const MapLatLng odd{1.0 / 3.0, -179.99999999999997};
    const std::optional<MapLatLng> back =
        map_projection::ParsePosition(map_projection::FormatPosition(odd));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->lat, odd.lat);
    EXPECT_EQ(back->lng, odd.lng);
}

}  // namespace
