#pragma once

// The voice memos of one open note: the memo list read from the note when the control is
// constructed (the note's extra-data arrays "VoiceMemo", the attachment keys, and
// "VoiceMemo_DisplayName", the names, entry i of both describing memo i; each memo an attached
// ".m4a" file), renaming and removing memos, and the voice tags of the current page (page
// objects of type 23 pointing at a moment of a memo). Memo files are read only inside the note's
// working folder, never through a symbolic link; a memo whose file is missing or lies elsewhere
// is listed as unavailable. Changes are made in the note document at once and mark the note
// changed. Playback goes through the player given at construction (none: every playback call
// is refused). UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VoiceData/VoiceData.h"
#include "VoiceMemoControlInterface/VoiceMemoControlInterface.h"
#include "VoicePlayer/VoicePlayer.h"

namespace ControlCore {

class VoiceMemoNoteAccess;
class VoiceMemoControlImpl;

class VoiceMemoControl : public virtual VoiceMemoControlInterface {
public:
    using MemoList = VoiceMemoList;
    using TagList = VoiceTagList;

    VoiceMemoControl();
    ~VoiceMemoControl() override;
    VoiceMemoControl(const VoiceMemoControl&) = delete;
    VoiceMemoControl& operator=(const VoiceMemoControl&) = delete;

    // Reads the note's memos and the voice tags of its current page. False only when the
    // control is already constructed or its body cannot be made; a note without memos gives
    // empty lists. The note is not owned; parentWindow is kept for the player's owner.
    bool construct(void* parentWindow, VoiceMemoNoteAccess* note,
                   std::unique_ptr<VoicePlayer> player = nullptr);
    void destruct();

    int getVoiceCount() override;
    // The memos in note order; null when there is none.
    const MemoList* getVoiceList() override;
    // The copy of the memo setVoice selected, its path resolved; null without a body.
    const VoiceData_FileInfo* getCurrentVoice() override;
    // The selected memo's index, -1 when none is selected (and 0 without a body).
    int getCurrentVoiceIndex();
    // Selects memo index (its record copied, its path resolved) and loads its file into the
    // player, or unloads the player when the memo has no playable file; gives 1. -1 unloads the
    // player, keeps the selection and gives 0; an index outside the list gives 1 and changes
    // nothing.
    int setVoice(int index) override;
    // The name, date text and duration text of a memo; null outside the list.
    const std::string* getVoiceTitleByIndex(int index);
    const std::string* getVoiceInfoByIndex(int index);
    const std::string* getVoiceDurationByIndex(int index);

    // Renames memo index: its entry of "VoiceMemo_DisplayName" alone changes.
    void renameVoice(int index, const std::string& name) override;
    // Removes the selected memo: its file is detached, entry i of both arrays goes (nothing
    // else), its voice tags leave every page, and the selection is cleared. Gives 0.
    int removeVoice() override;

    // A voice-tag record for the selected memo at the time given (kept as given), on the
    // current page; null without a selected memo. The page is not touched.
    const VoiceData_TagInfo* addVoiceTag(int time) override;
    // Drops the first record of that title and time.
    void removeVoiceTag(const VoiceData_TagInfo* tag) override;
    // The voice-tag records; null when the note holds no opened document.
    const TagList* getVoiceTagList() override;
    // How many records lie on the current page, whichever memo; -1 without a body or document.
    int getVoiceTagCountInCurPage();
    // The records of the current page that belong to the selected memo (the records stay the
    // control's); null without a selected memo.
    std::unique_ptr<std::vector<const VoiceData_TagInfo*>> getCurrentVoiceTagList();
    // Removes the voice-tag objects of the memo (by its file's base name) from every page that
    // loads, refreshes the note and rebuilds the records.
    void removeVoiceTagFromDoc(const std::string& memoPath);

    // The file a stored memo path names inside the note's working folder: "kvx://" and a
    // relative rest resolve there, any other path is taken only when it lies inside it; none
    // otherwise, or without a working folder.
    std::optional<std::string> getAbsoluteFilepath(const std::string& path);
    // The base name of a path: its last component without the last extension (all of it when it
    // has none). False for an empty path.
    static bool getFilenameFromFilepath(const std::string& path, std::string& out);
    // The file's last-write date, "dd/MM/yyyy" in local time; empty when the file does not open.
    std::string getVoiceMemofileInfo(const std::string& resolvedPath);
    // The file's length, "mm:ss" (more digits for 100 minutes or more); "00:00" when unknown.
    std::string getVoiceMemofileDuration(const std::string& resolvedPath);
    // The duration text of a length in milliseconds.
    static std::string durationText(uint32_t ms);

    // Playback. Transport calls give the player's result (VoicePlayer::Result; kNoPlayer
    // without a player); the stored state is the one the call reached, or the player's own when
    // the call was refused.
    int setOnVoiceMemoListener(OnVoiceMemoListener* listener) override;
    // Only a selected memo whose file is a regular ".m4a" file (any case) inside the working
    // folder plays; -1 otherwise.
    int playStart() override;
    int playStop() override;
    int playPause() override;
    // Positions are clamped to 0 ... the memo's length; negative ones are refused (kNoMedia).
    int setPlayStartPosition(int ms) override;
    int setCurrentPlayPosition(int seconds);
    double getPlayDuration() override;
    double getCurrentPlayPosition() override;
    // The play position as clock text, "mm:ss".
    std::string getCurrentPlayPositionString();
    // Asks the player and keeps its state (0, 2 or 4); the end of the media reads 0.
    int getState() override;
    void setState(int state);
    // "h:mm:ss" from an hour on, else "00:mm:ss"; negative times read as 0.
    std::string stringForTime(int64_t ms) override;
    int recordStart() override;
    int recordStop() override;
    int recordCancel() override;
    int recordPause() override;
    int recordResume() override;
    int importGetFile(int what) override;
    int64_t getRecDuration() override;
    int release() override;

private:
    std::unique_ptr<VoiceMemoControlImpl> m_impl;
};

}  // namespace ControlCore
