// The page handle: the three ways of constructing a page, attaching it to its note and detaching
// it, closing, the listeners, the run-time handle, the internal directory, the process-wide page
// locks and the thread check.
#include "orvi/PageDoc.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <new>

#include "PageDoc/LayerDoc.h"
#include "PageDoc/PageDocAccess.h"
#include "PageDoc/PageDocCommon.h"
#include "_Common/Common.h"
#include "_Common/LogText.h"
#include "_HistoryManager/HistoryManager.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "_PageInstanceManager/PageInstanceManager.h"
#include "_PageLock/PageLock.h"
#include "_StringIDManager/StringIDManager.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/File.h"
#include "orvi/Handle.h"
#include "orvi/Image.h"
#include "orvi/Mutex.h"
#include "orvi/String.h"
#include "orvi/Uuid.h"

namespace Orvi {

namespace {

// Atomic, because pages on several threads may read it while another one sets it. Null means no
// hook.
std::atomic<Doc::ThreadViolationHook> g_threadViolationHook{nullptr};

// Handed to the page registry by the PageDoc constructor, so that the registry can delete pages.
void DeletePageDoc(PageDoc* page) {
    delete page;
}

// The three callbacks of the page's object-callback block: forwarded to its object listener.
const ObjectEventListener* ObjectListenerOf(PageDoc* page) {
    // Asked anew for each event, so a changed listener counts from the next event on, and null
    // simply drops the event.
    return page ? page->GetObjectEventListener() : nullptr;
}

void OnAddObjectCallback(PageDoc* page, const ObjectList* objects, int action) {
    ORVI_DOC_LOG("__OnAddObject");
    if (const ObjectEventListener* listener = ObjectListenerOf(page)) {
        // The page keeps its listener as a pointer to const, while the handlers are called on a
        // non-const one.
        const_cast<ObjectEventListener*>(listener)->OnAddObject(page, objects, action);
    }
}

void OnRemoveObjectCallback(PageDoc* page, const ObjectList* objects, int action) {
    ORVI_DOC_LOG("__OnRemoveObject");
    if (const ObjectEventListener* listener = ObjectListenerOf(page)) {
        const_cast<ObjectEventListener*>(listener)->OnRemoveObject(page, objects, action);
    }
}

void OnChangeObjectCallback(PageDoc* page, ObjectBase* object, int action) {
    ORVI_DOC_LOG("__OnChangeObject");
    if (const ObjectEventListener* listener = ObjectListenerOf(page)) {
        const_cast<ObjectEventListener*>(listener)->OnChangeObject(page, object, action);
    }
}

// A new layer with the id, or null (E_OUT_OF_MEMORY, or the layer's own error).
std::unique_ptr<LayerDoc> NewLayer(int id) {
    // The nothrow form turns a lack of memory into a null pointer, which is reported through the
    // last error and not by an exception.
    std::unique_ptr<LayerDoc> layer(new (std::nothrow) LayerDoc());
    if (!layer) {
        ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        return nullptr;
    }
    if (!layer->Construct(id)) return nullptr;
    return layer;
}

// The start every construction shares: a new body owned by the page, with a fresh id. name is
// the construction's name in the log line.
bool StartBody(PageDoc* page, std::unique_ptr<PageDocImpl>& body, const char* name,
               bool newId = true) {
    // A page gets one body in its life: a second Construct fails here and leaves the existing
    // content as it is.
    if (body) {
        return ORVI_FAIL(Doc::kFail, E_ALREADY_INIT, "%s - This is already initialized", name);
    }
    if (!ORVI_CONSTRUCT_BODY(body, Doc::kFail)) return false;
    // The body object can exist without its own parts, such as the id string written below, so
    // this is tested before any of them is used.
    if (!body->IsConstructed()) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    // Lets code that holds only the body find its page.
    body->owner = page;
    // ConstructToLoad passes false, because it sets a known id itself.
    if (newId) Uuid::Generate(body->uuid.get());
    return true;
}

// A first, empty layer on the body, which becomes the current one.
bool AddFirstLayer(PageDocImpl& body, const char* name) {
    std::unique_ptr<LayerDoc> layer = NewLayer(0);
    if (!layer) {
        ORVI_DOC_LOG("%s - Failed - layer->Construct(0)", name);
        return false;
    }
    // The layer still belongs to the local pointer here, so a refused layer is freed on return.
    // Only after success is it released to the body.
    if (!body.AppendLayer(layer.get())) {
        ORVI_DOC_LOG("%s - Failed - M->AppendLayer(%p)", name, static_cast<void*>(layer.get()));
        return false;
    }
    body.currentLayer = layer.release();
    return true;
}

}  // namespace

namespace Doc {

// Null means either that there was no text or that the copy failed. A caller that has to tell the
// two apart tests the source first, as Copy does for the template URI.
std::unique_ptr<String> CopyText(const String* text) {
    if (!text) return nullptr;
    std::unique_ptr<String> copy(new (std::nothrow) String());
    if (!copy) {
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        return nullptr;
    }
    // A half-made string is freed on return, so the caller gets a full copy or null.
    if (!copy->Construct() || !copy->Set(text)) return nullptr;
    return copy;
}

}  // namespace Doc

namespace {

// Binds the image file at *uri in the note's media store and replaces *uri by the store's path;
// on failure the path is dropped. False with the log line of the step that failed.
bool BindImageFile(MediaFileManager* store, std::unique_ptr<String>* uri, int32_t* mediaId,
                   const char* bindMessage, const char* pathMessage) {
    // The store answers -1 when it cannot bind the file; *mediaId then keeps its former value.
    const int id = store->Bind(uri->get());
    if (id == -1) {
        ORVI_DOC_LOG("%s", bindMessage);
        uri->reset();
        return false;
    }
    *mediaId = id;
    // The store's path is written into the same String, so the caller's original path is lost
    // after this. OnAttach copies the path first when it still needs it.
    if (!store->GetFilePathById(id, uri->get())) {
        ORVI_DOC_LOG("%s", pathMessage);
        uri->reset();
        return false;
    }
    return true;
}

}  // namespace

// The base versions of these three do nothing, so a listener without its own handling ignores the
// event.
void ObjectSelectedEventListener::OnObjectSelected(PageDoc*, const ObjectList*, bool) {}
void ObjectIndexMovedEventListener::OnObjectIndexMoved(PageDoc*, ObjectBase*, int) {}
void PageSavedEventListener::OnPageSaved(PageDoc*) {}

namespace Doc {

// Passing null removes the hook again, as CheckPageThread tests it before the call.
void SetPageThreadViolationHook(ThreadViolationHook hook) {
    g_threadViolationHook.store(hook);
}

ThreadViolationHook GetPageThreadViolationHook() {
    return g_threadViolationHook.load();
}

// Compares the calling thread with the one named in the attach record, so a detached page is not
// checked. It only reports: the last error and the hook tell of the violation, and the calling
// method carries on. With owner 12 and caller 34 the message reads Original 12, Now 34.
void CheckPageThread(const PageDocImpl* body, int line) {
    if (!body || !body->attachedHandle) return;
    const uint32_t owner = body->attachedHandle->threadId;
    const uint32_t now = GetCallingThreadId();
    // A record that names no thread checks nothing.
    if (owner == 0 || owner == now) return;
    ORVI_FAIL(kFail, E_INVALID_STATE, "@ Thread Violation (Original %ld, Now %ld). [%d]",
              static_cast<long>(owner), static_cast<long>(now), line);
    // Loaded once into a local, so a hook cleared by another thread between the test and the call
    // cannot become a null call.
    if (ThreadViolationHook hook = g_threadViolationHook.load()) hook(owner, now);
}

}  // namespace Doc

// ---------------------------------------------------------------------------------------------
// Construction

PageDoc::PageDoc() {
    // Runs with the first page of the process and never again. Being in the constructor, it comes
    // before any page can be registered.
    static std::once_flag installed;
    std::call_once(installed, [] { PageInstanceManager::SetCallback(&DeletePageDoc); });
}

PageDoc::~PageDoc() {
    // A page that was never constructed has no body and was never registered, so nothing is left
    // to undo.
    if (!m_impl) return;
    PAGE_ENTRY("~PageDoc");
    // Still set when no store has taken the thumbnail over, so the file is the page's own and
    // would otherwise stay in the cache directory.
    if (m_impl->thumbnailIsTemporary) {
        Doc::OrviDeleteFile(m_impl->thumbnailUri.get());
        m_impl->thumbnailIsTemporary = false;
    }
    // The handle is withdrawn while the body still exists, because it is read from the body and
    // because a lookup must not find a page whose content is already freed.
    PageInstanceManager::Unregister(m_impl->runtimeHandle);
    m_impl.reset();
}

bool PageDoc::Construct() {
    // A side of 0 means not yet known; OnAttach fills it in from the note.
    return Construct(0, 0);
}

bool PageDoc::Construct(int width, int height) {
    PAGE_ENTRY("Construct");
    // The second call runs only if the first succeeded, which is what makes it valid to use
    // *m_impl there.
    if (!StartBody(this, m_impl, "Construct1") || !AddFirstLayer(*m_impl, "Construct1")) {
        return false;
    }
    m_impl->width = width;
    m_impl->height = height;
    // The first layer is part of a new page and does not count as a change, so the flag is cleared
    // after it was added.
    m_impl->layerChanged = false;
    // Registered last, so a handle never leads to a page that is only half constructed, and a
    // failed construction leaves no entry.
    m_impl->runtimeHandle = PageInstanceManager::Register(this);
    return true;
}

// Builds a page with the given id and no layer, unlike the public Construct methods, which end
// with at least a first layer or a copied page.
bool PageDocAccess::ConstructToLoad(PageDoc& page, const std::u16string& id) {
    std::unique_ptr<PageDocImpl>& body = page.m_impl;
    if (!StartBody(&page, body, "Construct1", false)) return false;
    // String takes UTF-16 units as unsigned short. The count is in units and not bytes: an id of
    // 36 characters passes 36.
    if (!body->uuid->Set(reinterpret_cast<const unsigned short*>(id.c_str()),
                         static_cast<int>(id.size())))
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    body->layerChanged = false;
    body->runtimeHandle = PageInstanceManager::Register(&page);
    return true;
}

bool PageDoc::Construct(int bgColor, const String* bgImagePath, BackgroundImageMode mode) {
    PAGE_ENTRY("Construct(bg)");
    // Relies on CENTER being the lowest mode value and TILE the highest; a mode added outside that
    // range would be refused here.
    if (mode < BACKGROUND_IMAGE_MODE_CENTER || mode > BACKGROUND_IMAGE_MODE_TILE) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Construct2 - invalid background mode - %d",
                         static_cast<int>(mode));
    }
    // A null path is allowed and gives a page with a colour and a mode only. All checks come
    // before StartBody, so a refused argument leaves the page without a body and Construct can be
    // called again.
    if (bgImagePath) {
        if (bgImagePath->GetLength() <= 0) {
            return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                             "Construct2 - backgrondImagePath->GetLength()");
        }
        if (File::IsAccessible(bgImagePath, 0) != 0) {
            return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Construct2 - the path[%s] is invalid.",
                             Doc::LogString(bgImagePath));
        }
        if (!Image::IsSupportedImage(bgImagePath)) {
            ORVI_DOC_LOG("Construct2 - Image::IsSupportedImage()");
            return false;
        }
    }
    if (!StartBody(this, m_impl, "Construct2") || !AddFirstLayer(*m_impl, "Construct2")) {
        return false;
    }
    m_impl->SetBackgroundColor(bgColor);
    m_impl->SetBackgroundImageMode(mode);
    {
        // Keeps the last error as it was around SetImage, whose result does not decide whether the
        // construction succeeds.
        LastErrorKeeper keep;
        m_impl->SetImage(nullptr, bgImagePath, 0, 0);
    }
    // The background given at construction is the starting state, not an edit, so both change
    // flags are cleared.
    m_impl->bgImageChanged = false;
    m_impl->layerChanged = false;
    m_impl->runtimeHandle = PageInstanceManager::Register(this);
    return true;
}

bool PageDoc::Construct(const String* templateUri, PageDoc* templatePage) {
    PAGE_ENTRY("Construct(template)");
    if (!StartBody(this, m_impl, "Construct3")) return false;
    // templateUri alone chooses the branch, and templatePage is used only with it. The layers then
    // come from the copied page, so no first layer is added.
    if (templateUri) {
        if (!Doc::CopyPageFrom(this, templatePage)) {
            ORVI_DOC_LOG("Construct3 - Failed - this->Copy(%p)", static_cast<void*>(templatePage));
            return false;
        }
        // Set after the copy, because PageDoc::Copy puts the source's own template URI, or none,
        // in its place.
        if (!SetTemplateUri(templateUri)) {
            ORVI_DOC_LOG("Construct3 - Failed - templateUri->Construct(%s)",
                         Doc::LogString(templateUri));
            return false;
        }
    } else if (!AddFirstLayer(*m_impl, "Construct3")) {
        return false;
    }
    m_impl->layerChanged = false;
    m_impl->runtimeHandle = PageInstanceManager::Register(this);
    return true;
}

int PageDoc::GetWidth() const {
    PAGE_ENTRY("GetWidth");
    // -1 tells a page without a body from one whose width is still 0.
    ORVI_BODY_OR(-1, Doc::kFail);
    return m_impl->width;
}

int PageDoc::GetHeight() const {
    PAGE_ENTRY("GetHeight");
    ORVI_BODY_OR(-1, Doc::kFail);
    return m_impl->height;
}

int PageDoc::GetAppliedRotation() const {
    PAGE_ENTRY("GetAppliedRotation");
    ORVI_BODY_OR(0, Doc::kFail);
    // A detached page has no note rotation to follow: its own stored rotation applies.
    if (m_impl->followNoteRotation && m_impl->attachedHandle) {
        // While attached the page turns with the note: a page storing 0 in a note at 90 answers
        // 90, and 0 again once it is detached.
        return m_impl->attachedHandle->rotation;
    }
    return m_impl->rotation;
}

// ---------------------------------------------------------------------------------------------
// Attachment

namespace {

// Notes, when an attach ends, whether it ran out of memory on the way: the page's record can
// then lack a path, a table or a callback, and the page refuses to load until it is attached
// again (a load from such a record would miss what it holds).
class AttachOutcome {
public:
    // The destructor judges the attach by the last error, so an error left from an earlier call
    // has to be cleared first.
    explicit AttachOutcome(PageDocImpl& body) : m_body(body) {
        m_body.attachOutOfMemory = false;
        Error::SetError(0);
    }
    // Being a destructor, it covers each return of OnAttach, the early ones included.
    ~AttachOutcome() { m_body.attachOutOfMemory = Error::GetError() == Error::E_OUT_OF_MEMORY; }
    AttachOutcome(const AttachOutcome&) = delete;
    AttachOutcome& operator=(const AttachOutcome&) = delete;

private:
    PageDocImpl& m_body;
};

}  // namespace

void PageDoc::OnAttach(intptr_t attachRecord) {
    PAGE_ENTRY("OnAttach");
    if (!m_impl) return;
    PageDocImpl& M = *m_impl;
    AttachOutcome outcome(M);
    // The layers are attached below, so they have to be in memory before anything else is done.
    if (!M.objectLoaded && !Doc::LoadPageObjects(this)) {
        ORVI_DOC_LOG("OnAttach - Failed to LoadObject()");
        return;
    }
    const AttachedHandle* given = AttachedHandle::FromAddress(attachRecord);
    // Without a record the page ends up detached, even if it held a record before.
    if (!given) {
        ORVI_DOC_LOG("OnAttach - reservedData == NULL");
        M.attachedHandle.reset();
        return;
    }
    // A second attach reuses the record object, so the address given out earlier by
    // GetAttachedHandle still holds after it.
    if (!M.attachedHandle) {
        M.attachedHandle.reset(new (std::nothrow) AttachedHandle());
        if (!M.attachedHandle) {
            ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
            return;
        }
    }
    AttachedHandle& record = *M.attachedHandle;
    // The address may be that of the page's own record, and copying it onto itself is left out.
    if (&record != given) record.CopyFrom(*given);
    // The callback block is written to below, so a record whose copy lacks it ends the attach
    // here.
    if (!record.objectCallbacks) {
        ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        return;
    }
    // Done after CopyFrom, so that this page's id replaces whatever id the given record carried.
    record.SetPageId(M.uuid.get());

    // A new history for every attach; the one of an earlier attach is freed with its steps.
    M.SetHistroyManager();
    // The record only borrows the pointer; the page owns the history. It must be taken after the
    // new one is made, or it would still name the freed one.
    record.historyManager = M.historyManager.get();
    Doc::ReattachHistoryListener(this);
    // These entries lead object events back to this page, which passes them to its listener. They
    // are filled in before the layers receive the record.
    record.objectCallbacks->page = this;
    record.objectCallbacks->onAddObject = &OnAddObjectCallback;
    record.objectCallbacks->onRemoveObject = &OnRemoveObjectCallback;
    record.objectCallbacks->onChangeObject = &OnChangeObjectCallback;
    M.SetStringIDManager();
    // Borrowed like the history. OnDetach compares this pointer with the page's own before it
    // frees the manager.
    record.stringIDManager = M.stringIDManager.get();

    // Each side is filled in on its own, and only when it is 0. A page of 800 by 0 in a note of
    // 1000 by 1400.2 becomes 800 by 1401: the width stays and the height is rounded up.
    if (M.width == 0) M.width = record.noteWidth;
    if (M.height == 0) M.height = static_cast<int32_t>(std::ceil(record.noteHeight));

    for (int i = 0, n = M.layerList.GetCount(); i < n; ++i) {
        auto* layer = static_cast<LayerDoc*>(M.layerList.Get(i));
        if (!layer) {
            ORVI_DOC_LOG("OnAttach - M->layerList.Get(%d)", i);
            return;
        }
        // The layers get a pointer to the page's own record, so it has to be complete by now and
        // must live until they are detached.
        layer->OnAttach(&record);
    }
    if (M.historyManager) M.historyManager->SetInternalDirectory(record.GetInternalDirectory());

    MediaFileManager* store = record.mediaFileManager;
    if (!store) {
        ORVI_DOC_LOG("OnAttach - mediaFileManager == NULL");
    } else {
        // Each picture is bound on its own: a thumbnail that fails leaves the background to bind.
        if (M.thumbnailUri) {
            // The temporary file's path, to delete once the store holds its copy.
            std::unique_ptr<String> temporary;
            // Copied before the bind, which overwrites the path with the store's or drops it.
            if (M.thumbnailIsTemporary) temporary = Doc::CopyText(M.thumbnailUri.get());
            BindImageFile(store, &M.thumbnailUri, &M.thumbnailMediaId,
                          "OnAttach - MediaFileManager Bind(thumbnailUri) -> Failed",
                          "OnAttach - MediaFileManager GetFilepathById() -> Failed");
            // Bound or dropped, the page's temporary file is no longer needed.
            if (M.thumbnailIsTemporary) {
                Doc::OrviDeleteFile(temporary.get());
                M.thumbnailIsTemporary = false;
            }
        }
        if (M.bgImageUri) {
            // The bind changes or drops the background's path, so it runs under the lock that
            // guards the background.
            if (M.bgImageMutex) M.bgImageMutex->Lock();
            BindImageFile(store, &M.bgImageUri, &M.bgImageUriMediaId,
                          "OnAttach - MediaFileManager Bind(bgImageUri) -> Failed",
                          "OnAttach - MediaFileManager GetFilepathById() -> Failed");
            if (M.bgImageMutex) M.bgImageMutex->Unlock();
        }
    }
    // Has to come after the page's width was filled in, or a new page would get 0 again. A width
    // of 0 and a negative rotation mean not set.
    if (M.bgWidth == 0) M.bgWidth = M.width;
    if (M.bgRotation < 0) M.bgRotation = record.rotation;
    ORVI_DOC_LOG("OnAttach - Thread Id = %ld", static_cast<long>(record.threadId));
    // Checked at the end, because the thread to compare with comes from the record taken above.
    PAGE_CHECK_THREAD();
}

void PageDoc::OnDetach() {
    PAGE_ENTRY("OnDetach");
    if (!m_impl) return;
    // Comes before the record is dropped, as a page without one is not checked.
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    if (!M.objectLoaded && !Doc::LoadPageObjects(this)) {
        ORVI_DOC_LOG("OnDetach - Failed to LoadObject()");
        return;
    }
    for (int i = 0, n = M.layerList.GetCount(); i < n; ++i) {
        auto* layer = static_cast<LayerDoc*>(M.layerList.Get(i));
        if (!layer) {
            ORVI_DOC_LOG("OnDetach - M->layerList.Get(%d)", i);
            return;
        }
        // The layers let go first, while the record they were given still exists.
        layer->OnDetach();
    }
    if (!M.attachedHandle) return;
    MediaFileManager* store = M.attachedHandle->mediaFileManager;
    if (!store) {
        // Without a store there is nothing to release, but the record still goes.
        ORVI_DOC_LOG("OnDetach - mediaFileManager == NULL");
    } else {
        // Each picture is released on its own; a failure keeps its id for a later detach.
        if (M.thumbnailUri && M.thumbnailMediaId != -1) {
            if (!store->Release(M.thumbnailMediaId)) {
                ORVI_DOC_LOG("OnDetach - 1.mediaFileManager->Release(%d) - failed",
                             M.thumbnailMediaId);
            } else {
                M.thumbnailMediaId = -1;
            }
        }
        // The id alone decides: an attach that bound the picture but got no path for it still
        // holds a reference to give back.
        if (M.bgImageUriMediaId != -1) {
            if (!store->Release(M.bgImageUriMediaId)) {
                ORVI_DOC_LOG("OnDetach - 2.mediaFileManager->Release(%d) - failed",
                             M.bgImageUriMediaId);
            } else {
                M.bgImageUriMediaId = -1;
            }
        }
    }
    // Frees the manager only if the record still names the page's own one.
    if (M.stringIDManager && M.attachedHandle->stringIDManager == M.stringIDManager.get()) {
        M.stringIDManager.reset();
    }
    // Last, because the store and the string manager were both reached through it.
    M.attachedHandle.reset();
}

void PageDoc::OnClose() {
    PAGE_ENTRY("OnClose");
    // Only marks the page: nothing is freed or detached here.
    if (m_impl) m_impl->closed = true;
}

intptr_t PageDoc::GetAttachedHandle() const {
    PAGE_ENTRY("GetAttachedHandle");
    ORVI_BODY_OR(0, Doc::kFail);
    // The number is the address of a record the page owns. It is valid only until the page is
    // detached, and 0 means not attached.
    return m_impl->attachedHandle ? m_impl->attachedHandle->ToAddress() : 0;
}

// ---------------------------------------------------------------------------------------------
// Listeners

void PageDoc::SetObjectEventListener(const ObjectEventListener* listener) {
    PAGE_ENTRY("SetObjectEventListener");
    if (!m_impl) return;
    PAGE_CHECK_THREAD();
    // Only the pointer is stored, so the listener must live as long as it is set here. Null turns
    // the events off. PageDoc::Copy hands the same pointer to the copy, so two pages may share one
    // listener.
    m_impl->objectEventListener = listener;
}

void PageDoc::SetObjectSelectedEventListener(const ObjectSelectedEventListener* listener) {
    PAGE_ENTRY("SetObjectSelectedEventListener");
    if (!m_impl) return;
    PAGE_CHECK_THREAD();
    m_impl->objectSelectedEventListener = listener;
}

void PageDoc::SetObjectIndexMovedEventListener(const ObjectIndexMovedEventListener* listener) {
    PAGE_ENTRY("SetObjectIndexMovedEventListener");
    if (!m_impl) return;
    PAGE_CHECK_THREAD();
    m_impl->objectIndexMovedEventListener = listener;
}

void PageDoc::SetPageSavedEventListener(const PageSavedEventListener* listener) {
    ORVI_DOC_LOG("SetPageSavedEventListener - %p - listener[%p]", static_cast<const void*>(this),
                 static_cast<const void*>(listener));
    if (!m_impl) return;
    PAGE_CHECK_THREAD();
    m_impl->pageSavedEventListener = listener;
}

const ObjectEventListener* PageDoc::GetObjectEventListener() const {
    PAGE_ENTRY("GetObjectEventListener");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->objectEventListener;
}

const ObjectSelectedEventListener* PageDoc::GetObjectSelectedEventListener() const {
    PAGE_ENTRY("GetObjectSelectedEventListener");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->objectSelectedEventListener;
}

const ObjectIndexMovedEventListener* PageDoc::GetObjectIndexMovedEventListener() const {
    PAGE_ENTRY("GetObjectIndexMovedEventListener");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->objectIndexMovedEventListener;
}

const PageSavedEventListener* PageDoc::GetPageSavedEventListener() const {
    PAGE_ENTRY("GetPageSavedEventListener");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->pageSavedEventListener;
}

// ---------------------------------------------------------------------------------------------
// Registry, internal directory and locks

bool PageDoc::BindInstance() {
    PAGE_ENTRY("BindInstance");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    return PageInstanceManager::Bind(this);
}

bool PageDoc::ReleaseInstance() {
    PAGE_ENTRY("ReleaseInstance");
    ORVI_BODY_OR(false, Doc::kFail);
    // The registry may delete the page here: nothing of it is read afterwards.
    return PageInstanceManager::Release(this);
}

int PageDoc::GetRuntimeHandle() const {
    PAGE_ENTRY("GetRuntimeHandle");
    ORVI_BODY_OR(-1, Doc::kFail);
    return m_impl->runtimeHandle;
}

PageDoc* PageDoc::FindPageDoc(int handle) {
    return PageInstanceManager::FindPageDoc(handle);
}

bool PageDoc::IsExist(PageDoc* page) {
    // The pointer is passed on without being read here, so the question can be asked about a page
    // that may already be deleted.
    return PageInstanceManager::IsExist(page);
}

bool PageDoc::GetInternalDirectory(String* out) const {
    PAGE_ENTRY("GetInternalDirectory");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    // The directory is known only through the attach record, so a detached page answers false and
    // leaves out unchanged.
    if (!m_impl->attachedHandle || !out) return false;
    return out->Set(m_impl->attachedHandle->GetInternalDirectory());
}

void PageDoc::ChangeInternalDirectory(const String* directory, const String* cacheFolderName) {
    PAGE_ENTRY("ChangeInternalDirectory");
    if (!m_impl) return;
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    // The paths being changed belong to the note, so a detached page has nothing to update.
    if (!M.attachedHandle) return;
    AttachedHandle& record = *M.attachedHandle;
    record.SetInternalDirectory(directory);
    record.SetCacheFolderName(cacheFolderName);
    if (MediaFileManager* store = record.mediaFileManager) {
        // The stored path may still name the old directory, so it is asked for again by media id
        // and overwritten in place. If the store has no path for the id, the page gives the
        // picture up and not just its path.
        if (M.thumbnailMediaId != -1 && M.thumbnailUri &&
            !store->GetFilePathById(M.thumbnailMediaId, M.thumbnailUri.get())) {
            M.thumbnailMediaId = -1;
            M.RetireThumbnail();
            M.thumbnailUri.reset();
        }
        // Held over the lookup as well as the drop, since both change the background's path.
        if (M.bgImageMutex) M.bgImageMutex->Lock();
        if (M.bgImageUriMediaId != -1 && M.bgImageUri &&
            !store->GetFilePathById(M.bgImageUriMediaId, M.bgImageUri.get())) {
            M.bgImageUriMediaId = -1;
            M.RetireBackground();
            M.bgImageUri.reset();
        }
        if (M.bgImageMutex) M.bgImageMutex->Unlock();
    }
    // The history and the layers keep their own idea of the directory, so each is told separately.
    if (M.historyManager) M.historyManager->SetInternalDirectory(directory);
    for (int i = 0, n = M.layerList.GetCount(); i < n; ++i) {
        auto* layer = static_cast<LayerDoc*>(M.layerList.Get(i));
        if (!layer) {
            ORVI_DOC_LOG("ChangeInternalDirectory - M->layerList.Get(%d)", i);
            return;
        }
        layer->ChangeInternalDirectory(directory, cacheFolderName);
    }
}

void PageDoc::Lock() {
    ORVI_DOC_LOG("Lock");
    // The mutex is not a member of the page, so holding it blocks Lock on other pages too. Each
    // Lock needs its Unlock.
    if (Mutex* mutex = GetPageMutex()) mutex->Lock();
}

void PageDoc::Unlock() {
    ORVI_DOC_LOG("Unlock");
    if (Mutex* mutex = GetPageMutex()) mutex->Unlock();
}

void PageDoc::LockObjects() {
    // This lock belongs to the page's body, so it holds up only users of this page. Without a body
    // the call does nothing.
    if (m_impl && m_impl->editLock) m_impl->editLock->Lock();
}

void PageDoc::UnlockObjects() {
    if (m_impl && m_impl->editLock) m_impl->editLock->Unlock();
}

void PageDoc::LockCache() {
    PAGE_ENTRY("LockCache");
    if (!m_impl) return;
    // Takes the note mutex, a different one from that of Lock, so holding one does not give the
    // other.
    if (Mutex* mutex = GetNoteMutex()) mutex->Lock();
}

void PageDoc::UnlockCache() {
    PAGE_ENTRY("UnlockCache");
    if (!m_impl) return;
    if (Mutex* mutex = GetNoteMutex()) mutex->Unlock();
}

}  // namespace Orvi
