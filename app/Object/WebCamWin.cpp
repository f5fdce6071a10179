/*
 * Receives camera frames through a video sink, paints them zoomed, and freezes and saves one as a
 * 32-bit bitmap. TakeFrame keeps the newest frame in m_live; GrabFrame renders it at the current
 * zoom into m_frame, whose rows run bottom-up as in the file. From then on m_bFrozen, set by the
 * owner, decides which of the two paintEvent shows, and SaveFrame writes m_frame. Backend
 * callbacks are passed on as signals.
 */
#include "Object/WebCamWin.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QRectF>
#include <QVideoFrame>
#include <QVideoSink>
#include <cerrno>
#include <cstring>

#include "orvi/Log.h"

namespace {

constexpr const char* kWebCamWinLog = "[APP] ";
// The live picture is kept at the size the largest zoom shows it, so zooming keeps detail.
constexpr int kWebCamLiveWidth = 998;
constexpr int kWebCamLiveHeight = 890;
// The 399 x 356 live view times 2.5 is 997.5 x 890, the size kept above; change them together.
constexpr float kWebCamMaxZoom = 2.5f;

// Writes single bytes, so the result does not depend on the machine's byte order: 32 becomes 20 00
// in hex.
void PutBitmapLe16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void PutBitmapLe32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

CWebCamWin::CWebCamWin(std::unique_ptr<IWebCamBackend> backend)
    : QWidget(nullptr),
      m_sink(std::make_unique<QVideoSink>()),
      m_webCam(std::make_unique<DSWebCam>(std::move(backend))),
      m_frame(kFrameBytes, 0) {
    setObjectName(QStringLiteral("WebCamWin"));
    // Qt does not clear the background with this attribute, so paintEvent has to fill the whole
    // area in both of its branches.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_sink.get(), &QVideoSink::videoFrameChanged, this,
            [this](const QVideoFrame& frame) { TakeFrame(frame); });
    IWebCamBackend* cam = m_webCam->GetBackend();
    cam->onDevicesChanged = [this] { emit devicesChanged(); };
    cam->onFinished = [this](bool ok) { emit recordingFinished(ok); };
    cam->onError = [this](const QString& text) {
        CheckWebCamResult(kWebCamFailed, text);
        emit webCamError(text);
    };
}

// The callbacks capture this, so they are cleared before Cleanup; otherwise stopping the camera
// could emit signals from a window being destroyed.
CWebCamWin::~CWebCamWin() {
    IWebCamBackend* cam = m_webCam->GetBackend();
    cam->onDevicesChanged = nullptr;
    cam->onFinished = nullptr;
    cam->onError = nullptr;
    m_webCam->Cleanup();
}

bool CWebCamWin::Create(QWidget* parent, const QSize& size, const QString& outputFile) {
    m_webCam->m_outputFile = outputFile;
    // On failure the window still has no parent, so the caller has to delete it.
    if (m_webCam->Init(m_sink.get()) != 1) return false;
    setParent(parent);
    setGeometry(0, 0, size.width(), size.height());
    // setParent hides a widget, so show() has to come after it.
    show();
    m_webCam->StartPreview();
    return true;
}

void CWebCamWin::TakeFrame(const QVideoFrame& frame) {
    if (!frame.isValid() || frame.width() <= 0 || frame.height() <= 0) return;
    // The product is taken in 64 bits: 65536 x 65536 would overflow an int. The test precedes
    // toImage, so an oversized frame is never converted.
    if (static_cast<int64_t>(frame.width()) * frame.height() > kMaxFramePixels) {
        ORVI_LOG(0, kWebCamWinLog, "CWebCamWin: a frame of %d x %d is too large", frame.width(),
                 frame.height());
        return;
    }
    const QImage image = frame.toImage();
    if (image.isNull()) return;
    m_live = image
                 .scaled(kWebCamLiveWidth, kWebCamLiveHeight, Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation)
                 .convertToFormat(QImage::Format_RGB32);
    // While frozen, a late frame still replaces m_live but causes no repaint.
    if (!m_bFrozen) update();
}

bool CWebCamWin::SetZoom(float factor) {
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. A refused factor leaves the old zoom in place.
    if (!(factor >= 1.0f && factor <= kWebCamMaxZoom)) return false;
    m_zoom = factor;
    if (!m_bFrozen) update();
    return true;
}

void CWebCamWin::PaintLive(QPainter& painter, const QSize& area) const {
    painter.fillRect(QRect(QPoint(0, 0), area), Qt::black);
    if (m_live.isNull()) return;
    // The frame's normalized rectangle (-a, -a, 1 + a, 1 + a): enlarged about the centre.
    const double a = (static_cast<double>(m_zoom) - 1.0) * 0.5;
    const QRectF target(-a * area.width(), -a * area.height(), (1.0 + 2.0 * a) * area.width(),
                        (1.0 + 2.0 * a) * area.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_live);
}

QImage CWebCamWin::FrameImage() const {
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_ARGB32);
    const int stride = kFrameWidth * 4;
    for (int y = 0; y < kFrameHeight; ++y)
        std::memcpy(image.scanLine(y), m_frame.data() + (kFrameHeight - 1 - y) * stride, stride);
    return image;
}

// Renders through PaintLive instead of copying the screen, so the picture has the same zoomed
// section as the live view but no floating buttons. It is all black if no frame has come yet.
void CWebCamWin::GrabFrame() {
    QImage shown(kFrameWidth, kFrameHeight, QImage::Format_ARGB32);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&shown);
        PaintLive(painter, shown.size());
    }
    const int stride = kFrameWidth * 4;
    for (int y = 0; y < kFrameHeight; ++y)
        std::memcpy(m_frame.data() + (kFrameHeight - 1 - y) * stride, shown.constScanLine(y),
                    stride);
}

void CWebCamWin::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_bFrozen) {
        PaintLive(painter, size());
        return;
    }
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(kPlayLeft, kPlayTop, kPlayWidth, kPlayHeight), FrameImage());
}

int CWebCamWin::SaveFrame(const QString& path) const {
    uint8_t header[kFileHeaderSize + kInfoHeaderSize] = {};
    header[0] = 'B';
    header[1] = 'M';
    PutBitmapLe32(header + 2, kFileSize);
    PutBitmapLe32(header + 10, kFileHeaderSize + kInfoHeaderSize);
    uint8_t* info = header + kFileHeaderSize;
    PutBitmapLe32(info, kInfoHeaderSize);
    PutBitmapLe32(info + 4, kFrameWidth);
    PutBitmapLe32(info + 8, kFrameHeight);  // positive: rows bottom-up
    PutBitmapLe16(info + 12, 1);
    PutBitmapLe16(info + 14, 32);
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes an existing name fail with EEXIST, which OnOk answers with a new name; mode
    // 0600 lets only the owner read the picture.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return -errno;
    const auto writeAll = [fd](const uint8_t* data, size_t size) {
        // write() may take only part of the data: if 60 of 100 bytes go out, the next turn sends
        // the other 40. A result of 0 is reported as a full disk, so the loop cannot spin.
        while (size > 0) {
            const ssize_t done = ::write(fd, data, size);
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) return done < 0 ? -errno : -ENOSPC;
            data += done;
            size -= static_cast<size_t>(done);
        }
        return 0;
    };
    int result = writeAll(header, sizeof(header));
    if (result == 0) result = writeAll(m_frame.data(), m_frame.size());
    // A failed close counts as a failed save, but does not replace an earlier error.
    if (::close(fd) != 0 && result == 0) result = -errno;
    // This point is reached only if the open above created the file, so the unlink removes a
    // partial picture and never a file that was there before.
    if (result != 0) {
        ::unlink(name.constData());
        ORVI_LOG(0, kWebCamWinLog, "CWebCamWin: the picture %s was not written: %s",
                 name.constData(), std::strerror(-result));
    }
    return result;
}
