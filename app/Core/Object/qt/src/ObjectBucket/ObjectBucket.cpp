/*
 * Keeps one process-wide holder of two list pointers behind small handle objects, and separately a
 * plain record of a mode and a note. The handles forward their getters and clear() to the same
 * holder, so clearing through one handle is seen through the others. A count of live handles,
 * raised and lowered by their constructor and destructor without a lock, decides whether a
 * handle's construct() succeeds.
 */
#include "ObjectBucket/ObjectBucket.h"

#include "ObjectTraceQt.h"
#include "orvi/List.h"
#include "orvi/ObjectList.h"

namespace ControlCore {

namespace {
// The live handles; UI thread only.
int g_liveBuckets = 0;
}  // namespace

// ---- ObjectBucketSt

struct ObjectBucketSt::Body {
    // Neither list is owned: clear() drops the pointers without freeing what they point to.
    Orvi::ObjectList* objectList = nullptr;
    Orvi::List* bitmapImageList = nullptr;
};

ObjectBucketSt::ObjectBucketSt() : m_body(std::make_unique<Body>()) {
    OBJECT_TRACE("ObjectBucketSt()");
}

ObjectBucketSt::~ObjectBucketSt() {
    clear();
}

ObjectBucketSt& ObjectBucketSt::instance() {
    // Built on the first call and kept until the program ends; destroying a handle does not clear
    // it.
    static ObjectBucketSt holder;
    return holder;
}

bool ObjectBucketSt::construct() {
    OBJECT_TRACE("construct()");
    return true;
}

void ObjectBucketSt::clear() {
    m_body->objectList = nullptr;
    m_body->bitmapImageList = nullptr;
}

Orvi::ObjectList* ObjectBucketSt::getObjectList() {
    if (m_body->objectList)
        OBJECT_TRACE("getObjectList():list->GetCount()=%d", m_body->objectList->GetCount());
    return m_body->objectList;
}

Orvi::List* ObjectBucketSt::getBitmapImageList() {
    if (m_body->bitmapImageList)
        OBJECT_TRACE("getBitmapImageList():list->GetCount()=%d",
                     m_body->bitmapImageList->GetCount());
    return m_body->bitmapImageList;
}

// ---- ObjectBucket

ObjectBucket::ObjectBucket() {
    OBJECT_TRACE("ObjectBucket()");
    if (!m_handle) {
        m_handle = std::make_unique<char>(0);
        ++g_liveBuckets;
    }
}

ObjectBucket::~ObjectBucket() {
    // m_handle marks a handle that was counted, so it comes off the count once.
    if (m_handle && g_liveBuckets > 0) {
        --g_liveBuckets;
        m_handle.reset();
        OBJECT_TRACE("~ObjectBucket()");
    }
}

// Succeeds only while exactly one handle is alive. With two, the count is 2 and either of them
// gets false, until one is destroyed and the count is back at 1.
bool ObjectBucket::construct() {
    OBJECT_TRACE("construct()");
    return g_liveBuckets == 1 ? ObjectBucketSt::instance().construct() : false;
}

void ObjectBucket::clear() {
    OBJECT_TRACE("clear()");
    ObjectBucketSt::instance().clear();
}

Orvi::ObjectList* ObjectBucket::getObjectList() {
    OBJECT_TRACE("getObjectList()");
    return ObjectBucketSt::instance().getObjectList();
}

Orvi::List* ObjectBucket::getBitmapImageList() {
    OBJECT_TRACE("getBitmapImageList()");
    return ObjectBucketSt::instance().getBitmapImageList();
}

int ObjectBucket::liveCount() {
    return g_liveBuckets;
}

// ---- ObjectRuntimeManager

struct ObjectRuntimeManager::Body {
    int mode = 0;
    NoteHelper* note = nullptr;
};

ObjectRuntimeManager::ObjectRuntimeManager() : m_body(std::make_unique<Body>()) {
    OBJECT_TRACE("ObjectRuntimeManagerSt()");
}

ObjectRuntimeManager::~ObjectRuntimeManager() {
    m_body.reset();
    OBJECT_TRACE("~ObjectRuntimeManagerSt()");
}

bool ObjectRuntimeManager::construct(int mode, NoteHelper* note) {
    OBJECT_TRACE("construct()");
    m_body->mode = mode;
    // The note is only referenced, and a second call replaces both values.
    m_body->note = note;
    return true;
}

void ObjectRuntimeManager::destruct() {
    OBJECT_TRACE("destruct()");
}

int ObjectRuntimeManager::getMode() const {
    return m_body->mode;
}

NoteHelper* ObjectRuntimeManager::getNote() const {
    return m_body->note;
}

}  // namespace ControlCore
