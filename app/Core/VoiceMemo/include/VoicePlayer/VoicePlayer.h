#pragma once

// The media player behind voice memo playback: it loads one local audio file, plays, pauses,
// stops and seeks it, and reports its position, length and state. Positions and lengths are in
// seconds; states are the control's numbers. Loading may finish later: until the length is
// known, duration() is 0.0.

#include <string>

namespace ControlCore {

class VoicePlayer {
public:
    enum State { kStopped = 0, kPlaying = 2, kPaused = 4 };
    // Results of the calls: 0 done, negative refused.
    enum Result { kDone = 0, kNoPlayer = -1, kNoMedia = -2, kBackendError = -3 };

    virtual ~VoicePlayer() = default;
    // Loads the local file at the path (never taken as an address); playback does not start.
    virtual int load(const std::string& localFile) = 0;
    virtual void unload() = 0;
    virtual int play() = 0;
    virtual int pause() = 0;
    virtual int stop() = 0;
    virtual int seek(double seconds) = 0;
    virtual double position() = 0;
    virtual double duration() = 0;
    // kStopped also after the end of the media and after an error.
    virtual int state() = 0;
    // Whether the loaded media failed (the text says how).
    virtual bool hasError() = 0;
    virtual std::string errorText() = 0;
};

}  // namespace ControlCore
