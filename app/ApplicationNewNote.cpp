// The new-note commands: a note from a template in the folder the library shows, a note through
// the cover and template wizard, a Scriblet memo, a note copied from a memo, and the default
// cover each new note gets.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QPointer>
#include <cerrno>
#include <filesystem>

#include "AppPaths/AppPaths.h"
#include "Application.h"
#include "Common/CheckPasswordDlg.h"
#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "FileManager/SelectCover.h"
#include "MainFrm.h"
#include "NewNoteFileQt/NewNoteFileQt.h"
#include "RowRefresh/RowRefresh.h"
#include "Template/Template.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
// Library messages of the new-note commands.
constexpr int kLibraryShowView = 1356;      // wParam 6 the note list, 13 the memos
constexpr int kLibraryFilesChanged = 1358;  // wParam 1, lParam the note's path
constexpr int kLibraryNotifyItem = 1371;    // lParam the path
constexpr int kLibraryShowSelectedFolder = 1378;
constexpr int kLibrarySelectedFolder = 1380;  // lParam a QString to fill
constexpr int kLibraryNewNote = 1381;         // wParam the name, lParam the folder
constexpr int kLibraryNewMemo = 1382;         // wParam the name
constexpr int kLibrarySelectedImage = 1385;   // lParam an int to fill
// Library view types.
constexpr int kViewFolderTree = 2;
constexpr int kViewNoteList = 6;
constexpr int kViewSearchResults = 10;
constexpr int kViewScriblets = 13;
// The longest full path of a new note.
constexpr int kMaxNotePath = 256;
// Names tried before the command gives up (a folder that fills up as it is searched).
constexpr int kMaxNameTries = 100000;
// Strings.
constexpr int kNoteString = 3374;
constexpr int kKavelTitle = 128;
constexpr int kPathTooLong = 116;
constexpr int kFailedToOpen = 2050;

// Whether a name is free: nothing of that path exists (a dangling link is something). A path
// whose status cannot be had for another reason (a name too long) is neither.
enum class Name { kFree, kTaken, kUnusable };
// The errno is read straight after lstat, before another call can change it. ENOENT also comes
// back when a folder of the path is missing, so kFree does not prove that the folder exists; that
// shows when the file is made.
Name NameState(const QString& path) {
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) return Name::kTaken;
    return errno == ENOENT ? Name::kFree : Name::kUnusable;
}
// An unusable name counts as existing here, so a caller that looks for a free target does not take
// a path whose status is unknown.
bool Exists(const QString& path) {
    return NameState(path) != Name::kFree;
}

QString DataRoot() {
    return QString::fromStdString(getDataFolder());
}

QString ProgramRoot(const ControlCore::Template& catalogue) {
    return QString::fromStdString(catalogue.getProgramFolder()) + QLatin1Char('/');
}

// Closes the active note window's object panel and stops its recording and replay.
void QuietActiveChild() {
    // The cast gives null when there is no main frame or the window is of another type; then there
    // is no child to quiet.
    auto* frame = dynamic_cast<CMainFrame*>(GetMainFrameWindow());
    if (frame == nullptr) return;
    if (QMdiSubWindow* child = frame->GetActiveChild()) {
        SendKavelMessage(child, UM_CLOSE_OBJECT_PANEL, 0, 0, {}, 0);
        SendKavelMessage(child, UM_STOP_RECORDING, 0, 0, {}, 0);
    }
}

// Empties the own-writes ignore list on every way out of a command.
struct IgnoreListScope {
    // Clearing at the start drops what an earlier command left, so the list holds this command's
    // own paths.
    IgnoreListScope() { ClearWatcherIgnoreList(); }
    ~IgnoreListScope() { ClearWatcherIgnoreList(); }
    void Add(const QString& path) { AddWatcherIgnorePath(path.toLower()); }
};

// The new-note-with-template commands' wizard: the template screen alone, nothing stored.
class SelectCoverNewNoteWizard : public INewNoteWizard {
public:
    // The catalogue is held as a bare pointer and must outlive the wizard. The parent is a
    // QPointer, which turns null if that window is destroyed first.
    SelectCoverNewNoteWizard(const ControlCore::Template* catalogue, QWidget* parent)
        : m_catalogue(catalogue), m_parent(parent) {}
    // The dialog's result goes back unchanged. CommonNewnotewithtemplate reads it as 10 plus the
    // template's position, and anything below 10 as no choice.
    int RunNewNote() override {
        CSelectCover dialog(m_catalogue, m_parent);
        dialog.SetChangeTemplateMode(0, 0);
        return dialog.DoModal();
    }

private:
    const ControlCore::Template* m_catalogue;
    QPointer<QWidget> m_parent;
};

bool IsOneOf(int value, std::initializer_list<int> values) {
    for (int v : values)
        if (v == value) return true;
    return false;
}

}  // namespace

void CApplicationApp::InstallNewNoteWizard() {
    // The lambda reads m_template and m_mainFrame when a wizard is made, not now, so the factory
    // can be installed before either is set.
    m_wizardFactory = [this]() -> std::unique_ptr<INewNoteWizard> {
        return std::make_unique<SelectCoverNewNoteWizard>(m_template.get(), m_mainFrame.get());
    };
}

void CApplicationApp::RegisterNewNoteCommands() {
    InstallNewNoteWizard();
    // The commands work once the start-up has made the program's folders.
    auto on = [this](auto handler) {
        // The flag is tested when the command runs, not when it is registered. The update handlers
        // below only set the enabled state, so a command that arrives while they are off has to be
        // stopped here.
        return [this, handler](int) {
            if (m_newNoteCommandsOn) (this->*handler)();
        };
    };
    OnCommandId(ID_FILE_NEW_NOTE, on(&CApplicationApp::OnNewNote));
    OnCommandId(ID_FILE_NEW_NOTE_TEMPLATE, on(&CApplicationApp::OnNewNoteWithTemplate));
    OnCommandId(ID_TB_NEW_TEMPLATE, on(&CApplicationApp::OnNewNoteWithTemplate));
    OnCommandId(ID_FILE_NEW_SCRIBLET, on(&CApplicationApp::OnNewScriblet));
    OnCommandId(ID_TB_NEW, on(&CApplicationApp::OnNewOfLastKind));
    OnCommandId(ID_TB_NEW_KIND_NOTE, on(&CApplicationApp::OnNewKindNote));
    OnCommandId(ID_TB_NEW_KIND_SCRIBLET, on(&CApplicationApp::OnNewKindScriblet));
    for (int id : {ID_FILE_NEW_NOTE, ID_FILE_NEW_SCRIBLET, ID_TB_NEW, ID_TB_NEW_KIND_NOTE,
                   ID_TB_NEW_KIND_SCRIBLET})
        OnUpdateId(id, [this](CCmdUI& ui) { ui.Enable(m_newNoteCommandsOn); });
    // The wizard belongs to the cover windows; without it the template commands are off.
    for (int id : {ID_FILE_NEW_NOTE_TEMPLATE, ID_TB_NEW_TEMPLATE})
        OnUpdateId(id, [this](CCmdUI& ui) {
            // The factory is looked at on each update, so setting or clearing it later switches
            // these two commands without registering them again.
            ui.Enable(m_newNoteCommandsOn && m_wizardFactory != nullptr);
        });
}

void CApplicationApp::ShowNotice(const QString& title, const QString& message) {
    // A sink, when one is set, takes the notice in place of the dialog.
    if (m_noticeSink) {
        m_noticeSink(title, message);
        return;
    }
    // open() returns at once while the box is still showing, so the box lives on the heap and
    // deletes itself on closing. Code after ShowNotice runs before the user has answered.
    auto* box = new COneButtonDialog(m_mainFrame.get());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->SetTitle(title);
    box->SetMessage(message);
    box->Prepare();
    box->open();
}

// Chooses the folder from the library's view type and selected image, starting from the data
// folder. An empty string means that no note may be made there, and the callers then do nothing,
// without a notice.
QString CApplicationApp::NewNoteFolder(bool withTemplate) const {
    QString folder = DataRoot();
    const int viewType = GetLibraryViewType();
    int image = -1;
    // An answer of -1 leaves no usable image, so the value is reset to one that matches none of
    // the lists below.
    if (SendToLibraryBar(kLibrarySelectedImage, 0, reinterpret_cast<intptr_t>(&image)) == -1)
        image = -1;
    if (viewType == kViewFolderTree) {
        // Images 19 and 20 stop only the template command. With image 19 in the folder tree a
        // plain new note goes on to the selected folder, while the template command gets an empty
        // string.
        if (IsOneOf(image, {3, 4, 5, 16, 17, 18}) || (withTemplate && IsOneOf(image, {19, 20})))
            return QString();
        QString selected;
        SendToLibraryBar(kLibrarySelectedFolder, 0, reinterpret_cast<intptr_t>(&selected));
        if (!selected.isEmpty()) folder = selected;
    } else if (viewType == kViewNoteList) {
        auto* frame = dynamic_cast<CMainFrame*>(GetMainFrameWindow());
        const QString shown = frame != nullptr ? frame->GetLibraryFolder() : QString();
        if (!shown.isEmpty()) folder = shown;
    } else if (IsOneOf(viewType, {7, 8, 9, 11, 12})) {
        return QString();
    } else if (viewType == kViewSearchResults && IsOneOf(image, {3, 4, 5})) {
        return QString();
    }
    // A plain note is moved from the Scriblet folder to the data folder; a note with a template
    // stays where the library points. The paths are compared as text, so both have to be spelt
    // alike to match.
    if (!withTemplate && folder == QString::fromStdString(getScribletFolder())) folder = DataRoot();
    return folder;
}

void CApplicationApp::OnNewNote() {
    ORVI_LOG(1, kLogPrefix, "CApplicationApp::OnNewNote()");
    const QString folder = NewNoteFolder(false);
    // The -1 asks CreateNewNote for the default template of the options.
    if (!folder.isEmpty()) CreateNewNote(folder, -1);
}

void CApplicationApp::OnNewNoteWithTemplate() {
    ORVI_LOG(1, kLogPrefix, "CApplicationApp::OnNewNoteWithTemplate()");
    const QString folder = NewNoteFolder(true);
    if (!folder.isEmpty()) CommonNewnotewithtemplate(folder);
}

void CApplicationApp::OnNewScriblet() {
    CreateNewScribletNote();
}

void CApplicationApp::OnNewOfLastKind() {
    // Kind 1 makes a note and any other value makes a Scriblet.
    if (m_newNoteKind == 1)
        OnNewNote();
    else
        CreateNewScribletNote();
}

void CApplicationApp::OnNewKindNote() {
    // The kind is stored before the note is made, so ID_TB_NEW repeats this choice even when
    // making the note fails.
    m_newNoteKind = 1;
    OnNewNote();
}

void CApplicationApp::OnNewKindScriblet() {
    m_newNoteKind = 0;
    CreateNewScribletNote();
}

void CApplicationApp::CommonNewnotewithtemplate(const QString& folder) {
    std::unique_ptr<INewNoteWizard> wizard = m_wizardFactory ? m_wizardFactory() : nullptr;
    if (!wizard) return;
    QuietActiveChild();
    // Another dialog is already showing, so a second wizard is not started over it.
    if (DialogShownFlag() != 0) {
        ORVI_LOG(0, kLogPrefix, "CApplicationApp::CommonNewnotewithtemplate() Popup duplicate!!");
        return;
    }
    const int result = wizard->RunNewNote();
    // A result of 10 is template 0 and 13 is template 3; anything below 10 ends the command
    // without a note.
    if (result < 10) return;
    // A position the catalogue does not hold makes no note (an empty catalogue counts -1).
    if (result - 10 >= m_template->getTemplateCount()) {
        ORVI_LOG(0, kLogPrefix, "CApplicationApp::CommonNewnotewithtemplate() no such template");
        return;
    }
    CreateNewNote(folder, result - 10);
}

// Tries names until one is free, makes the file, gives it a cover and hands it to the library. On
// 5 March 2024 the names end in _050324, then _050324_1, then _050324_2. True means that the file
// was made; a missing cover does not change that.
bool CApplicationApp::CreateNewNote(const QString& folder, int templateIndex) {
    QuietActiveChild();
    // A negative index stands for the default template, or template 0 when there are no options.
    if (templateIndex < 0)
        templateIndex = NoteOptions() != nullptr ? NoteOptions()->m_values.defaultTemplateIndex : 0;
    const QString templatePath = GetTemplatePath(templateIndex);
    IgnoreListScope ignore;
    for (int n = 0; n < kMaxNameTries; ++n) {
        // The date is taken anew for each try.
        const QString base = QStringLiteral("%1_%2").arg(KavelString(kNoteString),
                                                         Now().toString(QStringLiteral("ddMMyy")));
        const QString name = n == 0 ? base : QStringLiteral("%1_%2").arg(base, QString::number(n));
        const QString path = QStringLiteral("%1/%2.kvx").arg(folder, name);
        const Name state = NameState(path);
        if (state == Name::kTaken) continue;
        // A try that lost its name to another writer has left its paths in the list; they go
        // before the new ones are added. The folder is added as well as the file, because making a
        // file also changes its folder.
        ClearWatcherIgnoreList();
        ignore.Add(path);
        ignore.Add(folder);
        // The length counts the folder, the name and the extension in UTF-16 units, and 256 itself
        // still passes. The test comes before the one for kUnusable, so a path that is too long
        // for lstat gets its own notice and not the general one.
        if (path.size() > kMaxNotePath) {
            ShowNotice(KavelString(kKavelTitle), KavelString(kPathTooLong));
            return false;
        }
        // A longer name with a number would not help here, so the search ends and the notice after
        // the loop is shown.
        if (state == Name::kUnusable) break;
        if (!createNoteFile(path, templatePath, ProgramRoot(*m_template))) {
            if (Exists(path)) continue;  // taken since it was found free
            ShowNotice(KavelString(kKavelTitle), KavelString(kFailedToOpen));
            return false;
        }
        // The cover goes in before the library hears of the note, so the file is complete when it
        // is selected and opened.
        ApplyNextDefaultCoverOnly(path);
        // The Scriblet view is left for the note list before the new-note message is sent.
        if (GetLibraryViewType() == kViewScriblets) SendToLibraryBar(kLibraryShowView, 6, 0);
        // The message carries bare pointers to these locals, so it has to be handled before
        // SendToLibraryBar returns; it cannot be turned into a posted message as it stands.
        QString sentName = name;
        QString sentFolder = folder;
        // The library selects the note and opens it, deleting it again when it cannot be opened;
        // without a library the note is opened here on the same terms.
        if (SendToLibraryBar(kLibraryNewNote, reinterpret_cast<intptr_t>(&sentName),
                             reinterpret_cast<intptr_t>(&sentFolder)) == -1)
            RequestOpenNote(path, 0, 0, 1, 0);
        return true;
    }
    ShowNotice(KavelString(kKavelTitle), KavelString(kFailedToOpen));
    return false;
}

// Works like CreateNewNote, but in the Scriblet folder, with template 0 and without a default
// cover. The name holds the minute, so a second memo at 14:07 on 5 March 2024 becomes
// Scriblet_050324_1407_1.
bool CApplicationApp::CreateNewScribletNote() {
    QuietActiveChild();
    const QString folder = QString::fromStdString(getScribletFolder());
    const QString name =
        QStringLiteral("Scriblet_%1")
            .arg(Now().toString(QStringLiteral("ddMMyy_HHmm")));  // the time is taken once
    IgnoreListScope ignore;
    for (int n = 0; n < kMaxNameTries; ++n) {
        const QString fileName =
            n == 0 ? name : QStringLiteral("%1_%2").arg(name, QString::number(n));
        const QString path = QStringLiteral("%1/%2.kvx").arg(folder, fileName);
        const Name state = NameState(path);
        if (state == Name::kTaken) continue;
        if (state == Name::kUnusable) break;
        ClearWatcherIgnoreList();
        ignore.Add(path);
        ignore.Add(folder);
        if (!createScribletNoteFile(path, GetTemplatePath(0), ProgramRoot(*m_template))) {
            // The name was taken between the check and the creation, so the next number is tried;
            // any other failure ends the command.
            if (Exists(path)) continue;
            ShowNotice(KavelString(kKavelTitle), KavelString(kFailedToOpen));
            return false;
        }
        // The mirror of the switch in CreateNewNote: the note list gives way to the memos, view
        // 13.
        if (GetLibraryViewType() == kViewNoteList) SendToLibraryBar(kLibraryShowView, 13, 0);
        QString sentName = fileName;
        if (SendToLibraryBar(kLibraryNewMemo, reinterpret_cast<intptr_t>(&sentName), 0) == -1)
            RequestOpenNote(path, 0, 0, 1, 0);
        return true;
    }
    ShowNotice(KavelString(kKavelTitle), KavelString(kFailedToOpen));
    return false;
}

// Takes the next cover from the options' list, writes it to a working file, puts it into the note
// and removes the file. A failure is only logged, and the note stays without this cover.
void CApplicationApp::ApplyNextDefaultCoverOnly(const QString& notePath) {
    const QString coverFolder = QString::fromStdString(getSetCoverFolder());
    QDir().mkpath(coverFolder);
    int index = 1;
    if (CNoteOptions* options = NoteOptions()) {
        options->LoadDefaultCoverList();
        const std::vector<unsigned>& list = options->m_defaultCoverList;
        if (!list.empty()) {
            // The list may have shrunk since the position moved on.
            if (options->m_nextCover < 0 || options->m_nextCover >= static_cast<int>(list.size()))
                options->m_nextCover = 0;
            // The position moves on with each note and may end up equal to the list's size; the
            // check above then brings it back to 0. With the list 4, 2 three notes get 4, 2 and 4,
            // as long as both lie below kCoverSlots.
            const unsigned entry = list[static_cast<size_t>(options->m_nextCover++)];
            // The entry is unsigned, so one comparison covers the whole range; an entry outside
            // the slots becomes cover 1.
            index = entry < static_cast<unsigned>(ControlCore::Template::kCoverSlots)
                        ? static_cast<int>(entry)
                        : 1;
        }
    }
    const QString name = GetCoverFileName(index);
    if (name.isEmpty()) return;
    const QString coverFile = coverFolder + QLatin1Char('/') + name;
    bool made = false;
    // Index 0 is not read from a resource: MakeNoteCoverImage makes that picture for the note. The
    // other indexes are loaded from the built-in pictures and saved as PNG.
    if (index != 0) {
        const QImage cover =
            LoadPngResourceImage(static_cast<unsigned>(m_template->getCoverResourceId(index)));
        made = !cover.isNull() && cover.save(coverFile, "PNG");
    } else {
        made = MakeNoteCoverImage(coverFile, notePath);
    }
    if (!made) {
        ORVI_LOG(0, kLogPrefix, "No cover for the new note");
        return;
    }
    if (!RowRefresh::setCoverImage(notePath.toStdString(), std::string(), coverFile.toStdString()))
        ORVI_LOG(0, kLogPrefix, "The new note did not take its cover");
    // The working file goes whether or not the note took the cover.
    QFile::remove(coverFile);
}

// For a note that the library has not been told of yet: sets the cover first, then reports the
// file as changed.
void CApplicationApp::ApplyNextDefaultCover(const QString& notePath) {
    ApplyNextDefaultCoverOnly(notePath);
    QString path = notePath;
    SendToLibraryBar(kLibraryFilesChanged, 1, reinterpret_cast<intptr_t>(&path));
    if (GetLibraryViewType() == kViewScriblets) {
        const QString root = DataRoot();
        // The main frame gets the data folder as the selected path first, and the library is then
        // asked to show the selected folder.
        SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0, reinterpret_cast<intptr_t>(&root));
        SendToLibraryBar(kLibraryShowSelectedFolder, 0, 0);
    }
}

// Returns 1 when the note was made and also when the password prompt was cancelled, so 1 does not
// prove that there is a new note. 0 means failure, and the notice has then been shown.
int CApplicationApp::CopyScribletToNote(const QString& memoPath, const QString& newName) {
    QString password;
    if (IsLockedNote(memoPath)) {
        // Only IDOK and IDCANCEL leave this loop; any other result asks again. For a memo that is
        // not locked the password stays empty.
        for (;;) {
            ORVI_LOG(1, kLogPrefix, "Check m_Password()");
            int result = IDCANCEL;
            if (m_passwordPrompt) {
                result = m_passwordPrompt(memoPath, password);
            } else {
                CCheckPasswordDlg prompt;
                prompt.SetFilePath(memoPath);
                prompt.SetTile(QFileInfo(memoPath).completeBaseName());
                prompt.SetCheckPurpose(0);
                result = prompt.DoModal();
                password = prompt.GetPassword();
            }
            if (result == IDOK) break;
            if (result == IDCANCEL) return 1;
        }
    }
    // The name becomes one path component below the data folder, so a slash or a dot name, which
    // would lead elsewhere, is refused before the target is built.
    if (newName.isEmpty() || newName.contains(QLatin1Char('/')) || newName == QLatin1String(".") ||
        newName == QLatin1String("..") || !QFileInfo(memoPath).isFile()) {
        ShowNotice(KavelString(kKavelTitle), KavelString(kFailedToOpen));
        return 0;
    }
    const QString root = DataRoot();
    QString target = QStringLiteral("%1/%2.kvx").arg(root, newName);
    // For the name Plan this tries Plan.kvx, Plan_1.kvx, Plan_2.kvx and so on.
    for (int n = 1; Exists(target) && n < kMaxNameTries; ++n)
        target = QStringLiteral("%1/%2_%3.kvx").arg(root, newName, QString::number(n));
    IgnoreListScope ignore;
    ignore.Add(target);
    ignore.Add(target + QStringLiteral(".tmp"));
    // The second check catches a search that ran out of tries, so the conversion is not started on
    // a target that exists.
    if (Exists(target) ||
        !RowRefresh::convertScribletMemo(memoPath.toStdString(), target.toStdString(),
                                         password.toStdString())) {
        ShowNotice(KavelString(kKavelTitle), KavelString(kFailedToOpen));
        return 0;
    }
    // No new-note message is sent on this path, so the variant that also tells the library is
    // used.
    ApplyNextDefaultCover(target);
    QString memo = memoPath;
    SendToLibraryBar(kLibraryNotifyItem, 0, reinterpret_cast<intptr_t>(&memo));
    return 1;
}
