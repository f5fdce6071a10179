// The map page against the map service stand-in on 127.0.0.1: the view's pictures (whose pixels
// encode their world position and zoom), searches, captures, markers and routes, and hostile
// answers.

#include "Object/MapPage.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../MapTestServer.h"
#include "Object/MapPage/MapProjection.h"

namespace {

using MapReply = map_test::Answer;
using map_test::PlaceBody;

constexpr int kMapWaitMs = 20000;

const QString kPlaces = "/maps/api/place/textsearch/json";
const QString kGeocode = "/maps/api/geocode/json";
const QString kDirections = "/maps/api/directions/json";
const QString kStatic = "/maps/api/staticmap";

class MapPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = std::make_unique<MapPage>();
        page->SetService({server.Host(), "test-key"});
    }
    bool WaitIdle() {
        return QTest::qWaitFor([&] { return page->Pending() == 0; }, kMapWaitMs);
    }
    // Starts the page over a view and waits until every request is answered.
    void Start(int width, int height) {
        page->SetViewSize(width, height);
        page->initialize();
        QCoreApplication::processEvents();  // the deferred centring
        ASSERT_TRUE(WaitIdle());
    }

    map_test::Server server;
    std::unique_ptr<MapPage> page;
};

// The world pixel's low byte the stand-in paints at view pixel x (or y), within one.
void ExpectMapEncodes(int value, double world) {
    const int expected = static_cast<int>(std::floor(world + 0.5)) & 255;
    const int d = std::abs(value - expected);
    EXPECT_TRUE(d <= 1 || d == 255) << value << " vs " << expected;
}

// Without the service's host or key the map sends nothing: every request is answered as
// refused, and the page goes idle.
TEST_F(MapPageTest, WithoutAHostOrAKeyNothingIsSent) {
    for (const map_answer::Service& service :
         {map_answer::Service{"", "test-key"}, map_answer::Service{server.Host(), ""}}) {
        SCOPED_TRACE(service.host.empty() ? "no host" : "no key");
        page = std::make_unique<MapPage>();
        page->SetService(service);
        Start(300, 200);
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(MapPageTest, PicturesCoverTheViewAtTheirPlaces) {
    // Two pictures wide, the second 60 pixels.
    Start(700, 300);
    ASSERT_TRUE(page->IsComplete());
    // The view's two pictures were the last asked (a picture of the first centre may come
    // before them when the worker took it before the centre moved).
    const std::vector<map_test::Request> seen = server.Requests();
    ASSERT_GE(seen.size(), 2u);
    std::vector<QString> sizes;
    for (const map_test::Request& r : seen)
        if (r.path == kStatic) sizes.push_back(r.query.at("size"));
    ASSERT_GE(sizes.size(), 2u);
    EXPECT_EQ(sizes[sizes.size() - 2], "640x300");
    EXPECT_EQ(sizes.back(), "60x300");
    const QImage map = page->Composed();
    ASSERT_EQ(map.size(), QSize(700, 300));
    const MapPixel c = map_projection::ToWorld(page->Viewport().Center(), 16);
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{0, 0}, {639, 10}, {640, 10}, {699, 299}, {350, 150}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        const QColor px = map.pixelColor(x, y);
        ExpectMapEncodes(px.red(), c.x - 350 + x);
        ExpectMapEncodes(px.green(), c.y - 150 + y);
        EXPECT_EQ(px.blue(), 16);
    }
    for (const map_test::Request& r : server.Requests()) EXPECT_EQ(r.query.at("key"), "test-key");
}

TEST_F(MapPageTest, AZoomAsksForPicturesAtTheNewZoom) {
    Start(200, 100);
    page->ZoomAt(-3, 100, 50);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(page->Composed().pixelColor(100, 50).blue(), 13);
    EXPECT_EQ(server.Requests().back().query.at("zoom"), "13");
}

TEST_F(MapPageTest, HostilePicturesLeaveTheMapBlank) {
    for (const char* kind : {"wrong_size", "empty", "huge"}) {
        SCOPED_TRACE(kind);
        server.Script({{kStatic, MapReply{.picture = kind}}});
        page->SetViewSize(0, 0);
        Start(120 + static_cast<int>(std::string(kind).size()), 80);
        EXPECT_EQ(page->Composed().pixel(1, 1), 0xFFE5E3DFu);
    }
}

TEST_F(MapPageTest, ACaptureAroundTheSearchedMarkerReportsTheMarker) {
    server.Script(
        {{kGeocode + "?48.8566,2.3522", MapReply{PlaceBody(48.8566, 2.3522, "Hotel de Ville")}},
         {kPlaces + "?Paris", MapReply{PlaceBody(48.856614, 2.3522219, "Paris, France")}}});
    Start(400, 300);
    EXPECT_EQ(page->CaptureAddress(), "Hotel de Ville");
    QSignalSpy found(page.get(), &MapPage::SEARCHPOSITIONGOOGLEMAP);
    page->SearchAddress("Paris");
    ASSERT_TRUE(found.wait(kMapWaitMs));
    EXPECT_EQ(found.at(0).at(0).toString(), "48.856614");
    EXPECT_EQ(found.at(0).at(1).toString(), "2.3522219");
    EXPECT_EQ(found.at(0).at(2).toString(), "Hotel de Ville");
    ASSERT_TRUE(page->LocationMarker());
    EXPECT_EQ(page->LocationTitle(), "Paris, France");
    // The map is centred on the place.
    EXPECT_NEAR(page->Viewport().Center().lat, 48.856614, 1e-9);

    QSignalSpy exit(page.get(), &MapPage::EXITGOOGLEMAP);
    page->makeResultAddress("100,75,300,225");
    ASSERT_EQ(exit.count(), 1);
    EXPECT_EQ(exit.at(0).at(0).toString(), "48.856614");
    EXPECT_EQ(exit.at(0).at(1).toString(), "2.3522219");
    EXPECT_EQ(exit.at(0).at(2).toString(), "Paris, France");
}

TEST_F(MapPageTest, ACaptureAwayFromTheMarkerReportsTheCentresAddress) {
    Start(400, 300);
    const MapLatLng sw = page->Viewport().ToLatLng(0, 100);
    const MapLatLng ne = page->Viewport().ToLatLng(100, 0);
    const QString lat =
        QString::fromStdString(map_projection::FormatCoordinate((sw.lat + ne.lat) / 2));
    const QString lng =
        QString::fromStdString(map_projection::FormatCoordinate((sw.lng + ne.lng) / 2));
    server.Script({{kGeocode + "?" + lat + "," + lng, MapReply{PlaceBody(1, 2, "Rue: 1")}}});
    QSignalSpy exit(page.get(), &MapPage::EXITGOOGLEMAP);
    page->makeResultAddress("0,0,100,100");
    ASSERT_TRUE(exit.wait(kMapWaitMs));
    EXPECT_EQ(exit.at(0).at(0).toString(), lat);
    EXPECT_EQ(exit.at(0).at(1).toString(), lng);
    EXPECT_EQ(exit.at(0).at(2).toString(), "Rue: 1");
    EXPECT_EQ(page->CaptureAddress(), "Rue: 1");
}

TEST_F(MapPageTest, ACaptureWhosePlaceIsNotFoundReportsTheFailure) {
    Start(400, 300);
    QSignalSpy exit(page.get(), &MapPage::EXITGOOGLEMAP);
    QSignalSpy failed(page.get(), &MapPage::SEARCHRESULTGOOGLEMAP);
    page->makeResultAddress("10,10,60,60");
    ASSERT_TRUE(failed.wait(kMapWaitMs));
    EXPECT_EQ(failed.at(0).at(0).toString(), "Geocoder failed due to: ZERO_RESULTS");
    EXPECT_EQ(exit.count(), 0);
}

TEST_F(MapPageTest, APlaceSearchFailingButGeocodingFindingPlacesTheMarker) {
    server.Script(
        {{kGeocode + "?10 Main St", MapReply{PlaceBody(40.5, -73.25, "10 Main St, Town")}}});
    Start(200, 200);
    QSignalSpy found(page.get(), &MapPage::SEARCHPOSITIONGOOGLEMAP);
    page->SearchAddress("10 Main St");
    ASSERT_TRUE(found.wait(kMapWaitMs));
    EXPECT_EQ(found.at(0).at(0).toString(), "40.5");
    EXPECT_EQ(found.at(0).at(1).toString(), "-73.25");
    EXPECT_EQ(page->LocationTitle(), "10 Main St, Town");
    EXPECT_EQ(server.Count(kPlaces), 1);
}

TEST_F(MapPageTest, SearchFailuresNameTheGeocodersStatus) {
    const struct {
        MapReply places, geocode;
        QString error;
    } cases[] = {
        {MapReply{}, MapReply{R"({"status":"ZERO_RESULTS","results":[]})"},
         "Geocode was not successful for the following reason: ZERO_RESULTS"},
        {MapReply{"not json"}, MapReply{R"({"status":"OVER_QUERY_LIMIT"})"},
         "Geocode was not successful for the following reason: OVER_QUERY_LIMIT"},
        {MapReply{}, MapReply{PlaceBody(1, 2, "x").replace("2", "1e308")},
         "Geocode was not successful for the following reason: INVALID_RESPONSE"},
        {MapReply{.status = 500}, MapReply{.status = 302},
         "Geocode was not successful for the following reason: UNKNOWN_ERROR"},
    };
    Start(100, 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        server.Script({{kPlaces, c.places}, {kGeocode, c.geocode}});
        QSignalSpy failed(page.get(), &MapPage::SEARCHRESULTGOOGLEMAP);
        page->SearchAddress("nowhere");
        ASSERT_TRUE(failed.wait(kMapWaitMs));
        EXPECT_EQ(failed.at(0).at(0).toString(), c.error);
        EXPECT_FALSE(page->LocationMarker());
    }
}

TEST_F(MapPageTest, SearchTextsReachTheServiceWhole) {
    Start(100, 100);
    for (const QString& text : {QString("&key=x#"), QString(10000, 'q'), QString()}) {
        QSignalSpy failed(page.get(), &MapPage::SEARCHRESULTGOOGLEMAP);
        page->SearchAddress(text);
        ASSERT_TRUE(failed.wait(kMapWaitMs));
        const map_test::Request r = server.Requests().back();
        EXPECT_EQ(r.query.at("key"), "test-key");
        EXPECT_EQ(r.query.at("address"), text.left(1000));
    }
}

TEST_F(MapPageTest, MarkersNeedARightClickAndRoutesBothMarkers) {
    Start(300, 300);
    EXPECT_FALSE(page->setStartMarker());
    EXPECT_FALSE(page->setEndMarker());
    EXPECT_FALSE(page->getDirectionsEnabled());
    EXPECT_FALSE(page->getClearMapEnabled());
    QSignalSpy menu(page.get(), &MapPage::MY_CONTEXTMENU);
    page->RightClick(20, 30);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.at(0).at(0).toInt(), 20);
    EXPECT_EQ(menu.at(0).at(1).toInt(), 30);
    EXPECT_TRUE(page->setStartMarker());
    const int before = server.Count(kDirections);
    EXPECT_FALSE(page->getDirections());
    EXPECT_FALSE(page->getDirectionsEnabled());
    EXPECT_TRUE(page->getClearMapEnabled());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(server.Count(kDirections), before);
    ASSERT_TRUE(page->StartMarker());
    const MapPixel at = page->Viewport().ToView(*page->StartMarker());
    EXPECT_NEAR(at.x, 20, 1e-6);
    EXPECT_NEAR(at.y, 30, 1e-6);
}

TEST_F(MapPageTest, TheRouteRunsThroughEveryStepsStartAndTheLastEnd) {
    Start(300, 300);
    page->RightClick(10, 10);
    ASSERT_TRUE(page->setStartMarker());
    page->RightClick(200, 250);
    ASSERT_TRUE(page->setEndMarker());
    const QString route = R"({"status":"OK","routes":[{"legs":[{"steps":[
        {"start_location":{"lat":1,"lng":2},"end_location":{"lat":3,"lng":4}},
        {"start_location":{"lat":3.5,"lng":4},"end_location":{"lat":5,"lng":6}}]}]}]})";
    server.Script({{kDirections, MapReply{route}}});
    ASSERT_TRUE(page->getDirectionsEnabled());
    QSignalSpy changed(page.get(), &MapPage::PictureChanged);
    ASSERT_TRUE(page->getDirections());
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(page->Route().size(), 3u);
    EXPECT_EQ(page->Route()[0].lat, 1);
    EXPECT_EQ(page->Route()[1].lat, 3.5);
    EXPECT_EQ(page->Route()[2].lat, 5);
    EXPECT_EQ(page->Route()[2].lng, 6);
    const map_test::Request r = server.Requests().back();
    EXPECT_EQ(r.query.at("mode"), "driving");
    EXPECT_EQ(r.query.at("alternatives"), "false");
    EXPECT_TRUE(page->setClearMarkers());
    EXPECT_TRUE(page->Route().empty());
    EXPECT_FALSE(page->getClearMapEnabled());

    server.Script({{kDirections, MapReply{R"({"status":"NOT_FOUND","routes":[]})"}}});
    page->RightClick(1, 1);
    page->setStartMarker();
    page->setEndMarker();
    QSignalSpy failed(page.get(), &MapPage::SEARCHRESULTGOOGLEMAP);
    ASSERT_TRUE(page->getDirections());
    ASSERT_TRUE(WaitIdle());
    // The two reverse geocodings of the markers fail too (nothing scripted).
    bool seen = false;
    for (const QList<QVariant>& call : failed)
        seen = seen || call.at(0).toString() == "Directions failed due to:NOT_FOUND";
    EXPECT_TRUE(seen);
}

TEST_F(MapPageTest, TheRetakePositionIsTheFallbackCentre) {
    page->SetViewSize(100, 100);
    page->initialize();
    page->moveRetakePosition("10.5", "-20.25");
    QCoreApplication::processEvents();
    EXPECT_EQ(page->Viewport().Center().lat, 10.5);
    EXPECT_EQ(page->Viewport().Center().lng, -20.25);
    page->moveRetakePosition("abc", "1");
    page->moveRetakePosition("91", "1");
    EXPECT_EQ(page->DefaultPosition().lat, 10.5);
    ASSERT_TRUE(WaitIdle());
}

TEST_F(MapPageTest, APageGoneBeforeAStalledAnswerStopsAtOnce) {
    server.Script({{kStatic, MapReply{.stall = true}}, {kGeocode, MapReply{.stall = true}}});
    page->SetViewSize(100, 100);
    page->initialize();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Count(kStatic) + server.Count(kGeocode) > 0; },
                                kMapWaitMs));
    page.reset();  // joins the worker, whose transfer the stop flag ends
    SUCCEED();
}

}  // namespace
