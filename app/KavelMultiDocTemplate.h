#pragma once

// The one document template of the program: it owns the open-note registry and the open request
// of the note being opened, and opens a note file as a document with its note window. Without
// MFC documents it is a plain object: the documents it made are kept in order of creation, each
// owned by its note window, and leave the list when their window goes.

#include <QPointer>
#include <QSplitter>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "NoteOpenInfo.h"

class CApplicationDoc;
class CChildFrame;
class CChildFrameViews;
class CMainFrame;
class QMdiArea;
class QMdiSubWindow;

namespace ControlCore {
class Note;
}

// The note window's splitter: the editor above the page thumbnails. Its panes never scroll on
// their own.
class CKavelSpliteWnd : public QSplitter {
    Q_OBJECT

public:
    explicit CKavelSpliteWnd(QWidget* parent = nullptr);
};

class CKavelMultiDocTemplate {
public:
    // The frame gives the tab group new note windows join (null: windows are made without one);
    // openNotes is the application's open-note list; views makes the windows of a note window
    // (null: plain stand-ins).
    CKavelMultiDocTemplate(CMainFrame* frame, QStringList& openNotes,
                           std::shared_ptr<CChildFrameViews> views = nullptr);
    ~CKavelMultiDocTemplate();
    CKavelMultiDocTemplate(const CKavelMultiDocTemplate&) = delete;
    CKavelMultiDocTemplate& operator=(const CKavelMultiDocTemplate&) = delete;

    ControlCore::Note& GetNoteRegistry() { return *m_registry; }
    NoteOpenInfo& GetOpenRequest() { return m_openRequest; }
    // Clears the previous request and copies the given one.
    void SetOpenRequest(const NoteOpenInfo& info);
    QStringList& OpenNotes() { return m_openNotes; }
    CMainFrame* GetFrame() const { return m_frame; }
    // The settings file of the program's profile values ("General/IsAddPageState"); empty: the
    // user's settings.
    void SetProfileFile(const QString& file) { m_profileFile = file; }
    const QString& GetProfileFile() const { return m_profileFile; }
    // True while a note is being opened (its window does not announce itself meanwhile).
    bool IsOpening() const { return m_opening; }

    // A new document and its note window for the path; the window joins the frame's active tab
    // group and is shown. Null, with no window left behind, when the file cannot be opened for
    // reading or a window could not be made.
    CApplicationDoc* OpenDocumentFile(const QString& path, bool addToRecentList = true,
                                      bool makeVisible = true);
    // The documents, oldest first, and their note windows.
    const std::vector<CApplicationDoc*>& GetDocuments() const { return m_documents; }
    CChildFrame* GetFrameOf(const CApplicationDoc* document) const;
    // The open document whose path name is the path (exactly); null without one.
    CApplicationDoc* FindDocument(const QString& path) const;

    // Called by a document as it is made and destroyed.
    void AddDocument(CApplicationDoc* document);
    void RemoveDocument(CApplicationDoc* document);

private:
    void WatchActivation(QMdiArea* group);
    CMainFrame* m_frame;
    QStringList& m_openNotes;
    std::shared_ptr<CChildFrameViews> m_views;
    std::unique_ptr<ControlCore::Note> m_registry;
    NoteOpenInfo m_openRequest;
    std::vector<CApplicationDoc*> m_documents;
    QString m_profileFile;
    bool m_opening = false;
    // The note window last activated: Qt names only the newly active one.
    QPointer<QMdiSubWindow> m_lastActive;
    // The receiver of the tab groups' activation signals: it goes with the template.
    std::unique_ptr<QObject> m_signals;
};
