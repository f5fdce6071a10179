// The editor's pages over real notes: moving between them with the bar's buttons and the go-to
// message, adding a page after the current one (also by "Next" on the last page), saving and
// reopening with it, the page limit and the page indicator's text.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>

#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "EditorTestRig.h"
#include "Note/NoteEditView.h"
#include "Note/NoteNavigationBar.h"
#include "NoteHelper/NoteHelper.h"

namespace {

using editor_test::EditorTest;
using editor_test::MessageCapture;

constexpr int kStopRecording = 1386;

// Records the words of the messages of one id a window gets.
class WordCapture : public QObject {
public:
    WordCapture(QObject* window, int message) : m_message(message) {
        window->installEventFilter(this);
    }
    std::vector<std::pair<intptr_t, intptr_t>> seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != CKavelMessageEvent::EventType()) return false;
        const auto& m = static_cast<CKavelMessageEvent&>(*event);
        if (m.message == m_message) seen.emplace_back(m.wParam, m.lParam);
        return false;
    }

private:
    int m_message;
};

class PagesTest : public EditorTest {
protected:
    // The page-limit boxes showing.
    static int LimitBoxes() {
        int n = 0;
        for (COneButtonDialog* box : kavel_frame_fakes::VisibleNoticeBoxes())
            n += box->m_strMessage == "Maximum number of pages reached." ? 1 : 0;
        return n;
    }
    int Current(CNoteEditView* view) { return view->GetNoteHelper()->getCurrentPageIndex(); }
    int Count(CNoteEditView* view) { return view->GetNoteHelper()->getTotalPageCount(); }
    int Thumbnails() { return Document()->GetPageThumbnailCount(); }
    // Opens the note file as it is on the disk.
    CNoteEditView* Reopen(const std::string& name) {
        NoteOpenInfo request;
        request.folder = QString::fromStdString(data());
        request.title = QString::fromStdString(name).chopped(4);
        template_->SetOpenRequest(request);
        CApplicationDoc* doc =
            template_->OpenDocumentFile(QString::fromStdString(data() + "/" + name));
        if (doc == nullptr) return nullptr;
        child_ = template_->GetFrameOf(doc);
        QCoreApplication::processEvents();
        return views_->last.data();
    }
};

TEST_F(PagesTest, TheButtonsAndGoToPageMoveBetweenThePages) {
    CNoteEditView* view = Open("three.kvx", 3);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsNoteOpen());
    ASSERT_EQ(Count(view), 3);
    MessageCapture stops(child_.data(), kStopRecording);

    // The first page has none before it: nothing happens, recording is not even stopped.
    view->OnBnClickedButtonMovePrev();
    EXPECT_EQ(Current(view), 0);
    EXPECT_TRUE(stops.seen.empty());
    view->OnBnClickedButtonMoveNext();
    EXPECT_EQ(Current(view), 1);
    view->OnBnClickedButtonMoveNext();
    EXPECT_EQ(Current(view), 2);
    view->OnBnClickedButtonMovePrev();
    EXPECT_EQ(Current(view), 1);
    EXPECT_GE(stops.seen.size(), 3u);
    EXPECT_EQ(Count(view), 3);

    // Go to page: the first, the last, the current one, and the indexes outside.
    struct Case {
        int index;
        intptr_t reload;
        intptr_t answer;
        int current;
    } cases[] = {
        {0, 0, 1, 0},   {2, 0, 1, 2}, {2, 0, 1, 2},  {2, 1, 1, 2},
        {-1, 0, -1, 2}, {3, 0, 1, 2}, {4, 0, -1, 2}, {1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const size_t stopsBefore = stops.seen.size();
        EXPECT_EQ(SendKavelMessage(view, UM_NOTE_SET_PAGE, c.index, c.reload), c.answer) << c.index;
        EXPECT_EQ(Current(view), c.current) << c.index;
        // Every accepted index stops recording, also the current one and the count; a
        // rejected one does nothing.
        if (c.answer == 1)
            EXPECT_GT(stops.seen.size(), stopsBefore) << c.index;
        else
            EXPECT_EQ(stops.seen.size(), stopsBefore) << c.index;
    }
    EXPECT_EQ(Count(view), 3);
    // The current page shows on the canvas.
    EXPECT_EQ(view->GetNoteHelper()->getCurrentPageDoc(), view->GetNoteHelper()->getPageDoc(1));
}

TEST_F(PagesTest, PagesAddedAfterTheCurrentOneAreSavedAndReopened) {
    CNoteEditView* view = Open("grow.kvx", 3);
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    ASSERT_TRUE(view->IsNoteOpen());
    QCoreApplication::sendPostedEvents();
    // One entry per page, as the thumbnail loader leaves the list.
    Document()->ClearPageThumbnails();
    ASSERT_TRUE(Document()->InitPageThumbnails(3));
    const int entries = Thumbnails();
    WordCapture counts(child_.data(), UM_NOTE_PAGE_COUNT_CHANGED);
    const Orvi::PageDoc* second = note->getPageDoc(1);

    // "Next" on the last page adds one after it and shows it.
    ASSERT_EQ(SendKavelMessage(view, UM_NOTE_SET_PAGE, 2, 0), 1);
    view->OnBnClickedButtonMoveNext();
    EXPECT_EQ(Count(view), 4);
    EXPECT_EQ(Current(view), 3);
    EXPECT_EQ(Thumbnails(), entries + 1);
    EXPECT_EQ(Title(), "grow.kvx*");
    ASSERT_EQ(counts.seen.size(), 1u);
    EXPECT_EQ(counts.seen[0], std::make_pair(intptr_t(3), intptr_t(4)));

    // After the page at index 0: the new page is the second, the old second the third.
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_ADD_PAGE, 1, 0), 1);
    EXPECT_EQ(Count(view), 5);
    EXPECT_EQ(Current(view), 1);
    EXPECT_EQ(Thumbnails(), entries + 2);
    EXPECT_EQ(note->getPageDoc(2), second);
    // An index outside the pages appends.
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_ADD_PAGE, 1, 99), 1);
    EXPECT_EQ(Count(view), 6);
    EXPECT_EQ(Current(view), 5);
    EXPECT_EQ(counts.seen.size(), 3u);

    SendKavelMessage(view, UM_NOTE_FRAME_COMMAND, 0, ID_NOTE_SAVE);
    EXPECT_FALSE(note->isNoteChanged());
    ASSERT_TRUE(CloseNote());

    CNoteEditView* again = Reopen("grow.kvx");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Count(again), 6);
}

TEST_F(PagesTest, ThePageLimitRefusesOneMorePageAtFiveHundred) {
    CNoteEditView* view = Open("full.kvx", 498);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsNoteOpen());
    QCoreApplication::sendPostedEvents();
    // Kind, pages to add (0: one page), at 498, 499 and 500 pages: refused?
    struct Case {
        int kind;
        int pages;
        bool refused[3];
    } cases[] = {
        {0, 0, {false, false, true}},  {0, 1, {false, false, true}},  {0, 2, {false, true, true}},
        {2, 1, {false, false, false}}, {3, 5, {false, false, false}}, {1, 2, {false, true, true}},
    };
    for (int step = 0; step < 3; ++step) {
        ASSERT_EQ(Count(view), 498 + step);
        for (const Case& c : cases) {
            const int before = LimitBoxes();
            EXPECT_EQ(view->ToastMaximumPage(c.kind, c.pages), c.refused[step])
                << c.kind << " " << c.pages << " at " << Count(view);
            EXPECT_EQ(LimitBoxes() > 0, c.refused[step] || before > 0);
            kavel_frame_fakes::DeleteNoticeBoxes();
        }
        if (step < 2) {
            const int entries = Thumbnails();
            EXPECT_EQ(SendKavelMessage(view, UM_NOTE_ADD_PAGE, 0, 0), 1);
            EXPECT_EQ(Thumbnails(), entries + 1);
        }
    }
    // At 500 pages "Add page" shows the limit box and adds nothing.
    const int current = Current(view);
    const int entries = Thumbnails();
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_ADD_PAGE, 1, current), 0);
    EXPECT_EQ(Count(view), 500);
    EXPECT_EQ(Current(view), current);
    EXPECT_EQ(Thumbnails(), entries);
    EXPECT_EQ(LimitBoxes(), 1);
    kavel_frame_fakes::DeleteNoticeBoxes();
    view->OnBnClickedButtonMoveNext();
    ASSERT_EQ(SendKavelMessage(view, UM_NOTE_SET_PAGE, 499, 0), 1);
    view->OnBnClickedButtonMoveNext();
    EXPECT_EQ(Count(view), 500);
    EXPECT_EQ(LimitBoxes(), 1);
}

TEST_F(PagesTest, TheBarFollowsThePagesAndAddsOnTheLast) {
    CNoteEditView* view = Open("one.kvx", 1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsNoteOpen());
    CNoteNavigationBar bar(view);
    bar.SetView(view);
    // Page 1 of 1: no previous page, the next button adds one.
    EXPECT_FALSE(bar.PreviousButton()->isEnabled());
    EXPECT_TRUE(bar.IsAddPageShown());
    EXPECT_TRUE(bar.NextButton()->isEnabled());
    EXPECT_EQ(bar.NextButton()->toolTip(), "Add page");
    EXPECT_EQ(bar.IndicatorButton()->text(), "1 / 1");
    bar.NextButton()->click();
    EXPECT_EQ(Count(view), 2);
    EXPECT_EQ(Current(view), 1);
    EXPECT_EQ(bar.IndicatorButton()->text(), "2 / 2");
    EXPECT_TRUE(bar.PreviousButton()->isEnabled());
    bar.PreviousButton()->click();
    EXPECT_EQ(Current(view), 0);
    EXPECT_FALSE(bar.IsAddPageShown());
    EXPECT_EQ(bar.NextButton()->toolTip(), "Next page");
    EXPECT_EQ(bar.IndicatorButton()->text(), "1 / 2");

    // The place: centred, above the status bar, 25 higher over the horizontal scroll bar.
    const QRect client(0, 0, 800, 600);
    EXPECT_EQ(CNoteNavigationBar::PlaceIn(client, 20, false), QRect(315, 551, 168, 35));
    EXPECT_EQ(CNoteNavigationBar::PlaceIn(client, 20, true), QRect(315, 526, 168, 35));
    // The editor's bars laid out move the bar to its place in the editor.
    bar.SetStatusHeight(20);
    emit view->ScrollBarsLaidOut(true);
    EXPECT_EQ(bar.geometry(), CNoteNavigationBar::PlaceIn(view->rect(), 20, true));
    emit view->ScrollBarsLaidOut(false);
    EXPECT_EQ(bar.geometry(), CNoteNavigationBar::PlaceIn(view->rect(), 20, false));
}

TEST_F(PagesTest, OnTheLastOfFiveHundredPagesTheBarAddsNoMore) {
    CNoteEditView* view = Open("limit.kvx", 500);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsNoteOpen());
    CNoteNavigationBar bar(view);
    bar.SetView(view);
    ASSERT_EQ(SendKavelMessage(view, UM_NOTE_SET_PAGE, 499, 0), 1);
    bar.UpdateButtons();
    EXPECT_TRUE(bar.IsAddPageShown());
    EXPECT_FALSE(bar.NextButton()->isEnabled());
    EXPECT_EQ(bar.IndicatorButton()->text(), "500 / 500");
    EXPECT_EQ(bar.IndicatorButton()->m_strCaption, "500 / 500");
    EXPECT_EQ(bar.IndicatorButton()->GetCtrlId(), CNoteNavigationBar::kIndicatorId);
    // One page fewer: "Add page" again.
    ASSERT_TRUE(view->GetNoteHelper()->removePage(10));
    bar.UpdateButtons();
    EXPECT_TRUE(bar.IsAddPageShown());
    EXPECT_TRUE(bar.NextButton()->isEnabled());
}

TEST(PageIndicatorText, TheFormatsPlaceholdersAreReplacedAsText) {
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"%1d / %2d", "3 / 12"},
        {"%2d / %1d", "12 / 3"},
        {"Seite %1d von %2d", "Seite 3 von 12"},
        {"%1d", "3 / 12"},
        {"%s", "3 / 12"},
        {"", "3 / 12"},
        {"%n%1d%s%2d%%", "%n3%s12%%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CNoteEditView::PageIndicatorText(QString::fromUtf8(c.format), 3, 12),
                  QString::fromUtf8(c.text))
            << c.format;
    EXPECT_EQ(CNoteEditView::PageIndicatorText(KavelString(59575), 500, 500), "500 / 500");
}

}  // namespace

namespace {

// The program's windows but a plain thumbnail row: the thumbnails' loader thread runs only in
// the threads program.
class ProgramViews : public CChildFrameViews {
public:
    QWidget* CreateThumbnailView(CChildFrame&, CApplicationDoc&) override { return new QWidget; }
};

// The note window as the program makes it (its own editor on the command route and its bar
// over the editor): three pages added with the bar, saved and reopened, one thumbnail entry per
// page after every step; the window refreshes the bar after a page change and on activation.
TEST_F(PagesTest, TheWindowsBarAddsPagesThatAreSavedAndReopened) {
    template_ = std::make_unique<CKavelMultiDocTemplate>(frame_.get(), openNotes_,
                                                         std::make_shared<ProgramViews>());
    template_->SetProfileFile(QString::fromStdString(m_dir.path() + "/profile.conf"));
    const std::string path = WriteNote("bar.kvx", 2);
    const auto open = [&]() -> CNoteEditView* {
        NoteOpenInfo request;
        request.folder = QString::fromStdString(data());
        request.title = QStringLiteral("bar");
        template_->SetOpenRequest(request);
        CApplicationDoc* doc = template_->OpenDocumentFile(QString::fromStdString(path));
        if (doc == nullptr) return nullptr;
        child_ = template_->GetFrameOf(doc);
        QCoreApplication::processEvents();
        return child_ ? qobject_cast<CNoteEditView*>(child_->GetEditorView()) : nullptr;
    };
    CNoteEditView* view = open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsNoteOpen());
    QCoreApplication::sendPostedEvents();
    Document()->ClearPageThumbnails();
    ASSERT_TRUE(Document()->InitPageThumbnails(2));
    auto* bar = qobject_cast<CNoteNavigationBar*>(child_->GetNavigationBar());
    ASSERT_NE(bar, nullptr);
    // Over the editor, inside the window's client area.
    EXPECT_EQ(bar->parentWidget(), child_->widget());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->size(), QSize(CNoteNavigationBar::kWidth, CNoteNavigationBar::kHeight));
    EXPECT_EQ(bar->IndicatorButton()->text(), "1 / 2");

    // A page change from elsewhere: the window's 1390 refreshes the bar.
    ASSERT_EQ(SendKavelMessage(view, UM_NOTE_SET_PAGE, 1, 0), 1);
    EXPECT_EQ(bar->IndicatorButton()->text(), "1 / 2");
    SendKavelMessage(child_.data(), UM_NOTE_PAGE_CHANGED, 0, 0);
    EXPECT_EQ(bar->IndicatorButton()->text(), "2 / 2");
    EXPECT_TRUE(bar->IsAddPageShown());

    for (int added = 1; added <= 3; ++added) {
        bar->NextButton()->click();
        EXPECT_EQ(Count(view), 2 + added);
        EXPECT_EQ(Current(view), 1 + added);
        EXPECT_EQ(Thumbnails(), Count(view)) << added;
        EXPECT_EQ(bar->IndicatorButton()->text(), QStringLiteral("%1 / %1").arg(2 + added));
    }
    // Activation refreshes it too.
    ASSERT_EQ(SendKavelMessage(view, UM_NOTE_SET_PAGE, 0, 0), 1);
    child_->OnMDIActivate(true, child_.data(), nullptr);
    EXPECT_EQ(bar->IndicatorButton()->text(), "1 / 5");
    EXPECT_FALSE(bar->PreviousButton()->isEnabled());

    // The route's commands turn the pages as the buttons do.
    CCommandTarget* route = child_->GetRouteView();
    ASSERT_NE(route, nullptr);
    EXPECT_TRUE(route->OnCommand(1209));
    EXPECT_EQ(Current(view), 1);
    EXPECT_TRUE(route->OnCommand(1204));
    EXPECT_EQ(Current(view), 0);

    SendKavelMessage(view, UM_NOTE_FRAME_COMMAND, 0, ID_NOTE_SAVE);
    EXPECT_FALSE(view->GetNoteHelper()->isNoteChanged());
    ASSERT_TRUE(CloseNote());
    CNoteEditView* again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Count(again), 5);
}

}  // namespace
