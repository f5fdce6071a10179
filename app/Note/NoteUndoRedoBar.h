#pragma once

// The row of three picture buttons at the bottom of the tool dialog: Undo, Redo and Insert. Undo
// and redo act on the active note and are enabled only while it can be undone or redone (never
// during a stroke replay). Insert runs a menu of object kinds; each entry runs its chooser and
// hands the result, by value, to the active note's editor view, which is looked up again after
// the menu and after every chooser, so that a note closed meanwhile gets nothing.

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class CSelectButton;
class QMenu;
class QTemporaryDir;

// The bar's plain dialogs: the menu, the file dialogs, the boxes and the network state. The
// program's are Qt's (CNoteInsertDialogs); tests answer them.
class INoteInsertDialogs {
public:
    virtual ~INoteInsertDialogs() = default;
    // Runs the menu with its top-right corner at the screen point; the chosen command id, or 0.
    virtual int RunMenu(QMenu& menu, const QPoint& topRight) = 0;
    // An open-file dialog for existing files of the filter ("Images (*.jpg *.png *.bmp)"), many
    // or one; false when cancelled, else the chosen paths in order.
    virtual bool ChooseFiles(QWidget* parent, const QString& filter, bool many,
                             QStringList* paths) = 0;
    // A modal box with the application's name as title: the text of the string id; warning
    // marks the invalid-path box's warning icon.
    virtual void ShowBox(QWidget* parent, int textId, bool warning) = 0;
    virtual bool IsOnline() = 0;
};

// The insertion choosers that other windows of the program provide: webcam picture and
// recording, the map and its capture preview, the web-video list, the clip-art and shape chooser.
// Results are the dialogs' (1 or IDOK done, -1 no capture device, anything else cancelled).
class INoteInsertChoosers {
public:
    virtual ~INoteInsertChoosers() = default;
    // Whether these choosers serve the Insert command; the entries of those they do not serve
    // stay disabled.
    virtual bool Offers(int command) const {
        (void)command;
        return true;
    }
    // Writes the picture taken to path.
    virtual int TakePicture(QWidget* parent, const QString& path) = 0;
    // The recording's path where the recorder wrote it.
    virtual int RecordVideo(QWidget* parent, QString* recording) = 0;
    // Empties the map's capture folder.
    virtual void ClearMapCaptureFolder() = 0;
    // The map dialog (reopen: run again after a cancelled preview); on IDOK the captured
    // picture's path and the map's two strings (geo data, address).
    virtual int RunMap(QWidget* parent, bool reopen, QString* picture, QString* geo,
                       QString* address) = 0;
    virtual int RunMapPreview(QWidget* parent, const QString& picture) = 0;
    virtual int RunWebVideoList(QWidget* parent, QString* videoId, QString* thumbnail) = 0;
    // The chosen item's path and id, and the chooser's tab (0 clip art, else shapes).
    virtual int RunClipArt(QWidget* parent, QString* path, int* itemId, int* tab) = 0;
};

// The program's plain dialogs: QMenu, QFileDialog, the program's one-button box, and the network
// state as QNetworkInformation reports it (no backend counts as offline).
class CNoteInsertDialogs : public INoteInsertDialogs {
public:
    int RunMenu(QMenu& menu, const QPoint& topRight) override;
    bool ChooseFiles(QWidget* parent, const QString& filter, bool many,
                     QStringList* paths) override;
    void ShowBox(QWidget* parent, int textId, bool warning) override;
    bool IsOnline() override;
};

class CNoteUndoRedoBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 430;
    static constexpr int kUndoId = 1205;
    static constexpr int kRedoId = 1210;
    static constexpr int kInsertId = 1208;
    // The Insert menu's commands.
    enum InsertCommand : int {
        ID_INSERT_IMAGE = 32917,
        ID_INSERT_TAKE_PICTURE = 3421,
        ID_INSERT_VIDEO = 32918,
        ID_INSERT_RECORD_VIDEO = 3422,
        ID_INSERT_WEB_VIDEO = 32983,
        ID_INSERT_CLIP_ART = 32919,
        ID_INSERT_MAP = 3423,
    };
    static constexpr int kUndoCommand = 33001;
    static constexpr int kRedoCommand = 33002;
    // Messages to the active note window and to its editor view.
    enum Message : int {
        UM_ACTIVATE_EDITOR_PANE = 1140,
        UM_INSERT_IMAGES = 1207,
        UM_INSERT_VIDEO = 1208,
        UM_INSERT_CLIP_ART = 1209,
        UM_INSERT_SHAPE = 1210,
        UM_PAGE_CAPTURE = 1236,
        UM_INSERT_WEB_VIDEO = 1245,
        UM_CLOSE_OBJECT_PANEL = 1294,
        UM_INSERT_MAP = 1339,
        UM_STOP_RECORDING = 1386,
        UM_STOP_REPLAY = 1388,
    };
    // String ids of the boxes.
    enum Text : int {
        kNoNetworkText = 105,
        kInvalidPathText = 2353,
        kNoYouTubeText = 59504,
        kNoCaptureDeviceText = 59576,
    };

    // Null dialogs use the program's; null choosers disable the entries they would serve.
    explicit CNoteUndoRedoBar(QWidget* parent = nullptr,
                              std::shared_ptr<INoteInsertDialogs> dialogs = nullptr,
                              std::shared_ptr<INoteInsertChoosers> choosers = nullptr);
    ~CNoteUndoRedoBar() override;

    // Undo and redo enabled exactly while the active note can be undone or redone and no
    // replay runs; nothing without an open note.
    void UpdateUndoRedoButtons();
    // The state of the main toolbar's undo (33001) or redo (33002) command with an open note:
    // 1 enable, 0 disable when its button's state differs from what the note allows; -1 leaves
    // the command as it is (no open note, the same state, another command).
    int CommandState(int command) const;
    void OnUndo();
    void OnRedo();
    // The Insert button: the menu, then the chosen entry.
    void OnInsert();
    // One entry of the menu, as if chosen.
    void RunInsertCommand(int command);
    // The menu as it is shown: its entries with their command ids (the action's data).
    std::unique_ptr<QMenu> BuildInsertMenu();

    CSelectButton* GetButton(int id) const;
    // Where pictures taken are written: a private folder (mode 0700) made on first use.
    QString PictureFolder();
    // The folder that recordings are moved into (default the user's video folder) and the clock
    // that names them.
    void SetVideoFolder(const QString& folder) { m_videoFolder = folder; }
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Moves the recording into the video folder under its time-stamped name, never replacing a
    // file ("_1", "_2", ... on a clash); the new path, or the recording's own when it could not
    // be moved.
    QString MoveRecording(const QString& recording);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UndoOrRedo(bool undo);
    void InsertImageFiles();
    void TakePicture();
    void InsertVideoFile();
    void RecordVideo();
    void InsertMap();
    void InsertWebVideo();
    void InsertClipArt();
    // Sends to the active note's editor view, looked up now; false when there is none.
    bool SendToActiveView(int message, intptr_t lParam, const QVariant& payload);

    CSelectButton* m_undo = nullptr;
    CSelectButton* m_redo = nullptr;
    CSelectButton* m_insert = nullptr;
    std::shared_ptr<INoteInsertDialogs> m_dialogs;
    std::shared_ptr<INoteInsertChoosers> m_choosers;
    std::unique_ptr<QTemporaryDir> m_pictureFolder;
    QString m_videoFolder;
    std::function<QDateTime()> m_clock;
};
