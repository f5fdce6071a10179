#pragma once

// Printing to a file (the print dialog's PDF printer) never writes through the entry under the
// chosen name: the sheets go to a private file beside it, which then takes that entry's place.
// A link under the name that leads nowhere, which the print dialog does not ask about (and opens
// through), is asked about as an existing entry.

#include <QPrintDialog>
#include <QString>

class QPrinter;
class QWidget;

namespace PrintToFile {

// The system's print dialog, which before its own checks of the chosen file (they open it, and
// so would make the file a dangling link names, then remove the link) asks about a link that
// leads nowhere as an existing file: No keeps the dialog open, Yes takes the link away for the
// print's file.
class PrintDialog : public QPrintDialog {
public:
    PrintDialog(QPrinter* printer, QWidget* parent);

private:
    // Whether the dialog's checks may go on.
    bool ConfirmLink();
};

// While it lives, a print to a file goes to a private file beside the chosen one (in the same
// folder, so that it can be renamed over); Commit puts it in the chosen entry's place. Without a
// commit the private file is removed. The printer's file name is restored either way.
class Redirect {
public:
    explicit Redirect(QPrinter& printer);
    ~Redirect();
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

    // False when the private file could not be made (nothing can be printed) or put in place.
    bool ok() const { return m_ok; }
    bool Commit();

private:
    QPrinter& m_printer;
    QString m_target;   // the chosen file ("" when the print goes to no file)
    QString m_scratch;  // the private file beside it
    bool m_ok = true;
};

}  // namespace PrintToFile
