#pragma once

// The voice memo player over Qt Multimedia: a QMediaPlayer with an audio output of its own (the
// backend needs one to play, even with no sound device). Loading is asynchronous: the length is
// 0.0 until the media is loaded. A backend error, the end of the media and a media that loads
// with no length all read as stopped (each written once as a log line). Lives on the thread
// whose event loop delivers the player's changes.

#include <memory>
#include <string>

#include "VoicePlayer/VoicePlayer.h"

class QAudioOutput;
class QMediaPlayer;

namespace ControlCore {

class QtVoicePlayer : public VoicePlayer {
public:
    QtVoicePlayer();
    ~QtVoicePlayer() override;
    QtVoicePlayer(const QtVoicePlayer&) = delete;
    QtVoicePlayer& operator=(const QtVoicePlayer&) = delete;

    int load(const std::string& localFile) override;
    void unload() override;
    int play() override;
    int pause() override;
    int stop() override;
    int seek(double seconds) override;
    double position() override;
    double duration() override;
    int state() override;
    bool hasError() override;
    std::string errorText() override;

private:
    int ready();

    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    bool m_loaded = false;
    bool m_toldError = false;
    bool m_toldEmpty = false;
};

}  // namespace ControlCore
