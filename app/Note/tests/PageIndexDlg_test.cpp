// The bookmark dialog run by the editor over a real note, and the tabs the editor draws.

#include "Note/PageIndexDlg.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "EditorTestRig.h"
#include "Note/NoteEditViewListeners.h"
#include "PageIndexManager/PageIndexManager.h"

namespace editor_test {
namespace {

// Drives the bookmark dialog through the message the editor handles, then checks the page index
// manager, the page thumbnail and the note's changed state, and finally where the tabs are
// painted. The fixture hands the view a dialog box whose hook queues a prepared answer, so Answer
// must be called before the message is sent. The sending call comes back once the dialog has
// ended, which is why the results can be read on the next line. Pages are counted from 0
// throughout.
void Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

class PageIndexDialogTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        view_ = Open("marks.kvx", 5);
        ASSERT_NE(view_, nullptr);
        // Delivers what opening the note left queued, so nothing late reaches the thumbnails
        // rebuilt below.
        QCoreApplication::sendPostedEvents();
        Document()->ClearPageThumbnails();
        ASSERT_TRUE(Document()->InitPageThumbnails(5));
        view_->SetPageIndexBox(&box_);
    }
    // The dialog is answered from inside its modal loop.
    void Answer(std::function<void(CPageIndexDlg&)> answer) {
        // The answer is captured by value because the hook outlives this call. The dialog is the
        // timer's context object, so the timer does not fire once the dialog is destroyed.
        box_.beforeRun = [answer](CPageIndexDlg& dialog) {
            QTimer::singleShot(0, &dialog, [&dialog, answer] {
                answer(dialog);
                // An answer that leaves the dialog open, for instance after a failed ASSERT, would
                // otherwise keep the modal loop running and hang the test.
                if (dialog.isVisible()) dialog.done(IDCANCEL);
            });
        };
    }
    ControlCore::PageIndexManager& Manager() { return *view_->Listeners().pageIndexManager; }

    CNoteEditView* view_ = nullptr;
    CPageIndexBox box_;
};

TEST_F(PageIndexDialogTest, ABookmarkIsMadeChangedAndRemovedThroughTheDialog) {
    Answer([](CPageIndexDlg& dialog) {
        EXPECT_TRUE(dialog.GetNoIndexRadio()->isChecked());
        Click(dialog.GetIndexRadio());
        QTest::keyClicks(dialog.GetTitleEdit(), QStringLiteral("Ideas"));
        Click(dialog.GetSwatch(0));
        Click(dialog.GetOkButton());
    });
    EXPECT_EQ(SendKavelMessage(view_, UM_NOTE_PAGE_INDEX_DIALOG, 1, 3), 1);
    ASSERT_EQ(Manager().getPageIndexCount(), 1);
    EXPECT_EQ(Manager().getPageIndexTitle(3), "Ideas");
    // Swatch 0 gives "color01" and thumbnail value 1. Below, swatch 4 gives "color05" and 5, and a
    // page without a bookmark has -1.
    EXPECT_EQ(Manager().getPageIndexColor(3), "color01");
    EXPECT_EQ(Document()->GetPageThumbnail(3)->Info().value, 1);
    EXPECT_EQ(Title(), "marks.kvx*");

    // Opened again on that page: its bookmark, in edit mode.
    Answer([](CPageIndexDlg& dialog) {
        EXPECT_TRUE(dialog.GetIndexRadio()->isChecked());
        EXPECT_EQ(dialog.GetTitleEdit()->text(), QStringLiteral("Ideas"));
        EXPECT_TRUE(dialog.GetSwatch(0)->IsSelected());
        Click(dialog.GetSwatch(4));
        Click(dialog.GetOkButton());
    });
    EXPECT_EQ(SendKavelMessage(view_, UM_NOTE_PAGE_INDEX_DIALOG, 1, 3), 1);
    EXPECT_EQ(Manager().getPageIndexColor(3), "color05");
    EXPECT_EQ(Document()->GetPageThumbnail(3)->Info().value, 5);

    // "No index" and OK: the dialog removes it itself and ends with Cancel.
    view_->GetNoteHelper()->setNoteChanged(false);
    Answer([](CPageIndexDlg& dialog) {
        Click(dialog.GetNoIndexRadio());
        EXPECT_TRUE(dialog.GetDim()->isVisible());
        ASSERT_TRUE(dialog.GetOkButton()->isEnabled());
        Click(dialog.GetOkButton());
        // The click has already ended the dialog here, so its result can be read inside the
        // answer.
        EXPECT_EQ(dialog.result(), IDCANCEL);
    });
    EXPECT_EQ(SendKavelMessage(view_, UM_NOTE_PAGE_INDEX_DIALOG, 1, 3), 1);
    EXPECT_EQ(Manager().getPageIndexCount(), 0);
    EXPECT_EQ(Manager().getPageIndexTitle(3), "");
    EXPECT_EQ(Document()->GetPageThumbnail(3)->Info().value, -1);
    // The flag was cleared before this run, so the removal itself must have set it again.
    EXPECT_TRUE(view_->GetNoteHelper()->isNoteChanged());
}

TEST_F(PageIndexDialogTest, CancelKeepsTheBookmark) {
    ASSERT_TRUE(Manager().setPageIndex(2, "Keep", "color07", true));
    Manager().loadPageIndexInfo();
    Answer([](CPageIndexDlg& dialog) {
        // Choosing "No index" is not enough to remove the bookmark; Cancel has to discard that
        // choice.
        Click(dialog.GetNoIndexRadio());
        Click(dialog.GetCancelButton());
    });
    EXPECT_EQ(SendKavelMessage(view_, UM_NOTE_PAGE_INDEX_DIALOG, 1, 2), 1);
    EXPECT_EQ(Manager().getPageIndexTitle(2), "Keep");
    EXPECT_EQ(Manager().getPageIndexCount(), 1);
}

TEST_F(PageIndexDialogTest, TheEditorDrawsTheTabsAfterEachPaint) {
    ASSERT_TRUE(Manager().setPageIndex(0, "Shown", "color02", true));
    ASSERT_TRUE(Manager().setPageIndex(3, "Later", "color04", true));
    Manager().loadPageIndexInfo();
    ASSERT_EQ(view_->GetNoteHelper()->getCurrentPageIndex(), 0);
    const int width = static_cast<int>(view_->GetNoteHelper()->getWidth());
    // The tabs lie to the right of the page, so the image is 100 pixels wider than it. The black
    // fill keeps the background apart from a tab's colour.
    QImage image(width + 100, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    view_->Listeners().draw->onPostDraw(&painter, 0, 0, 1.0f, 20.0f, 0.0f, nullptr);
    painter.end();
    // The shown page's tab first, larger; the other below it.
    const ControlCore::PageIndexItem* shown = Manager().findPageIndexItem(width + 17, 60);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getRect().left, width + 15);
    EXPECT_EQ(shown->getRect().bottom, 50 + 156);
    const ControlCore::PageIndexItem* later = Manager().findPageIndexItem(width + 21, 210);
    ASSERT_NE(later, nullptr);
    // The first tab ends at 50 + 156 = 206 and this one starts 3 pixels lower, so the lookup at y
    // 210 hits it just inside its top edge.
    EXPECT_EQ(later->getRect().top, 209);
    EXPECT_EQ(QColor(image.pixel(width + 21, 215)), QColor(99, 181, 39));
}

}  // namespace
}  // namespace editor_test
