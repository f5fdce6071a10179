/*
 * Converts between coordinates, world pixels and view pixels, and reads and prints coordinates as
 * text. ToWorld and FromWorld are the two directions of one projection, and MapViewport builds its
 * conversions, panning and zooming on them: it turns its centre into a world pixel, adds or
 * subtracts an offset, and converts back. The centre is kept as a coordinate, not as a pixel, so a
 * change of zoom or size leaves it valid.
 */
#include "Object/MapPage/MapProjection.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace map_projection {

int ClampZoom(int zoom) {
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

double WorldSize(int zoom) {
    return std::ldexp(static_cast<double>(kTileSize), ClampZoom(zoom));
}

MapPixel ToWorld(MapLatLng position, int zoom) {
    const double world = WorldSize(zoom);
    // At a pole the sine is 1 or -1 and the logarithm below has no finite value, so the latitude
    // is clamped first. Latitude 0, longitude 0 lands in the middle of the world: (256, 256) at
    // zoom 1.
    const double lat = std::clamp(position.lat, -kMaxLatitude, kMaxLatitude);
    const double sinLat = std::sin(lat * std::numbers::pi / 180.0);
    MapPixel p;
    p.x = (position.lng + 180.0) / 360.0 * world;
    p.y = (0.5 - std::log((1.0 + sinLat) / (1.0 - sinLat)) / (4.0 * std::numbers::pi)) * world;
    return p;
}

MapLatLng FromWorld(MapPixel pixel, int zoom) {
    const double world = WorldSize(zoom);
    // The remainder takes the sign of pixel.x, so a negative one needs a world added: at zoom 1, x
    // = -10 becomes 502. An x equal to the world's size becomes 0, so longitude 180 comes back as
    // -180.
    double x = std::fmod(pixel.x, world);
    if (x < 0) x += world;
    const double y = std::clamp(pixel.y, 0.0, world);
    MapLatLng position;
    position.lng = x / world * 360.0 - 180.0;
    const double n = std::numbers::pi * (1.0 - 2.0 * y / world);
    position.lat = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
    return position;
}

bool IsValid(MapLatLng position) {
    return std::isfinite(position.lat) && std::isfinite(position.lng) && position.lat >= -90.0 &&
           position.lat <= 90.0 && position.lng >= -180.0 && position.lng <= 180.0;
}

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::optional<double> ReadNumber(std::string_view s) {
    s = Trim(s);
    if (s.empty()) return std::nullopt;
    // from_chars accepts no leading plus, so it is removed here.
    if (s.front() == '+') s.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The number must fill the whole text, so "12abc" fails. Texts such as "inf" or "nan" do pass
    // here and are turned away by IsValid in ParsePosition.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<MapLatLng> ParsePosition(std::string_view text) {
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    if (text.find(',', comma + 1) != std::string_view::npos) return std::nullopt;
    const std::optional<double> lat = ReadNumber(text.substr(0, comma));
    const std::optional<double> lng = ReadNumber(text.substr(comma + 1));
    if (!lat || !lng) return std::nullopt;
    const MapLatLng position{*lat, *lng};
    if (!IsValid(position)) return std::nullopt;
    return position;
}

std::string FormatCoordinate(double value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

std::string FormatPosition(MapLatLng position) {
    return FormatCoordinate(position.lat) + ", " + FormatCoordinate(position.lng);
}

}  // namespace map_projection

MapViewport::MapViewport(MapLatLng center, int zoom, int width, int height) {
    SetZoom(zoom);
    SetCenter(center);
    SetSize(width, height);
}

void MapViewport::SetCenter(MapLatLng center) {
    // An invalid centre is ignored and the old one stays; in the constructor that is the default
    // (0, 0).
    if (!map_projection::IsValid(center)) return;
    // Kept where the projection can give it back.
    center.lat =
        std::clamp(center.lat, -map_projection::kMaxLatitude, map_projection::kMaxLatitude);
    m_center = center;
}

void MapViewport::SetSize(int width, int height) {
    m_width = std::max(0, width);
    m_height = std::max(0, height);
}

void MapViewport::SetZoom(int zoom) {
    m_zoom = map_projection::ClampZoom(zoom);
}

MapLatLng MapViewport::ToLatLng(double x, double y) const {
    const MapPixel c = map_projection::ToWorld(m_center, m_zoom);
    return map_projection::FromWorld({c.x + x - m_width / 2.0, c.y + y - m_height / 2.0}, m_zoom);
}

MapPixel MapViewport::ToView(MapLatLng position) const {
    const MapPixel c = map_projection::ToWorld(m_center, m_zoom);
    const MapPixel p = map_projection::ToWorld(position, m_zoom);
    const double world = map_projection::WorldSize(m_zoom);
    // The copy of the world nearest the centre.
    double dx = p.x - c.x;
    // One world is enough, since valid longitudes lie at most a world apart. At zoom 1, with the
    // centre at longitude 179, a position at -179 starts about 509 pixels to the left and ends
    // about 2.8 to the right.
    if (dx > world / 2) dx -= world;
    if (dx < -world / 2) dx += world;
    return {dx + m_width / 2.0, p.y - c.y + m_height / 2.0};
}

void MapViewport::Pan(double dx, double dy) {
    const MapPixel c = map_projection::ToWorld(m_center, m_zoom);
    const double world = map_projection::WorldSize(m_zoom);
    // The centre moves against the drag. Going past a side edge wraps round the world, while going
    // past the top or bottom stops the centre at Mercator's edge. FromWorld's result is already in
    // range, so SetCenter is not needed.
    m_center = map_projection::FromWorld({c.x - dx, std::clamp(c.y - dy, 0.0, world)}, m_zoom);
}

void MapViewport::ZoomAt(int steps, double x, double y) {
    // Limiting the steps keeps the sum from overflowing and loses nothing, as 64 steps exceed the
    // whole zoom range.
    const int zoom = map_projection::ClampZoom(m_zoom + std::clamp(steps, -64, 64));
    if (zoom == m_zoom) return;
    // The anchor must be read before m_zoom changes, because ToLatLng uses the current zoom. In a
    // view 800 wide with x = 600 and the centre at world x 1000, the anchor is at 1200; one step
    // nearer puts it at 2400 and the centre at 2400 - 600 + 400 = 2200.
    const MapLatLng anchor = ToLatLng(x, y);
    m_zoom = zoom;
    // The anchor's new world pixel less its place in the view gives the new centre.
    const MapPixel a = map_projection::ToWorld(anchor, m_zoom);
    m_center =
        map_projection::FromWorld({a.x - x + m_width / 2.0, a.y - y + m_height / 2.0}, m_zoom);
}

std::vector<MapPicturePiece> MapViewport::Pieces() const {
    std::vector<MapPicturePiece> pieces;
    if (m_width <= 0 || m_height <= 0) return pieces;
    for (int top = 0; top < m_height; top += map_projection::kMaxPicture) {
        for (int left = 0; left < m_width; left += map_projection::kMaxPicture) {
            MapPicturePiece piece;
            piece.zoom = m_zoom;
            piece.left = left;
            piece.top = top;
            // The last column and row take what is left: a 1000 x 700 view gives pieces of 640 x
            // 640, 360 x 640, 640 x 60 and 360 x 60.
            piece.width = std::min(map_projection::kMaxPicture, m_width - left);
            piece.height = std::min(map_projection::kMaxPicture, m_height - top);
            piece.center = ToLatLng(left + piece.width / 2.0, top + piece.height / 2.0);
            pieces.push_back(piece);
        }
    }
    return pieces;
}
