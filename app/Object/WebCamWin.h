#pragma once

// The child window of the webcam dialogs that shows the live picture: the latest frame of the
// webcam's video sink stretched over the window and enlarged about its centre by the zoom. It
// can freeze what it shows into a 399 x 356 frame (32-bit pixels, rows bottom-up, as a bitmap
// file stores them), paint that frame shrunk into the playback area, and save it as a bitmap
// file.

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Object/DSWebCam.h"

class QVideoFrame;
class QVideoSink;

class CWebCamWin : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFrameWidth = 399;
    static constexpr int kFrameHeight = 356;
    static constexpr int kFrameBytes = kFrameWidth * kFrameHeight * 4;
    static constexpr int kFileHeaderSize = 14;
    static constexpr int kInfoHeaderSize = 40;
    static constexpr int kFileSize = kFileHeaderSize + kInfoHeaderSize + kFrameBytes;
    // Where the frozen frame and the playback picture lie.
    static constexpr int kPlayLeft = 9;
    static constexpr int kPlayTop = 20;
    static constexpr int kPlayWidth = 380;
    static constexpr int kPlayHeight = 265;
    // The largest frame taken from the camera, in pixels.
    static constexpr int64_t kMaxFramePixels = 8192LL * 8192LL;

    explicit CWebCamWin(std::unique_ptr<IWebCamBackend> backend = nullptr);
    ~CWebCamWin() override;

    // Becomes a visible child of parent at (0, 0) with the given size, with the webcam's file
    // set to outputFile; false (and nothing shown) when the webcam cannot be set up.
    bool Create(QWidget* parent, const QSize& size, const QString& outputFile);

    // Copies what the window shows into the frame buffer.
    void GrabFrame();
    // Writes the frame as a new bitmap file at path (an existing file is not replaced): 0, or
    // the negated system error.
    int SaveFrame(const QString& path) const;
    // Enlarges the live picture about its centre; true for 1 <= factor <= 2.5.
    bool SetZoom(float factor);
    float GetZoom() const { return m_zoom; }

    bool m_bFrozen = false;
    DSWebCam* GetWebCam() const { return m_webCam.get(); }
    QVideoSink* GetSink() const { return m_sink.get(); }
    const std::vector<uint8_t>& GetFrameBuffer() const { return m_frame; }
    // The frame buffer as a picture (top row first).
    QImage FrameImage() const;
    // The latest live frame, as taken from the sink (null before the first).
    const QImage& LiveImage() const { return m_live; }

signals:
    void devicesChanged();
    void recordingFinished(bool ok);
    void webCamError(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void TakeFrame(const QVideoFrame& frame);
    void PaintLive(QPainter& painter, const QSize& area) const;

    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<DSWebCam> m_webCam;
    std::vector<uint8_t> m_frame;
    QImage m_live;
    float m_zoom = 1.0f;
};
