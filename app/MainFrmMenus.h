#pragma once

// What the main frame's menus need beside the frame: the dialogs of other parts of the program
// that its Tools and sign-out commands run, and the entries of the toolbar's My menu popup.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The dialogs the frame's commands open; a later part of the program gives each. Without one
// the command does nothing after its common steps.
class IFrameDialogs {
public:
    virtual ~IFrameDialogs() = default;
    // The options dialog, modal.
    virtual void RunOptions() = 0;
    // Sign out: whether the user agreed that the account's synced notes are deleted (true when
    // the library holds none).
    virtual bool ConfirmSyncedNotesDeletion() = 0;
    // The cover editor of the note, modal; password is the note's when it is locked.
    virtual void RunCoverEditor(const QString& notePath, const QString& password) = 0;
    // Import and export through the import/export window: the Google documents, the note at
    // the path (empty: the library's selection) as images (3).
    virtual void ImportGoogleDocs() = 0;
    virtual void ExportKavelFilesToImage(const QString& notePath, int kind) = 0;
    virtual void ExportGoogleDocs() = 0;
    // The new-note wizard, modal, in its mode: 0 changes the default cover, 1 the default
    // template (stored), 2 the first run's choice after the welcome.
    virtual void RunSelectCover(int mode, bool store) = 0;
    // The background-image downloads dialog, modal.
    virtual void RunDownloads() = 0;
    // Whether the machine has a network connection (the downloads need one).
    virtual bool IsOnline() = 0;
};

// The password prompt of a locked note: IDOK with the verified password, 3 after a wrong one
// (asked again), anything else to give up.
using FramePasswordPrompt =
    std::function<int(const QString& notePath, const QString& title, QString& password)>;

// One entry of the My menu popup: a separator (index 0) or a command of the toolbar.
struct MyMenuPopupEntry {
    int index = 0;
    bool separator = false;
    int command = 0;
};
// The entries from the settings' My menu list: each index 0 to 14 at a list position at or
// beyond the first item the toolbar does not show; other texts are left out.
std::vector<MyMenuPopupEntry> MyMenuPopupEntries(const QStringList& list, int firstHidden);
