/*
 * Prints notes as pictures, one page to a sheet. Print settles which notes take part, hands a
 * single note already open over to its editor, drops the locked ones, adds up the pages and runs
 * the chooser; PrintSheets then walks the remaining notes with one running sheet number and
 * captures each page just before it is drawn. The total, the range picked in the dialog and the
 * drawing must all come from the same list and the same page count, or sheet numbers would point
 * at the wrong pages.
 */
#include "FileManager/LibraryPrint.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRectF>
#include <algorithm>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/PrintToFile.h"
#include "LibraryCoreQt.h"
#include "NoteReader/NoteReader.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "orvi/Log.h"
#include "orvi/NoteDoc.h"

namespace {

constexpr const char* kPrintLog = "[APP] ";
// A note holds at most this many pages.
constexpr int kPrintPageLimit = 500;

// Both the total for the dialog and the walk in PrintSheets use this count, so their sheet numbers
// agree. A negative count becomes 0, and a note of 620 pages counts as 500.
int PageCountOf(const QString& note) {
    return std::clamp(FileInfo::getInnerNoteCount(note), 0, kPrintPageLimit);
}

// The page captured for printing; null when there is no such page or the engine gives none.
QImage CapturePage(Orvi::NoteDoc& note, int pageIndex) {
    Orvi::PageDoc* page = note.GetPage(pageIndex);
    if (page == nullptr) return {};
    PageCaptureHelper capture;
    capture.SetHyperTextViewEnabled(true);
    // Binding and capturing a page share the engine's page state with the canvases.
    PenSdkLock lock;
    capture.setPageDoc(page);
    Orvi::Bitmap* bitmap = capture.capturePage(CLibraryPrinter::kCaptureScale);
    if (bitmap == nullptr) return {};
    // The copy owns its pixels, so the picture stays valid after the engine bitmap is destroyed on
    // the next line.
    QImage picture = getCBitmap(bitmap).copy();
    capture.destroyBitmap(bitmap);
    return picture;
}

}  // namespace

bool CLibraryPrintDialogChooser::Choose(QWidget* parent, QPrinter& printer, int maxPage,
                                        bool pageRange) {
    PrintToFile::PrintDialog dialog(&printer, parent);
    // At least 1, so that the dialog gets a valid range even when maxPage is 0.
    const int last = std::max(1, maxPage);
    dialog.setMinMax(1, last);
    dialog.setFromTo(1, last);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, pageRange);
    return dialog.exec() == QDialog::Accepted;
}

// Without a chooser the system dialog is used, so Print can call m_chooser without a null check.
CLibraryPrinter::CLibraryPrinter(std::shared_ptr<ILibraryPrintChooser> chooser, QWidget* parent)
    : m_chooser(chooser ? std::move(chooser) : std::make_shared<CLibraryPrintDialogChooser>()),
      m_parent(parent) {}

QStringList CLibraryPrinter::NotesOf(int printKind, const QStringList& paths,
                                     const QString& heldItem) {
    if (PrintsSeveral(printKind)) return paths;
    if (!heldItem.isEmpty()) return {heldItem};
    if (!paths.isEmpty()) return {paths.front()};
    return {};
}

int CLibraryPrinter::Print(int printKind, const QStringList& paths, const QString& heldItem) {
    QPrinter printer(QPrinter::HighResolution);
    return Print(printKind, paths, heldItem, printer);
}

int CLibraryPrinter::Print(int printKind, const QStringList& paths, const QString& heldItem,
                           QPrinter& printer) {
    ORVI_LOG(0, kPrintLog, "OnPreparePrinting()");
    const bool several = PrintsSeveral(printKind);
    QStringList notes = NotesOf(printKind, paths, heldItem);
    // A note open in an editor is printed there.
    if (!several && notes.size() == 1 && m_activate && m_activate(notes.front())) {
        SendMessageToMainFrame(UM_FORWARD_TO_CHILD, 0, 0);
        return 0;
    }
    // Locked notes would print blank sheets: they are left out, and named.
    QStringList locked;
    // erase returns the entry that follows the removed one, so the iterator advances by itself
    // only for a note that stays.
    for (auto it = notes.begin(); it != notes.end();) {
        if (FileInfo::isLocked(*it)) {
            locked.push_back(QFileInfo(*it).completeBaseName());
            it = notes.erase(it);
        } else {
            ++it;
        }
    }
    const QString title = QStringLiteral("Kavel");
    if (!locked.isEmpty() && m_notice)
        m_notice(title, QCoreApplication::translate("Kavel", "Locked notes are not printed: %1")
                            .arg(locked.join(QStringLiteral(", "))));
    int total = 0;
    for (const QString& note : notes) total += PageCountOf(note);
    if (total == 0) {
        // When locked notes were the reason for having nothing to print, the notice above has said
        // so and a second one is held back.
        if (locked.isEmpty() && m_notice) m_notice(title, KavelString(2050));
        return 0;
    }
    if (!m_chooser->Choose(m_parent, printer, total, !several)) return 0;
    int first = 1;
    int last = total;
    // The range is forced into the sheets that exist: of 12 sheets, 5 to 20 becomes 5 to 12, and 8
    // to 3 becomes 8 to 8. An end page of 0 means up to the last sheet.
    if (!several && printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage(), 1, total);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() : total, first, total);
    }
    ORVI_LOG(0, kPrintLog, "OnBeginPrinting()");
    const int printed = PrintSheets(printer, notes, first, last);
    ORVI_LOG(0, kPrintLog, "OnEndPrinting()");
    return printed;
}

int CLibraryPrinter::PrintSheets(QPrinter& printer, const QStringList& notes, int first, int last) {
    if (first < 1 || last < first) return 0;
    // The redirect is set up before the painter begins on the printer, and committed only after
    // the painter has ended.
    PrintToFile::Redirect file(printer);
    if (!file.ok()) return -1;
    QPainter painter;
    if (!painter.begin(&printer)) return -1;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(QPointF(0, 0),
                      printer.pageLayout().paintRectPixels(printer.resolution()).size());
    int printed = 0;
    bool stopped = false;
    // Every sheet after the first starts a new page.
    auto nextSheet = [&]() {
        // The first sheet needs no newPage, since begin has opened it. A failed newPage sets
        // stopped, which ends the loops over sheets and notes; the sheets done so far still count.
        if (printed > 0 && !printer.newPage()) stopped = true;
        return !stopped;
    };
    auto draw = [&](const QImage& picture) {
        if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return;
        // The picture grows or shrinks to the largest size that keeps its shape: 1000 by 1000 on
        // an area of 2000 by 3000 becomes 2000 by 2000, with 500 left free above and below.
        const QSizeF fitted = QSizeF(picture.size()).scaled(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.x() + (area.width() - fitted.width()) / 2,
                            area.y() + (area.height() - fitted.height()) / 2, fitted.width(),
                            fitted.height());
        painter.drawImage(target, picture);
    };
    // Notes of 3 and 4 pages with sheets 2 to 5 asked for: the first note gives sheets 2 and 3;
    // then before is 3, and the second gives sheets 4 and 5, its page indexes 0 and 1.
    int before = 0;  // the sheets of the notes before this one
    for (const QString& note : notes) {
        if (stopped || before >= last) break;
        const int count = PageCountOf(note);
        const int from = std::max(first, before + 1);
        const int to = std::min(last, before + count);
        if (from <= to) {
            ORVI_LOG(0, kPrintLog, "OnPrint()");
            // Kept outside the callback, so the loop after it goes on at the sheet where the
            // callback stopped.
            int sheet = from;
            // The note is opened once for all of its sheets.
            useReadOnlyNote(LibraryCoreQt::toUtf8(note), nullptr, [&](Orvi::NoteDoc& doc) {
                for (; sheet <= to; ++sheet) {
                    if (!nextSheet()) return false;
                    // A null picture draws nothing, yet the sheet has been started and is counted,
                    // which keeps later pages on their own sheet numbers.
                    draw(CapturePage(doc, sheet - before - 1));
                    ++printed;
                }
                return true;
            });
            // A note that could not be opened leaves its sheets blank.
            for (; sheet <= to && !stopped; ++sheet) {
                if (!nextSheet()) break;
                ++printed;
            }
        }
        before += count;
    }
    // Sheets may have been drawn by now, but a failed end or commit still makes the whole job
    // count as failed.
    if (!painter.end() || !file.Commit()) return -1;
    return printed;
}
