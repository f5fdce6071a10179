// The page's history manager: the table of histories and the time of the last edit.
#include "_HistoryManager/HistoryManager.h"

#include <atomic>
#include <map>

#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/EditLock.h"
#include "_HistoryManager/HistoryManagerImpl.h"
#include "orvi/Handle.h"

namespace Orvi {

// The state behind HistoryManager. Keys are history ids, and the operations on undo and redo use
// only key 0. The map owns its histories, so a pointer handed out by GetHistoryManagerImpl lasts
// no longer than the entry.
class HistoryManagerBody {
public:
    std::map<int32_t, std::unique_ptr<HistoryManagerImpl>> historyMap;
    // Atomic because GetLastEditedTime and ResetLastEditedTime touch it without holding the edit
    // lock.
    std::atomic<int64_t> lastEditedTime{0};
    // Null until SetLock is called; the operations then pass null to EditHold.
    EditLock* lock = nullptr;  // the page's, held by every operation
};

namespace {

// Makes a history that is ready for use, or returns null with nothing left behind. The lock is
// handed over here so that a history added after SetLock reports to its listener in the same way
// as the older ones.
std::unique_ptr<HistoryManagerImpl> NewHistory(EditLock* lock) {
    std::unique_ptr<HistoryManagerImpl> history;
    if (!ORVI_CONSTRUCT_BODY(history, Doc::kFail)) return nullptr;
    if (!history->Construct()) return nullptr;
    history->SetLock(lock);
    return history;
}

}  // namespace

HistoryManager::HistoryManager() = default;

HistoryManager::~HistoryManager() {
    if (!m_impl) return;
    for (auto& [id, history] : m_impl->historyMap) {
        history->Clear();
        history.reset();
    }
}

// Creates the body first and then history 0, which has no lock until SetLock passes one on. If a
// later step fails, the body stays with an empty map, and operations then take the path for a
// missing history 0.
bool HistoryManager::Construct() {
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail)) return false;
    std::unique_ptr<HistoryManagerImpl> history = NewHistory(nullptr);
    if (!history) return false;
    try {
        m_impl->historyMap.emplace(0, std::move(history));
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    return true;
}

// An id that is already taken fails with E_ALREADY_SET and leaves the existing history untouched.
// The new history enters the map only when it is fully constructed, and it is freed by its
// unique_ptr if the map cannot grow.
bool HistoryManager::AddHistory(int32_t id) {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    ORVI_BODY_OR(false, Doc::kFail);
    if (m_impl->historyMap.count(id) != 0) return ORVI_FAIL(Doc::kFail, E_ALREADY_SET);
    std::unique_ptr<HistoryManagerImpl> history = NewHistory(m_impl->lock);
    if (!history) return false;
    try {
        m_impl->historyMap.emplace(id, std::move(history));
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    return true;
}

// Does nothing before Construct, so it must be called after it. The pointer is copied into each
// history as well, because a history uses its own copy to pass on listener events.
void HistoryManager::SetLock(EditLock* lock) {
    if (!m_impl) return;
    m_impl->lock = lock;
    for (auto& [id, history] : m_impl->historyMap) history->SetLock(lock);
}

// Takes no lock itself; the operations below call it while they hold the lock. An unknown id gives
// null and E_INVALID_ARG, and the result stays owned by the map.
HistoryManagerImpl* HistoryManager::GetHistoryManagerImpl(int32_t id) const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    auto found = m_impl->historyMap.find(id);
    if (found == m_impl->historyMap.end()) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG,
                            "[GetHistoryManagerImpl] : (iter == mData->historyMap.end())");
    }
    return found->second.get();
}

// The time is read without the lock: the canvas reads it while it writes its caches, holding
// its frame lock, which comes after the page's lock.
int64_t HistoryManager::GetLastEditedTime() const {
    ORVI_BODY_OR(0, Doc::kFail);
    return m_impl->lastEditedTime;
}

void HistoryManager::ResetLastEditedTime() {
    if (m_impl) m_impl->lastEditedTime = 0;
}

// Reaches the histories of all ids, whereas Clear empties history 0 alone. Without a body it
// returns quietly and sets no error.
void HistoryManager::ClearAll() {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    if (!m_impl) return;
    for (auto& [id, history] : m_impl->historyMap) history->Clear();
}

// Looks up history 0 before writing the time, so a failed lookup leaves the old time in place. The
// callers already hold the edit lock, which keeps the stamp and the operation after it together.
HistoryManagerImpl* HistoryManager::Stamp() {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    HistoryManagerImpl* history = GetHistoryManagerImpl(0);
    if (history) m_impl->lastEditedTime = Doc::GetCurrentTimeMicroseconds();
    return history;
}

// Does its own lookup instead of calling GetHistoryManagerImpl, so that a missing body and a
// missing history 0 both end in the same E_INVALID_ARG.
HistoryManagerImpl* HistoryManager::Strict() const {
    if (!m_impl) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG);
    auto found = m_impl->historyMap.find(0);
    if (found == m_impl->historyMap.end()) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG);
    return found->second.get();
}

// Stamping operations.

List* HistoryManager::Undo() {
    // The hold is taken before Stamp and lasts until the return, so the lookup, the time and the
    // undo happen under one hold. The body is tested here because the lock pointer lives inside
    // it; the other operations follow the same pattern.
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = Stamp();
    return h ? h->Undo() : nullptr;
}

List* HistoryManager::Redo() {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = Stamp();
    return h ? h->Redo() : nullptr;
}

List* HistoryManager::Undo(int32_t userId) {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = Stamp();
    return h ? h->Undo(userId) : nullptr;
}

List* HistoryManager::Redo(int32_t userId) {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = Stamp();
    return h ? h->Redo(userId) : nullptr;
}

List* HistoryManager::UndoAll() {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = Stamp();
    return h ? h->UndoAll() : nullptr;
}

List* HistoryManager::RedoAll() {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = Stamp();
    return h ? h->RedoAll() : nullptr;
}

List* HistoryManager::UndoAll(int32_t userId) {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = Stamp();
    return h ? h->UndoAll(userId) : nullptr;
}

List* HistoryManager::RedoAll(int32_t userId) {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = Stamp();
    return h ? h->RedoAll(userId) : nullptr;
}

// The time is stamped even for a command the history skips or merges, since Stamp runs before the
// command is looked at.
bool HistoryManager::AddCommand(const HistoryCommand* command) {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = Stamp();
    return h ? h->AddCommand(command) : false;
}

List* HistoryManager::UndoToTag() {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    // A missing history 0 is answered here, before Stamp, with E_INVALID_ARG. A missing body
    // passes this test and is reported by Stamp instead.
    if (m_impl && m_impl->historyMap.count(0) == 0) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG);
    }
    HistoryManagerImpl* h = Stamp();
    return h ? h->UndoToTag() : nullptr;
}

// Quiet forwarders: without history 0 the error GetHistoryManagerImpl set stays.

bool HistoryManager::IsUndoable() const {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    const HistoryManagerImpl* h = GetHistoryManagerImpl(0);
    return h ? h->IsUndoable() : false;
}

bool HistoryManager::IsRedoable() const {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    const HistoryManagerImpl* h = GetHistoryManagerImpl(0);
    return h ? h->IsRedoable() : false;
}

bool HistoryManager::IsUndoable(int32_t userId) const {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    const HistoryManagerImpl* h = GetHistoryManagerImpl(0);
    return h ? h->IsUndoable(userId) : false;
}

bool HistoryManager::IsRedoable(int32_t userId) const {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    const HistoryManagerImpl* h = GetHistoryManagerImpl(0);
    return h ? h->IsRedoable(userId) : false;
}

void HistoryManager::SetUndoLimit(int32_t limit) {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    if (HistoryManagerImpl* h = GetHistoryManagerImpl(0)) h->SetUndoLimit(limit);
}

// The 0 returned without a history can also be a real limit, one that keeps no step, so the value
// alone does not tell the two apart.
int32_t HistoryManager::GetUndoLimit() const {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    const HistoryManagerImpl* h = GetHistoryManagerImpl(0);
    return h ? h->GetUndoLimit() : 0;
}

void HistoryManager::Clear() {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    if (HistoryManagerImpl* h = GetHistoryManagerImpl(0)) h->Clear();
}

// Removes one user's commands from the committed steps; steps shared with other users stay with
// the remaining commands.
void HistoryManager::Clear(int32_t userId) {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    if (HistoryManagerImpl* h = GetHistoryManagerImpl(0)) h->Clear(userId);
}

void HistoryManager::ClearRedo() {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    if (HistoryManagerImpl* h = GetHistoryManagerImpl(0)) h->ClearRedo();
}

// Turns the commands collected by AddCommand into one undoable step. It does not stamp the time,
// because each AddCommand before it already did.
bool HistoryManager::CommitHistory(const HistoryUpdateInfo* info) {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = GetHistoryManagerImpl(0);
    return h ? h->CommitHistory(info) : false;
}

void HistoryManager::SetHistoryListener(const HistoryListenerInfo* info) {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    if (HistoryManagerImpl* h = GetHistoryManagerImpl(0)) h->SetHistoryListener(info);
}

HistoryListenerInfo* HistoryManager::GetHistoryListener() const {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    const HistoryManagerImpl* h = GetHistoryManagerImpl(0);
    return h ? h->GetHistoryListener() : nullptr;
}

// The list belongs to the history and is emptied together with its rectangles when the history
// resets its update info, for example at a successful commit. The caller must neither free it nor
// keep it past that point.
List* HistoryManager::GetUpdateRect() const {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = GetHistoryManagerImpl(0);
    return h ? h->GetUpdateRect() : nullptr;
}

ObjectList* HistoryManager::GetUpdateObjectList(bool* fullUpdate) const {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = GetHistoryManagerImpl(0);
    // Null with fullUpdate false means there is no history, while null with fullUpdate true means
    // that single objects were not tracked and everything counts as changed.
    if (!h) {
        if (fullUpdate) *fullUpdate = false;
        return nullptr;
    }
    return h->GetUpdateObjectList(fullUpdate);
}

// Strict forwarders.

bool HistoryManager::SetHistoryTag() {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = Strict();
    if (!h) return false;
    // The history's own method returns nothing, so true here only says that history 0 was found.
    h->SetHistoryTag();
    return true;
}

bool HistoryManager::ClearHistoryTag() {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = Strict();
    if (!h) return false;
    h->ClearHistoryTag();
    return true;
}

bool HistoryManager::StartHistoryGroup() {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = Strict();
    return h ? h->StartHistoryGroup() : false;
}

bool HistoryManager::StopHistoryGroup() {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = Strict();
    return h ? h->StopHistoryGroup() : false;
}

bool HistoryManager::SetHistoryManagerMode(int32_t mode) {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = Strict();
    return h ? h->SetHistoryManagerMode(mode) : false;
}

int32_t HistoryManager::GetHistoryManagerMode() const {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    const HistoryManagerImpl* h = Strict();
    return h ? h->GetHistoryManagerMode() : 0;
}

bool HistoryManager::SetUserIdForHistoryListener(int32_t userId) {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = Strict();
    if (!h) return false;
    h->SetUserIdForHistoryListener(userId);
    return true;
}

bool HistoryManager::SetInternalDirectory(const String* directory) {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = Strict();
    if (!h) return false;
    // A null directory is ignored by the history, and the result is still true.
    h->SetInternalDirectory(directory);
    return true;
}

// drawnRect matters when no step refers to the object: steps whose area touches it then lose their
// images.
bool HistoryManager::RemoveObjectHistory(const ObjectBase* object, RectF drawnRect) {
    EditHold hold(m_impl ? m_impl->lock : nullptr);
    HistoryManagerImpl* h = Strict();
    return h ? h->RemoveObjectHistory(object, drawnRect) : false;
}

}  // namespace Orvi
