#pragma once

#include <cstdint>
#include <memory>

#include "_HistoryManager/HistoryCommand.h"
#include "orvi/HistoryUpdateInfo.h"

namespace Orvi {

class EditLock;
class HistoryManagerBody;
class HistoryManagerImpl;
class List;
class ObjectList;

// The undo history of one page: a table of histories keyed by id, of which history 0 is the
// page's own and takes every command (layer-private histories added with AddHistory stay empty),
// and the time of the last edit. The page creates it when it is attached and publishes it to its
// layers and objects through the attach record; their setters hand it commands.
//
// Operations on history 0 fall in three kinds when it cannot be had (before Construct, or when
// id 0 is missing): stamping operations (undo, redo, AddCommand, UndoToTag) fail and leave the
// time alone; quiet forwarders return false, 0 or null; strict forwarders fail with
// E_INVALID_ARG. Otherwise stamping operations record the current time first, even when the
// history then refuses.
class HistoryManager {
public:
    HistoryManager();
    ~HistoryManager();
    HistoryManager(const HistoryManager&) = delete;
    HistoryManager& operator=(const HistoryManager&) = delete;

    bool Construct();
    // The page's edit lock: every operation below holds it, and the listener is told once it is
    // let go.
    void SetLock(EditLock* lock);
    bool AddHistory(int32_t id);
    HistoryManagerImpl* GetHistoryManagerImpl(int32_t id) const;
    int64_t GetLastEditedTime() const;
    void ResetLastEditedTime();
    void ClearAll();

    // Stamping operations.
    List* Undo();
    List* Redo();
    List* Undo(int32_t userId);
    List* Redo(int32_t userId);
    List* UndoAll();
    List* RedoAll();
    List* UndoAll(int32_t userId);
    List* RedoAll(int32_t userId);
    bool AddCommand(const HistoryCommand* command);
    List* UndoToTag();

    // Quiet forwarders.
    bool IsUndoable() const;
    bool IsRedoable() const;
    bool IsUndoable(int32_t userId) const;
    bool IsRedoable(int32_t userId) const;
    void SetUndoLimit(int32_t limit);
    int32_t GetUndoLimit() const;
    void Clear();
    void Clear(int32_t userId);
    void ClearRedo();
    bool CommitHistory(const HistoryUpdateInfo* info);
    void SetHistoryListener(const HistoryListenerInfo* info);
    HistoryListenerInfo* GetHistoryListener() const;
    List* GetUpdateRect() const;
    ObjectList* GetUpdateObjectList(bool* fullUpdate) const;

    // Strict forwarders.
    bool SetHistoryTag();
    bool ClearHistoryTag();
    bool StartHistoryGroup();
    bool StopHistoryGroup();
    bool SetHistoryManagerMode(int32_t mode);
    int32_t GetHistoryManagerMode() const;
    bool SetUserIdForHistoryListener(int32_t userId);
    bool SetInternalDirectory(const String* directory);
    bool RemoveObjectHistory(const ObjectBase* object, RectF drawnRect);

private:
    // History 0 for a stamping operation: stamps the time when it exists.
    HistoryManagerImpl* Stamp();
    // History 0 for a strict forwarder (E_INVALID_ARG without it).
    HistoryManagerImpl* Strict() const;

    std::unique_ptr<HistoryManagerBody> m_impl;
};

}  // namespace Orvi
