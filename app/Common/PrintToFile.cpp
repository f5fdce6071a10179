/*
 * Two separate helpers for printing to a file. PrintDialog puts a question in front of the print
 * dialog's own check of the chosen name. Redirect is built once the printer has its output file
 * name: it points the printer at a temporary file, and Commit, called when the printing is
 * finished, renames that file over the chosen name. The destructor removes an uncommitted file and
 * gives the printer its name back.
 */
#include "Common/PrintToFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMetaObject>
#include <QPrinter>
#include <QTemporaryFile>
#include <cstdio>

#include "Common/FileExistDialog.h"
#include "Common/KavelDialog.h"
#include "orvi/Log.h"

namespace PrintToFile {

namespace {

constexpr const char* kLogPrefix = "[APP] ";
// A printed file is readable by all, as a file a program writes under the usual umask.
constexpr QFileDevice::Permissions kPrintedPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
    QFileDevice::ReadOther;

}  // namespace

PrintDialog::PrintDialog(QPrinter* printer, QWidget* parent) : QPrintDialog(printer, parent) {
    // The dialog checks the chosen file when its Print button is pressed; the link is asked
    // about first. Where the dialog checks otherwise, it is left as it is.
    for (QDialogButtonBox* buttons : findChildren<QDialogButtonBox*>()) {
        if (!QObject::disconnect(buttons, SIGNAL(accepted()), this, SLOT(_q_checkFields())))
            continue;
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            // The slot is private to Qt's dialog, so it is called by its name; when the answer is
            // No it is not called at all and the dialog stays open.
            if (ConfirmLink()) QMetaObject::invokeMethod(this, "_q_checkFields");
        });
    }
}

bool PrintDialog::ConfirmLink() {
    const auto* file = findChild<QLineEdit*>(QStringLiteral("filename"));
    const QString target = file != nullptr && file->isEnabled() ? file->text() : QString();
    const QByteArray path = QFile::encodeName(target);
    struct stat entry {};
    struct stat led {};
    // lstat looks at the entry itself and stat follows it, so the question comes only for a link
    // whose target cannot be reached; a link to an existing file returns true at the last test.
    if (target.isEmpty() || ::lstat(path.constData(), &entry) != 0 || !S_ISLNK(entry.st_mode) ||
        ::stat(path.constData(), &led) == 0)
        return true;  // nothing there, or an entry the dialog asks about itself
    FileExistDialog prompt(this);
    prompt.m_strPath = target;
    prompt.m_nMessageKind = 1;
    prompt.m_bSingleItem = true;
    prompt.m_bNoNotify = true;
    if (prompt.DoModal() != IDOK) return false;
    // unlink takes the link away, not what it points to.
    if (::unlink(path.constData()) != 0) {
        ORVI_LOG(0, kLogPrefix, "print: the link under the chosen name could not go");
        return false;
    }
    return true;
}

Redirect::Redirect(QPrinter& printer) : m_printer(printer) {
    if (printer.outputFileName().isEmpty()) return;
    m_target = printer.outputFileName();
    QTemporaryFile file(QFileInfo(m_target).path() + QStringLiteral("/.kavel-print-XXXXXX.pdf"));
    // The file must outlive this local object, so its removal falls to the failure branch below or
    // to the destructor.
    file.setAutoRemove(false);
    // QTemporaryFile creates its file for the owner alone, hence the wider permissions.
    if (!file.open() || !file.setPermissions(kPrintedPermissions)) {
        ORVI_LOG(0, kLogPrefix, "print: no private file beside the chosen one");
        if (!file.fileName().isEmpty()) QFile::remove(file.fileName());
        m_ok = false;
        // The printer's name is still unchanged here; an empty target tells the destructor to
        // restore nothing.
        m_target.clear();
        return;
    }
    m_scratch = file.fileName();
    file.close();
    printer.setOutputFileName(m_scratch);
}

Redirect::~Redirect() {
    if (!m_scratch.isEmpty()) QFile::remove(m_scratch);
    if (!m_target.isEmpty()) m_printer.setOutputFileName(m_target);
}

bool Redirect::Commit() {
    if (!m_ok) return false;
    if (m_scratch.isEmpty()) return true;
    const QByteArray from = QFile::encodeName(m_scratch);
    const QByteArray to = QFile::encodeName(m_target);
    // rename replaces the entry under the name, so a link there is itself replaced and not
    // followed.
    if (std::rename(from.constData(), to.constData()) != 0) {
        ORVI_LOG(0, kLogPrefix, "print: the printed file could not take the chosen name");
        return false;
    }
    // With the name cleared the destructor leaves the finished file alone, and a second Commit
    // returns true.
    m_scratch.clear();
    return true;
}

}  // namespace PrintToFile
