#pragma once

// The program's handle on one open note: the note's document, its current page bound to the
// canvas view of the CanvasHelper base, the page-history events passed on to the editor, and the
// library baseline of the note taken at open. construct opens it; destruct closes it, and the
// destructor closes what is still open. Every operation runs on the thread that opened the note:
// called from another thread it is refused (logged, failure value).

#include <QString>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "VoiceMemoNoteAccess/VoiceMemoNoteAccess.h"
#include "orvi/Geometry.h"
#include "orvi/HistoryEventListener.h"

class QWidget;
class SettingStore;

namespace Orvi {
class Bitmap;
class PageDoc;
class String;
}  // namespace Orvi

namespace ControlCore {

class CNoteDocHelper;
class GuideLineHelper;
class NoteHelper;
class NoteHelperImpl;

// The editor's listeners (not owned by the note).
namespace NoteListener {
class PageHistoryListener {
public:
    virtual void onCommit() = 0;
    virtual void onUndo() = 0;
    virtual void onRedo() = 0;
    virtual ~PageHistoryListener() = default;
};
class NoteUpdateListener {
public:
    virtual void onChangedPage(int pageIndex, const QString& pageId) = 0;
    virtual void onReserved() {}
    virtual ~NoteUpdateListener() = default;
};
}  // namespace NoteListener

// A note's document opened for the editor before the editor's window is made (the program's open
// checks the note with it): the editor's note takes it over instead of opening the note a second
// time. One that is not taken closes keeping its cache folder, as an editor's close does. On the
// UI thread.
class OpenedNoteDocument {
public:
    // Opens the note at fullPath as the editor does (writable for noteMode 1, the page width of
    // its orientation, the password when the note is locked); null when it does not open.
    static std::shared_ptr<OpenedNoteDocument> open(const QString& fullPath,
                                                    const QString& password, int noteMode = 1);
    ~OpenedNoteDocument();
    OpenedNoteDocument(const OpenedNoteDocument&) = delete;
    OpenedNoteDocument& operator=(const OpenedNoteDocument&) = delete;

    const QString& path() const { return m_path; }
    int noteMode() const { return m_noteMode; }
    // The document while it is not taken; null after take.
    CNoteDocHelper* document() const { return m_document.get(); }
    std::unique_ptr<CNoteDocHelper> take();

private:
    OpenedNoteDocument(QString path, int noteMode, std::unique_ptr<CNoteDocHelper> document);
    QString m_path;
    int m_noteMode;
    std::unique_ptr<CNoteDocHelper> m_document;
};

// What the editor's document gives to open a note. folder ends in "/"; the full path is folder
// followed by fileName.
struct NoteOpenInfo {
    int controlId = 0;
    QWidget* parent = nullptr;
    Orvi::RectF firstRect;
    Orvi::RectF canvasRect;
    QString folder;
    QString fileName;
    QString password;
    int pageIndex = 0;
    bool newlyCreated = false;
    int noteMode = 1;
    NoteHelper* noteHelper = nullptr;
    // The note's document opened already (same path and mode): taken over when given.
    std::shared_ptr<OpenedNoteDocument> opened;
};

// Passes the current page's history events on to the editor's page-history listener, without
// the page or the flag; without a listener it does nothing.
class PageDocHistoryListener : public Orvi::HistoryEventListener {
public:
    PageDocHistoryListener(NoteHelper* owner, NoteHelperImpl* body);
    ~PageDocHistoryListener() override;
    void OnCommit(Orvi::PageDoc* page) override;
    void OnUndoable(Orvi::PageDoc* page, bool undoable) override;
    void OnRedoable(Orvi::PageDoc* page, bool redoable) override;

private:
    NoteHelper* m_owner;
    NoteHelperImpl* m_body;
};

// Chooses the quick-memo window's save: a new note holding a copy of page 0.
struct FirstPageCopy {};

class NoteHelper : public CanvasHelper, public VoiceMemoNoteAccess {
public:
    static constexpr const char* kOpenStateKey = "NOTE_OPEN_STATE_CHECK_KEY";
    static constexpr const char* kChangeBackgroundAllPageKey = "CHANGE_BACKGROUND_ALL_PAGE";
    static constexpr const char* kPageLastEditedTimeKey = "PAGE_LAST_EDITED_TIME";
    static constexpr const char* kPageWidthKey = "PageWidth";
    static constexpr const char* kDensityKey = "Density";
    static constexpr const char* kVoiceMemoKey = "VoiceMemo";

    // The stored tool settings come from the store (not owned); null: the user's settings file.
    explicit NoteHelper(SettingStore* store = nullptr);
    ~NoteHelper() override;

    // ---- Opening and closing
    // Opens the note of the record and builds the canvas on its page. False leaves nothing open:
    // no document, no view, no baseline rows, no font use.
    bool construct(const NoteOpenInfo* info);
    // Closes the note (with the delete-cache flag when it was discarded) and drops the baseline.
    void destruct();
    // Opens the document and gives the page at the record's index; null, with no document left
    // open, when the file is missing, the document does not open or has no page there.
    Orvi::PageDoc* makeCurrentPage();

    // ---- Accessors
    bool isConstructed() override;
    CNoteDocHelper* getNoteDocHelper() override;
    Orvi::PageDoc* getCurrentPageDoc() override;
    CanvasHelper* getCanvasHelper();
    QString getCurrentNoteFilePath();
    void setCurrentNoteFilePath(const QString& folder);
    QString getCurrentNoteFileName();
    void setCurrentNoteFileName(const QString& name);
    QString getCurrentNoteFullPath();
    void setCurrentNoteFullPath(const QString& path);
    bool isNoteChanged();
    void setNoteChanged(bool changed) override;
    bool isNoteNewlyCreated();
    void setLaunchEditMode(int mode);
    int getLaunchEditMode();
    void discardCurrentNote();
    bool getDiscard();
    bool getCoverUpdateFlag();
    void setCoverUpdateFlag(bool flag);
    float getScaleRatio();
    int getCurrentPageIndex();
    // 1 writable, 0 read-only, as the record asked.
    int getNoteMode();
    void setOnUpdateListener(NoteListener::NoteUpdateListener* listener);
    void setOnPageHistoryListener(NoteListener::PageHistoryListener* listener);
    void setOpenedNoteDoc();
    bool isNoteLock();
    bool isLandscapeTemplateCurrentNote();
    bool hasVoiceMemo();
    QString getTemplateUri();
    GuideLineHelper* getGuideLineHelper();
    bool isCanvasViewAvail();
    void updateCanvasView();
    void invalidateCanvas();
    void startZoomPad();
    void stopZoomPad();
    // The folder of the running program, ending in "/".
    static QString getModuleFolder();

    // ---- Saving and the library rows of the note
    // The archive is written first (beside the target, then renamed into place) and its result
    // checked; only a saved archive gets its rows, each operation's rows in one transaction of
    // the library, so that they are as before it or as after it. The page, text and tag rows of
    // a note whose file is locked are never written. A failure is logged and answers false;
    // a failed save leaves the changed, newly-created and cover flags as they were.

    // Saves in place; true also when nothing was changed (nothing is written). False for a
    // read-only note.
    bool saveNote();
    // Saves under the new path (save-as): the caller has set the folder, file name and full path
    // to the new ones. A live row of the new path is retired (cloud-synced) or purged only once
    // the new archive exists; the old note's rows go back to its last save.
    bool saveNote(const QString& oldFullPath, const QString& newFullPath);
    // Writes a new note holding a copy of page 0 at the new path and adds its row.
    bool saveNote(FirstPageCopy, const QString& newFullPath);
    // Refreshes the note's live Files row from the document and the file on disk (none is
    // inserted when the note has no live row).
    bool saveFileDb();
    // Inserts the Files row of the archive saved at the new path.
    bool saveAsFileDb(const QString& newFullPath);
    // Replaces the tag rows of the target (empty: the note's path) with the pages' tags.
    bool saveTagInfoDb(const QString& target);
    // Writes the current page's rows (when it changed or has no row) and renews the baseline.
    bool savePageInfoDb();
    // Moves the page and text rows to the new path (thumbnails copied to new names) and gives
    // the old path its baseline back; the baseline then stands under the new path.
    bool saveAsPageInfoDb(const QString& oldFullPath, const QString& newFullPath);
    // Writes the page's thumbnail (the bitmap, or a capture at PageThumbnailer::kScale), its page
    // row and its text rows under the note path (null: the note's). False for a page the note
    // does not have; true, writing nothing, for a locked note.
    bool savePageInfo(int pageIndex, const QString* notePath = nullptr,
                      Orvi::Bitmap* bitmap = nullptr);
    // Opens a gap at the index and writes the row of the page now there.
    bool addPageInfo(int pageIndex, Orvi::Bitmap* bitmap = nullptr);
    // Drops the row of a removed page and closes the gap.
    bool removePageInfo(int pageIndex);
    // Gives the pasted copy at the target index its own row and thumbnail, from the source's.
    bool copyPageInfo(int sourceIndex, int targetIndex);
    // Deletes the note file and its rows; always false.
    bool removeCurrentNoteDoc();
    // Retires (cloud-synced) or purges the rows of a deleted note; null does nothing.
    void removeDBCurrentNoteDoc(const Orvi::String* path);

    // ---- Pages of the open note
    // The current page is the note's index and the CanvasHelper base's page; setCurrentPage
    // changes them and marks the binding pending, and the canvas view shows the page only once
    // updateNote or updateCurrentPageDoc binds it. Template paths that come from the note are
    // resolved inside the installed Template folder; one that does not resolve gives a blank
    // page (or a page cleared without its template), logged. Rows change only after the
    // document did.
    static constexpr const char* kPageIndexColorKey = "PAGE_INDEX_COLOR";
    static constexpr const char* kBlankTemplatePath = "template_portrait/Blank.kvx";

    // The canvas's current page's width and height; -1 without one.
    int getCurrentPageWidth();
    int getCurrentPageHeight();
    // False for an index outside the pages. Writes the row of the page left when it changed.
    bool setCurrentPage(int index);
    // Binds the current page whatever is pending, without the engine lock.
    void updateCurrentPageDoc();
    // Appends a page from the note's template.
    bool addPage();
    // Inserts a page at the index (the count appends) from the note's template (the blank
    // template for a note without one).
    bool addPage(int index);
    // Inserts a page at the index from the template path (relative to the Template folder; empty:
    // a plain page). Recording is stopped on the new page and its row written; the current page
    // stays.
    bool addPage(int index, const QString& templatePath);
    // Moves to the next page (the one before when it is the last) and removes the one left;
    // removing the only page deletes the note and its rows and answers false.
    bool removeCurrentPage();
    // Removes the page and its row; a note left without pages gets a fresh one, pending.
    bool removePage(int index);
    // Empties the document only (no rows, no changed flag); the canvas keeps no page.
    void removePageAllFromEditPage();
    // Reverts the current page to its template (empties it without one).
    void clearAllCurrentPage();
    // The editor's background mode as the document's: 0 0, 1 2, 2 1, 3 3, others 0.
    static int getBackgroundImageMode(unsigned int editorMode);
    void setBackgroundImage(const QString& imagePath, unsigned int editorMode);
    // False when a page could not take the picture or the mode (the others still do).
    bool setAllPageBackgroundImage(const QString& imagePath, unsigned int editorMode);
    int getChangeBackgroundAllPageValue();
    // The canvas view's capture of its page, owned by the caller; null without a view or page.
    Orvi::Bitmap* captureCurrentPage(float scale);
    bool isUndoable();
    bool isRedoable();
    // The page's change list goes to the view, which redraws it; nothing without a view.
    void undo();
    void redo();
    void startRecord();
    void stopRecord();
    void clearRecordedObject();
    bool isRecording();
    int getReplayState();
    // Fills the list with the current page's tags and count with their number; false for a null
    // list or without a current page.
    bool getTagCurrentPage(std::vector<std::string>* tags, int* count);
    // "PAGE_LAST_EDITED_TIME" = the page's last-edited time in decimal.
    void setPageLastEditedTimeValue(Orvi::PageDoc* page);
    QString getPageLastEditedTimeValue();
    // True when the stored value is there and the page has not been edited since.
    bool comparePageLastEditedTimeValue();
    // The colour number in the page's "PAGE_INDEX_COLOR"; 0 without one.
    int getPageIndexColor(int index);

    // ---- What the voice memos use
    int getTotalPageCount() override;
    Orvi::PageDoc* getPageDoc(int index) override;
    // Binds the current page to the canvas and tells the note-update listener.
    void updateNote(int pageTurnEffect) override;
    void closeObjectPanel() override;

private:
    friend class PageDocHistoryListener;
    // False, logged, when called from a thread other than the one that made the note.
    bool onOwnerThread(const char* operation) const;

    std::thread::id m_thread;
    std::unique_ptr<NoteHelperImpl> m_body;
};

}  // namespace ControlCore
