/*
 * Keeps a map view assembled from pictures fetched over HTTP, draws a route and markers over it,
 * and looks up addresses and directions. All fetching goes through Request, which files a handler
 * under an id and queues a job. One worker thread downloads the jobs in order and pushes the
 * answers, and TakeAnswers runs the matching handlers, which update the state and emit signals.
 * Only the job queue and the stop mark are guarded by the mutex, so Request, TakeAnswers and the
 * other methods belong on one thread. Generation numbers let late pictures and routes be dropped.
 */
#include "Object/MapPage.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Common/ThreadName.h"
#include "Object/MapPage/MapAnswer.h"
#include "Object/MapPage/MapProjection.h"
#include "Object/ObjectHttpGet.h"
#include "ThreadWake/ThreadWake.h"
#include "ThreadWake/WakingQueue.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
// The status a request that got no answer from the service reports.
constexpr const char* kNoAnswerStatus = "UNKNOWN_ERROR";
// The blank map under pictures that have not arrived.
constexpr QRgb kMapBackground = 0xFFE5E3DF;
// A picture whose header claims more than this is not decoded.
constexpr int kMaxPictureSide = 4096;

QString Coordinate(double value) {
    return QString::fromStdString(map_projection::FormatCoordinate(value));
}

}  // namespace

MapPage::MapPage(QObject* parent) : QObject(parent) {
    QSettings settings;
    // The settings are read once, here; a later change to them reaches this page only through
    // SetService.
    m_service.host = settings.value("Map/Host").toString().toStdString();
    m_service.key = settings.value("Map/ApiKey").toString().toStdString();
    m_view = MapViewport(m_default, map_projection::kStartZoom, 0, 0);
    // The order matters: the queue takes a pointer to the wake object, and the worker starts last
    // because it uses the queue at once.
    m_wake = std::make_unique<ControlCore::ThreadWake>([this] { TakeAnswers(); });
    m_answers = std::make_unique<ControlCore::WakingQueue<Answer>>(m_wake.get());
    m_worker = std::thread([this] { Work(); });
}

MapPage::~MapPage() {
    // Two stop marks are needed: the atomic flag reaches a download in progress, while m_stop ends
    // the wait for the next job.
    m_stopFlag.store(true);
    {
        // Setting m_stop under the mutex keeps the worker from testing it, missing the
        // notification and then sleeping for good.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wakeWorker.notify_all();
    // The join comes before the members are destroyed, since the worker uses them. Jobs still
    // queued are dropped and their handlers are not run.
    if (m_worker.joinable()) m_worker.join();
}

// Asks the settings and not m_service, so a service given through SetService does not count here.
// Values made only of spaces count as missing.
bool MapPage::IsServiceSet() {
    const QSettings settings;
    return !settings.value("Map/Host").toString().trimmed().isEmpty() &&
           !settings.value("Map/ApiKey").toString().trimmed().isEmpty();
}

void MapPage::SetService(map_answer::Service service) {
    // Jobs already queued carry a finished URL and still go to the earlier service.
    m_service = std::move(service);
}

void MapPage::Request(std::string url, size_t maxBytes, Handler handler,
                      uint64_t pictureGeneration) {
    ORVI_LOG(1, kLogPrefix, "MapPage::Request( url = %s )", map_answer::UrlForLog(url).c_str());
    // The handler is filed before the job is queued, so it is in place whenever the answer comes.
    const uint64_t id = m_nextId++;
    m_waiting.emplace(id, std::move(handler));
    if (m_service.host.empty() || m_service.key.empty()) {
        // No service set up: nothing leaves the machine.
        Answer refused;
        refused.id = id;
        refused.result = ObjectHttpGet::Result::kRefused;
        // The refusal takes the same way back as a real answer, so a handler does not run inside
        // Request, before its caller has finished setting up.
        m_answers->Push(std::move(refused));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(Job{id, std::move(url), maxBytes, pictureGeneration});
    }
    // Notifying after the lock is released spares the worker from waking only to wait for the
    // mutex.
    m_wakeWorker.notify_one();
}

void MapPage::Work() {
    SetDebuggerThreadName("MapPage");
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The condition also covers waking without cause and a job queued before the wait
            // began.
            m_wakeWorker.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            // Stopping goes before the jobs that are left.
            if (m_stop) return;
            // The job is moved out so that the mutex is free during the download and Request does
            // not have to wait for it.
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        Answer answer;
        answer.id = job.id;
        // Pictures of an older view are skipped: with jobs of generations 5, 6 and 7 waiting and 7
        // wanted, only those of 7 are fetched. Generation 0 marks a job that does not grow stale.
        // The skipped job still gets an answer, so that its handler is removed from m_waiting.
        if (job.pictureGeneration != 0 && job.pictureGeneration != m_wantedPictures.load()) {
            answer.result = ObjectHttpGet::Result::kStopped;
        } else {
            ObjectHttpGet::Limits limits;
            limits.maxBytes = job.maxBytes;
            ObjectHttpGet get("Kavel", limits);
            get.SetStopFlag(&m_stopFlag);
            answer.result = get.Get(job.url, &answer.body);
        }
        m_answers->Push(std::move(answer));
    }
}

void MapPage::TakeAnswers() {
    std::deque<Answer> answers;
    // The whole batch is taken at once, and the handlers then run from a local list.
    m_answers->Take(answers);
    for (Answer& answer : answers) {
        const auto it = m_waiting.find(answer.id);
        if (it == m_waiting.end()) continue;
        // The handler is moved out and its entry erased before the call, because it may call
        // Request and so add to m_waiting, as the fallback in SearchAddress does.
        const Handler handler = std::move(it->second);
        m_waiting.erase(it);
        handler(answer);
    }
    // A handler that started another request keeps m_waiting filled, so Idle is held back until
    // the whole chain has ended.
    if (!answers.empty() && m_waiting.empty()) emit Idle();
}

void MapPage::initialize() {
    m_view.SetZoom(map_projection::kStartZoom);
    m_view.SetCenter(m_default);
    RequestPictures();
    // The device's position is not known: the map centres on the default position current once
    // the caller has had its turn (a retake's position set meanwhile is used).
    QTimer::singleShot(0, this, [this] {
        m_view.SetCenter(m_default);
        RequestPictures();
    });
    // Asked for the default position as it is now; a position set before the deferred step does
    // not change this lookup.
    ReverseGeocode(m_default, [this](bool ok, const QString& address) {
        if (ok) m_captureAddress = address;
    });
}

void MapPage::SetViewSize(int width, int height) {
    // A repeated size is ignored, which saves fetching the same pictures again.
    if (width == m_view.Width() && height == m_view.Height()) return;
    m_view.SetSize(width, height);
    RequestPictures();
}

void MapPage::Pan(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    m_view.Pan(dx, dy);
    // The pictures already here move with the map until the new ones arrive.
    if (!m_base.isNull()) {
        // Shifting by dx = 10 leaves a strip 10 pixels wide at the left, which shows the
        // background until new pictures arrive.
        QImage moved(m_base.size(), QImage::Format_RGB32);
        moved.fill(kMapBackground);
        QPainter painter(&moved);
        painter.drawImage(dx, dy, m_base);
        // Painting has to end before the image is moved from.
        painter.end();
        m_base = std::move(moved);
    }
    RequestPictures();
}

void MapPage::ZoomAt(int steps, int x, int y) {
    const int before = m_view.Zoom();
    m_view.ZoomAt(steps, x, y);
    // When the zoom did not change, for instance at a limit, there is nothing new to fetch.
    if (m_view.Zoom() != before) RequestPictures();
}

void MapPage::RequestPictures() {
    // The new number makes answers to earlier picture requests stale. The atomic copy is for the
    // worker, which reads it without the mutex.
    const uint64_t generation = ++m_generation;
    m_wantedPictures.store(generation);
    const int w = m_view.Width(), h = m_view.Height();
    // With an unchanged size the old contents stay, so the user sees the former map and not a
    // blank one while pieces load. A zero width or height gives a null image.
    if (m_base.size() != QSize(w, h)) {
        m_base = w > 0 && h > 0 ? QImage(w, h, QImage::Format_RGB32) : QImage();
        if (!m_base.isNull()) m_base.fill(kMapBackground);
    }
    const std::vector<MapPicturePiece> pieces = m_view.Pieces();
    // Set before the requests go out, then counted down by OnPicture for each answer of this
    // generation.
    m_missing = static_cast<int>(pieces.size());
    for (const MapPicturePiece& piece : pieces) {
        Request(
            map_answer::StaticMapUrl(m_service, piece.center, piece.zoom, piece.width,
                                     piece.height),
            map_answer::kMaxPictureBytes,
            [this, generation, piece](const Answer& a) { OnPicture(generation, piece, a); },
            generation);
    }
    // Announced before any piece has arrived, so that a shifted or blank map is shown at once.
    emit PictureChanged();
}

void MapPage::OnPicture(uint64_t generation, const MapPicturePiece& piece, const Answer& answer) {
    // A late answer must touch neither m_missing, which now counts a newer set, nor m_base, which
    // shows another view.
    if (generation != m_generation) return;
    // Counted before the result is checked, so a failed piece does not keep the number up.
    --m_missing;
    if (answer.result != ObjectHttpGet::Result::kOk) return;
    QByteArray bytes = QByteArray::fromStdString(answer.body);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the header without decoding the picture. Data that is no readable image
    // gives an invalid size and fails the comparison below.
    const QSize size = reader.size();
    // Only a picture of the asked size is decoded, and so never a large one.
    if (size != QSize(piece.width, piece.height) || size.width() > kMaxPictureSide ||
        size.height() > kMaxPictureSide) {
        ORVI_LOG(1, kLogPrefix, "MapPage::OnPicture( size = %dx%d ): refused", size.width(),
                 size.height());
        return;
    }
    const QImage picture = reader.read();
    if (picture.isNull() || picture.size() != size) return;
    QPainter painter(&m_base);
    // Source mode replaces the pixels, so an older map does not show through transparent parts of
    // the new piece.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(piece.left, piece.top, picture);
    // Painting ends before the signal, since a receiver may call Composed, which copies m_base.
    painter.end();
    emit PictureChanged();
}

// Draws on a copy, so m_base keeps the bare map. Otherwise Pan would shift the old pins along with
// the pictures and Composed would draw them a second time.
QImage MapPage::Composed() const {
    QImage image = m_base.isNull() ? QImage() : m_base.copy();
    if (image.isNull()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A line needs two points. It is drawn before the pins so that they lie on top of it.
    if (m_route.size() >= 2) {
        QPolygonF line;
        for (const MapLatLng& p : m_route) {
            const MapPixel v = m_view.ToView(p);
            line << QPointF(v.x, v.y);
        }
        QPen pen(QColor(0x00, 0x00, 0xFF));
        pen.setWidth(5);
        painter.setPen(pen);
        painter.setOpacity(1.0);
        painter.drawPolyline(line);
    }
    // Draws a pin whose tip is exactly at the position; an unset marker draws nothing.
    const auto pin = [&](const std::optional<MapLatLng>& at, QColor colour) {
        if (!at) return;
        const MapPixel v = m_view.ToView(*at);
        QPainterPath path;
        path.moveTo(v.x, v.y);
        path.lineTo(v.x - 7, v.y - 16);
        // The head is a circle of radius 9 centred 21 pixels above the tip. The arc starts at the
        // lower left, at 210 degrees, and runs 240 degrees clockwise over the top to the lower
        // right; closing the path leads back to the tip.
        path.arcTo(v.x - 9, v.y - 30, 18, 18, 210, -240);
        path.closeSubpath();
        painter.setPen(QPen(colour.darker(160), 1.5));
        painter.setBrush(colour);
        painter.drawPath(path);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(v.x, v.y - 21), 3.5, 3.5);
    };
    pin(m_start, QColor(0x2E, 0xA0, 0x43));
    pin(m_end, QColor(0xD9, 0x3A, 0x2B));
    pin(m_location, QColor(0x1A, 0x73, 0xE8));
    return image;
}

void MapPage::RightClick(int x, int y) {
    // The map position is stored and not the pixel, so a menu command still means the clicked
    // place if the map moves meanwhile.
    m_rightClick = m_view.ToLatLng(x, y);
    emit MY_CONTEXTMENU(x, y);
}

// On success done receives the address, otherwise a status: the service's own, or kNoAnswerStatus
// when the download failed.
void MapPage::ReverseGeocode(MapLatLng position, std::function<void(bool, const QString&)> done) {
    Request(map_answer::ReverseGeocodeUrl(m_service, position), map_answer::kMaxAnswerBytes,
            [done = std::move(done)](const Answer& a) {
                if (a.result != ObjectHttpGet::Result::kOk) {
                    done(false, QString::fromLatin1(kNoAnswerStatus));
                    return;
                }
                const map_answer::PlaceAnswer place = map_answer::ReadPlaceAnswer(a.body);
                done(place.ok, QString::fromStdString(place.ok ? place.address : place.status));
            });
}

void MapPage::moveRetakePosition(const QString& lat, const QString& lng) {
    // The two texts are joined and parsed as one "lat,lng" pair; if that fails the default
    // position stays. Nothing is redrawn here, and the deferred step of initialize picks the new
    // value up.
    const std::optional<MapLatLng> p =
        map_projection::ParsePosition((lat + QLatin1Char(',') + lng).toStdString());
    if (!p) return;
    m_default = *p;
}

// Takes "left,top,right,bottom" in view pixels. Text without exactly four whole numbers is
// ignored, and no signal follows.
void MapPage::makeResultAddress(const QString& rect) {
    const QStringList parts = rect.split(QLatin1Char(','));
    if (parts.size() != 4) return;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return;
    }
    const int left = v[0], top = v[1], right = v[2], bottom = v[3];
    // Pixel rows grow downwards while latitude grows northwards, so the south-west corner comes
    // from left and bottom.
    const MapLatLng sw = m_view.ToLatLng(left, bottom);
    const MapLatLng ne = m_view.ToLatLng(right, top);
    if (m_location && !m_locationTitle.isEmpty()) {
        const MapPixel at = m_view.ToView(*m_location);
        // A titled marker inside the rectangle, edges included, answers at once without a request.
        // For "10,20,110,80" a marker at (110, 80) still counts.
        if (at.x >= left && at.x <= right && at.y >= top && at.y <= bottom) {
            emit EXITGOOGLEMAP(Coordinate(m_location->lat), Coordinate(m_location->lng),
                               m_locationTitle);
            return;
        }
    }
    // The middle is taken in degrees: latitudes 10 and 20 give 15.
    const MapLatLng centre{(sw.lat + ne.lat) / 2.0, (sw.lng + ne.lng) / 2.0};
    ReverseGeocode(centre, [this, centre](bool ok, const QString& text) {
        if (!ok) {
            // Reported, so that the dialog does not wait for an answer that never comes.
            emit SEARCHRESULTGOOGLEMAP(QStringLiteral("Geocoder failed due to: ") + text);
            return;
        }
        // Remembered as well, because PlaceMarkerAt sends this address with its signal.
        m_captureAddress = text;
        emit EXITGOOGLEMAP(Coordinate(centre.lat), Coordinate(centre.lng), text);
    });
}

void MapPage::PlaceMarkerAt(MapLatLng position, const QString& title) {
    m_view.SetCenter(position);
    m_location = position;
    // Kept so that makeResultAddress can return the place without looking it up.
    m_locationTitle = title;
    // This also emits PictureChanged, so the marker appears before the new pictures arrive.
    RequestPictures();
    emit SEARCHPOSITIONGOOGLEMAP(Coordinate(position.lat), Coordinate(position.lng),
                                 m_captureAddress);
}

void MapPage::SearchAddress(const QString& text) {
    // The old marker goes at once, so a search that fails leaves none from an earlier one.
    if (m_location) {
        m_location.reset();
        m_locationTitle.clear();
        emit PictureChanged();
    }
    const std::string query = text.toStdString();
    // Two steps: the place search first, and the address lookup only when that brings no usable
    // place. The query is copied into the handler because text is gone by then.
    Request(
        map_answer::PlaceSearchUrl(m_service, query), map_answer::kMaxAnswerBytes,
        [this, query](const Answer& a) {
            if (a.result == ObjectHttpGet::Result::kOk) {
                const map_answer::PlaceAnswer place = map_answer::ReadPlaceAnswer(a.body);
                if (place.ok) {
                    PlaceMarkerAt(place.location, QString::fromStdString(place.address));
                    return;
                }
            }
            // The place search found nothing: the text as an address.
            Request(
                map_answer::GeocodeUrl(m_service, query), map_answer::kMaxAnswerBytes,
                [this](const Answer& g) {
                    // Stays at this value when the download itself fails; an answer without a
                    // place replaces it with the service's status.
                    std::string status = kNoAnswerStatus;
                    if (g.result == ObjectHttpGet::Result::kOk) {
                        const map_answer::PlaceAnswer place = map_answer::ReadPlaceAnswer(g.body);
                        if (place.ok) {
                            PlaceMarkerAt(place.location, QString::fromStdString(place.address));
                            return;
                        }
                        status = place.status;
                    }
                    emit SEARCHRESULTGOOGLEMAP(
                        QStringLiteral("Geocode was not successful for the following reason: ") +
                        QString::fromStdString(status));
                });
        });
}

bool MapPage::SetEndpoint(std::optional<MapLatLng>* marker, QString* title) {
    // Until there has been a right click there is no position to use, and the caller gets false.
    if (!m_rightClick) return false;
    const MapLatLng at = *m_rightClick;
    *marker = at;
    // The old title belongs to the former position, so it is cleared before the new address is
    // known.
    title->clear();
    emit PictureChanged();
    // The pointers lead to members of this page, whose handlers run only from its own TakeAnswers.
    // The exact comparison of coordinates works because the marker was set from the same copy: if
    // it was moved or cleared meanwhile, the address is dropped.
    ReverseGeocode(at, [this, marker, title, at](bool ok, const QString& text) {
        if (!ok) {
            emit SEARCHRESULTGOOGLEMAP(QStringLiteral("Geocoder failed due to: ") + text);
            return;
        }
        // A marker moved meanwhile keeps its own title.
        if (*marker && (*marker)->lat == at.lat && (*marker)->lng == at.lng) *title = text;
    });
    return true;
}

bool MapPage::setStartMarker() {
    return SetEndpoint(&m_start, &m_startTitle);
}

bool MapPage::setEndMarker() {
    return SetEndpoint(&m_end, &m_endTitle);
}

bool MapPage::getDirections() {
    if (!m_start || !m_end) return false;
    // Each call outdates the one before, so of two quick requests only the later route can be
    // drawn.
    const uint64_t generation = ++m_routeGeneration;
    Request(map_answer::DirectionsUrl(m_service, *m_start, *m_end), map_answer::kMaxAnswerBytes,
            [this, generation](const Answer& a) {
                std::string status = kNoAnswerStatus;
                if (a.result == ObjectHttpGet::Result::kOk) {
                    map_answer::RouteAnswer route = map_answer::ReadRouteAnswer(a.body);
                    if (route.ok) {
                        // A route asked before the map was cleared is not drawn.
                        if (generation != m_routeGeneration) return;
                        // The former route stays on the map until this point, so a failed request
                        // leaves it as it was.
                        m_route = std::move(route.path);
                        emit PictureChanged();
                        return;
                    }
                    status = route.status;
                }
                emit SEARCHRESULTGOOGLEMAP(QStringLiteral("Directions failed due to:") +
                                           QString::fromStdString(status));
            });
    return true;
}

bool MapPage::setClearMarkers() {
    m_start.reset();
    m_end.reset();
    m_location.reset();
    m_startTitle.clear();
    m_endTitle.clear();
    m_locationTitle.clear();
    m_route.clear();
    // Outdates a route still on its way, which would otherwise appear on the cleared map. The
    // stored right click is kept, so a marker can be set there again.
    ++m_routeGeneration;
    emit PictureChanged();
    return true;
}

bool MapPage::getDirectionsEnabled() const {
    // The same condition getDirections tests, so the command is offered only when it can run.
    return m_start && m_end;
}

bool MapPage::getClearMapEnabled() const {
    // A route counts by itself, apart from the two end markers.
    return m_start || m_end || !m_route.empty();
}
