#pragma once

// The editor of one open note inside its note window: it asks its document to open the note on
// a canvas window of its own, binds the object layer and the listener bridges to itself, and from
// then on answers the messages the frames, bars and bridges send about the note (one table, the
// message map) and the commands that reach it along the command route. It marks the note changed
// when the page history changes, saves the note in place or under a new name, shows the saved
// toast and the zoom toast, and releases everything in reverse order when it goes. UI thread only.

#include <QString>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

class CKavelMessageEvent;
class CToastPopup;
class CZoomToast;
class INoteEditDocument;
struct EditorObjectHitTests;
struct NoteEditViewImpl;
struct NoteEditViewListeners;

namespace ControlCore {
class NoteHelper;
}

// Commands of the route the view answers (the shell's route target registers them), and those
// that reach it in message 1231.
enum NoteEditViewCommand : int {
    ID_NOTE_TEXT_BOLD = 3418,
    ID_NOTE_TEXT_ITALIC = 3419,
    ID_NOTE_TEXT_UNDERLINE = 3420,
    ID_NOTE_ZOOM_PAD_START = 3424,
    ID_NOTE_ZOOM_PAD_STOP = 3425,
    ID_NOTE_SAVE = 32892,
    ID_NOTE_SAVE_AS = 32953,
    ID_NOTE_TB_SAVE = 32995,
    ID_NOTE_TB_SAVE_AS = 32996,
    ID_NOTE_PRINT_PREVIEW = 57609,
    ID_NOTE_SELECT_ALL = 57642,
};

// Messages of the editor view, by their ids.
enum NoteEditViewMessage : int {
    UM_NOTE_SET_CANVAS_MODE = 1206,
    UM_NOTE_FRAME_COMMAND = 1231,
    UM_NOTE_FRAME_COMMAND_STATE = 1232,
    UM_NOTE_PAGE_MENU = 1204,
    UM_NOTE_REPLAY_FINISHED = 1203,
    UM_NOTE_ADD_PAGE = 1238,
    UM_NOTE_ADJUST_SCROLL_BAR = 1251,
    UM_NOTE_CLOSE_LOADING_DIALOG = 1269,
    UM_NOTE_HISTORY_CHANGED = 1280,
    UM_NOTE_OBJECT_NOTICE = 1309,
    UM_NOTE_RELAY_UNDO_REFRESH = 1349,
    UM_NOTE_RELAY_REPLAY_STATE = 1410,
    UM_NOTE_SAVED_TOAST = 1052,
    // Sent to others.
    UM_NOTE_REFRESH_UNDO_REDO = 1197,
    UM_NOTE_TEXT_STYLE = 1313,
    UM_NOTE_PAGE_THUMBNAIL_CHANGED = 1332,
    UM_NOTE_THUMBNAILS_LOAD = 1329,
    UM_NOTE_THUMBNAILS_STOP = 1334,
    UM_NOTE_LIBRARY_INPUT = 1372,
    UM_NOTE_STOP_REPLAY = 1388,
    UM_NOTE_RECORDED_STATE = 1389,
    UM_NOTE_PAGE_CHANGED = 1390,
    UM_NOTE_REPLAY_BAR_DONE = 1387,
    UM_NOTE_FIND_END = 1277,
    UM_NOTE_REPLAY_STATE = 1411,
};

class CNoteEditView : public QWidget {
    Q_OBJECT

public:
    // The logical canvas: the page of the portrait template.
    static constexpr int kCanvasWidth = 1080;
    static constexpr int kCanvasHeight = 1920;
    // Timers of the view: the tab tool tip, the page thumbnail.
    static constexpr int kHoverTimerMs = 1000;
    static constexpr int kThumbnailTimerMs = 500;
    static constexpr int kToastMs = 2000;

    explicit CNoteEditView(INoteEditDocument& document, QWidget* parent = nullptr);
    ~CNoteEditView() override;
    CNoteEditView(const CNoteEditView&) = delete;
    CNoteEditView& operator=(const CNoteEditView&) = delete;

    // ---- Opening, binding and closing
    // Opens and binds the note (the first showing does it); false when it did not open.
    bool OnInitialUpdate();
    bool InitializeCanvasView();
    void AttachNoteHelper(ControlCore::NoteHelper* note);
    void RegisterListener();
    void UnRegisterNoteListener();
    // Releases the bindings and closes the note; the destructor does it when not done.
    void OnDestroy();

    INoteEditDocument& GetDocument() const;
    ControlCore::NoteHelper* GetNoteHelper() const;
    // The note is bound and constructed.
    bool IsNoteOpen() const;
    NoteEditViewListeners& Listeners() const;
    // Gives the touch bridge the object layer's hit tests.
    void SetObjectHitTests(EditorObjectHitTests tests);

    // ---- Messages and commands
    // The message map: every message the view answers, in one table. A message of no entry
    // answers 0.
    intptr_t OnKavelMessage(int message, intptr_t wParam, intptr_t lParam, const QVariant& payload);
    static const std::vector<int>& MessageMapIds();
    // The route's commands: the zoom pad, and the text styles in text mode (1 bold, 2 italic,
    // 4 underline).
    void OnZoomPadCommand(bool start);
    void OnTextStyleCommand(int style);
    intptr_t SendToChildFrame(int message, intptr_t wParam, intptr_t lParam);
    void PostToChildFrame(int message, intptr_t wParam, intptr_t lParam);

    // ---- History and recorded state
    void UpdateHistory();
    void RefreshRecordedState();
    void RefreshRecordedStateAfterPageChange();
    void StopFindText();
    // Recaptures the current page's thumbnail when the page changed; whether it had.
    bool RefreshChangedPageThumbnail();
    bool IsThumbnailTimerActive() const;

    // ---- Saving
    void OnSaveNote();
    void OnSaveAsDialog();
    // Saves the note as folder + "/" + name + ".kvx"; false, with the note as it was, when the
    // new file could not be written.
    bool OnSaveNoteAs(const QString& folder, const QString& name);
    // The name a save-as choice gives: the file name without its last extension when that is
    // ".kvx" in any case.
    static QString SaveAsNameOf(const QString& fileName);
    // Whether the path lies in the folder or below it, by whole components.
    static bool IsInFolder(const QString& path, const QString& folder);

    // ---- Toasts, notices and the canvas
    void ShowToast(const QString& text);
    void ShowZoomToast(float zoom);
    CToastPopup* GetToast() const;
    CZoomToast* GetZoomToast() const;
    // The one-button notice of a kind (one per kind at a time); not modal.
    void ShowNotice(int kind, const QString& text);
    // The view's client rectangle on the screen reduced to the zoomed page where it is smaller.
    QRect GetVisiblePageRect(const QRect& screenRect) const;
    void AdjustScrollBars();
    void StartHoverTimer();
    void StopHoverTimer();
    bool IsHoverTimerActive() const;
    void HidePageIndexToolTip();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // The save-as dialog: the chosen full path, or "" when cancelled.
    virtual QString AskSaveAsPath(const QString& folder, const QString& name);

private:
    intptr_t OnFrameCommand(int command);
    intptr_t OnFrameCommandState(int command);
    intptr_t OnSetCanvasMode(int editMode);
    void OnSavedToast();
    void SaveCoverAndFolderTime(const QString& fullPath);
    bool ReplaceCurrentPageThumbnail();
    void NotifyThumbnailChanged(int flag, int index);
    void RestartThumbnailTimer();
    void OnThumbnailTimer();

    std::unique_ptr<NoteEditViewImpl> m_impl;
};
