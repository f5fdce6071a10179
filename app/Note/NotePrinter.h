#pragma once

// Printing a note's pages, one page picture a sheet: the print dialog set up for a page count
// (page entry only when the pages are not fixed by a selection), and the sheets printed from a
// printer whose range the dialog left. Shared by the editor and the Scriblet window. UI thread.

#include <QImage>
#include <functional>

class QPrintDialog;
class QPrinter;
class QWidget;

// The print dialog step: shows the dialog for the printer offering the pages 1 to maxPage, with
// or without page entry; true when the user chose to print.
class INotePrintDialog {
public:
    virtual ~INotePrintDialog() = default;
    virtual bool Run(QWidget* parent, QPrinter& printer, int maxPage, bool pageEntry) = 0;
};

namespace NotePrinter {

// Pages are captured at this scale for printing.
inline constexpr float kCaptureScale = 0.5f;

// Offers the sheets 1 to maxPage (at least 1) as one range, print to file, and page entry only
// when asked.
void ConfigureDialog(QPrintDialog& dialog, int maxPage, bool pageEntry);

// The system's print dialog.
class SystemDialog : public INotePrintDialog {
public:
    bool Run(QWidget* parent, QPrinter& printer, int maxPage, bool pageEntry) override;
};

// Prints the sheets of the printer's range (all of 1 to sheetCount when it has none): sheet s
// shows the capture of the page pageOfSheet(s) stretched over the printable area; a page that
// gives no picture leaves its sheet blank. Returns the number of sheets printed, -1 when the
// printer could not start.
int PrintSheets(QPrinter& printer, int sheetCount, const std::function<int(int sheet)>& pageOfSheet,
                const std::function<QImage(int page)>& capture);

}  // namespace NotePrinter
