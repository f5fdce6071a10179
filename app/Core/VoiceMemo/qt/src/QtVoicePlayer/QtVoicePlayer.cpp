/*
 * Wraps a QMediaPlayer behind the seconds-based player interface. load hands Qt a local file and
 * returns before the media is read, so a backend failure shows up later, through state, hasError
 * or the result of the next call. play, pause, stop and seek first go through ready, which refuses
 * them when nothing is loaded or the backend has reported an error. state folds Qt's error, media
 * status and playback state into three numbers.
 */
#include "QtVoicePlayer/QtVoicePlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QString>
#include <QUrl>
#include <cmath>

#include "orvi/Log.h"

namespace ControlCore {

namespace {
constexpr const char* kPlayerLog = "[CORE] QtVoicePlayer::";
}  // namespace

QtVoicePlayer::QtVoicePlayer()
    : m_output(std::make_unique<QAudioOutput>()), m_player(std::make_unique<QMediaPlayer>()) {
    m_player->setAudioOutput(m_output.get());
}

QtVoicePlayer::~QtVoicePlayer() {
    m_player->stop();
    m_player->setAudioOutput(nullptr);
}

int QtVoicePlayer::load(const std::string& localFile) {
    // The log-once flags belong to one media, so a new load may report its own failure again.
    m_toldError = m_toldEmpty = false;
    m_player->stop();
    m_player->setSource(QUrl::fromLocalFile(QString::fromStdString(localFile)));
    // An empty path still replaces the old source, but counts as nothing loaded.
    m_loaded = !localFile.empty();
    return m_loaded ? kDone : kNoMedia;
}

void QtVoicePlayer::unload() {
    m_player->stop();
    m_player->setSource(QUrl());
    m_loaded = false;
}

// Maps the current condition to a result code; the missing media is tested first, so an error
// counts only while something is loaded.
int QtVoicePlayer::ready() {
    if (!m_loaded) return kNoMedia;
    if (m_player->error() != QMediaPlayer::NoError) return kBackendError;
    return kDone;
}

int QtVoicePlayer::play() {
    const int result = ready();
    if (result == kDone) m_player->play();
    return result;
}

int QtVoicePlayer::pause() {
    const int result = ready();
    if (result == kDone) m_player->pause();
    return result;
}

int QtVoicePlayer::stop() {
    const int result = ready();
    if (result == kDone) m_player->stop();
    return result;
}

int QtVoicePlayer::seek(double seconds) {
    const int result = ready();
    if (result != kDone) return result;
    // Also keeps NaN and infinity away from llround, whose result would be unspecified; 1.5 s
    // becomes 1500 ms.
    if (!std::isfinite(seconds) || seconds < 0.0) return kNoMedia;
    m_player->setPosition(static_cast<qint64>(std::llround(seconds * 1000.0)));
    return kDone;
}

double QtVoicePlayer::position() {
    return m_loaded ? m_player->position() / 1000.0 : 0.0;
}

double QtVoicePlayer::duration() {
    return m_loaded ? m_player->duration() / 1000.0 : 0.0;
}

int QtVoicePlayer::state() {
    if (!m_loaded) return kStopped;
    if (m_player->error() != QMediaPlayer::NoError) {
        if (!m_toldError)
            ORVI_LOG(0, kPlayerLog, "state() - the media failed: %s",
                     m_player->errorString().toUtf8().constData());
        m_toldError = true;
        return kStopped;
    }
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    if (status == QMediaPlayer::InvalidMedia) return kStopped;
    if (status == QMediaPlayer::EndOfMedia) return kStopped;
    // A media that loaded without a length is no audio to play (a picture under an audio name).
    const bool loaded = status == QMediaPlayer::LoadedMedia ||
                        status == QMediaPlayer::BufferedMedia ||
                        status == QMediaPlayer::BufferingMedia;
    // The length counts only once the status says loaded, because it is also 0 while loading is
    // still under way.
    if (loaded && m_player->duration() <= 0) {
        if (!m_toldEmpty) ORVI_LOG(0, kPlayerLog, "state() - the media has no length");
        m_toldEmpty = true;
        return kStopped;
    }
    switch (m_player->playbackState()) {
        case QMediaPlayer::PlayingState:
            return kPlaying;
        case QMediaPlayer::PausedState:
            return kPaused;
        case QMediaPlayer::StoppedState:
            break;
    }
    return kStopped;
}

bool QtVoicePlayer::hasError() {
    return m_loaded && m_player->error() != QMediaPlayer::NoError;
}

std::string QtVoicePlayer::errorText() {
    return hasError() ? m_player->errorString().toStdString() : std::string();
}

}  // namespace ControlCore
