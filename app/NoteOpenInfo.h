#pragma once

// The open request of one note: what the open operation decided (folder, title, password, the
// first page, the new-note and add-page flags), carried by value through the document template
// into the note's document, which adds the canvas window and rectangles before the note opens.

#include <QRectF>
#include <QString>
#include <memory>

class QWidget;
namespace ControlCore {
class OpenedNoteDocument;
}

struct NoteOpenInfo {
    int firstWord = 0;
    // The editor's canvas window; set by the document.
    QWidget* canvasWindow = nullptr;
    QRectF canvasRect;
    QRectF viewRect;
    int firstSpare = 0;
    int secondSpare = -1;
    QString spareText;
    // The note's folder: without its last "/" as the open operation gives it, with it in the
    // document.
    QString folder;
    // The file name without its extension; with ".kvx" in the document.
    QString title;
    QString password;
    int pageIndex = 0;
    bool newNote = false;
    bool addPage = false;
    int saveEnabled = 1;
    // The note's document as the open checked it, for the editor to take over (moved on with the
    // request, so that only the editor holds it).
    std::shared_ptr<ControlCore::OpenedNoteDocument> opened;
};
