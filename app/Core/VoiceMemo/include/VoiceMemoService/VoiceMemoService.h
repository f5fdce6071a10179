#pragma once

// The voice windows' front on a note's voice memos: it owns one VoiceMemoControl, made by
// construct, and forwards every operation to it. Without a control (before construct, after
// destruct) every operation writes its name as an error line and answers 0, 0.0, null or empty
// text (-1 for getVoiceTagCountInCurPage). The windows make a new service for every use, so the
// control reflects the note at that moment. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "VoiceMemoControl/VoiceMemoControl.h"
#include "VoiceMemoControlInterface/VoiceMemoControlInterface.h"
#include "VoicePlayer/VoicePlayer.h"

namespace ControlCore {

class VoiceMemoNoteAccess;

class VoiceMemoService : public virtual VoiceMemoControlInterface {
public:
    VoiceMemoService();
    ~VoiceMemoService() override;
    VoiceMemoService(const VoiceMemoService&) = delete;
    VoiceMemoService& operator=(const VoiceMemoService&) = delete;

    // Makes and constructs the control with the note and the player (none: playback is
    // refused); true whatever the control's own construction gives. A second call is refused.
    bool construct(void* parentWindow, VoiceMemoNoteAccess* note,
                   std::unique_ptr<VoicePlayer> player = nullptr);
    void destruct();

    int setOnVoiceMemoListener(OnVoiceMemoListener* listener) override;
    const VoiceData_FileInfo* getCurrentVoice() override;
    int getVoiceCount() override;
    int setVoice(int index) override;
    int removeVoice() override;
    void renameVoice(int index, const std::string& name) override;
    const VoiceMemoList* getVoiceList() override;
    const VoiceData_TagInfo* addVoiceTag(int time) override;
    void removeVoiceTag(const VoiceData_TagInfo* tag) override;
    const VoiceTagList* getVoiceTagList() override;
    int recordStart() override;
    int recordStop() override;
    int recordCancel() override;
    int recordPause() override;
    int recordResume() override;
    int importGetFile(int what) override;
    int setPlayStartPosition(int ms) override;
    int playStart() override;
    int playStop() override;
    int playPause() override;
    double getPlayDuration() override;
    double getCurrentPlayPosition() override;
    int64_t getRecDuration() override;
    int getState() override;
    int release() override;
    std::string stringForTime(int64_t ms) override;

    int getCurrentVoiceIndex();
    void removeVoiceTagFromDoc(const std::string& memoPath);
    int getVoiceTagCountInCurPage();
    // Seconds; 0 without a control.
    int setCurrentPlayPosition(int seconds);
    // The play position as clock text; empty without a control.
    std::string getCurrentPlayPositionText();
    // The memo's name, date text and duration text; empty outside the list.
    std::string getVoiceTitleByIndex(int index);
    std::string getVoiceInfoByIndex(int index);
    std::string getVoiceDurationByIndex(int index);
    // The current page's voice tags of the selected memo; null without a selected memo.
    std::unique_ptr<std::vector<const VoiceData_TagInfo*>> getCurrentVoiceTagList();

private:
    std::unique_ptr<VoiceMemoControl> m_control;
};

}  // namespace ControlCore
