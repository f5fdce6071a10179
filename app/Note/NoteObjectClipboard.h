#pragma once

// The editor's clipboard object, made for one command and dropped after it: plain text, a
// picture, the copied objects and the pictures the clipboard's HTML names. Copied objects are
// written to this program's clip file (one fixed file in the cache folder, overwritten by every
// copy) and offered as that file's path in the format "orvi", beside their picture for other
// programs. UI thread only.

#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "orvi/Geometry.h"

namespace ControlCore {
class NoteHelper;
class ObjectManager;
}  // namespace ControlCore

class CNoteObjectClipboard {
public:
    // Paths and pictures taken from the clipboard are held to these bounds.
    static constexpr qsizetype kMaxPathBytes = 8192;
    static constexpr int kMaxHtmlImages = 50;

    CNoteObjectClipboard() = default;
    virtual ~CNoteObjectClipboard() = default;
    CNoteObjectClipboard(const CNoteObjectClipboard&) = delete;
    CNoteObjectClipboard& operator=(const CNoteObjectClipboard&) = delete;

    // What the editor views make for each command: the maker the program installs (its
    // clipboard object with the web-page pictures), else this class.
    using Maker = std::function<std::unique_ptr<CNoteObjectClipboard>()>;
    static void SetMaker(Maker maker);
    static std::unique_ptr<CNoteObjectClipboard> Make();

    // The copied objects' format, and the clip file ("clipData.clip" in the cache folder).
    static QString ObjectsFormat();
    static QString ClipFilePath();

    void Clear();
    void SetText(const QString& text);
    // The clipboard's text; empty when it holds none.
    QString GetText() const;
    // The clipboard's picture; null when it holds none.
    QImage GetBitmap() const;
    bool HasObjects() const;

    // Puts the note's selected objects on the clipboard: their picture (fully transparent black
    // pixels made transparent white) and, when the clip file could be written, its path. False,
    // with the clipboard as it was, when the canvas draws no picture of them.
    bool CopyObjects(ControlCore::ObjectManager* objects, ControlCore::NoteHelper* note);
    // The clip file's path from the clipboard; false without the format. Only the path of this
    // program's own clip file is given; any other path reads as none.
    bool GetObjectsPath(QString* path) const;
    // Pastes copies of the clip file's objects into the client rectangle (screen coordinates);
    // false when nothing could be restored.
    bool PasteObjects(ControlCore::ObjectManager* objects, ControlCore::NoteHelper* note,
                      Orvi::Rect screenRect);

    // Fetches the pictures the clipboard's HTML names, once per clipboard object; how many there
    // are (at most kMaxHtmlImages).
    int LoadHtmlImages();
    // A fetched picture; null outside the list.
    QImage HtmlImage(int index) const;

protected:
    // The pictures of the HTML, in document order. The program's getter is the object dialogs';
    // without it none are fetched.
    virtual QList<QImage> FetchHtmlImages(const QString& html);

private:
    QList<QImage> m_images;
    bool m_fetched = false;
};
