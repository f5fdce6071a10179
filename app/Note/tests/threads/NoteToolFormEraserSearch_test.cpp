// The eraser form's Clear all while a search of the note has its highlight on: the find bar's
// subscribers hear 1277 (1, 0) first. The search runs on its worker.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "Note/NoteToolFormEraser.h"
#include "NoteHelper/NoteHelper.h"
#include "Searcher/Searcher.h"
#include "ToolPaneTestRig.h"
#include "orvi/PageDoc.h"

namespace {

using tool_pane_test::MessageLog;
using tool_pane_test::ToolPaneTest;

// Holds the searcher and the note as members, so that TearDown can undo the highlight even when an
// assertion ends the test early.
class EraserSearchTest : public ToolPaneTest {
protected:
    // The order matters: the worker must have stopped before the highlight is cleared and the
    // searcher destroyed, and the base fixture goes last. A test that ends before making its
    // searcher skips all this.
    void TearDown() override {
        if (searcher_ != nullptr) {
            QTRY_VERIFY(!searcher_->isRunning());
            ControlCore::clearSearchHighlight(note_, false);
            searcher_.reset();
        }
        ToolPaneTest::TearDown();
    }
    std::unique_ptr<ControlCore::Searcher> searcher_;
    ControlCore::NoteHelper* note_ = nullptr;
};

TEST_F(EraserSearchTest, ClearAllWithASearchHighlightTellsTheSubscribersFirst) {
    CNoteEditView* view = Open("search.kvx", 1);
    ASSERT_NE(view, nullptr);
    note_ = view->GetNoteHelper();
    ASSERT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kEraser), 1);
    auto* form = dynamic_cast<CNoteToolFormEraser*>(Dialog()->GetForm(CNoteEditModeBar::kEraser));
    ASSERT_NE(form, nullptr);

    // Must exist before the Clear all, which is what it is there to hear.
    editor_test::Subscriber findBar(CNoteToolFormEraser::UM_CLEAR_SEARCH);
    searcher_ = std::make_unique<ControlCore::Searcher>();
    ASSERT_TRUE(searcher_->init(note_));
    // The highlight is checked straight after this call, without waiting for the worker. The wait
    // comes next, so the clearing meets a finished search.
    searcher_->run1(QStringLiteral("cat"), nullptr);
    ASSERT_TRUE(ControlCore::isSearchHighlighted());
    QTRY_VERIFY(!searcher_->isRunning());

    MessageLog log;
    form->OnNoteEraserClearall();
    EXPECT_EQ(findBar.count, 1);
    const auto cleared = log.Of(CNoteToolFormEraser::UM_CLEAR_SEARCH);
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared.front().receiver, &findBar);
    EXPECT_EQ(cleared.front().wParam, 1);
    EXPECT_EQ(cleared.front().lParam, 0);
    // It comes before the note window's messages.
    std::vector<int> order;
    // Other messages are skipped. Comparing the whole vector checks the order and also that each
    // of the two arrives exactly once.
    for (const auto& e : log.entries) {
        if (e.message == 1277 || e.message == 1294) order.push_back(e.message);
    }
    EXPECT_EQ(order, (std::vector<int>{1277, 1294}));
}

}  // namespace
