#pragma once

// Play voice of a selected voice tag: the tag's memo file and position, handed to the note
// window that holds the editor view (1250: wParam the position in milliseconds, the payload the
// memo's stored path), whose voice bar plays the memo from there. Only a path that names a memo
// of this note (inside its working folder, no device or pipe) and a position of 0 or more are
// handed on. UI thread only.

#include <QString>
#include <optional>

class QWidget;

namespace ControlCore {
class NoteHelper;
class ObjectManager;
}  // namespace ControlCore

struct VoiceTagPlayRequest {
    QString filePath;
    int time = 0;
};

// The first selected object's "filePath" and "time" when the note accepts them; none otherwise.
std::optional<VoiceTagPlayRequest> VoiceTagPlayRequestOf(ControlCore::NoteHelper* note,
                                                         const ControlCore::ObjectManager* objects);
// Posts the request of the selection to the editor view's note window; false when nothing was
// posted.
bool PostVoiceTagPlay(QWidget* editorView, ControlCore::NoteHelper* note,
                      const ControlCore::ObjectManager* objects);
