#pragma once

// A player for the playback logic tests: it records the calls it gets, answers with results the
// test sets, and changes its state only as the test says (a pause may leave it playing, as a real
// player does until it has paused).

#include <string>
#include <vector>

#include "VoicePlayer/VoicePlayer.h"

namespace voice_test {

class FakeVoicePlayer : public ControlCore::VoicePlayer {
public:
    struct Record {
        std::vector<std::string> calls;
        std::string loaded;
        double seekedTo = -1.0;
    };
    explicit FakeVoicePlayer(Record& record) : m_record(record) {}

    int load(const std::string& file) override {
        m_record.calls.push_back("load");
        m_record.loaded = file;
        return kDone;
    }
    void unload() override {
        m_record.calls.push_back("unload");
        m_record.loaded.clear();
    }
    int play() override { return transport("play", kPlaying); }
    int pause() override { return transport("pause", pauseSticks ? kPlaying : kPaused); }
    int stop() override { return transport("stop", kStopped); }
    int seek(double seconds) override {
        m_record.calls.push_back("seek");
        m_record.seekedTo = seconds;
        return result;
    }
    double position() override { return at; }
    double duration() override { return length; }
    int state() override { return playerState; }
    bool hasError() override { return false; }
    std::string errorText() override { return {}; }

    int result = kDone;        // what the transport calls answer
    bool pauseSticks = false;  // a pause leaves the player playing
    int playerState = kStopped;
    double at = 0.0;
    double length = 0.0;

private:
    int transport(const char* call, int reached) {
        m_record.calls.push_back(call);
        if (result == kDone) playerState = reached;
        return result;
    }
    Record& m_record;
};

}  // namespace voice_test
