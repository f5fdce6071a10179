#pragma once

// The drop target of the library's own drags: notes and folders dragged from a note list or the
// folder tree onto a folder row, a folder of the tree, or the note-editing area of the main
// window. The owner (a list control, the tree or the frame) hands it its drag events; on a drop
// the target turns the drag into the file manager's cut (copy with Ctrl held) and paste, or on
// the frame into opening the dragged notes.
//
// The payload is the clipboard format "My" (FileOps::LibraryDragData). It is taken only from a
// drag of this process, and only when every path lies inside the data folder or the recycle bin:
// a drag from another program naming any files must never move them into the library.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QDropEvent;
class QMimeData;
class QObject;

class CDropTarget {
public:
    enum class Owner { List, Tree, Frame };
    static constexpr const char* kFormat = "My";

    // The messages the target sends.
    static constexpr int kGetListDropFolder = 1364;  // to the library pane
    static constexpr int kCopyMessage = 1156;        // to the file manager (key 15)
    static constexpr int kPasteMessage = 1157;
    static constexpr int kCutMessage = 1158;
    static constexpr int kFileManagerKey = 15;

    explicit CDropTarget(Owner owner);
    ~CDropTarget();

    // The list row under a point of the owner (-1 for none).
    void SetRowHitTest(std::function<int(const QPoint&)> hitTest) {
        m_rowHitTest = std::move(hitTest);
    }
    // The folder of the tree item under a point; "" for an item that is no folder.
    void SetTreeHitTest(std::function<QString(const QPoint&)> hitTest) {
        m_treeHitTest = std::move(hitTest);
    }
    // Whether a point of the owner lies inside the main window (default: always).
    void SetInsideMainWindow(std::function<bool(const QPoint&)> test) {
        m_insideMainWindow = std::move(test);
    }
    // For the frame: whether a point of the frame lies outside its library area.
    void SetOutsideLibrary(std::function<bool(const QPoint&)> test) {
        m_outsideLibrary = std::move(test);
    }
    // Set by the owning list when a drag starts in it.
    void SetScribletOnly(bool only) { m_bScribletOnly = only; }
    void SetCtrPath(const QString& folder);

    // The payload of the paths, and a mime data object holding it (for the drag sources).
    static QByteArray MakePayload(const QStringList& paths);
    static QMimeData* MakeDragData(const QStringList& paths);
    // The paths of a drag: only of a drag that started in this process (source not null), in
    // the format "My", whole, and all inside the data folder or the recycle bin.
    static bool ReadPaths(const QMimeData* data, const QObject* source, QStringList& paths);
    // Whether the target is one of the dragged items or lies below one: no item goes into
    // itself or its own child.
    static bool TargetInsideDragged(const QStringList& paths, const QString& target);

    // The answers to the owner's drag events: the drop action to accept (IgnoreAction: refuse).
    Qt::DropAction OnDragEnter(const QDropEvent& event);
    Qt::DropAction OnDragOver(const QDropEvent& event);
    void OnDragLeave();
    // Runs the drop; true when the target took it (the library's own payload).
    bool OnDrop(const QDropEvent& event);
    // The same with the event's parts: its data, the drag's source in this process (null for a
    // drag of another program), the point in the owner and the keys held.
    Qt::DropAction OnDragOver(const QMimeData* data, const QObject* source, const QPoint& at,
                              Qt::KeyboardModifiers keys);
    bool OnDrop(const QMimeData* data, const QObject* source, const QPoint& at);

    int HitRow() const { return m_nHitRow; }
    bool IsCopy() const { return m_bCopy; }
    QString HitFolder() const { return m_hitFolder; }
    bool IsDragImageShown() const { return m_imageShown; }

private:
    Qt::DropAction ListOver(const QMimeData* data, const QObject* source, const QPoint& at,
                            Qt::DropAction effect);
    Qt::DropAction TreeOver(const QMimeData* data, const QObject* source, const QPoint& at,
                            Qt::DropAction effect);
    Qt::DropAction FrameOver(const QMimeData* data, const QObject* source, const QPoint& at,
                             Qt::DropAction effect);
    QString ListTarget(int row) const;
    // Shows the drag image and answers the effect when the target is a folder (or not there);
    // otherwise hides it and refuses.
    Qt::DropAction AnswerTarget(const QString& target, Qt::DropAction effect);
    void CutOrCopyAndPaste(const QStringList& paths, const QString& target) const;

    Owner m_owner;
    QString m_strSourceFolder;
    int m_nHitRow = -1;
    bool m_bCopy = false;
    QString m_hitFolder;
    bool m_bScribletOnly = false;
    bool m_imageShown = false;
    std::function<int(const QPoint&)> m_rowHitTest;
    std::function<QString(const QPoint&)> m_treeHitTest;
    std::function<bool(const QPoint&)> m_insideMainWindow;
    std::function<bool(const QPoint&)> m_outsideLibrary;
};
