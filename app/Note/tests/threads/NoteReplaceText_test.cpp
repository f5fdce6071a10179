// The note window's find and replace bar over a real note in a real note window: the searcher's
// workers find and replace the texts of the pages' text boxes, the bar steps through the hits.

#include "Note/NoteReplaceText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "EditorTestRig.h"
#include "NoteHelper/NoteHelper.h"
#include "Searcher/Searcher.h"
#include "SearcherText/SearcherText.h"
#include "ToolBar/SearchPopup.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using FindBar = CNoteReplaceText;

// Copies of a popup's texts, so that they can be checked after the dialog is gone.
struct FindPopup {
    QString title;
    QString text;
};

// Records the program messages of one id that reach a window, with their page payloads.
class PageListCapture : public QObject {
public:
    // Unlike a filter on the application, this one sees the events of the given window alone. It
    // has to be in place before the step that sends the message.
    PageListCapture(QObject* window, int message) : m_message(message) {
        window->installEventFilter(this);
    }
    std::vector<QList<uint>> lists;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != CKavelMessageEvent::EventType()) return false;
        const auto& m = static_cast<CKavelMessageEvent&>(*event);
        // One list is added for each message, even an empty one, so the number of lists is the
        // number of messages.
        if (m.message == m_message) lists.push_back(m.payload.value<QList<uint>>());
        return false;
    }

private:
    int m_message;
};

// Works on a real note: OpenWith fills the pages with text boxes and shows the bar, Find runs a
// search to its end, and TextOf reads the result back from the page. Popups of the bar are
// recorded in popups_ instead of being shown.
class NoteReplaceTextTest : public editor_test::EditorTest {
protected:
    void TearDown() override {
        // A test may already have closed the window and the bar with it; the pointer is null then
        // and there is no searcher to wait for.
        if (!bar_.isNull()) {
            // The wait handles events, so results still queued for the bar are delivered while the
            // bar exists.
            QTRY_VERIFY(!bar_->GetSearcher()->isRunning());
        }
        // The highlight is reached through free functions, not through the bar or the note, so it
        // is cleared here lest it carry over into the next test.
        ControlCore::clearSearchHighlight(nullptr, false);
        CloseDiscarding();
        EditorTest::TearDown();
    }

    // Closes the note window, answering No when it asks to save.
    bool CloseDiscarding() {
        // Set before CloseNote, which does not return while its question is open: the timer fires
        // in the event loop of that dialog. If no question comes, the search finds no box and
        // nothing is clicked.
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<CYesNoCancelDialog*>(w);
                if (box != nullptr && box->isVisible()) {
                    box->GetNoButton()->click();
                    // Leaves the loop after the click, since the click may close windows the list
                    // still names.
                    return;
                }
            }
        });
        return CloseNote();
    }

    // Opens a note of the pages, each holding text boxes of the texts, and the bar in the mode.
    void OpenWith(const std::vector<std::vector<std::u16string>>& pages, int mode = 1) {
        // The counter gives find1.kvx, find2.kvx and so on, so a test that calls this several
        // times gets a new note each time.
        view_ = Open("find" + std::to_string(++notes_) + ".kvx", static_cast<int>(pages.size()));
        ASSERT_NE(view_, nullptr);
        note_ = view_->GetNoteHelper();
        ASSERT_NE(note_, nullptr);
        for (size_t p = 0; p < pages.size(); ++p) {
            // The boxes stand below one another, 200 high with a gap of 40: box 0 spans y 60 to
            // 260, box 1 spans 300 to 500.
            for (size_t b = 0; b < pages[p].size(); ++b)
                AddBox(static_cast<int>(p), pages[p][b],
                       {40.0f, 60.0f + 240.0f * b, 640.0f, 260.0f + 240.0f * b});
        }
        // The bar comes last, when the texts it will search are already on the pages.
        ShowBar(mode);
    }
    void ShowBar(int mode) {
        // Sent to the note window and not to the bar, because there may be no bar yet.
        ASSERT_EQ(SendKavelMessage(child_.data(), FindBar::UM_SET_MODE, mode, 0), 1);
        bar_ = qobject_cast<FindBar*>(child_->GetFindReplaceBar());
        ASSERT_NE(bar_, nullptr);
        // The bar's popups end at once with result 1, so neither a click nor a wait can hang on a
        // dialog. The unchecked cast relies on the bar running nothing but CSearchPopup dialogs
        // through here.
        bar_->SetModalRunner([this](QDialog& dialog) {
            auto& popup = static_cast<CSearchPopup&>(dialog);
            popups_.push_back({popup.m_strTitle, popup.m_strMessage});
            return 1;
        });
    }
    Orvi::ObjectTextBox* AddBox(int pageIndex, const std::u16string& text, Orvi::RectF rect) {
        Orvi::PageDoc* page = note_->getPageDoc(pageIndex);
        EXPECT_NE(page, nullptr);
        // The expectation above reports the failure but does not stop the function, so the null
        // page has to be caught here.
        if (page == nullptr) return nullptr;
        auto box = std::make_unique<Orvi::ObjectTextBox>();
        EXPECT_TRUE(box->Construct());
        box->SetRect(rect, true);
        Orvi::String units;
        // The length is passed along, so the text is not measured by a terminating zero. The cast
        // joins two 16-bit unit types.
        EXPECT_TRUE(units.Construct(reinterpret_cast<const unsigned short*>(text.c_str()),
                                    static_cast<int>(text.size())));
        EXPECT_TRUE(box->SetText(&units));
        EXPECT_TRUE(page->AppendObject(box.get()));
        // From AppendObject on the box belongs to the page; release gives up this ownership
        // without deleting it.
        return box.release();
    }
    // The text of the page's box, read from the page as it stands.
    std::u16string TextOf(int page, int box) const {
        Orvi::PageDoc* doc = note_->getPageDoc(page);
        // Words in place of a text, here and at the end, let a failed comparison say what was
        // missing.
        if (doc == nullptr) return u"(no page)";
        int seen = 0;
        // Runs until GetObject returns null.
        for (int i = 0; Orvi::ObjectBase* object = doc->GetObject(i); ++i) {
            auto* text = dynamic_cast<Orvi::ObjectTextBox*>(object);
            // The counter moves on for text boxes alone, because && skips it for other objects.
            // With a text box, another object and a text box on the page, box 1 is the third
            // object.
            if (text != nullptr && seen++ == box)
                return std::u16string(ControlCore::SearcherText::textOf(text));
        }
        return u"(no box)";
    }
    // Turns the page through the note itself. Unlike UM_NOTE_SET_PAGE sent to the editor, this
    // leaves the bar's hits standing, which the test of replacing after a page turn relies on.
    void Turn(int page) {
        ASSERT_TRUE(note_->setCurrentPage(page));
        note_->updateNote(0);
    }
    // Types the text into the find edit and waits for the search it starts.
    void Find(const QString& text) {
        // If the hits are known and the new text differs at most in case, Find next steps to the
        // next hit instead of searching, and the wait ends at once.
        bar_->GetFindEdit()->setText(text);
        bar_->OnClickedNoteReplaceFindNextBtn();
        WaitForSearch();
    }
    void WaitForSearch() {
        // Both conditions are needed: the worker can have ended while its result is still queued
        // for the bar, and the bar can have stopped waiting while a worker still runs. The macro
        // handles events between its tries, which lets the result arrive.
        QTRY_VERIFY_WITH_TIMEOUT(bar_->GetAwaitedSearch() == 0 && !bar_->GetSearcher()->isRunning(),
                                 20000);
    }
    void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // A press without a release, sent straight to the widget: it is handled before the call
        // returns, and the target does not need the focus.
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(target, &press);
    }
    QPushButton* Button(int id) const { return bar_->GetButton(id); }
    // Asks the note window the way a menu or toolbar does before it shows the command.
    bool FindNextEnabled() const {
        CCmdUI ui(ID_EDIT_FIND_NEXT);
        EXPECT_TRUE(child_->OnUpdateCommand(ui));
        return ui.m_enabled;
    }
    // One entry for each hit, so a page with two hits appears twice.
    std::vector<int> HitPages() const {
        std::vector<int> pages;
        for (const auto& hit : bar_->GetHitList()) pages.push_back(hit.pageIndex);
        return pages;
    }

    CNoteEditView* view_ = nullptr;
    ControlCore::NoteHelper* note_ = nullptr;
    QPointer<FindBar> bar_;
    std::vector<FindPopup> popups_;
    int notes_ = 0;
};

TEST_F(NoteReplaceTextTest, EditsTakeAtMostThirtySixUnits) {
    OpenWith({{u"meeting"}}, 3);
    // One more than the limit, so exactly the last typed character has to be dropped.
    const QString tooLong(37, QLatin1Char('x'));
    for (QLineEdit* edit : {bar_->GetFindEdit(), bar_->GetReplaceEdit()}) {
        edit->setFocus();
        QTest::keyClicks(edit, tooLong);
        EXPECT_EQ(edit->text().size(), 36);
    }
}

TEST_F(NoteReplaceTextTest, EmptyFindDisablesEveryActionAndEnterCloses) {
    OpenWith({{u"meeting"}}, 3);
    ASSERT_TRUE(bar_->isVisible());
    for (int id : {FindBar::IDC_FIND_NEXT, FindBar::IDC_FIND_PREV, FindBar::IDC_REPLACE,
                   FindBar::IDC_REPLACE_ALL})
        EXPECT_FALSE(Button(id)->isEnabled()) << id;
    EXPECT_EQ(bar_->GetReplaceEdit()->placeholderText(), QStringLiteral("Replace with"));
    EXPECT_TRUE(bar_->GetReplaceEdit()->font().italic());
    // With nothing to find, Enter closes the bar instead of starting a search.
    Key(bar_->GetFindEdit(), Qt::Key_Return);
    EXPECT_FALSE(bar_->isVisible());
}

TEST_F(NoteReplaceTextTest, ModeSizesTextsAndControls) {
    OpenWith({{u"meeting"}}, 1);
    struct Case {
        int mode;
        QSize size;
        const char* title;
        const char* next;
        bool replaceShown;
        bool previousShown;
    };
    const Case cases[] = {
        {1, {515, 140}, "Find", "Find next", false, true},
        {2, {408, 140}, "Find", "Find all", false, false},
        {3, {515, 180}, "Replace", "Find next", true, true},
    };
    for (const Case& c : cases) {
        SendKavelMessage(bar_.data(), FindBar::UM_SET_MODE, c.mode, 0);
        EXPECT_EQ(bar_->GetMode(), c.mode);
        EXPECT_EQ(bar_->size(), c.size) << c.mode;
        EXPECT_EQ(bar_->windowTitle(), QLatin1String(c.title)) << c.mode;
        EXPECT_EQ(Button(FindBar::IDC_FIND_NEXT)->text(), QLatin1String(c.next)) << c.mode;
        EXPECT_EQ(bar_->GetReplaceEdit()->isVisible(), c.replaceShown) << c.mode;
        EXPECT_EQ(Button(FindBar::IDC_REPLACE_ALL)->isVisible(), c.replaceShown) << c.mode;
        EXPECT_EQ(Button(FindBar::IDC_FIND_PREV)->isVisible(), c.previousShown) << c.mode;
        // The Close button keeps its distance from the lower right corner: at x 424, y 114 in the
        // 515 by 140 layout and at x 317, y 114 in the 408 by 140 one.
        EXPECT_EQ(Button(FindBar::IDC_CLOSE)->geometry(),
                  QRect(c.size.width() - 91, c.size.height() - 26, 86, 21));
    }
    // Modes the bar does not have change nothing.
    for (int mode : {0, 5, -1}) {
        SendKavelMessage(bar_.data(), FindBar::UM_SET_MODE, mode, 0);
        // Mode 3 was the last row of the table above, so its mode and size have to be left
        // standing.
        EXPECT_EQ(bar_->GetMode(), 3) << mode;
        EXPECT_EQ(bar_->size(), QSize(515, 180)) << mode;
        EXPECT_TRUE(bar_->isVisible());
    }
    // Mode 4 closes the bar and keeps the layout.
    SendKavelMessage(bar_.data(), FindBar::UM_SET_MODE, 4, 0);
    EXPECT_EQ(bar_->GetMode(), 4);
    EXPECT_FALSE(bar_->isVisible());
    EXPECT_EQ(bar_->size(), QSize(515, 180));
}

TEST_F(NoteReplaceTextTest, FindTurnsToTheFirstPageWithAHitAndStepsBothWaysWrapping) {
    OpenWith({{u"A meeting today"}, {u"nothing here"}, {u"meeting one", u"Meeting two"}});
    // Starts on the page without a hit, so that going forward and going to the first hit of the
    // note lead to different pages.
    Turn(1);
    Find(QStringLiteral("meeting"));
    ASSERT_EQ(bar_->GetState(), FindBar::kHitsKnown);
    // Hits are ordered by page and found whatever their case: one on page 0, then \"meeting\" and
    // \"Meeting\" on page 2.
    EXPECT_EQ(HitPages(), (std::vector<int>{0, 2, 2}));
    EXPECT_EQ(bar_->GetPagesWithHits(), 2);
    // The first page with a hit after the current one.
    EXPECT_EQ(note_->getCurrentPageIndex(), 2);
    // Hit 0 lies on page 0, so the first one on page 2 has index 1.
    EXPECT_EQ(bar_->GetCurrentHit(), 1);
    EXPECT_TRUE(ControlCore::isSearchHighlighted());

    struct Step {
        bool next;
        int hit;
        int page;
    };
    // Starting from hit 1: forward to 2, forward again wraps to 0, back wraps to 2, then back to 1
    // and 0. The page follows the hit each time.
    const Step steps[] = {{true, 2, 2}, {true, 0, 0}, {false, 2, 2}, {false, 1, 2}, {false, 0, 0}};
    for (const Step& s : steps) {
        if (s.next)
            Key(bar_->GetFindEdit(), Qt::Key_F3);
        else
            bar_->OnClickedNoteReplaceFindPrevBtn();
        EXPECT_EQ(bar_->GetCurrentHit(), s.hit);
        EXPECT_EQ(note_->getCurrentPageIndex(), s.page);
    }
    // Wrapping around at either end is silent.
    EXPECT_TRUE(popups_.empty());
}

TEST_F(NoteReplaceTextTest, WithNoHitAfterTheCurrentPageTheSearchWrapsToAnEarlierOne) {
    OpenWith({{u"meeting"}, {u"none"}, {u"none"}});
    // The last page, so there is nothing after it and the one hit lies behind.
    Turn(2);
    Find(QStringLiteral("MEETING"));
    EXPECT_EQ(note_->getCurrentPageIndex(), 0);
    EXPECT_EQ(bar_->GetCurrentHit(), 0);
}

TEST_F(NoteReplaceTextTest, NoMatchShowsTheFindPopupAndAsksForANewSearch) {
    OpenWith({{u"meeting"}, {u"agenda"}});
    Find(QStringLiteral("zebra"));
    ASSERT_EQ(popups_.size(), 1u);
    EXPECT_EQ(popups_[0].title, QStringLiteral("Find"));
    EXPECT_EQ(popups_[0].text, QStringLiteral("No results found."));
    // The next Find next will therefore search again, not step through an empty list.
    EXPECT_EQ(bar_->GetState(), FindBar::kSearchNeeded);
    EXPECT_TRUE(bar_->GetHitList().empty());
}

TEST_F(NoteReplaceTextTest, UnusualFindTextsAreLiteral) {
    // A high surrogate without its partner, which is not valid UTF-16. The escape ends before the
    // y because y is no hexadecimal digit.
    const std::u16string lone = u"x\xD800y";
    OpenWith({{u"a .* b %s c", u"plain text", lone}});
    struct Case {
        QString text;
        size_t hits;
    };
    // Neither a pattern nor a format: \".*\" and \"%s\" match just themselves. An invisible mark
    // before \"plain\" is part of the text and prevents a hit, and the lone surrogate is found as
    // the unit it is.
    const Case cases[] = {
        {QStringLiteral(".*"), 1},
        {QStringLiteral("%s"), 1},
        {QString(QChar(0x200F)) + QStringLiteral("plain"), 0},
        {QString(QChar(0)), 0},
        {QString::fromStdU16String(lone), 1},
        {QString(36, QChar(0xDC00)), 0},
    };
    for (const Case& c : cases) {
        popups_.clear();
        // Emptied first, so that each text counts as a change and starts a search of its own.
        bar_->GetFindEdit()->clear();
        Find(c.text);
        // The size is printed on failure and not the text, since some of the texts have no
        // readable form.
        EXPECT_EQ(bar_->GetHitList().size(), c.hits) << c.text.size();
        if (c.hits == 0) {
            EXPECT_EQ(bar_->GetState(), FindBar::kSearchNeeded);
        }
    }
}

TEST_F(NoteReplaceTextTest, APastedEqualTextKeepsTheHits) {
    OpenWith({{u"meeting", u"meeting"}});
    Find(QStringLiteral("meeting"));
    ASSERT_EQ(bar_->GetHitList().size(), 2u);
    bar_->GetFindEdit()->setText(QStringLiteral("MEETING"));
    // The comparison ignores case, as the search does, so the hits for \"meeting\" also serve for
    // \"MEETING\".
    EXPECT_EQ(bar_->GetState(), FindBar::kHitsKnown);
    bar_->OnClickedNoteReplaceFindNextBtn();
    // No wait before this check: a search started by the click could still be seen running here.
    // The click steps from hit 0 to hit 1 instead.
    EXPECT_FALSE(bar_->GetSearcher()->isRunning());
    EXPECT_EQ(bar_->GetCurrentHit(), 1);
    // A different text asks for a new search.
    bar_->GetFindEdit()->setText(QStringLiteral("meetin"));
    EXPECT_EQ(bar_->GetState(), FindBar::kSearchNeeded);
}

TEST_F(NoteReplaceTextTest, TwoSearchesBackToBackShowOnlyTheSecondsHits) {
    OpenWith({{u"cat cat cat", u"dog"}, {u"cat"}});
    bar_->GetFindEdit()->setText(QStringLiteral("cat"));
    bar_->OnClickedNoteReplaceFindNextBtn();
    EXPECT_EQ(bar_->GetState(), FindBar::kSearching);
    // The text changes while the first search is still awaited, which makes the next click start a
    // second search.
    bar_->GetFindEdit()->setText(QStringLiteral("dog"));
    bar_->OnClickedNoteReplaceFindNextBtn();
    WaitForSearch();
    // Whatever the first search still reported is gone.
    for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    // The one \"dog\" on page 0. Hits left from the first search would add three more on page 0
    // and one on page 1.
    EXPECT_EQ(HitPages(), (std::vector<int>{0}));
    EXPECT_EQ(bar_->GetLastSearchText(), QStringLiteral("dog"));
}

TEST_F(NoteReplaceTextTest, FindNextAndPreviousDuringASearchChangeNothing) {
    // Enough pages that the search is likely still under way during the clicks; with two hits on
    // each of 30 pages, 60 are expected at the end.
    std::vector<std::vector<std::u16string>> pages(30, {u"meeting meeting"});
    OpenWith(pages);
    bar_->GetFindEdit()->setText(QStringLiteral("meeting"));
    bar_->OnClickedNoteReplaceFindNextBtn();
    ASSERT_EQ(bar_->GetState(), FindBar::kSearching);
    for (int i = 0; i < 1000; ++i) {
        bar_->OnClickedNoteReplaceFindNextBtn();
        bar_->OnClickedNoteReplaceFindPrevBtn();
        Key(bar_->GetFindEdit(), Qt::Key_F3);
    }
    // The search may have ended in the meantime on a fast machine, so the state in between is
    // checked only while its result is still awaited.
    if (bar_->GetAwaitedSearch() != 0) {
        EXPECT_EQ(bar_->GetState(), FindBar::kSearching);
        // No hit is current until the result has arrived.
        EXPECT_EQ(bar_->GetCurrentHit(), -1);
    }
    WaitForSearch();
    EXPECT_EQ(bar_->GetState(), FindBar::kHitsKnown);
    EXPECT_EQ(bar_->GetHitList().size(), 60u);
    // The first hit, although Find next was asked for many times: steps during a search are
    // dropped and not saved up.
    EXPECT_EQ(bar_->GetCurrentHit(), 0);
}

TEST_F(NoteReplaceTextTest, AResetOrAHideDropsTheResultsOnTheirWay) {
    std::vector<std::vector<std::u16string>> pages(20, {u"meeting"});
    OpenWith(pages);
    // Once by the reset message and once by hiding the bar; both have to make the running search
    // count for nothing.
    for (bool hide : {false, true}) {
        if (!bar_->isVisible()) ShowBar(1);
        bar_->GetFindEdit()->setText(QStringLiteral("meeting"));
        bar_->OnClickedNoteReplaceFindNextBtn();
        ASSERT_EQ(bar_->GetState(), FindBar::kSearching);
        if (hide)
            bar_->OnBnClickedCancel();
        else
            SendKavelMessage(bar_.data(), FindBar::UM_RESET, 1, 0);
        // Checked before the worker has ended: the bar stops waiting at once, and what the worker
        // still reports is no longer awaited.
        EXPECT_EQ(bar_->GetAwaitedSearch(), 0u);
        QTRY_VERIFY(!bar_->GetSearcher()->isRunning());
        // Delivers what the worker had queued before it stopped. Without these rounds an empty
        // list would prove little.
        for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
        EXPECT_TRUE(bar_->GetHitList().empty()) << hide;
        EXPECT_NE(bar_->GetState(), FindBar::kHitsKnown) << hide;
    }
}

TEST_F(NoteReplaceTextTest, ReplaceStepsOnAndTheLastHitEndsTheMatches) {
    OpenWith({{u"meeting"}, {u"meeting meeting"}}, 3);
    bar_->GetReplaceEdit()->setText(QStringLiteral("review"));
    Find(QStringLiteral("meeting"));
    ASSERT_EQ(HitPages(), (std::vector<int>{0, 1, 1}));
    EXPECT_TRUE(Button(FindBar::IDC_REPLACE)->isEnabled());
    EXPECT_TRUE(Button(FindBar::IDC_REPLACE_ALL)->isEnabled());

    bar_->OnClickedNoteReplaceReplaceBtn();
    EXPECT_EQ(TextOf(0, 0), u"review");
    // The next hit is on the next page: the editor turns to it.
    EXPECT_EQ(note_->getCurrentPageIndex(), 1);
    // The replaced hit leaves the list, so index 0 now names the one that followed it and the
    // current hit stays at 0.
    EXPECT_EQ(HitPages(), (std::vector<int>{1, 1}));
    EXPECT_EQ(bar_->GetCurrentHit(), 0);

    bar_->OnClickedNoteReplaceReplaceBtn();
    // The second hit has to move with the text: \"review\" is one unit shorter than \"meeting\",
    // so it now starts at 7 instead of 8. A stale position would spoil the next replacement.
    EXPECT_EQ(TextOf(1, 0), u"review meeting");
    EXPECT_EQ(HitPages(), (std::vector<int>{1}));
    EXPECT_TRUE(popups_.empty());

    bar_->OnClickedNoteReplaceReplaceBtn();
    EXPECT_EQ(TextOf(1, 0), u"review review");
    // The popup comes with the replacement of the last hit, not with a further click.
    ASSERT_EQ(popups_.size(), 1u);
    EXPECT_EQ(popups_[0].title, QStringLiteral("Replace"));
    EXPECT_EQ(popups_[0].text, QStringLiteral("There are no more matches"));
    EXPECT_EQ(bar_->GetState(), FindBar::kSearchNeeded);
    EXPECT_FALSE(Button(FindBar::IDC_REPLACE)->isEnabled());
    EXPECT_FALSE(Button(FindBar::IDC_REPLACE_ALL)->isEnabled());
}

TEST_F(NoteReplaceTextTest, ReplaceAfterTurningThePageRewritesTheHitsOwnPage) {
    OpenWith({{u"keep"}, {u"keep"}, {u"one meeting", u"two meeting"}}, 3);
    bar_->GetReplaceEdit()->setText(QStringLiteral("review"));
    Find(QStringLiteral("meeting"));
    ASSERT_EQ(HitPages(), (std::vector<int>{2, 2}));
    ASSERT_EQ(bar_->GetCurrentHit(), 0);
    // Moves to the second hit, so that the replacement also shows that the right box on the page
    // is used.
    bar_->OnClickedNoteReplaceFindNextBtn();
    ASSERT_EQ(bar_->GetCurrentHit(), 1);
    // The hits stay known while another page is shown.
    Turn(1);
    bar_->OnClickedNoteReplaceReplaceBtn();
    EXPECT_EQ(TextOf(2, 0), u"one meeting");
    EXPECT_EQ(TextOf(2, 1), u"two review");
    EXPECT_EQ(TextOf(1, 0), u"keep");
    // The editor has gone back to the page of the hit it replaced.
    EXPECT_EQ(note_->getCurrentPageIndex(), 2);
}

TEST_F(NoteReplaceTextTest, ReplaceBeforeASearchFindsNothing) {
    OpenWith({{u"meeting"}}, 3);
    bar_->GetFindEdit()->setText(QStringLiteral("meeting"));
    bar_->GetReplaceEdit()->setText(QStringLiteral("review"));
    EXPECT_FALSE(Button(FindBar::IDC_REPLACE)->isEnabled());
    // Calls the handler although its button is off, so the handler has to cope by itself when
    // there are no hits.
    bar_->OnClickedNoteReplaceReplaceBtn();
    ASSERT_EQ(popups_.size(), 1u);
    // The text has no full stop, unlike the one that Find shows; the comparison is exact.
    EXPECT_EQ(popups_[0].text, QStringLiteral("No results found"));
    EXPECT_EQ(TextOf(0, 0), u"meeting");
}

TEST_F(NoteReplaceTextTest, ReplaceAllReportsHowManyWereReplaced) {
    struct Case {
        std::vector<std::vector<std::u16string>> pages;
        const char* report;
    };
    // Matches are counted, not boxes or pages: the second note has 2 + 1 + 2 = 5, in any case. A
    // single match has its own wording.
    const Case cases[] = {
        {{{u"meeting"}, {u"none"}}, "1 match has been replaced"},
        {{{u"meeting Meeting"}, {u"meeting"}, {u"MEETING meeting"}},
         "5 matches have been replaced"},
    };
    for (const Case& c : cases) {
        popups_.clear();
        OpenWith(c.pages, 3);
        bar_->GetFindEdit()->setText(QStringLiteral("meeting"));
        bar_->GetReplaceEdit()->setText(QStringLiteral("review"));
        ASSERT_TRUE(Button(FindBar::IDC_REPLACE_ALL)->isEnabled());
        // No Find comes first: Replace all is allowed with the search state still unknown and
        // finds the matches by itself.
        bar_->OnClickedNoteReplaceReplaceAllBtn();
        QTRY_VERIFY_WITH_TIMEOUT(!popups_.empty(), 20000);
        EXPECT_EQ(popups_[0].title, QStringLiteral("Replace"));
        EXPECT_EQ(popups_[0].text, QLatin1String(c.report));
        EXPECT_EQ(bar_->GetState(), FindBar::kSearchNeeded);
        EXPECT_FALSE(Button(FindBar::IDC_REPLACE_ALL)->isEnabled());
        // Without its first letter the word covers both \"meeting\" and \"Meeting\", the forms
        // used on page 0.
        EXPECT_EQ(TextOf(0, 0).find(u"eeting"), std::u16string::npos);
        // The report can appear before the worker has stopped, so the worker is waited for before
        // the note is closed.
        QTRY_VERIFY(!bar_->GetSearcher()->isRunning());
        // The next case opens a note of its own, and the texts changed here would otherwise raise
        // the question about saving.
        ASSERT_TRUE(CloseDiscarding());
    }
}

TEST_F(NoteReplaceTextTest, EqualTextsReplaceNothingAndCaseOnlyKeepsTheButtonsOff) {
    OpenWith({{u"meeting"}}, 3);
    bar_->GetFindEdit()->setText(QStringLiteral("meeting"));
    bar_->GetReplaceEdit()->setText(QStringLiteral("meeting"));
    EXPECT_FALSE(Button(FindBar::IDC_REPLACE_ALL)->isEnabled());
    // Called past the disabled button: with equal texts the handler itself must not start a
    // worker.
    bar_->OnClickedNoteReplaceReplaceAllBtn();
    EXPECT_FALSE(bar_->GetSearcher()->isRunning());
    EXPECT_EQ(bar_->GetAwaitedSearch(), 0u);

    Find(QStringLiteral("meeting"));
    // For the search these two are the same text, so the replacement counts as no change and the
    // buttons stay off even with hits known.
    bar_->GetReplaceEdit()->setText(QStringLiteral("MEETING"));
    EXPECT_FALSE(Button(FindBar::IDC_REPLACE)->isEnabled());
    EXPECT_FALSE(Button(FindBar::IDC_REPLACE_ALL)->isEnabled());
    // Enter does not make the replacement the buttons refused.
    Key(bar_->GetReplaceEdit(), Qt::Key_Return);
    EXPECT_EQ(TextOf(0, 0), u"meeting");
    EXPECT_TRUE(popups_.empty());
}

TEST_F(NoteReplaceTextTest, ThePageListGetsThePagesWithHitsAndClosesTheReplaceLayout) {
    OpenWith({{u"meeting"}, {u"none"}, {u"meeting"}}, 2);
    // Listens on the thumbnail view, which is where the bar sends its list, and is in place before
    // the search.
    PageListCapture pages(child_->GetThumbnailView(), FindBar::UM_PAGES_WITH_HITS);
    Find(QStringLiteral("meeting"));
    ASSERT_EQ(pages.lists.size(), 1u);
    // Each page with a hit is listed once, in page order; page 1 has none.
    EXPECT_EQ(pages.lists[0], (QList<uint>{0, 2}));
    bar_->OnClickedNoteReplaceFindNextBtn();
    // With the hits already known the click sends the list again.
    EXPECT_EQ(pages.lists.size(), 2u);

    // Back to the canvas (any value but 2): the find layout again.
    SendKavelMessage(bar_.data(), FindBar::UM_VIEW_CHANGE, 7, 0);
    EXPECT_EQ(bar_->GetMode(), 1);
    EXPECT_EQ(bar_->size(), QSize(515, 140));
    // The replace layout and the page list: the bar closes.
    SendKavelMessage(bar_.data(), FindBar::UM_SET_MODE, 3, 0);
    // The value 2 stands for the page list. The bar leaves the replace layout by closing, which
    // mode 4 shows.
    SendKavelMessage(bar_.data(), FindBar::UM_VIEW_CHANGE, 2, 0);
    EXPECT_EQ(bar_->GetMode(), 4);
    EXPECT_FALSE(bar_->isVisible());
}

TEST_F(NoteReplaceTextTest, HidingEndsTheSearchAndItsHighlight) {
    OpenWith({{u"meeting"}});
    Find(QStringLiteral("meeting"));
    ASSERT_TRUE(ControlCore::isSearchHighlighted());
    bar_->OnBnClickedCancel();
    EXPECT_FALSE(bar_->isVisible());
    EXPECT_FALSE(ControlCore::isSearchHighlighted());
}

TEST_F(NoteReplaceTextTest, TheCanvasLetsGoOfTheHighlightWhenTheBarGoes) {
    OpenWith({{u"meeting"}});
    Find(QStringLiteral("meeting"));
    ASSERT_EQ(bar_->GetCurrentHit(), 0);
    // The search ended elsewhere, without naming the note: the canvas still shows the hit.
    ControlCore::clearSearchHighlight(nullptr, false);
    // The pointer turns null with this, so TearDown does not wait for a searcher that is gone.
    delete bar_.data();
    // Painting the canvas reads no list of the bar's (the sanitizers tell).
    QWidget* canvas = note_->getView();
    ASSERT_NE(canvas, nullptr);
    note_->updateScreenFrameBuffer();
    canvas->resize(canvas->width() + 1, canvas->height());
    // Grabbing paints the canvas at once, within this call, so a use of the deleted bar's hits
    // would happen here and not at some later repaint.
    EXPECT_FALSE(canvas->grab().isNull());
}

TEST_F(NoteReplaceTextTest, TheFindNextQueryAnswersForASearchWithHits) {
    OpenWith({{u"meeting meeting"}, {u"one meeting"}}, 1);
    // The bar answers by writing through the address. The -1 tells no answer at all from the
    // answer 0.
    int enabled = -1;
    SendToSubscribedWindows(FindBar::UM_MAY_FIND_NEXT, reinterpret_cast<intptr_t>(&enabled), 0);
    EXPECT_EQ(enabled, 0);
    Find(QStringLiteral("meeting"));
    struct Case {
        int mode;
        int answer;
    };
    // The hits stay known through the mode changes; in the \"Find all\" layout the answer is no
    // all the same.
    for (const Case& c : {Case{1, 1}, Case{3, 1}, Case{2, 0}}) {
        SendKavelMessage(bar_.data(), FindBar::UM_SET_MODE, c.mode, 0);
        // Reset for each mode, so that the answer to the previous query cannot pass for a new one.
        enabled = -1;
        SendToSubscribedWindows(FindBar::UM_MAY_FIND_NEXT, reinterpret_cast<intptr_t>(&enabled), 0);
        EXPECT_EQ(enabled, c.answer) << c.mode;
    }
    // The frame's Find next (1276) steps like F3.
    SendKavelMessage(bar_.data(), FindBar::UM_SET_MODE, 1, 0);
    const int before = bar_->GetCurrentHit();
    SendToSubscribedWindows(FindBar::UM_FIND_NEXT, 0, 0);
    // There are three hits, two on page 0 and one on page 1, so a step from hit 2 would come back
    // to 0.
    EXPECT_EQ(bar_->GetCurrentHit(), (before + 1) % 3);
}

TEST_F(NoteReplaceTextTest, CtrlHAndCtrlFSwitchTheLayouts) {
    OpenWith({{u"meeting"}}, 1);
    struct Case {
        int from;
        int key;
        int to;
    };
    // Ctrl+H and Ctrl+F switch between modes 1 and 3. In mode 2 both keys leave the layout alone.
    const Case cases[] = {{1, Qt::Key_H, 3}, {3, Qt::Key_H, 3}, {2, Qt::Key_H, 2},
                          {3, Qt::Key_F, 1}, {1, Qt::Key_F, 1}, {2, Qt::Key_F, 2}};
    for (const Case& c : cases) {
        // Sets the starting mode anew, since the case before may have changed it.
        SendKavelMessage(bar_.data(), FindBar::UM_SET_MODE, c.from, 0);
        Key(bar_->GetFindEdit(), c.key, Qt::ControlModifier);
        EXPECT_EQ(bar_->GetMode(), c.to) << c.from << " " << c.key;
    }
}

TEST_F(NoteReplaceTextTest, EnterActsOnTheFocusedControl) {
    OpenWith({{u"meeting meeting"}}, 3);
    // On the find edit: Find next starts the search.
    bar_->GetFindEdit()->setText(QStringLiteral("meeting"));
    Key(bar_->GetFindEdit(), Qt::Key_Return);
    WaitForSearch();
    ASSERT_EQ(bar_->GetState(), FindBar::kHitsKnown);
    ASSERT_EQ(bar_->GetCurrentHit(), 0);
    // The key goes to the button, so Enter presses that button instead of doing what it does in
    // the edits.
    Key(Button(FindBar::IDC_FIND_NEXT), Qt::Key_Return);
    EXPECT_EQ(bar_->GetCurrentHit(), 1);
    // The Enter key of the number pad has its own key code and has to work like Return.
    Key(Button(FindBar::IDC_FIND_PREV), Qt::Key_Enter);
    EXPECT_EQ(bar_->GetCurrentHit(), 0);
    // On the replacement edit: Replace.
    bar_->GetReplaceEdit()->setText(QStringLiteral("x"));
    Key(bar_->GetReplaceEdit(), Qt::Key_Return);
    // Just the current hit, the first one, is replaced; the other remains, so the buttons stay on
    // for the last step.
    EXPECT_EQ(TextOf(0, 0), u"x meeting");
    // With an empty replacement and buttons on, Enter closes the bar.
    bar_->GetReplaceEdit()->clear();
    Key(bar_->GetReplaceEdit(), Qt::Key_Return);
    EXPECT_FALSE(bar_->isVisible());
}

TEST_F(NoteReplaceTextTest, TheNoteWindowsCommandsShowTheBarAndStepThroughTheHits) {
    // OpenWith is not used, because it would show the bar, and this test needs a window that has
    // none yet.
    view_ = Open("commands.kvx", 2);
    ASSERT_NE(view_, nullptr);
    note_ = view_->GetNoteHelper();
    AddBox(0, u"meeting meeting", {40, 60, 640, 260});
    ASSERT_EQ(child_->GetFindReplaceBar(), nullptr);
    // Replace, then Find: the bar made once, in the mode of each.
    EXPECT_EQ(child_->RouteNoteCommand(ID_EDIT_REPLACE), 1);
    // ShowBar has not run here, so no runner records this bar's popups. The test therefore keeps
    // to searches that have hits.
    bar_ = qobject_cast<FindBar*>(child_->GetFindReplaceBar());
    ASSERT_NE(bar_, nullptr);
    EXPECT_TRUE(bar_->isVisible());
    EXPECT_EQ(bar_->GetMode(), 3);
    EXPECT_EQ(child_->RouteNoteCommand(ID_EDIT_FIND), 1);
    // The same object as before: the second command changes the mode of the bar instead of making
    // another.
    EXPECT_EQ(child_->GetFindReplaceBar(), bar_.data());
    EXPECT_EQ(bar_->GetMode(), 1);
    // The bar is there but has no hits yet, so the window's command is off.
    EXPECT_FALSE(FindNextEnabled());

    Find(QStringLiteral("meeting"));
    ASSERT_EQ(bar_->GetHitList().size(), 2u);
    // The window's Find next (F3 while the editor has the focus) asks the bar and steps.
    EXPECT_TRUE(FindNextEnabled());
    const int before = bar_->GetCurrentHit();
    child_->OnCommand(ID_EDIT_FIND_NEXT);
    // Two hits, so the step leads from 0 to 1 or from 1 back to 0.
    EXPECT_EQ(bar_->GetCurrentHit(), (before + 1) % 2);
}

TEST_F(NoteReplaceTextTest, TurningThePageEndsTheFindModeAndANewSearchShowsOnlyItsHits) {
    OpenWith({{u"meeting"}, {u"agenda"}, {u"meeting agenda"}});
    Find(QStringLiteral("meeting"));
    ASSERT_EQ(bar_->GetState(), FindBar::kHitsKnown);
    ASSERT_TRUE(ControlCore::isSearchHighlighted());
    // The editor's own page turn, as its navigation does it.
    const int other = note_->getCurrentPageIndex() == 1 ? 0 : 1;
    // Sent to the editor, unlike Turn, and the bar's find mode ends with it.
    EXPECT_EQ(SendKavelMessage(view_, UM_NOTE_SET_PAGE, other, 0), 1);
    EXPECT_FALSE(ControlCore::isSearchHighlighted());
    EXPECT_NE(bar_->GetState(), FindBar::kHitsKnown);
    EXPECT_TRUE(bar_->GetHitList().empty());
    Find(QStringLiteral("agenda"));
    ASSERT_EQ(bar_->GetState(), FindBar::kHitsKnown);
    // Page 0 held a hit of the first search alone, so its absence shows that the old hits are
    // gone.
    EXPECT_EQ(HitPages(), (std::vector<int>{1, 2}));
}

TEST_F(NoteReplaceTextTest, ClosingTheNoteDuringASearchOrAReplaceAllDropsIt) {
    for (bool replaceAll : {false, true}) {
        // Eighty matches over 40 pages keep the worker busy, so the window is likely to close
        // before it is done.
        std::vector<std::vector<std::u16string>> pages(40, {u"meeting meeting"});
        OpenWith(pages, 3);
        bar_->GetFindEdit()->setText(QStringLiteral("meeting"));
        bar_->GetReplaceEdit()->setText(QStringLiteral("review"));
        if (replaceAll)
            bar_->OnClickedNoteReplaceReplaceAllBtn();
        else
            bar_->OnClickedNoteReplaceFindNextBtn();
        QPointer<FindBar> bar = bar_;
        ASSERT_TRUE(CloseDiscarding());
        // The bar goes with its window, even while its worker has not reported.
        EXPECT_TRUE(bar.isNull());
        // Whatever the worker queued is delivered now, after the bar has gone, and must reach
        // nobody.
        for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
        // Neither a find result nor the report of Replace all has been shown.
        EXPECT_TRUE(popups_.empty());
    }
}

}  // namespace
