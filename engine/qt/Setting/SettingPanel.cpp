/*
 * Supplies the pictures, bands, title strip, close key and placement that several windows share.
 * The drawing functions get their pictures by id from SettingPicture, which holds one cache for
 * the whole program, and they skip a picture that is null. Each paints in a fixed order, since
 * later pieces cover earlier ones. None of them saves the painter's state, so a caller that needs
 * its old font or pen must save it.
 */
#include "Setting/SettingPanel.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

#include "Setting/CSingleButtonBitmap.h"
#include "Setting/SettingPlacement.h"
#include "orvi/CGdiPlusBitmapResource.h"

namespace Orvi {
namespace {

constexpr unsigned kTitleLeft = 5051;
constexpr unsigned kTitleMiddle = 5050;
constexpr unsigned kTitleRight = 5052;
// The tiled band's right picture starts this far from the right end whatever its own width, unlike
// the stretched band, which uses the picture's width.
constexpr int kTiledRightInset = 25;
constexpr const char* kPanelTitleFamily = "DejaVu Sans";
constexpr int kPanelTitleSize = 32;
constexpr int kTitleX = 25;
constexpr int kTitleY = 23;
constexpr int kCloseWidth = 61;
constexpr int kCloseHeight = 45;
constexpr unsigned kPanelCloseDown = 5049;
constexpr unsigned kPanelCloseUp = 5047;
constexpr unsigned kPanelCloseHover = 5048;

}  // namespace

QRect SettingGeometry(int left, int top, int right, int bottom) {
    // Reversed edges give an empty side: left 100 and right 40 make -60, kept at 0. The corner
    // itself is not limited.
    const int w = static_cast<int>(std::clamp<int64_t>(int64_t{right} - left, 0, 16384));
    const int h = static_cast<int>(std::clamp<int64_t>(int64_t{bottom} - top, 0, 16384));
    return QRect(left, top, w, h);
}

const QImage* SettingPicture(unsigned id) {
    // Windows draw on the UI thread only; each picture is decoded once for all of them.
    static std::map<unsigned, std::unique_ptr<CGdiPlusBitmapResource>> pictures;
    auto it = pictures.find(id);
    if (it == pictures.end()) {
        auto picture = std::make_unique<CGdiPlusBitmapResource>();
        // A failed load is stored as null, so it is not repeated at every paint. Callers must test
        // for null and must not delete the picture, which the map owns.
        if (!picture->Construct() || !picture->Load(id, u"PNG", nullptr)) picture.reset();
        it = pictures.emplace(id, std::move(picture)).first;
    }
    return it->second ? it->second->GetGdiplusBitmap() : nullptr;
}

void DrawTiledBand(QPainter& painter, int top, int width, int height, unsigned left,
                   unsigned middle, unsigned right) {
    // With width 200 and a tile of 20, tiles start at 20, 40 and so on to 160. The last ends at
    // 180, and the right edge, starting at 175, covers the join.
    if (width <= 0 || height <= 0) return;
    // A tile of no width would never advance: it draws nothing.
    if (const QImage* tile = SettingPicture(middle); tile && tile->width() > 0)
        for (int x = tile->width(); x < width - tile->width(); x += tile->width())
            painter.drawImage(QRect(x, top, tile->width(), height), *tile);
    if (const QImage* edge = SettingPicture(left))
        painter.drawImage(QRect(0, top, edge->width(), height), *edge);
    if (const QImage* edge = SettingPicture(right))
        painter.drawImage(QRect(width - kTiledRightInset, top, edge->width(), height), *edge);
}

void DrawStretchedBand(QPainter& painter, int top, int width, int height, unsigned left,
                       unsigned middle, unsigned right) {
    if (width <= 0 || height <= 0) return;
    // The test keeps the stretched width positive. A band 502 wide with a middle picture of 10
    // stretches it over 492 from x 10.
    if (const QImage* piece = SettingPicture(middle); piece && width > piece->width())
        painter.drawImage(QRect(piece->width(), top, width - piece->width(), height), *piece);
    if (const QImage* piece = SettingPicture(left))
        painter.drawImage(QRect(0, top, piece->width(), height), *piece);
    if (const QImage* piece = SettingPicture(right)) {
        const QRect under(width - piece->width(), top, piece->width(), height);
        // The middle picture already runs beneath the right cap; without the white it would show
        // through the cap's transparent pixels.
        painter.fillRect(under, Qt::white);
        painter.drawImage(under, *piece);
    }
}

void DrawTitleStrip(QPainter& painter, int width, int height, const QString& title) {
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    DrawStretchedBand(painter, 0, width, height, kTitleLeft, kTitleMiddle, kTitleRight);
    QFont font(kPanelTitleFamily);
    font.setPixelSize(kPanelTitleSize);
    painter.setFont(font);
    // White text relies on the band beneath it, as the strip's own fill is white too.
    painter.setPen(Qt::white);
    painter.drawText(QRect(kTitleX, kTitleY, width, height), Qt::AlignLeft | Qt::AlignTop, title);
}

std::unique_ptr<CSingleButtonBitmap> MakeSettingCloseButton(QWidget* window, int left, int top,
                                                            int id) {
    auto close = std::make_unique<CSingleButtonBitmap>();
    // Create takes edges, not a size: a key at (421, 15) ends at (482, 60).
    close->Create(left, top, left + kCloseWidth, top + kCloseHeight, window, id);
    close->SetBackgoundColor(73, 74, 84, 255);
    // The order is down, up, hover, which is not the order of the ids.
    close->LoadBitmaps(kPanelCloseDown, kPanelCloseUp, kPanelCloseHover, 24, 0);
    return close;
}

void MoveBesideAnchor(QWidget* window, const Rect& anchor) {
    // The sums are made in 64 bits because two large edges could overflow an int; their half fits
    // again.
    const QPoint centre(static_cast<int>((int64_t{anchor.left} + anchor.right) / 2),
                        static_cast<int>((int64_t{anchor.top} + anchor.bottom) / 2));
    QScreen* screen = QGuiApplication::screenAt(centre);
    if (!screen) screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 0;
    // Uses the window's present size, so the window must have its final size before this call.
    const SettingPlace place =
        PlaceBesideAnchor(anchor, window->width(), window->height(), screenWidth);
    window->move(place.x, place.y);
}

}  // namespace Orvi
