// The editor's printing (one page picture a sheet, the pages of the print preview's selection or
// all of them) and its "Send to" command, which mails the saved note file from a worker.

#include <QImage>
#include <QPrinter>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>

#include "AppPaths/AppPaths.h"
#include "Common/CommonUtil.h"
#include "Common/MapiSession.h"
#include "Common/ThreadName.h"
#include "Note/NoteEditDocument.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewImpl.h"
#include "Note/NotePrinter.h"
#include "NoteHelper/NoteHelper.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "orvi/Log.h"

namespace {

// Turns note pages into pictures for the printer and runs the mailing of the note's file on a
// second thread. Printing goes from OnFilePrint through the dialog in OnPreparePrinting to
// OnPrint, which has each sheet's page captured through CapturePagePicture. Mailing saves a
// changed note first and then hands only its path to the worker. The shared sendRunning flag tells
// the view whether that worker is still busy.
constexpr const char* kPrintLog = "[APP] ";
constexpr const char* kSendThreadName = "ThFileSendto";

}  // namespace

void CNoteEditView::SetPrintDialog(INotePrintDialog* dialog) {
    m_impl->options.printDialog = dialog;
}

// With stateOnly nothing is run and the result says whether the command is available now.
// Otherwise true means the command was handled here, even if it did nothing, and false leaves it
// to the caller.
bool CNoteEditView::OnOptionCommand(int command, bool stateOnly) {
    switch (command) {
        case ID_NOTE_PRINT:
            if (!stateOnly) OnFilePrint();
            return stateOnly ? IsNoteOpen() : true;
        case ID_NOTE_SEND_TO:
        case ID_NOTE_MY_MENU_SEND_TO:
            if (!stateOnly) OnFileSendto();
            return stateOnly ? IsNoteOpen() && IsSendtoRunning() == 0 : true;
        default:
            return false;
    }
}

bool CNoteEditView::OnPreparePrinting(QPrinter& printer) {
    ORVI_LOG(1, kPrintLog, "CNoteEditView::OnPreparePrinting()");
    if (!IsNoteOpen()) return false;
    const int selected = m_impl->document.GetPrintPageCount();
    const int lastPage = selected > 0 ? selected : GetNoteHelper()->getTotalPageCount();
    NotePrinter::SystemDialog system;
    INotePrintDialog* dialog =
        m_impl->options.printDialog != nullptr ? m_impl->options.printDialog : &system;
    // The pages of a selection are fixed: they are offered without page entry.
    return dialog->Run(this, printer, lastPage, selected == 0);
}

// Returns -1 without an open note. Sheets count from 1 and pages from 0: sheet 3 prints page index
// 2, or entry 2 of the selection when there is one.
int CNoteEditView::OnPrint(QPrinter& printer) {
    ORVI_LOG(1, kPrintLog, "CNoteEditView::OnPrint()");
    if (!IsNoteOpen()) return -1;
    const int selected = m_impl->document.GetPrintPageCount();
    const int sheets = selected > 0 ? selected : GetNoteHelper()->getTotalPageCount();
    const auto pageOfSheet = [this, selected](int sheet) {
        return selected > 0 ? m_impl->document.GetPrintPageAt(sheet - 1) : sheet - 1;
    };
    return NotePrinter::PrintSheets(printer, sheets, pageOfSheet, [this](int page) {
        return CapturePageForPrint(page, NotePrinter::kCaptureScale);
    });
}

void CNoteEditView::OnFilePrint() {
    if (!IsNoteOpen()) return;
    RefreshChangedPageThumbnail();
    QPrinter printer(QPrinter::HighResolution);
    if (!OnPreparePrinting(printer)) return;
    OnPrint(printer);
}

QImage CNoteEditView::CapturePageForPrint(int pageIndex, float scale) {
    return CapturePagePicture(pageIndex, scale);
}

QImage CNoteEditView::CapturePagePicture(int pageIndex, float scale) {
    // Held until the return, so the page lookup, the capture and the release of the bitmap run
    // under one lock.
    PenSdkLock lock;
    if (!IsNoteOpen()) return {};
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (pageIndex < 0 || pageIndex >= note->getTotalPageCount()) return {};
    Orvi::PageDoc* page = note->getPageDoc(pageIndex);
    if (page == nullptr) return {};
    PageCaptureHelper capture;
    capture.SetHyperTextViewEnabled(true);
    capture.setPageDoc(page);
    Orvi::Bitmap* bitmap = capture.capturePage(scale);
    if (bitmap == nullptr) return {};
    // The deep copy owns its pixels, so the picture stays valid once the bitmap is destroyed on
    // the next line.
    QImage picture = getCBitmap(bitmap).copy();
    capture.destroyBitmap(bitmap);
    return picture;
}

int CNoteEditView::IsSendtoRunning() const {
    return m_impl->options.sendRunning->load() ? 1 : 0;
}

void CNoteEditView::OnFileSendto() {
    ORVI_LOG(1, kPrintLog, "CNoteEditView::OnFileSendto()");
    NoteEditViewOptions& o = m_impl->options;
    // One mailing at a time: a second request while the worker runs is dropped without a message.
    if (IsSendtoRunning() != 0 || !IsNoteOpen()) return;
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (note->isNoteChanged()) {
        OnSaveNote();
        // A failed save has told the user; the old file is not mailed in its place.
        if (note->isNoteChanged()) return;
    }
    SendToChildFrame(UM_NOTE_CLOSE_OBJECT_PANEL, 0, 0);
    SendToChildFrame(UM_NOTE_STOP_RECORDING, 0, 0);
    // The flag is already false here, so an earlier worker has finished its mailing and the wait
    // is short. Without the join, assigning to a thread that is still joinable would end the
    // program.
    if (o.sendThread.joinable()) o.sendThread.join();
    // The note is one attachment: its path is never split.
    const QStringList paths{note->getCurrentNoteFullPath()};
    std::shared_ptr<std::atomic<bool>> running = o.sendRunning;
    // Set before the thread starts, so IsSendtoRunning is right from this moment. The worker
    // captures the paths and the shared flag by value and not the view; the flag therefore lives
    // as long as the worker needs it.
    running->store(true);
    o.sendThread = std::thread([paths, running] {
        SetDebuggerThreadName(kSendThreadName);
        SendNotesByMail(paths);
        running->store(false);
    });
}
