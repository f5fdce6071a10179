#pragma once

// Pixels and coordinates of the map view: spherical Mercator with 256 · 2^zoom pixels round the
// world, the view given by its centre, zoom and size. The view's pictures come from a static
// map service whose pictures are at most 640 × 640, so a larger view is covered by several.
// Also the texts of coordinates: the stored last position read back and numbers printed in their
// shortest round-trip form. Qt-free.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct MapLatLng {
    double lat = 0.0;
    double lng = 0.0;
};

struct MapPixel {
    double x = 0.0;
    double y = 0.0;
};

// One picture of the static map service that covers a part of the view.
struct MapPicturePiece {
    MapLatLng center;
    int zoom = 0;
    int left = 0;  // where the piece lies in the view
    int top = 0;
    int width = 0;
    int height = 0;
};

namespace map_projection {

constexpr int kTileSize = 256;
constexpr int kMinZoom = 1;
constexpr int kMaxZoom = 20;
constexpr int kStartZoom = 16;
constexpr int kMaxPicture = 640;
// Mercator's edge: the latitude whose world pixel is 0 or the world's size.
constexpr double kMaxLatitude = 85.0511287798066;

// The world's size in pixels at a zoom (clamped to the zoom range).
double WorldSize(int zoom);
int ClampZoom(int zoom);

// A coordinate's world pixel: x from 0 at longitude -180, y from 0 at the northern edge;
// latitudes beyond Mercator's edge land on it.
MapPixel ToWorld(MapLatLng position, int zoom);
// The coordinate of a world pixel; x wraps round the world, y is clamped to it.
MapLatLng FromWorld(MapPixel pixel, int zoom);

// True for a latitude within ±90 and a longitude within ±180, both finite.
bool IsValid(MapLatLng position);

// A stored position ("lat,lng" or "lat, lng"); nothing for any other text ("", "0", "abc",
// "91,181", "1,2,3").
std::optional<MapLatLng> ParsePosition(std::string_view text);
// A number's shortest text that reads back as the same double.
std::string FormatCoordinate(double value);
// "lat, lng" as the map dialog keeps a position.
std::string FormatPosition(MapLatLng position);

}  // namespace map_projection

// The view: its centre, zoom and size in pixels; view pixels are counted from its top left.
class MapViewport {
public:
    MapViewport() = default;
    MapViewport(MapLatLng center, int zoom, int width, int height);

    MapLatLng Center() const { return m_center; }
    int Zoom() const { return m_zoom; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    void SetCenter(MapLatLng center);
    void SetSize(int width, int height);
    // A zoom within the range; the centre stays.
    void SetZoom(int zoom);

    MapLatLng ToLatLng(double x, double y) const;
    MapPixel ToView(MapLatLng position) const;
    // Drags the map by (dx, dy) view pixels: what was under a point lies dx, dy further on.
    void Pan(double dx, double dy);
    // Zooms by steps (positive: nearer) keeping the coordinate under (x, y) in place.
    void ZoomAt(int steps, double x, double y);

    // The pictures that cover the view, left to right and top to bottom, each at most 640 × 640.
    std::vector<MapPicturePiece> Pieces() const;

private:
    MapLatLng m_center{};
    int m_zoom = map_projection::kStartZoom;
    int m_width = 0;
    int m_height = 0;
};
