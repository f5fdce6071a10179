/*
 * Sets up the print dialog for a page count and paints one picture per sheet onto the printer.
 * SystemDialog::Run passes its dialog through ConfigureDialog and leaves the user's choice in the
 * QPrinter. PrintSheets reads the range back from that same printer, so the printer object is what
 * links the two steps.
 */
#include "Note/NotePrinter.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRect>
#include <algorithm>

#include "Common/PrintToFile.h"

namespace NotePrinter {

void ConfigureDialog(QPrintDialog& dialog, int maxPage, bool pageEntry) {
    const int last = std::max(1, maxPage);
    dialog.setMinMax(1, last);
    dialog.setFromTo(1, last);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, pageEntry);
}

bool SystemDialog::Run(QWidget* parent, QPrinter& printer, int maxPage, bool pageEntry) {
    PrintToFile::PrintDialog dialog(&printer, parent);
    ConfigureDialog(dialog, maxPage, pageEntry);
    return dialog.exec() == QDialog::Accepted;
}

int PrintSheets(QPrinter& printer, int sheetCount, const std::function<int(int sheet)>& pageOfSheet,
                const std::function<QImage(int page)>& capture) {
    if (sheetCount < 1) return 0;
    int first = 1;
    int last = sheetCount;
    // The ends are clamped in this order so that no lower bound exceeds its upper one: with 5
    // sheets, a range of 3 to 9 prints 3 to 5, and 7 to 9 prints sheet 5 alone.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage(), 1, sheetCount);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() : sheetCount, first, sheetCount);
    }
    PrintToFile::Redirect file(printer);
    if (!file.ok()) return -1;
    QPainter painter;
    if (!painter.begin(&printer)) return -1;
    const QRect area(QPoint(0, 0),
                     printer.pageLayout().paintRectPixels(printer.resolution()).size());
    int printed = 0;
    for (int sheet = first; sheet <= last; ++sheet) {
        // The printer already stands on its first page after begin, so a new page is needed only
        // between sheets. A refusal ends the loop, but the sheets painted so far are still
        // committed and counted.
        if (sheet > first && !printer.newPage()) break;
        const QImage picture =
            capture ? capture(pageOfSheet ? pageOfSheet(sheet) : sheet - 1) : QImage();
        if (!picture.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(area, picture);
        }
        ++printed;
    }
    if (!painter.end() || !file.Commit()) return -1;
    return printed;
}

}  // namespace NotePrinter
