#pragma once

// The program's handle on one open note: the note's document, its current page bound to the
// canvas view of the CanvasHelper base, the page-history events passed on to the editor, and the
// library baseline of the note taken at open. construct opens it; destruct closes it, and the
// destructor closes what is still open. Every operation runs on the thread that opened the note:
// called from another thread it is refused (logged, failure value).

#include <QString>
#include <memory>
#include <thread>

#include "CanvasHelper/CanvasHelper.h"
#include "VoiceMemoNoteAccess/VoiceMemoNoteAccess.h"
#include "orvi/Geometry.h"
#include "orvi/HistoryEventListener.h"

class QWidget;
class SettingStore;

namespace Orvi {
class PageDoc;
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
