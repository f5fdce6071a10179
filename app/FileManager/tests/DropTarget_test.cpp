// The library's drop target in the list, the tree and the frame, with real notes and the file
// manager behind relay key 15: what a drag is answered and what a drop asks for.

#include "FileManager/DropTarget.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "FileInfo/FileInfo.h"
#include "FileManager/KVXFileManager.h"
#include "FileManagerTestSupport.h"
#include "RealNotes.h"
#include "RecordingFrame.h"
#include "RowRefresh/RowRefresh.h"
#include "kavel_test/Files.h"

namespace fs = std::filesystem;

namespace {

QString Qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Real notes and folders with rows in the scratch library, and the frame's stand-in.
class DropTargetTest : public filemanager_test::NotesLibraryTest {
protected:
    void SetUp() override {
        NotesLibraryTest::SetUp();
        fs::create_directories(trash());
        fs::create_directories(scriblet());
        folder_ = Folder(data() + "/Work");
        note_ = NoteWithRows(data() + "/n.kvx");
        other_ = NoteWithRows(data() + "/other.kvx");
        memo_ = NoteWithRows(scriblet() + "/memo.kvx", "Quick Note");
        frame_.rowTargets = {
            {0, Qs(folder_)}, {1, Qs(other_)}, {2, Qs(scriblet())}, {3, Qs(data() + "/NotYet")}};
    }
    void TearDown() override { NotesLibraryTest::TearDown(); }

    std::string NoteWithRows(const std::string& path, const std::string& app = "Kavel") {
        real_notes::NoteSpec spec = real_notes::Pages(1);
        spec.appName = app;
        EXPECT_TRUE(real_notes::WriteNote(cache_, path, spec));
        RowRefresh::refreshFileRecord(path);
        return path;
    }
    std::string Folder(const std::string& path) {
        fs::create_directories(path);
        RowRefresh::refreshFileRecord(path);
        return path;
    }
    static std::unique_ptr<QMimeData> Drag(const std::vector<std::string>& paths) {
        QStringList list;
        for (const std::string& path : paths) list.append(Qs(path));
        return std::unique_ptr<QMimeData>(CDropTarget::MakeDragData(list));
    }
    CDropTarget ListTarget(int row) {
        CDropTarget target(CDropTarget::Owner::List);
        target.SetRowHitTest([row](const QPoint&) { return row; });
        return target;
    }

    filemanager_test::RecordingFrame frame_;
    QObject source_;  // a drag source of this process
    std::string folder_, note_, other_, memo_;
};

}  // namespace

// Hovering a list: the answer for each kind of drag and row.
TEST_F(DropTargetTest, ListDragOverTable) {
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        int row;
        Qt::KeyboardModifiers keys;
        int viewType;
        bool fromThisProcess;
        Qt::DropAction expected;
        bool imageShown;
    } cases[] = {
        {"a note onto a folder row", {note_}, 0, Qt::NoModifier, 6, true, Qt::MoveAction, true},
        {"with Ctrl held it copies",
         {note_},
         0,
         Qt::ControlModifier,
         6,
         true,
         Qt::CopyAction,
         true},
        {"a note onto another note row",
         {note_},
         1,
         Qt::NoModifier,
         6,
         true,
         Qt::IgnoreAction,
         true},
        {"onto the Scriblet folder", {note_}, 2, Qt::NoModifier, 6, true, Qt::IgnoreAction, false},
        {"onto a folder not made yet", {note_}, 3, Qt::NoModifier, 6, true, Qt::MoveAction, true},
        {"in the search results", {note_}, 0, Qt::NoModifier, 10, true, Qt::MoveAction, true},
        {"in favourites", {note_}, 0, Qt::NoModifier, 7, true, Qt::MoveAction, true},
        {"on the tree page", {note_}, 0, Qt::NoModifier, 2, true, Qt::IgnoreAction, false},
        {"memos and notes together",
         {memo_, note_},
         0,
         Qt::NoModifier,
         6,
         true,
         Qt::IgnoreAction,
         false},
        {"a drag of another program",
         {note_},
         0,
         Qt::NoModifier,
         6,
         false,
         Qt::IgnoreAction,
         false},
        {"a path outside the library",
         {note_, "/etc/passwd"},
         0,
         Qt::NoModifier,
         6,
         true,
         Qt::IgnoreAction,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame_.viewType = c.viewType;
        CDropTarget target = ListTarget(c.row);
        const auto data = Drag(c.paths);
        EXPECT_EQ(target.OnDragOver(data.get(), c.fromThisProcess ? &source_ : nullptr,
                                    QPoint(5, 5), c.keys),
                  c.expected);
        EXPECT_EQ(target.IsDragImageShown(), c.imageShown);
        EXPECT_EQ(target.HitRow(), c.row);
    }
    // A drag of Scriblet memos only is refused in the list it started from.
    CDropTarget target = ListTarget(0);
    target.SetScribletOnly(true);
    const auto memos = Drag({memo_});
    EXPECT_EQ(target.OnDragOver(memos.get(), &source_, QPoint(), Qt::NoModifier), Qt::IgnoreAction);
    // Outside the main window: no image, no drop.
    CDropTarget outside = ListTarget(0);
    outside.SetInsideMainWindow([](const QPoint&) { return false; });
    const auto data = Drag({note_});
    EXPECT_EQ(outside.OnDragOver(data.get(), &source_, QPoint(), Qt::NoModifier), Qt::IgnoreAction);
    EXPECT_FALSE(outside.IsDragImageShown());
}

// Files of another program hovering the folder view: the hovered folder is remembered for the
// list's own file drop, and nothing is dropped through the target.
TEST_F(DropTargetTest, ForeignDragsOnlyRememberTheHoveredFolder) {
    CDropTarget target = ListTarget(0);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(Qs(note_))});
    EXPECT_EQ(target.OnDragEnter(
                  QDropEvent(QPointF(), Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier)),
              Qt::IgnoreAction);
    EXPECT_EQ(target.OnDragOver(&files, nullptr, QPoint(), Qt::NoModifier), Qt::IgnoreAction);
    EXPECT_EQ(frame_.dropFolder, Qs(folder_));
    EXPECT_FALSE(target.OnDrop(&files, nullptr, QPoint()));
    // The library's payload from another program's drag is not taken either.
    const auto data = Drag({note_});
    EXPECT_FALSE(target.OnDrop(data.get(), nullptr, QPoint()));
    EXPECT_TRUE(frame_.Of(1158).empty());
    EXPECT_TRUE(fs::exists(note_));
}

// Drops in the list: onto a folder row the file manager moves the notes there (copies them with
// Ctrl held); onto the Scriblet folder only the cut or copy is asked; on no row nothing.
TEST_F(DropTargetTest, DropsOnAListMoveOrCopyThroughTheFileManager) {
    CKVXFileManager manager;
    frame_.fileManager = &manager;
    const std::string copied = NoteWithRows(data() + "/copied.kvx");
    struct Case {
        const char* name;
        std::string path;
        int row;
        Qt::KeyboardModifiers keys;
        int cut, copy, paste;
        std::string source;  // after the drop: there or not
        bool sourceStays;
        std::string target;
        bool targetThere;
    } cases[] = {
        {"onto a folder row", note_, 0, Qt::NoModifier, 1, 0, 1, note_, false, folder_ + "/n.kvx",
         true},
        {"with Ctrl held", copied, 0, Qt::ControlModifier, 1, 1, 2, copied, true,
         folder_ + "/copied.kvx", true},
        {"onto the Scriblet folder", other_, 2, Qt::NoModifier, 2, 1, 2, other_, true,
         scriblet() + "/other.kvx", false},
        {"on no row", other_, -1, Qt::NoModifier, 2, 1, 2, other_, true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDropTarget target = ListTarget(c.row);
        const auto data = Drag({c.path});
        target.OnDragOver(data.get(), &source_, QPoint(), c.keys);
        EXPECT_TRUE(target.OnDrop(data.get(), &source_, QPoint()));
        EXPECT_EQ(static_cast<int>(frame_.Of(1158).size()), c.cut);
        EXPECT_EQ(static_cast<int>(frame_.Of(1156).size()), c.copy);
        EXPECT_EQ(static_cast<int>(frame_.Of(1157).size()), c.paste);
        EXPECT_EQ(fs::exists(c.source), c.sourceStays);
        if (!c.target.empty()) {
            EXPECT_EQ(fs::exists(c.target), c.targetThere);
        }
    }
    EXPECT_TRUE(FileInfo::isFileInDb(folder_ + "/n.kvx"));
    EXPECT_FALSE(FileInfo::isFileInDb(note_));
    EXPECT_EQ(frame_.Of(1157).front().text, Qs(folder_));
}

// Several dragged items reach the file manager in the reverse of the drag order.
TEST_F(DropTargetTest, TheFileManagerGetsTheItemsInReverseOrder) {
    CDropTarget target = ListTarget(0);
    const auto data = Drag({note_, other_});
    target.OnDragOver(data.get(), &source_, QPoint(), Qt::ControlModifier);
    target.OnDrop(data.get(), &source_, QPoint());
    ASSERT_EQ(frame_.Of(1156).size(), 1u);
    EXPECT_EQ(frame_.Of(1156).front().list, (QStringList{Qs(other_), Qs(note_)}));
}

// The frame: notes dropped outside the library open; folders only, or more than one memo, are
// refused.
TEST_F(DropTargetTest, TheFrameOpensDroppedNotes) {
    CDropTarget target(CDropTarget::Owner::Frame);
    bool outside = true;
    target.SetOutsideLibrary([&outside](const QPoint&) { return outside; });
    const std::string memo2 = NoteWithRows(scriblet() + "/memo2.kvx", "Quick Note");
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        bool outsideLibrary;
        Qt::DropAction expected;
    } cases[] = {
        {"notes outside the library", {note_, other_}, true, Qt::MoveAction},
        {"notes over the library", {note_}, false, Qt::IgnoreAction},
        {"folders only", {folder_}, true, Qt::IgnoreAction},
        {"a folder and a note", {folder_, note_}, true, Qt::MoveAction},
        {"two memos", {memo_, memo2}, true, Qt::IgnoreAction},
        {"one memo", {memo_}, true, Qt::MoveAction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outside = c.outsideLibrary;
        const auto data = Drag(c.paths);
        EXPECT_EQ(target.OnDragOver(data.get(), &source_, QPoint(400, 300), Qt::NoModifier),
                  c.expected);
    }
    const auto data = Drag({note_, other_});
    EXPECT_TRUE(target.OnDrop(data.get(), &source_, QPoint(400, 300)));
    EXPECT_EQ(frame_.draggedPaths, (QStringList{Qs(note_), Qs(other_)}));
    EXPECT_EQ(frame_.droppedAt, QPoint(400, 300));
}

// The tree: the hovered folder goes to the frame; the drop pastes into the remembered folder; a
// selection holding a memo is refused.
TEST_F(DropTargetTest, TheTreeDropsIntoTheRememberedFolder) {
    CKVXFileManager manager;
    frame_.fileManager = &manager;
    frame_.viewType = 2;
    CDropTarget target(CDropTarget::Owner::Tree);
    QString hovered = Qs(folder_);
    target.SetTreeHitTest([&hovered](const QPoint&) { return hovered; });
    const auto memos = Drag({memo_, note_});
    EXPECT_EQ(target.OnDragOver(memos.get(), &source_, QPoint(), Qt::NoModifier), Qt::IgnoreAction);
    const auto data = Drag({note_});
    EXPECT_EQ(target.OnDragOver(data.get(), &source_, QPoint(), Qt::NoModifier), Qt::MoveAction);
    EXPECT_EQ(frame_.dropFolder, Qs(folder_));
    EXPECT_TRUE(target.OnDrop(data.get(), &source_, QPoint()));
    EXPECT_TRUE(fs::exists(folder_ + "/n.kvx"));
    EXPECT_FALSE(fs::exists(note_));
    // An item that is no folder, and the Scriblet folder, take nothing.
    hovered.clear();
    EXPECT_EQ(target.OnDragOver(data.get(), &source_, QPoint(), Qt::NoModifier), Qt::IgnoreAction);
    frame_.dropFolder = Qs(scriblet());
    const auto moved = Drag({folder_ + "/n.kvx"});
    EXPECT_TRUE(target.OnDrop(moved.get(), &source_, QPoint()));
    EXPECT_EQ(frame_.Of(1157).size(), 1u);
}

// Whether a target lies in a dragged item: the item itself and anything below it by whole
// names, never a neighbour whose name merely begins the same.
TEST(DropTargetInside, TheItemItselfAndItsChildrenAreInside) {
    const QStringList dragged{QStringLiteral("/lib/Work"), QStringLiteral("/lib/n.kvx")};
    struct Case {
        const char* target;
        bool inside;
    } cases[] = {
        {"/lib/Work", true},
        {"/lib/Work/", true},
        {"/lib/Work/2012", true},
        {"/lib/Work/a/b", true},
        {"/lib/n.kvx", true},
        {"/lib/Workshop", false},
        {"/lib", false},
        {"/lib/Other", false},
        {"", false},
        {"/lib/Work/../Other", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(CDropTarget::TargetInsideDragged(dragged, QString::fromUtf8(c.target)), c.inside);
    }
    EXPECT_FALSE(CDropTarget::TargetInsideDragged({}, QStringLiteral("/lib/Work")));
}

// A folder dragged onto its own row or tree node, or onto a folder inside it, is refused and
// dropping there moves nothing; onto another folder it moves.
TEST_F(DropTargetTest, AFolderIsNeverDroppedIntoItselfOrItsChild) {
    CKVXFileManager manager;
    frame_.fileManager = &manager;
    const std::string inner = Folder(folder_ + "/2012");
    const std::string elsewhere = Folder(data() + "/Elsewhere");
    frame_.rowTargets = {{0, Qs(folder_)}, {1, Qs(inner)}, {2, Qs(elsewhere)}};
    const auto data = Drag({folder_});
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        CDropTarget target = ListTarget(row);
        EXPECT_EQ(target.OnDragOver(data.get(), &source_, QPoint(), Qt::NoModifier),
                  Qt::IgnoreAction);
        EXPECT_FALSE(target.IsDragImageShown());
        EXPECT_EQ(target.OnDragOver(data.get(), &source_, QPoint(), Qt::ControlModifier),
                  Qt::IgnoreAction);
        EXPECT_FALSE(target.OnDrop(data.get(), &source_, QPoint()));
    }
    frame_.viewType = 2;
    CDropTarget tree(CDropTarget::Owner::Tree);
    QString hovered = Qs(inner);
    tree.SetTreeHitTest([&hovered](const QPoint&) { return hovered; });
    EXPECT_EQ(tree.OnDragOver(data.get(), &source_, QPoint(), Qt::NoModifier), Qt::IgnoreAction);
    EXPECT_FALSE(tree.OnDrop(data.get(), &source_, QPoint()));
    EXPECT_TRUE(frame_.Of(1158).empty());
    EXPECT_TRUE(frame_.Of(1156).empty());
    EXPECT_TRUE(frame_.Of(1157).empty());
    EXPECT_TRUE(fs::is_directory(inner));
    // Another folder takes it.
    hovered = Qs(elsewhere);
    EXPECT_EQ(tree.OnDragOver(data.get(), &source_, QPoint(), Qt::NoModifier), Qt::MoveAction);
    EXPECT_TRUE(tree.OnDrop(data.get(), &source_, QPoint()));
    EXPECT_TRUE(fs::is_directory(elsewhere + "/Work/2012"));
    EXPECT_FALSE(fs::exists(folder_));
}
