#pragma once

// The one place every request to open a note ends: the command line, a second start, the File
// Open command, the library's double clicks and drops, workers' requests. It checks the file,
// the limit of open notes, whether the note is open already, its password and its kind, reports
// every refusal, and opens a regular note as a note window through the document template or a
// Scriblet memo in the modal quick-memo window. It also answers the queries over the open notes.
// UI thread only.

#include <QString>
#include <QStringList>
#include <memory>

#include "NoteOpenInfo.h"

class CApplicationDoc;
class CChildFrame;
class CChildFrameViews;
class CKavelMultiDocTemplate;
class CMainFrame;

namespace ControlCore {
class NoteHelper;
}

// The quick-memo window's side the opener uses.
class IScribletWindow {
public:
    virtual ~IScribletWindow() = default;
    virtual void SetNote(const QString& path, const NoteOpenInfo& info) = 0;
    // Runs the window until the user ends it.
    virtual int DoModal() = 0;
    // Tells the user a quick memo is open already.
    virtual void ShowAlreadyOpenNotice() = 0;
    virtual QString GetNotePath() const = 0;
};

class CNoteOpener {
public:
    static constexpr int kMaxOpenNotes = 10;

    // openNotes is the application's open-note list; views makes the windows of a note window.
    CNoteOpener(CMainFrame* frame, QStringList& openNotes,
                std::shared_ptr<CChildFrameViews> views = nullptr);
    virtual ~CNoteOpener();
    CNoteOpener(const CNoteOpener&) = delete;
    CNoteOpener& operator=(const CNoteOpener&) = delete;

    // 1 when the request was handled (opened, activated, cancelled, or the missing file
    // reported), 0 when refused.
    int OpenNote(const QString& path, int pageIndex, int addPage, int discard);
    // The File Open command's selection: regular notes in order (until one is refused), then the
    // first Scriblet memo.
    void OpenSelectedNotes(const QStringList& paths);
    // Checks that the note opens at the page (the first one when it has no such page); a note
    // that does not is refused (notice, library rows dropped). With opened, the check opens the
    // note as the editor does and gives that document for the editor to take over.
    bool ValidateNoteFile(int pageIndex, const QString& path, const QString& password,
                          std::shared_ptr<ControlCore::OpenedNoteDocument>* opened = nullptr);
    void OpenDocumentWithInfo(const QString& path, const NoteOpenInfo& info);
    void OpenScribletWindow(const QString& path, const NoteOpenInfo& info);
    // Activates the note's window; false when it has none.
    bool ActivateOpenNote(const QString& path);
    void FocusEditorOf(const QString& path);
    // An open note with unsaved changes: its window activated and the Save command routed
    // through the frame. True when the save was asked for.
    bool SaveOpenNoteIfChanged(const QString& path);

    bool NoteIsOpen(const QString& path) const;
    // Whether an open note lies below the folder (whole path components).
    bool HasOpenNoteInFolder(const QString& folder) const;
    CApplicationDoc* FindOpenDocument(const QString& path) const;
    ControlCore::NoteHelper* FindOpenNoteHelper(const QString& path) const;
    QString GetScribletNotePath() const;
    // The tags of every page of every open note, in order; a tag may come more than once.
    void CollectOpenNoteTags(QStringList& tags) const;

    CKavelMultiDocTemplate& GetTemplate() { return *m_template; }

protected:
    // The one-button notice; shown modally.
    virtual void ShowNotice(const QString& title, const QString& message);
    // The password prompt: its result (IDOK, IDCANCEL, or another after a wrong password) and the
    // accepted password.
    virtual int RunPasswordPrompt(const QString& title, const QString& path, QString& password);
    // The quick-memo window; null when this build has none.
    virtual std::unique_ptr<IScribletWindow> CreateScribletWindow();

private:
    // The rows of a note that is gone or unreadable: retired for a synchronised note, else
    // deleted; kept when the note's folder is missing too (an unmounted data folder).
    void DropRowsOf(const std::string& path);
    void DeleteFileAndRows(const QString& path);

    CMainFrame* m_frame;
    QStringList& m_openNotes;
    std::unique_ptr<CKavelMultiDocTemplate> m_template;
    IScribletWindow* m_scriblet = nullptr;
};
