// Saving the open note in place and under a new folder and name.

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <filesystem>
#include <string>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "LibraryContext/LibraryContext.h"
#include "Note/NoteEditDocument.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewImpl.h"
#include "NoteHelper/NoteHelper.h"
#include "RowRefresh/RowRefresh.h"
#include "orvi/Log.h"

namespace {

// Writes the open note to its file, or moves the editor over to a new path and writes it there.
// OnSaveAsDialog asks for the path and chooses between OnSaveNote, for the note's own path, and
// OnSaveNoteAs for another. Both saves close the object panel and stop recording first, put the
// written paths on the watcher's ignore list, and refresh the cover when the save has raised the
// cover flag. OnSaveNoteAs changes the document's and the note's paths before writing, so a failed
// write has to undo each of those changes.
constexpr const char* kLogPrefix = "[APP] ";
constexpr int kSaveProgress = 1131;
constexpr int kLibraryFilesChanged = 1358;
constexpr int kCoverTransparent = 4;
constexpr int kNoticeSaveFailed = 1;
constexpr int kNoticeNameOpen = 59682;
const QString kNoteExtension = QStringLiteral(".kvx");

std::string Utf8(const QString& text) {
    return text.toStdString();
}

std::string DataRoot() {
    return LibraryContext::current().paths().dataRoot;
}

// The error code keeps a path that can't be read from throwing; it simply counts as no file.
bool FileExists(const QString& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(Utf8(path), ec);
}

QString SaveFailedText() {
    return QCoreApplication::translate("Kavel", "The note could not be saved.");
}

// Sends a path to the library bar; the text lives for the send.
void TellLibrary(int change, QString path) {
    SendToLibraryBar(kLibraryFilesChanged, change, reinterpret_cast<intptr_t>(&path));
}

// Covers one whole save. Whichever return is taken, the destructor restores the cursor and empties
// the watcher's ignore list, so ignored paths don't outlast the save. It can't be copied, since a
// second destructor would restore the cursor once too often.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() {
        QApplication::restoreOverrideCursor();
        ClearWatcherIgnoreList();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// Removes one note extension in any case: "Plan.KVX" gives "Plan", "a.kvx.kvx" gives "a.kvx", and
// "Plan.txt" stays whole.
QString CNoteEditView::SaveAsNameOf(const QString& fileName) {
    if (fileName.size() >= 4 && fileName.right(4).compare(kNoteExtension, Qt::CaseInsensitive) == 0)
        return fileName.left(fileName.lastIndexOf(QLatin1Char('.')));
    return fileName;
}

bool CNoteEditView::IsInFolder(const QString& path, const QString& folder) {
    // Trailing slashes are dropped before the comparison, so "/data/" and "/data" name the same
    // folder. A lone "/" is kept, as it would otherwise become empty.
    QString root = folder;
    while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
    return FileInfo::isBelowFolder(Utf8(path), Utf8(root));
}

void CNoteEditView::SaveCoverAndFolderTime(const QString& fullPath) {
    const std::string path = Utf8(fullPath);
    std::string folder;
    // A note directly in the data folder refreshes no folder time.
    if (FileInfo::getFolderPath(path, folder) && !folder.empty() && folder != DataRoot())
        RowRefresh::updateModifiedTime(folder);
    std::string coverPath;
    // Only this kind of cover needs a picture made from the note; for the others the work ends
    // here, after the folder time.
    if (FileInfo::getCoverImage(coverPath, path) != kCoverTransparent) return;
    const std::string folderOut = LibraryContext::current().paths().thumbnailCache + "/SetCover";
    std::error_code ec;
    std::filesystem::create_directories(folderOut, ec);
    const std::string picture = folderOut + "/4_transparentCover.png";
    if (MakeNoteCoverImage(QString::fromStdString(picture), fullPath))
        RowRefresh::setCoverImage(path, "", picture);
    // The picture is only a temporary under a fixed name. It is removed whether or not the cover
    // was made, so the next save can't pick up an old one.
    std::filesystem::remove(picture, ec);
}

void CNoteEditView::OnSaveNote() {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::OnSaveNote()");
    if (!IsNoteOpen()) return;
    ControlCore::NoteHelper* note = GetNoteHelper();
    WaitCursor wait;
    SendToChildFrame(UM_CLOSE_OBJECT_PANEL, 0, 0);
    SendToChildFrame(UM_STOP_RECORDING, 0, 0);
    RefreshChangedPageThumbnail();
    SendMessageToMainFrame(kSaveProgress, 1, 0);
    const QString path = note->getCurrentNoteFullPath();
    // Starts from an empty list, then ignores the note and its ".tmp" neighbour while the save
    // runs.
    ClearWatcherIgnoreList();
    AddWatcherIgnorePath(path);
    AddWatcherIgnorePath(path + QStringLiteral(".tmp"));
    SendMessageToMainFrame(kSaveProgress, 2, 35);
    // Cleared first, so that a raised flag after the save comes from this save and not from an
    // earlier one.
    note->setCoverUpdateFlag(false);
    const bool saved = note->saveNote();
    if (note->getCoverUpdateFlag()) SaveCoverAndFolderTime(path);
    SendMessageToMainFrame(kSaveProgress, 2, 95);
    // A note still changed was not saved: it keeps its mark and the user is told.
    if (!saved || note->isNoteChanged()) {
        ORVI_LOG(0, kLogPrefix, "CNoteEditView::OnSaveNote() : the note was not saved");
        // Both ways out send the closing 3 that belongs to the 1 sent at the start.
        SendMessageToMainFrame(kSaveProgress, 3, 0);
        ShowNotice(kNoticeSaveFailed, SaveFailedText());
        return;
    }
    // Sets the bare file name, which also drops the "*" a changed note's title carries.
    m_impl->document.SetTitle(note->getCurrentNoteFileName());
    if (m_impl->document.IsLibraryNotifyOnSave()) TellLibrary(2, path);
    ShowToast(KavelString(3399));
    SendMessageToMainFrame(kSaveProgress, 3, 0);
}

QString CNoteEditView::AskSaveAsPath(const QString& folder, const QString& name) {
    QFileDialog dialog(this, QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(KavelString(2257) + QStringLiteral(" (*.kvx)"));
    dialog.setDefaultSuffix(QStringLiteral("kvx"));
    dialog.selectFile(name);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // Cancelling gives an empty string, which OnSaveAsDialog takes as the end of the command.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

void CNoteEditView::OnSaveAsDialog() {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::OnSaveAsDialog()");
    if (!IsNoteOpen()) return;
    ControlCore::NoteHelper* note = GetNoteHelper();
    SendToChildFrame(UM_CLOSE_OBJECT_PANEL, 0, 0);
    SendToChildFrame(UM_STOP_RECORDING, 0, 0);
    const QString fullPath = note->getCurrentNoteFullPath();
    QString folder = note->getCurrentNoteFilePath();
    if (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    const QString chosen = AskSaveAsPath(folder, note->getCurrentNoteFileName());
    const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
    if (chosen.isEmpty() || slash < 0) return;
    const QString chosenFolder = chosen.left(slash);
    const QString chosenName = SaveAsNameOf(chosen.mid(slash + 1));
    // Rebuilt from its parts so that the extension has one spelling before paths are compared.
    // "/a/Plan.KVX" becomes folder "/a", name "Plan" and path "/a/Plan.kvx".
    const QString chosenPath = chosenFolder + QLatin1Char('/') + chosenName + kNoteExtension;
    // The note's own path means a plain save; OnSaveNoteAs is meant for a path that differs from
    // the old one.
    if (chosenPath == fullPath) {
        OnSaveNote();
        return;
    }
    if (m_impl->document.IsOtherNoteOpen(chosenPath)) {
        ShowNotice(kNoticeNameOpen, KavelString(59682));
        return;
    }
    OnSaveNoteAs(chosenFolder, chosenName);
}

// Takes the folder without a closing slash and the name without extension, and adds both itself.
// Returns true only when the note is on disk under the new path.
bool CNoteEditView::OnSaveNoteAs(const QString& folder, const QString& name) {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::OnSaveNoteAs()");
    if (!IsNoteOpen()) return false;
    ControlCore::NoteHelper* note = GetNoteHelper();
    INoteEditDocument& doc = m_impl->document;
    WaitCursor wait;
    SendToChildFrame(UM_CLOSE_OBJECT_PANEL, 0, 0);
    SendToChildFrame(UM_STOP_RECORDING, 0, 0);
    const QString newFolder = folder + QLatin1Char('/');
    const QString newName = name + kNoteExtension;
    const QString newPath = newFolder + newName;
    // The old values are read before anything changes, because the way back after a failed save
    // needs all of them.
    const QString oldPath = note->getCurrentNoteFullPath();
    const QString oldFolder = note->getCurrentNoteFilePath();
    const QString oldName = note->getCurrentNoteFileName();
    const QString oldPathName = doc.GetPathName();
    const QString oldTitle = doc.GetTitle();
    RefreshChangedPageThumbnail();
    note->setOpenedNoteDoc();
    // Another open note under the new path keeps it.
    if (!doc.RenameNote(newPath, oldPath)) {
        ShowNotice(kNoticeNameOpen, KavelString(59682));
        return false;
    }
    doc.ReplaceOpenNotePath(oldPath, newPath);
    note->setCurrentNoteFilePath(newFolder);
    note->setCurrentNoteFileName(newName);
    note->setCurrentNoteFullPath(newPath);
    note->setOpenedNoteDoc();
    doc.SetPathName(newPath);
    const QString dataRoot = QString::fromStdString(DataRoot());
    const bool inData = IsInFolder(newPath, dataRoot);
    bool hadRow = false;
    if (inData) {
        AddWatcherIgnorePath(newPath);
        AddWatcherIgnorePath(newPath + QStringLiteral(".tmp"));
        // Asked before the save, so it tells a file the library already listed from a new one. The
        // answer picks change 2 or 1 in the notification at the end.
        hadRow = FileInfo::isFileInDb(Utf8(newPath));
    }
    const bool newlyCreated = note->isNoteNewlyCreated();
    note->setCoverUpdateFlag(false);
    const bool saved = note->saveNote(oldPath, newPath);
    // A reported success isn't enough: the file must also be there, since a newly created note's
    // old file is deleted further down.
    if (!saved || !FileExists(newPath)) {
        // Everything goes back to the old note: registry key, open-note list, paths, title.
        ORVI_LOG(0, kLogPrefix, "CNoteEditView::OnSaveNoteAs() : the note was not saved");
        // Mind the argument order: RenameNote takes the new path first, ReplaceOpenNotePath the
        // old one. Here the old note's path is the new one.
        doc.RenameNote(oldPath, newPath);
        doc.ReplaceOpenNotePath(newPath, oldPath);
        note->setCurrentNoteFilePath(oldFolder);
        note->setCurrentNoteFileName(oldName);
        note->setCurrentNoteFullPath(oldPath);
        note->setOpenedNoteDoc();
        doc.SetPathName(oldPathName);
        doc.SetTitle(oldTitle);
        ShowNotice(kNoticeSaveFailed, SaveFailedText());
        return false;
    }
    if (note->getCoverUpdateFlag()) SaveCoverAndFolderTime(newPath);
    if (newlyCreated) {
        // The file the new note was made in goes now that the note has its own.
        AddWatcherIgnorePath(oldPath);
        std::error_code ec;
        std::filesystem::remove(Utf8(oldPath), ec);
        // The database and the library bar are told of the removal only for a file inside the data
        // folder.
        if (IsInFolder(oldPath, dataRoot)) {
            FileDbOperation::fileDeleteComplete(Utf8(oldPath));
            TellLibrary(3, oldPath);
        }
    }
    if (inData) TellLibrary(hadRow ? 2 : 1, newPath);
    doc.SetTitle(QFileInfo(newPath).fileName());
    return true;
}
