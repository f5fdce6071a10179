#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "_HistoryManager/HistoryCommand.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/List.h"
#include "orvi/ObjectList.h"
#include "orvi/String.h"

namespace Orvi {

// One committed (or, as the current step, pending) undo step.
struct StackData {
    StackData() = default;
    // Frees the commands (releasing their references and owned data) and the update record; the
    // image files are the history's business.
    ~StackData();
    StackData(const StackData&) = delete;
    StackData& operator=(const StackData&) = delete;

    std::vector<HistoryCommand*> container;  // owned, in the order recorded
    HistoryUpdateInfo* userData = nullptr;   // owned deep copy of the commit's record
    RectF updateRect;                        // union of the commands' areas, set at commit
    int32_t groupId = -1;
};

// Releases the references of a stored command, frees its owned data and the record.
void DisposeStoredCommand(HistoryCommand* command);

// A deep copy of an update record (null for null or on allocation failure).
HistoryUpdateInfo* CopyUserData(const HistoryUpdateInfo* source);
// Frees a record made by CopyUserData, with its Strings.
void FreeUserData(HistoryUpdateInfo* info);

// One undo history of a page: the pending step, the undo, redo and tag stacks, groups, the tag,
// the step limit, the multi-view mode and the listener. Used on the page's thread only.
class EditLock;

class HistoryManagerImpl {
public:
    static constexpr int32_t kNoLimit = 2147483647;

    HistoryManagerImpl();
    ~HistoryManagerImpl();
    HistoryManagerImpl(const HistoryManagerImpl&) = delete;
    HistoryManagerImpl& operator=(const HistoryManagerImpl&) = delete;

    bool Construct();
    // The page's edit lock: listener calls made while it is held wait until it is let go.
    void SetLock(EditLock* lock) { m_lock = lock; }

    bool AddCommand(const HistoryCommand* command);
    bool CommitHistory(const HistoryUpdateInfo* info);

    bool IsUndoable() const { return !m_undoStack.empty(); }
    bool IsRedoable() const { return !m_redoStack.empty(); }
    bool IsUndoable(int32_t userId) const;
    bool IsRedoable(int32_t userId) const;

    List* Undo();
    List* Redo();
    List* Undo(int32_t userId);
    List* Redo(int32_t userId);
    List* UndoAll();
    List* RedoAll();
    List* UndoAll(int32_t userId);
    List* RedoAll(int32_t userId);
    List* UndoToTag();

    void SetHistoryTag() { m_tagCount = 0; }
    void ClearHistoryTag() { m_tagCount = -1; }
    bool StartHistoryGroup();
    bool StopHistoryGroup();

    bool SetHistoryManagerMode(int32_t mode);
    int32_t GetHistoryManagerMode() const;

    void SetUndoLimit(int32_t limit) { m_undoLimit = limit < 0 ? 0 : limit; }
    int32_t GetUndoLimit() const { return m_undoLimit; }
    void SetInternalDirectory(const String* directory);
    void SetUserIdForHistoryListener(int32_t userId);
    void SetHistoryListener(const HistoryListenerInfo* info);
    HistoryListenerInfo* GetHistoryListener() const { return m_listener.get(); }

    List* GetUpdateRect();
    ObjectList* GetUpdateObjectList(bool* fullUpdate);

    bool RemoveObjectHistory(const ObjectBase* object, RectF drawnRect);

    void Clear();
    void Clear(int32_t userId);
    void ClearRedo();
    void ClearStackData();

    // Inspection for the page and for tests.
    int GetUndoStepCount() const { return static_cast<int>(m_undoStack.size()); }
    int GetRedoStepCount() const { return static_cast<int>(m_redoStack.size()); }
    int GetTagStepCount() const { return static_cast<int>(m_tagStack.size()); }
    int GetTagCount() const { return m_tagCount; }
    int GetGroupId() const { return m_groupId; }
    // The pending step, or null after Clear.
    const StackData* GetCurrentStep() const { return m_current.get(); }
    // Steps counted from the oldest (undo) or from the next one to redo (redo).
    const StackData* GetUndoStep(int index) const;
    const StackData* GetRedoStep(int index) const;

private:
    using Stack = std::list<std::unique_ptr<StackData>>;

    static std::unique_ptr<StackData> NewStep();

    // Disposal of steps: commands, update record and (when no other step names them) image files.
    void DisposeCommand(std::unique_ptr<StackData> step);
    void DisposeUndoStack();
    void DisposeRedoStack();
    void DisposeStack(Stack& stack, int32_t userId, const char* log);
    void DeleteTagDataStack();

    // Callbacks.
    static void CallbackData(HistoryCommand* command, int32_t action);
    static void UndoCommands(std::vector<HistoryCommand*>& container);
    static void RedoCommands(std::vector<HistoryCommand*>& container);

    // Moving whole steps (plain undo and redo).
    void MoveTop(Stack& from, Stack& to, bool undo);
    List* UserUndoRedo(int32_t userId, bool undo);

    // Update information of the pending commands.
    void UpdateRectList(const HistoryCommand& command);
    void AddUpdateRect(const RectF& rect, int foldIndex);
    bool IsRectCovered(const RectF& rect) const;
    RectF UnionUpdateRects() const;
    void CollectUpdateObject(const HistoryCommand& command);
    void ResetUpdateInfo();
    RectF* LastUpdateRect() const;

    // Text-edit merging into the last pending command.
    static bool MergeInsertTextCommand(HistoryCommand* last, const HistoryCommand* next,
                                       RectF* lastRect);
    static bool MergeRemoveTextCommand(HistoryCommand* last, const HistoryCommand* next);
    static bool MergeChangeTextCommand(HistoryCommand* last, const HistoryCommand* next,
                                       RectF* lastRect);

    // Image files of steps. Steps may share names (a per-user undo splits one step in two), so
    // each name is counted and its file deleted only when the last step naming it lets go.
    void HoldFiles(const HistoryUpdateInfo* info);
    void ReleaseFiles(HistoryUpdateInfo* info, bool clearNames);
    void DeleteUnheldFiles(const HistoryUpdateInfo* info);
    void DeleteFile(const String* name);

    // Removing an object's commands.
    bool RemoveObjectCommands(std::vector<HistoryCommand*>& container, const ObjectBase* object,
                              int32_t* firstType, RectF* firstRect);
    void RemoveObjectFromStack(Stack& stack, bool fromTop, const ObjectBase* object,
                               const RectF& drawnRect, const char* log);

    // Listener.
    void NotifyCommit();
    void NotifyUndoable(bool undoable);
    void NotifyRedoable(bool redoable);

    List m_multiResultList;
    List m_resultList;
    int32_t m_undoLimit = 50;
    std::unique_ptr<HistoryListenerInfo> m_listener;
    Stack m_undoStack;  // oldest at the front
    Stack m_redoStack;  // the back is the next one to redo
    Stack m_tagStack;
    std::unique_ptr<StackData> m_current;
    List m_updateRectList;  // RectF*, owned
    ObjectList m_updateObjectList;
    bool m_fullUpdate = false;
    int32_t m_tagCount = -1;
    int32_t m_groupId = -1;
    int32_t m_mode = 0;
    String m_internalDirectory;
    int32_t m_multiViewUserId = -1;
    bool m_multiViewUserIdSet = false;
    std::map<std::u16string, int> m_fileHolders;
    EditLock* m_lock = nullptr;
};

}  // namespace Orvi
