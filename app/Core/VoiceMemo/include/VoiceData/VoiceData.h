#pragma once

// The records the voice windows read: one voice memo of a note, and one voice tag (a page object
// pointing at a moment of a memo). Text is UTF-8.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ControlCore {

class VoiceData_FileInfo {
public:
    VoiceData_FileInfo() = default;
    virtual ~VoiceData_FileInfo() = default;

    // Replaces all four values.
    void set(const std::string& newName, const std::string& newPath, const std::string& newInfo,
             const std::string& newDuration) {
        name = newName;
        path = newPath;
        info = newInfo;
        duration = newDuration;
    }

    std::string name;      // the display name
    std::string path;      // the file's path as the note gives it for the memo's key
    std::string info;      // the file's date, "dd/MM/yyyy"; empty when it cannot be read
    std::string duration;  // "mm:ss"; "00:00" when the length cannot be read
    // False for a memo whose file is missing or lies outside the note's working folder: it is
    // listed (it may be renamed or removed) but cannot be played.
    bool available = false;
};

class VoiceData_TagInfo {
public:
    VoiceData_TagInfo() = default;
    virtual ~VoiceData_TagInfo() = default;

    std::string title;
    std::string filePath;
    std::string pageId;
    // Milliseconds in a record read from a page; what its caller passed in one made by
    // addVoiceTag.
    int32_t time = 0;
};

using VoiceMemoList = std::vector<std::unique_ptr<VoiceData_FileInfo>>;
using VoiceTagList = std::vector<std::unique_ptr<VoiceData_TagInfo>>;

}  // namespace ControlCore
