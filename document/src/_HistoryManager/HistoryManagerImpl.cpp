// One undo history of a page: recording, committing, undoing and redoing steps of commands.
#include "_HistoryManager/HistoryManagerImpl.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/EditLock.h"
#include "_Common/Geometry.h"
#include "_HistoryManager/HistoryText.h"

namespace Orvi {

namespace {

// Command types of the multi-view mode: objects inserted into or removed from a layer.
bool IsObjectListCommand(int32_t type) {
    return type >= 10 && type <= 15;
}

// Types whose command carries two update rectangles (old and new drawn rect) and where they sit.
int SecondRectWord(int32_t type) {
    // The result is the first of four consecutive words read by GetRect: types 16 and 27 use words
    // 4 to 7, type 41 uses words 3 to 6, all within the nine data words. With -1 the command has
    // just its updateRect.
    if (type == 16 || type == 27) return 4;
    if (type == 41) return 3;
    return -1;
}

// Grows b to enclose a. An all-zero rectangle is no area: it neither grows b nor pulls it out to
// the origin, and an all-zero b simply becomes a.
void EncloseRect(const RectF& a, RectF* b) {
    if (Doc::IsZeroRect(a)) return;
    // Without this case an empty b would act as a point at the origin: adding {30,30,40,40} would
    // give {0,0,40,40} instead of {30,30,40,40}.
    if (Doc::IsZeroRect(*b)) {
        *b = a;
        return;
    }
    b->left = std::min(b->left, a.left);
    b->top = std::min(b->top, a.top);
    b->right = std::max(b->right, a.right);
    b->bottom = std::max(b->bottom, a.bottom);
}

// Touching edges count.
bool Intersects(const RectF& a, const RectF& b) {
    // For example {0,0,10,10} and {10,0,20,10} intersect, because 10 >= 10 holds on the shared
    // edge.
    return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

// The key is a copy of the text, so an entry in the holder table outlives the String it was made
// from. The name is used without a check, so HasName must have accepted it first.
std::u16string NameKey(const String* name) {
    const unsigned short* units = name->GetPointer();
    return std::u16string(reinterpret_cast<const char16_t*>(units),
                          static_cast<size_t>(name->GetLength()));
}

// A name that ReleaseFiles has cleared fails this test, which is what keeps a second release of
// the same step from counting twice.
bool HasName(const String* name) {
    return name && name->GetPointer() && name->GetLength() > 0;
}

bool IsUsers(const HistoryCommand* command, int32_t userId) {
    return command->target.userId == userId;
}

bool StepHasUser(const StackData& step, int32_t userId) {
    return std::any_of(step.container.begin(), step.container.end(),
                       [userId](const HistoryCommand* c) { return IsUsers(c, userId); });
}

// Whether a stored command refers to an object whose history is being removed.
bool RefersTo(HistoryCommand* command, const ObjectBase* object, bool* edited) {
    // A rule with removeObject decides alone and is the one way to set *edited. The type range
    // applies only without it: a type 20 command then refers to the object when its target is that
    // object, and a type 67 command never does.
    const HistoryCommandRule* rule = GetHistoryCommandRule(command->commandType);
    if (rule && rule->removeObject) return rule->removeObject(command, object, edited);
    const int32_t type = command->commandType;
    if ((type >= 16 && type <= 66) || type == 69) return command->target.object == object;
    return false;
}

// A String holding a copy of the text of source, or empty for null; null on allocation failure.
String* NewStringFrom(const String* source) {
    // The caller owns the result. Callers here turn a null into E_OUT_OF_MEMORY themselves.
    auto* text = new (std::nothrow) String();
    if (!text) return nullptr;
    if (source ? text->Construct(source) : text->Construct()) return text;
    delete text;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Records

StackData::~StackData() {
    // Frees the commands and the update info but does not give up the step's hold on its image
    // files. A step that leaves the history therefore goes through DisposeCommand, which does that
    // first.
    for (HistoryCommand* command : container) DisposeStoredCommand(command);
    FreeUserData(userData);
}

// Ends the life of a command whose copy and binding both succeeded. References are given back
// before the owned words are freed, while the data that names the objects is still there.
// AddCommand does not use it for a command that failed to bind, since there would be no references
// to give back.
void DisposeStoredCommand(HistoryCommand* command) {
    if (!command) return;
    if (const HistoryCommandRule* rule = GetHistoryCommandRule(command->commandType)) {
        if (rule->releaseReferences) rule->releaseReferences(command);
        if (rule->freeData) rule->freeData(command);
    }
    delete command;
}

// Returns a deep copy owned by the caller, or null. Null for a null source is no error, so a
// caller must look at the source to tell the two apart, as UserUndoRedo does.
HistoryUpdateInfo* CopyUserData(const HistoryUpdateInfo* source) {
    if (!source) return nullptr;
    auto* copy = new (std::nothrow) HistoryUpdateInfo();
    if (!copy) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
    if (Doc::IsDebugMode()) {
        ORVI_DOC_LOG("CopyUserData - undoFile : %p , redoFile : %p, layerId = %d",
                     static_cast<const void*>(source->undoFile),
                     static_cast<const void*>(source->redoFile), source->layerId);
    }
    // Once one name fails to copy, the next is not tried. FreeUserData then removes whatever was
    // made, the other pointer being null.
    bool ok = true;
    if (source->undoFile) ok = (copy->undoFile = NewStringFrom(source->undoFile)) != nullptr;
    if (ok && source->redoFile) ok = (copy->redoFile = NewStringFrom(source->redoFile)) != nullptr;
    if (!ok) {
        FreeUserData(copy);
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
    }
    copy->rect = source->rect;
    copy->layerId = source->layerId;
    return copy;
}

void FreeUserData(HistoryUpdateInfo* info) {
    if (!info) return;
    delete info->undoFile;
    delete info->redoFile;
    delete info;
}

// ---------------------------------------------------------------------------------------------
// Construction

HistoryManagerImpl::HistoryManagerImpl() = default;

// The result lists hold pointers to update infos owned by the steps, so they are emptied before
// Clear frees those steps. ResetUpdateInfo deletes the rectangles, which the list itself stores
// only as pointers.
HistoryManagerImpl::~HistoryManagerImpl() {
    m_listener.reset();
    m_multiResultList.RemoveAll();
    m_resultList.RemoveAll();
    m_updateObjectList.RemoveAll();
    Clear();
    ResetUpdateInfo();
}

bool HistoryManagerImpl::Construct() {
    // The pending step doubles as the mark that construction is complete, which is why it is
    // created last.
    if (m_current) return ORVI_FAIL(Doc::kFail, E_ALREADY_INIT);
    if (!m_multiResultList.Construct() || !m_resultList.Construct() ||
        !m_updateRectList.Construct() || !m_updateObjectList.Construct() ||
        !m_internalDirectory.Construct()) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    m_current = NewStep();
    if (!m_current) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    return true;
}

std::unique_ptr<StackData> HistoryManagerImpl::NewStep() {
    return std::unique_ptr<StackData>(new (std::nothrow) StackData());
}

// Index 0 is the oldest undo step. GetRedoStep counts from the other end, so its index 0 is the
// step that the next Redo would take.
const StackData* HistoryManagerImpl::GetUndoStep(int index) const {
    if (index < 0 || index >= GetUndoStepCount()) return nullptr;
    return std::next(m_undoStack.begin(), index)->get();
}

const StackData* HistoryManagerImpl::GetRedoStep(int index) const {
    if (index < 0 || index >= GetRedoStepCount()) return nullptr;
    return std::next(m_redoStack.rbegin(), index)->get();
}

// ---------------------------------------------------------------------------------------------
// Recording

bool HistoryManagerImpl::AddCommand(const HistoryCommand* command) {
    if (!command) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    const int32_t type = command->commandType;
    ORVI_DOC_LOG("AddCommand - data->commandType : %d", type);
    // In mode 1 only types 10 to 15 are recorded. Skipping another type returns true, so the
    // setter does not treat it as a failure.
    if (m_mode == 1 && !IsObjectListCommand(type)) {
        ORVI_DOC_LOG("AddCommand - skip command data->commandType : %d", type);
        return true;
    }
    // Clear leaves no pending step behind, so the first command after it creates a new one.
    if (!m_current) {
        m_current = NewStep();
        if (!m_current) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    std::vector<HistoryCommand*>& container = m_current->container;

    // A run of text edits on the same target becomes one command. The new one is folded into the
    // last only if the type and the runtimeHandle match and nothing else was recorded in between;
    // committing starts a new container and so ends the run as well.
    if ((type == 64 || type == 65 || type == 44) && !container.empty()) {
        HistoryCommand* last = container.back();
        if (last->commandType == type &&
            last->target.runtimeHandle == command->target.runtimeHandle) {
            if (type == 64) return MergeInsertTextCommand(last, command, LastUpdateRect());
            if (type == 65) return MergeRemoveTextCommand(last, command);
            return MergeChangeTextCommand(last, command, LastUpdateRect());
        }
    }

    try {
        // Room for the new pointer is secured before the command is copied and bound, so the
        // push_back at the end cannot throw and leave a bound command without an owner.
        container.reserve(container.size() + 1);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    auto* stored = new (std::nothrow) HistoryCommand(*command);
    if (!stored) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    const HistoryCommandRule* rule = GetHistoryCommandRule(type);
    // The plain struct copy still shares the setter's pointers; copyData replaces them with the
    // history's own. After a failure freeData may run because each owned word is by then either
    // null or a copy.
    if (rule && rule->copyData && !rule->copyData(stored)) {
        LastErrorKeeper keep;
        if (rule->freeData) rule->freeData(stored);
        delete stored;
        return false;
    }
    // Without its references the command could name an object that is gone by its undo: it is
    // not kept.
    if (rule && rule->bindReferences && !rule->bindReferences(stored)) {
        LastErrorKeeper keep;
        // The data is freed but no references are released, because a failed bind has taken none.
        if (rule->freeData) rule->freeData(stored);
        delete stored;
        return false;
    }
    // Both update records are taken from the stored copy, so object lists refer to data the
    // history owns and not to the setter's.
    UpdateRectList(*stored);
    CollectUpdateObject(*stored);
    container.push_back(stored);  // capacity reserved above
    ORVI_DOC_LOG("AddCommand - __stackData->container : %p", static_cast<void*>(&container));
    return true;
}

void HistoryManagerImpl::CollectUpdateObject(const HistoryCommand& command) {
    const int32_t type = command.commandType;
    // These types, and numbers outside 0 to 72, leave the object list and the full-update flag as
    // they are.
    if (type < 0 || type > 72 || type == 6 || type == 24 || type == 27 || type == 41 ||
        type == 57) {
        return;
    }
    if (type == 11) {
        // Types 11 and 12 name the affected objects in redo word 0, a single object for 11 and a
        // list for 12. Once a full update is due, single objects no longer matter and are not
        // collected.
        if (!m_fullUpdate) m_updateObjectList.Add(command.redoData.w[0].AsPtr<ObjectBase>());
        return;
    }
    if (type == 12) {
        if (!m_fullUpdate) m_updateObjectList.Add(command.redoData.w[0].AsPtr<const ObjectList>());
        return;
    }
    // Any other type cannot be described by a list of objects. The flag stays set until
    // ResetUpdateInfo, so later commands of the same step cannot turn it back into a partial
    // update.
    m_updateObjectList.RemoveAll();
    m_fullUpdate = true;
}

// ---------------------------------------------------------------------------------------------
// Update rectangles

bool HistoryManagerImpl::IsRectCovered(const RectF& r) const {
    // The rectangle must lie within one single entry; being covered by several entries together
    // does not count. Equal edges do count, so an exact duplicate is not added again.
    const int count = m_updateRectList.GetCount();
    for (int i = 0; i < count; ++i) {
        const auto* e = static_cast<const RectF*>(m_updateRectList.Get(i));
        if (r.left >= e->left && r.top >= e->top && r.right <= e->right && r.bottom <= e->bottom) {
            return true;
        }
    }
    return false;
}

// Appends the rectangle unless an entry covers it; once the list holds more than foldIndex
// entries, the entry at foldIndex absorbs it instead.
void HistoryManagerImpl::AddUpdateRect(const RectF& rect, int foldIndex) {
    const int count = m_updateRectList.GetCount();
    // With foldIndex 5 the first six rectangles get entries 0 to 5, and from then on entry 5 grows
    // to enclose each new one. This bounds the list at the price of a coarser area.
    if (count > foldIndex) {
        EncloseRect(rect, static_cast<RectF*>(m_updateRectList.Get(foldIndex)));
        return;
    }
    if (IsRectCovered(rect)) return;
    // The list stores bare pointers, so each entry is allocated here and deleted in
    // ResetUpdateInfo, or at once if the list refuses it.
    auto* entry = new (std::nothrow) RectF(rect);
    if (!entry) return;
    if (!m_updateRectList.Add(entry)) {
        delete entry;
        return;
    }
    ORVI_DOC_LOG("_UpdateRectList count : %d / L : %f T : %f, R : %f B : %f", count + 1,
                 static_cast<double>(rect.left), static_cast<double>(rect.top),
                 static_cast<double>(rect.right), static_cast<double>(rect.bottom));
}

void HistoryManagerImpl::UpdateRectList(const HistoryCommand& command) {
    const RectF& r = command.updateRect;
    ORVI_DOC_LOG("_UpdateRectList type : %d / L : %f T : %f, R : %f B : %f", command.commandType,
                 static_cast<double>(r.left), static_cast<double>(r.top),
                 static_cast<double>(r.right), static_cast<double>(r.bottom));
    const int second = SecondRectWord(command.commandType);
    // Commands with a single rectangle use fold index 5 and so never take the list past six
    // entries.
    if (second < 0) {
        AddUpdateRect(r, 5);
        return;
    }
    // The drawn rect before the change folds into the sixth entry, the one after into the
    // seventh, so a run of resizes never grows the list beyond seven.
    AddUpdateRect(command.undoData.GetRect(second), 5);
    AddUpdateRect(command.redoData.GetRect(second), 6);
}

// Starts from the zero rectangle, which EncloseRect treats as no area. Entries {10,10,20,20} and
// {15,5,30,12} give {10,5,30,20}; an empty list gives the zero rectangle.
RectF HistoryManagerImpl::UnionUpdateRects() const {
    RectF result;
    const int count = m_updateRectList.GetCount();
    for (int i = 0; i < count; ++i) {
        EncloseRect(*static_cast<const RectF*>(m_updateRectList.Get(i)), &result);
    }
    return result;
}

// The pointer leads into the live list, so a text merge can overwrite the entry in place. It is
// null when nothing was recorded.
RectF* HistoryManagerImpl::LastUpdateRect() const {
    const int count = m_updateRectList.GetCount();
    return count > 0 ? static_cast<RectF*>(m_updateRectList.Get(count - 1)) : nullptr;
}

// The entries are deleted before the list is emptied, since RemoveAll would lose the last pointers
// to them. After this the next step starts with a partial update and no objects.
void HistoryManagerImpl::ResetUpdateInfo() {
    const int count = m_updateRectList.GetCount();
    for (int i = 0; i < count; ++i) delete static_cast<RectF*>(m_updateRectList.Get(i));
    m_updateRectList.RemoveAll();
    m_updateObjectList.RemoveAll();
    m_fullUpdate = false;
}

List* HistoryManagerImpl::GetUpdateRect() {
    ORVI_DOC_LOG("GetUpdateRect list count : %d", m_updateRectList.GetCount());
    return &m_updateRectList;
}

ObjectList* HistoryManagerImpl::GetUpdateObjectList(bool* fullUpdate) {
    // The flag is reported even when the result is null, because null stands for a full update
    // here. Otherwise the list stays owned by the history.
    if (fullUpdate) *fullUpdate = m_fullUpdate;
    return m_fullUpdate ? nullptr : &m_updateObjectList;
}

// ---------------------------------------------------------------------------------------------
// Text-edit merging. Each merge checks and prepares everything it needs before it changes the
// last command, so a merge that cannot complete leaves the last command as it was.

namespace {

// The merged typing command takes the later command's text, cursor, span list and paragraph
// list: its redo data is the box's whole state after the typing, and a missing list there means
// an empty one. Every copy is made first, so a failure changes nothing.
bool TakeMergedText(HistoryData* redo, const HistoryData& incoming) {
    std::unique_ptr<String> text(NewStringFrom(incoming.w[0].AsPtr<String>()));
    const List* laterSpans = incoming.w[2].AsPtr<List>();
    const List* laterParagraphs = incoming.w[3].AsPtr<List>();
    // Text commands exist only once the text box module handed over its list functions.
    const TextRecordLists* lists = GetTextRecordLists();
    if (!lists) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    List* spans = laterSpans ? lists->cloneSpans(laterSpans) : nullptr;
    List* paragraphs = laterParagraphs ? lists->cloneParagraphs(laterParagraphs) : nullptr;
    // A missing source list is fine and stays null; only a list that existed but could not be
    // cloned is a failure. The text must always come out, since NewStringFrom gives an empty
    // String even for null.
    if (!text || (laterSpans && !spans) || (laterParagraphs && !paragraphs)) {
        // Either list may be null here, so the free functions must accept null. The text is
        // released by its unique_ptr.
        lists->freeSpans(spans);
        lists->freeParagraphs(paragraphs);
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    redo->w[1] = incoming.w[1];
    // From here on nothing can fail. Each old value is freed just before its replacement is
    // stored, so the command never keeps a freed pointer.
    delete redo->w[0].AsPtr<String>();
    redo->w[0].SetPtr(text.release());
    lists->freeSpans(redo->w[2].AsPtr<List>());
    redo->w[2].SetPtr(spans);
    lists->freeParagraphs(redo->w[3].AsPtr<List>());
    redo->w[3].SetPtr(paragraphs);
    return true;
}

}  // namespace

bool HistoryManagerImpl::MergeInsertTextCommand(HistoryCommand* last, const HistoryCommand* next,
                                                RectF* lastRect) {
    ORVI_DOC_LOG("__MargeInsertTextCommand");
    HistoryData& redo = last->redoData;
    const HistoryData& incoming = next->redoData;
    // Typing needs text on both sides; the check stands before TakeMergedText so that a refused
    // merge leaves the last command unchanged. The undo data is not touched, so one undo goes back
    // to the state before the whole run.
    if (!redo.w[0].AsPtr<String>() || !incoming.w[0].AsPtr<String>()) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_STATE, "__MargeInsertTextCommand - text is null");
    }
    if (!TakeMergedText(&redo, incoming)) return false;
    if (lastRect) *lastRect = next->updateRect;
    return true;
}

bool HistoryManagerImpl::MergeRemoveTextCommand(HistoryCommand* last, const HistoryCommand* next) {
    ORVI_DOC_LOG("__MargeremoveTextCommand");
    HistoryData& redo = last->redoData;
    const HistoryData& incoming = next->redoData;
    // Only the recorded command must have text. Unlike typing, a removal may arrive with a null
    // text, which TakeMergedText turns into an empty String.
    if (!redo.w[0].AsPtr<String>()) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_STATE, "__MargeremoveTextCommand - text is null");
    }
    // A removal that left no text leaves the merged command's text empty.
    if (!TakeMergedText(&redo, incoming)) return false;
    return true;
}

bool HistoryManagerImpl::MergeChangeTextCommand(HistoryCommand* last, const HistoryCommand* next,
                                                RectF* lastRect) {
    ORVI_DOC_LOG("__MargeChangeTextCommand");
    HistoryWord& text = last->redoData.w[0];
    const String* incoming = next->redoData.w[0].AsPtr<String>();
    String* replacement = nullptr;
    // A null text is carried over as null, whereas the other two merges store an empty String for
    // it.
    if (incoming) {
        replacement = NewStringFrom(incoming);
        if (!replacement) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    // The old text goes only after the replacement exists, so running out of memory leaves the
    // last command usable.
    delete text.AsPtr<String>();
    text.SetPtr(replacement);
    if (lastRect) *lastRect = next->updateRect;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Image files

void HistoryManagerImpl::DeleteFile(const String* name) {
    String path;
    // The path is the internal directory followed directly by the name, with no separator added
    // here. If it cannot be built, no file is touched.
    if (!path.Construct(&m_internalDirectory) || !path.Append(name)) return;
    Doc::OrviDeleteFile(&path);
}

// Counts holders per file name, one for each use. A step with the same name as redo and undo file
// counts 2, and ReleaseFiles takes both away again. Each step placed on a stack must be counted
// once, or a file would go while another step still needs it.
void HistoryManagerImpl::HoldFiles(const HistoryUpdateInfo* info) {
    if (!info) return;
    for (const String* name : {info->redoFile, info->undoFile}) {
        if (HasName(name)) ++m_fileHolders[NameKey(name)];
    }
}

void HistoryManagerImpl::ReleaseFiles(HistoryUpdateInfo* info, bool clearNames) {
    if (!info) return;
    for (String* name : {info->redoFile, info->undoFile}) {
        if (!HasName(name)) continue;
        auto held = m_fileHolders.find(NameKey(name));
        // The file is deleted with its last holder. If a split left two steps naming it, the first
        // release takes the count from 2 to 1 and keeps it; the second reaches 0, erases the entry
        // and deletes the file. A name without an entry has no holder and is deleted at once.
        if (held == m_fileHolders.end() || --held->second <= 0) {
            if (held != m_fileHolders.end()) m_fileHolders.erase(held);
            DeleteFile(name);
        }
        // Used when the step stays in the history but loses its images. The empty name makes a
        // later release skip it, so the count is not lowered a second time for one hold.
        if (clearNames) name->Clear();
    }
}

// Cleans up the images a caller passed to a commit that kept no step. Names that a stored step
// still holds are left alone.
void HistoryManagerImpl::DeleteUnheldFiles(const HistoryUpdateInfo* info) {
    if (!info) return;
    for (const String* name : {info->redoFile, info->undoFile}) {
        if (HasName(name) && m_fileHolders.find(NameKey(name)) == m_fileHolders.end()) {
            DeleteFile(name);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Disposal

void HistoryManagerImpl::DisposeCommand(std::unique_ptr<StackData> step) {
    ORVI_DOC_LOG("DisposeCommand()");
    if (!step) return;
    for (HistoryCommand* command : step->container) DisposeStoredCommand(command);
    // The commands are already deleted, so the container must be emptied before the step is
    // destroyed at the end of the function; its destructor would otherwise dispose them again.
    step->container.clear();
    ReleaseFiles(step->userData, false);
}

void HistoryManagerImpl::DisposeUndoStack() {
    ORVI_DOC_LOG("DisposeUndoStack");
    while (!m_undoStack.empty()) {
        // The step is moved out and its node removed before disposal, so the stack never shows a
        // step that is being taken apart.
        std::unique_ptr<StackData> step = std::move(m_undoStack.back());
        m_undoStack.pop_back();
        DisposeCommand(std::move(step));
    }
}

void HistoryManagerImpl::DisposeRedoStack() {
    while (!m_redoStack.empty()) {
        std::unique_ptr<StackData> step = std::move(m_redoStack.back());
        m_redoStack.pop_back();
        DisposeCommand(std::move(step));
    }
}

void HistoryManagerImpl::DisposeStack(Stack& stack, int32_t userId, const char* log) {
    ORVI_DOC_LOG(log, userId);
    for (auto it = stack.begin(); it != stack.end();) {
        // Steps without commands of this user are skipped, steps made up wholly of them are
        // removed with their images, and mixed steps lose just those commands while keeping images
        // and place.
        std::vector<HistoryCommand*>& container = (*it)->container;
        const auto mine =
            std::count_if(container.begin(), container.end(),
                          [userId](const HistoryCommand* c) { return IsUsers(c, userId); });
        if (mine == 0) {
            ++it;
            continue;
        }
        if (static_cast<size_t>(mine) == container.size()) {
            std::unique_ptr<StackData> step = std::move(*it);
            // erase returns the next position, so the loop must not advance again. The step was
            // moved out beforehand and survives the erase.
            it = stack.erase(it);
            DisposeCommand(std::move(step));
            continue;
        }
        // The stable partition keeps the others' commands in recorded order, which undoing in
        // reverse depends on. The user's commands end up behind kept, where they are disposed and
        // then cut off.
        auto kept = std::stable_partition(
            container.begin(), container.end(),
            [userId](const HistoryCommand* c) { return !IsUsers(c, userId); });
        for (auto c = kept; c != container.end(); ++c) DisposeStoredCommand(*c);
        container.erase(kept, container.end());
        ++it;
    }
}

void HistoryManagerImpl::DeleteTagDataStack() {
    ORVI_DOC_LOG("DeleteTagDataStack");
    // The tag stack holds steps taken back by UndoToTag. They cannot be redone and stay only so
    // that the update infos returned by that call remain valid until the next commit or Clear.
    while (!m_tagStack.empty()) {
        std::unique_ptr<StackData> step = std::move(m_tagStack.back());
        m_tagStack.pop_back();
        ORVI_DOC_LOG("DeleteTagDataStack - stackData : %p", static_cast<void*>(step.get()));
        DisposeCommand(std::move(step));
    }
}

// Drops the pending commands and all stored steps without running callbacks or telling the
// listener. An open group is closed too, so steps committed afterwards are on their own. No
// pending step is left; AddCommand makes the next one.
void HistoryManagerImpl::Clear() {
    ORVI_DOC_LOG("Clear");
    if (m_current) {
        ORVI_DOC_LOG("Clear - __stackData : %p", static_cast<void*>(m_current.get()));
        DisposeCommand(std::move(m_current));
    }
    DeleteTagDataStack();
    DisposeUndoStack();
    DisposeRedoStack();
    m_groupId = -1;
}

void HistoryManagerImpl::Clear(int32_t userId) {
    ORVI_DOC_LOG("Clear(%d)", userId);
    if (m_current) {
        ORVI_DOC_LOG("Clear(%d) - __stackData : %p", userId, static_cast<void*>(m_current.get()));
        // The pending step is dropped whole, while the committed stacks lose only this user's
        // commands.
        DisposeCommand(std::move(m_current));
    }
    DisposeStack(m_undoStack, userId, "DisposeUndoStack(%d)");
    DisposeStack(m_redoStack, userId, "DisposeRedoStack(%d)");
}

void HistoryManagerImpl::ClearRedo() {
    // The state is read before the stack is emptied, so the listener hears of it only if there was
    // something to redo.
    const bool couldRedo = IsRedoable();
    DisposeRedoStack();
    if (couldRedo) NotifyRedoable(false);
}

// Discards uncommitted commands without undoing them and puts an empty step in place. Undo and
// redo call it first, so that pending commands are not later committed on top of a state they were
// not made for.
void HistoryManagerImpl::ClearStackData() {
    ORVI_DOC_LOG("ClearStackData");
    if (!m_current) return;
    ORVI_DOC_LOG("Clear - __stackData : %p", static_cast<void*>(m_current.get()));
    DisposeCommand(std::move(m_current));
    m_current = NewStep();
    if (!m_current) {
        ORVI_DOC_LOG("ClearStackData - false new StackData");
        ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
}

// ---------------------------------------------------------------------------------------------
// Commit

bool HistoryManagerImpl::CommitHistory(const HistoryUpdateInfo* info) {
    ORVI_DOC_LOG("CommitHistory");
    if (!info) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    if (!m_current) {
        ORVI_DOC_LOG("CommitHisory- __stackData is NULL");
        // With no step to own them, the caller's new images would stay behind, so they are removed
        // on these early exits.
        DeleteUnheldFiles(info);
        ResetUpdateInfo();
        return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    }
    std::vector<HistoryCommand*>& container = m_current->container;
    if (container.empty()) {
        ORVI_DOC_LOG("CommitHisory- container is empty");
        DeleteUnheldFiles(info);
        ResetUpdateInfo();
        return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    }
    // Commands that draw nothing do not form a step of their own. They stay pending and become
    // part of the step that a later drawable command completes.
    if (std::none_of(container.begin(), container.end(),
                     [](const HistoryCommand* c) { return c->drawable; })) {
        DeleteUnheldFiles(info);
        ORVI_DOC_LOG("Only invisible commands");
        return true;
    }

    // Everything the commit allocates is made first, so that running out of memory leaves the
    // history as it was.
    std::unique_ptr<StackData> next = NewStep();
    HistoryUpdateInfo* userData = CopyUserData(info);
    // A one-element list made in advance. Its node is later spliced onto the undo stack, which
    // needs no memory, so the step cannot be lost halfway through the commit.
    Stack node;
    try {
        node.emplace_back();
    } catch (const std::bad_alloc&) {
        node.clear();
    }
    if (!next || !userData || node.empty()) {
        FreeUserData(userData);
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }

    // The state is taken before the redo steps and old undo steps are dropped, so that the
    // listener is told only of real changes further down.
    bool wasUndoable = IsUndoable();
    bool wasRedoable = IsRedoable();
    int32_t stepUser = -1;
    if (m_mode == 1) {
        stepUser = container.front()->target.userId;
        ORVI_DOC_LOG("CommitHistory - userID(new) : %d", stepUser);
        if (m_multiViewUserIdSet) {
            wasUndoable = IsUndoable(m_multiViewUserId);
            wasRedoable = IsRedoable(m_multiViewUserId);
        }
        ORVI_DOC_LOG(
            "CommitHistory - __multiViewUserId(%d), prevUndoable(%d), prevRedoable(%d), userId(%d)",
            m_multiViewUserId, wasUndoable, wasRedoable, stepUser);
        // A new step in mode 1 invalidates redo only for the users whose commands it contains;
        // other users keep theirs. A repeated user costs just another pass that finds nothing.
        for (const HistoryCommand* command : container) {
            DisposeStack(m_redoStack, command->target.userId, "DisposeRedoStack(%d)");
        }
    } else {
        DisposeRedoStack();
    }

    if (m_undoLimit != kNoLimit) {
        // Makes room for one step before it is added. With a limit of 3 and 3 stored steps, 3 >= 3
        // drops the oldest, 2 >= 3 ends the loop, and the new step brings the count back to 3.
        while (static_cast<int64_t>(m_undoStack.size()) >= m_undoLimit) {
            if (m_undoStack.empty()) {
                // A limit of 0 keeps no step: the commands are dropped with the caller's images.
                FreeUserData(userData);
                // This ends the life of the container that the reference above names, so nothing
                // after this line may use it.
                DisposeCommand(std::move(m_current));
                DeleteUnheldFiles(info);
                ResetUpdateInfo();
                return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
            }
            std::unique_ptr<StackData> oldest = std::move(m_undoStack.front());
            m_undoStack.pop_front();
            DisposeCommand(std::move(oldest));
        }
    }

    StackData* step = m_current.get();
    step->userData = userData;
    // The files are counted only now, when the step is certain to be kept; the early exits above
    // rely on them being uncounted.
    HoldFiles(userData);
    step->updateRect = UnionUpdateRects();
    // A caller that gives no area gets the union of the recorded rectangles. Both sides must be
    // zero: {10,10,10,10} is replaced, while {10,10,10,40} is kept.
    if (userData->rect.right - userData->rect.left == 0 &&
        userData->rect.bottom - userData->rect.top == 0) {
        userData->rect = step->updateRect;
    }
    if (m_groupId != -1) {
        ORVI_DOC_LOG("grouping history(%p, %d)", static_cast<void*>(step), m_groupId);
        step->groupId = m_groupId;
    }
    // Must follow UnionUpdateRects, which still needs the entries deleted here.
    ResetUpdateInfo();
    node.front() = std::move(m_current);
    // Moves the prepared node to the top. The raw pointer step stays valid because the same object
    // is now owned by the undo stack.
    m_undoStack.splice(m_undoStack.end(), node);
    m_current = std::move(next);
    // A count of 0 or more means a tag is set and tells how many steps lie above it; a negative
    // count means no tag.
    if (m_tagCount >= 0) ++m_tagCount;

    if (m_listener) {
        bool nowUndoable = IsUndoable();
        bool nowRedoable = IsRedoable();
        bool report = true;
        if (m_mode == 1 && m_multiViewUserIdSet) {
            nowUndoable = IsUndoable(m_multiViewUserId);
            nowRedoable = IsRedoable(m_multiViewUserId);
            // With a watched user, commits by others are not reported. The step counts as
            // belonging to the user of its first command.
            report = stepUser == m_multiViewUserId;
        }
        if (m_mode == 1) {
            ORVI_DOC_LOG(
                "CommitHistory - __multiViewUserId(%d), nextUndoable(%d), nextRedoable(%d)",
                m_multiViewUserId, nowUndoable, nowRedoable);
        }
        // The commit itself is reported first and changes in undo or redo availability after it.
        // By now the step is on the stack.
        if (report) NotifyCommit();
        if (nowUndoable != wasUndoable) NotifyUndoable(nowUndoable);
        if (nowRedoable != wasRedoable) NotifyRedoable(nowRedoable);
    }

    // Callbacks run once the history is complete again, with an empty pending step in place, and
    // they receive the stored redo data.
    for (HistoryCommand* command : step->container) {
        if (command->callback) {
            command->callback(&command->target, command->redoData, HISTORY_ACTION_COMMIT);
        }
    }
    // Steps taken back by an earlier UndoToTag, and their images, are given up only when a commit
    // succeeds.
    DeleteTagDataStack();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Callbacks and listener

void HistoryManagerImpl::CallbackData(HistoryCommand* command, int32_t action) {
    ORVI_DOC_LOG("CallbackData - type : %d", command->commandType);
    if (!command->callback) return;
    command->callback(&command->target,
                      action == HISTORY_ACTION_UNDO ? command->undoData : command->redoData,
                      action);
}

// Runs in the reverse of recorded order. If A was recorded before B, B is undone first, so each
// command meets the state it left behind. RedoCommands goes forward for the same reason.
void HistoryManagerImpl::UndoCommands(std::vector<HistoryCommand*>& container) {
    for (auto it = container.rbegin(); it != container.rend(); ++it) {
        CallbackData(*it, HISTORY_ACTION_UNDO);
    }
}

void HistoryManagerImpl::RedoCommands(std::vector<HistoryCommand*>& container) {
    for (HistoryCommand* command : container) CallbackData(command, HISTORY_ACTION_REDO);
}

void HistoryManagerImpl::NotifyCommit() {
    if (!m_listener || !m_listener->onCommit) return;
    // With an edit lock the event is handed to it, so that the listener is not called while the
    // lock is held; without one it is called directly. The other two notifications work the same
    // way.
    if (m_lock)
        m_lock->Notify(*m_listener, EditLock::Event::kCommit, false);
    else
        m_listener->onCommit(m_listener->listener, m_listener->page);
}

void HistoryManagerImpl::NotifyUndoable(bool undoable) {
    if (!m_listener || !m_listener->onUndoable) return;
    if (m_lock)
        m_lock->Notify(*m_listener, EditLock::Event::kUndoable, undoable);
    else
        m_listener->onUndoable(m_listener->listener, m_listener->page, undoable);
}

void HistoryManagerImpl::NotifyRedoable(bool redoable) {
    if (!m_listener || !m_listener->onRedoable) return;
    if (m_lock)
        m_lock->Notify(*m_listener, EditLock::Event::kRedoable, redoable);
    else
        m_listener->onRedoable(m_listener->listener, m_listener->page, redoable);
}

void HistoryManagerImpl::SetHistoryListener(const HistoryListenerInfo* info) {
    if (!info) {
        m_listener.reset();
        return;
    }
    // The listener struct is copied into the history's own storage, which is reused when a
    // listener is replaced. If it cannot be allocated, no listener is set.
    if (!m_listener) {
        m_listener.reset(new (std::nothrow) HistoryListenerInfo());
        if (!m_listener) {
            ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
            return;
        }
    }
    *m_listener = *info;
}

void HistoryManagerImpl::SetUserIdForHistoryListener(int32_t userId) {
    ORVI_DOC_LOG("SetUserIdForHistoryListener(%d)", userId);
    m_multiViewUserId = userId;
    // A separate flag is needed because no user id is reserved to mean that none was chosen.
    m_multiViewUserIdSet = true;
}

void HistoryManagerImpl::SetInternalDirectory(const String* directory) {
    // Null and an unchanged directory are ignored. The directory is used for each file deletion,
    // so it has to be set before steps with images are dropped.
    if (directory && directory->GetPointer() && m_internalDirectory.CompareTo(directory) != 0) {
        m_internalDirectory.Set(directory);
    }
}

// ---------------------------------------------------------------------------------------------
// Undo and redo of whole steps

bool HistoryManagerImpl::IsUndoable(int32_t userId) const {
    ORVI_DOC_LOG("IsUndoable(%d)", userId);
    return std::any_of(
        m_undoStack.rbegin(), m_undoStack.rend(),
        [userId](const std::unique_ptr<StackData>& s) { return StepHasUser(*s, userId); });
}

bool HistoryManagerImpl::IsRedoable(int32_t userId) const {
    return std::any_of(
        m_redoStack.rbegin(), m_redoStack.rend(),
        [userId](const std::unique_ptr<StackData>& s) { return StepHasUser(*s, userId); });
}

// Shared by Undo and Redo for one step; from must not be empty. The callbacks run while the step
// is still on its old stack, and the splice then moves the node without allocating.
void HistoryManagerImpl::MoveTop(Stack& from, Stack& to, bool undo) {
    StackData* step = from.back().get();
    if (undo) {
        UndoCommands(step->container);
    } else {
        RedoCommands(step->container);
    }
    to.splice(to.end(), from, std::prev(from.end()));
    // Undoing the step just below a tag takes the count from 0 to -1, which drops the tag; a later
    // redo does not bring it back.
    if (m_tagCount >= 0) m_tagCount += undo ? -1 : 1;
    // The result is a pointer to the step's own update info. It is valid only as long as the step
    // stays in the history, and the next undo or redo empties the list.
    m_resultList.Add(step->userData);
}

List* HistoryManagerImpl::Undo() {
    m_resultList.RemoveAll();
    // With nothing to undo the result is an empty list and E_OUT_OF_RANGE, not null as in the
    // variant for one user.
    if (m_undoStack.empty()) {
        ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE);
        return &m_resultList;
    }
    ClearStackData();
    const bool couldRedo = IsRedoable();
    // A negative group id marks a single step. Otherwise neighbouring steps with the same id are
    // undone together, so one call takes back the whole group.
    const int32_t group = m_undoStack.back()->groupId;
    if (group < 0) {
        MoveTop(m_undoStack, m_redoStack, true);
    } else {
        do {
            ORVI_DOC_LOG("get group History(%p/%d)", static_cast<void*>(m_undoStack.back().get()),
                         group);
            MoveTop(m_undoStack, m_redoStack, true);
        } while (!m_undoStack.empty() && m_undoStack.back()->groupId == group);
    }
    if (m_listener) {
        // At least one step has moved, so undo was possible before and redo is possible now; only
        // a change in either is reported.
        if (m_undoStack.empty()) NotifyUndoable(false);
        if (!couldRedo) NotifyRedoable(true);
    }
    return &m_resultList;
}

List* HistoryManagerImpl::Redo() {
    m_resultList.RemoveAll();
    if (m_redoStack.empty()) {
        ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE);
        return &m_resultList;
    }
    ClearStackData();
    const bool couldUndo = IsUndoable();
    // The top of the redo stack is the step undone last. A group goes back in its original order
    // because undoing has reversed it.
    const int32_t group = m_redoStack.back()->groupId;
    if (group < 0) {
        MoveTop(m_redoStack, m_undoStack, false);
    } else {
        do {
            ORVI_DOC_LOG("get group History(%p)", static_cast<void*>(m_redoStack.back().get()));
            MoveTop(m_redoStack, m_undoStack, false);
        } while (!m_redoStack.empty() && m_redoStack.back()->groupId == group);
    }
    if (m_listener) {
        if (!couldUndo) NotifyUndoable(true);
        if (m_redoStack.empty()) NotifyRedoable(false);
    }
    return &m_resultList;
}

List* HistoryManagerImpl::UndoAll() {
    m_multiResultList.RemoveAll();
    while (!m_undoStack.empty()) m_multiResultList.Add(Undo());
    return &m_multiResultList;
}

List* HistoryManagerImpl::RedoAll() {
    m_multiResultList.RemoveAll();
    while (!m_redoStack.empty()) m_multiResultList.Add(Redo());
    return &m_multiResultList;
}

// ---------------------------------------------------------------------------------------------
// Undo and redo of one user's commands

List* HistoryManagerImpl::UserUndoRedo(int32_t userId, bool undo) {
    m_resultList.RemoveAll();
    Stack& from = undo ? m_undoStack : m_redoStack;
    Stack& to = undo ? m_redoStack : m_undoStack;
    // Decided before the pending step is dropped, so a refused call leaves uncommitted commands
    // alone.
    if (!(undo ? IsUndoable(userId) : IsRedoable(userId))) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_RANGE);
    }
    ClearStackData();
    const bool couldOther = undo ? IsRedoable(userId) : IsUndoable(userId);

    // Searches from the top for the newest step with a command of this user. It may lie below
    // steps of other users, which stay where they are.
    auto found = std::find_if(
        from.rbegin(), from.rend(),
        [userId](const std::unique_ptr<StackData>& s) { return StepHasUser(*s, userId); });
    StackData* step = found->get();
    // Grouped steps are not undone per user. The null result is what ends UndoAll and RedoAll for
    // a user.
    if (step->groupId >= 0) {
        ORVI_DOC_LOG("Multiple View - grouping..");
        return nullptr;
    }
    const bool allMine =
        std::all_of(step->container.begin(), step->container.end(),
                    [userId](const HistoryCommand* c) { return IsUsers(c, userId); });
    HistoryUpdateInfo* reported = nullptr;
    if (allMine) {
        if (undo) {
            UndoCommands(step->container);
        } else {
            RedoCommands(step->container);
        }
        // A reverse iterator's base points one element further on, so std::prev is needed to name
        // the step that was found.
        to.splice(to.end(), from, std::prev(found.base()));
        reported = step->userData;
    } else {
        // Split the user's commands off into a step of their own; both steps name the same
        // images, which stay until neither holds them.
        std::unique_ptr<StackData> split = NewStep();
        Stack node;
        try {
            // All allocations come before the first change to the step. The reserve covers the
            // largest possible split, so the assign below needs no memory and a failure leaves the
            // step whole.
            if (split) split->container.reserve(step->container.size());
            node.emplace_back();
        } catch (const std::bad_alloc&) {
            split.reset();
        }
        HistoryUpdateInfo* userData = split ? CopyUserData(step->userData) : nullptr;
        if (!split || (step->userData && !userData)) {
            FreeUserData(userData);
            return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
        }
        split->groupId = step->groupId;
        split->updateRect = step->updateRect;
        split->userData = userData;
        // The split-off step names the same files, so they get a second holder; disposing either
        // step alone must not delete them.
        HoldFiles(userData);
        // Splits in recorded order on both sides. For commands A1, B1, A2 and user A, the old step
        // keeps B1 and the new one gets A1, A2, undone as A2 and then A1.
        auto kept = std::stable_partition(
            step->container.begin(), step->container.end(),
            [userId](const HistoryCommand* c) { return !IsUsers(c, userId); });
        split->container.assign(kept, step->container.end());
        step->container.erase(kept, step->container.end());
        if (undo) {
            UndoCommands(split->container);
        } else {
            RedoCommands(split->container);
        }
        reported = split->userData;
        node.front() = std::move(split);
        to.splice(to.end(), node);
    }
    if (m_tagCount >= 0) {
        ORVI_DOC_LOG("Multiple View - tag..");
        m_tagCount += undo ? -1 : 1;
    }
    m_resultList.Add(reported);
    // Tells the listener only about the watched user, or about any user if none was set.
    // Availability is judged from that user's own commands and not from the whole stacks.
    if (m_listener && (!m_multiViewUserIdSet || userId == m_multiViewUserId)) {
        if (undo) {
            if (!IsUndoable(userId)) NotifyUndoable(false);
            if (!couldOther) NotifyRedoable(true);
        } else {
            if (!couldOther) NotifyUndoable(true);
            if (!IsRedoable(userId)) NotifyRedoable(false);
        }
    }
    return &m_resultList;
}

List* HistoryManagerImpl::Undo(int32_t userId) {
    return UserUndoRedo(userId, true);
}

List* HistoryManagerImpl::Redo(int32_t userId) {
    return UserUndoRedo(userId, false);
}

// Repeats while the user has steps, ending when a pass moves nothing (a grouped step).
List* HistoryManagerImpl::UndoAll(int32_t userId) {
    m_multiResultList.RemoveAll();
    while (IsUndoable(userId)) {
        List* moved = Undo(userId);
        if (!moved || moved->GetCount() <= 0) break;
        m_multiResultList.Add(moved);
    }
    return &m_multiResultList;
}

List* HistoryManagerImpl::RedoAll(int32_t userId) {
    m_multiResultList.RemoveAll();
    while (IsRedoable(userId)) {
        List* moved = Redo(userId);
        if (!moved || moved->GetCount() <= 0) break;
        m_multiResultList.Add(moved);
    }
    return &m_multiResultList;
}

// ---------------------------------------------------------------------------------------------
// Tags, groups and modes

List* HistoryManagerImpl::UndoToTag() {
    // A negative count means no tag is set. A count of 0 is valid and takes back just the pending
    // commands.
    if (m_tagCount < 0) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_STATE, "UndoToTag : %d", m_tagCount);
    }
    const bool wasUndoable = IsUndoable();
    const bool wasRedoable = IsRedoable();
    m_multiResultList.RemoveAll();
    if (m_current && !m_current->container.empty()) {
        ORVI_DOC_LOG("UndoToTag - addCommand : %d", static_cast<int>(m_current->container.size()));
        // Pending commands are the newest changes, so they are undone before any committed step.
        // Unlike Undo, which only discards them, this call also reverses what they did.
        UndoCommands(m_current->container);
        ClearStackData();
    }
    for (int32_t i = 0; i < m_tagCount; ++i) {
        if (m_undoStack.empty()) {
            return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_STATE, "UndoToTag : not undoable");
        }
        StackData* step = m_undoStack.back().get();
        UndoCommands(step->container);
        m_multiResultList.Add(step->userData);
        // The step goes to the tag stack and not to the redo stack, so it cannot be redone. It
        // must stay alive there because the result list points at its update info.
        m_tagStack.splice(m_tagStack.end(), m_undoStack, std::prev(m_undoStack.end()));
    }
    // The tag stays set at the position just reached, so the next commit counts from 0 again.
    m_tagCount = 0;
    if (m_listener) {
        if (IsUndoable() != wasUndoable) NotifyUndoable(IsUndoable());
        if (IsRedoable() != wasRedoable) NotifyRedoable(IsRedoable());
    }
    return &m_multiResultList;
}

bool HistoryManagerImpl::StartHistoryGroup() {
    ORVI_DOC_LOG("StartHistoryGroup");
    if (m_groupId != -1) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_STATE, "grouping is already set");
    }
    // The size of the undo stack serves as the id. It is 0 or more, so it can never be mistaken
    // for the -1 that means no group; with 4 stored steps the id is 4.
    m_groupId = static_cast<int32_t>(m_undoStack.size());
    return true;
}

bool HistoryManagerImpl::StopHistoryGroup() {
    ORVI_DOC_LOG("StopHistoryGroup");
    if (m_groupId == -1) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_STATE, "grouping is not set");
    }
    m_groupId = -1;
    return true;
}

bool HistoryManagerImpl::SetHistoryManagerMode(int32_t mode) {
    ORVI_DOC_LOG("SetHistoryManagerMode(%d)", mode);
    // Steps recorded in one mode are not carried into another, so a real change clears everything.
    // Setting the current mode again keeps the history.
    if (mode != m_mode) {
        Clear();
        m_mode = mode;
    }
    return true;
}

int32_t HistoryManagerImpl::GetHistoryManagerMode() const {
    ORVI_DOC_LOG("GetHistoryManagerMode");
    return m_mode;
}

// ---------------------------------------------------------------------------------------------
// Removing an object from the history

bool HistoryManagerImpl::RemoveObjectCommands(std::vector<HistoryCommand*>& container,
                                              const ObjectBase* object, int32_t* firstType,
                                              RectF* firstRect) {
    bool changed = false;
    for (size_t i = 0; i < container.size();) {
        HistoryCommand* command = container[i];
        bool edited = false;
        const bool refers = RefersTo(command, object, &edited);
        // An edit counts as a change even if the command stays, for example when the object was
        // just taken out of a list that holds others.
        changed = changed || edited;
        if (!refers) {
            ++i;
            continue;
        }
        // Records the type and area of the first command removed, across all steps that share
        // these variables; -1 means none so far. The area has to be read before the command is
        // disposed below.
        if (firstType && *firstType == -1) {
            *firstType = command->commandType;
            if (firstRect) *firstRect = command->updateRect;
        }
        // The next command moves into position i, so the index does not advance after a removal.
        container.erase(container.begin() + static_cast<std::ptrdiff_t>(i));
        DisposeStoredCommand(command);
        changed = true;
    }
    return changed;
}

void HistoryManagerImpl::RemoveObjectFromStack(Stack& stack, bool fromTop, const ObjectBase* object,
                                               const RectF& drawnRect, const char* log) {
    // Iterators are collected in order of time: from the bottom for the undo stack and from the
    // top for the redo stack, whose top is the next step to be redone. List iterators stay valid
    // when other steps are erased during the walk.
    std::vector<Stack::iterator> order;
    for (auto it = stack.begin(); it != stack.end(); ++it) order.push_back(it);
    if (fromTop) std::reverse(order.begin(), order.end());
    // Notes which iterators still name a step, since an erased one must not be used in the second
    // pass.
    std::vector<bool> alive(order.size(), true);

    bool found = false;
    int32_t firstType = -1;
    RectF firstRect;
    RectF lastRect;
    // Will hold the position of the first step that lost a command; the size of the list means
    // none yet.
    size_t mark = order.size();
    for (size_t i = 0; i < order.size(); ++i) {
        StackData* step = order[i]->get();
        if (RemoveObjectCommands(step->container, object, &firstType, &firstRect)) {
            found = true;
            // Copied now because the step may be destroyed a few lines below, while later steps
            // are still compared with this area.
            lastRect = step->updateRect;
            if (mark == order.size() && firstType != -1) mark = i;
            if (step->container.empty()) {
                ORVI_DOC_LOG(log, static_cast<void*>(step));
                std::unique_ptr<StackData> gone = std::move(*order[i]);
                stack.erase(order[i]);
                alive[i] = false;
                DisposeCommand(std::move(gone));
            } else {
                // The step stays for its other commands, but its images may still show the removed
                // object, so they are released and their names cleared.
                ReleaseFiles(step->userData, true);
            }
        } else if (found && Intersects(step->updateRect, lastRect)) {
            // Later steps that overlap the area of the last affected step may have the object in
            // their images as well, so they lose them too.
            ReleaseFiles(step->userData, true);
        }
    }

    if (!found) {
        // No step refers to the object, yet it may have been drawn into images; each step that
        // touches its drawn area gives them up.
        for (size_t i = 0; i < order.size(); ++i) {
            if (Intersects((*order[i])->updateRect, drawnRect))
                ReleaseFiles((*order[i])->userData, true);
        }
    } else if (firstType != -1 && firstType != 10 && firstType != 11) {
        // Unless the first removed command is of type 10 or 11, steps before it are treated as
        // possibly showing the object. If mark is 3, steps 0 to 2 are checked against the area of
        // that first command.
        for (size_t i = 0; i < mark && i < order.size(); ++i) {
            if (alive[i] && Intersects((*order[i])->updateRect, firstRect)) {
                ReleaseFiles((*order[i])->userData, true);
            }
        }
    }
}

bool HistoryManagerImpl::RemoveObjectHistory(const ObjectBase* object, RectF drawnRect) {
    ORVI_DOC_LOG("RemoveObjectHistory(%p)", static_cast<const void*>(object));
    // Null refers to no command, so there is nothing to do and the call succeeds.
    if (!object) return true;
    const bool wasUndoable = IsUndoable();
    const bool wasRedoable = IsRedoable();
    // Pending commands have no images or step area yet, so the first type and rectangle are not
    // asked for. The pending step stays even if it becomes empty; CommitHistory then refuses it.
    if (m_current) RemoveObjectCommands(m_current->container, object, nullptr, nullptr);
    // The pending update list must not keep an object whose history is gone.
    while (m_updateObjectList.GetIndex(object) >= 0) m_updateObjectList.Remove(object);
    RemoveObjectFromStack(m_undoStack, false, object, drawnRect,
                          "removeObjecthistory - removed from undo stack : %p");
    RemoveObjectFromStack(m_redoStack, true, object, drawnRect,
                          "removeObjecthistory - removed from redo stack");
    if (m_listener) {
        // Compared with the state at the start, because removing commands can empty a stack.
        if (IsUndoable() != wasUndoable) NotifyUndoable(IsUndoable());
        if (IsRedoable() != wasRedoable) NotifyRedoable(IsRedoable());
    }
    return true;
}

}  // namespace Orvi
