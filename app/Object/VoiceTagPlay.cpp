/*
 * Turns the selected object's stored path and time into a checked request and posts it to the MDI
 * window around the editor view. PostVoiceTagPlay finds the window first, then
 * VoiceTagPlayRequestOf reads and checks the data, so nothing touches the disk when there is no
 * window to tell.
 */
#include "Object/VoiceTagPlay.h"

#include <QMdiSubWindow>
#include <QVariant>
#include <QWidget>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "Common/KavelMessage.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectManager/ObjectManager.h"
#include "VoiceMemoControl/VoiceMemoControl.h"

namespace {

constexpr int kPlayVoiceTag = 1250;

// Whether the stored path names a memo of the note: resolved inside its working folder, and
// not something other than a plain file (a missing file is the voice bar's to report).
bool IsMemoOfNote(ControlCore::NoteHelper* note, const QString& path) {
    ControlCore::VoiceMemoControl memos;
    if (!memos.construct(nullptr, note)) return false;
    const std::optional<std::string> file = memos.getAbsoluteFilepath(path.toStdString());
    if (!file) return false;
    std::error_code error;
    // status() follows links, so a link is judged by its target. The not_found test comes before
    // the error test because the error code can be set for a missing file too.
    const std::filesystem::file_status status = std::filesystem::status(*file, error);
    if (status.type() == std::filesystem::file_type::not_found) return true;
    return !error && status.type() == std::filesystem::file_type::regular;
}

}  // namespace

std::optional<VoiceTagPlayRequest> VoiceTagPlayRequestOf(
    ControlCore::NoteHelper* note, const ControlCore::ObjectManager* objects) {
    if (!note || !objects) return std::nullopt;
    VoiceTagPlayRequest request;
    if (!objects->getObjectExtraDataString(QStringLiteral("filePath"), &request.filePath) ||
        request.filePath.isEmpty())
        return std::nullopt;
    request.time = objects->getObjectExtraDataInt(QStringLiteral("time"));
    // The time is tested first, which spares the file lookup for a negative position.
    if (request.time < 0 || !IsMemoOfNote(note, request.filePath)) return std::nullopt;
    return request;
}

bool PostVoiceTagPlay(QWidget* editorView, ControlCore::NoteHelper* note,
                      const ControlCore::ObjectManager* objects) {
    // The search starts at the view's parent and stops at the nearest QMdiSubWindow; a null view
    // leaves frame null.
    QWidget* frame = nullptr;
    for (QWidget* w = editorView ? editorView->parentWidget() : nullptr; w && !frame;
         w = w->parentWidget())
        if (qobject_cast<QMdiSubWindow*>(w)) frame = w;
    if (!frame) return false;
    const std::optional<VoiceTagPlayRequest> request = VoiceTagPlayRequestOf(note, objects);
    if (!request) return false;
    // The payload holds its own QString, so it outlives the local request.
    return PostKavelMessage(frame, kPlayVoiceTag, request->time, 0, QVariant(request->filePath));
}
