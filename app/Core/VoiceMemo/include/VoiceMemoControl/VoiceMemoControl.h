#pragma once

// The voice memos of one open note: the memo list read from the note when the control is
// constructed (the note's extra-data arrays "VoiceMemo", the attachment keys, and
// "VoiceMemo_DisplayName", the names, entry i of both describing memo i; each memo an attached
// ".m4a" file), renaming and removing memos, and the voice tags of the current page (page
// objects of type 23 pointing at a moment of a memo). Memo files are read only inside the note's
// working folder, never through a symbolic link; a memo whose file is missing or lies elsewhere
// is listed as unavailable. Changes are made in the note document at once and mark the note
// changed. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VoiceData/VoiceData.h"

namespace ControlCore {

class VoiceMemoNoteAccess;
class VoiceMemoControlImpl;

class VoiceMemoControl {
public:
    using MemoList = std::vector<std::unique_ptr<VoiceData_FileInfo>>;
    using TagList = std::vector<std::unique_ptr<VoiceData_TagInfo>>;

    VoiceMemoControl();
    virtual ~VoiceMemoControl();
    VoiceMemoControl(const VoiceMemoControl&) = delete;
    VoiceMemoControl& operator=(const VoiceMemoControl&) = delete;

    // Reads the note's memos and the voice tags of its current page. False only when the
    // control is already constructed or its body cannot be made; a note without memos gives
    // empty lists. The note is not owned; parentWindow is kept for the player.
    bool construct(void* parentWindow, VoiceMemoNoteAccess* note);
    void destruct();

    int getVoiceCount();
    // The memos in note order; null when there is none.
    const MemoList* getVoiceList();
    // The copy of the memo setVoice selected, its path resolved; null without a body.
    const VoiceData_FileInfo* getCurrentVoice();
    // The selected memo's index, -1 when none is selected (and 0 without a body).
    int getCurrentVoiceIndex();
    // Selects memo index (its record copied, its path resolved) and gives 1; -1 clears nothing
    // and gives 0; an index outside the list gives 1 and changes nothing.
    int setVoice(int index);
    // The name, date text and duration text of a memo; null outside the list.
    const std::string* getVoiceTitleByIndex(int index);
    const std::string* getVoiceInfoByIndex(int index);
    const std::string* getVoiceDurationByIndex(int index);

    // Renames memo index: its entry of "VoiceMemo_DisplayName" alone changes.
    void renameVoice(int index, const std::string& name);
    // Removes the selected memo: its file is detached, entry i of both arrays goes (nothing
    // else), its voice tags leave every page, and the selection is cleared. Gives 0.
    int removeVoice();

    // A voice-tag record for the selected memo at the time given (kept as given), on the
    // current page; null without a selected memo. The page is not touched.
    const VoiceData_TagInfo* addVoiceTag(int time);
    // Drops the first record of that title and time.
    void removeVoiceTag(const VoiceData_TagInfo* tag);
    // The voice-tag records; null when the note holds no opened document.
    const TagList* getVoiceTagList();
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

private:
    std::unique_ptr<VoiceMemoControlImpl> m_impl;
};

}  // namespace ControlCore
