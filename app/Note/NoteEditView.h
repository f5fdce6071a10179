#pragma once

// The editor of one open note inside its note window: it asks its document to open the note on
// a canvas window of its own, binds the object layer and the listener bridges to itself, and from
// then on answers the messages the frames, bars and bridges send about the note (one table, the
// message map) and the commands that reach it along the command route. It marks the note changed
// when the page history changes, saves the note in place or under a new name, shows the saved
// toast and the zoom toast, and releases everything in reverse order when it goes. UI thread only.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "MultiImageInsertion/MultiImageInsertion.h"
#include "Note/ScrollCodes.h"

class CKavelMessageEvent;
class CNoteObjectClipboard;
struct NoteEditViewInsertState;
class QLabel;
class CNotePageInfo;
class QScrollBar;
class QWheelEvent;
class QKeyEvent;
class CToastPopup;
class CZoomToast;
class INoteEditDocument;
class IPageIndexBox;
class ITemplateChooser;
class INotePrintDialog;
class INotePrintPreviewNote;
class IPageBackgroundDialog;
class IPageGridDialog;
class QPrinter;
struct EditorObjectHitTests;
struct NoteEditViewImpl;
struct NoteEditViewListeners;

namespace Orvi {
struct Rect;
class Bitmap;
class List;
class OrviControlTextBox;
class PageDoc;
}  // namespace Orvi

// The zoom box of "Zoom to...": shown with the window fit's ratio, the fit the view has now (0
// none, 1 the height, 2 the width) and the zoom. False when cancelled; on OK, whether the window
// fit was chosen, else the ratio chosen.
class IZoomToBox {
public:
    virtual ~IZoomToBox() = default;
    virtual bool Run(QWidget* parent, float fitRatio, int currentFit, float zoom, bool* windowFit,
                     float* ratio) = 0;
};

// Asks the user to confirm a deletion (the voice tag's); true for yes.
class IEditorConfirm {
public:
    virtual ~IEditorConfirm() = default;
    virtual bool Confirm(QWidget* parent, const QString& text) = 0;
};

// The object panel connector's side the view asks: whether the panel has a layer and one of its
// pop-up windows is open, closing the panel, and its two modal dialogs.
class IObjectPanelConnector {
public:
    virtual ~IObjectPanelConnector() = default;
    virtual bool HasPanelPopup() = 0;
    virtual void CloseObjectPanel() = 0;
    virtual void RunRatingBar(QWidget* parent) = 0;
    virtual void RunCheckPopUp(QWidget* parent) = 0;
};

namespace ControlCore {
class CNoteDocHelper;
class NoteHelper;
}  // namespace ControlCore

// A request for a voice tag on the current page (1246), valid during the call: the memo's
// display name, file path and length in seconds, the sequence number of the new tag among the
// memo's tags, and its position number n on the page (1 for the first).
struct CVoiceTagRequest {
    QString displayName;
    QString filePath;
    int durationSeconds = 0;
    int sequence = 0;
    int position = 0;
};

// The progress dialog of a multi-picture insert: Run shows the file names and stays modal over
// the view until End; Step shows one more file done; its cancel sends the view 1290.
class IInsertProgressDialog {
public:
    virtual ~IInsertProgressDialog() = default;
    virtual void Run(QWidget* view, const QStringList& names) = 0;
    virtual void Step(int percent) = 0;
    virtual void End() = 0;
};

// The check list of another note's voice memos to copy: false when not confirmed; on OK,
// checked holds one flag per name.
class IVoiceMemoSelectList {
public:
    virtual ~IVoiceMemoSelectList() = default;
    virtual bool Run(QWidget* parent, const QStringList& names, QList<bool>& checked) = 0;
};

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
    ID_NOTE_FIT_WIDTH = 3349,
    ID_NOTE_ZOOM_NORMAL = 32786,
    ID_NOTE_SIDE_BY_SIDE = 32788,
    ID_NOTE_ZOOM_TO = 32797,
    ID_NOTE_FIT_WINDOW = 32829,
    ID_NOTE_EDIT_DELETE = 32801,
    ID_NOTE_TB_DELETE = 33006,
    ID_NOTE_TB_CUT = 33003,
    ID_NOTE_TB_COPY = 33004,
    ID_NOTE_TB_PASTE = 33005,
    ID_NOTE_PRINT_PREVIEW = 57609,
    ID_NOTE_EDIT_COPY = 57634,
    ID_NOTE_EDIT_CUT = 57635,
    ID_NOTE_EDIT_PASTE = 57637,
    ID_NOTE_SELECT_ALL = 57642,
    ID_NOTE_EDIT_UNDO = 57643,
    ID_NOTE_EDIT_REDO = 57644,
    ID_NOTE_TB_UNDO = 33001,
    ID_NOTE_TB_REDO = 33002,
    ID_NOTE_PRINT = 57607,
    ID_NOTE_SEND_TO = 32828,
    ID_NOTE_MY_MENU_SEND_TO = 32999,
};

// The items of the text box's context menu, by their ids (also their label strings).
enum NoteTextMenuItem : int {
    ID_TEXT_MENU_COPY = 59400,
    ID_TEXT_MENU_CUT = 59401,
    ID_TEXT_MENU_DELETE = 59402,
    ID_TEXT_MENU_PASTE = 59405,
    ID_TEXT_MENU_SELECT_ALL = 59552,
};

// Messages of the editor view, by their ids.
enum NoteEditViewMessage : int {
    UM_NOTE_SET_CANVAS_MODE = 1206,
    UM_NOTE_FRAME_COMMAND = 1231,
    UM_NOTE_FRAME_COMMAND_STATE = 1232,
    UM_NOTE_PAGE_MENU = 1204,
    UM_NOTE_PAGE_INDEX_DIALOG = 1214,
    UM_NOTE_REPLAY_FINISHED = 1203,
    UM_NOTE_ADD_PAGE = 1238,
    UM_NOTE_SET_PAGE = 1237,
    UM_NOTE_PAGE_CAPTURE = 1236,
    UM_NOTE_DELETE_PAGES = 1241,
    UM_NOTE_PASTE_PAGES = 1242,
    UM_NOTE_PAGES_MOVED_AWAY = 1244,
    UM_NOTE_PAGE_DROPPED = 1348,
    UM_NOTE_INSERT_VOICE_TAG = 1246,
    UM_NOTE_INSERT_IMAGE = 1207,
    UM_NOTE_INSERT_VIDEO = 1208,
    UM_NOTE_INSERT_CLIPART = 1209,
    UM_NOTE_INSERT_SHAPE = 1210,
    UM_NOTE_INSERT_WEB_VIDEO = 1245,
    UM_NOTE_INSERT_MAP = 1339,
    UM_NOTE_INSERT_PROGRESS = 1248,
    UM_NOTE_INSERT_FINISHED = 1216,
    UM_NOTE_INSERT_FORCE_STOP = 1290,
    UM_NOTE_ADJUST_SCROLL_BAR = 1251,
    UM_NOTE_IS_HSCROLL_VISIBLE = 1252,
    UM_NOTE_FIT_TO_WINDOW = 1352,
    UM_NOTE_RESET_FIT_MODE = 1401,
    UM_NOTE_COPY_OBJECT = 1217,
    UM_NOTE_DELETE_OBJECT = 1218,
    UM_NOTE_PASTE_OBJECT = 1219,
    UM_NOTE_PASTE_OBJECT_CHECK = 1220,
    UM_NOTE_CUT_OBJECT = 1221,
    UM_NOTE_SELECT_ALL_OBJECT = 1222,
    UM_NOTE_CLOSE_LOADING_DIALOG = 1269,
    UM_NOTE_HISTORY_CHANGED = 1280,
    UM_NOTE_OBJECT_NOTICE = 1309,
    UM_NOTE_OBJECT_REPOSITION = 1247,
    UM_NOTE_RATING_DIALOG = 1296,
    UM_NOTE_CHECK_POPUP_DIALOG = 1307,
    UM_NOTE_RELAY_UNDO_REFRESH = 1349,
    UM_NOTE_RELAY_REPLAY_STATE = 1410,
    UM_NOTE_SAVED_TOAST = 1052,
    // Sent to others.
    UM_NOTE_REFRESH_UNDO_REDO = 1197,
    UM_NOTE_ZOOM_CHANGED = 1351,
    UM_NOTE_TEXT_STYLE = 1313,
    UM_NOTE_TEXT_OBJECT_STATE = 1297,
    UM_NOTE_PAGE_THUMBNAIL_CHANGED = 1332,
    UM_NOTE_PAGE_COUNT_CHANGED = 1331,
    UM_NOTE_CLOSE_OBJECT_PANEL = 1294,
    UM_NOTE_STOP_RECORDING = 1386,
    UM_NOTE_PAGE_PANEL_MODE = 1139,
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
    // The view's scroll bars: thickness, and the range 0..100.
    static constexpr int kScrollBarSide = 18;
    static constexpr int kScrollCornerSide = 20;
    // A text box takes at most this many characters.
    static constexpr int kMaxTextLength = 4999;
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
    // Lets go of the note before it closes: the in-place operations end, the timers and the
    // thumbnail loading stop and every listener leaves the note, which stays open. Whoever closes
    // the note the view shows runs it first; afterwards the view shows no note.
    void DetachNote();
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

    // ---- Pages
    // A note holds at most this many pages.
    static constexpr int kMaxPageCount = 500;
    // The navigation bar's buttons: the page before, the page after (on the last page a new page
    // after it), the indicator (the page panel).
    void OnBnClickedButtonMovePrev();
    void OnBnClickedButtonMoveNext();
    intptr_t OnBnClickedButtonPageIndicator();
    // Go to the page (reload: also when it is current): -1 for an index outside 0..count, else 1.
    intptr_t OnUmSetPage(int index, bool reload);
    // Adds a page after the page at index (after) or at the end: 0 when the page limit refused,
    // else 1; the new page becomes current.
    intptr_t OnUmAddPage(bool after, int index);
    // Whether adding pages (0: one page) of the payload kind (0 others, 2 and 3 moves within the
    // note) would pass the page limit; a refusal shows the limit box.
    bool ToastMaximumPage(int kind, int pagesToAdd);
    // The indicator's text from the format: "%1d" the page number, "%2d" the count; a format
    // lacking either gives the English form.
    static QString PageIndicatorText(const QString& format, int pageNumber, int pageCount);
    bool InsertCurrentPageThumbnail();
    void NotifyPageCountChanged(int oldCount, int newCount);
    // Copies the picture of the thumbnail entry at from into a new entry at to; false when there
    // is no entry with a picture at from.
    bool CopyPageThumbnail(int from, int to);

    // ---- Page menu, bookmarks and template change (NoteEditViewPageMenu.cpp)
    // The items of the page menu, by their commands.
    enum PageMenuCommand : int {
        ID_PAGE_MENU_PASTE = 3881,
        ID_PAGE_MENU_ADD_PAGE = 3412,
        ID_PAGE_MENU_DELETE_PAGE = 32953,
        ID_PAGE_MENU_TAGS = 32954,
        ID_PAGE_MENU_INDEX = 32955,
        ID_PAGE_MENU_TEMPLATE = 32956,
        ID_PAGE_MENU_BACKGROUND = 32957,
        ID_PAGE_MENU_GRID = 32958,
        ID_PAGE_MENU_RECORD = 3430,
    };
    // Shows the page menu at the cursor and acts on the chosen item itself; returns 1.
    intptr_t OnNotePageOptionMenu();
    void OnPageMenuCommand(int command);
    // Whether the page menu's item is enabled now.
    bool IsPageMenuItemEnabled(int command);
    // The bookmark dialog for the page at pageIndex (given) or the current page: 1 after it was
    // shown, 0 when nothing was shown or the bookmark limit's box appeared.
    intptr_t OnShowPageIndexDialog(bool given, int pageIndex);
    // Reloads the note's bookmarks and gives their colours to the thumbnail entries.
    void LoadPageIndexInfo();
    void SetPageIndexObjectData();
    // Replaces (when untouched) or follows the current page with a page of a chosen template;
    // false when the chosen template's file is missing.
    bool OnPageOptionTemplate();
    // The tag dialog for the current page, run modally.
    void OnNotePageOptionTags();
    // The relative path of the orientation's blank template; "" (with the missing-file box)
    // when it is not installed.
    QString BlankTemplateOf(bool landscape);
    // Whether the path, relative to the program folder, names an installed template note.
    static bool TemplateExists(const QString& relativePath);
    // The bookmark dialog and the template chooser (not owned).
    void SetPageIndexBox(IPageIndexBox* box);
    void SetTemplateChooser(ITemplateChooser* chooser);

    // ---- Deleting and pasting pages
    // Deletes the listed pages (1241): mode must point to 1, and is set to 0 when the whole note
    // went. 1 when pages went, the whole-note question was answered or nothing was to do; 0 when
    // the question was cancelled or the deletion failed.
    intptr_t OnNoteDeletePages(int* mode, const QStringList* pageIds);
    // Another editor took the listed pages (1244): they go without a question.
    intptr_t OnNotePagesMovedAway(const QStringList* pageIds);
    // Pastes the payload at the position (1242).
    intptr_t OnUmPastePage(const CNotePageInfo* payload, int position);
    // A thumbnail drag dropped on the editor (1348): pages of another note are pasted after the
    // current page; 0 when the page limit refused.
    intptr_t OnUmThumbnailDragDropPaste(const CNotePageInfo* payload);
    // The page menu's "Delete page".
    void OnNotePageOptionDeletePage();
    // 1 when the payload was pasted at the position (0..count), else 0.
    int DoPastePageIndex(const CNotePageInfo& payload, int position);
    // Removes the pages, last listed first; false when one could not be removed.
    bool DeleteListedPages(const QStringList& pageIds);
    // Empties the clipboard when its page payload names one of the ids.
    static void ClearPageClipboardIfDeleted(const QStringList& pageIds);
    // Empties the clipboard when its page payload comes from the note at the full path.
    static void ClearPageClipboardOfNote(const QString& fullPath);
    // ---- Voice tags and memo copy
    // A note holds at most this many voice memos.
    static constexpr int kMaxVoiceMemoCount = 50;
    // Places a voice tag for the request on the current page (1246); 0.
    intptr_t OnInsertVoicetag(const CVoiceTagRequest* request);
    // Where the n-th tag of a page goes: columns of rows down the left of the page.
    static QPoint VoiceTagPosition(bool landscape, int pageHeight, float density, int n);
    // The tag's name: the display name with "_" for " ", "_" and the sequence number, with
    // "_1" appended while a title on the page equals it without regard to case.
    static QString VoiceTagName(const QString& displayName, int sequence,
                                const QStringList& pageTitles);
    // Offers the source note's memos in the check list and copies the chosen ones here.
    void CopyVoiceMemo(ControlCore::CNoteDocHelper* source);
    // Adds the memo file as a voice memo of the open note; false when nothing was added.
    bool CopyVoiceMemoFile(const QString& path);
    // The part of the path after its last "/" up to its last "." after it; false for a missing
    // argument.
    static bool GetFilenameFromFilepath(const QString* path, QString* name);
    // The memo check list (not owned); without one no memo is copied.
    void SetVoiceMemoSelectList(IVoiceMemoSelectList* list);

    // ---- Inserting objects (each handler gives the focus back to the view)
    // Pictures (1207): one is inserted at once, several on a worker behind the progress dialog.
    // 0 for no path.
    intptr_t OnInsertImage(const QStringList& paths);
    void insertSingleImage(const QString& path);
    void insertMultiImage(const QStringList& paths);
    // 1248 (one more picture), 1216 (the worker ended), 1290 (the dialog's cancel).
    intptr_t OnInsertProgress(intptr_t step);
    intptr_t OnImageMultiInsertFinished();
    intptr_t OnInsertMultiImageForceStop();
    void InsertMultiImageThreadStop();
    bool IsMultiInsertRunning() const;
    // The dialog the multi-picture insert waits in (not owned); none: the default one.
    void SetInsertProgressDialog(IInsertProgressDialog* dialog);
    // What every view makes for a multi-picture insert when no dialog was set: the program
    // installs its loading dialog.
    static void SetInsertProgressDialogMaker(
        std::function<std::unique_ptr<IInsertProgressDialog>()> maker);
    // The thread every view's multi-picture insertion runs its worker on; none: a plain one.
    static void SetInsertWorkerStarter(ControlCore::MultiImageInsertion::WorkerStarter starter);
    // Clip art (1209), a shape (1210), a map capture (1339: picture, geo data, address).
    intptr_t OnInsertClipartImage(const QString& path);
    intptr_t OnInsertShapeImage(const QString& path);
    intptr_t OnInsertMap(const QStringList& parts);
    // A video file (1208) shown by its first frame; a web video (1245) by its thumbnail.
    intptr_t OnInsertVideo(const QString& path);
    intptr_t OnInsertYoutube(const QString& videoId, const QString& thumbnailPath);
    // The insert cache folder exists and holds no files afterwards.
    static bool MakeInsertImageCacheFolder();
    // The video's first frame fitted into 300 x 300; null when none comes within 5 s.
    static QImage GetVideoThumbnail(const QString& path);
    // The video mark 7 pixels from the top and the right edge.
    static QImage MarkVideoThumbnail(const QImage& thumbnail, const QImage& mark);
    // The play mark doubled about the centre and the title band 1.5 times its height on top.
    static QImage ComposeWebVideoThumbnail(const QImage& thumbnail, const QImage& playMark,
                                           const QImage& band);

    // The page drawn at the scale, owned by the caller (BitmapFactory::DestroyBitmap); null
    // without a page or when the engine refuses.
    static Orvi::Bitmap* CapturePageForPrint(Orvi::PageDoc* page, float scale);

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

    // ---- Page background and grid (the dialogs are not owned; without one its command does
    // nothing)
    void SetPageOptionDialogs(IPageBackgroundDialog* background, IPageGridDialog* grid);
    void OnPageOptionBackground();
    void OnPageOptionGrid();
    intptr_t SetBackgroundPreviewPath(const QString& path);
    intptr_t SetPatternPreviewPath(const QString& path);
    intptr_t OnPageOptionBackgroundPreview();
    intptr_t OnGridSizeChanged(intptr_t spacing);
    // The composed and the page-sized background pictures in the thumbnail cache; "" when the
    // picture could not be read or written.
    QString ComposeBackgroundWithPattern(const QString& background, const QString& pattern);
    QString MakePageSizedBackground(const QString& path);

    // ---- Printing and sending
    // The print dialog step (not owned; null: the system's dialog).
    void SetPrintDialog(INotePrintDialog* dialog);
    // Runs the print dialog for the printer; whether printing goes on.
    bool OnPreparePrinting(QPrinter& printer);
    // Prints the sheets the dialog chose; the number printed, -1 when the printer failed.
    int OnPrint(QPrinter& printer);
    // The print command: the dialog, then the sheets on the chosen printer.
    void OnFilePrint();
    // The page's picture for printing at the scale; null when the note has no such page.
    virtual QImage CapturePageForPrint(int pageIndex, float scale);
    // The page's picture at the scale as it is now (what printing draws); null when the note
    // has no such page.
    QImage CapturePagePicture(int pageIndex, float scale);
    // The print preview's view of this editor's note and document; the dialog over the main
    // window, run modally (the print-preview command).
    std::unique_ptr<INotePrintPreviewNote> MakePrintPreviewNote();
    void OpenPrintPreview();
    void OnFileSendto();
    // 1 while the last send still runs.
    int IsSendtoRunning() const;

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
    // The hover timer's work: over the hovered bookmark tab its title shows beside the pointer,
    // anywhere else the hover ends.
    void OnHoverTimer();
    void ShowPageIndexToolTip(const QString& title);
    QLabel* GetPageIndexToolTip() const;

    // ---- The object panel's pop-ups and dialogs (not owned; without one they do nothing)
    void SetObjectPanelConnector(IObjectPanelConnector* connector);
    void ObjectReposition();
    void OnRatingDialog();
    void OnCheckPopupDialog();

    // ---- Zoom and fit
    // The next zoom ratio in direction 4 (in) or 5 (out); any other direction keeps it.
    static float GetZoomStep(int direction, float ratio);
    void OnZoomNormal();
    void OnFitToWindow();
    void OnFitToWidth();
    void OnZoomTo();
    // 0 free zoom, 2 fit to window, 3 fit to the window's width.
    int GetFitMode() const;
    // The tick of a zoom command ("Normal", "Fit to window", "Fit to window width") and of
    // "View Side by Side"; the enable states come through message 1232.
    bool IsZoomCommandTicked(int command) const;
    // Side by side: whether it is enabled, and in checked whether ticked.
    bool UpdateSideBySideCommandUI(bool* checked);
    // The zoom box (not owned); without one "Zoom to..." is disabled.
    void SetZoomToBox(IZoomToBox* box);
    // A wheel over the canvas: Ctrl zooms in steps of 120, else the vertical bar pages. Whether
    // it was taken.
    bool OnMouseWheel(QWheelEvent* event);

    // ---- Scroll bars
    void OnVScroll(int code, int trackPosition = 0);
    void OnHScroll(int code, int trackPosition = 0);
    QScrollBar* GetVerticalScrollBar() const;
    QScrollBar* GetHorizontalScrollBar() const;
    QWidget* GetScrollCorner() const;

    // ---- Editing keys, object clipboard and the text box's menu
    // A key pressed on the canvas: whether the editor took it.
    bool TranslateEditKeys(QKeyEvent* event);
    // Whether the editor takes the key (it then accepts its shortcut override).
    bool IsEditKey(QKeyEvent* event);
    void OnNoteEditCopyObject();
    void OnNoteEditCutObject();
    void OnNoteEditDeleteObject();
    intptr_t OnNoteEditPasteObject();
    void OnNoteEditSelectAllObject();
    // The clipboard object of one command (the factory's, else the editor's own), and whether
    // the computer is online (the shell's check unless replaced).
    std::unique_ptr<CNoteObjectClipboard> MakeObjectClipboard();
    void SetObjectClipboardFactory(std::function<std::unique_ptr<CNoteObjectClipboard>()> factory);
    void SetOnlineCheck(std::function<bool()> online);
    // Inserts the clipboard's HTML pictures, in a cascade at the client rectangle.
    void ClipboardInsertMultiBmp(CNoteObjectClipboard& clipboard, const QRect& screenRect);
    bool hasCopyObject();
    bool hasCutObject();
    bool hasDeleteObject();
    bool hasPasteObject();
    // 0 no text box is current, 1 one not editable, 2 one being edited.
    int GetTextObjectState();
    Orvi::OrviControlTextBox* GetCurrentTextBox();
    void BuildTextContextMenu();
    void FreeTextContextMenuItems();
    void EnableTextObjectEditableMenuItem();
    void SetObjectControlTextSelection(int start, int end);
    // The text menu's choice.
    void OnTextMenuSelected(int itemId);
    // Removes the recorded selection from the box's text (the clipboard gets it first when
    // copy is set); the caret moves back for a backward selection.
    void RemoveSelectedText(Orvi::OrviControlTextBox* box, bool copy);
    // Pastes the text into the box at its caret unless the box would pass its limit (then the
    // notice); whether it was pasted.
    bool PasteTextIntoBox(Orvi::OrviControlTextBox* box, const QString& text);
    // Whether a single selected voice tag may be deleted (asks the user).
    bool ConfirmVoiceTagDelete();
    void SetConfirm(IEditorConfirm* confirm);

    // ---- Hand-over of the selection to another note's tab
    static constexpr int kHandOverMs = 2000;
    // A move of the pressed canvas at the screen point: over another note's tab the hand-over
    // is armed (its timer restarted), anywhere else it is disarmed.
    void TrackObjectDragToTab(const QPoint& globalPoint);
    void CancelObjectHandOver();
    bool IsHandOverArmed() const;
    // The hand-over timer's work: the selection is copied, the other note activated and pasted
    // into. Only while the canvas, the tab bar and the other note's window still exist.
    void OnHandOverTimer();

signals:
    // The scroll bars were laid out; the navigation bar follows the horizontal one.
    void ScrollBarsLaidOut(bool horizontalShown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The pointer gone from the view ends a bookmark hover: its title goes with it.
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // The save-as dialog: the chosen full path, or "" when cancelled.
    virtual QString AskSaveAsPath(const QString& folder, const QString& name);

private:
    // The page option, print and send messages and commands; false for others.
    bool OnOptionMessage(int message, intptr_t wParam, intptr_t* result);
    // Runs the command, or with stateOnly only answers whether it is enabled.
    bool OnOptionCommand(int command, bool stateOnly = false);
    intptr_t OnFrameCommand(int command);
    intptr_t OnFrameCommandState(int command);
    intptr_t OnSetCanvasMode(int editMode);
    // Zooms to the ratio around the canvas centre and tells the main frame; false for a ratio
    // that is not finite or not above 0.
    bool ZoomAroundCentre(float ratio);
    bool ZoomStepAroundCentre(int direction);
    // The window fit's ratio; 0 when the canvas or the client has no size.
    float FitToWindowRatio(int clientWidth, int clientHeight);
    float FitToWidthRatio(int clientWidth);
    void ApplyFitOnResize();
    bool UpdateZoomCommandUI(int command);
    void CreateScrollBars();
    void CreatePageIndexToolTip();
    void ScrollTo(Qt::Orientation orientation, int code, int trackPosition);
    void WatchCanvas();
    void OnSavedToast();
    void SaveCoverAndFolderTime(const QString& fullPath);
    bool ReplaceCurrentPageThumbnail();
    void NotifyThumbnailChanged(int flag, int index);
    void RestartThumbnailTimer();
    // Adds the page at the position with the template the note, its cover and the add-page
    // mode choose: 1 added, 0 refused (a missing blank template), -1 the user cancelled.
    int AddPageOfChosenTemplate(int position);
    void OnThumbnailTimer();
    int PasteFromOtherNote(const CNotePageInfo& payload, int position);
    int PasteWithinNote(const CNotePageInfo& payload, int position);
    // Deletes the note file and its rows and closes the window.
    void DeleteWholeNote();
    bool AskPageQuestion(const QString& text);
    // The view's client rectangle on the screen, where new objects are placed.
    Orvi::Rect InsertPlacementRect() const;
    void FinishMultiInsert();
    // A closing view's running insertion: stopped and joined, its dialog ended.
    void StopMultiInsertForClose();
    // The dialog an insertion waits in: the one set, else one made for it.
    IInsertProgressDialog* MakeInsertDialog(NoteEditViewInsertState& state);
    // Inserts the pictures (one name each) behind the insertion's dialog through the worker;
    // the lists stay the caller's and are no longer read when this returns.
    void InsertBitmapsBehindDialog(const Orvi::List* bitmaps, const Orvi::List* names, int count,
                                   Orvi::Rect rect);

    std::unique_ptr<NoteEditViewImpl> m_impl;
};
