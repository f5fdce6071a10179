#pragma once

// The note window: a tab of the main frame's MDI client holding the note's editor above its page
// thumbnails in a splitter, and the editor's page navigation, sketch recording, voice playback
// and find/replace bars. It routes the note's commands (to the editor, the thumbnail view, the
// open note, or to the library when it has the keyboard focus), switches the three view modes,
// stops recording and replay when the user leaves the current state, and asks whether to save a
// changed note when it closes. It owns its document.

#include <QMdiSubWindow>
#include <QPointer>
#include <QString>
#include <memory>

#include "CommandRoute.h"

class CApplicationDoc;
class CChildFrame;
class CKavelMessageEvent;
class CKavelSpliteWnd;
class CMainFrame;
class QSettings;

// The sketch recording bar's side that the note window reads and sets.
class INoteRecordSketchBar {
public:
    virtual ~INoteRecordSketchBar() = default;
    virtual bool IsRecording() const = 0;
    virtual bool IsReplaying() const = 0;
    virtual bool IsButtonsEnabled() const = 0;
    // 1 ends the recording state and its timer.
    virtual void ToggleRecord(int stop) = 0;
    // 0 leaves replay.
    virtual void SetRecordEnabled(int enabled) = 0;
    virtual void SetButtonsEnabled(int enabled) = 0;
};

// The windows of a note window that the editor's parts make; an empty slot stays empty. The
// editor (row 0) and the thumbnail view (row 1) get the program's messages; the editor answers
// the note's commands (1231) and their states (1232), and is the route's first stop when it is
// a CCommandTarget.
class CChildFrameViews {
public:
    virtual ~CChildFrameViews();
    // The editor; the default is the note editor, which opens the note on its first showing and
    // closes it when it goes.
    virtual QWidget* CreateEditorView(CChildFrame& frame, CApplicationDoc& document);
    virtual QWidget* CreateThumbnailView(CChildFrame& frame, CApplicationDoc& document);
    virtual QWidget* CreateNavigationBar(CChildFrame& frame);
    virtual QWidget* CreateVoicePlayBar(CChildFrame& frame);
    // Also an INoteRecordSketchBar.
    virtual QWidget* CreateRecordSketchBar(CChildFrame& frame);
    virtual QWidget* CreateFindReplaceBar(CChildFrame& frame);
};

class CChildFrame : public QMdiSubWindow, public CCommandTarget {
    Q_OBJECT

public:
    // The thumbnail strip's height in view mode 1, and the bounds (exclusive) of its resizing.
    static constexpr int kStripHeight = 131;
    static constexpr int kMinStripHeight = 70;
    static constexpr int kMaxStripHeight = 200;

    // Takes the document; frame is the main frame its messages go to (may be null).
    CChildFrame(std::unique_ptr<CApplicationDoc> document, CChildFrameViews& views,
                CMainFrame* frame);
    ~CChildFrame() override;

    // Builds the splitter, the views and the bars; false when a view could not be made.
    bool OnCreateClient();
    // Shown as the framework's initial update does.
    void InitialUpdateFrame(bool makeVisible);

    CApplicationDoc* GetDocument() const { return m_document.get(); }
    CKavelSpliteWnd* GetSplitter() const { return m_splitter; }
    QWidget* GetEditorView() const { return m_editor.data(); }
    QWidget* GetThumbnailView() const { return m_thumbnails.data(); }
    QWidget* GetNavigationBar() const { return m_navigationBar.data(); }
    QWidget* GetVoicePlayBar() const { return m_voicePlayBar.data(); }
    QWidget* GetFindReplaceBar() const { return m_findReplaceBar.data(); }
    // The pane that has (or last had) the focus: the editor or the thumbnail view.
    QWidget* GetActivePane() const;
    void SetActivePane(QWidget* pane);

    CCommandTarget* GetRouteView() override;

    // The commands that belong to the note even while the library has the focus.
    static bool IsCommandOfNote(int id);
    int RouteNoteCommand(int id);
    bool GetNoteCommandState(int id);
    // The toolbar's undo, redo, cut, copy, paste and delete buttons.
    bool GetToolbarCommandState(int id);

    int OnUmViewModeChange(int mode, int resizeRows);
    int StopRecordingAndReplay();
    int UpdateVoicePlayBar();
    bool IsActiveChild() const;
    // Removes a note made and never saved: its file and rows go, the library is told.
    void DiscardNewNote();
    // The frame's activation (Qt tells only the window that became active; the main frame gives
    // the last one as the deactivated window).
    void OnMDIActivate(bool activate, CChildFrame* activated, CChildFrame* deactivated);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The save question; the box's result (IDOK yes, IDNO no, anything else cancels).
    virtual int AskSaveChanges();

private:
    intptr_t OnKavelMessage(CKavelMessageEvent& message);
    void RegisterCommands();
    void SetRows(int mode);
    void ResizeStrip(int delta);
    intptr_t SendToEditor(int message, intptr_t wParam, intptr_t lParam);
    intptr_t SendToMainFrame(int message, intptr_t wParam, intptr_t lParam);
    void PostToMainFrame(int message, intptr_t wParam, intptr_t lParam);
    void CloseObjectPanel();
    bool IsNoteReady() const;
    void UpdateNavigationBar();
    bool IsLibraryFocused() const;
    INoteRecordSketchBar* RecordBar() const;
    void ShowBar(QWidget* bar, bool show);
    std::unique_ptr<QSettings> Profile() const;

    std::unique_ptr<CApplicationDoc> m_document;
    CChildFrameViews& m_views;
    QPointer<CMainFrame> m_frame;
    CKavelSpliteWnd* m_splitter = nullptr;
    QPointer<QWidget> m_editor;
    QPointer<QWidget> m_thumbnails;
    QPointer<QWidget> m_navigationBar;
    QPointer<QWidget> m_voicePlayBar;
    QPointer<QWidget> m_recordBar;
    QPointer<QWidget> m_findReplaceBar;
    QPointer<QWidget> m_activePane;
    bool m_viewsCreated = false;
    bool m_closing = false;
};
