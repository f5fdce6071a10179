#pragma once

// The editor view's state for the page option dialogs, printing and sending: the background
// dialog's choice while it is up, the dialogs it runs (not owned) and the send worker.

#include <QString>
#include <atomic>
#include <memory>
#include <thread>

class INotePrintDialog;
class IPageBackgroundDialog;
class IPageGridDialog;

struct NoteEditViewOptions {
    ~NoteEditViewOptions() {
        if (sendThread.joinable()) sendThread.join();
    }

    // The background dialog's picture and pattern paths, whether the picture is a repeating
    // texture, and whether a preview is on the page during this dialog.
    QString backgroundPath;
    QString patternPath;
    int tileFlag = 0;
    int previewApplied = 0;

    IPageBackgroundDialog* backgroundDialog = nullptr;
    IPageGridDialog* gridDialog = nullptr;
    INotePrintDialog* printDialog = nullptr;

    // The last send: its worker and whether it still runs.
    std::thread sendThread;
    std::shared_ptr<std::atomic<bool>> sendRunning = std::make_shared<std::atomic<bool>>(false);
};
