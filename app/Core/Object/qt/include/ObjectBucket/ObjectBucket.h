#pragma once

// Two small holders the object manager makes with itself. ObjectBucketSt is the process's one
// holder of an object list and a bitmap list that outlive single operations (nothing stores
// lists in it today, so both stay null; the manager's teardown releases what it would hold);
// ObjectBucket is a manager's handle on it, counting the live handles. ObjectRuntimeManager
// records the note a manager serves. UI thread only.

#include <memory>

namespace Orvi {
class List;
class ObjectList;
}  // namespace Orvi

namespace ControlCore {

class NoteHelper;

class ObjectBucketSt {
public:
    ObjectBucketSt();
    virtual ~ObjectBucketSt();
    ObjectBucketSt(const ObjectBucketSt&) = delete;
    ObjectBucketSt& operator=(const ObjectBucketSt&) = delete;

    // The process's holder.
    static ObjectBucketSt& instance();

    bool construct();
    // Forgets both lists (they are not destroyed here).
    void clear();
    Orvi::ObjectList* getObjectList();
    Orvi::List* getBitmapImageList();

private:
    struct Body;
    std::unique_ptr<Body> m_body;
};

class ObjectBucket {
public:
    ObjectBucket();
    virtual ~ObjectBucket();
    ObjectBucket(const ObjectBucket&) = delete;
    ObjectBucket& operator=(const ObjectBucket&) = delete;

    // True for the only live handle (the holder's construct); false while another lives.
    bool construct();
    void clear();
    Orvi::ObjectList* getObjectList();
    Orvi::List* getBitmapImageList();

    // The handles alive now.
    static int liveCount();

private:
    std::unique_ptr<char> m_handle;
};

class ObjectRuntimeManager {
public:
    ObjectRuntimeManager();
    virtual ~ObjectRuntimeManager();
    ObjectRuntimeManager(const ObjectRuntimeManager&) = delete;
    ObjectRuntimeManager& operator=(const ObjectRuntimeManager&) = delete;

    // Stores the manager's mode (unread here) and its note (not owned). True.
    bool construct(int mode, NoteHelper* note);
    void destruct();
    int getMode() const;
    NoteHelper* getNote() const;

private:
    struct Body;
    std::unique_ptr<Body> m_body;
};

}  // namespace ControlCore
