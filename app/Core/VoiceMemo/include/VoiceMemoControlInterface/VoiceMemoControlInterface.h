#pragma once

// What the voice windows ask of a note's voice memos, in this order: the memo list and voice
// tags, playback, and recording, which this program does not do. VoiceMemoService (the front the
// windows hold) and VoiceMemoControl (which does the work) both implement it.

#include <cstdint>
#include <string>

#include "VoiceData/VoiceData.h"

namespace ControlCore {

// Told of every playback state the control sets (0 stopped, 2 playing, 4 paused).
class OnVoiceMemoListener {
public:
    virtual ~OnVoiceMemoListener() = default;
    // Not called by the control: recording is not supported.
    virtual void onRecordStateChanged(int state) = 0;
    virtual void onStateChanged(int state) = 0;
};

class VoiceMemoControlInterface {
public:
    virtual ~VoiceMemoControlInterface() = default;

    virtual int setOnVoiceMemoListener(OnVoiceMemoListener* listener) = 0;
    virtual const VoiceData_FileInfo* getCurrentVoice() = 0;
    virtual int getVoiceCount() = 0;
    virtual int setVoice(int index) = 0;
    virtual int removeVoice() = 0;
    virtual void renameVoice(int index, const std::string& name) = 0;
    virtual const VoiceMemoList* getVoiceList() = 0;
    virtual const VoiceData_TagInfo* addVoiceTag(int time) = 0;
    virtual void removeVoiceTag(const VoiceData_TagInfo* tag) = 0;
    virtual const VoiceTagList* getVoiceTagList() = 0;
    virtual int recordStart() = 0;
    virtual int recordStop() = 0;
    virtual int recordCancel() = 0;
    virtual int recordPause() = 0;
    virtual int recordResume() = 0;
    virtual int importGetFile(int what) = 0;
    virtual int setPlayStartPosition(int ms) = 0;
    virtual int playStart() = 0;
    virtual int playStop() = 0;
    virtual int playPause() = 0;
    virtual double getPlayDuration() = 0;
    virtual double getCurrentPlayPosition() = 0;
    virtual int64_t getRecDuration() = 0;
    virtual int getState() = 0;
    virtual int release() = 0;
    virtual std::string stringForTime(int64_t ms) = 0;
};

}  // namespace ControlCore
