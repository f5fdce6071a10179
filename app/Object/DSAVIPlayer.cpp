#include "Object/DSAVIPlayer.h"

#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>
#include <QWidget>

#include "Common/KavelMessage.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kPlayerLog = "[APP] ";
constexpr int kPlayerFailed = -1;

}  // namespace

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
    Close();
    if (videoOwner == nullptr || m_file.isEmpty()) return kPlayerFailed;
    m_notify = notify;
    m_video = new QVideoWidget(videoOwner);
    m_video->setObjectName(QStringLiteral("PlaybackVideo"));
    m_video->setGeometry(9, 20, 380, 265);
    m_video->show();
    m_player = std::make_unique<QMediaPlayer>();
    m_player->setVideoOutput(m_video.data());
    connect(
        m_player.get(), &QMediaPlayer::errorOccurred, this,
        [](QMediaPlayer::Error, const QString& text) { CheckPlayerResult(kPlayerFailed, text); });
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia) Rewind();
            });
    m_player->setSource(QUrl::fromLocalFile(m_file));
    if (m_player->error() != QMediaPlayer::NoError) {
        CheckPlayerResult(kPlayerFailed, m_player->errorString());
        return kPlayerFailed;
    }
    return 0;
}

int DSAVIPlayer::Play() {
    if (!m_player) return kPlayerFailed;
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
        m_player->disconnect(this);
        StopIfRunning();
        m_player->setVideoOutput(nullptr);
        m_player.reset();
    }
    delete m_video.data();
    m_video = nullptr;
    m_notify = nullptr;
}
