#pragma once

// The map dialog's map: one interactive map over the map service's web endpoints, with a
// location marker (the searched place), start and end markers set where the user right-clicked,
// a driving route between them, and the capture rectangle turned into coordinates and an
// address. The program calls its functions; it answers through four signals. The view's
// pictures, searches, geocoding and routes are fetched by one worker thread; answers are queued
// to the UI thread, and an answer for an older view, or one arriving after the page is gone, is
// dropped. Host and key are the settings "Map/Host" and "Map/ApiKey".

#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Object/MapPage/MapAnswer.h"
#include "Object/MapPage/MapProjection.h"
#include "Object/ObjectHttpGet.h"
#include "ThreadWake/WakingQueue.h"

namespace ControlCore {
class ThreadWake;
}

class MapPage : public QObject {
    Q_OBJECT
public:
    // The fallback centre until moveRetakePosition replaces it.
    static constexpr MapLatLng kDefaultPosition{48.856600, 2.352200};

    explicit MapPage(QObject* parent = nullptr);
    // Stops the worker; answers still on their way are dropped.
    ~MapPage() override;

    // The service, read from the settings on construction. Without a host or a key nothing is
    // sent: every request is answered as refused.
    void SetService(map_answer::Service service);
    // Whether the settings name the map service's host and key ("Map/Host", "Map/ApiKey").
    static bool IsServiceSet();
    const map_answer::Service& Service() const { return m_service; }

    // Starts the map: zoom 16 on the default position, then (the device's position being unknown)
    // the default position current at the next turn of the event loop; the default position is
    // reverse-geocoded for the first capture address.
    void initialize();

    // The view.
    void SetViewSize(int width, int height);
    const MapViewport& Viewport() const { return m_view; }
    void Pan(int dx, int dy);
    void ZoomAt(int steps, int x, int y);
    // The map's pictures as they have arrived, with the route and markers drawn over them.
    QImage Composed() const;
    // True once every picture of the current view has arrived.
    bool IsComplete() const { return m_missing == 0; }
    // A right click at view pixel (x, y): remembered, and MY_CONTEXTMENU reports it.
    void RightClick(int x, int y);

    std::optional<MapLatLng> LocationMarker() const { return m_location; }
    QString LocationTitle() const { return m_locationTitle; }
    std::optional<MapLatLng> StartMarker() const { return m_start; }
    std::optional<MapLatLng> EndMarker() const { return m_end; }
    QString StartTitle() const { return m_startTitle; }
    QString EndTitle() const { return m_endTitle; }
    const std::vector<MapLatLng>& Route() const { return m_route; }
    QString CaptureAddress() const { return m_captureAddress; }
    MapLatLng DefaultPosition() const { return m_default; }

    // The page's functions.
    void moveRetakePosition(const QString& lat, const QString& lng);
    void makeResultAddress(const QString& rect);
    void SearchAddress(const QString& text);
    bool setStartMarker();
    bool setEndMarker();
    bool getDirections();
    bool setClearMarkers();
    bool getDirectionsEnabled() const;
    bool getClearMapEnabled() const;

    // Requests sent and not answered yet (tests wait for 0).
    int Pending() const { return static_cast<int>(m_waiting.size()); }

signals:
    void MY_CONTEXTMENU(int x, int y);
    void EXITGOOGLEMAP(const QString& lat, const QString& lng, const QString& address);
    void SEARCHPOSITIONGOOGLEMAP(const QString& lat, const QString& lng, const QString& address);
    void SEARCHRESULTGOOGLEMAP(const QString& error);
    // The composed picture changed (a picture arrived, a marker or the route changed).
    void PictureChanged();
    // Every request sent so far has been answered.
    void Idle();

private:
    struct Job {
        uint64_t id = 0;
        std::string url;
        size_t maxBytes = 0;
        uint64_t pictureGeneration = 0;  // a picture of that view; 0 for the other requests
    };
    struct Answer {
        uint64_t id = 0;
        ObjectHttpGet::Result result = ObjectHttpGet::Result::kFailed;
        std::string body;
    };
    using Handler = std::function<void(const Answer&)>;

    void Request(std::string url, size_t maxBytes, Handler handler, uint64_t pictureGeneration = 0);
    void Work();
    void TakeAnswers();
    void RequestPictures();
    void OnPicture(uint64_t generation, const MapPicturePiece& piece, const Answer& answer);
    // Reverse-geocodes a position: done gets the first result's address, or the failed status.
    void ReverseGeocode(MapLatLng position,
                        std::function<void(bool ok, const QString& addressOrStatus)> done);
    void PlaceMarkerAt(MapLatLng position, const QString& title);
    bool SetEndpoint(std::optional<MapLatLng>* marker, QString* title);

    map_answer::Service m_service;
    MapViewport m_view;
    MapLatLng m_default = kDefaultPosition;
    QImage m_base;
    uint64_t m_generation = 0;
    int m_missing = 0;

    std::optional<MapLatLng> m_location, m_start, m_end, m_rightClick;
    QString m_locationTitle, m_startTitle, m_endTitle;
    std::vector<MapLatLng> m_route;
    QString m_captureAddress;

    // UI thread: what to do with each answer.
    uint64_t m_nextId = 1;
    std::map<uint64_t, Handler> m_waiting;

    // The worker's jobs.
    std::mutex m_mutex;
    std::condition_variable m_wakeWorker;
    std::deque<Job> m_jobs;
    bool m_stop = false;
    std::atomic<bool> m_stopFlag{false};
    // The view whose pictures are still wanted: the worker skips older ones.
    std::atomic<uint64_t> m_wantedPictures{0};
    uint64_t m_routeGeneration = 0;

    std::unique_ptr<ControlCore::ThreadWake> m_wake;
    std::unique_ptr<ControlCore::WakingQueue<Answer>> m_answers;
    std::thread m_worker;
};
