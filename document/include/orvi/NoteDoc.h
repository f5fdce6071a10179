#pragma once

#include <memory>

#include "orvi/Export.h"
#include "orvi/NoteFile.h"

namespace Orvi {

class IInputStream;
class NoteDocImpl;
class PageDoc;
class String;

// One open note. The note always works on an unpacked copy of its archive in a cache folder under
// "<appDirPath>/OrviSDK30"; opening chooses, reuses or fills that folder, and Close keeps or
// deletes it. Neither closing nor destroying the handle writes the note file.
//
// Built in two phases: the constructor makes an empty handle, one of the Construct forms creates
// a new note or opens one. A failed Construct leaves the handle empty; a second Construct fails
// with E_ALREADY_INIT. A note belongs to the thread that constructed it: a call from another
// thread is logged, sets E_INVALID_STATE and still goes on.
class ORVI_EXPORT NoteDoc {
public:
    enum Mode : int {
        MODE_READ_ONLY = 0,
        MODE_WRITABLE = 1,  // any value other than 0 opens writable
    };

    // The author record of a note; each member may be null.
    struct AuthorInfo {
        String* name = nullptr;
        String* phoneNumber = nullptr;
        String* email = nullptr;
        String* imageUri = nullptr;
    };

    NoteDoc();
    // Destroys the body without saving and without touching the cache folder.
    ~NoteDoc();
    NoteDoc(const NoteDoc&) = delete;
    NoteDoc& operator=(const NoteDoc&) = delete;

    // A new, empty note (no page) of the given page size, capped to the screen area.
    bool Construct(const String* appDirPath, Orientation orientation, int width, int height);
    // The same, landscape when width > height.
    bool Construct(const String* appDirPath, int width, int height);
    // A note archive read from a stream, scaled to width (at least 32) or turned by rotation (a
    // multiple of 90 degrees) at its stored width; with a password for a locked note.
    bool Construct(const String* appDirPath, IInputStream* stream, int width, Mode mode);
    bool Construct(const String* appDirPath, IInputStream* stream, float rotation, Mode mode);
    bool Construct(const String* appDirPath, IInputStream* stream, const String* password,
                   int width, Mode mode);
    bool Construct(const String* appDirPath, IInputStream* stream, const String* password,
                   float rotation, Mode mode);
    // A note file. A path "orvi-temp://<name>" reopens the temporary note folder "temp@@<name>"
    // (always writable). discardUnsavedData throws away changes a kept cache folder holds.
    // A legacy memo file is refused with E_UNSUPPORTED_TYPE.
    bool Construct(const String* appDirPath, const String* filePath, const String* password,
                   int width, Mode mode, bool discardUnsavedData);
    bool Construct(const String* appDirPath, const String* filePath, const String* password,
                   float rotation, Mode mode);

    // Throws away the changes saved into the cache folder since the note's last save, then
    // closes the note (a cache folder that cannot be put back is deleted). True without a body.
    bool Discard();
    // Closes the note: deleteCache removes its cache folder; otherwise a writable note's unused
    // media files are removed and the folder is marked closed with its size in "size.data". A
    // locked note's folder is removed unless it holds unsaved changes. False leaves the note open.
    bool Close(bool deleteCache);

    // The cache folder: appDirPath + "/OrviSDK30/" + the folder name.
    bool GetInternalDirectory(String* out) const;
    // The cover image in the cache folder; null without a cover (no error code) or when the file
    // cannot be opened (E_FILE_CAN_NOT_OPEN). Owned by the note.
    const String* GetCoverImagePath();

    const String* GetId() const;
    const String* GetTemplateUri() const;
    // The working page width (the stored one when the open asked for none); -1 without a body.
    int GetWidth() const;
    // The page height rounded up; -1 without a body.
    int GetHeight() const;
    int GetRotation() const;
    Orientation GetOrientation() const;
    bool IsChanged() const;
    const AuthorInfo* GetAuthorInfo() const;

    int GetPageCount() const;
    // The page at index (owned by the note); null with E_OUT_OF_RANGE outside the list.
    PageDoc* GetPage(int index) const;

private:
    friend class NoteDocImpl;

    std::unique_ptr<NoteDocImpl> m_impl;
};

}  // namespace Orvi
