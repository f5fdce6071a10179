#pragma once

// Printing whole notes from the library without opening them in an editor: one sheet per page,
// each showing a picture of the page fitted to the sheet and centred. Several notes print whole,
// one after the other in the order given; one note may print a range of its pages. Each note is
// opened once, read-only, for all of its sheets. Locked notes are left out before the print
// dialog, and a notice names them. UI thread.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

// The print dialog step: sets the printer up for the pages 1 to maxPage, with a page range only
// when pageRange is true; true when the user chose to print.
class ILibraryPrintChooser {
public:
    virtual ~ILibraryPrintChooser() = default;
    virtual bool Choose(QWidget* parent, QPrinter& printer, int maxPage, bool pageRange) = 0;
};

// The system's print dialog.
class CLibraryPrintDialogChooser : public ILibraryPrintChooser {
public:
    bool Choose(QWidget* parent, QPrinter& printer, int maxPage, bool pageRange) override;
};

class CLibraryPrinter {
public:
    // Print kinds: the selection kinds of several notes print every listed note whole.
    static constexpr int kKindOneNote = 2;
    static constexpr int kKindNotes = 6;
    static constexpr int kKindMemos = 7;
    // Pages are captured at this scale.
    static constexpr float kCaptureScale = 0.5f;

    // A one-button notice (title, text).
    using Notice = std::function<void(const QString& title, const QString& text)>;
    // Whether the note is open in an editor; when it is, its window is activated (and true).
    using ActivateOpenNote = std::function<bool(const QString& path)>;

    explicit CLibraryPrinter(std::shared_ptr<ILibraryPrintChooser> chooser = nullptr,
                             QWidget* parent = nullptr);

    void SetNotice(Notice notice) { m_notice = std::move(notice); }
    void SetActivateOpenNote(ActivateOpenNote activate) { m_activate = std::move(activate); }

    // The notes that print for the kind: every listed note for several notes, else the one note
    // (the library's held item, or the first listed when none is held).
    static QStringList NotesOf(int printKind, const QStringList& paths, const QString& heldItem);
    static bool PrintsSeveral(int printKind) {
        return printKind == kKindNotes || printKind == kKindMemos;
    }

    // The whole print command: a single note open in an editor is printed by its editor (its
    // window activated and the frame asked to pass the print on); otherwise locked notes are left
    // out and named, the dialog runs and the sheets print. The number of sheets printed; 0 when
    // nothing printed, -1 when the printer could not start.
    int Print(int printKind, const QStringList& paths, const QString& heldItem, QPrinter& printer);
    // The same on the system's default printer.
    int Print(int printKind, const QStringList& paths, const QString& heldItem);

    // Prints the sheets first to last (numbered from 1 over the notes in order) of the notes.
    // A page that cannot be opened or captured leaves its sheet blank.
    static int PrintSheets(QPrinter& printer, const QStringList& notes, int first, int last);

private:
    std::shared_ptr<ILibraryPrintChooser> m_chooser;
    QWidget* m_parent;
    Notice m_notice;
    ActivateOpenNote m_activate;
};
