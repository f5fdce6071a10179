/*
 * Answers drag moves with a drop action and, when the items are let go, sends the messages that
 * move, copy or open them. OnDragOver keeps the Ctrl state and passes the move to the handler for
 * the owner; the list's row stays in m_nHitRow, while the tree's folder is also handed to the main
 * frame. OnDrop works from what the last move left in these places, so it needs an OnDragOver
 * before it. The payload is read and checked again at the drop, and so is the rule that no item
 * goes into itself.
 */
#include "FileManager/DropTarget.h"

#include <QByteArray>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <string>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "LibraryDragData/LibraryDragData.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

// Library view types the list's targets are asked in.
constexpr int kViewTree = 2;
constexpr int kViewFolder = 6;
constexpr int kViewFavorites = 7;
constexpr int kViewSearch = 10;

QString ScribletFolder() {
    return QDir::cleanPath(QString::fromStdString(getScribletFolder()));
}

// Both sides are cleaned, so a trailing slash or a ".." does not hide a match. An empty target is
// ruled out first, because it would equal an empty Scriblet folder path.
bool IsScriblet(const QString& target) {
    return !target.isEmpty() && QDir::cleanPath(target) == ScribletFolder();
}

}  // namespace

CDropTarget::CDropTarget(Owner owner) : m_owner(owner) {
    ORVI_LOG(2, kLogPrefix, "CDropTarget()");
}

CDropTarget::~CDropTarget() {
    ORVI_LOG(2, kLogPrefix, "~CDropTarget()");
}

void CDropTarget::SetCtrPath(const QString& folder) {
    ORVI_LOG(2, kLogPrefix, "SetCtrPath()");
    m_strSourceFolder = folder;
}

QByteArray CDropTarget::MakePayload(const QStringList& paths) {
    std::vector<std::string> utf8;
    for (const QString& path : paths) utf8.push_back(path.toStdString());
    const std::string bytes = FileOps::LibraryDragData::write(utf8);
    // The byte count is passed along, so a zero byte inside the payload does not cut it short.
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The object has no parent: the caller owns it until it hands it on, for instance to
// QDrag::setMimeData, which takes ownership.
QMimeData* CDropTarget::MakeDragData(const QStringList& paths) {
    auto* data = new QMimeData;
    data->setData(QLatin1String(kFormat), MakePayload(paths));
    return data;
}

bool CDropTarget::ReadPaths(const QMimeData* data, const QObject* source, QStringList& paths) {
    // Cleared before any check, so a refused drag leaves an empty list and not the paths of an
    // earlier one.
    paths.clear();
    // A drag of another program has no source here: whatever it names stays outside.
    if (data == nullptr || source == nullptr || !data->hasFormat(QLatin1String(kFormat)))
        return false;
    const QByteArray bytes = data->data(QLatin1String(kFormat));
    std::vector<std::string> read;
    if (!FileOps::LibraryDragData::read(bytes.constData(), static_cast<size_t>(bytes.size()), read))
        return false;
    if (!FileOps::LibraryDragData::allBelow(read, {getDataFolder(), getDeleteItemFolder()}))
        return false;
    for (const std::string& path : read) paths.append(QString::fromStdString(path));
    return true;
}

bool CDropTarget::TargetInsideDragged(const QStringList& paths, const QString& target) {
    if (target.isEmpty()) return false;
    const QString place = QDir::cleanPath(target);
    for (const QString& path : paths) {
        const QString item = QDir::cleanPath(path);
        // An empty item would become the prefix "/" below and match any absolute target.
        if (item.isEmpty()) continue;
        // The added slash keeps the match to whole folder names: with "/lib/Work" dragged,
        // "/lib/Work" and "/lib/Work/May" are refused, but "/lib/Workshop" is allowed.
        if (place == item || place.startsWith(item + QLatin1Char('/'))) return true;
    }
    return false;
}

// Looks at the format alone. The drag's source and paths are checked on the moves that follow, so
// a drag accepted here can still be refused by OnDragOver.
Qt::DropAction CDropTarget::OnDragEnter(const QDropEvent& event) {
    ORVI_LOG(2, kLogPrefix, "OnDragEnter()");
    const QMimeData* data = event.mimeData();
    return data != nullptr && data->hasFormat(QLatin1String(kFormat)) ? Qt::MoveAction
                                                                      : Qt::IgnoreAction;
}

void CDropTarget::OnDragLeave() {
    ORVI_LOG(2, kLogPrefix, "OnDragLeave()");
    m_imageShown = false;
}

// Asks the library pane which folder the row stands for. Both message parameters are addresses of
// locals, the row going in and the folder coming out, so the receiver must be done with them when
// the send returns. In other views the result stays empty, which AnswerTarget refuses.
QString CDropTarget::ListTarget(int row) const {
    QString target;
    const int type = GetLibraryViewType();
    if (type == kViewFolder || type == kViewFavorites || type == kViewSearch) {
        int hit = row;
        SendToLibraryBar(kGetListDropFolder, reinterpret_cast<intptr_t>(&hit),
                         reinterpret_cast<intptr_t>(&target));
    }
    return target;
}

Qt::DropAction CDropTarget::AnswerTarget(const QString& target, Qt::DropAction effect) {
    if (target.isEmpty() || IsScriblet(target)) {
        m_imageShown = false;
        return Qt::IgnoreAction;
    }
    // Set before the file check, so over a note the drag image stays shown although the drop is
    // refused.
    m_imageShown = true;
    // A note cannot take a drop; a folder, or a path not there yet, can.
    return QFileInfo(target).isFile() ? Qt::IgnoreAction : effect;
}

Qt::DropAction CDropTarget::ListOver(const QMimeData* data, const QObject* source, const QPoint& at,
                                     Qt::DropAction effect) {
    if (m_bScribletOnly) {
        m_imageShown = false;
        return Qt::IgnoreAction;
    }
    // Stored before the payload is read, because both the outside-file branch and the later OnDrop
    // use this row. Without a hit test it is -1.
    m_nHitRow = m_rowHitTest ? m_rowHitTest(at) : -1;
    QStringList paths;
    if (!ReadPaths(data, source, paths)) {
        // Files from elsewhere: the hovered folder is remembered for the list's own file drop.
        if (GetLibraryViewType() == kViewFolder) {
            QString target;
            int hit = m_nHitRow;
            SendToLibraryBar(kGetListDropFolder, reinterpret_cast<intptr_t>(&hit),
                             reinterpret_cast<intptr_t>(&target));
            SendMessageToMainFrame(UM_SET_DROP_TARGET_PATH, 0, reinterpret_cast<intptr_t>(&target));
        }
        m_imageShown = false;
        return Qt::IgnoreAction;
    }
    int memos = 0;
    for (const QString& path : paths) memos += IsScribletNote(path) ? 1 : 0;
    // Scriblet notes and other items do not travel together: one memo among three paths refuses
    // the drag, while three memos or none pass on to the target checks.
    if (memos > 0 && memos < paths.size()) {
        m_imageShown = false;
        return Qt::IgnoreAction;
    }
    const QString target = ListTarget(m_nHitRow);
    if (TargetInsideDragged(paths, target)) {
        m_imageShown = false;
        return Qt::IgnoreAction;
    }
    return AnswerTarget(target, effect);
}

Qt::DropAction CDropTarget::TreeOver(const QMimeData* data, const QObject* source, const QPoint& at,
                                     Qt::DropAction effect) {
    const bool treePage = GetLibraryViewType() == kViewTree;
    // Outside the tree view the folder is empty, so AnswerTarget refuses the drop.
    m_hitFolder = treePage && m_treeHitTest ? m_treeHitTest(at) : QString();
    QStringList paths;
    if (!ReadPaths(data, source, paths)) {
        if (treePage)
            SendMessageToMainFrame(UM_SET_DROP_TARGET_PATH, 0,
                                   reinterpret_cast<intptr_t>(&m_hitFolder));
        m_imageShown = false;
        return Qt::IgnoreAction;
    }
    for (const QString& path : paths) {
        // A single memo is enough to refuse here, unlike in ListOver, and the main frame is not
        // told the hovered folder.
        if (IsScribletNote(path)) return Qt::IgnoreAction;
    }
    if (treePage)
        SendMessageToMainFrame(UM_SET_DROP_TARGET_PATH, 0,
                               reinterpret_cast<intptr_t>(&m_hitFolder));
    if (TargetInsideDragged(paths, m_hitFolder)) {
        m_imageShown = false;
        return Qt::IgnoreAction;
    }
    return AnswerTarget(m_hitFolder, effect);
}

Qt::DropAction CDropTarget::FrameOver(const QMimeData* data, const QObject* source,
                                      const QPoint& at, Qt::DropAction effect) {
    QStringList paths;
    if (!ReadPaths(data, source, paths)) return Qt::IgnoreAction;
    int memos = 0;
    int folders = 0;
    for (const QString& path : paths) {
        memos += IsScribletNote(path) ? 1 : 0;
        folders += QFileInfo(path).isDir() ? 1 : 0;
    }
    // Needs at least one item that is not a folder and at most one memo. Two folders with one note
    // pass, two folders alone or two memos do not.
    if (memos > 1 || folders == paths.size()) return Qt::IgnoreAction;
    if (m_outsideLibrary && m_outsideLibrary(at)) {
        m_imageShown = true;
        return effect;
    }
    return Qt::IgnoreAction;
}

Qt::DropAction CDropTarget::OnDragOver(const QDropEvent& event) {
    return OnDragOver(event.mimeData(), event.source(), event.position().toPoint(),
                      event.modifiers());
}

Qt::DropAction CDropTarget::OnDragOver(const QMimeData* data, const QObject* source,
                                       const QPoint& at, Qt::KeyboardModifiers keys) {
    ORVI_LOG(2, kLogPrefix, "OnDragOver()");
    // OnDrop is given no keys, so the Ctrl state of the last move decides between copy and move.
    m_bCopy = (keys & Qt::ControlModifier) != 0;
    const Qt::DropAction effect = m_bCopy ? Qt::CopyAction : Qt::MoveAction;
    if (m_insideMainWindow && !m_insideMainWindow(at)) {
        m_imageShown = false;
        return Qt::IgnoreAction;
    }
    switch (m_owner) {
        case Owner::List:
            return ListOver(data, source, at, effect);
        case Owner::Tree:
            return TreeOver(data, source, at, effect);
        case Owner::Frame:
            return FrameOver(data, source, at, effect);
    }
    return Qt::IgnoreAction;
}

void CDropTarget::CutOrCopyAndPaste(const QStringList& paths, const QString& target) const {
    const int message = m_bCopy ? kCopyMessage : kCutMessage;
    // The message number is sent a second time as the first parameter. The path list goes by
    // address and must live until the send returns.
    SendMessageToFrameWindow(kFileManagerKey, message, message, reinterpret_cast<intptr_t>(&paths));
    if (IsScriblet(target)) return;
    // The paste carries the target but no items, so it has to follow the cut or copy message that
    // named them.
    SendMessageToFrameWindow(kFileManagerKey, kPasteMessage, 0,
                             reinterpret_cast<intptr_t>(&target));
}

bool CDropTarget::OnDrop(const QDropEvent& event) {
    return OnDrop(event.mimeData(), event.source(), event.position().toPoint());
}

bool CDropTarget::OnDrop(const QMimeData* data, const QObject* source, const QPoint& at) {
    ORVI_LOG(2, kLogPrefix, "OnDrop()");
    m_imageShown = false;
    QStringList dragged;
    if (!ReadPaths(data, source, dragged)) return false;
    // The file manager takes the items in the reverse of the drag order.
    QStringList paths;
    // A drag of a, b, c is handed over as c, b, a. The frame case below sends the dragged list
    // instead, in its own order.
    for (const QString& path : dragged) paths.prepend(path);
    switch (m_owner) {
        case Owner::List: {
            if (m_nHitRow < 0) return true;  // a drop on no row does nothing
            // The drop point is not hit-tested again; the row of the last move is asked for its
            // folder.
            const QString target = ListTarget(m_nHitRow);
            if (TargetInsideDragged(paths, target)) return false;
            CutOrCopyAndPaste(paths, target);
            return true;
        }
        case Owner::Tree: {
            QString folder;
            // The folder comes back from the main frame, where TreeOver put it, and not from
            // m_hitFolder. It may therefore differ from the one checked during the move, which is
            // why the inside test is run again.
            SendMessageToMainFrame(UM_GET_DROP_TARGET_PATH, 0, reinterpret_cast<intptr_t>(&folder));
            if (folder.isEmpty() || IsScriblet(folder)) return true;
            if (TargetInsideDragged(paths, folder)) return false;
            CutOrCopyAndPaste(paths, folder);
            return true;
        }
        case Owner::Frame: {
            // The paths must arrive before the second message, which carries the drop point alone.
            SendMessageToMainFrame(UM_SET_DRAGGED_PATHS, 0, reinterpret_cast<intptr_t>(&dragged));
            QPoint point = at;
            SendMessageToMainFrame(UM_DROP_DRAGGED_PATHS, reinterpret_cast<intptr_t>(&point), 0);
            return true;
        }
    }
    return false;
}
