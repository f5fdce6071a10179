/*
 * Keeps one process-wide registry of open notes, keyed by folder plus file name, and owns the
 * NoteHelper behind each key. A note is registered only after its helper constructs; finding,
 * renaming and closing then go by the same key. The pointers handed out are borrowed and dangle
 * once closeNote() has run for their key.
 */
#include "OpenNotes/OpenNotes.h"

#include <QCoreApplication>
#include <QThread>
#include <map>
#include <memory>

#include "NoteHelper/NoteHelper.h"
#include "orvi/Log.h"

namespace ControlCore {

namespace {
constexpr const char* kRegistryTag = "[CORE] ";

std::map<QString, std::unique_ptr<NoteHelper>>& openNotes() {
    // Allocated once and never deleted, so no helper destructor runs during static destruction at
    // exit.
    static auto* notes = new std::map<QString, std::unique_ptr<NoteHelper>>;
    return *notes;
}

// The map is the UI thread's: another thread is refused.
bool onUiThread(const char* operation) {
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no UI thread to compare with, so the call is let
    // through.
    if (!app || QThread::currentThread() == app->thread()) return true;
    ORVI_LOG(0, kRegistryTag, "%s() : refused off the UI thread", operation);
    Q_ASSERT_X(false, operation, "the open-note registry is used off the UI thread");
    return false;
}
}  // namespace

Note::Note() = default;
Note::~Note() = default;

NoteHelper* Note::openNote(const NoteOpenInfo* info) {
    ORVI_LOG(1, kRegistryTag, "openNote()");
    if (!info || !onUiThread("openNote")) return nullptr;
    // Joined without a separator: "/a/" and "b.kvx" give "/a/b.kvx", but "/a" would give
    // "/ab.kvx".
    const QString key = info->folder + info->fileName;
    auto& notes = openNotes();
    if (auto it = notes.find(key); it != notes.end()) {
        ORVI_LOG(0, kRegistryTag, "openNote() : the note is open already");
        return it->second.get();
    }
    auto helper = std::make_unique<NoteHelper>();
    if (!helper->construct(info)) return nullptr;
    NoteHelper* out = helper.get();
    notes.emplace(key, std::move(helper));
    return out;
}

void Note::closeNote(const QString& key) {
    ORVI_LOG(1, kRegistryTag, "closeNote()");
    if (!onUiThread("closeNote")) return;
    auto& notes = openNotes();
    auto it = notes.find(key);
    if (it == notes.end()) return;
    // The entry leaves the map before destruct() runs, so a lookup made meanwhile cannot find a
    // note that is closing. The helper is freed on return.
    std::unique_ptr<NoteHelper> helper = std::move(it->second);
    notes.erase(it);
    helper->destruct();
}

bool Note::renameNote(const QString& newKey, const QString& oldKey) {
    ORVI_LOG(1, kRegistryTag, "renameNote()");
    if (!onUiThread("renameNote")) return false;
    auto& notes = openNotes();
    auto it = notes.find(oldKey);
    if (it == notes.end()) return false;
    // Must come before the count below, which would take the note's own key for another note's.
    if (newKey == oldKey) return true;
    if (notes.count(newKey)) {
        ORVI_LOG(0, kRegistryTag, "renameNote() : refused, another open note has the new key");
        return false;
    }
    std::unique_ptr<NoteHelper> helper = std::move(it->second);
    notes.erase(it);
    notes.emplace(newKey, std::move(helper));
    return true;
}

NoteHelper* Note::findNote(const QString& key) {
    if (!onUiThread("findNote")) return nullptr;
    auto& notes = openNotes();
    auto it = notes.find(key);
    return it == notes.end() ? nullptr : it->second.get();
}

int Note::openNoteCount() {
    return static_cast<int>(openNotes().size());
}

}  // namespace ControlCore
