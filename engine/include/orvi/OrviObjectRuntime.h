#pragma once

#include <cstdint>
#include <memory>

#include "orvi/Export.h"
#include "orvi/InstallEventListener.h"

namespace Orvi {

class List;
class MotionEvent;
class ObjectBase;
class ObjectContainer;
class ObjectImage;
class PageDoc;
class String;
struct PointF;
struct RectF;
// The caller's view, passed through unchanged.
class ViewGroup;

// Told by a runtime plug-in that what it shows changed.
class ORVI_EXPORT OrviORUpdateEventListener {
public:
    virtual ~OrviORUpdateEventListener() = default;
    virtual void OnUpdate(int32_t first, int32_t second) = 0;
    virtual void OnUpdate(int32_t value) = 0;
};

// What an object-runtime plug-in implements: it takes over a page object, or an area of a page,
// while it runs. The slot order is part of the plug-in interface.
class ORVI_EXPORT OrviObjectRuntimeInterface {
public:
    // The kinds GetType reports.
    static constexpr int TYPE_NONE = 0;
    static constexpr int TYPE_IMAGE = 1;
    static constexpr int TYPE_CONTAINER = 2;

    OrviObjectRuntimeInterface() = default;
    OrviObjectRuntimeInterface(const OrviObjectRuntimeInterface&) {}
    OrviObjectRuntimeInterface& operator=(const OrviObjectRuntimeInterface&) { return *this; }

    virtual bool GetMenuList() = 0;
    virtual void OnMenuSelected(int menuId) = 0;
    virtual int GetType() = 0;
    virtual void OnStart(PageDoc* page, ObjectContainer* object, RectF* rect, PointF* pan,
                         float ratio, PointF* frameStart, ViewGroup* parent) = 0;
    virtual void OnStart(PageDoc* page, ObjectImage* object, RectF* rect, PointF* pan, float ratio,
                         PointF* frameStart, ViewGroup* parent) = 0;
    virtual void OnStart(PageDoc* page, RectF* rect, PointF* pan, float ratio, PointF* frameStart,
                         ViewGroup* parent) = 0;
    virtual void OnStart(ObjectBase* object, RectF* rect, PointF* pan, float ratio,
                         PointF* frameStart, ViewGroup* parent) = 0;
    virtual void OnStop() = 0;
    virtual void OnTouchEvent(MotionEvent* event) = 0;
    virtual void SetRect(RectF* rect) = 0;
    virtual void SetListener(OrviORUpdateEventListener* listener) = 0;
    virtual ~OrviObjectRuntimeInterface() = default;
};

class OrviObjectRuntimeImpl;
class ObjectRuntimeManagerImpl;

// A running object-runtime plug-in, made by OrviObjectRuntimeManager (or by hand around a
// plug-in object). Each call goes to the plug-in; without one (a runtime whose plug-in could not
// be loaded, or was unloaded) calls fail with E_INVALID_STATE. Used by one thread at a time.
class ORVI_EXPORT OrviObjectRuntime {
public:
    OrviObjectRuntime();
    // Deletes the body only; the plug-in object is its manager's. A listener handed to the
    // plug-in is taken back first.
    ~OrviObjectRuntime();
    OrviObjectRuntime(const OrviObjectRuntime&) = delete;
    OrviObjectRuntime& operator=(const OrviObjectRuntime&) = delete;

    // False, with nothing changed, when the runtime has a body already.
    bool Construct();
    bool Construct(OrviObjectRuntimeInterface* object);

    OrviObjectRuntimeInterface* GetObjectRuntimeObject();
    bool GetMenuList();
    void OnMenuSelected(int menuId);
    int GetType();
    void OnStart(PageDoc* page, ObjectContainer* object, RectF* rect, PointF* pan, float ratio,
                 PointF* frameStart, ViewGroup* parent);
    void OnStart(PageDoc* page, ObjectImage* object, RectF* rect, PointF* pan, float ratio,
                 PointF* frameStart, ViewGroup* parent);
    void OnStart(PageDoc* page, RectF* rect, PointF* pan, float ratio, PointF* frameStart,
                 ViewGroup* parent);
    void OnStart(ObjectBase* object, RectF* rect, PointF* pan, float ratio, PointF* frameStart,
                 ViewGroup* parent);
    void OnStop();
    void OnTouchEvent(MotionEvent* event);
    void SetRect(RectF* rect);
    // The plug-in's notices go to this listener (null: none) through a forwarder this runtime
    // owns. False without a body or plug-in object.
    bool SetListener(OrviORUpdateEventListener* listener);

private:
    friend class ObjectRuntimeManagerImpl;
    std::unique_ptr<OrviObjectRuntimeImpl> m_impl;
};

// One object-runtime plug-in as the manager lists it. Owns its strings.
class ORVI_EXPORT OrviObjectRuntimeInfo {
public:
    OrviObjectRuntimeInfo();
    ~OrviObjectRuntimeInfo();
    OrviObjectRuntimeInfo(const OrviObjectRuntimeInfo&) = delete;
    OrviObjectRuntimeInfo& operator=(const OrviObjectRuntimeInfo&) = delete;

    String* name;       // the descriptor's name ("Video")
    String* className;  // package name "." class name
    int version;
    String* uuid;  // the descriptor's uuid
    bool flag;     // the descriptor's reserved flag
};

class ObjectRuntimeLoader;

// Lists the object-runtime plug-ins and makes runtimes by class name. Failures log their line,
// set the last error (E_INVALID_ARG, E_DATA_NOT_FOUND, E_INVALID_STATE) and answer null or
// nothing. Used by one thread at a time.
class ORVI_EXPORT OrviObjectRuntimeManager {
public:
    // Told of runtime packages installed or removed; the manager only stores it.
    using InstallEventListener = Orvi::InstallEventListener;

    OrviObjectRuntimeManager();
    // Closes the manager: the plug-ins still loaded are unloaded.
    ~OrviObjectRuntimeManager();
    OrviObjectRuntimeManager(const OrviObjectRuntimeManager&) = delete;
    OrviObjectRuntimeManager& operator=(const OrviObjectRuntimeManager&) = delete;

    // Makes the body and reads the object-runtime descriptors; false when a body exists.
    bool Construct(void* unused);
    void SetListener(InstallEventListener* listener);
    // Reads the descriptors again and appends a new OrviObjectRuntimeInfo (the caller's to
    // delete) per object-runtime descriptor.
    void GetObjectRuntimeInfoList(List* out);
    // A new runtime (the caller's to delete, after Unload) for the descriptor of that class
    // name, name and version, or of that full class name; null when none matches. The runtime
    // has no plug-in object when the plug-in cannot be loaded.
    OrviObjectRuntime* CreateObjectRuntime(OrviObjectRuntimeInfo* info);
    OrviObjectRuntime* CreateObjectRuntime(OrviObjectRuntimeInfo* info, String* unused);
    OrviObjectRuntime* CreateObjectRuntime(String* className);
    OrviObjectRuntime* CreateObjectRuntime(String* className, String* unused);
    // Unloads the runtime's plug-in object; the runtime stays the caller's, without it.
    void Unload(OrviObjectRuntime* runtime);
    // Unloads every plug-in still loaded; the manager makes no runtime afterwards.
    void Close();

private:
    friend void SetObjectRuntimeLoader(OrviObjectRuntimeManager& manager,
                                       ObjectRuntimeLoader* loader);
    std::unique_ptr<ObjectRuntimeManagerImpl> m_impl;
};

}  // namespace Orvi
