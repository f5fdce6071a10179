// The editor's page deletion and page paste over real notes, two open at once: deleting every
// page deletes the note, deleting the first page shows the next, moves onto their own place and
// same-note drops change nothing, a cut between notes empties the source without a question,
// deleted ids clear the clipboard, and the page limit refuses a cut that would pass it.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <filesystem>

#include "Common/KavelDialog.h"
#include "EditorTestRig.h"
#include "Note/NoteEditView.h"
#include "Note/NotePageInfo.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"

namespace {

using editor_test::EditorTest;
using editor_test::MessageCapture;

// Records the words of the messages of one id a window gets.
class PasteWordCapture : public QObject {
public:
    // The filter sees messages only from this moment on. The object has no parent and lives on the
    // test's stack; Qt drops the filter when it is destroyed.
    PasteWordCapture(QObject* window, int message) : m_message(message) {
        window->installEventFilter(this);
    }
    std::vector<std::pair<intptr_t, intptr_t>> seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Returning false on each path lets the window handle the message as usual, so recording
        // does not change what is tested. The type check must come before the cast below, because
        // a filter receives every kind of event.
        if (event->type() != CKavelMessageEvent::EventType()) return false;
        const auto& m = static_cast<CKavelMessageEvent&>(*event);
        if (m.message == m_message) seen.emplace_back(m.wParam, m.lParam);
        return false;
    }

private:
    int m_message;
};

// Answers the editor's questions and records them.
class Answers : public IEditorConfirm {
public:
    // Gives the same answer to each question. The editor is handed its address, so the object has
    // to live for as long as questions may be asked.
    explicit Answers(bool yes) : m_yes(yes) {}
    bool Confirm(QWidget*, const QString& text) override {
        asked.push_back(text);
        return m_yes;
    }
    QStringList asked;

private:
    bool m_yes;
};

class PagePasteTest : public EditorTest {
protected:
    // The clipboard is shared by all tests in the program. Clearing it first keeps copied pages
    // out of the next test and out of the closing of the notes.
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        EditorTest::TearDown();
    }
    // The ids in page order, copied out, so a list taken earlier can be compared with the pages
    // after a change.
    static QStringList Ids(CNoteEditView* view) {
        QStringList ids;
        ControlCore::CNoteDocHelper* doc = view->GetNoteHelper()->getNoteDocHelper();
        for (int i = 0; i < doc->GetPageCount(); ++i)
            ids.push_back(QString::fromStdString(doc->GetPageIdByIndex(i)));
        return ids;
    }
    static QString Path(CNoteEditView* view) {
        return view->GetNoteHelper()->getCurrentNoteFullPath();
    }
    static int Count(CNoteEditView* view) { return view->GetNoteHelper()->getTotalPageCount(); }
    // The mode is read and written through its address: 1 asks for the deletion, and it becomes 0
    // when the whole note was deleted. The ids are passed by address too and only need to live
    // during the call.
    static intptr_t Delete(CNoteEditView* view, const QStringList& ids, int* mode) {
        return SendKavelMessage(view, 1241, reinterpret_cast<intptr_t>(mode),
                                reinterpret_cast<intptr_t>(&ids), {}, -1);
    }
    // The position is the index before which the pages are put: 0 is the front, 1 is after the
    // first page, and the page count is the end.
    static intptr_t Paste(CNoteEditView* view, const CNotePageInfo& payload, int position) {
        return SendKavelMessage(view, 1242, reinterpret_cast<intptr_t>(&payload), position, {}, -1);
    }
    // Counts the visible notices with exactly this text, so other notices do not disturb the
    // check.
    static int LimitBoxes() {
        int n = 0;
        for (COneButtonDialog* box : kavel_frame_fakes::VisibleNoticeBoxes())
            n += box->m_strMessage == "Maximum number of pages reached." ? 1 : 0;
        return n;
    }
};

TEST_F(PagePasteTest, DeletingEveryPageAsksThenDeletesTheNoteAndClosesItsWindow) {
    CNoteEditView* other = Open("other.kvx", 2);
    ASSERT_NE(other, nullptr);
    // Held by a QPointer because the deletion below closes the window and destroys the view. The
    // path and the ids are read now for the same reason.
    QPointer<CNoteEditView> view = Open("gone.kvx", 2);
    ASSERT_FALSE(view.isNull());
    QPointer<CChildFrame> window = child_.data();
    const QString path = Path(view);
    const QStringList ids = Ids(view);

    // No: nothing goes, and the answer counts as handled.
    Answers no(false);
    view->SetConfirm(&no);
    int mode = 1;
    // The list holds every page, so the question is about the note, not its pages. A refusal still
    // answers 1 here, unlike a refused deletion of some pages, and leaves the mode at 1, so the
    // same variable serves for the second request.
    EXPECT_EQ(Delete(view, ids, &mode), 1);
    EXPECT_EQ(no.asked, QStringList{"This note will be deleted."});
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(Count(view), 2);

    Answers yes(true);
    view->SetConfirm(&yes);
    EXPECT_EQ(Delete(view, ids, &mode), 1);
    EXPECT_EQ(yes.asked, QStringList{"This note will be deleted."});
    EXPECT_EQ(mode, 0);
    EXPECT_FALSE(std::filesystem::exists(path.toStdString()));
    // The window is deleted later through a queued event. No event loop runs in the test, so the
    // queue is flushed by hand before looking at the pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // The other note stays open.
    EXPECT_TRUE(other->IsNoteOpen());
    EXPECT_EQ(Count(other), 2);
}

TEST_F(PagePasteTest, DeletingTheFirstPageShowsTheNext) {
    CNoteEditView* view = Open("three.kvx", 3);
    ASSERT_NE(view, nullptr);
    Document()->ClearPageThumbnails();
    // Three thumbnail slots to match the three pages, so the count of 2 further down shows that
    // the deleted page's slot went with it.
    Document()->InitPageThumbnails(3);
    const QStringList ids = Ids(view);
    Answers yes(true);
    view->SetConfirm(&yes);
    int mode = 1;
    ASSERT_EQ(Delete(view, {ids[0]}, &mode), 1);
    EXPECT_EQ(yes.asked, QStringList{"This page will be deleted."});
    EXPECT_EQ(Ids(view), (QStringList{ids[1], ids[2]}));
    // The index stays 0, but that place now belongs to the former second page.
    EXPECT_EQ(view->GetNoteHelper()->getCurrentPageIndex(), 0);
    EXPECT_EQ(Document()->GetPageThumbnailCount(), 2);
    EXPECT_TRUE(Title().endsWith('*'));

    // Several pages are counted; a cancelled question deletes nothing and answers 0.
    Answers cancel(false);
    view->SetConfirm(&cancel);
    // Two pages are left and both are listed, so this counts as deleting the note and the refusal
    // answers 1. After a third page is added, the same two ids are only a part of the note; the
    // question then counts pages and the refusal answers 0.
    EXPECT_EQ(Delete(view, {ids[1], ids[2]}, &mode), 1);
    view->GetNoteHelper()->addPage(2);
    EXPECT_EQ(Delete(view, {ids[1], ids[2]}, &mode), 0);
    EXPECT_EQ(cancel.asked.back(), "2 pages will be deleted.");
    EXPECT_EQ(Count(view), 3);
    // A request whose mode is not 1 does nothing.
    int wrong = 2;
    EXPECT_EQ(Delete(view, {ids[1]}, &wrong), 0);
    EXPECT_EQ(Count(view), 3);
}

TEST_F(PagePasteTest, APageMovedOntoItsOwnPlaceOrASameNoteDropChangesNothing) {
    CNoteEditView* view = Open("three.kvx", 3);
    ASSERT_NE(view, nullptr);
    Document()->ClearPageThumbnails();
    Document()->InitPageThumbnails(3);
    const QStringList ids = Ids(view);
    // With the page at index 1, position 1 is the place before it and position 2 the place right
    // after it. Both mean where it already is.
    for (int position : {1, 2}) {
        SCOPED_TRACE(position);
        const CNotePageInfo drag(Path(view), CNotePageInfo::kDrag, {ids[1]});
        Paste(view, drag, position);
        EXPECT_EQ(Ids(view), ids);
    }
    // The drop of this note's thumbnails only reselects the current page.
    PasteWordCapture reselect(child_.data(), 1335);
    const CNotePageInfo drop(Path(view), CNotePageInfo::kDrag, {ids[0]});
    EXPECT_EQ(SendKavelMessage(view, 1348, reinterpret_cast<intptr_t>(&drop), 0, {}, -1), 1);
    ASSERT_EQ(reselect.seen.size(), 1u);
    EXPECT_EQ(reselect.seen[0], (std::pair<intptr_t, intptr_t>(1, 0)));
    EXPECT_EQ(Ids(view), ids);

    // A move elsewhere does move the page (the moved page is a copy under an id of its own),
    // and a copy adds one.
    const CNotePageInfo toEnd(Path(view), CNotePageInfo::kDrag, {ids[0]});
    Paste(view, toEnd, 3);
    const QStringList moved = Ids(view);
    ASSERT_EQ(moved.size(), 3);
    // Moving the first of three pages to position 3 leaves the other two in front, in their old
    // order, with the new id last. The thumbnail count stays at 3, since one slot goes and one
    // comes.
    EXPECT_EQ(moved.mid(0, 2), (QStringList{ids[1], ids[2]}));
    EXPECT_FALSE(moved.contains(ids[0]));
    EXPECT_EQ(Document()->GetPageThumbnailCount(), 3);
    const CNotePageInfo copy(Path(view), CNotePageInfo::kCopy, {ids[1]});
    Paste(view, copy, 0);
    EXPECT_EQ(Count(view), 4);
    // The copy went to position 0, so everything after the first id must equal the earlier order.
    EXPECT_EQ(Ids(view).mid(1), moved);
    EXPECT_EQ(Document()->GetPageThumbnailCount(), 4);
}

TEST_F(PagePasteTest, ACutBetweenNotesEmptiesTheSourceWithoutAQuestion) {
    QPointer<CNoteEditView> source = Open("source.kvx", 3);
    ASSERT_FALSE(source.isNull());
    // Taken before the second note opens, because child_ then refers to the target's window.
    QPointer<CChildFrame> sourceWindow = child_.data();
    const QString sourcePath = Path(source);
    CNoteEditView* target = Open("target.kvx", 2);
    ASSERT_NE(target, nullptr);
    // This answers No, so a cut that did ask would leave the pages in the source. The empty list
    // of questions at the end shows that none was asked.
    Answers never(false);
    source->SetConfirm(&never);
    const QStringList ids = Ids(source);

    // One page moves: the source loses it, the target gains it after its first page.
    const CNotePageInfo one(sourcePath, CNotePageInfo::kCut, {ids[1]});
    EXPECT_EQ(Paste(target, one, 1), 1);
    EXPECT_EQ(Count(target), 3);
    EXPECT_EQ(Ids(source), (QStringList{ids[0], ids[2]}));

    // All that is left: the source note is deleted and its window closes.
    const CNotePageInfo rest(sourcePath, CNotePageInfo::kCut, {ids[0], ids[2]});
    // The target has 3 pages by now, so position 3 is its end, and two more pages make 5. The
    // source has lost its last page, which is why its file and window go as well.
    EXPECT_EQ(Paste(target, rest, 3), 1);
    EXPECT_EQ(Count(target), 5);
    EXPECT_TRUE(never.asked.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(sourcePath.toStdString()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sourceWindow.isNull());
}

TEST_F(PagePasteTest, AThumbnailDragDroppedOnTheEditorPastesAfterTheCurrentPage) {
    CNoteEditView* source = Open("source.kvx", 2);
    ASSERT_NE(source, nullptr);
    const QStringList ids = Ids(source);
    const CNotePageInfo drag(Path(source), CNotePageInfo::kDrag, {ids[0]});
    CNoteEditView* target = Open("target.kvx", 2);
    ASSERT_NE(target, nullptr);
    PasteWordCapture panel(child_.data(), 1139);
    // The events only borrow the data, so it must outlive both the enter and the drop.
    std::unique_ptr<QMimeData> data(drag.ToMimeData());
    const QPoint at(50, 60);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                          Qt::ControlModifier);
    QCoreApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    // Both actions are allowed and Control is held; the editor has to settle on a copy. The drop
    // that follows has no key held and still leaves the source complete.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_EQ(Count(target), 3);
    // A drag copies between notes: the source keeps its pages.
    EXPECT_EQ(Ids(source), ids);
    ASSERT_EQ(panel.seen.size(), 1u);
    EXPECT_EQ(panel.seen[0], (std::pair<intptr_t, intptr_t>(2, 1)));
}

TEST_F(PagePasteTest, PayloadsOfAClosedNoteOrOfMissingIdsPasteNothing) {
    CNoteEditView* view = Open("three.kvx", 3);
    ASSERT_NE(view, nullptr);
    const QStringList ids = Ids(view);
    // Each payload fails for a different reason: its note is not open, its ids are unknown, it has
    // no ids, it moves every page of the note within itself, or it has no path. Both the paste and
    // the drop message must answer 1, as handled, and leave the order alone.
    struct Case {
        const char* what;
        CNotePageInfo payload;
    } cases[] = {
        {"a note that is not open", CNotePageInfo(QString::fromStdString(data() + "/closed.kvx"),
                                                  CNotePageInfo::kCut, {ids[0]})},
        {"ids this note does not have",
         CNotePageInfo(Path(view), CNotePageInfo::kCopy, {"missing", "gone"})},
        {"no ids", CNotePageInfo(Path(view), CNotePageInfo::kDrag, {})},
        {"every page moved", CNotePageInfo(Path(view), CNotePageInfo::kCut, ids)},
        {"no path", CNotePageInfo(QString(), CNotePageInfo::kCopy, {"missing"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Paste(view, c.payload, 1), 1);
        EXPECT_EQ(Ids(view), ids);
        EXPECT_EQ(SendKavelMessage(view, 1348, reinterpret_cast<intptr_t>(&c.payload), 0, {}, -1),
                  1);
        EXPECT_EQ(Ids(view), ids);
    }
    // A position outside the pages pastes nothing.
    const CNotePageInfo copy(Path(view), CNotePageInfo::kCopy, {ids[0]});
    // With three pages the valid positions run from 0 to 3, so 4 and -1 are the nearest ones
    // outside.
    EXPECT_EQ(Paste(view, copy, 4), 1);
    EXPECT_EQ(Paste(view, copy, -1), 1);
    EXPECT_EQ(Ids(view), ids);
}

TEST_F(PagePasteTest, DeletedIdsClearTheClipboard) {
    CNoteEditView* view = Open("three.kvx", 3);
    ASSERT_NE(view, nullptr);
    const QStringList ids = Ids(view);
    Answers yes(true);
    view->SetConfirm(&yes);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of the data, so nothing is deleted here.
    clipboard->setMimeData(CNotePageInfo(Path(view), CNotePageInfo::kCopy, {ids[2]}).ToMimeData());
    int mode = 1;
    // Page 0 is not the copied one, so the clipboard keeps its data. Deleting the copied page
    // empties it, as a later paste would find no such page. The mode is still 1 after the first
    // deletion and can be used again.
    Delete(view, {ids[0]}, &mode);
    EXPECT_TRUE(CNotePageInfo::HasPageData(clipboard->mimeData()));
    Delete(view, {ids[2]}, &mode);
    EXPECT_FALSE(CNotePageInfo::HasPageData(clipboard->mimeData()));
}

TEST_F(PagePasteTest, ClosingTheNoteWhosePagesAreOnTheClipboardEmptiesIt) {
    CNoteEditView* kept = Open("kept.kvx", 1);
    ASSERT_NE(kept, nullptr);
    // Kept because opening the second note moves child_ on to that note's window.
    QPointer<CChildFrame> keptWindow = child_.data();
    CNoteEditView* other = Open("other.kvx", 1);
    ASSERT_NE(other, nullptr);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(
        CNotePageInfo(Path(kept), CNotePageInfo::kCopy, {Ids(kept)[0]}).ToMimeData());
    // Another note closes: the pages stay on the clipboard.
    ASSERT_TRUE(CloseNote());
    EXPECT_TRUE(CNotePageInfo::HasPageData(clipboard->mimeData()));
    // CloseNote works on the window in child_, so it is pointed back at the note whose page was
    // copied.
    child_ = keptWindow;
    ASSERT_TRUE(CloseNote());
    EXPECT_FALSE(CNotePageInfo::HasPageData(clipboard->mimeData()));
}

TEST_F(PagePasteTest, ACutOfTenIntoFourHundredNinetyFivePagesIsRefused) {
    CNoteEditView* source = Open("ten.kvx", 10);
    ASSERT_NE(source, nullptr);
    const QString sourcePath = Path(source);
    const QStringList ids = Ids(source);
    CNoteEditView* target = Open("full.kvx", 495);
    ASSERT_NE(target, nullptr);
    const CNotePageInfo cut(sourcePath, CNotePageInfo::kCut, ids);
    // 495 + 10 = 505 pages would pass the limit, so the drop answers 0 instead of 1. Nothing is
    // pasted in part, and the source keeps its ten pages, because removing them after a refusal
    // would lose them.
    EXPECT_EQ(SendKavelMessage(target, 1348, reinterpret_cast<intptr_t>(&cut), 0, {}, -1), 0);
    EXPECT_EQ(Count(target), 495);
    EXPECT_EQ(Ids(source), ids);
    EXPECT_EQ(LimitBoxes(), 1);
    // Through the paste message the same.
    kavel_frame_fakes::DeleteNoticeBoxes();
    Paste(target, cut, 0);
    EXPECT_EQ(Count(target), 495);
    EXPECT_EQ(Ids(source), ids);
    // The earlier notice was deleted, so this one box comes from the paste message.
    EXPECT_EQ(LimitBoxes(), 1);
}

}  // namespace
