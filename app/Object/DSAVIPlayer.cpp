/*
 * Plays a file through QMediaPlayer and paints its frames in an ordinary child widget. Open builds
 * the picture and the player and joins them by the picture's video sink; each usable frame is then
 * scaled, stored and repainted. Reaching the end of the file leads to Rewind, which hides the
 * picture and notifies the window, while Close takes everything down in a fixed order. m_file must
 * be set before Open, and Play, Pause, Rewind and StopIfRunning return a negative code without a
 * player.
 */
#include "Object/DSAVIPlayer.h"

#include <QMediaPlayer>
#include <QPaintEvent>
#include <QPainter>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>
#include <cstdint>

#include "Common/KavelMessage.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kPlayerLog = "[APP] ";
constexpr int kPlayerFailed = -1;

// The largest frame shown, in pixels.
constexpr int64_t kMaxPlaybackPixels = 8192LL * 8192LL;

}  // namespace

// The playback picture: the latest frame of its sink, stretched over the widget.
class CPlaybackPicture : public QWidget {
public:
    explicit CPlaybackPicture(QWidget* owner) : QWidget(owner) {
        // Qt does not clear the background of such a widget, so paintEvent must cover the whole
        // rectangle itself, which the black fill does even before the first frame.
        setAttribute(Qt::WA_OpaquePaintEvent);
        QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, this,
                         [this](const QVideoFrame& frame) { Take(frame); });
    }
    QVideoSink* Sink() { return &m_sink; }
    const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (m_picture.isNull()) return;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), m_picture);
    }

private:
    // A frame that fails a test is dropped and the previous picture stays.
    void Take(const QVideoFrame& frame) {
        if (!frame.isValid() || frame.width() <= 0 || frame.height() <= 0) return;
        // The product is formed in 64 bits so that large sides cannot overflow it; 8192 x 8192 is
        // still accepted. The test precedes toImage, which would allocate the full picture.
        if (static_cast<int64_t>(frame.width()) * frame.height() > kMaxPlaybackPixels) return;
        const QImage image = frame.toImage();
        if (image.isNull()) return;
        // Scaling happens once per frame, to the widget's size; expandedTo keeps both sides at
        // least 1, since scaling to an empty size gives a null image.
        m_picture = image.scaled(size().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
        update();
    }

    QVideoSink m_sink;
    QImage m_picture;
};

int CheckPlayerResult(int result, const QString& text) {
    if (result >= 0) return 0;
    if (!text.isEmpty()) ORVI_LOG(0, kPlayerLog, "DSAVIPlayer: %s", text.toUtf8().constData());
    return 1;
}

DSAVIPlayer::DSAVIPlayer() = default;

DSAVIPlayer::~DSAVIPlayer() {
    Close();
}

int DSAVIPlayer::Open(QWidget* notify, QWidget* videoOwner) {
    // Close also clears m_notify, so the new window must be stored after it.
    Close();
    if (videoOwner == nullptr || m_file.isEmpty()) return kPlayerFailed;
    m_notify = notify;
    m_video = new CPlaybackPicture(videoOwner);
    m_video->setObjectName(QStringLiteral("PlaybackVideo"));
    m_video->setGeometry(9, 20, 380, 265);
    m_video->show();
    m_player = std::make_unique<QMediaPlayer>();
    m_player->setVideoSink(m_video->Sink());
    connect(
        m_player.get(), &QMediaPlayer::errorOccurred, this,
        [](QMediaPlayer::Error, const QString& text) { CheckPlayerResult(kPlayerFailed, text); });
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia) Rewind();
            });
    m_player->setSource(QUrl::fromLocalFile(m_file));
    // Catches an error that setSource has already recorded; one that comes later is only logged
    // through errorOccurred.
    if (m_player->error() != QMediaPlayer::NoError) {
        CheckPlayerResult(kPlayerFailed, m_player->errorString());
        return kPlayerFailed;
    }
    return 0;
}

QWidget* DSAVIPlayer::GetVideoWidget() const {
    return m_video.data();
}

QImage DSAVIPlayer::CurrentPicture() const {
    return m_video ? m_video->Picture() : QImage();
}

int DSAVIPlayer::Play() {
    if (!m_player) return kPlayerFailed;
    // Rewind hides the picture, so playing again has to show it.
    if (m_video) m_video->show();
    m_player->play();
    return 0;
}

int DSAVIPlayer::Pause() {
    if (!m_player) return kPlayerFailed;
    m_player->pause();
    return 0;
}

int DSAVIPlayer::Rewind() {
    if (!m_player) return kPlayerFailed;
    m_player->stop();
    m_player->setPosition(0);
    if (m_video) m_video->hide();
    SendKavelMessage(m_notify.data(), UM_PLAYBACK_END, 0, 0);
    return 0;
}

int DSAVIPlayer::StopIfRunning() {
    if (!m_player) return kPlayerFailed;
    if (m_player->playbackState() != QMediaPlayer::StoppedState) m_player->stop();
    return 0;
}

void DSAVIPlayer::Close() {
    if (m_player) {
        // Disconnected first, so that no status change during the teardown can call Rewind and
        // notify the window.
        m_player->disconnect(this);
        StopIfRunning();
        // The sink is a member of the picture widget, so the player lets go of it before the
        // widget is deleted.
        m_player->setVideoSink(nullptr);
        m_player.reset();
    }
    // The QPointer is null if the owner has already deleted its child, and deleting null does
    // nothing.
    delete m_video.data();
    m_video = nullptr;
    m_notify = nullptr;
}
