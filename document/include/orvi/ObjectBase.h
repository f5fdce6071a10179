#pragma once

#include <cstdint>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {

class String;
class ObjectBaseImpl;

// A page object: what strokes, text boxes, images and containers share. It holds the object's
// kind and run-time handle, its rect and rotation, eight behaviour flags, size limits, a creation
// time, the id of the user it is changed for, two named-value stores (extra data and the object
// runtime's "OOR" data), an attached file, and its copy of the attach record that connects it to
// its page's undo history, the note's media store and the page's callbacks.
//
// Built in two phases by its kind: the kind's constructor, then the kind's Construct. An
// operation on an object that was never constructed fails with E_INVALID_STATE. While attached to
// a page with a history, every change of a stored property records one undo command; unattached
// objects change without commands. Objects are shared through the object registry
// (ObjectInstanceManager) and are neither copied nor assigned.
class ORVI_EXPORT ObjectBase {
public:
    enum Type : int32_t {
        TYPE_STROKE = 1,
        TYPE_TEXT_BOX = 2,
        TYPE_IMAGE = 3,
        TYPE_CONTAINER = 4,
    };
    enum ResizeOption : int32_t {
        RESIZE_OPTION_FREE = 0,
        RESIZE_OPTION_KEEP_RATIO = 1,
        RESIZE_OPTION_DISABLE = 2,
    };

    static constexpr float OBJECT_MINIMUM_SIZE = 10.0f;
    static constexpr float ORVI_INFINITY_FLOAT = 3.4028235e38f;
    static constexpr int ORVI_INFINITY_INT = 2147483647;
    // The page-file format version of the record this class writes.
    static constexpr int FORMAT_VERSION = 18;

    // The virtual operations, in their slot order.
    virtual ~ObjectBase();
    // Sets the rect (edges swapped into order); flag travels with the undo command.
    virtual bool SetRect(RectF rect, bool flag);
    virtual ResizeOption GetResizeOption() const;
    virtual float GetMinWidth() const;
    virtual float GetMinHeight() const;
    virtual float GetMaxWidth() const;
    virtual float GetMaxHeight() const;
    virtual bool SetRotation(float degrees);
    virtual float GetRotation() const;
    virtual bool IsRotatable() const;
    virtual bool IsMovable() const;
    // The rect's bounds once turned by the rotation about its centre.
    virtual RectF GetDrawnRect() const;
    virtual RectF GetRect() const;
    // Copies the common properties of an object of the same kind; identity, user, attach record
    // and attached file stay this object's own.
    virtual bool Copy(const ObjectBase* source);
    virtual void ClearChangedFlag();
    virtual bool IsChanged() const;
    // Takes a copy of the attach record at the address (0 drops the current one) and binds the
    // attached file in the note's media store.
    virtual void OnAttach(intptr_t attachRecord);
    virtual void OnDetach();
    virtual int GetMinFormatVersion() const;
    // The common block: its size in bytes (-1 on failure), its bytes (FORMAT_VERSION written, 0 on
    // failure), and reading it back. ApplyBinary reads at most baseSize bytes at data; the rect is
    // multiplied by scale and turned with the page by rotation (a multiple of 90) within a page
    // of width x height. A block that does not fit its bytes fails with E_INVALID_DATA and leaves
    // the object as it was.
    virtual int GetBinarySize() const;
    virtual int GetBinary(unsigned char* buffer) const;
    virtual bool ApplyBinary(const unsigned char* data, unsigned int formatVersion, int baseSize,
                             float scale, int rotation, int width, int height);
    virtual bool HasDrawableProperty() const;
    virtual void ChangeInternalDirectory(const String* directory, const String* cacheFolderName);

    // Identity.
    Type GetType() const;
    int GetRuntimeHandle() const;
    static ObjectBase* FindObjectBase(int handle);
    // One more holder in the object registry; false (E_OUT_OF_MEMORY) when the registry had no
    // room to count an object it did not count yet, and then nothing changed (there is no hold to
    // give back). ReleaseInstance is one holder less: the last holder's release deletes the
    // object, so the caller touches it no more afterwards; an object nobody holds is refused
    // (E_DATA_NOT_FOUND).
    bool BindInstance();
    bool ReleaseInstance();
    int GetUserId() const;
    void SetUserId(int userId);
    int GetHistoryManagerId() const;
    // The address of the object's attach record copy, 0 when not attached.
    intptr_t GetAttachedHandle() const;
    int GetPartialRectCount() const;

    // Geometry and size limits.
    bool SetResizeOption(ResizeOption option);
    bool SetMinSize(float width, float height);
    bool SetMaxSize(float width, float height);

    // Behaviour flags: stored for the controls, canvas and page; the model does not consult them.
    bool SetRecorded(bool recorded);
    bool IsRecorded() const;
    bool SetVisibility(bool visible);
    bool IsVisible() const;
    bool SetRotable(bool rotatable);
    bool SetOutOfCanvasEnabled(bool enabled);
    bool IsOutOfCanvasEnabled() const;
    bool SetSelectable(bool selectable);
    bool IsSelectable() const;
    bool SetMovable(bool movable);
    bool SetFlipEnabled(bool enabled);
    bool IsFlipEnabled() const;
    bool GetTemplateProperty() const;

    // The creation time stamp, a 32-bit value the caller chooses.
    bool SetCreateTimeStamp(int32_t timeStamp);
    int32_t GetCreateTimeStamp() const;

    // Extra data: the application's named values.
    bool SetExtraDataString(const String* key, const String* value);
    const String* GetExtraDataString(const String* key) const;
    bool HasExtraDataString(const String* key) const;
    bool RemoveExtraDataString(const String* key);
    bool SetExtraDataInt(const String* key, int value);
    int GetExtraDataInt(const String* key) const;
    bool HasExtraDataInt(const String* key) const;
    bool RemoveExtraDataInt(const String* key);
    bool SetExtraDataStringArray(const String* key, const String* const values, int count);
    const String* GetExtraDataStringArray(const String* key) const;
    int GetExtraDataStringArrayCount(const String* key) const;
    bool HasExtraDataStringArray(const String* key) const;
    bool RemoveExtraDataStringArray(const String* key);
    bool SetExtraDataByteArray(const String* key, const unsigned char* const data, int count);
    const unsigned char* GetExtraDataByteArray(const String* key) const;
    int GetExtraDataByteArrayCount(const String* key) const;
    bool HasExtraDataByteArray(const String* key) const;
    bool RemoveExtraDataByteArray(const String* key);
    bool CopyExtraData(const ObjectBase* source);
    // The extra data as one byte form (a Bundle's). The access key must not be null; it names the
    // caller and is not otherwise checked.
    int GetExtraAllDataSize() const;
    bool GetExtraAllData(const String* accessKey, unsigned char* buffer, int bufferSize) const;
    bool SetExtraAllData(const String* accessKey, const unsigned char* data, int size);

    // The object runtime's identity and data. Strings longer than 65,535 units are refused.
    bool SetOorInfo(const String* info);
    const String* GetOorInfo() const;
    bool SetOorPackageLink(const String* link);
    const String* GetOorPackageLink() const;
    bool SetOorDataString(const String* key, const String* value);
    bool SetOorDataInt(const String* key, int value);
    bool RemoveOorDataString(const String* key);
    bool RemoveOorDataInt(const String* key);
    const String* GetOorDataString(const String* key) const;
    int GetOorDataInt(const String* key) const;
    bool HasOorDataString(const String* key) const;
    bool HasOorDataInt(const String* key) const;

    // A file that travels with the object; bound in the note's media store while attached.
    bool AttachFile(const String* filePath);
    bool DetachFile();
    const String* GetAttachedFile() const;

    ObjectBase(const ObjectBase&) = delete;
    ObjectBase& operator=(const ObjectBase&) = delete;

protected:
    ObjectBase();
    bool Construct(Type type);
    bool Construct(Type type, bool templateProperty);
    // Sets the rect like SetRect without recording a command.
    bool t_SetRect(RectF rect);
    // The common body, for the kinds and the library's own apply functions.
    ObjectBaseImpl* GetBaseImpl() const { return m_impl.get(); }

private:
    // Containers keep the link from each child to the container holding it.
    friend class ObjectContainerImpl;
    std::unique_ptr<ObjectBaseImpl> m_impl;
};

}  // namespace Orvi
