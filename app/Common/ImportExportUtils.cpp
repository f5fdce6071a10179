/*
 * Brings notes, PDF and zbk files into the library's folders and takes notes out again, as copies
 * or as pictures of their pages. An import first turns the chosen or dropped paths into pending
 * pairs of source and destination, then settles a yes or no for each pair, and then runs a worker
 * thread over the accepted ones behind a progress dialog. The pending pairs and their decisions
 * are read by the worker without a lock, so they must stay unchanged until it has been joined. The
 * worker reaches the dialog and the main frame through queued notices, and a mutex guards these
 * and the record of what went wrong. An export gathers its sources and any passwords first, asks
 * for the target next, and then writes on the calling thread.
 */
#include "Common/ImportExportUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QSettings>
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "Common/CheckPasswordDlg.h"
#include "Common/CloudDrive.h"
#include "Common/CommonUtil.h"
#include "Common/FileDialogFolder.h"
#include "Common/FileExistDialog.h"
#include "Common/GDInstallDialog.h"
#include "Common/ImportProgress.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/NoteExport.h"
#include "Common/ThreadName.h"
#include "Common/WatcherIgnoreListener.h"
#include "ControlCore/ControlCoreListeners.h"
#include "DocumentImport/ImportTarget.h"
#include "DocumentImport/NoteImport.h"
#include "FileInfo/FileInfo.h"
#include "LibraryCoreQt.h"
#include "RowRefresh/RowRefresh.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
// Library pane messages.
constexpr int kLibraryFileChanged = 1358;
constexpr int kLibraryShowFolder = 1373;
constexpr int kLibraryGetSelectedFolder = 1380;
constexpr int kLibraryGetTreeSelection = 1362;
constexpr int kLibraryGetSelectedPaths = 1363;
// Status notice kinds of message 1111.
constexpr int kStatusImporting = 6;
constexpr int kStatusImported = 7;
constexpr int kStatusExporting = 8;
constexpr int kStatusExported = 9;
// Posted when an operation ends with nothing to report as done, so that the main frame does not
// keep showing the importing or exporting status set at its start.
constexpr int kStatusIdle = 16;
// Labels of the progress dialog are cut to this many characters.
constexpr int kMaxLabelLength = 40;
// Names listed in a box before the rest is counted.
constexpr int kMaxListedNames = 5;

using DocumentImport::EntryStatus;

// Cuts after the last separator of either kind: "in/old\Plan.pdf" gives "Plan.pdf". Without a
// separator both searches give -1, so the cut falls at 0 and the whole text is returned.
QString NameOf(const QString& path) {
    const int cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// Makes folders comparable with == and ready for a '/' and a name to be appended: "/notes//"
// becomes "/notes". The size test keeps the root "/" from becoming empty.
QString WithoutTrailingSeparator(QString folder) {
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder;
}

QString Kavel() {
    return QStringLiteral("Kavel");
}

// The program's places, as the library context in use has them.
QString DataFolder() {
    return QString::fromStdString(getDataFolder());
}
QString ScribletFolder() {
    return QString::fromStdString(getScribletFolder());
}

// Puts the instruction, word-wrapped, above everything the file dialog's grid holds.
void ShowInstructionAbove(QFileDialog& dialog, const QString& instruction) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    // Without a grid layout the dialog is left as it is and simply shows no instruction.
    if (grid == nullptr) return;
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    // A grid layout cannot insert a row, so its items are taken out and put back one row lower.
    // Taking an item out passes its ownership to this function, so each one has to be added again
    // or it is lost.
    std::vector<Placed> placed;
    const int columns = grid->columnCount();
    while (grid->count() > 0) {
        Placed p{nullptr, 0, 0, 1, 1};
        // The position has to be read before takeAt(0), since after that call index 0 means the
        // next item.
        grid->getItemPosition(0, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = grid->takeAt(0);
        placed.push_back(p);
    }
    auto* text = new QLabel(instruction, &dialog);
    text->setObjectName(QStringLiteral("FolderInstruction"));
    text->setWordWrap(true);
    grid->addWidget(text, 0, 0, 1, columns);
    for (const Placed& p : placed)
        grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
}

QString ChooseFolder(QWidget* parent, const QString& title) {
    const QString kind = QStringLiteral("Export");
    // The instruction shows inside the dialog, above the folders, as a folder browser shows it:
    // a caption has only the room the window manager gives it, and a long one was cut there.
    QFileDialog dialog(parent, QCoreApplication::translate("Kavel", "Export"),
                       FileDialogStartFolder(kind));
    // Has to come before ShowInstructionAbove: a native dialog offers no Qt grid to put the label
    // into.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    ShowInstructionAbove(dialog, title);
    // An empty path stands for a cancelled dialog; the callers give up the export on it.
    if (dialog.exec() != QDialog::Accepted) return QString();
    const QString chosen = dialog.selectedFiles().value(0);
    RememberFileDialogFolder(kind, chosen);
    return chosen;
}

QString ChooseSavePath(QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(
        parent, QCoreApplication::translate("Kavel", "Export"), suggested,
        QCoreApplication::translate("Kavel", "All Kavel files") + QStringLiteral(" (*.kvx)"));
}

// Lets the user pick several files at once; an empty list means that nothing was chosen. A folder
// passed in decides only where the dialog opens, not where the imports go.
QStringList ChooseFiles(QWidget* parent, const QString& folder) {
    const QString title = QCoreApplication::translate("Kavel", "Import");
    const QString filter = QCoreApplication::translate("Kavel", "All Kavel files") +
                           QStringLiteral(" (*.kvx *.zbk *.pdf)");
    // Without a folder of its own (a cloud drive's) the dialog starts where the user last
    // imported from, or at home.
    const QString kind = QStringLiteral("Import");
    QFileDialog dialog(parent, title, folder.isEmpty() ? FileDialogStartFolder(kind) : folder,
                       filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, title);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    // Only a choice made from the usual start folder is remembered, so that a visit to a given
    // folder does not move the place where the next ordinary import starts.
    if (folder.isEmpty() && !chosen.isEmpty()) RememberFileDialogFolder(kind, chosen.front());
    return chosen;
}

// Joins the first kMaxListedNames names and counts the rest, which keeps a message box small:
// seven names give five names and " and 2 more".
QString NameList(const QStringList& names) {
    QStringList shown = names.mid(0, kMaxListedNames);
    QString text = shown.join(QStringLiteral(", "));
    if (names.size() > kMaxListedNames)
        text += QCoreApplication::translate("Kavel", " and %1 more")
                    .arg(names.size() - kMaxListedNames);
    return text;
}

}  // namespace

CImportExportUtils::CImportExportUtils(QWidget* parent) : QWidget(parent) {
    ORVI_LOG(1, kLogPrefix, "CImportExportUtils()");
    setObjectName(QStringLiteral("ImportExportUtils"));
    hide();
    // The dialogs are held as replaceable functions. Their users test them before the call, and an
    // unset chooser counts as a cancelled dialog.
    m_chooser = ChooseFiles;
    m_folderChooser = ChooseFolder;
    m_saveChooser = ChooseSavePath;
    m_installPrompt = [](QWidget* parent, bool importMode) {
        CGDInstallDialog prompt(parent);
        prompt.SetImportMode(importMode);
        prompt.SetWebAddress(CloudDrive::ReadSettings(QSettings()).webAddress);
        prompt.Prepare();
        prompt.DoModal();
    };
    // Runs DrainNotices when the worker has queued something, so the worker itself need not touch
    // the dialog.
    m_wake = std::make_unique<ControlCore::ThreadWake>([this] { DrainNotices(); });
}

// The order matters. Clearing m_running lets the worker's loop end at its next test, the join
// waits for it, and only then may m_wake go, because the worker calls it with each notice up to
// its last one.
CImportExportUtils::~CImportExportUtils() {
    ORVI_LOG(1, kLogPrefix, "~CImportExportUtils()");
    m_running = false;
    if (m_worker.joinable()) m_worker.join();
    m_wake.reset();
}

// Entry point for the program's own messages. Each handled case sets a result for the sender and
// returns true; other events and unknown messages go on to QWidget.
bool CImportExportUtils::event(QEvent* event) {
    if (event->type() != CKavelMessageEvent::EventType()) return QWidget::event(event);
    auto* message = static_cast<CKavelMessageEvent*>(event);
    switch (message->message) {
        case UM_IMPORT_FILES:
            ImportKavelfiles(QString(), 1);
            message->result = 1;
            return true;
        case UM_IMPORT_DROPPED_FILES: {
            // Both parameters carry the addresses of the sender's own objects, which therefore
            // have to live until this handler returns.
            const auto* folder = reinterpret_cast<const QString*>(message->wParam);
            const auto* paths = reinterpret_cast<const QStringList*>(message->lParam);
            if (folder == nullptr || paths == nullptr) {
                message->result = 0;
                return true;
            }
            ImportDroppedFiles(*folder, *paths);
            message->result = 1;
            return true;
        }
        case UM_EXPORT_IMAGES: {
            const auto* note = reinterpret_cast<const QString*>(message->wParam);
            // The first parameter is read as a note's path only when the second is 1000. Otherwise
            // the empty path makes CollectExportSources use the selection in the library.
            ExportKavelfilesToImage(message->lParam == 1000 && note != nullptr ? *note : QString(),
                                    3);
            message->result = 1;
            return true;
        }
        case UM_CANCEL_IMPORT:
            // Only lowers the flag and does not wait. The worker tests it before each entry, and
            // the importers are given a pointer to it; the dialog is closed later by the worker's
            // end notice.
            m_running = false;
            message->result = 0;
            return true;
        default:
            return QWidget::event(event);
    }
}

// Asks the main frame, which writes its answer through the pointer. The message has to be sent,
// not posted, because the string lives only in this call; if nothing is written the result is
// empty.
QString CImportExportUtils::LibraryPath() const {
    QString path;
    SendMessageToMainFrame(UM_GET_SELECTED_NOTE_PATH, 0, reinterpret_cast<intptr_t>(&path));
    return path;
}

void CImportExportUtils::ShowBox(const QString& title, const QString& text, const QString& sub) {
    COneButtonDialog box(window());
    box.SetTitle(title);
    box.SetMessage(text);
    box.m_strSubMessage = sub;
    box.m_strButtonText = tr("OK");
    box.DoModal();
}

// Decides whether a file can be taken in as a note, with the plain file test before its content is
// looked at. A locked note is accepted here without asking for its password, while one that is not
// locked must also pass checkNotePassword.
bool CImportExportUtils::IsImportableNote(const QString& path) const {
    const std::string file = path.toStdString();
    if (!DocumentImport::isRegularSourceFile(file)) return false;
    if (!FileInfo::isKVXfile(file) || !FileInfo::isValidNoteFile(file)) return false;
    return FileInfo::isLockedNoteFile(file) || FileInfo::checkNotePassword(file, std::string());
}

// Checks one source and, if it is usable, appends it with its destination to m_pending. With
// withMessages false, as for dropped files, a refused file is left out without a box.
bool CImportExportUtils::AddEntry(const QString& path, const QString& folder, bool withMessages) {
    const QString name = NameOf(path);
    if (name.size() > kMaxNameLength || name.size() + folder.size() > kMaxPathLength) {
        if (withMessages)
            ShowBox(KavelString(128),
                    tr("The file name is too long for the destination folder. You can shorten the "
                       "file name and try again, or save to a location that has a shorter path."));
        return false;
    }
    const QString suffix = QFileInfo(name).suffix().toLower();
    const bool document = suffix == QLatin1String("pdf") || suffix == QLatin1String("zbk");
    // For a PDF or zbk file it is enough here to be a regular file. Whether it can be converted
    // shows only when the worker imports it, and a failure is then reported at the end.
    const bool acceptable =
        document ? DocumentImport::isRegularSourceFile(path.toStdString()) : IsImportableNote(path);
    // The last four characters are taken to be the dot and the extension, so a name of four or
    // fewer, such as ".pdf", would leave nothing to call the note.
    if (!acceptable || name.size() <= 4) {
        if (withMessages) ShowBox(Kavel(), name + QLatin1Char('\n') + tr("Invalid file format."));
        return false;
    }
    QString target = folder;
    // Scriblet notes go to their own folder whatever the target was, and other files aimed at that
    // folder go to the data folder instead, so the two kinds stay apart.
    if (!document && IsScribletNote(path)) {
        target = ScribletFolder();
    } else if (folder == ScribletFolder()) {
        target = DataFolder();
    }
    // The extension is replaced by cutting four characters: "Plan.pdf" has eight, the first four
    // are kept, and the destination ends in "/Plan.kvx".
    m_pending.push_back(
        {path, target + QLatin1Char('/') + name.left(name.size() - 4) + QStringLiteral(".kvx")});
    return true;
}

// A thread stays joinable after its function has returned, until it is joined. The refusal
// therefore lasts until RunImport's join, which covers messages that arrive while the progress
// dialog runs its event loop.
bool CImportExportUtils::RefuseWhileRunning() const {
    // The worker reads the entries: a second import waits until the first has ended.
    if (!m_worker.joinable()) return false;
    ORVI_LOG(0, kLogPrefix, "an import is running: the new one is left out");
    return true;
}

// Imports files picked in a dialog. initialFolder is only where that dialog opens; the destination
// comes from what is selected in the library.
void CImportExportUtils::ImportKavelfiles(const QString& initialFolder, int origin) {
    ORVI_LOG(1, kLogPrefix, "ImportKavelfiles()");
    if (RefuseWhileRunning()) return;
    QString folder = WithoutTrailingSeparator(LibraryPath());
    // Nothing selected, or the folder of deleted items, is no place for new notes, so the data
    // folder is used.
    if (folder.isEmpty() || folder == QString::fromStdString(getDeleteItemFolder()))
        folder = DataFolder();
    PostMessageToMainFrame(UM_SYNC_NOTICE, kStatusImporting, 0);
    m_origin = origin;
    m_pending.clear();
    const QFileInfo place(folder);
    // The selection may name something that is no longer on disk, in which case the library pane
    // is asked for its folder. When it names a file, the new notes go beside that file.
    if (!place.exists()) {
        folder.clear();
        SendToLibraryBar(kLibraryGetSelectedFolder, 0, reinterpret_cast<intptr_t>(&folder));
        folder = WithoutTrailingSeparator(folder);
    } else if (place.isFile()) {
        folder = place.absolutePath();
    }
    const QStringList chosen = m_chooser ? m_chooser(window(), initialFolder) : QStringList();
    if (chosen.isEmpty()) {
        PostMessageToMainFrame(UM_SYNC_NOTICE, kStatusIdle, 0);
        return;
    }
    QStringList unhandled;
    for (const QString& path : chosen) {
        // One empty path gives up the whole import, including the entries already gathered from
        // this choice.
        if (path.isEmpty()) {
            m_pending.clear();
            ShowBox(Kavel(), tr("Unable to import file"));
            PostMessageToMainFrame(UM_SYNC_NOTICE, kStatusIdle, 0);
            return;
        }
        // Such names are collected first, so that one box lists them together and the usable files
        // are still imported.
        if (IsUnhandledFileName(path))
            unhandled << NameOf(path);
        else
            AddEntry(path, folder, true);
    }
    if (!unhandled.isEmpty()) TellUnhandledNames(unhandled);
    ImportExistFileChecker(initialFolder, origin, false);
}

void CImportExportUtils::TellUnhandledNames(const QStringList& names) {
    // The files are there, but their names reached the program without their bytes: they are
    // named as such, never as files of a wrong format.
    ORVI_LOG(0, kLogPrefix, "import: names that cannot be handled: %d",
             static_cast<int>(names.size()));
    ShowBox(Kavel(), tr("The names of these files cannot be handled (they are not UTF-8 text), so "
                        "they were not imported. Rename them to import them:") +
                         QLatin1Char('\n') + NameList(names));
}

// The destination is the folder given with the drop, not the library's selection, and unusable
// files are passed over in silence.
void CImportExportUtils::ImportDroppedFiles(const QString& folder, const QStringList& paths) {
    ORVI_LOG(1, kLogPrefix, "ImportDroppedFiles()");
    if (RefuseWhileRunning()) return;
    m_pending.clear();
    const QString target = WithoutTrailingSeparator(folder);
    QStringList unhandled;
    for (const QString& path : paths) {
        if (IsUnhandledFileName(path))
            unhandled << NameOf(path);
        else if (!path.isEmpty())
            AddEntry(path, target, false);
    }
    if (!unhandled.isEmpty()) {
        TellUnhandledNames(unhandled);
        // Stops here because the user has just been told why nothing is imported. Without such
        // names even an empty list goes on, since the last argument below makes the import run
        // anyway.
        if (m_pending.empty()) return;
    }
    ImportExistFileChecker(QString(), 1, true);
}

// Asks about one destination and returns true for yes. applyAll is set for a no as well, so the
// caller can carry either answer to the entries that follow.
bool CImportExportUtils::AskReplace(const QString& destination, int count, bool& applyAll) {
    FileExistDialog prompt(window());
    prompt.m_strPath = destination;
    prompt.m_nMessageKind = m_origin == 2 ? 0 : 1;
    prompt.m_bSingleItem = count <= 1;
    prompt.m_bNoNotify = true;
    const bool yes = prompt.DoModal() == IDOK;
    applyAll = prompt.m_bApplyAll;
    return yes;
}

// An answer for all covers this entry and the later ones, while earlier entries keep theirs. With
// four entries and "yes to all" at index 1, decisions 1 to 3 become 1 and decision 0 stays as it
// was.
void CImportExportUtils::ApplyExistDecision(bool yes, bool applyAll, size_t entry) {
    const unsigned value = yes ? 1 : 0;
    if (applyAll && m_pending.size() > 1) {
        for (size_t i = entry; i < m_decisions.size(); ++i) m_decisions[i] = value;
    } else {
        m_decisions[entry] = value;
    }
}

// Fills m_decisions, where index i belongs to m_pending[i] and 1 means import, 0 leave out. It
// then starts the import or goes back to the file choice; folder and origin are needed only for
// that way back.
void CImportExportUtils::ImportExistFileChecker(const QString& folder, int origin,
                                                bool startAnyway) {
    ORVI_LOG(1, kLogPrefix, "ImportExistFileChecker()");
    const size_t count = m_pending.size();
    // Starting from 0 means that an entry no branch accepts is left out, such as one whose
    // destination note is open.
    m_decisions.assign(count, 0);
    const auto isOpen = [this](const QString& path) {
        return m_openNoteCheck && m_openNoteCheck(path);
    };
    const auto openMessage = [this] { ShowBox(Kavel(), tr("This note is already open.")); };
    if (count == 1) {
        const QString& destination = m_pending.front().destination;
        // Any entry under the name is asked about, a link (dangling or not) too.
        if (!NoteExport::EntryExists(destination)) {
            m_decisions[0] = 1;
        } else if (isOpen(destination)) {
            openMessage();
        } else {
            bool applyAll = false;
            m_decisions[0] = AskReplace(destination, 1, applyAll) ? 1 : 0;
        }
    } else {
        for (size_t entry = 0; entry < count; ++entry) {
            const QString& destination = m_pending[entry].destination;
            bool applyAll = false;
            if (NoteExport::EntryExists(destination)) {
                if (isOpen(destination)) {
                    openMessage();
                    m_decisions[entry] = 0;
                    continue;
                }
                const bool yes = AskReplace(destination, int(count), applyAll);
                ApplyExistDecision(yes, applyAll, entry);
                // ApplyExistDecision has already filled in the remaining entries, so going on
                // would ask again and overwrite the answer for all.
                if (applyAll) break;
                continue;
            }
            // Two sources can lead to one destination that does not exist yet: "a/Plan.pdf" and
            // "b/Plan.zbk" both become "Plan.kvx". The question comes at the earlier one; the last
            // one under a free name finds no later rival and is accepted unasked.
            const bool sharedLater = std::any_of(
                m_pending.begin() + long(entry) + 1, m_pending.end(),
                [&](const UExistPath& later) { return later.destination == destination; });
            if (!sharedLater) {
                m_decisions[entry] = 1;
                continue;
            }
            const bool yes = AskReplace(destination, int(count), applyAll);
            ApplyExistDecision(yes, applyAll, entry);
            if (applyAll) break;
        }
    }
    if (count == 0 && !startAnyway) {
        PostMessageToMainFrame(UM_SYNC_NOTICE, kStatusIdle, 0);
        return;
    }
    const bool any = std::find(m_decisions.begin(), m_decisions.end(), 1u) != m_decisions.end();
    if (any || startAnyway) {
        RunImport();
    } else {
        // All were declined, so the file choice opens again. This ends when a file is accepted or
        // the dialog is cancelled.
        ImportKavelfiles(folder, origin);
    }
}

// Runs the accepted entries on the worker and returns only after it has ended and its result has
// been shown. The dialog's event loop keeps the window alive meanwhile.
void CImportExportUtils::RunImport() {
    ORVI_LOG(1, kLogPrefix, "RunImport()");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notices.clear();
        m_failure = Failure();
        m_truncated.clear();
    }
    // Fetched before the thread starts, so that the worker reads a stored path instead of sending
    // a message to the main frame.
    m_libraryPath = WithoutTrailingSeparator(LibraryPath());
    CImportProgress dialog(this);
    dialog.m_nCancelKind = CImportProgress::kImportKind;
    m_progress = &dialog;
    // Both flags must be set before the thread starts: the worker's loop would stop at once on a
    // false m_running, and a late reset of m_endSeen could wipe out the end notice of a very short
    // import.
    m_running = true;
    m_endSeen = false;
    m_worker = std::thread([this] { ImportProcessThread(); });
    dialog.m_strTitle = tr("Import");
    // The worker's end notice closes the dialog; when it has come already there is none.
    DrainNotices();
    if (!m_endSeen) dialog.DoModal();
    // After the join the counters are final, and the thread is no longer joinable, which lets the
    // next import begin.
    m_worker.join();
    m_running = false;
    // The dialog is about to leave scope. With the pointer cleared, the last drain passes its
    // notices to the main frame only.
    m_progress = nullptr;
    DrainNotices();  // what is left: the status notices

    SendToLibraryBar(kLibraryFileChanged, 0, 0);
    const int imported = m_imported.load();
    if (imported > 0) {
        const int scriblets = m_scriblets.load();
        // The library moves to a folder only when the imports were all scriblets or none were.
        // With three imported, one of them a scriblet, the view stays where it is.
        if (scriblets == imported || scriblets == 0) {
            const QString folder = scriblets == imported ? ScribletFolder() : DataFolder();
            SendToLibraryBar(kLibraryShowFolder, 0, reinterpret_cast<intptr_t>(&folder));
        }
    }
    ShowOutcomeBoxes();
}

void CImportExportUtils::ShowOutcomeBoxes() {
    Failure failure;
    std::vector<Truncated> truncated;
    {
        // Copied under the lock and shown after it is released, so that the mutex is not held
        // while a box waits for the user.
        std::lock_guard<std::mutex> lock(m_mutex);
        failure = m_failure;
        truncated = m_truncated;
    }
    for (const Truncated& document : truncated) {
        // Passing the three texts in one arg call fills them in a single pass, so a "%2" inside a
        // file name is not taken for a place to fill.
        ShowBox(Kavel(), tr("%1 has %2 pages. A note holds %3: its first %3 pages were imported.")
                             .arg(document.name, QString::number(document.documentPages),
                                  QString::number(document.importedPages)));
    }
    // A status of 0 means that no failure was recorded. A cancelled import records none either and
    // so ends without a box.
    if (failure.status == 0) return;
    const QString rest = failure.notImported.isEmpty()
                             ? QString()
                             : tr("Not imported: %1").arg(NameList(failure.notImported));
    switch (static_cast<EntryStatus>(failure.status)) {
        case EntryStatus::kPdfLocked:
            ShowBox(Kavel(),
                    tr("PDF Convert Fail --- Document is password protected with unsupported "
                       "encryption") +
                        QLatin1Char('\n') + failure.name,
                    rest);
            break;
        case EntryStatus::kPdfFailed:
        case EntryStatus::kPdfNoPages:
            ShowBox(Kavel(), tr("PDF Convert Fail") + QLatin1Char('\n') + failure.name, rest);
            break;
        case EntryStatus::kNotebookFailed:
            ShowBox(Kavel(), tr("Failed to convert to ZBK format"), rest);
            break;
        default:
            ShowBox(Kavel(), tr("Unable to import file") + QLatin1Char('\n') + failure.name, rest);
            break;
    }
}

// The notice is queued before the wake-up, so the woken side finds it, and the lock is released
// first, so that side does not have to wait for it.
void CImportExportUtils::Notify(WorkerNotice notice) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notices.push_back(std::move(notice));
    }
    m_wake->Wake();
}

// Takes the whole queue in one swap and handles it without the lock, so the worker can go on
// adding notices while messages are being sent. Runs on a wake-up and also directly from
// RunImport; an empty queue is harmless.
void CImportExportUtils::DrainNotices() {
    std::deque<WorkerNotice> notices;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        notices.swap(m_notices);
    }
    for (const WorkerNotice& notice : notices) {
        switch (notice.kind) {
            case WorkerNotice::kEntry:
                if (m_progress) {
                    m_progress->SetText(notice.text);
                    m_progress->SetPosition(0);
                }
                SendMessageToMainFrame(UM_SYNC_NOTICE, kStatusImporting, 1);
                break;
            case WorkerNotice::kPosition:
                if (m_progress) m_progress->SetPosition(notice.value);
                SendMessageToMainFrame(UM_SYNC_NOTICE, kStatusImporting, notice.value);
                break;
            case WorkerNotice::kStatus:
                PostMessageToMainFrame(UM_SYNC_NOTICE, notice.value, 0);
                break;
            case WorkerNotice::kEnd:
                // Noted even if the dialog is not on screen yet. RunImport tests it before opening
                // the dialog, which otherwise would wait for a close message that has already gone
                // by.
                m_endSeen = true;
                if (m_progress && m_progress->isVisible())
                    SendKavelMessage(m_progress, CImportProgress::kProgressCloseMessage, 0, 0);
                break;
        }
    }
}

// The worker's body. The end notice has to be the last step, because it closes the dialog and lets
// RunImport go on to the join.
void CImportExportUtils::ImportProcessThread() {
    SetDebuggerThreadName("ImportProcessThread");
    ORVI_LOG(1, kLogPrefix, "ImportProcessThread()");
    const bool result = ImportProcess();
    Notify({WorkerNotice::kStatus, result ? kStatusImported : kStatusIdle, QString()});
    const std::string library = m_libraryPath.toStdString();
    std::string folder = library;
    // The selection may have been a note, in which case its folder is the one to mark as modified.
    // If that folder cannot be found the name is emptied and the step is left out, as it is for
    // the data folder itself.
    if (FileInfo::isFile(library) && !FileInfo::getFolderPath(library, folder)) folder.clear();
    if (!folder.empty() && folder != getDataFolder()) RowRefresh::updateModifiedTime(folder);
    ClearWatcherIgnoreList();
    Notify({WorkerNotice::kEnd, 0, QString()});
}

// Imports the accepted entries in order and stops at the first that does not succeed. Returns true
// if the last entry tried was imported, so a run with none accepted, or cancelled before its
// first, gives false.
bool CImportExportUtils::ImportProcess() {
    ORVI_LOG(1, kLogPrefix, "ImportProcess()");
    // Counts accepted entries only, so that the "(2/3)" in the label matches what is really going
    // to be imported.
    const int total = int(std::count(m_decisions.begin(), m_decisions.end(), 1u));
    m_total = total;
    m_current = 0;
    m_imported = 0;
    m_scriblets = 0;
    // The folder watcher hears of every path the importers write or delete.
    CAddIgnoreWatcherListener watcher;
    DocumentImport::ImportContext context;
    // The importers get the address of the flag, not its value, so a cancel can reach them in the
    // middle of a long document.
    context.running = &m_running;
    context.cacheFolder = getCacheFolder();
    context.workFolder = getThumbnailCacheFolder();
    context.watcher = &watcher;
    // Called on the worker thread, hence the way through Notify instead of a direct call to the
    // dialog.
    context.progress = [this](int position) {
        Notify({WorkerNotice::kPosition, position, QString()});
        if (m_stepHook) m_stepHook(m_current.load(), position);
    };
    // Destination folders already cleared of leftovers in this run, so that several entries for
    // one folder cause a single recovery.
    std::vector<std::string> recovered;
    bool result = false;
    for (size_t entry = 0; entry < m_pending.size() && m_running.load(); ++entry) {
        ClearWatcherIgnoreList();
        if (m_decisions[entry] != 1) continue;
        const int current = ++m_current;
        const UExistPath& item = m_pending[entry];
        const QString name = NameOf(item.source);
        // A name of 45 characters, second of three, shows as its first 40, then "..." and "
        // (2/3)". The numbers are put into their own text before it is appended, so a percent sign
        // in the name does no harm.
        QString label = name.size() > kMaxLabelLength
                            ? name.left(kMaxLabelLength) + QStringLiteral("...")
                            : name;
        if (total > 1) label += QStringLiteral(" (%1/%2)").arg(current).arg(total);
        Notify({WorkerNotice::kEntry, 0, label});
        if (m_stepHook) m_stepHook(current, 0);

        const std::string destination = item.destination.toStdString();
        const std::string source = item.source.toStdString();
        // What an import killed before left beside this destination goes first.
        const std::string folder = QFileInfo(item.destination).absolutePath().toStdString();
        if (std::find(recovered.begin(), recovered.end(), folder) == recovered.end()) {
            DocumentImport::recoverInterruptedImports(folder);
            recovered.push_back(folder);
        }
        const QString suffix = QFileInfo(name).suffix().toLower();
        DocumentImport::EntryOutcome outcome;
        if (suffix == QLatin1String("pdf")) {
            outcome = DocumentImport::importPdfDocument(destination, source, context);
        } else if (suffix == QLatin1String("zbk")) {
            outcome = DocumentImport::importNotebookFile(destination, source, context);
        } else {
            if (IsScribletNote(item.source)) ++m_scriblets;
            outcome = DocumentImport::importNoteFile(destination, source, context);
        }
        result = outcome.status == EntryStatus::kImported;
        if (result) {
            ++m_imported;
            // The note was imported but holds fewer pages than its document. That is kept for a
            // box after the run and does not count as a failure.
            if (outcome.droppedPages > 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_truncated.push_back({name, outcome.documentPages, outcome.importedPages});
            }
            continue;
        }
        ORVI_LOG(0, kLogPrefix, "import of %s ended: %d", source.c_str(), int(outcome.status));
        // Cancelling is the user's own wish and is not recorded. For a real failure the accepted
        // entries after it are listed too: with decisions 1, 1, 0, 1 and a failure at index 1,
        // only the entry at index 3 is named.
        if (outcome.status != EntryStatus::kCancelled) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failure.status = int(outcome.status);
            m_failure.name = name;
            for (size_t later = entry + 1; later < m_pending.size(); ++later)
                if (m_decisions[later] == 1)
                    m_failure.notImported << NameOf(m_pending[later].source);
        }
        return false;
    }
    return result;
}

// Looks for sources in steps: the given note alone, otherwise the paths selected in the library,
// and the tree's selection only if those yield no file.
QStringList CImportExportUtils::CollectExportSources(const QString& note) const {
    ORVI_LOG(1, kLogPrefix, "ChangeItemType()");
    QStringList sources;
    const auto add = [&sources](const QString& path) {
        const QFileInfo info(path);
        // A folder stands for the notes collected from it. A link to a folder is neither followed
        // nor taken as a file, while a link to a file counts as that file.
        if (info.isDir() && !info.isSymLink())
            sources << NoteExport::CollectNotes(path);
        else if (info.isFile())
            sources << path;
    };
    if (!note.isEmpty()) {
        add(note);
        return sources;
    }
    QStringList selected;
    SendToLibraryBar(kLibraryGetSelectedPaths, 0, reinterpret_cast<intptr_t>(&selected));
    for (const QString& path : selected) add(path);
    if (sources.isEmpty()) {
        QString tree;
        SendToLibraryBar(kLibraryGetTreeSelection, 0, reinterpret_cast<intptr_t>(&tree));
        if (!tree.isEmpty()) add(tree);
    }
    return sources;
}

// Fills m_exportList and m_exportPasswords side by side, so that index j in both means the same
// note. A note that needs no prompt gets an empty password.
void CImportExportUtils::CollectExportPasswords(const QStringList& sources) {
    for (const QString& source : sources) {
        QString password;
        // A locked note that is open in the program is not asked about again.
        const bool open = m_openNoteCheck && m_openNoteCheck(source);
        if (FileInfo::isLocked(source) && !open) {
            QString title = NameOf(source);
            const int dot = title.lastIndexOf(QLatin1Char('.'));
            // A name that begins with its only dot is kept whole, so that the prompt has a title.
            if (dot > 0) title.truncate(dot);
            int result = CCheckPasswordDlg::kWrongPassword;
            while (result == CCheckPasswordDlg::kWrongPassword) {
                CCheckPasswordDlg prompt;
                prompt.SetTile(title);
                prompt.SetFilePath(source);
                prompt.SetCheckPurpose(2);
                result = prompt.DoModal();
                if (result == IDOK) password = prompt.GetPassword();
            }
            // Cancelling leaves out this note only; the next ones are still asked about.
            if (result == IDCANCEL) continue;
        }
        m_exportList << source;
        m_exportPasswords << password;
    }
}

// Remembers only a yes for all. After a no the next existing picture is asked about again, even if
// the answer was meant for all. ExportKavelfilesToImage resets the memory at its start.
bool CImportExportUtils::ConfirmImageOverwrite(const QString& picture, bool several) {
    if (m_overwriteAll) return true;
    FileExistDialog prompt(window());
    prompt.m_strPath = picture;
    prompt.m_nMessageKind = 1;
    prompt.m_bSingleItem = !several;
    prompt.m_bNoNotify = true;
    const bool yes = prompt.DoModal() == IDOK;
    m_overwriteAll = yes && several && prompt.m_bApplyAll;
    return yes;
}

// Writes one note's pages as pictures. False ends the whole export, while single pages that fail
// are added to notWritten and let it go on.
bool CImportExportUtils::ExportImage(const QString& note, const QString& folder,
                                     const QString& password, QStringList& notWritten) {
    ORVI_LOG(1, kLogPrefix, "ExportImage()");
    SendMessageToMainFrame(UM_SYNC_NOTICE, kStatusExporting, 1);
    const bool severalNotes = m_exportList.size() > 1;
    NoteExport::PagesOutcome outcome;
    int pageCount = 0;
    // pageCount is captured by reference, so the question uses the value set below, just before
    // the pages are written.
    const NoteExport::ConfirmReplace confirm = [&](const QString& picture) {
        return ConfirmImageOverwrite(picture, severalNotes || pageCount > 1);
    };
    // A password was gathered only for a locked note that is not open. Such a note is rendered
    // with it, and the others go out from their page thumbnails.
    if (!password.isEmpty()) {
        pageCount = 2;  // asked as several until the note tells its count
        outcome = NoteExport::ExportRenderedPages(note, folder, password, confirm);
    } else {
        pageCount = FileInfo::getInnerNoteCount(note);
        outcome = NoteExport::ExportThumbnailPages(note, folder, pageCount, confirm);
    }
    if (!outcome.badName.isEmpty()) {
        ShowBox(KavelString(57344), KavelString(116));
        return false;
    }
    if (!outcome.opened) {
        ShowBox(Kavel(), tr("Unable to export file") + QLatin1Char('\n') + NameOf(note));
        return false;
    }
    for (const int page : outcome.failed)
        notWritten << tr("%1, page %2").arg(NameOf(note), QString::number(page));
    SendMessageToMainFrame(UM_SYNC_NOTICE, kStatusExporting, 100);
    return true;
}

// Exports the sources page by page as pictures into one chosen folder. Passwords come before the
// folder dialog, so that dialog does not appear if no note is left to export.
void CImportExportUtils::ExportKavelfilesToImage(const QString& note, int origin) {
    ORVI_LOG(1, kLogPrefix, "ExportKavelfilesToImage()");
    PostMessageToMainFrame(UM_SYNC_NOTICE, kStatusExporting, 0);
    m_origin = origin;
    const QStringList sources = CollectExportSources(note);
    if (m_openNoteSaver) {
        for (const QString& source : sources) m_openNoteSaver(source);
    }
    m_exportList.clear();
    m_exportPasswords.clear();
    m_overwriteAll = false;
    if (!sources.isEmpty()) CollectExportPasswords(sources);
    if (m_exportList.isEmpty()) {
        PostMessageToMainFrame(UM_SYNC_NOTICE, kStatusIdle, 0);
        return;
    }
    const QString folder =
        m_folderChooser ? m_folderChooser(window(), KavelString(2264)) : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        PostMessageToMainFrame(UM_SYNC_NOTICE, kStatusIdle, 0);
        return;
    }
    QStringList notWritten;
    for (qsizetype j = 0; j < m_exportList.size(); ++j) {
        // The first note that cannot be exported ends the run with the idle status, and the pages
        // noted in notWritten so far are then not listed.
        if (!ExportImage(m_exportList[j], folder, m_exportPasswords[j], notWritten)) {
            PostMessageToMainFrame(UM_SYNC_NOTICE, kStatusIdle, 0);
            return;
        }
    }
    if (!notWritten.isEmpty()) {
        QStringList listed = notWritten.mid(0, kMaxListedNames);
        if (notWritten.size() > kMaxListedNames)
            listed << tr("and %1 more").arg(notWritten.size() - kMaxListedNames);
        ShowBox(Kavel(), tr("These pages could not be exported:"), listed.join(QLatin1Char('\n')));
    }
    PostMessageToMainFrame(UM_SYNC_NOTICE, kStatusExported, 0);
}

// Exports notes as files. One save path is asked for, however many notes there are; folder only
// supplies the place suggested in that dialog.
void CImportExportUtils::ExportKavelfiles(const QString& folder, int origin) {
    ORVI_LOG(1, kLogPrefix, "ExportKavelfiles()");
    PostMessageToMainFrame(UM_SYNC_NOTICE, kStatusExporting, 0);
    m_origin = origin;
    const QStringList sources = CollectExportSources(QString());
    m_exportList.clear();
    m_exportPasswords.clear();
    for (const QString& source : sources) {
        // A source without a dot in its name gives up the whole export. The check also guarantees
        // that the title below has a dot to be cut at.
        if (!NameOf(source).contains(QLatin1Char('.'))) {
            PostMessageToMainFrame(UM_SYNC_NOTICE, kStatusIdle, 0);
            return;
        }
        const bool open = m_openNoteCheck && m_openNoteCheck(source);
        if (FileInfo::isLocked(source) && !open) {
            QString title = NameOf(source);
            title.truncate(title.lastIndexOf(QLatin1Char('.')));
            int result = CCheckPasswordDlg::kWrongPassword;
            // Repeats until the password is accepted or the prompt is cancelled. The password is
            // not kept, since CopyNoteFile takes just the two paths.
            while (result != IDOK && result != IDCANCEL) {
                ORVI_LOG(1, kLogPrefix, "Check Password()");
                CCheckPasswordDlg prompt;
                prompt.SetTile(title);
                prompt.SetFilePath(source);
                prompt.SetCheckPurpose(2);
                result = prompt.DoModal();
            }
            if (result == IDCANCEL) continue;
        }
        m_exportList << source;
    }
    if (m_exportList.isEmpty()) {
        PostMessageToMainFrame(UM_SYNC_NOTICE, kStatusIdle, 0);
        return;
    }
    // Suggests the first note's own name: with "/cloud/" and "Plan.kvx" the dialog opens on
    // "/cloud/Plan.kvx".
    const QString suggested =
        WithoutTrailingSeparator(folder) + QLatin1Char('/') + NameOf(m_exportList.front());
    const QString chosen = m_saveChooser ? m_saveChooser(window(), suggested) : QString();
    if (chosen.isEmpty()) {
        PostMessageToMainFrame(UM_SYNC_NOTICE, kStatusIdle, 0);
        return;
    }
    // Becomes true with the first note copied, so a partly failed export still ends with the
    // exported status.
    bool copied = false;
    CopyExportFiles(chosen, copied);
    PostMessageToMainFrame(UM_SYNC_NOTICE, copied ? kStatusExported : kStatusIdle, 0);
}

// Copies the listed notes into the folder of the chosen path. A note that fails or is declined is
// passed over, and the others are still copied.
void CImportExportUtils::CopyExportFiles(const QString& chosen, bool& copied) {
    const QFileInfo chosenInfo(chosen);
    const QString folder = chosenInfo.isDir() ? chosen : chosenInfo.path();
    SendMessageToMainFrame(UM_SYNC_NOTICE, kStatusExporting, 10);
    const qsizetype n = m_exportList.size();
    int remembered = -1;  // the answer given for all: 1 yes, 0 no
    for (qsizetype i = 0; i < n; ++i) {
        // Only the first note takes the chosen name; the others keep their own. With "/out/Trip"
        // chosen for "Plan.kvx" and "List.kvx", the results are "/out/Trip.kvx" and
        // "/out/List.kvx".
        QString name = i == 0 ? chosenInfo.fileName() : NameOf(m_exportList[i]);
        if (i == 0 && QFileInfo(name).suffix().toLower() != QLatin1String("kvx"))
            name += QStringLiteral(".kvx");
        const QString destination = NoteExport::TargetInFolder(folder, name);
        if (destination.isEmpty()) {
            ShowBox(KavelString(57344), KavelString(116));
            continue;
        }
        // Tested just before each copy, so it also catches two sources of the same name: the
        // second finds the file that the first has just written.
        if (NoteExport::EntryExists(destination)) {
            // A remembered 1 replaces without asking and a remembered 0 passes over the note. Only
            // -1, no answer for all yet, leads to the prompt.
            bool yes = remembered == 1;
            if (remembered < 0) {
                FileExistDialog prompt(window());
                prompt.m_strPath = n == 1 ? destination : m_exportList[i];
                prompt.m_nMessageKind = m_origin == 2 ? 0 : 1;
                prompt.m_bSingleItem = n == 1;
                prompt.m_bNoNotify = true;
                yes = prompt.DoModal() == IDOK;
                if (n > 1 && prompt.m_bApplyAll) remembered = yes ? 1 : 0;
            }
            if (!yes) continue;
        }
        SendMessageToMainFrame(UM_SYNC_NOTICE, kStatusExporting, 50);
        if (NoteExport::CopyNoteFile(m_exportList[i], destination)) {
            copied = true;
        } else {
            ShowBox(Kavel(),
                    tr("Unable to export file") + QLatin1Char('\n') + NameOf(m_exportList[i]));
        }
        SendMessageToMainFrame(UM_SYNC_NOTICE, kStatusExporting, 100);
    }
}

// Imports by way of the cloud drive. If its folder can be used, the file dialog opens there;
// otherwise the drive's client is started or the user is prompted to install it, and nothing is
// imported in this call.
void CImportExportUtils::ImportGoogledocs() {
    ORVI_LOG(1, kLogPrefix, "ImportGoogledocs()");
    const CloudDrive::Settings settings = CloudDrive::ReadSettings(QSettings());
    QString folder;
    switch (CloudDrive::Decide(settings, folder)) {
        case CloudDrive::Action::kUseFolder:
            ImportKavelfiles(folder, 0);
            break;
        case CloudDrive::Action::kStartClient:
            CloudDrive::Start(settings);
            break;
        case CloudDrive::Action::kPrompt:
            if (m_installPrompt) m_installPrompt(window(), true);
            break;
    }
}

void CImportExportUtils::ExportGoogleDocs() {
    ORVI_LOG(1, kLogPrefix, "ExportGoogleDocs()");
    const CloudDrive::Settings settings = CloudDrive::ReadSettings(QSettings());
    QString folder;
    switch (CloudDrive::Decide(settings, folder)) {
        case CloudDrive::Action::kUseFolder:
            // The origin 2 is kept in m_origin and makes the prompts for existing files use
            // message kind 0 instead of 1.
            ExportKavelfiles(folder, 2);
            break;
        case CloudDrive::Action::kStartClient:
            CloudDrive::Start(settings);
            break;
        case CloudDrive::Action::kPrompt:
            if (m_installPrompt) m_installPrompt(window(), false);
            break;
    }
}
