/*
 * Reads a note's voice memos and the current page's voice tags into memory, edits them and plays
 * the selected memo. construct fills the lists from two parallel string arrays and the attached
 * files; setVoice then picks the memo that playback, tagging and removal work on. Renaming and
 * removing write the arrays back and mark the note changed, while addVoiceTag and removeVoiceTag
 * touch the memory list alone. A memo's file is opened through the working folder for its date,
 * its length and the check before playing. Playback calls go to the injected player, whose state
 * is copied back whenever it refuses or getState asks.
 */
#include "VoiceMemoControl/VoiceMemoControl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <new>

#include "Mp4DurationReader/Mp4DurationReader.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "PageDocHelper/PageDocHelper.h"
#include "SdkText/SdkText.h"
#include "StoredPathFiles/StoredPathFiles.h"
#include "VoiceMemoNoteAccess/VoiceMemoNoteAccess.h"
#include "orvi/Log.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

constexpr const char* kVoiceLog = "[CORE] VoiceMemoControl::";
constexpr const char* kKeysArray = "VoiceMemo";
constexpr const char* kNamesArray = "VoiceMemo_DisplayName";
// Stored paths with this prefix are relative to the note's working folder.
constexpr const char* kWorkingFolderScheme = "kvx://";

void LogError(const char* operation) {
    ORVI_LOG(0, kVoiceLog, "%s()", operation);
}
void LogWarning(const char* operation) {
    ORVI_LOG(0, kVoiceLog, "%s() - warning", operation);
}

// Owns a file descriptor and closes it at the end of the scope. A negative one, from a failed
// open, may be held and is not closed; copying is barred because two owners would close the same
// number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A relative path below a folder: no empty, "." or ".." component, no NUL.
bool IsPlainRelative(const std::string& rest) {
    if (rest.empty() || rest.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (true) {
        const size_t end = rest.find('/', start);
        // For the last part end is npos, which substr takes as "to the end". "a//b" gives an empty
        // middle part and "a/" an empty last one, so both are refused.
        const std::string part = rest.substr(start, end == std::string::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// The file a stored memo path names inside the working folder, if any.
std::optional<std::string> Resolve(const std::string& folder, const std::string& path) {
    if (folder.empty()) return std::nullopt;
    const std::string scheme = kWorkingFolderScheme;
    std::string file = path;
    if (path.compare(0, scheme.size(), scheme) == 0) {
        const std::string rest = path.substr(scheme.size());
        if (!IsPlainRelative(rest)) return std::nullopt;
        file = folder + "/" + rest;
    }
    if (!StoredPathFiles::isInside(folder, file)) return std::nullopt;
    return file;
}

// The file name without folder and last extension, the form in which tags and memos are compared;
// empty for an empty path, since the callee then leaves name untouched.
std::string BaseName(const std::string& path) {
    std::string name;
    VoiceMemoControl::getFilenameFromFilepath(path, name);
    return name;
}

// An extra value as UTF-8 text; empty when the key has no registered name.
std::string StringExtra(const Orvi::ObjectBase* object, ObjectConfigSpec::Key key) {
    const Orvi::String* name = ObjectConfigSpec::string(key);
    return name ? utf8Of(object->GetExtraDataString(name)) : std::string();
}

// The tag's title from a memo name: the name itself when it has no space, else its first word,
// "_" and the rest after that word.
std::string TagTitle(const std::string& name) {
    // Leading spaces are skipped in the search: "Voice 001 a" gives "Voice_001 a" and " a b" gives
    // "a_b". With no space after the first word, as in " a", the name comes back whole, leading
    // space included.
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return name;
    const size_t space = name.find(' ', first);
    if (space == std::string::npos) return name;
    return name.substr(first, space - first) + "_" + name.substr(space + 1);
}

// The last-write date of an open file, "dd/MM/yyyy" in local time (digits only, whatever the
// locale); empty when it cannot be had.
std::string DateOf(int fd) {
    struct stat st {};
    struct tm local {};
    char date[20];
    // tm_mon counts from 0 and tm_year from 1900, hence the additions. A result of 20 or more
    // characters means the text was cut, and a cut date is dropped rather than shown.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !::localtime_r(&st.st_mtime, &local) ||
        std::snprintf(date, sizeof date, "%02d/%02d/%04d", local.tm_mday, local.tm_mon + 1,
                      local.tm_year + 1900) >= int(sizeof date))
        return {};
    return date;
}

}  // namespace

// Holds the state behind a constructed control; its presence is what the public methods test. The
// note, the parent window and the listener are borrowed pointers, while the player, memos and tags
// are owned. Entry i of memos, keys and names describes the same memo, so removal has to erase at
// the same index in all three.
class VoiceMemoControlImpl {
public:
    VoiceMemoNoteAccess* note = nullptr;
    void* parentWindow = nullptr;
    VoiceMemoControl::MemoList memos;
    // The note's arrays as read, whole: memo i is entry i of both.
    std::vector<std::string> keys;
    // Either array may be longer than memos; the surplus entries are kept so that writing an array
    // back does not drop them.
    std::vector<std::string> names;
    // Tags of the page that was current at the last load, plus those added since.
    VoiceMemoControl::TagList tags;
    // A copy of the selected memo, not a reference to it. Its path is the resolved file path or
    // empty, whereas the entry in memos keeps the path as stored.
    VoiceData_FileInfo current;
    // -1 while no memo is selected; memoAt turns that into null.
    int currentIndex = -1;
    std::unique_ptr<VoicePlayer> player;
    OnVoiceMemoListener* listener = nullptr;
    int state = VoicePlayer::kStopped;

    ~VoiceMemoControlImpl() {
        if (player) player->unload();
    }

    CNoteDocHelper* doc() { return note ? note->getNoteDocHelper() : nullptr; }
    bool opened() { return note && note->getNoteDocHelper() && note->isConstructed(); }
    std::string workingFolder() {
        CNoteDocHelper* helper = doc();
        Orvi::String folder;
        if (!helper || !folder.Construct() || !helper->GetInternalDirectory(&folder)) return {};
        return utf8Of(&folder);
    }
    std::string currentPageId() {
        Orvi::PageDoc* page = note ? note->getCurrentPageDoc() : nullptr;
        if (!page) return {};
        CPageDocHelper helper(page);
        return helper.GetId();
    }
    // Replaces the whole array under the key. An empty list leaves the key removed instead of
    // storing an array with no entries.
    void writeArray(const char* key, const std::vector<std::string>& values) {
        CNoteDocHelper* helper = doc();
        if (!helper) return;
        helper->RemoveExtraDataStringArray(key);
        if (!values.empty()) helper->SetExtraDataStringArray(key, &values);
    }
    // Whether the current record names a regular ".m4a" file (any case) inside the working
    // folder.
    bool playable() {
        const std::string& path = current.path;
        static constexpr char kExtension[] = ".m4a";
        const size_t n = sizeof kExtension - 1;
        // Needs at least one character before the extension, which also refuses the empty path of
        // an unavailable memo.
        if (path.size() <= n) return false;
        for (size_t i = 0; i < n; ++i) {
            char c = path[path.size() - n + i];
            // Lowers ASCII letters by hand, so the locale has no say: "x.M4A" passes.
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (c != kExtension[i]) return false;
        }
        // Opening the file is itself the test, so a file that vanished after it was selected is
        // noticed; the descriptor closes again on return.
        const Descriptor fd(StoredPathFiles::openForReading(workingFolder(), path));
        return fd.get() >= 0;
    }
    // The player's state when it is one the control keeps.
    void followPlayer() {
        // Without a player the state falls back to stopped. A number outside the three leaves the
        // last state in place, and the listener is not told of a change made here.
        const int s = player ? player->state() : VoicePlayer::kStopped;
        if (s == VoicePlayer::kStopped || s == VoicePlayer::kPlaying || s == VoicePlayer::kPaused)
            state = s;
    }
    VoiceData_FileInfo* memoAt(int index) {
        return index >= 0 && size_t(index) < memos.size() ? memos[size_t(index)].get() : nullptr;
    }
    void loadVoiceTag();
    bool loadVoiceFromNoteDoc();
};

// Rebuilds the tags from the objects on the current page. Every tag pointer handed out earlier
// ends here, and tags that were added in memory without a matching page object disappear. Without
// a current page the list stays empty.
void VoiceMemoControlImpl::loadVoiceTag() {
    tags.clear();
    Orvi::PageDoc* page = note ? note->getCurrentPageDoc() : nullptr;
    if (!page) return;
    CPageDocHelper helper(page);
    const std::string pageId = helper.GetId();
    const Orvi::ObjectList* objects = helper.GetObjectList();
    const Orvi::String* timeKey = ObjectConfigSpec::string(ObjectConfigSpec::TIME);
    // The null test sits in the loop condition, so a page without an object list simply yields no
    // tags.
    for (int i = 0; objects && i < objects->GetCount(); ++i) {
        const Orvi::ObjectBase* object = objects->Get(i);
        if (!object || getObjectType(object) != OBJECT_TYPE_VOICE_TAG) continue;
        auto tag = std::make_unique<VoiceData_TagInfo>();
        tag->filePath = StringExtra(object, ObjectConfigSpec::VOICE_FILE_PATH);
        tag->title = StringExtra(object, ObjectConfigSpec::TITLE);
        tag->pageId = pageId;
        tag->time = timeKey ? object->GetExtraDataInt(timeKey) : 0;
        tags.push_back(std::move(tag));
    }
}

bool VoiceMemoControlImpl::loadVoiceFromNoteDoc() {
    CNoteDocHelper* helper = doc();
    // A non-null helper implies a non-null note, which makes the second test valid. A note with no
    // attached files stops here, before its tags are read.
    if (!helper || !note->isConstructed() || helper->GetAttachedFileCount() <= 0) {
        LogWarning("loadVoiceFromNoteDoc");
        return false;
    }
    // Without a key array there are no memos, but the page may still carry tags.
    if (!helper->GetExtraDataStringArray(kKeysArray, &keys)) {
        loadVoiceTag();
        return true;
    }
    helper->GetExtraDataStringArray(kNamesArray, &names);
    // The shorter array sets the number of memos: three keys and two names give two memos.
    const size_t count = std::min(keys.size(), names.size());
    const std::string folder = workingFolder();
    for (size_t i = 0; i < count; ++i) {
        auto memo = std::make_unique<VoiceData_FileInfo>();
        memo->name = names[i];
        // "00:00" stands until a file has been opened, so a memo whose file is missing still has a
        // duration text and keeps its place in the list.
        memo->duration = VoiceMemoControl::durationText(0);
        SdkText key(keys[i]);
        const std::string stored = key.ok && helper->HasAttachedFile(key.get())
                                       ? helper->GetAttachedFile(keys[i])
                                       : std::string();
        if (!stored.empty()) {
            // The path is kept in its stored form even when it does not resolve; tags are matched
            // against it later. Only a file that really opened makes the memo available.
            memo->path = stored;
            if (const std::optional<std::string> file = Resolve(folder, memo->path)) {
                Descriptor fd(StoredPathFiles::openForReading(folder, *file));
                if (fd.get() >= 0) {
                    memo->available = true;
                    // Date and length come from the same open descriptor, so both describe one
                    // file even if the name is replaced meanwhile.
                    memo->info = DateOf(fd.get());
                    memo->duration =
                        VoiceMemoControl::durationText(Mp4DurationReader::fromDescriptor(fd.get()));
                }
            }
        }
        memos.push_back(std::move(memo));
    }
    loadVoiceTag();
    return true;
}

VoiceMemoControl::VoiceMemoControl() = default;

VoiceMemoControl::~VoiceMemoControl() {
    if (m_impl) destruct();
}

// Takes ownership of the player, which may be null; the note must outlive the control or its
// destruct. The result of loading is ignored, so a note without memos still gives a working, empty
// control. On refusal the existing control stays as it was.
bool VoiceMemoControl::construct(void* parentWindow, VoiceMemoNoteAccess* note,
                                 std::unique_ptr<VoicePlayer> player) {
    if (m_impl) {
        LogError("construct");
        return false;
    }
    // The nothrow form returns null when memory is short, which is what the test below relies on.
    m_impl.reset(new (std::nothrow) VoiceMemoControlImpl);
    if (!m_impl) {
        LogError("construct");
        return false;
    }
    m_impl->note = note;
    m_impl->parentWindow = parentWindow;
    m_impl->player = std::move(player);
    m_impl->loadVoiceFromNoteDoc();
    return true;
}

// Unloads and frees the player and ends all pointers to memos, tags and the current record.
// construct may be called again afterwards.
void VoiceMemoControl::destruct() {
    m_impl.reset();
}

int VoiceMemoControl::getVoiceCount() {
    // The comma form used throughout logs the method's name and then returns the value after the
    // comma.
    if (!m_impl) return LogError("getVoiceCount"), 0;
    return static_cast<int>(m_impl->memos.size());
}

const VoiceMemoControl::MemoList* VoiceMemoControl::getVoiceList() {
    if (!m_impl) return LogError("getVoiceList"), nullptr;
    // An empty list is reported as null, so callers need just one test before walking it.
    return m_impl->memos.empty() ? nullptr : &m_impl->memos;
}

const VoiceData_FileInfo* VoiceMemoControl::getCurrentVoice() {
    if (!m_impl) return LogError("getCurrentVoice"), nullptr;
    // Points into the control: the address stays the same until destruct, while the contents
    // change with setVoice and removeVoice. It is non-null even with nothing selected, when the
    // record is blank.
    return &m_impl->current;
}

// Gives -1 when nothing is selected, but 0 without a control.
int VoiceMemoControl::getCurrentVoiceIndex() {
    if (!m_impl) return LogError("getCurrentVoiceIndex"), 0;
    return m_impl->currentIndex;
}

int VoiceMemoControl::setVoice(int index) {
    if (!m_impl) return LogError("setVoice"), 0;
    // -1 unloads the player and leaves the current record and index as they are.
    if (index == -1) {
        if (m_impl->player) m_impl->player->unload();
        return 0;
    }
    const VoiceData_FileInfo* memo = m_impl->memoAt(index);
    // An index outside the list changes nothing, and the answer is 1 as for a memo that was
    // selected.
    if (!memo) return 1;
    m_impl->current = *memo;
    std::optional<std::string> file;
    // The copied record gets the resolved path, because the player needs a real file name. If the
    // path no longer resolves, both the path and the available flag are cleared.
    if (memo->available) file = getAbsoluteFilepath(memo->path);
    m_impl->current.path = file ? *file : std::string();
    m_impl->current.available = file.has_value();
    m_impl->currentIndex = index;
    // A memo that cannot play leaves no other memo loaded behind its selection.
    if (m_impl->player) {
        if (m_impl->playable())
            m_impl->player->load(m_impl->current.path);
        else
            m_impl->player->unload();
    }
    return 1;
}

// The pointer goes to text inside the memo, so it holds until that memo is removed or the control
// is destructed; null means the index is outside the list. The two methods below work alike.
const std::string* VoiceMemoControl::getVoiceTitleByIndex(int index) {
    if (!m_impl) return LogError("getVoiceTitleByIndex"), nullptr;
    const VoiceData_FileInfo* memo = m_impl->memoAt(index);
    return memo ? &memo->name : nullptr;
}

const std::string* VoiceMemoControl::getVoiceInfoByIndex(int index) {
    if (!m_impl) return LogError("getVoiceInfoByIndex"), nullptr;
    const VoiceData_FileInfo* memo = m_impl->memoAt(index);
    return memo ? &memo->info : nullptr;
}

const std::string* VoiceMemoControl::getVoiceDurationByIndex(int index) {
    if (!m_impl) return LogError("getVoiceDurationByIndex"), nullptr;
    const VoiceData_FileInfo* memo = m_impl->memoAt(index);
    return memo ? &memo->duration : nullptr;
}

void VoiceMemoControl::renameVoice(int index, const std::string& name) {
    if (!m_impl) return LogError("renameVoice");
    VoiceData_FileInfo* memo = m_impl->memoAt(index);
    // Both tests come before the change, so the memory list is not renamed when there is no
    // document to write to.
    if (!m_impl->doc() || !memo) return;
    memo->name = name;
    m_impl->names[size_t(index)] = name;
    // Writes the whole array, including names beyond the last memo.
    m_impl->writeArray(kNamesArray, m_impl->names);
    m_impl->note->setNoteChanged(true);
}

// Removes the selected memo from memory, from the note's attachments and arrays, and has its tags
// removed from the pages. Afterwards nothing is selected. The answer is 0 whether or not a memo
// was selected.
int VoiceMemoControl::removeVoice() {
    if (!m_impl) return LogError("removeVoice"), 0;
    const int index = m_impl->currentIndex;
    const VoiceData_FileInfo* memo = m_impl->memoAt(index);
    if (!memo) return 0;
    const size_t at = size_t(index);
    // Path and key are copied first, since the erasures below destroy the memo and shift the
    // arrays.
    const std::string path = memo->path;
    const std::string key = m_impl->keys[at];
    m_impl->memos.erase(m_impl->memos.begin() + index);
    m_impl->keys.erase(m_impl->keys.begin() + index);
    m_impl->names.erase(m_impl->names.begin() + index);
    m_impl->currentIndex = -1;
    m_impl->current = VoiceData_FileInfo();
    if (CNoteDocHelper* helper = m_impl->doc()) {
        SdkText keyText(key);
        // Detaches only a key that is really attached; a memo listed without a file still has its
        // array entries removed.
        if (keyText.ok && helper->GetAttachedFileCount() > 0 &&
            helper->HasAttachedFile(keyText.get()))
            helper->DetachFile(keyText.get());
        m_impl->writeArray(kKeysArray, m_impl->keys);
        m_impl->writeArray(kNamesArray, m_impl->names);
        m_impl->note->setNoteChanged(true);
    }
    // A memo without a file is known by its key alone.
    removeVoiceTagFromDoc(path.empty() ? key : path);
    return 0;
}

// Adds a tag for the selected memo to the memory list and returns a pointer that the list keeps
// owning. It stays valid while other tags are added, because the list holds owning pointers, and
// ends when the tag is removed or the tags are reloaded. No page object is created.
const VoiceData_TagInfo* VoiceMemoControl::addVoiceTag(int time) {
    if (!m_impl) return LogError("addVoiceTag"), nullptr;
    const VoiceData_FileInfo* memo = m_impl->memoAt(m_impl->currentIndex);
    if (!memo) return nullptr;
    auto tag = std::make_unique<VoiceData_TagInfo>();
    tag->title = TagTitle(m_impl->current.name);
    // Taken from the list entry, so the tag carries the stored path rather than the resolved one.
    tag->filePath = memo->path;
    tag->pageId = m_impl->currentPageId();
    tag->time = time;
    m_impl->tags.push_back(std::move(tag));
    return m_impl->tags.back().get();
}

void VoiceMemoControl::removeVoiceTag(const VoiceData_TagInfo* tag) {
    if (!m_impl) return LogError("removeVoiceTag");
    if (!tag) return;
    for (auto it = m_impl->tags.begin(); it != m_impl->tags.end(); ++it) {
        // Matches by title and time instead of by address, so a copy of a tag works too. The first
        // match alone is erased; if it is the given tag itself, the caller's pointer is dead
        // afterwards.
        if ((*it)->title == tag->title && (*it)->time == tag->time) {
            m_impl->tags.erase(it);
            return;
        }
    }
}

const VoiceMemoControl::TagList* VoiceMemoControl::getVoiceTagList() {
    if (!m_impl) return LogError("getVoiceTagList"), nullptr;
    // Null means the note is not open; an open note without tags gives an empty list.
    return m_impl->opened() ? &m_impl->tags : nullptr;
}

// -1 tells "no open note" apart from 0, a page without tags.
int VoiceMemoControl::getVoiceTagCountInCurPage() {
    if (!m_impl) return LogError("getVoiceTagCountInCurPage"), -1;
    if (!m_impl->opened()) return -1;
    const std::string pageId = m_impl->currentPageId();
    int count = 0;
    // The page is compared because the list may still hold tags of the page that was current when
    // they were loaded.
    for (const auto& tag : m_impl->tags) count += tag->pageId == pageId ? 1 : 0;
    return count;
}

// Returns a new list of borrowed tag pointers, which end with the next tag reload. An empty list
// means the selected memo has no tags on this page.
std::unique_ptr<std::vector<const VoiceData_TagInfo*>> VoiceMemoControl::getCurrentVoiceTagList() {
    if (!m_impl) return LogError("getCurrentVoiceTagList"), nullptr;
    const VoiceData_FileInfo* memo = m_impl->memoAt(m_impl->currentIndex);
    if (!memo) return nullptr;
    auto list = std::make_unique<std::vector<const VoiceData_TagInfo*>>();
    const std::string name = BaseName(memo->path);
    const std::string pageId = m_impl->currentPageId();
    for (const auto& tag : m_impl->tags)
        if (BaseName(tag->filePath) == name && tag->pageId == pageId) list->push_back(tag.get());
    return list;
}

// Walks every page of the note and removes the voice tags whose file has the same base name as
// memoPath. A bare key works as well, since a text without slash or dot is its own base name.
void VoiceMemoControl::removeVoiceTagFromDoc(const std::string& memoPath) {
    if (!m_impl) return LogError("removeVoiceTagFromDoc");
    VoiceMemoNoteAccess* note = m_impl->note;
    const std::string name = BaseName(memoPath);
    // An empty name would match each tag that has no file path, so it ends the call.
    if (!note || name.empty()) return;
    const int pages = note->getTotalPageCount();
    for (int i = 0; i < pages; ++i) {
        // A page that does not load keeps its objects; the others are still cleaned.
        Orvi::PageDoc* pageDoc = note->getPageDoc(i);
        if (!pageDoc) continue;
        CPageDocHelper page(pageDoc);
        const Orvi::ObjectList* objects = page.GetObjectList();
        if (!objects) continue;
        // Matches are gathered first and removed after the scan, so the object list does not
        // change while the index runs over it.
        std::vector<Orvi::ObjectBase*> doomed;
        for (int j = 0; j < objects->GetCount(); ++j) {
            Orvi::ObjectBase* object = objects->Get(j);
            if (object && getObjectType(object) == OBJECT_TYPE_VOICE_TAG &&
                BaseName(StringExtra(object, ObjectConfigSpec::VOICE_FILE_PATH)) == name)
                doomed.push_back(object);
        }
        for (Orvi::ObjectBase* object : doomed) page.RemoveObject(object);
    }
    // Runs even when nothing matched: the note is updated, the object panel closed and the tag
    // list read anew, which ends earlier tag pointers.
    note->updateNote(0);
    note->closeObjectPanel();
    m_impl->loadVoiceTag();
}

std::optional<std::string> VoiceMemoControl::getAbsoluteFilepath(const std::string& path) {
    if (!m_impl) return LogError("getAbsoluteFilepath"), std::nullopt;
    return Resolve(m_impl->workingFolder(), path);
}

bool VoiceMemoControl::getFilenameFromFilepath(const std::string& path, std::string& out) {
    if (path.empty()) return false;
    const size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = last.rfind('.');
    out = dot == std::string::npos ? last : last.substr(0, dot);
    return true;
}

std::string VoiceMemoControl::getVoiceMemofileInfo(const std::string& resolvedPath) {
    if (!m_impl) return LogError("getVoiceMemofileInfo"), std::string();
    Descriptor fd(StoredPathFiles::openForReading(m_impl->workingFolder(), resolvedPath));
    // A failed open passes a negative descriptor on, which yields an empty date.
    return DateOf(fd.get());
}

std::string VoiceMemoControl::getVoiceMemofileDuration(const std::string& resolvedPath) {
    if (!m_impl) return LogError("getVoiceMemofileDuration"), std::string();
    Descriptor fd(StoredPathFiles::openForReading(m_impl->workingFolder(), resolvedPath));
    // A file that does not open, or whose length cannot be read, gives "00:00".
    return durationText(fd.get() < 0 ? 0 : Mp4DurationReader::fromDescriptor(fd.get()));
}

// The listener is borrowed and must stay alive until it is replaced or the control is destructed;
// null ends the notifications.
int VoiceMemoControl::setOnVoiceMemoListener(OnVoiceMemoListener* listener) {
    if (!m_impl) return LogError("setOnVoiceMemoListener"), 0;
    m_impl->listener = listener;
    return 1;
}

// Stores the state before calling the listener, which runs inside this call. It does not drive the
// player; the play methods call it after the player has accepted.
void VoiceMemoControl::setState(int state) {
    if (!m_impl) return LogError("setState");
    m_impl->state = state;
    if (m_impl->listener) m_impl->listener->onStateChanged(state);
}

int VoiceMemoControl::playStart() {
    if (!m_impl) return LogError("playStart"), 0;
    // Tested before the player, and by opening the file again, so a memo deleted since its
    // selection is refused with -1. The same number is returned when there is no player.
    if (!m_impl->playable()) return -1;
    if (!m_impl->player) return VoicePlayer::kNoPlayer;
    const int result = m_impl->player->play();
    if (result == VoicePlayer::kDone) {
        setState(VoicePlayer::kPlaying);
    } else {
        ORVI_LOG(0, kVoiceLog, "playStart() - the player refused (%d)", result);
        // After a refusal the state is read from the player instead of assumed, without telling
        // the listener.
        m_impl->followPlayer();
    }
    return result;
}

int VoiceMemoControl::playStop() {
    if (!m_impl) return LogError("playStop"), 0;
    if (!m_impl->player) return VoicePlayer::kNoPlayer;
    const int result = m_impl->player->stop();
    if (result == VoicePlayer::kDone)
        setState(VoicePlayer::kStopped);
    else
        m_impl->followPlayer();
    return result;
}

int VoiceMemoControl::playPause() {
    if (!m_impl) return LogError("playPause"), 0;
    if (!m_impl->player) return VoicePlayer::kNoPlayer;
    const int result = m_impl->player->pause();
    if (result == VoicePlayer::kDone)
        setState(VoicePlayer::kPaused);
    else
        m_impl->followPlayer();
    return result;
}

namespace {

// Limits a seek to the known length: with a length of 2.02 s a request for 5 s goes to 2.02. While
// the length is still 0 the request passes unlimited, and negative or non-finite values are
// refused.
int SeekClamped(VoicePlayer* player, double seconds) {
    if (!player) return VoicePlayer::kNoPlayer;
    if (!std::isfinite(seconds) || seconds < 0.0) return VoicePlayer::kNoMedia;
    const double length = player->duration();
    if (length > 0.0 && seconds > length) seconds = length;
    return player->seek(seconds);
}

}  // namespace

int VoiceMemoControl::setPlayStartPosition(int ms) {
    if (!m_impl) return LogError("setPlayStartPosition"), 0;
    return SeekClamped(m_impl->player.get(), ms * 0.001);
}

int VoiceMemoControl::setCurrentPlayPosition(int seconds) {
    if (!m_impl) return LogError("setCurrentPlayPosition"), 0;
    return SeekClamped(m_impl->player.get(), double(seconds));
}

double VoiceMemoControl::getPlayDuration() {
    if (!m_impl) return LogError("getPlayDuration"), 0.0;
    const double length = m_impl->player ? m_impl->player->duration() : 0.0;
    // Turns NaN, infinite and negative lengths into 0.0, so callers can divide or format after a
    // single test against zero.
    return std::isfinite(length) && length > 0.0 ? length : 0.0;
}

double VoiceMemoControl::getCurrentPlayPosition() {
    if (!m_impl) return LogError("getCurrentPlayPosition"), 0.0;
    const double at = m_impl->player ? m_impl->player->position() : 0.0;
    return std::isfinite(at) && at > 0.0 ? at : 0.0;
}

std::string VoiceMemoControl::getCurrentPlayPositionString() {
    if (!m_impl) return LogError("getCurrentPlayPositionString"), std::string();
    const double at = getCurrentPlayPosition();
    // 4294967 s is 4294967000 ms, close to the 32-bit limit; from there on the value is pinned,
    // because converting a larger double to uint32_t would be undefined. 1.5 s gives 1500 ms and
    // "00:01".
    return durationText(at >= 4294967.0 ? UINT32_MAX : uint32_t(at * 1000.0));
}

int VoiceMemoControl::getState() {
    if (!m_impl) return LogError("getState"), 0;
    // Asking the player each time is how the end of a memo becomes visible here; the listener gets
    // no call for it. Without a player the last stored state is returned.
    if (m_impl->player) m_impl->followPlayer();
    return m_impl->state;
}

std::string VoiceMemoControl::stringForTime(int64_t ms) {
    if (!m_impl) return LogError("stringForTime"), std::string();
    // Negative times count as 0. 3725000 ms is 3725 s and gives "1:02:05"; 65000 ms has no full
    // hour and gives "00:01:05".
    const long long total = ms < 0 ? 0 : static_cast<long long>(ms / 1000);
    const long long hours = total / 3600;
    const long long minutes = (total / 60) % 60;
    const long long seconds = total % 60;
    char text[40];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, seconds);
    else
        std::snprintf(text, sizeof text, "00:%02lld:%02lld", minutes, seconds);
    return text;
}

// The recording and import calls below start nothing and touch no state; they return fixed
// numbers, and log an error when there is no control.
int VoiceMemoControl::recordStart() {
    return m_impl ? 0 : (LogError("recordStart"), 0);
}
int VoiceMemoControl::recordStop() {
    return m_impl ? 0 : (LogError("recordStop"), 0);
}
int VoiceMemoControl::recordCancel() {
    return m_impl ? 1 : (LogError("recordCancel"), 0);
}
int VoiceMemoControl::recordPause() {
    return m_impl ? 0 : (LogError("recordPause"), 0);
}
int VoiceMemoControl::recordResume() {
    return m_impl ? 0 : (LogError("recordResume"), 0);
}
int VoiceMemoControl::importGetFile(int) {
    return m_impl ? 0 : (LogError("importGetFile"), 0);
}
int64_t VoiceMemoControl::getRecDuration() {
    return m_impl ? 0 : (LogError("getRecDuration"), 0);
}
int VoiceMemoControl::release() {
    return m_impl ? 1 : (LogError("release"), 0);
}

// Minutes are not carried into hours: 3725000 ms gives "62:05". Parts of a second are cut off, and
// the largest input gives "71582:47", which fits the buffer.
std::string VoiceMemoControl::durationText(uint32_t ms) {
    const uint32_t total = ms / 1000;
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u", total / 60, total % 60);
    return text;
}

}  // namespace ControlCore
