#pragma once

#include <memory>

#include "orvi/Export.h"
#include "orvi/Orientation.h"
#include "orvi/PageDoc.h"

namespace Orvi {

class IInputStream;
class IOutputStream;
class NoteDocImpl;
class ObjectList;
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

    // The cache folder: appDirPath + "/OrviSDK30/" + the folder name. Every file of the note is
    // put into it first (page files the open left in the archive included).
    bool GetInternalDirectory(String* out) const;
    // The cache folder's path alone, for a caller that reads no file of it (one that removes it
    // after the close): page files still in the archive stay there.
    bool GetCacheDirectoryPath(String* out) const;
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

    // ---- Properties, extra data, adding pages and template pages

    // Whether some page has a tag / every page is text only (false without pages); each also
    // refreshes the value the next save stores.
    bool HasTaggedPage() const;
    bool IsAllPageTextOnly() const;
    double GetGeoTagLatitude() const;
    double GetGeoTagLongitude() const;
    const String* GetAppName() const;
    const String* GetAppPatchName() const;
    int GetAppMajorVersion() const;
    int GetAppMinorVersion() const;

    // Texts longer than a saved note holds (1,024 units; 31,634 for the patch name, which shares
    // the end tag) are refused with E_INVALID_ARG, so a note always saves and opens again. Null
    // clears the text.
    bool SetTemplateUri(const String* uri);
    bool SetAppName(const String* name);
    bool SetAppVersion(int major, int minor, const String* patchName);
    // Latitude -90..90 and longitude -180..180, both kept together.
    bool SetGeoTag(double latitude, double longitude);
    // Copies the record; its picture (imageUri) goes into the note's media store. Null removes
    // the record and releases the picture.
    bool SetAuthorInfo(const AuthorInfo* info);
    // Copies the picture into the cache folder under a name the note chooses, reduced to fit
    // 1.78 times the page width on each side. Null removes the cover. Refused on a read-only
    // note (E_INVALID_STATE). The previous cover goes only once the new one is in place.
    bool SetCoverImage(const String* path);

    // Named values of the note, saved with it. Keys are compared as UTF-8 bytes; each kind of
    // value has its own keys. Getters return the note's copies.
    bool SetExtraDataString(const String* key, const String* value);
    bool SetExtraDataInt(const String* key, int value);
    bool SetExtraDataStringArray(const String* key, const String* array, int count);
    bool SetExtraDataByteArray(const String* key, const unsigned char* data, int count);
    const String* GetExtraDataString(const String* key) const;
    int GetExtraDataInt(const String* key) const;
    const String* GetExtraDataStringArray(const String* key) const;
    const unsigned char* GetExtraDataByteArray(const String* key) const;
    bool HasExtraDataString(const String* key) const;
    bool HasExtraDataInt(const String* key) const;
    bool HasExtraDataStringArray(const String* key) const;
    bool HasExtraDataByteArray(const String* key) const;
    int GetExtraDataStringArrayCount(const String* key) const;
    int GetExtraDataByteArrayCount(const String* key) const;
    bool RemoveExtraDataString(const String* key);
    bool RemoveExtraDataInt(const String* key);
    bool RemoveExtraDataStringArray(const String* key);
    bool RemoveExtraDataByteArray(const String* key);

    // New pages (owned by the note), written into the cache folder at once. A width or height
    // of 0 takes the note's size. Indexes run from 0 to the page count (E_OUT_OF_RANGE outside).
    PageDoc* AppendPage();
    PageDoc* AppendPage(int width, int height);
    PageDoc* AppendPage(int backgroundColor, const String* backgroundImagePath,
                        PageDoc::BackgroundImageMode mode);
    // count blank pages; all or none: a failure removes the pages and files made so far.
    PageDoc* AppendPages(int count);
    PageDoc* InsertPage(int index);
    PageDoc* InsertPage(int index, int width, int height);
    PageDoc* InsertPage(int index, int backgroundColor, const String* backgroundImagePath,
                        PageDoc::BackgroundImageMode mode);
    // A new page at index holding a copy of source; a copy that fails (another size, orientation
    // or rotation) removes the new page again and returns null.
    PageDoc* CopyPage(PageDoc* source, int index);
    // count pages made from the template page of that name; all or none: a failure restores the
    // page list, "pageIdInfo.dat" and the page files. InsertPages puts each page at index, so
    // the run ends with the first page made, which is returned.
    PageDoc* AppendPages(const String* templateName, int count);
    PageDoc* InsertPages(const String* templateName, int index, int count);

    // Template pages: model pages kept under a name ("template_name://" + name), saved with the
    // note, outside the page sequence.
    bool AttachTemplatePage(const String* templateName, const String* templatePath, int index);
    bool DetachTemplatePage(const String* templateName);
    PageDoc* GetTemplatePage(const String* templateName) const;
    int GetTemplatePageCount() const;
    bool GetTemplatePageName(int templateIndex, String* templateName) const;
    // A page made from page 0 of another note file; its template URI is the path.
    PageDoc* AppendTemplatePage(const String* templatePath);
    PageDoc* InsertTemplatePage(int index, const String* templatePath);
    // Empties the page's current layer and copies in the objects of its template (a template
    // page's URI or a note file's path; null leaves the layer empty).
    bool RevertToTemplatePage(int index);
    bool RevertToTemplatePage(int index, const String* templateUri);

    // ---- Saving

    // Packs the note into an archive at filePath. The archive is written beside the target and
    // replaces it by one rename once it is complete, so a failed save leaves the previous file
    // whole; the note counts as saved only after that rename. Files the note knows to be
    // unchanged since the archive it last wrote are copied from that archive as stored. Saving
    // under another path moves the cache folder to that path's folder. "orvi-temp://<name>"
    // instead keeps the cache folder as "temp@@<name>" and writes no archive; a name with a
    // separator or ".." is refused (E_INVALID_ARG). A read-only note is refused
    // (E_INVALID_STATE).
    bool Save(const String* filePath);
    // Writes the archive and its end tag at the stream's position; the stream stays open.
    bool Save(IOutputStream* stream);
    // Appends the note to the end of the file at filePath (created when missing), replacing a
    // note the file already carries. The new file takes the place of the old one only once it
    // is complete. Afterwards the note's path is filePath.
    bool AttachToFile(const String* filePath);

    // ---- Page list

    // Removes the page at index and its file. The page-id list in the cache folder is written
    // without the page first; when that fails the page stays in the note and false is returned.
    // True for a note without pages; E_OUT_OF_RANGE outside the list; refused on a read-only
    // note (E_INVALID_STATE).
    bool RemovePage(int index);
    // Moves the page by step places, clamped to the list's ends.
    bool MovePageIndex(PageDoc* page, int step);
    const String* GetPageIdByIndex(int index) const;
    // The first page with exactly that id; -1 with E_INVALID_ARG when none.
    int GetPageIndexById(const String* pageId) const;
    // The page whose last edit is the latest (the earlier one of equal times); 0 without pages.
    int GetLastEditedPageIndex() const;

    // ---- Attached files

    // Copies the file into the note under key (a key in use gets the new file; the old copy goes
    // only once the new one is in place). The copy keeps the file's name, with "(2)", "(3)", ...
    // before the extension (or at the end without one) when another attachment has it. Refused
    // on a read-only note (E_INVALID_STATE), for a key or name longer than the note file holds
    // and beyond 65,535 attachments (E_INVALID_ARG).
    bool AttachFile(const String* key, const String* filePath);
    bool DetachFile(const String* key);
    int GetAttachedFileCount() const;
    bool HasAttachedFile(const String* key) const;
    // The attached copy's path (owned by the note, valid until the key is detached).
    const String* GetAttachedFile(const String* key);

    // ---- Object list backup

    // Writes copies of the objects, in order, to a note archive of one page at path (a note of
    // this note's size and orientation).
    bool BackupObjectList(const ObjectList* list, const String* path);
    // Fresh copies of the objects of a backup file, in order, read at this note's width (at its
    // height when the backup has the other orientation). The list and its objects belong to the
    // note until the next restore or the note's end; an object put on a page lives on there.
    // Null on failure: E_FILE_CAN_NOT_OPEN without a file, the open's code for a file that is
    // no note, E_INVALID_DATA for a backup without a first page or objects.
    const ObjectList* RestoreObjectList(const String* path);
    // Points the image objects of the list (and of its containers) at this note's media folder.
    bool ReviseObjectList(ObjectList* list);

private:
    friend class NoteDocImpl;

    std::unique_ptr<NoteDocImpl> m_impl;
};

}  // namespace Orvi
