#include "FileManager/DeleteMessage.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr int kWidth = 458;
constexpr int kHeightBelowCaption = 133;

QString Text(const char* source) {
    return QCoreApplication::translate("Kavel", source);
}

QString Counted(const char* source, int n) {
    return Text(source).replace(QLatin1String("%d"), QString::number(n));
}

QString Counted(const char* source, int first, int second) {
    QString text = Text(source);
    const int at = text.indexOf(QLatin1String("%d"));
    if (at >= 0) text.replace(at, 2, QString::number(first));
    return text.replace(QLatin1String("%d"), QString::number(second));
}

// Kind 1: folders a, items (notes and Scriblet memos) b.
QString DeleteText(int a, int b) {
    if (a >= 1 && b >= 1) {
        if (a == 1 && b == 1) return Text("1 folder and 1 item will be deleted.");
        if (a >= 2 && b == 1) return Counted("%d folders and 1 item will be deleted.", a);
        if (a == 1) return Counted("1 folder and %d items will be deleted.", b);
        return Counted("%d folders and %d items will be deleted.", a, b);
    }
    if (b >= 2) return Counted("%d items will be deleted.", b);
    if (b == 1) return Text("The selected item will be deleted.");
    if (a == 1) return Text("The selected folder will be deleted.");
    if (a >= 2) return Counted("%d folders will be deleted.", a);
    return Text("This will be deleted.");
}

// Kind 3.
QString RestoreText(int a, int b) {
    if (a >= 1 && b >= 1) {
        if (a == 1 && b == 1) return Text("1 folder and 1 item will be restored.");
        if (a >= 2 && b == 1) return Counted("%d folders and 1 item will be restored.", a);
        if (a == 1) return Counted("1 folder and %d items will be restored.", b);
        return Counted("%d folders and %d items will be restored.", a, b);
    }
    if (b >= 2) return Counted("%d items will be restored.", b);
    if (a >= 2) return Counted("%d folders will be restored.", a);
    if (b == 1) return Text("The selected item will be restored.");
    if (a == 1) return Text("The selected folder will be restored.");
    return QString();
}

}  // namespace

CDeleteMessage::CDeleteMessage(QWidget* parent) : CMessageBoxBase(981, parent) {
    m_message = MakeText("Message");
    m_ok = MakeButton("OK", IDOK);
    m_cancel = MakeButton("Cancel", IDCANCEL);
    m_ok->setDefault(true);
}

QString CDeleteMessage::MessageText(int kind, int notes, int folders, int scriblets) {
    const int a = folders;
    const int b = notes + scriblets;
    switch (kind) {
        case kDelete:
            return DeleteText(a, b);
        case kEmpty:
            return a + b == 1 ? Text("1 item will be removed permanently.")
                              : Counted("%d items will be removed permanently.", a + b);
        case kRestore:
            return RestoreText(a, b);
        case kEmptyAll:
            return Text("All deleted items will be removed permanently.");
        case kRestoreAll:
            return Text("All deleted items will be restored.");
        case kBackgrounds:
            if (notes > 1) return Counted("%d background images will be deleted.", notes);
            if (notes == 1) return Text("This background image will be deleted.");
            return QString();
        case kSyncedNotes:
            return Text("All synced notes will be deleted.") + QLatin1Char('\n') +
                   Text("Do you want to continue?");
        default:
            return QString();
    }
}

QString CDeleteMessage::CaptionText(int kind) {
    switch (kind) {
        case kDelete:
        case kBackgrounds:
        case kSyncedNotes:
            return KavelString(128);
        case kEmpty:
        case kEmptyAll:
            return Text("Empty");
        case kRestore:
        case kRestoreAll:
            return Text("Restore");
        default:
            return QString();
    }
}

void CDeleteMessage::Prepare() {
    ORVI_LOG(2, kLogPrefix, "CDeleteMessage::OnInitDialog()");
    setFixedSize(kWidth, CaptionHeight + kHeightBelowCaption);
    if (parentWidget()) MoveCentredOver(this, parentWidget()->window());
    if (m_nKind == kSyncedNotes)
        m_message->setGeometry(86, 23, 320, 40);
    else
        m_message->setGeometry(86, 33, 320, 20);
    m_separator->setGeometry(0, 88, kWidth, 1);
    m_ok->setGeometry(262, 97, 86, 26);
    m_cancel->setGeometry(358, 97, 86, 26);
    QString text = MessageText(m_nKind, m_nNotes, m_nFolders, m_nScriblets);
    if (!m_sMore.isEmpty()) text += QLatin1Char('\n') + m_sMore;
    m_message->setText(text);
    setWindowTitle(CaptionText(m_nKind));
    m_ok->setText(KavelString(59441));
    m_cancel->setText(KavelString(59442));
}

void CDeleteMessage::showEvent(QShowEvent* event) {
    Prepare();
    CMessageBoxBase::showEvent(event);
}
