#pragma once

// What the note editor asks of the shell through the document it shows: the open note and its
// record (page thumbnails, view mode, add-page request), the title and path of the window, the
// open-note list and registry, the window subscriptions and the main frame's switches. The shell's
// document implements it, so that the editor reaches the shell only through this interface.

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

namespace ControlCore {
class NoteHelper;
}

class INoteEditDocument {
public:
    virtual ~INoteEditDocument() = default;

    // Opens the note on the editor's canvas window through the registry; null when it did not.
    virtual ControlCore::NoteHelper* OpenNoteForView(QWidget* view, int canvasLeft, int canvasTop,
                                                     int canvasRight, int canvasBottom,
                                                     int viewLeft, int viewTop, int viewRight,
                                                     int viewBottom) = 0;
    virtual ControlCore::NoteHelper* GetNoteHelper() const = 0;
    // The registry closes the note and the record forgets it.
    virtual void CloseNote() = 0;

    // The window's title (the note's file name, with "*" while changed).
    virtual const QString& GetTitle() const = 0;
    virtual void SetTitle(const QString& title) = 0;
    virtual const QString& GetPathName() const = 0;
    // Also gives the window the file name as its title.
    virtual void SetPathName(const QString& path) = 0;

    // Whether another document of the program has the note at the path open (exact path).
    virtual bool IsOtherNoteOpen(const QString& path) const = 0;
    // Replaces the first entry of oldPath in the program's open-note list.
    virtual void ReplaceOpenNotePath(const QString& oldPath, const QString& newPath) = 0;
    // Moves the open note from the old key to the new one in the registry.
    virtual bool RenameNote(const QString& newPath, const QString& oldPath) = 0;

    // The record: the view mode (0 note, 1 with the strip, 2 the page list) and whether the
    // opener asked for a new page.
    virtual int GetViewMode() const = 0;
    virtual bool IsAddPageRequested() const = 0;
    // Whether the thumbnails of every page have been loaded.
    virtual bool AreAllThumbnailsLoaded() const = 0;
    // The page thumbnail at the index takes the picture (an index past the list appends).
    virtual void SetPageThumbnailImage(QImage image, int index) = 0;
    // A new page thumbnail entry at the index takes the picture (an index past the list appends).
    virtual void InsertPageThumbnailImage(QImage image, int index) = 0;
    virtual int GetPageThumbnailCount() const = 0;
    // The picture of the entry at the index; a null image outside the list or without one.
    virtual QImage GetPageThumbnailImage(int index) const = 0;
    // The bookmark colour number of the entry at the index; nothing outside the list.
    virtual void SetPageThumbnailValue(int index, int value) = 0;
    // 0 always ask, 1 a blank page, 2 the selected template.
    virtual int GetAddPageMode() const = 0;

    // The print page list: its number of entries and the page index at a position (0 for an
    // entry that is no number).
    virtual int GetPrintPageCount() const { return 0; }
    virtual int GetPrintPageAt(int) const { return 0; }
    // The print preview's choice: the page indexes in text; emptied when the preview closes.
    virtual void SetPrintPageList(const QStringList&) {}
    virtual void ClearPrintPageList() {}
    // How many page thumbnails the loader has filled, from the first.
    virtual int GetLoadedPageThumbnailCount() const { return 0; }
    // Forgets every page thumbnail, so that they load again.
    virtual void ClearPageThumbnails() {}
    // The page thumbnail entry at the index goes (false outside the list); all of them go.
    virtual bool DeletePageThumbnail(int index) = 0;
    virtual void ClearAllPageThumbnails() = 0;

    // The windows subscribed to the message hear it: posted (lParam 0) or sent.
    virtual void PostToSubscribedWindows(int message, intptr_t wParam) = 0;
    virtual void SendToSubscribedWindows(int message, intptr_t wParam, intptr_t lParam) = 0;

    // The main frame's switch: whether a save tells the library bar.
    virtual bool IsLibraryNotifyOnSave() const = 0;
    // The editor took the focus: the library's focus flag goes unless the library pane floats.
    virtual void OnEditorFocused() = 0;
};
