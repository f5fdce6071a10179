/*
 * Creates, opens and describes notes behind a handle whose state is a single body, m_impl; null
 * means that the handle holds no note. Opening checks the arguments, makes the body and then lets
 * Doc functions fill it for a new note, from an archive or from a temporary folder. A step that
 * fails after the body exists throws the body away, so the handle can be constructed again.
 * Streams and ordinary files have their end tag parsed before a body is made, and a file without
 * one goes to the memo import. The locks that notes share are set up by the handle's constructor,
 * ahead of any opening.
 */
#include "orvi/NoteDoc.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <new>

#include "NoteDoc/DeferredPages.h"
#include "NoteDoc/MemoImport.h"
#include "NoteDoc/NoteCacheFiles.h"
#include "NoteDoc/NoteCacheFolder.h"
#include "NoteDoc/NoteDocImpl.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/LogText.h"
#include "_Common/NoteNames.h"
#include "_EndTag/EndTag.h"
#include "_NoteInstanceManager/NoteInstanceManager.h"
#include "_PageInstanceManager/PageInstanceManager.h"
#include "_PageLock/PageLock.h"
#include "orvi/Error.h"
#include "orvi/FileInputStream.h"
#include "orvi/Handle.h"
#include "orvi/Mutex.h"
#include "orvi/System.h"
#include "orvi/Uuid.h"

namespace Orvi {

using Doc::kFail;

namespace {

constexpr const char* kCacheRootName = "/OrviSDK30";

std::atomic<bool> g_setUp{false};
// Serialises the first notes of the process, which may be made on several threads at once.
std::mutex g_setUpLock;

void DeleteNoteDoc(NoteDoc* note) {
    delete note;
}

// The SDK counts as initialised once it can name its cache directory; a null and an empty path
// both mean not yet.
bool SdkReady() {
    const char* path = System::GetSDKCacheDirectoryPath();
    return path && *path;
}

// Copies by the stored length, not up to a NUL, and turns a null String or a null buffer into an
// empty result.
std::u16string Units(const String* text) {
    if (!text || !text->GetPointer()) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(text->GetPointer()),
                          static_cast<size_t>(text->GetLength()));
}

// Null stands for both a failed allocation and a failed Construct, so a caller needs a single
// test.
std::unique_ptr<String> NewString(const char* utf8) {
    std::unique_ptr<String> text(new (std::nothrow) String);
    if (text && !text->Construct(utf8)) text.reset();
    return text;
}

// Every failure of a Construct form after the body exists ends here: the body goes, the handle
// is empty again and the failing step's code stays.
bool Abandon(std::unique_ptr<NoteDocImpl>& impl, const NoteDoc* handle) {
    // Declared before the reset so that it outlives it: destroying the body closes pages, and that
    // work must not replace the code of the step that failed.
    LastErrorKeeper keep;
    ORVI_DOC_LOG("<<< Failed to NoteDoc::Open() End : %p", static_cast<const void*>(handle));
    impl.reset();
    return false;
}

}  // namespace

// A constructor cannot return a failure, so an allocation that fails leaves its member null. The
// new-note form of Construct tests all six members before it uses the body.
NoteDocImpl::NoteDocImpl(NoteDoc* handle) : owner(handle) {
    password.reset(new (std::nothrow) String);
    if (password) password->Construct();
    filePath.reset(new (std::nothrow) String);
    if (filePath) filePath->Construct();
    templateUri.reset(new (std::nothrow) String);
    if (templateUri) templateUri->Construct();
    id.reset(new (std::nothrow) String);
    if (id) id->Construct();
    extraData.reset(new (std::nothrow) Bundle);
    if (extraData) extraData->Construct();
    mediaFileManager.reset(new (std::nothrow) MediaFileManager);
}

NoteDocImpl::~NoteDocImpl() {
    // A locked note's password goes with the note: its units are overwritten first.
    if (password && password->GetLength() > 0) {
        Doc::ForgetPassword(*this);
        // The index drops before the body of the loop runs, so a password of 4 units is
        // overwritten at 3, 2, 1 and 0.
        for (int i = password->GetLength(); i-- > 0;) password->SetChar(0, i);
    }
    ClosePages();
    // The note owns the strings behind these raw pointers, so they are freed here, while the
    // struct that holds them still exists. A null one does no harm to delete.
    if (authorInfo) {
        delete authorInfo->name;
        delete authorInfo->phoneNumber;
        delete authorInfo->email;
        delete authorInfo->imageUri;
    }
}

bool NoteDocImpl::AppDirText(String* text) const {
    return text->Construct(reinterpret_cast<const unsigned short*>(appDirPath.c_str()),
                           static_cast<int>(appDirPath.size()));
}

// The application directory is kept as UTF-16 and converted on each call: "/data/app" gives
// "/data/app/OrviSDK30". An empty result means that the conversion failed.
std::string NoteDocImpl::CacheRoot() const {
    String text;
    std::string utf8;
    if (!AppDirText(&text) || ToUtf8(&text, utf8) != 0) return {};
    return utf8 + kCacheRootName;
}

// Builds root, slash and folder name, as in "/data/app/OrviSDK30/" followed by cacheFolderName.
// When the application directory is empty or cannot be converted, it returns false and leaves out
// untouched.
bool NoteDocImpl::GetInternalDirectory(std::string* out) const {
    if (appDirPath.empty()) return false;
    const std::string root = CacheRoot();
    if (root.empty()) return false;
    *out = root + "/" + cacheFolderName;
    return true;
}

bool NoteDocImpl::GetInternalDirectory(String* out) const {
    std::string path;
    if (!out || !GetInternalDirectory(&path)) return false;
    return out->Set(path.c_str());
}

// Reports a call from a thread other than the creator's but does not stop it: nothing is returned,
// so the caller carries on. The line argument is the caller's own __LINE__, which shows in the log
// which call it was.
void NoteDocImpl::CheckThread(int line) const {
    const uint32_t now = Doc::GetCallingThreadId();
    if (now == creatorThreadId) return;
    ORVI_FAIL(kFail, E_INVALID_STATE, "@ Thread Violation (Original %ld, Now %ld). [%d]",
              static_cast<long>(creatorThreadId), static_cast<long>(now), line);
}

// Merges the note's pages with the kept pages, each of which names in "after" the page it follows;
// an empty anchor means the front. With pages A and B, and kept pages X after nothing, Y after A
// and Z after a page C that is gone, the list is X, A, Y, B, Z.
std::vector<Doc::NoteString> NoteDocImpl::PageIdList() const {
    std::vector<Doc::NoteString> ids;
    ids.reserve(pages.size() + keptPages.size());
    auto keptAfter = [&](const std::u16string& anchor) {
        for (const KeptPage& kept : keptPages)
            if (kept.after == anchor) ids.emplace_back(kept.id);
    };
    keptAfter(std::u16string());
    for (const NotePageEntry& entry : pages) {
        ids.emplace_back(entry.id);
        // An entry without an id would match the empty anchor and list the front kept pages a
        // second time.
        if (!entry.id.empty()) keptAfter(entry.id);
    }
    // A kept page whose neighbour left the note goes last.
    for (const KeptPage& kept : keptPages) {
        // These were already placed at the front.
        if (kept.after.empty()) continue;
        bool placed = false;
        // Anchors are looked up among the pages only, so a kept page that names another kept page
        // also ends up last.
        for (const NotePageEntry& entry : pages) placed = placed || entry.id == kept.after;
        if (!placed) ids.emplace_back(kept.id);
    }
    return ids;
}

// Writes the merged list, kept pages included, into the note's cache folder; without a folder path
// there is nowhere to write and the call fails.
bool NoteDocImpl::SavePageIdInfo() {
    std::string dir;
    if (!GetInternalDirectory(&dir)) return ORVI_FAIL(kFail, E_INVALID_STATE);
    return Doc::SavePageIdList(dir, Doc::kPageIdFile, PageIdList());
}

NoteDoc::NoteDoc() {
    // The usual way out once setup is done, taken without the lock. The acquire pairs with the
    // release store at the end of the setup.
    if (g_setUp.load(std::memory_order_acquire)) return;
    // The first note of the process makes the locks that all notes share, once even when notes
    // are made on several threads at once; a failed attempt is tried again by the next note.
    std::lock_guard<std::mutex> setUpLock(g_setUpLock);
    // Another thread may have finished the setup while this one waited for the lock. Relaxed order
    // is enough here, because the lock itself orders the two threads.
    if (g_setUp.load(std::memory_order_relaxed)) return;
    auto* noteMutex = new (std::nothrow) Mutex;
    auto* pageMutex = new (std::nothrow) Mutex;
    // The null tests come first so that Construct is not called through a null pointer. On failure
    // both are deleted, whichever of them was made, and g_setUp stays false.
    if (!noteMutex || !pageMutex || !noteMutex->Construct() || !pageMutex->Construct()) {
        delete noteMutex;
        delete pageMutex;
        return;
    }
    SetDocumentLocks(noteMutex, pageMutex);
    NoteInstanceManager::SetCallback(DeleteNoteDoc);
    // The flag goes up last: a thread that reads true skips the lock, so it must find the mutexes
    // and the callback already in place.
    g_setUp.store(true, std::memory_order_release);
}

NoteDoc::~NoteDoc() = default;

// Derives the orientation from the size: 800 by 600 is landscape, while 600 by 800 and the square
// 600 by 600 are portrait.
bool NoteDoc::Construct(const String* appDirPath, int width, int height) {
    return Construct(appDirPath, width > height ? ORIENTATION_LANDSCAPE : ORIENTATION_PORTRAIT,
                     width, height);
}

// Makes a new note. The argument checks come before the body, so a refused call leaves the handle
// as it was; a failure after that empties it again. PrepareNewNote runs last because the id,
// folder name, orientation and size must be in the body by then.
bool NoteDoc::Construct(const String* appDirPath, Orientation orientation, int width,
                        int height) try {
    if (!SdkReady())
        return ORVI_FAIL(kFail, E_INVALID_STATE, "Construct1 - Orvi SDK is NOT initialized yet.");
    ORVI_DOC_LOG(">>> Construct1 Start : %p", static_cast<void*>(this));
    // A handle takes one note at a time. The test comes before any change to m_impl, so a second
    // Construct fails and the open note stays.
    if (m_impl) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    if (!appDirPath || appDirPath->IsEmpty())
        return ORVI_FAIL(kFail, E_INVALID_ARG, "Construct1 - appDirPath is NULL.");
    if (orientation != ORIENTATION_PORTRAIT && orientation != ORIENTATION_LANDSCAPE)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "Construct1 - orientation[%d] is invalid number",
                         static_cast<int>(orientation));
    // The limits apply to the size after capping, not to the one asked for: a side that comes back
    // under 32 is refused whatever the caller passed, and the log shows the capped values.
    int cappedWidth = 0, cappedHeight = 0;
    Doc::GetMaxWidthHeight(width, height, &cappedWidth, &cappedHeight);
    if (cappedWidth < 32 || cappedHeight < 32)
        return ORVI_FAIL(kFail, E_INVALID_ARG,
                         "Construct1 - width[%d], height[%d] are invalid number", cappedWidth,
                         cappedHeight);
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail, this)) return false;
    NoteDocImpl* body = m_impl.get();
    if (!body->id || !body->extraData || !body->mediaFileManager || !body->password ||
        !body->templateUri || !body->filePath) {
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        m_impl.reset();
        return false;
    }
    Uuid::Generate(body->id.get());
    // CheckThread compares later calls with this thread, so the note belongs to the thread that
    // constructs it.
    body->creatorThreadId = Doc::GetCallingThreadId();
    body->appDirPath = Units(appDirPath);
    std::string idText;
    if (ToUtf8(body->id.get(), idText) != 0) {
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        m_impl.reset();
        return false;
    }
    // The folder takes the fresh id as its name, which keeps new notes under the same application
    // directory apart.
    body->cacheFolderName = idText;
    body->orientation = orientation;
    // A new note has no width stored in a file, so both widths start as the capped one, and
    // GetWidth answers with newWidth.
    body->newWidth = body->loadWidth = cappedWidth;
    body->height = static_cast<float>(cappedHeight);
    if (!Doc::PrepareNewNote(body)) {
        LastErrorKeeper keep;
        m_impl.reset();
        return false;
    }
    ORVI_DOC_LOG("<<< Construct1 End : %p", static_cast<void*>(this));
    return true;
} catch (const std::bad_alloc&) {
    // The body goes before the failure is reported, so that E_OUT_OF_MEMORY is the last code set.
    m_impl.reset();
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

namespace {

// The open forms share everything but their checks and log names.
struct StreamForm {
    const char* name;
    // A format with one pointer argument, the handle.
    const char* startLine;
    // Decides which of width and rotation counts: with true the width is checked and used, with
    // false the rotation is.
    bool hasWidth;
    // A format with one int. It is null where hasWidth is false, so it may be read only after that
    // flag has been tested.
    const char* widthLine;
};

// Rows are picked by position: the stream forms of Construct pass 0 to 3, so moving or inserting a
// row means changing those numbers too.
constexpr StreamForm kStreamForms[] = {
    {"Construct2", ">>> NoteDoc::Open(stream,width) Start : %p", true,
     "Construct2 - width(%d) is invalid number"},
    {"Construct3", ">>> NoteDoc::Open(stream,rotation) Start : %p", false, nullptr},
    {"Construct4", ">>> NoteDoc::Open(stream,password,width) Start : %p", true,
     "Construct4 -  width(%d) is invalid number"},
    {"Construct5", ">>> NoteDoc::Open(stream,password,rotation) Start : %p", false, nullptr},
};

}  // namespace

// One body for the four stream forms (index 0 to 3 in kStreamForms).
static bool OpenStream(NoteDoc* handle, std::unique_ptr<NoteDocImpl>& impl, int form,
                       const String* appDirPath, IInputStream* stream, const String* password,
                       int width, float rotation, NoteDoc::Mode mode) try {
    const StreamForm& f = kStreamForms[form];
    if (!SdkReady())
        return ORVI_FAIL(kFail, E_INVALID_STATE, "%s - Orvi SDK is NOT initialized yet.", f.name);
    if (f.hasWidth && width < 32) return ORVI_FAIL(kFail, E_INVALID_ARG, f.widthLine, width);
    // Comes before anything is written to impl, so that a note already open in this handle
    // survives the call.
    if (impl) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    EndTag tag;
    if (!stream)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "%s - Failed to Parse end tag : %p", f.name,
                         static_cast<void*>(handle));
    // Parsing ahead of the body means that a stream which is no note leaves nothing to undo. The
    // parsed tag is passed on to OpenArchive.
    if (!tag.Parse1(stream)) {
        LastErrorKeeper keep;
        ORVI_DOC_LOG("%s - Failed to Parse end tag : %p", f.name, static_cast<void*>(handle));
        return false;
    }
    if (!ORVI_CONSTRUCT_BODY(impl, kFail, handle)) return false;
    ORVI_DOC_LOG(f.startLine, static_cast<void*>(handle));
    Doc::ArchiveOpen open;
    open.appDirPath = appDirPath;
    open.stream = stream;
    open.password = password;
    // Only one of the two reaches the archive code; the other is zeroed. A width of 600 goes in
    // with rotation 0, and a rotation of 90 with width 0.
    open.width = f.hasWidth ? width : 0;
    open.rotation = f.hasWidth ? 0.0f : rotation;
    open.mode = mode;
    open.name = "__Construct";
    if (!Doc::OpenArchive(impl.get(), open, &tag)) return Abandon(impl, handle);
    ORVI_DOC_LOG("<<< NoteDoc::Open() End : %p", static_cast<void*>(handle));
    return true;
} catch (const std::bad_alloc&) {
    impl.reset();
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

bool NoteDoc::Construct(const String* appDirPath, IInputStream* stream, int width, Mode mode) {
    return OpenStream(this, m_impl, 0, appDirPath, stream, nullptr, width, 0.0f, mode);
}

// The type of the argument selects the overload: an int is taken as a width, a float as a
// rotation. Passing 90 instead of 90.0f therefore asks for a page 90 wide.
bool NoteDoc::Construct(const String* appDirPath, IInputStream* stream, float rotation, Mode mode) {
    return OpenStream(this, m_impl, 1, appDirPath, stream, nullptr, 0, rotation, mode);
}

bool NoteDoc::Construct(const String* appDirPath, IInputStream* stream, const String* password,
                        int width, Mode mode) {
    return OpenStream(this, m_impl, 2, appDirPath, stream, password, width, 0.0f, mode);
}

bool NoteDoc::Construct(const String* appDirPath, IInputStream* stream, const String* password,
                        float rotation, Mode mode) {
    return OpenStream(this, m_impl, 3, appDirPath, stream, password, 0, rotation, mode);
}

// The two file forms: Construct6 (width, discardUnsavedData, temporary folders) and Construct7
// (rotation at the stored width).
static bool OpenFile(NoteDoc* handle, std::unique_ptr<NoteDocImpl>& impl, bool withWidth,
                     const String* appDirPath, const String* filePath, const String* password,
                     int width, float rotation, NoteDoc::Mode mode, bool discardUnsavedData) try {
    const char* name = withWidth ? "Construct6" : "Construct7";
    if (!SdkReady())
        return ORVI_FAIL(kFail, E_INVALID_STATE, "%s - Orvi SDK is NOT initialized yet.", name);
    if (withWidth && width < 32)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "Construct6 - width(%d) is invalid number", width);
    if (impl) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    if (!filePath) return ORVI_FAIL(kFail, E_INVALID_ARG);
    std::string path;
    if (ToUtf8(filePath, path) != 0) return ORVI_FAIL(kFail, E_INVALID_ARG);

    // A search pinned to position 0 is a starts-with test. Such a path names a folder of a
    // temporary note, not a file, so no end tag is read, and the password, the mode and
    // discardUnsavedData play no part. The rotation form skips this branch and treats the path as
    // a file.
    if (withWidth && path.rfind(Doc::kTemporaryNotePrefix, 0) == 0) {
        std::string folder;
        if (!Doc::TemporaryNoteFolderName(path, &folder))
            return ORVI_FAIL(kFail, E_INVALID_ARG,
                             "Construct6 - temporary note name is refused [%s]",
                             Doc::LogPath(path.c_str()));
        if (!ORVI_CONSTRUCT_BODY(impl, kFail, handle)) return false;
        ORVI_DOC_LOG(">>> NoteDoc::Open(file,width) Start : %p", static_cast<void*>(handle));
        if (!Doc::OpenTemporaryFolder(impl.get(), appDirPath, folder, width, 0.0f))
            return Abandon(impl, handle);
        ORVI_DOC_LOG("<<< NoteDoc::Open() End : %p", static_cast<void*>(handle));
        return true;
    }

    FileInputStream stream;
    if (!stream.Construct(filePath)) {
        LastErrorKeeper keep;
        ORVI_DOC_LOG("%s - (stream.Construct(filePath) == false)", name);
        return false;
    }
    EndTag tag;
    // This stream serves only to read the end tag. It is closed before the import or the opening,
    // both of which receive the path instead.
    const bool isNote = tag.Parse1(&stream);
    stream.Close();
    if (!isNote) {
        // A file without a note's end tag may be a legacy memo: it becomes a new note. A failed
        // conversion leaves the handle empty.
        if (ImportMemo(handle, filePath, appDirPath, withWidth ? width : 0)) return true;
        LastErrorKeeper keep;
        // impl was null up to the import, so a body found here was made by it. Close(true)
        // discards that half-made note before the body is released.
        if (impl) handle->Close(true);
        impl.reset();
        return false;
    }
    if (!ORVI_CONSTRUCT_BODY(impl, kFail, handle)) return false;
    ORVI_DOC_LOG(withWidth ? ">>> NoteDoc::Open(file,password,width) Start : %p"
                           : ">>> NoteDoc::Open(file,password,rotation) Start : %p",
                 static_cast<void*>(handle));
    Doc::ArchiveOpen open;
    open.appDirPath = appDirPath;
    open.filePath = filePath;
    open.password = password;
    open.width = withWidth ? width : 0;
    open.rotation = withWidth ? 0.0f : rotation;
    open.mode = mode;
    open.discardUnsavedData = withWidth && discardUnsavedData;
    open.name = "__Construct2";
    if (!Doc::OpenArchive(impl.get(), open, &tag)) return Abandon(impl, handle);
    ORVI_DOC_LOG("<<< NoteDoc::Open() End : %p", static_cast<void*>(handle));
    return true;
} catch (const std::bad_alloc&) {
    impl.reset();
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

bool NoteDoc::Construct(const String* appDirPath, const String* filePath, const String* password,
                        int width, Mode mode, bool discardUnsavedData) {
    return OpenFile(this, m_impl, true, appDirPath, filePath, password, width, 0.0f, mode,
                    discardUnsavedData);
}

bool NoteDoc::Construct(const String* appDirPath, const String* filePath, const String* password,
                        float rotation, Mode mode) {
    return OpenFile(this, m_impl, false, appDirPath, filePath, password, 0, rotation, mode, false);
}

// Gives the path alone and does not fetch deferred pages, so some files of the note may still be
// only in the archive. GetInternalDirectory is the form that brings them in first.
bool NoteDoc::GetCacheDirectoryPath(String* out) const try {
    ORVI_BODY_OR(false, kFail);
    if (!out) return ORVI_FAIL(kFail, E_INVALID_ARG);
    return m_impl->GetInternalDirectory(out) || ORVI_FAIL(kFail, E_INVALID_STATE);
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

bool NoteDoc::GetInternalDirectory(String* out) const try {
    ORVI_BODY_OR(false, kFail);
    if (!out) return ORVI_FAIL(kFail, E_INVALID_ARG);
    // The path is written before the deferred pages are filled in, so out may already hold it when
    // the call returns false.
    if (!m_impl->GetInternalDirectory(out)) return ORVI_FAIL(kFail, E_INVALID_STATE);
    // The caller may read any file of the folder: none stays in the archive.
    return Doc::FillDeferredPages(*m_impl);
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

// The result is the note's own String, rewritten by each successful call: an earlier pointer stays
// valid while the note is open but shows the newest path. A note without a cover image name gives
// null and sets no error here.
const String* NoteDoc::GetCoverImagePath() {
    ORVI_BODY_OR(nullptr, kFail);
    NoteDocImpl* body = m_impl.get();
    if (body->coverImageName.empty()) return nullptr;
    if (!body->coverImagePath) {
        body->coverImagePath = NewString("");
        if (!body->coverImagePath) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    }
    std::string dir, path;
    body->GetInternalDirectory(&dir);
    if (!Doc::GetCoverImagePath(dir, body->coverImageName, &path)) return nullptr;
    if (!body->coverImagePath->Set(path.c_str()))
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    return body->coverImagePath.get();
}

const String* NoteDoc::GetId() const {
    return m_impl ? m_impl->id.get() : nullptr;
}

const String* NoteDoc::GetTemplateUri() const {
    return m_impl ? m_impl->templateUri.get() : nullptr;
}

// Zero in newWidth means that no width was chosen, and the stored one answers: 0 and 1080 give
// 1080, 720 and 1080 give 720. An unopened handle gives -1.
int NoteDoc::GetWidth() const {
    if (!m_impl) return -1;
    return m_impl->newWidth != 0 ? m_impl->newWidth : m_impl->storedWidth;
}

// The height is a float and is rounded up, so a page 1000.2 high reports 1001 and nothing at its
// lower edge is cut off.
int NoteDoc::GetHeight() const {
    if (!m_impl) return -1;
    return static_cast<int>(std::ceil(m_impl->height));
}

// An unopened handle also gives 0, the same as a note that is not rotated.
int NoteDoc::GetRotation() const {
    return m_impl ? m_impl->rotation : 0;
}

// Any stored value but landscape reads as portrait, and so does an unopened handle.
Orientation NoteDoc::GetOrientation() const {
    return m_impl && m_impl->orientation == ORIENTATION_LANDSCAPE ? ORIENTATION_LANDSCAPE
                                                                  : ORIENTATION_PORTRAIT;
}

bool NoteDoc::IsChanged() const {
    return m_impl && m_impl->isChanged;
}

const NoteDoc::AuthorInfo* NoteDoc::GetAuthorInfo() const {
    return m_impl ? m_impl->authorInfo.get() : nullptr;
}

// Counts the pages that GetPage can reach; kept pages, which only the saved id list mentions here,
// are left out.
int NoteDoc::GetPageCount() const {
    ORVI_BODY_OR(-1, kFail);
    return static_cast<int>(m_impl->pages.size());
}

// Valid indexes run from 0 to GetPageCount() - 1, so an empty note refuses 0 as well with
// E_OUT_OF_RANGE.
PageDoc* NoteDoc::GetPage(int index) const {
    ORVI_BODY_OR(nullptr, kFail);
    ORVI_DOC_LOG("GetPage - index[%d]", index);
    if (index < 0 || static_cast<size_t>(index) >= m_impl->pages.size())
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_RANGE);
    return m_impl->pages[static_cast<size_t>(index)].page;
}

}  // namespace Orvi
