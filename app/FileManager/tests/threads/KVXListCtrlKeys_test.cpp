// The note grid's keyboard over the real database: type-to-select, the Ctrl shortcuts, Enter,
// F2, Delete, the arrow keys with and without Shift, Shift+Home and Shift+End, select-all, and
// what reaches the file manager for each.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "Common/KavelDialog.h"
#include "FileManager/KVXFileListView.h"
#include "FileManager/KVXListCtrl.h"
#include "FileManager/LibraryItemData.h"
#include "GridTestSupport.h"

namespace fs = std::filesystem;
using filemanager_test::Q;

namespace {

// The file manager's side of the keyed relay: each message with the list or path it carried.
class FileOpsRecorder : public QObject {
public:
    // Either paths or text is filled, depending on the message: 1157 carries one string, while
    // 1155, 1156, 1158 and 1159 carry a list. Both stay empty for other messages and when lParam
    // is 0.
    struct Got {
        int message;
        intptr_t wParam;
        QStringList paths;
        QString text;
    };
    std::vector<Got> got;
    // Returns copies in the order of arrival, so the result stays valid when got is cleared for
    // the next case.
    std::vector<Got> Of(int message) const {
        std::vector<Got> found;
        for (const Got& g : got)
            if (g.message == message) found.push_back(g);
        return found;
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() != CKavelMessageEvent::EventType()) return QObject::event(e);
        auto& m = static_cast<CKavelMessageEvent&>(*e);
        // lParam is a pointer to the sender's data. The string or list is copied while the message
        // is being handled, so the record does not depend on how long the sender keeps it.
        Got g{m.message, m.wParam, {}, {}};
        if (m.message == 1157 && m.lParam != 0)
            g.text = *reinterpret_cast<const QString*>(m.lParam);
        if ((m.message == 1155 || m.message == 1156 || m.message == 1158 || m.message == 1159) &&
            m.lParam != 0)
            g.paths = *reinterpret_cast<const QStringList*>(m.lParam);
        got.push_back(g);
        // Answers the sender with 1 and ends the event here; events of other types went to QObject
        // above.
        m.result = 1;
        return true;
    }
};

// Closes every modal dialog as it shows, recording its class and a box's text.
class ModalCloser {
public:
    ModalCloser() {
        // The timer is a member, so the connection ends with the closer and the captured pointer
        // cannot outlive it.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) return;
            // Class and text are noted before reject, which ends the dialog's own event loop and
            // lets the blocked key press return.
            seen << QString::fromLatin1(modal->metaObject()->className());
            if (auto* box = qobject_cast<COneButtonDialog*>(modal)) boxes << box->m_strMessage;
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        });
        // A zero interval fires on each round of the event loop, including the nested loop a modal
        // dialog runs. The key press that opened the dialog is still waiting at that moment, so
        // nothing after it in the test could close the box.
        m_timer.start(0);
    }
    // A COneButtonDialog adds to both lists; other dialogs, such as CRenameDlg, add only their
    // class to seen.
    QStringList seen, boxes;

private:
    QTimer m_timer;
};

class NoteListKeysTest : public filemanager_test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        frame = std::make_unique<grid_test::RecordingFrame>();
        // Sorted by name with folders first, so the tests can rely on neighbours such as b1, b2
        // and c.
        frame->sortKey = 1;
        frame->sortOrder = 0;
        // Messages relayed under the key 15 end up in the recorder, where the tests read them.
        frame->keyed[15] = &ops;
        for (const char* folder : {"Box", "Work"}) {
            Folder(data(), folder);
            fs::create_directories(data() + "/" + folder);
        }
        // The escaped names are split into separate literals because a hex escape runs on over
        // following hex digits: without the split the "c" of "clair" would be read as part of the
        // escape. These two names check that letters outside ASCII are not mistaken for a typed
        // key.
        for (const char* note : {"b1.kvx", "b2.kvx", "9lives.kvx", "yak.kvx", "zeta.kvx",
                                 "\xC3\x89"
                                 "clair.kvx",
                                 "\xF0\x9F\x98\x80"
                                 "smile.kvx"}) {
            Note(data(), note);
            // Each note exists as a record and as a file on disk.
            std::ofstream(data() + "/" + note) << "x";
        }
        FileRecord locked = Row(data(), "c.kvx", false);
        locked.IsLocked = 1;
        Add(locked);
        std::ofstream(data() + "/c.kvx") << "x";
        Note(data() + "/Work", "w.kvx");
        std::ofstream(data() + "/Work/w.kvx") << "x";
        Memo("m.kvx");
        view = std::make_unique<CKVXFileListView>();
        view->resize(900, 700);
        frame->fileListView = view.get();
        view->ReceiveFileInfo(Q(data()), 0);
        // The Scriblet folder, Box and Work, the seven notes from the loop and the locked c make
        // 11. The memo and w.kvx lie inside folders and add no row.
        ASSERT_EQ(view->GetItemCount(), 11);
        list().SetOpenNoteCheck([this](const QString& path) {
            // A path counts as open when it is an open note itself or a folder above one. The
            // slash matters: with it, Work matches "Work/w.kvx" but not a note in a folder whose
            // name merely starts with Work. The list is read through this at each call, so a test
            // can add to it after SetUp.
            for (const QString& note : open)
                if (note == path || note.startsWith(path + QLatin1Char('/'))) return true;
            return false;
        });
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // The focus is needed because the Ctrl shortcuts work only while the list has it; it is
        // set once the window is exposed.
        list().setFocus();
    }
    void TearDown() override {
        view.reset();
        frame.reset();
        LibraryTest::TearDown();
    }
    CKVXListCtrl& list() { return *view->listCtrl(); }
    int RowOf(const std::string& path) { return list().listModel()->findRow(Q(path)); }
    int RowOfName(const std::string& name) { return RowOf(data() + "/" + name); }
    // Selects through the selection model, so the rows are set exactly as given, without the rules
    // that keys and select-all apply (a locked note can be selected, for example). The focused row
    // is moved separately with NoUpdate, which leaves the selection alone; a negative focus skips
    // that step.
    void Select(std::initializer_list<int> rows, int focus = -1) {
        list().deselectAll();
        for (int row : rows)
            list().selectionModel()->select(list().listModel()->index(row),
                                            QItemSelectionModel::Select);
        if (focus >= 0)
            list().selectionModel()->setCurrentIndex(list().listModel()->index(focus),
                                                     QItemSelectionModel::NoUpdate);
    }
    std::vector<int> Selected() { return list().SelectedRows(); }
    // Gives -1 when no row is focused, as an invalid index has that row.
    int Focused() { return list().selectionModel()->currentIndex().row(); }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(&list(), static_cast<Qt::Key>(key), mods);
    }
    QString Name(int row) { return list().getItemName(row); }
    QStringList Opened() {
        // Opening a note is posted to the frame, not done within the key press. Only the frame's
        // own queue is delivered here, so timers and tiles do not run on.
        QCoreApplication::sendPostedEvents(frame.get());
        return frame->opened;
    }

    // Declared before the frame, which holds a pointer to it, and so destroyed after it.
    FileOpsRecorder ops;
    std::unique_ptr<grid_test::RecordingFrame> frame;
    std::unique_ptr<CKVXFileListView> view;
    // Full paths of the notes that count as open for the check installed in SetUp.
    QStringList open;
};

TEST_F(NoteListKeysTest, TypeToSelectCyclesThroughTheRowsOfTheLetter) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int view;
        QString expected;  // the selected row's name; empty: the selection is unchanged
    } cases[] = {
        {Qt::Key_B, {}, 6, "Box"},
        {Qt::Key_B, {}, 6, "b1"},
        {Qt::Key_B, {}, 6, "b2"},
        {Qt::Key_B, {}, 6, "Box"},  // round again
        {Qt::Key_Q, {}, 6, ""},     // no name begins with it
        {Qt::Key_9, {}, 6, "9lives"},
        {Qt::Key_E, {}, 6, ""},  // "Éclair" begins with another letter
        {Qt::Key_Z, Qt::ControlModifier, 6, "zeta"},
        {Qt::Key_Y, Qt::ControlModifier, 6, "yak"},
        // The shortcuts are not taken in the recycle bin: the letter selects.
        {Qt::Key_C, Qt::ControlModifier, 12, "c"},
    };
    // The cases run in sequence and each starts from the selection the last one left: B goes to
    // Box, then b1, then b2, then back to Box. Upper and lower case count as the same letter.
    list().deselectAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        frame->viewType = c.view;
        const std::vector<int> before = Selected();
        Key(c.key, c.mods);
        if (c.expected.isEmpty()) {
            // A letter without a match keeps the old selection instead of clearing it.
            EXPECT_EQ(Selected(), before);
            continue;
        }
        ASSERT_EQ(Selected().size(), 1u);
        EXPECT_EQ(Name(Selected().front()), c.expected);
        // The focus moves with the selection, so arrow keys carry on from the found row.
        EXPECT_EQ(Focused(), Selected().front());
    }
    // None of the keys reached the file manager, not even Ctrl+C in view 12, where it only
    // selected the locked note c.
    EXPECT_TRUE(ops.got.empty());
}

TEST_F(NoteListKeysTest, TypeToSelectWithoutNamesOrRowsChangesNothing) {
    std::vector<std::unique_ptr<LibraryItemData>> rows;
    for (int i = 0; i < 3; ++i) {
        auto r = std::make_unique<LibraryItemData>();
        // Only the path is set; the name stays empty, so no letter can match.
        r->fullPath = Q(data() + "/n" + std::to_string(i));
        rows.push_back(std::move(r));
    }
    list().listModel()->setRows(std::move(rows));
    Key(Qt::Key_A);
    EXPECT_TRUE(Selected().empty());
    // From here on there is no row at all. Each key must cope with a row count of zero and leave
    // nothing selected.
    list().ClearRows();
    Key(Qt::Key_A);
    Key(Qt::Key_Right);
    Key(Qt::Key_End, Qt::ShiftModifier);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(NoteListKeysTest, CtrlCCopiesAndCtrlXCutsTheSelectionOnTheListPages) {
    const int b1 = RowOfName("b1.kvx"), b2 = RowOfName("b2.kvx");
    Select({b1, b2});
    // Marks the rows as cut beforehand, so the check below can show that copying takes the marks
    // off again.
    list().markSelectionCut();
    Key(Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(ops.Of(1156).size(), 1u);
    EXPECT_EQ(ops.Of(1156)[0].wParam, 1156);
    // The paths arrive from the last selected row to the first, so b2 comes before b1.
    EXPECT_EQ(ops.Of(1156)[0].paths, (QStringList{Q(data() + "/b2.kvx"), Q(data() + "/b1.kvx")}));
    EXPECT_FALSE(list().listModel()->isCut(b1));
    // The same two rows are still selected, as copying does not touch the selection.
    Key(Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(ops.Of(1158).size(), 1u);
    EXPECT_EQ(ops.Of(1158)[0].wParam, 1158);
    EXPECT_TRUE(list().listModel()->isCut(b1));
    EXPECT_TRUE(list().listModel()->isCut(b2));
    // Without the focus the shortcut is the letter.
    list().clearFocus();
    // The key is sent to the list although it has no focus. The count of 1156 stays at one, and
    // the selection moves to c.
    QTest::keyClick(&list(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ops.Of(1156).size(), 1u);
    ASSERT_EQ(Selected().size(), 1u);
    EXPECT_EQ(Name(Selected().front()), "c");
}

TEST_F(NoteListKeysTest, CtrlXRefusesAnOpenNoteOrAFolderHoldingOne) {
    ModalCloser closer;
    // One open note is listed directly, the other lies in Work, so both wordings of the box are
    // reached.
    open << Q(data() + "/b1.kvx") << Q(data() + "/Work/w.kvx");
    struct Case {
        std::string name;
        QString box;
    } cases[] = {
        {"b1.kvx", "Unable to cut this note. This note is currently open."},
        {"Work", "Unable to cut this folder. A note in this folder is currently open."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closer.boxes.clear();
        // The focus the box took is given back to the window first.
        view->activateWindow();
        list().setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return list().hasFocus(); }));
        Select({RowOfName(c.name)});
        Key(Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(closer.boxes, QStringList{c.box});
        // The refused row stays selected.
        EXPECT_EQ(Selected(), std::vector<int>{RowOfName(c.name)});
    }
    EXPECT_TRUE(ops.Of(1158).empty());
    // Several paths reach the file manager, which keeps the open ones.
    view->activateWindow();
    list().setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return list().hasFocus(); }));
    Select({RowOfName("b1.kvx"), RowOfName("b2.kvx")});
    Key(Qt::Key_X, Qt::ControlModifier);
    // With two rows no box is shown, and the message goes out although b1 is open. The refusal
    // applies to a single selected row only.
    EXPECT_EQ(ops.Of(1158).size(), 1u);
}

TEST_F(NoteListKeysTest, CtrlVPastesAfterItsWait) {
    // Makes the frame answer message 1368 with 1, which stands for something waiting to be pasted.
    frame->libraryAnswers[1368] = 1;
    const int box = RowOfName("Box");
    struct Case {
        std::vector<int> rows;
        int view;
        QString target;  // empty: nothing is pasted
    } cases[] = {
        {{}, 6, Q(data())},
        {{box}, 6, Q(data() + "/Box")},
        {{RowOfName("b1.kvx")}, 6, Q(data())},
        {{RowOfName("b1.kvx")}, 10, ""},
        {{box}, 10, Q(data() + "/Box")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        ops.got.clear();
        frame->viewType = c.view;
        list().deselectAll();
        for (int row : c.rows)
            list().selectionModel()->select(list().listModel()->index(row),
                                            QItemSelectionModel::Select);
        // A key held down asks for one paste.
        for (int i = 0; i < 20; ++i) Key(Qt::Key_V, Qt::ControlModifier);
        // All twenty presses are in, yet nothing has been sent: the paste goes out only when the
        // wait is over, and the message count below shows that it is a single one.
        EXPECT_TRUE(list().PastePending());
        EXPECT_TRUE(ops.got.empty());
        ASSERT_TRUE(QTest::qWaitFor([this] { return !list().PastePending(); }));
        if (c.target.isEmpty()) {
            EXPECT_TRUE(ops.got.empty());
        } else {
            ASSERT_EQ(ops.Of(1157).size(), 1u);
            EXPECT_EQ(ops.Of(1157)[0].text, c.target);
        }
    }
    // Nothing waits to be pasted: the key is taken and does nothing.
    frame->libraryAnswers[1368] = 0;
    frame->viewType = 6;
    ops.got.clear();
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !list().PastePending(); }));
    EXPECT_TRUE(ops.got.empty());
    // A search over the recycle bin takes no paste: after the wait the letter selects.
    frame->libraryAnswers[1368] = 1;
    frame->viewType = 10;
    // The check reports a search in the recycle bin, which rules out the paste even though 1368 is
    // answered with 1 again.
    list().SetSearchInTrashCheck([] { return true; });
    list().deselectAll();
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !list().PastePending(); }));
    EXPECT_TRUE(ops.got.empty());
}

TEST_F(NoteListKeysTest, EnterOpensNotesOrEntersOneFolder) {
    const int b1 = RowOfName("b1.kvx"), b2 = RowOfName("b2.kvx"), work = RowOfName("Work");
    // An open note is passed over while the others in the selection are opened: b1 with zeta opens
    // b1 alone.
    open << Q(data() + "/zeta.kvx");
    struct Case {
        std::vector<int> rows;
        int view;
        QStringList opened;
        bool entered;
    } cases[] = {
        {{b1, b2}, 6, {Q(data() + "/b1.kvx"), Q(data() + "/b2.kvx")}, false},
        {{b1, RowOfName("zeta.kvx")}, 7, {Q(data() + "/b1.kvx")}, false},
        {{work, b1}, 6, {}, false},
        {{work, RowOfName("Box")}, 10, {}, false},
        {{b1}, 8, {}, false},
        {{work}, 6, {}, true},
    };
    // The case that enters Work must stay last. It replaces the listing, which makes the row
    // numbers taken above useless, and the count of message 1356 is not reset between cases: it
    // has to be 0 until then and 1 after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        // Cleared per case, as the frame collects opened paths across key presses.
        frame->opened.clear();
        frame->viewType = c.view;
        list().deselectAll();
        for (int row : c.rows)
            list().selectionModel()->select(list().listModel()->index(row),
                                            QItemSelectionModel::Select);
        Key(Qt::Key_Return);
        EXPECT_EQ(Opened(), c.opened);
        EXPECT_EQ(frame->Count(-1, 1356), c.entered ? 1 : 0);
    }
    EXPECT_EQ(view->GetFolder(), Q(data() + "/Work"));
    EXPECT_EQ(frame->Last(-1, 1356)->wParam, 6);
}

TEST_F(NoteListKeysTest, EnterOnTheScribletPageOpensTheFirstMemo) {
    view->ReceiveFileInfo(Q(scriblet()), 19);
    frame->viewType = 13;
    ASSERT_EQ(view->GetItemCount(), 1);
    // The listing now has one row, the memo, which takes row 0; in the data folder that place
    // belongs to the Scriblet folder.
    Select({0});
    Key(Qt::Key_Enter);
    EXPECT_EQ(Opened(), QStringList{Q(scriblet() + "/m.kvx")});
    EXPECT_EQ(list().HotItem(), -1);
}

TEST_F(NoteListKeysTest, F2RenamesOneRowAndRefusesAnOpenNote) {
    ModalCloser closer;
    // The open w.kvx makes its folder Work refuse the rename as well.
    open << Q(data() + "/b1.kvx") << Q(data() + "/Work/w.kvx");
    struct Case {
        std::vector<int> rows;
        int view;
        QStringList seen;
        QStringList boxes;
    } cases[] = {
        {{RowOfName("b1.kvx")},
         6,
         {"COneButtonDialog"},
         {"Unable to rename this note. This note is currently open."}},
        {{RowOfName("Work")},
         6,
         {"COneButtonDialog"},
         {"Unable to rename this folder. A note in this folder is currently open."}},
        {{RowOfName("b2.kvx"), RowOfName("yak.kvx")}, 6, {}, {}},
        {{RowOfName("b2.kvx")}, 8, {}, {}},
        {{0}, 6, {}, {}},  // the Scriblet folder
        {{RowOfName("b2.kvx")}, 7, {"CRenameDlg"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        closer.seen.clear();
        closer.boxes.clear();
        frame->viewType = c.view;
        list().deselectAll();
        for (int row : c.rows)
            list().selectionModel()->select(list().listModel()->index(row),
                                            QItemSelectionModel::Select);
        Key(Qt::Key_F2);
        // Runs pending events before the comparison, so that a dialog coming up after the key
        // press has been noted and closed too.
        QCoreApplication::processEvents();
        EXPECT_EQ(closer.seen, c.seen);
        EXPECT_EQ(closer.boxes, c.boxes);
    }
    // The rename dialog of the last case was rejected by the closer, so no case sends anything to
    // the file manager.
    EXPECT_TRUE(ops.got.empty());
}

TEST_F(NoteListKeysTest, DeleteSendsTheSelectionToTheRecycleBinOrOutOfIt) {
    ModalCloser closer;
    const int b1 = RowOfName("b1.kvx"), b2 = RowOfName("b2.kvx");
    struct Case {
        int view;
        Qt::KeyboardModifiers mods;
        int message;
    } cases[] = {
        {6, {}, 1155},
        {10, {}, 1155},
        {12, {}, 1159},
        {11, {}, 1159},
        {6, Qt::ControlModifier, 1158},
        {12, Qt::ControlModifier, 1158},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        ops.got.clear();
        // Cut marks outlast a case, so they are taken off before isCut is checked again.
        list().clearCutMarks();
        frame->viewType = c.view;
        Select({b1, b2});
        Key(Qt::Key_Delete, c.mods);
        ASSERT_EQ(ops.got.size(), 1u);
        EXPECT_EQ(ops.got[0].message, c.message);
        // Only the cut repeats its message number in wParam; the two deletions pass 0.
        EXPECT_EQ(ops.got[0].wParam, c.message == 1158 ? 1158 : 0);
        EXPECT_EQ(ops.got[0].paths, (QStringList{Q(data() + "/b2.kvx"), Q(data() + "/b1.kvx")}));
        EXPECT_EQ(list().listModel()->isCut(b1), c.message == 1158);
    }
    // The list itself asks nothing before it sends a deletion.
    EXPECT_TRUE(closer.seen.isEmpty());
    // One open note is refused with its box.
    open << Q(data() + "/b1.kvx");
    // Opened only now, because the cases above need b1 to be free. With one row selected the open
    // note is refused before anything is sent.
    ops.got.clear();
    frame->viewType = 6;
    Select({b1});
    Key(Qt::Key_Delete);
    EXPECT_EQ(closer.boxes,
              QStringList{"Unable to delete this note. This note is currently open."});
    EXPECT_TRUE(ops.got.empty());
}

TEST_F(NoteListKeysTest, DeleteWhileAPreviewIsPendingDoesNothingButCtrlDeleteCuts) {
    const int b2 = RowOfName("b2.kvx");
    // The rectangle is in viewport coordinates, so the click goes to the viewport and not to the
    // list.
    const QPoint at = list().visualRect(list().listModel()->index(b2)).center();
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, at);
    // The click has selected b2 and started the wait for its preview. The keys below must arrive
    // within that wait, as otherwise Delete would act normally.
    ASSERT_TRUE(list().PreviewPending());
    Key(Qt::Key_Delete);
    EXPECT_TRUE(ops.got.empty());
    // The cut is not held back by the pending preview, and the earlier Delete has left the
    // selection in place.
    Key(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(ops.Of(1158).size(), 1u);
    EXPECT_EQ(ops.Of(1158)[0].paths, QStringList{Q(data() + "/b2.kvx")});
}

TEST_F(NoteListKeysTest, ArrowKeysMoveAndExtendTheSelection) {
    const int rows = list().listModel()->rowCount();
    const int c = RowOfName("c.kvx");
    ASSERT_GT(c, 0);
    // Left and Right without Shift move one row; at the ends nothing changes.
    Select({1}, 1);
    Key(Qt::Key_Left);
    EXPECT_EQ(Selected(), std::vector<int>{0});
    Key(Qt::Key_Left);
    EXPECT_EQ(Selected(), std::vector<int>{0});
    Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Selected(), std::vector<int>{0});
    list().deselectAll();
    // With nothing selected, Right starts at row 0 instead of stepping on from the last row used.
    Key(Qt::Key_Right);
    EXPECT_EQ(Selected(), std::vector<int>{0});
    Select({rows - 1}, rows - 1);
    Key(Qt::Key_Right);
    EXPECT_EQ(Selected(), std::vector<int>{rows - 1});
    // Shift at row 0 or on the last row is left to the view's own handling.
    Select({0}, 0);
    // Called directly because the return value matters: false means that the list has not handled
    // the step. The same goes for a step without any selection, checked further down.
    EXPECT_FALSE(list().moveLeft(true));
    Select({rows - 1}, rows - 1);
    EXPECT_FALSE(list().moveRight(true));
    list().deselectAll();
    EXPECT_FALSE(list().moveLeft(true));
    EXPECT_FALSE(list().moveRight(true));
    // Shift+Right onto a locked note focuses it without selecting it.
    Select({c - 1}, c - 1);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), c);
    // The selection does not jump over the locked note: c - 1 stays the only selected row while
    // the focus has moved on.
    EXPECT_EQ(Selected(), std::vector<int>{c - 1});
    // Shift+Left back over a selected row shrinks the selection.
    Select({c - 2, c - 1}, c - 1);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    // The row that the focus leaves, c - 1, is dropped, and the focus lands on c - 2, which was
    // already selected.
    EXPECT_EQ(Selected(), std::vector<int>{c - 2});
    EXPECT_EQ(Focused(), c - 2);
    // Shift+Right extends it.
    Key(Qt::Key_Right, Qt::ShiftModifier);
    // Going right again takes c - 1 back in, which restores the selection from before the
    // Shift+Left.
    EXPECT_EQ(Selected(), (std::vector<int>{c - 2, c - 1}));
    // Up and Down with Ctrl do nothing; keys held down change nothing else.
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{c - 2, c - 1}));
    // A hundred presses are far more than the 11 rows, so the end is reached and held. The way
    // there leads past the locked note, which does not stop plain Right.
    for (int i = 0; i < 100; ++i) Key(Qt::Key_Right);
    EXPECT_EQ(Selected(), std::vector<int>{rows - 1});
    for (int i = 0; i < 100; ++i) Key(Qt::Key_Left, Qt::ShiftModifier);
    // Only this much is asserted, because at row 0 the view's own handling takes over the Shift
    // steps.
    EXPECT_FALSE(Selected().empty());
    EXPECT_TRUE(ops.got.empty());
}

TEST_F(NoteListKeysTest, CtrlASelectsAllButTheScribletFolderAndLockedNotes) {
    const int c = RowOfName("c.kvx"), b1 = RowOfName("b1.kvx"), work = RowOfName("Work");
    open << Q(data() + "/b1.kvx") << Q(data() + "/Work/w.kvx");
    struct Case {
        int view;
        bool openSelected;  // the open rows' state before
        bool lockedSelected;
    } cases[] = {{6, false, false}, {6, true, false}, {11, false, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.view);
        frame->viewType = k.view;
        // Emptied so that the last summary read below belongs to this key press.
        frame->summaries.clear();
        if (k.openSelected)
            Select({b1, work});
        else
            list().deselectAll();
        Key(Qt::Key_A, Qt::ControlModifier);
        const std::vector<int> rows = Selected();
        // Demands exactly one occurrence, so a row reported twice fails as well.
        auto has = [&rows](int row) { return std::count(rows.begin(), rows.end(), row) == 1; };
        EXPECT_FALSE(has(0));  // the Scriblet folder
        EXPECT_EQ(has(c), k.lockedSelected);
        EXPECT_EQ(has(b1), k.openSelected);
        EXPECT_EQ(has(work), k.openSelected);
        // Counted: Box and the notes b2, 9lives, yak, zeta, Éclair, the emoji one (and c).
        const int expectedRows = 7 + (k.lockedSelected ? 1 : 0) + (k.openSelected ? 2 : 0);
        EXPECT_EQ(static_cast<int>(rows.size()), expectedRows);
        ASSERT_FALSE(frame->summaries.empty());
        // A summary holds the number of notes, then of folders. Open rows do not count in it: in
        // the second case nine rows are selected, but the summary still says 6 and 1.
        EXPECT_EQ(frame->summaries.back(), std::make_pair(6 + (k.lockedSelected ? 1 : 0), 1));
        EXPECT_TRUE(list().hasFocus());
    }
}

TEST_F(NoteListKeysTest, ShiftHomeAndShiftEndSelectFromTheFocusedRow) {
    const int b2 = RowOfName("b2.kvx"), c = RowOfName("c.kvx");
    const int rows = list().listModel()->rowCount();
    ASSERT_LT(b2, c);
    Select({b2}, b2);
    Key(Qt::Key_End, Qt::ShiftModifier);
    // From b2 to the end, the locked note dropped by the multi-row rules.
    std::vector<int> expected;
    for (int row = b2; row < rows; ++row)
        if (row != c) expected.push_back(row);
    EXPECT_EQ(Selected(), expected);
    // The focus stays on b2 as the anchor, so Shift+Home below starts from the same row.
    EXPECT_EQ(Focused(), b2);
    Key(Qt::Key_Home, Qt::ShiftModifier);
    expected.clear();
    for (int row = 1; row <= b2; ++row) expected.push_back(row);  // not the Scriblet folder
    // The range up from b2 replaces the earlier one; nothing below b2 stays selected.
    EXPECT_EQ(Selected(), expected);
    // Without a selection nothing happens; without a focused row the first selected one anchors.
    list().deselectAll();
    Key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_TRUE(Selected().empty());
    // No focus is passed, which makes the selected row the anchor.
    Select({b2});
    Key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), b2);
    EXPECT_EQ(Selected().back(), b2);
}

TEST_F(NoteListKeysTest, TenThousandRowsSelectAllShiftEndAndShiftHome) {
    std::vector<std::unique_ptr<LibraryItemData>> records;
    constexpr int kRows = 10000;
    for (int i = 0; i < kRows; ++i) {
        auto r = std::make_unique<LibraryItemData>();
        r->fullPath = Q(data() + "/n" + std::to_string(i) + ".kvx");
        r->name = QStringLiteral("n%1").arg(i);
        r->folderPath = Q(data() + "/");
        // Locks 100 of the 10,000 rows (7, 107, ...) and makes 10 of them folders (3, 1003, ...).
        // A folder's number ends in 03 and a locked one's in 07, so no row is both and the sums
        // below need no correction.
        r->isLocked = i % 100 == 7 ? 1 : 0;
        r->isFolder = i % 1000 == 3 ? 1 : 0;
        records.push_back(std::move(r));
    }
    // Replaces the listing, Scriblet folder included, so row 0 is now an ordinary note that can be
    // selected.
    list().listModel()->setRows(std::move(records));
    frame->summaries.clear();
    Key(Qt::Key_A, Qt::ControlModifier);
    // All rows but the 100 locked ones: 9,900, of which 10 are folders and 9,890 notes.
    EXPECT_EQ(static_cast<int>(Selected().size()), kRows - 100);
    ASSERT_FALSE(frame->summaries.empty());
    EXPECT_EQ(frame->summaries.back(), std::make_pair(kRows - 100 - 10, 10));
    Select({5000}, 5000);
    Key(Qt::Key_End, Qt::ShiftModifier);
    // Rows 5000 to 9999 are 5,000, less 50 locked ones. The folders among them are 5003, 6003,
    // 7003, 8003 and 9003, so the summary has 4,945 notes and 5 folders.
    EXPECT_EQ(static_cast<int>(Selected().size()), 5000 - 50);
    EXPECT_EQ(frame->summaries.back(), std::make_pair(5000 - 50 - 5, 5));
    Key(Qt::Key_Home, Qt::ShiftModifier);
    // Rows 0 to 5000 include both ends, hence 5,001, less the 50 locked ones from 7 to 4907. That
    // the anchor is still 5000 shows that Shift+End did not move it.
    EXPECT_EQ(static_cast<int>(Selected().size()), 5001 - 50);
    EXPECT_EQ(frame->summaries.back(), std::make_pair(5001 - 50 - 5, 5));
}

}  // namespace
