#include "FileManager/KVXListCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "FileManager/KVXFileListView.h"
#include "GridTestSupport.h"

namespace {

using filemanager_test::Q;

class NoteListCtrlTest : public filemanager_test::LibraryTest {
protected:
    // The order matters: the library rows are added before the view loads the folder, and the
    // frame exists and knows the view before the first load.
    void SetUp() override {
        LibraryTest::SetUp();
        frame = std::make_unique<grid_test::RecordingFrame>();
        frame->sortKey = 1;
        frame->sortOrder = 0;
        Folder(data(), "Work");
        Note(data(), "a.kvx");
        Note(data(), "b.kvx");
        // This row is built by hand rather than through Note so that its lock can be set before it
        // is added; c.kvx is the one locked note of the fixture.
        FileRecord locked = Row(data(), "c.kvx", false);
        locked.IsLocked = 1;
        Add(locked);
        // The memo does not count among the five rows expected below, since it is not listed with
        // the library folder. Tests reach it by loading the Scriblet folder or by adding a row for
        // it.
        Memo("m.kvx");
        view = std::make_unique<CKVXFileListView>();
        // Cells are 137 by 190, and a click aimed at a tile's centre has to land inside the
        // viewport, so the view gets a size with room for several of them.
        view->resize(700, 500);
        // Ownership stays with the fixture; the frame is only lent the pointer.
        frame->fileListView = view.get();
        view->ReceiveFileInfo(Q(data()), 0);
        // Scriblet, Work, a, b, c.
        ASSERT_EQ(view->GetItemCount(), 5);
    }
    // The view goes before the frame, and both go before the base class takes down the library
    // they were working on.
    void TearDown() override {
        view.reset();
        frame.reset();
        LibraryTest::TearDown();
    }
    CKVXListCtrl& list() { return *view->listCtrl(); }
    // visualRect gives viewport coordinates, which is why the tests send their clicks to
    // list().viewport() and not to the list itself. The row must be in the current model, so the
    // point is worked out again after a reload.
    QPoint Centre(int row) { return list().visualRect(list().listModel()->index(row)).center(); }
    // Called by the tests that use the mouse; those that only read state or select through the
    // model leave the window hidden. The return type has to be void because ASSERT_TRUE returns
    // without a value.
    void Show() {
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    int RowOf(const QString& path) { return list().listModel()->findRow(path); }
    // Replaces the selection through the selection model, with no mouse event and so no preview.
    // Rows that a Ctrl+click would drop stay in: Select({a, c}) keeps the locked c, which the flag
    // and cut mark test depends on.
    void Select(std::initializer_list<int> rows) {
        list().deselectAll();
        for (int row : rows)
            list().selectionModel()->select(list().listModel()->index(row),
                                            QItemSelectionModel::Select);
    }

    // Declared before the view, so that the view is destroyed first even if TearDown has not
    // released them.
    std::unique_ptr<grid_test::RecordingFrame> frame;
    std::unique_ptr<CKVXFileListView> view;
};

TEST_F(NoteListCtrlTest, TheGridIsAnIconViewOfUniformCells) {
    EXPECT_EQ(list().viewMode(), QListView::IconMode);
    EXPECT_EQ(list().gridSize(), QSize(137, 190));
    EXPECT_TRUE(list().uniformItemSizes());
    EXPECT_EQ(list().movement(), QListView::Static);
    EXPECT_EQ(list().selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(list().GetViewMode(), 0);
    EXPECT_EQ(list().getListFolderPath(), Q(data()));
}

// The click reports the selection to the frame at once, while the preview is only pending. The
// preview list is therefore checked twice: empty right after the click, then filled once the event
// loop has run.
TEST_F(NoteListCtrlTest, AClickOnANoteAsksForItsPreviewAfter250Ms) {
    Show();
    const int row = RowOf(Q(data() + "/a.kvx"));
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, Centre(row));
    EXPECT_EQ(frame->selected.back(), Q(data() + "/a.kvx"));
    EXPECT_TRUE(list().PreviewPending());
    EXPECT_EQ(list().PreviewInterval(), 250);
    EXPECT_TRUE(frame->previews.empty());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !frame->previews.empty(); }));
    EXPECT_EQ(frame->previews.back(), Q(data() + "/a.kvx"));
    // The rectangle handed over with the preview has the size of a whole grid cell, not of some
    // smaller part of the tile.
    EXPECT_EQ(frame->previewRects.back().size(), QSize(137, 190));
}

// A click, then Ctrl+click or Shift+click on the next tile: the first click's pop-up is called
// off and the second starts none, so the selection grows and no pop-up covers the tiles.
TEST_F(NoteListCtrlTest, AClickThatExtendsTheSelectionCallsOffThePreview) {
    Show();
    const int a = RowOf(Q(data() + "/a.kvx"));
    const int b = RowOf(Q(data() + "/b.kvx"));
    const int c = RowOf(Q(data() + "/c.kvx"));
    for (const Qt::KeyboardModifier key : {Qt::ControlModifier, Qt::ShiftModifier}) {
        SCOPED_TRACE(key == Qt::ControlModifier ? "Ctrl" : "Shift");
        list().deselectAll();
        // A first click that is no second click of a double click.
        QElapsedTimer since;
        since.start();
        // Waiting past the double-click time keeps the round's first click from counting as a
        // quick follow-up to the previous round's last one, which would start no preview and fail
        // the assertion below. The limit of 10000 ms leaves room for a long system setting.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return since.elapsed() > QApplication::doubleClickInterval() + 50; }, 10000));
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, Centre(a));
        ASSERT_TRUE(list().PreviewPending());
        QTest::mouseClick(list().viewport(), Qt::LeftButton, key, Centre(b));
        EXPECT_FALSE(list().PreviewPending());
        // The rows in order are Scriblet 0, Work 1, a 2, b 3 and c 4. Ctrl adds row 3 to row 2,
        // and Shift selects the range 2 to 3, so both keys give the same result and c stays out.
        EXPECT_TRUE(list().selectionModel()->isRowSelected(a));
        EXPECT_TRUE(list().selectionModel()->isRowSelected(b));
        EXPECT_FALSE(list().selectionModel()->isRowSelected(c));
    }
    // The wait that opens the Shift round runs the event loop, which gives a pop-up left over from
    // the Ctrl round the chance to appear here.
    EXPECT_TRUE(frame->previews.empty());
}

// A second click on another tile within the double-click time starts no pop-up; once that time
// has passed, a click starts one again.
TEST_F(NoteListCtrlTest, AClickSoonAfterTheLastStartsNoPreview) {
    Show();
    const int a = RowOf(Q(data() + "/a.kvx"));
    const int b = RowOf(Q(data() + "/b.kvx"));
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, Centre(a));
    ASSERT_TRUE(list().PreviewPending());
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, Centre(b));
    // The second click still selects normally: without a modifier it replaces a with b. Only the
    // preview is held back.
    EXPECT_FALSE(list().PreviewPending());
    EXPECT_TRUE(list().selectionModel()->isRowSelected(b));
    EXPECT_FALSE(list().selectionModel()->isRowSelected(a));
    QElapsedTimer since;
    // The clock starts after the second click, since the quiet time is measured from the most
    // recent click and not from the first.
    since.start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return since.elapsed() > QApplication::doubleClickInterval() + 50; }, 10000));
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, Centre(a));
    EXPECT_TRUE(list().PreviewPending());
}

// The pop-up comes once the double-click time has passed since the click, so that a second
// click within that time never lands on it.
TEST_F(NoteListCtrlTest, ThePreviewWaitsOutTheDoubleClickTime) {
    Show();
    QElapsedTimer since;
    // Started before the click, so the measured time can only be longer than the real delay, never
    // shorter.
    since.start();
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, Centre(RowOf(Q(data() + "/a.kvx"))));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !frame->previews.empty(); }, 10000));
    // The larger of the two times is the lower bound: with a double-click time of 400 ms the
    // pop-up may not come before 400, and with 200 ms not before 250.
    EXPECT_GE(since.elapsed(), std::max(250, QApplication::doubleClickInterval()));
    EXPECT_EQ(frame->previews.size(), 1u);
}

// Every tile can be picked up: a press and a move on it begins a drag, not a rubber band.
TEST_F(NoteListCtrlTest, EveryTileCanBeDragged) {
    const CKVXListModel& model = *list().listModel();
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(model.flags(model.index(row)).testFlag(Qt::ItemIsDragEnabled));
        EXPECT_TRUE(model.flags(model.index(row)).testFlag(Qt::ItemIsSelectable));
    }
    // An invalid index is what the view gets for a point beside the tiles, and a press there must
    // not begin a drag.
    EXPECT_FALSE(model.flags(QModelIndex()).testFlag(Qt::ItemIsDragEnabled));
    // The tiles are drop targets too: the list's viewport takes drops.
    EXPECT_TRUE(list().viewport()->acceptDrops());
}

TEST_F(NoteListCtrlTest, ADoubleClickOpensTheNoteAndLeavesNoPreview) {
    Show();
    const int row = RowOf(Q(data() + "/b.kvx"));
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, Centre(row));
    ASSERT_TRUE(list().PreviewPending());
    // The first click has already started the wait for a preview, so the double click has to
    // cancel it as well as open the note.
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, Centre(row));
    EXPECT_FALSE(list().PreviewPending());
    // Delivers the events posted to the frame. Without this the check on opened could run before
    // the request has arrived.
    QCoreApplication::sendPostedEvents(frame.get());
    // Comparing with a list of one also shows that the click and the double click together open
    // the note once.
    EXPECT_EQ(frame->opened, QStringList{Q(data() + "/b.kvx")});
    EXPECT_TRUE(frame->previews.empty());
}

TEST_F(NoteListCtrlTest, NoPreviewForFoldersMemosOrTheRecycleBin) {
    Show();
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, Centre(RowOf(Q(data() + "/Work"))));
    EXPECT_FALSE(list().PreviewPending());
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, Centre(0));  // the Scriblet folder
    EXPECT_FALSE(list().PreviewPending());
    // Loading the Scriblet folder puts a memo in row 0, where the Scriblet folder itself was a
    // moment ago.
    view->ReceiveFileInfo(Q(scriblet()), 19);
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, Centre(0));
    EXPECT_FALSE(list().PreviewPending());
    view->ReceiveFileInfo(Q(data()), 0);
    // Only the list's folder changes here; the rows loaded from the library stay, so a.kvx is
    // still found under its old path. The recycle bin rule thus follows the list's folder and not
    // the path of the row.
    list().SetListFolder(Q(trash()));
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, Centre(RowOf(Q(data() + "/a.kvx"))));
    EXPECT_FALSE(list().PreviewPending());
    // A double click in the recycle bin does nothing.
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, Centre(RowOf(Q(data() + "/a.kvx"))));
    // Any open request still queued is delivered first, so that an empty opened list means none
    // was made.
    QCoreApplication::sendPostedEvents(frame.get());
    EXPECT_TRUE(frame->opened.isEmpty());
    EXPECT_TRUE(frame->previews.empty());
}

TEST_F(NoteListCtrlTest, ADoubleClickOnAFolderEntersIt) {
    // Added after the fixture loaded the view, so the count of 1 further down comes from reading
    // the library again when the folder is entered.
    Note(data() + "/Work", "w.kvx");
    Show();
    // A double click comes after the press that selects the row.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, Centre(RowOf(Q(data() + "/Work"))));
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, Centre(RowOf(Q(data() + "/Work"))));
    EXPECT_EQ(view->GetFolder(), Q(data() + "/Work"));
    EXPECT_EQ(view->GetListType(), 1);
    EXPECT_EQ(view->GetItemCount(), 1);
    // Checked before the next line dereferences it, so a message that was never sent fails the
    // test instead of crashing it.
    ASSERT_NE(frame->Last(-1, 1356), nullptr);
    EXPECT_EQ(frame->Last(-1, 1356)->wParam, 6);
    EXPECT_EQ(frame->Count(-1, 1396), 1);
    // The Scriblet folder switches the pane to its page.
    view->ReceiveFileInfo(Q(data()), 0);
    // Row 0 is the Scriblet folder again only because of the reload; inside Work, row 0 was w.kvx.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, Centre(0));
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, Centre(0));
    EXPECT_EQ(frame->Last(-1, 1356)->wParam, 13);
    // Unlike Work, the Scriblet folder is not entered by the view itself: the folder stays as it
    // was and the frame is told through message 1356, with 13 in place of the 6 sent for Work.
    EXPECT_EQ(view->GetFolder(), Q(data()));
}

TEST_F(NoteListCtrlTest, ADoubleClickOnAFolderWithTwoRowsSelectedDoesNothing) {
    Show();
    const int work = RowOf(Q(data() + "/Work"));
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, Centre(work));
    QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::ControlModifier,
                      Centre(RowOf(Q(data() + "/a.kvx"))));
    ASSERT_EQ(list().SelectedCount(), 2);
    // Ctrl is held here too, because a plain press would first reduce the selection to Work alone
    // and the folder would then open. A folder is entered only from a selection of one.
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, Qt::ControlModifier, Centre(work));
    EXPECT_EQ(view->GetFolder(), Q(data()));
    EXPECT_EQ(frame->Count(-1, 1356), 0);
}

// Rows a selection of several may not hold: locked notes (except in the recycle bin's search
// results), the Scriblet folder and open notes.
TEST_F(NoteListCtrlTest, ASelectionOfSeveralRowsDropsLockedOpenAndScribletRows) {
    Show();
    const int a = RowOf(Q(data() + "/a.kvx"));
    const int b = RowOf(Q(data() + "/b.kvx"));
    const int c = RowOf(Q(data() + "/c.kvx"));
    // The check is a callback that the list asks about a path; here it reports b as the one open
    // note.
    list().SetOpenNoteCheck([this](const QString& path) { return path == Q(data() + "/b.kvx"); });
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, Centre(a));
    // Each Ctrl+click tests one reason for being dropped: b is open, c is locked and row 0 is the
    // Scriblet folder. Row a, selected first, survives all three.
    for (int row : {b, c, 0})
        QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::ControlModifier, Centre(row));
    EXPECT_EQ(list().SelectedRows(), std::vector<int>{a});
    ASSERT_FALSE(frame->summaries.empty());

    frame->viewType = 11;
    // Removes the callback, so that the lock on c is the only thing left that could drop a row.
    // With view type 11 it no longer does.
    list().SetOpenNoteCheck(nullptr);
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, Centre(a));
    QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::ControlModifier, Centre(c));
    EXPECT_EQ(list().SelectedRows(), (std::vector<int>{a, c}));
    EXPECT_EQ(frame->summaries.back(), std::make_pair(2, 0));
}

TEST_F(NoteListCtrlTest, CopyListsAndTheTargetPath) {
    // These row numbers stay valid to the end of the test: the reload lists the same folder in the
    // same order, and the memo goes in at 5, behind the rows 0 to 4.
    const int work = RowOf(Q(data() + "/Work"));
    const int a = RowOf(Q(data() + "/a.kvx"));
    const int b = RowOf(Q(data() + "/b.kvx"));
    view->ReceiveFileInfo(Q(data()), 0);
    // A memo row beside the notes, as a search would list it.
    list().listModel()->insertRowAt(5);
    list().setLibraryItem(5, Q(scriblet() + "/m.kvx"), "m", Q(scriblet() + "/"), 0, false, false,
                          false);
    // Both lists run from the last selected row to the first: rows 1, 2 and 3 come back as b, a,
    // Work. GetCopyList leaves out the Scriblet folder and memos, while GetAllCopyList takes the
    // memo too, so rows a and 5 give m first and then a.
    struct Case {
        std::vector<int> rows;
        QStringList copy;
        QStringList all;
    } cases[] = {
        {{}, {}, {}},
        {{0}, {}, {}},
        {{a, 5}, {Q(data() + "/a.kvx")}, {Q(scriblet() + "/m.kvx"), Q(data() + "/a.kvx")}},
        {{work, a, b}, {Q(data() + "/b.kvx"), Q(data() + "/a.kvx"), Q(data() + "/Work")}, {}},
    };
    for (const Case& c : cases) {
        list().deselectAll();
        for (int row : c.rows)
            list().selectionModel()->select(list().listModel()->index(row),
                                            QItemSelectionModel::Select);
        EXPECT_EQ(list().GetCopyList(), c.copy);
        // An empty list in a case means that GetAllCopyList is not compared for it, not that it
        // must return nothing.
        if (!c.all.isEmpty()) {
            EXPECT_EQ(list().GetAllCopyList(), c.all);
        }
    }
    // The paste target: the folder for no row, an existing row's path, else nothing.
    std::filesystem::create_directories(data());
    // The target path depends on the disk and not just on the row, so a.kvx is created as a file
    // while b.kvx remains a library row only.
    std::ofstream(data() + "/a.kvx") << "x";
    list().deselectAll();
    EXPECT_EQ(list().GetTargetPath(), Q(data()));
    Select({a});
    EXPECT_EQ(list().GetTargetPath(), Q(data() + "/a.kvx"));
    Select({b});  // not on disk
    EXPECT_EQ(list().GetTargetPath(), QString());
    // One of the two rows exists on disk, yet a selection of several has no single target, so the
    // result is empty.
    Select({a, b});
    EXPECT_EQ(list().GetTargetPath(), QString());
}

TEST_F(NoteListCtrlTest, FlagsMissingInASelectionAndCutMarks) {
    const int work = RowOf(Q(data() + "/Work"));
    const int a = RowOf(Q(data() + "/a.kvx"));
    const int c = RowOf(Q(data() + "/c.kvx"));
    // The answer is true as soon as one selected row is without the flag. The locked c alone has
    // flag 1, adding the unlocked a makes it missing, and a folder counts as a row without it.
    Select({c});
    EXPECT_FALSE(list().selectionLacksFlag(1));
    Select({a, c});
    EXPECT_TRUE(list().selectionLacksFlag(1));
    Select({c, work});
    EXPECT_TRUE(list().selectionLacksFlag(1));
    // Sets the row again with the lock on, so that a and c both carry flag 1. Flag 2 is still
    // missing from the selection, which shows that the two flags are judged separately.
    list().setLibraryItem(a, Q(data() + "/a.kvx"), "a", Q(data() + "/"), 0, false, true, false);
    Select({a, c});
    EXPECT_FALSE(list().selectionLacksFlag(1));
    EXPECT_TRUE(list().selectionLacksFlag(2));
    // The marks are kept in the model by row and are put on the rows selected at this moment;
    // Work, not selected, gets none.
    list().markSelectionCut();
    EXPECT_TRUE(list().listModel()->isCut(a));
    EXPECT_TRUE(list().listModel()->isCut(c));
    EXPECT_FALSE(list().listModel()->isCut(work));
    list().clearCutMarks();
    EXPECT_FALSE(list().listModel()->isCut(a));
}

TEST_F(NoteListCtrlTest, SettingARecordForAPathAnotherRowCarriesMovesIt) {
    const int a = RowOf(Q(data() + "/a.kvx"));
    const int b = RowOf(Q(data() + "/b.kvx"));
    // A path belongs to at most one row. When b takes over a.kvx, the row that carried it is
    // blanked but not removed, so the row numbers of the others do not shift.
    list().setLibraryItem(b, Q(data() + "/a.kvx"), "a", Q(data() + "/"), 0, false, false, false);
    EXPECT_EQ(list().getItemFullPath(a), QString());
    EXPECT_FALSE(list().isItemFolder(a));
    EXPECT_EQ(list().getItemFullPath(b), Q(data() + "/a.kvx"));
    // A row of -1, meaning no row, is a valid question and gets an empty name and an unlocked
    // state.
    EXPECT_EQ(list().getItemName(-1), QString());
    EXPECT_FALSE(list().isItemLocked(-1));
    // Another letter case is another path.
    list().setLibraryItem(a, Q(data() + "/A.kvx"), "A", Q(data() + "/"), 0, false, false, false);
    EXPECT_EQ(list().getItemFullPath(b), Q(data() + "/a.kvx"));
}

// The payload: the selected count, then each path as FF FE FF, its length and UTF-16LE.
TEST_F(NoteListCtrlTest, TheDragPayloadFieldByField) {
    // The lengths sit at the borders of the three forms. Up to 254 it is one byte; from 255 to
    // 0xFFFD it is ff and two bytes, low byte first, so 255 gives ff ff 00; from 0xFFFE it is ff
    // ff ff and four bytes. 0xFFFE already takes the long form although it would fit in two bytes.
    struct Case {
        int length;
        QByteArray lengthBytes;
    } cases[] = {
        {0, QByteArray::fromHex("00")},
        {3, QByteArray::fromHex("03")},
        {254, QByteArray::fromHex("fe")},
        {255, QByteArray::fromHex("ffff00")},
        {0xFFFD, QByteArray::fromHex("fffdff")},
        {0xFFFE, QByteArray::fromHex("ffffff"
                                     "feff0000")},
        {0x10000, QByteArray::fromHex("ffffff"
                                      "00000100")},
    };
    for (const Case& c : cases) {
        const QString path(c.length, QChar(0x05D0));  // a right-to-left letter
        // The count is written as passed: 7 appears in the header although the list holds a single
        // path.
        const QByteArray bytes = CKVXListCtrl::BuildDragPayload(7, {path});
        QByteArray expected = QByteArray::fromHex(
                                  "07000000"
                                  "fffeff") +
                              c.lengthBytes;
        // The length counts UTF-16 units and not bytes, so a path of length 3 is followed by six
        // bytes. U+05D0 is written low byte first as d0 05.
        for (int i = 0; i < c.length; ++i) expected += QByteArray::fromHex("d005");
        EXPECT_EQ(bytes, expected) << c.length;
    }
    // Percent signs and brackets go through as plain characters, and the paths follow each other
    // with no separator besides their own headers.
    const QByteArray two = CKVXListCtrl::BuildDragPayload(2, {"a", "%s>"});
    EXPECT_EQ(two, QByteArray::fromHex("02000000"
                                       "fffeff01"
                                       "6100"
                                       "fffeff03"
                                       "2500"
                                       "7300"
                                       "3e00"));
}

TEST_F(NoteListCtrlTest, WhatADragCarries) {
    const int a = RowOf(Q(data() + "/a.kvx"));
    const int b = RowOf(Q(data() + "/b.kvx"));
    const int work = RowOf(Q(data() + "/Work"));
    QByteArray payload;
    QStringList notes;
    // Starts as true so that the false expected later proves that PrepareDrag wrote to it.
    bool scribletOnly = true;
    Select({0});
    EXPECT_FALSE(list().PrepareDrag(&payload, &notes, &scribletOnly));
    Select({work, a, b});
    ASSERT_TRUE(list().PrepareDrag(&payload, &notes, &scribletOnly));
    // The two results differ in order and content: the payload has all three rows from top to
    // bottom, while the notes run from bottom to top and leave out the folder.
    EXPECT_EQ(payload, CKVXListCtrl::BuildDragPayload(
                           3, {Q(data() + "/Work"), Q(data() + "/a.kvx"), Q(data() + "/b.kvx")}));
    EXPECT_EQ(notes, (QStringList{Q(data() + "/b.kvx"), Q(data() + "/a.kvx")}));
    EXPECT_FALSE(scribletOnly);
    // The selection is unchanged, so the refusal comes from the list's folder being the recycle
    // bin.
    list().SetListFolder(Q(trash()));
    EXPECT_FALSE(list().PrepareDrag(&payload, &notes, &scribletOnly));
}

class DropTest : public NoteListCtrlTest {
protected:
    // Creates a small real file, along with its parent folders, and returns its path. Existence is
    // all that the drop code needs, so the content does not matter.
    std::string Make(const std::string& name) {
        const std::string path = dir() / ("drops/" + name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "k";
        return path;
    }
};

// A dropped note whose name is no UTF-8 text reads, through its address, as a name with a
// replacement character that names nothing: it is kept for the import to name, while a missing
// name of plain text is still left out.
TEST_F(DropTest, ADroppedNameThatIsNoUtf8TextIsKeptForTheImportToName) {
    // The byte E9 on its own is not valid UTF-8, so this test needs a file system that stores
    // names as plain bytes.
    const std::string latin1 = Make("caf\xE9.kvx");
    ASSERT_TRUE(std::filesystem::exists(latin1));
    // The address is built from the raw bytes, which turns E9 into %E9. Going through a QString
    // first would lose the byte before the address existed.
    const QUrl url = QUrl::fromEncoded(
        "file://" + QUrl::toPercentEncoding(QByteArray::fromStdString(latin1), "/"));
    const QString given = url.toLocalFile();
    // Confirms the premise of the test: the decoded name no longer matches the file, so a plain
    // existence check on it would fail.
    ASSERT_TRUE(given.contains(QChar(QChar::ReplacementCharacter))) << given.toStdString();
    const std::string plain = Make("plain.kvx");
    const QList<QUrl> urls{url, QUrl::fromLocalFile(Q(plain)),
                           QUrl::fromLocalFile(Q(dir() / "drops/gone.kvx"))};
    EXPECT_EQ(CKVXListCtrl::DroppedFiles(urls), (QStringList{given, Q(plain)}));
    frame->dropFolder = Q(data());
    frame->viewType = 13;
    EXPECT_TRUE(list().ImportDroppedFiles(urls));
    const auto* sent = frame->Last(16, 1285);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->list, (QStringList{given, Q(plain)}));
}

TEST_F(DropTest, DroppedFilesKeepOnlyExistingFiles) {
    const std::string folder = dir() / "drops/folder";
    std::filesystem::create_directories(folder);
    const std::string link = dir() / "drops/link";
    std::filesystem::create_directory_symlink(folder, link);
    QList<QUrl> urls;
    QStringList expected;
    // A large drop shows that no entry is lost and that the order of the addresses is kept.
    for (int i = 0; i < 1000; ++i) {
        const std::string path = Make("n" + std::to_string(i) + ".kvx");
        urls << QUrl::fromLocalFile(Q(path));
        expected << Q(path);
    }
    const std::string odd = Make("line\nbreak %s>.kvx");
    // Of 1005 addresses, 1001 are expected back. The odd name with a line break stays, while the
    // folder, the link to a folder, the web address and the missing file are left out.
    urls << QUrl::fromLocalFile(Q(odd)) << QUrl::fromLocalFile(Q(folder))
         << QUrl::fromLocalFile(Q(link)) << QUrl("https://example.org/n.kvx")
         << QUrl::fromLocalFile(Q(dir() / "drops/gone.kvx"));
    expected << Q(odd);
    EXPECT_EQ(CKVXListCtrl::DroppedFiles(urls), expected);

    frame->dropFolder = Q(data());
    // In these view types a drop is refused even with a target folder set and valid files, and the
    // count after the loop shows that nothing was sent to the frame.
    for (int type : {7, 10, 12}) {
        frame->viewType = type;
        EXPECT_FALSE(list().ImportDroppedFiles(urls));
    }
    EXPECT_EQ(frame->Count(16, 1285), 0);
    frame->viewType = 13;
    EXPECT_TRUE(list().ImportDroppedFiles(urls));
    const auto* sent = frame->Last(16, 1285);
    ASSERT_NE(sent, nullptr);
    // The message carries the target folder as its text and the filtered files as its list, so the
    // entries left out above do not reach the import.
    EXPECT_EQ(sent->text, Q(data()));
    EXPECT_EQ(sent->list, expected);
}

}  // namespace
