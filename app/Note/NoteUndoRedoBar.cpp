/*
 * Turns clicks on three picture buttons into undo and redo on the active note, or into messages
 * that insert files, captures, maps, web videos and clip art. An insertion runs in steps: the menu
 * yields a command id, RunInsertCommand picks the handler, the handler gets paths or strings from
 * a dialog, and SendToActiveView passes them on. No note or view pointer is kept across a dialog,
 * since the note can close while one is open. The constructor guarantees a dialogs object, but the
 * choosers may be null, so handlers that use them rely on the check in RunInsertCommand.
 */
#include "Note/NoteUndoRedoBar.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QNetworkInformation>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QVariant>

#include "Common/FileDialogFolder.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/SelectButton.h"
#include "Note/NoteActiveNote.h"
#include "Note/NoteEditView.h"
#include "NoteHelper/NoteHelper.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kUndoBarLogPrefix = "[APP] ";
// Opaque, and the same shade as the tooltip background in the constructor's style sheet.
constexpr QRgb kUndoBarBack = 0xFFFAFAFA;
constexpr int kImagesText = 2232;
constexpr int kVideosText = 2248;
constexpr int kApplicationNameText = 57344;
constexpr int kOkText = 59441;
// The capture preview's result that ends the map insertion.
constexpr int kPreviewEnd = 8;
// Clashing recordings of one second get "_1" up to this counter.
constexpr int kMaxNameCounter = 999;

// One button's data. The four image ids are in the order SetImages takes them, with pressed ahead
// of hover; x is the left edge within the bar.
struct UndoBarButtonRow {
    int id;
    unsigned normal, pressed, hover, disabled;
    int x;
    int tipId;
};
// The constructor takes its button pointers from these rows, so each of the three ids must stay
// present. The lefts 0, 56 and 112 with a width of 56 fill the bar's 168 pixels.
constexpr UndoBarButtonRow kUndoBarButtons[] = {
    {CNoteUndoRedoBar::kUndoId, 3654, 3656, 3655, 3739, 0, 2218},
    {CNoteUndoRedoBar::kRedoId, 3651, 3653, 3652, 3738, 56, 2171},
    {CNoteUndoRedoBar::kInsertId, 3636, 3650, 3649, 3636, 112, 59511},
};

// Compares what follows the last dot, ignoring case: "clip.MP4" gives "MP4" and matches. A dot in
// a folder name does no harm, because "a.mp4/clip" gives "mp4/clip", which matches nothing.
bool HasVideoExtension(const QString& path) {
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    const QString extension = path.mid(dot + 1);
    for (const char* known : {"wmv", "avi", "mp4"}) {
        if (extension.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

}  // namespace

// ---- The program's dialogs

int CNoteInsertDialogs::RunMenu(QMenu& menu, const QPoint& topRight) {
    // QMenu::exec takes the top-left corner, so the menu's expected width is subtracted: a right
    // edge at 500 and a width of 120 put the left edge at 380.
    const QPoint at(topRight.x() - menu.sizeHint().width(), topRight.y());
    QAction* chosen = menu.exec(at);
    // Dismissing the menu gives a null action and so 0, which OnInsert treats as no choice.
    return chosen != nullptr ? chosen->data().toInt() : 0;
}

bool CNoteInsertDialogs::ChooseFiles(QWidget* parent, const QString& filter, bool many,
                                     QStringList* paths) {
    paths->clear();
    // Pictures and videos share this one key, so a folder remembered for one kind is also passed
    // on for the other.
    const QString kind = QStringLiteral("Insert");
    if (many) {
        *paths =
            QFileDialog::getOpenFileNames(parent, QString(), FileDialogStartFolder(kind), filter);
        if (paths->isEmpty()) return false;
        // The first path stands for the whole selection when the folder is remembered.
        RememberFileDialogFolder(kind, paths->front());
        return true;
    }
    const QString path =
        QFileDialog::getOpenFileName(parent, QString(), FileDialogStartFolder(kind), filter);
    if (path.isEmpty()) return false;
    RememberFileDialogFolder(kind, path);
    *paths << path;
    return true;
}

void CNoteInsertDialogs::ShowBox(QWidget* parent, int textId, bool warning) {
    COneButtonDialog box(parent);
    box.SetTitle(KavelString(kApplicationNameText));
    box.SetMessage(KavelString(textId));
    box.m_strButtonText = KavelString(kOkText);
    box.m_nIconStyle = warning ? 1 : 0;
    box.Prepare();
    box.DoModal();
}

bool CNoteInsertDialogs::IsOnline() {
    // The backend is loaded only when no instance exists yet; later calls find the instance and
    // skip the load.
    if (QNetworkInformation::instance() == nullptr && !QNetworkInformation::loadDefaultBackend())
        return false;
    const QNetworkInformation* info = QNetworkInformation::instance();
    // Only full reachability counts. Unknown, local-only and site-only states are reported as
    // offline, so the map and web-video commands show their box instead of opening.
    return info != nullptr && info->reachability() == QNetworkInformation::Reachability::Online;
}

// ---- The bar

CNoteUndoRedoBar::CNoteUndoRedoBar(QWidget* parent, std::shared_ptr<INoteInsertDialogs> dialogs,
                                   std::shared_ptr<INoteInsertChoosers> choosers)
    : QWidget(parent),
      m_dialogs(dialogs ? std::move(dialogs) : std::make_shared<CNoteInsertDialogs>()),
      m_choosers(std::move(choosers)),
      m_clock([] { return QDateTime::currentDateTime(); }) {
    setObjectName(QStringLiteral("UndoRedoBar"));
    setStyleSheet(QStringLiteral("QToolTip { background-color: #FAFAFA; color: black; }"));
    resize(168, 27);
    for (const UndoBarButtonRow& row : kUndoBarButtons) {
        // The bar is the parent, so Qt deletes the buttons with it and the member pointers need no
        // cleanup.
        auto* button = new CSelectButton(this);
        button->m_clrBack = kUndoBarBack;
        button->SetImages(row.normal, row.pressed, row.hover, row.disabled, 0);
        button->Create(QString(), 0, QRect(row.x, 0, 56, 27), this, row.id, 0);
        button->setToolTip(KavelString(row.tipId));
        // Without a focus policy of their own the buttons leave the keyboard focus where it was
        // when they are clicked.
        button->setFocusPolicy(Qt::NoFocus);
        if (row.id == kUndoId) m_undo = button;
        if (row.id == kRedoId) m_redo = button;
        if (row.id == kInsertId) m_insert = button;
    }
    // Both start disabled because no note has been asked yet; UpdateUndoRedoButtons sets their
    // real state.
    m_undo->setEnabled(false);
    m_redo->setEnabled(false);
    connect(m_undo, &CPictureButton::commandIssued, this, [this](int) { OnUndo(); });
    connect(m_redo, &CPictureButton::commandIssued, this, [this](int) { OnRedo(); });
    connect(m_insert, &CPictureButton::commandIssued, this, [this](int) { OnInsert(); });
}

// Defined here, where QTemporaryDir is a complete type. The header only declares that class, and
// the unique_ptr member needs the full type to delete it.
CNoteUndoRedoBar::~CNoteUndoRedoBar() = default;

CSelectButton* CNoteUndoRedoBar::GetButton(int id) const {
    switch (id) {
        case kUndoId:
            return m_undo;
        case kRedoId:
            return m_redo;
        case kInsertId:
            return m_insert;
        default:
            return nullptr;
    }
}

void CNoteUndoRedoBar::paintEvent(QPaintEvent*) {
    // The three buttons cover the bar.
}

void CNoteUndoRedoBar::UpdateUndoRedoButtons() {
    ControlCore::NoteHelper* note = CNoteActiveNote::GetActiveNoteHelper();
    if (note == nullptr) return;
    // A replay overrides what the note reports, so both buttons go off even when there are steps
    // to undo.
    if (note->getReplayState() != 0) {
        m_undo->setEnabled(false);
        m_redo->setEnabled(false);
        return;
    }
    m_undo->setEnabled(note->isUndoable());
    m_redo->setEnabled(note->isRedoable());
}

// Compares the button with the note without changing either. A disabled undo button on a note that
// can be undone gives 1; an enabled one on a note that cannot gives 0.
int CNoteUndoRedoBar::CommandState(int command) const {
    if (command != kUndoCommand && command != kRedoCommand) return -1;
    ControlCore::NoteHelper* note = CNoteActiveNote::GetActiveNoteHelper();
    if (note == nullptr) return -1;
    const bool undo = command == kUndoCommand;
    const bool allowed = undo ? note->isUndoable() : note->isRedoable();
    const bool shown = (undo ? m_undo : m_redo)->isEnabled();
    if (shown == allowed) return -1;
    return allowed ? 1 : 0;
}

void CNoteUndoRedoBar::OnUndo() {
    ORVI_LOG(1, kUndoBarLogPrefix, "CNoteEditView::OnNoteEditUndo()");
    UndoOrRedo(true);
}

void CNoteUndoRedoBar::OnRedo() {
    ORVI_LOG(1, kUndoBarLogPrefix, "CNoteEditView::OnNoteEditRedo()");
    UndoOrRedo(false);
}

void CNoteUndoRedoBar::UndoOrRedo(bool undo) {
    QWidget* child = CNoteActiveNote::GetActiveChildFrame();
    if (child == nullptr) return;
    // The object panel is closed and a recording stopped before the note's content changes, so the
    // order of these sends and the undo matters.
    SendKavelMessage(child, UM_CLOSE_OBJECT_PANEL, 0, 0, {}, 0);
    SendKavelMessage(child, UM_STOP_RECORDING, 0, 0, {}, 0);
    // The sends may have closed the note: it is looked up again.
    ControlCore::NoteHelper* note = CNoteActiveNote::GetActiveNoteHelper();
    if (note == nullptr) return;
    // The note is asked again here, because the button's state may be older than the note's and
    // the sends above may have changed what can be undone.
    if (undo && note->isUndoable()) note->undo();
    if (!undo && note->isRedoable()) note->redo();
    // The window is looked up afresh for the same reason as the note. The message goes out even
    // when there was nothing to undo or redo.
    if (QWidget* now = CNoteActiveNote::GetActiveChildFrame())
        SendKavelMessage(now, UM_PAGE_CAPTURE, 0, 0, {}, 0);
}

// ---- Insert

std::unique_ptr<QMenu> CNoteUndoRedoBar::BuildInsertMenu() {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("NoteViewInsert"));
    // Stores the command id as the action's data, which is how RunMenu and OnInsert recognise an
    // entry. Entries that need a chooser are enabled only when one is present and offers the
    // command.
    const auto add = [this](QMenu* to, const QString& text, int command, bool needsChooser) {
        QAction* action = to->addAction(text);
        action->setData(command);
        action->setEnabled(!needsChooser || (m_choosers != nullptr && m_choosers->Offers(command)));
    };
    QMenu* image = menu->addMenu(tr("Image"));
    add(image, tr("Image"), ID_INSERT_IMAGE, false);
    add(image, tr("Take picture"), ID_INSERT_TAKE_PICTURE, true);
    QMenu* video = menu->addMenu(tr("Video"));
    add(video, tr("Video"), ID_INSERT_VIDEO, false);
    add(video, tr("Record video"), ID_INSERT_RECORD_VIDEO, true);
    // The replacement raises any lower-case t that a translation may contain; the source text
    // "YouTube" has none and stays as it is.
    add(video, tr("YouTube").replace(QLatin1Char('t'), QLatin1Char('T')), ID_INSERT_WEB_VIDEO,
        true);
    add(menu.get(), tr("Illustration"), ID_INSERT_CLIP_ART, true);
    add(menu.get(), tr("Map"), ID_INSERT_MAP, true);
    return menu;
}

void CNoteUndoRedoBar::OnInsert() {
    if (QWidget* child = CNoteActiveNote::GetActiveChildFrame()) {
        SendKavelMessage(child, UM_CLOSE_OBJECT_PANEL, 0, 0, {}, 0);
        SendKavelMessage(child, UM_STOP_REPLAY, 0, 0, {}, 0);
        SendKavelMessage(child, UM_ACTIVATE_EDITOR_PANE, 0, 0, {}, 0);
    }
    std::unique_ptr<QMenu> menu = BuildInsertMenu();
    // The point is the bar's bottom-right corner on the screen, so the menu opens below the bar
    // with the right edges aligned.
    const int command = m_dialogs->RunMenu(*menu, mapToGlobal(QPoint(width(), height())));
    // An entry the menu disabled is not run, whoever answered for the menu.
    for (QAction* action : menu->findChildren<QAction*>()) {
        // The search also covers the submenus' actions. Actions without data read as 0, hence the
        // explicit test that keeps a dismissed menu from matching one of them.
        if (action->data().toInt() == command && command != 0 && action->isEnabled()) {
            // The menu is destroyed before a chooser opens. This also ends the life of the action,
            // so only the copied command id is used afterwards and the loop is left at once.
            menu.reset();
            RunInsertCommand(command);
            return;
        }
    }
}

void CNoteUndoRedoBar::RunInsertCommand(int command) {
    // Files from disk need only the plain dialogs. Any other id, including an unknown one, counts
    // as needing a chooser.
    const bool needsChooser = command != ID_INSERT_IMAGE && command != ID_INSERT_VIDEO;
    // Repeats the menu's test because this method can be called directly. The chooser handlers
    // below use m_choosers without a null check and depend on it.
    if (needsChooser && (m_choosers == nullptr || !m_choosers->Offers(command))) return;
    switch (command) {
        case ID_INSERT_IMAGE:
            InsertImageFiles();
            break;
        case ID_INSERT_TAKE_PICTURE:
            TakePicture();
            break;
        case ID_INSERT_VIDEO:
            InsertVideoFile();
            break;
        case ID_INSERT_RECORD_VIDEO:
            RecordVideo();
            break;
        case ID_INSERT_WEB_VIDEO:
            InsertWebVideo();
            break;
        case ID_INSERT_CLIP_ART:
            InsertClipArt();
            break;
        case ID_INSERT_MAP:
            InsertMap();
            break;
        default:
            break;
    }
}

// The insert handlers ignore the result: if the view went away while a dialog was open, the
// insertion is dropped without a message.
bool CNoteUndoRedoBar::SendToActiveView(int message, intptr_t lParam, const QVariant& payload) {
    CNoteEditView* view = CNoteActiveNote::GetActiveView();
    if (view == nullptr) return false;
    SendKavelMessage(view, message, 0, lParam, payload, 0);
    return true;
}

void CNoteUndoRedoBar::InsertImageFiles() {
    const QString filter = KavelString(kImagesText) + QStringLiteral(" (*.jpg *.png *.bmp)");
    for (;;) {
        QStringList paths;
        if (!m_dialogs->ChooseFiles(window(), filter, true, &paths)) return;
        // One empty path rejects the whole selection, so the view never gets a partly usable list.
        if (paths.contains(QString())) {
            // An empty path: the box, then the dialog again.
            m_dialogs->ShowBox(window(), kInvalidPathText, true);
            continue;
        }
        if (!paths.isEmpty()) SendToActiveView(UM_INSERT_IMAGES, 0, QVariant(paths));
        return;
    }
}

void CNoteUndoRedoBar::InsertVideoFile() {
    const QString filter = KavelString(kVideosText) + QStringLiteral(" (*.wmv *.avi *.mp4)");
    for (;;) {
        QStringList paths;
        if (!m_dialogs->ChooseFiles(window(), filter, false, &paths)) return;
        // value(0) yields an empty string for an empty list, so that case also ends in the
        // invalid-path box and a new dialog.
        const QString path = paths.value(0);
        if (path.isEmpty()) {
            m_dialogs->ShowBox(window(), kInvalidPathText, true);
            continue;
        }
        // The dialog's filter is checked again by extension. A file of another kind ends the
        // command with nothing sent and no box.
        if (HasVideoExtension(path)) SendToActiveView(UM_INSERT_VIDEO, 0, QVariant(path));
        return;
    }
}

// The member owns the folder, so every picture of this bar shares it, and QTemporaryDir removes it
// with its contents when the bar is destroyed. A failed attempt is not stored, so the next call
// tries again.
QString CNoteUndoRedoBar::PictureFolder() {
    if (!m_pictureFolder) {
        // QTemporaryDir makes the folder with mode 0700 under a fresh name.
        auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                      QStringLiteral("/kavel-pictures-XXXXXX"));
        if (!folder->isValid()) {
            ORVI_LOG(0, kUndoBarLogPrefix, "CNoteUndoRedoBar: no picture folder: %s",
                     folder->errorString().toUtf8().constData());
            return QString();
        }
        m_pictureFolder = std::move(folder);
    }
    return m_pictureFolder->path();
}

void CNoteUndoRedoBar::TakePicture() {
    const QString folder = PictureFolder();
    if (folder.isEmpty()) return;
    // A fresh name in the private folder: no one else's file is written over.
    QTemporaryFile file(folder + QStringLiteral("/Picture_XXXXXX.bmp"));
    // Otherwise the file object would delete the picture when this method returns.
    file.setAutoRemove(false);
    // Opening creates the file and so reserves the name; it is then closed, since the chooser
    // writes to it by path.
    if (!file.open()) return;
    const QString path = file.fileName();
    file.close();
    const int result = m_choosers->TakePicture(window(), path);
    if (result == 1) {
        SendToActiveView(UM_INSERT_IMAGES, 0, QVariant(QStringList{path}));
        return;
    }
    // Any result but 1 leaves only the reserved file, which is removed. Only a missing device is
    // reported; a cancel stays silent.
    QFile::remove(path);
    if (result == -1) m_dialogs->ShowBox(window(), kNoCaptureDeviceText, false);
}

QString CNoteUndoRedoBar::MoveRecording(const QString& recording) {
    QString folder = m_videoFolder;
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        ORVI_LOG(0, kUndoBarLogPrefix,
                 "CNoteUndoRedoBar: no video folder; the recording stays at %s",
                 recording.toUtf8().constData());
        return recording;
    }
    const QString stamp = m_clock().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QByteArray from = QFile::encodeName(recording);
    // Tries the bare stamp, then stamp_1 to stamp_999, so at most 1000 names before giving up.
    for (int counter = 0; counter <= kMaxNameCounter; ++counter) {
        const QString name =
            counter == 0 ? stamp : stamp + QLatin1Char('_') + QString::number(counter);
        const QString target = folder + QLatin1Char('/') + name + QStringLiteral(".avi");
        const QByteArray to = QFile::encodeName(target);
        // The kernel checks for an existing target and renames in one step, so no other program
        // can create the name in between, as it could after a separate existence test.
        if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return target;
        // Only a taken name is worth another try. Other errors, such as a target on a different
        // file system, would recur for each name, so the recording stays where it is.
        if (errno == EEXIST) continue;
        ORVI_LOG(0, kUndoBarLogPrefix, "CNoteUndoRedoBar: the recording %s was not moved to %s: %s",
                 from.constData(), to.constData(), strerror(errno));
        return recording;
    }
    ORVI_LOG(0, kUndoBarLogPrefix,
             "CNoteUndoRedoBar: every name of %s is taken; the recording stays at %s",
             stamp.toUtf8().constData(), from.constData());
    return recording;
}

void CNoteUndoRedoBar::RecordVideo() {
    QString recording;
    const int result = m_choosers->RecordVideo(window(), &recording);
    if (result == -1) {
        m_dialogs->ShowBox(window(), kNoCaptureDeviceText, false);
        return;
    }
    if (result != 1 || recording.isEmpty()) return;
    // If the move fails this is the recorder's own path, so the video is still inserted.
    const QString path = MoveRecording(recording);
    SendToActiveView(UM_INSERT_VIDEO, 0, QVariant(path));
}

void CNoteUndoRedoBar::InsertMap() {
    if (!m_dialogs->IsOnline()) {
        m_dialogs->ShowBox(window(), kNoNetworkText, false);
        return;
    }
    // Cleared once before the loop and not between rounds, so reopening the map after a preview
    // does not empty the folder again.
    m_choosers->ClearMapCaptureFolder();
    bool reopen = false;
    for (;;) {
        QString picture, geo, address;
        if (m_choosers->RunMap(window(), reopen, &picture, &geo, &address) != IDOK) return;
        const int preview = m_choosers->RunMapPreview(window(), picture);
        if (preview == IDOK) {
            if (picture.isEmpty()) {
                m_dialogs->ShowBox(window(), kInvalidPathText, true);
                return;
            }
            SendToActiveView(UM_INSERT_MAP, 0, QVariant(QStringList{picture, geo, address}));
            return;
        }
        // The preview has three outcomes: IDOK inserts, kPreviewEnd gives up, and anything else
        // goes round again with reopen set, back to the map.
        if (preview == kPreviewEnd) return;
        reopen = true;
    }
}

void CNoteUndoRedoBar::InsertWebVideo() {
    if (!m_dialogs->IsOnline()) {
        m_dialogs->ShowBox(window(), kNoYouTubeText, false);
        return;
    }
    QString videoId, thumbnail;
    if (m_choosers->RunWebVideoList(window(), &videoId, &thumbnail) != IDOK) return;
    // Only the video id is required; an empty thumbnail is passed on as it is.
    if (videoId.isEmpty()) return;
    SendToActiveView(UM_INSERT_WEB_VIDEO, 0, QVariant(QStringList{videoId, thumbnail}));
}

void CNoteUndoRedoBar::InsertClipArt() {
    // Tested first so that the chooser does not open with nowhere to insert. SendToActiveView
    // looks the view up again afterwards.
    if (CNoteActiveNote::GetActiveView() == nullptr) return;
    QString path;
    int itemId = 0;
    int tab = 0;
    if (m_choosers->RunClipArt(window(), &path, &itemId, &tab) != IDOK) return;
    // The tab decides the message, 0 for clip art and any other for a shape; the item id travels
    // as the number and the path as the payload.
    SendToActiveView(tab == 0 ? UM_INSERT_CLIP_ART : UM_INSERT_SHAPE, itemId, QVariant(path));
}
