// The check list of voice memos to copy: ticks read back on OK, kept on Cancel, rows in the
// caller's order.

#include "Note/VoiceMemoSelectListDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Fills the dialog with memo names and flags, changes check states in its list widget, ends it by
// a button, a slot or done(), and compares the ticks it hands back. Most of the work goes through
// a dialog that is shown without a modal loop, so a test can act on it directly. The last test
// enters a real modal loop through the list's Run call and has to answer it from a timer. Tick
// turns a flag into the check state expected on a row.
Qt::CheckState Tick(bool on) {
    return on ? Qt::Checked : Qt::Unchecked;
}

TEST(VoiceMemoSelectListDlgTest, OkReadsTheTicksBack) {
    CVoiceMemoSelectListDlg dialog;
    dialog.SetVoiceMemoList({"zeta", "alpha", "mid"}, {false, false, false});
    dialog.show();
    QListWidget* list = dialog.MemoList();
    ASSERT_EQ(list->count(), 3);
    // The caller's order, not sorted.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("zeta"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("alpha"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("mid"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copy voice memos"));
    EXPECT_EQ(dialog.OkButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.CancelButton()->text(), QStringLiteral("Cancel"));
    list->item(1)->setCheckState(Qt::Checked);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.Ticks(), (QList<bool>{false, true, false}));
}

TEST(VoiceMemoSelectListDlgTest, CancelKeepsTheGivenTicks) {
    CVoiceMemoSelectListDlg dialog;
    dialog.SetVoiceMemoList({"a", "b"}, {true, false});
    dialog.show();
    EXPECT_EQ(dialog.MemoList()->item(0)->checkState(), Tick(true));
    EXPECT_EQ(dialog.MemoList()->item(1)->checkState(), Tick(false));
    // Both rows are flipped away from the given flags, so an answer read from the widget would be
    // {false, true}.
    dialog.MemoList()->item(0)->setCheckState(Qt::Unchecked);
    dialog.MemoList()->item(1)->setCheckState(Qt::Checked);
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), IDCANCEL);
    EXPECT_EQ(dialog.Ticks(), (QList<bool>{true, false}));
}

// Names and flags of different counts: as many ticks as both have are read back.
TEST(VoiceMemoSelectListDlgTest, UnevenListsReadBackWhatBothHold) {
    struct Case {
        QStringList names;
        QList<bool> ticks;
        QList<bool> after;  // every row ticked, then OK
    };
    // The answer is as long as the given flags. Three names with one flag give one tick; one name
    // with two flags gives true for its row and the untouched false for the flag without a row.
    const Case cases[] = {
        {{}, {}, {}},
        {{"a", "b", "c"}, {false}, {true}},
        {{"a"}, {false, false}, {true, false}},
    };
    for (const Case& c : cases) {
        CVoiceMemoSelectListDlg dialog;
        dialog.SetVoiceMemoList(c.names, c.ticks);
        dialog.show();
        ASSERT_EQ(dialog.MemoList()->count(), c.names.size());
        for (int i = 0; i < dialog.MemoList()->count(); ++i)
            dialog.MemoList()->item(i)->setCheckState(Qt::Checked);
        dialog.OnBnClickedOk();
        EXPECT_EQ(dialog.Ticks(), c.after) << c.names.join(',').toStdString();
    }
}

// The editor's check list runs the dialog modally and hands the ticks over on OK only.
TEST(VoiceMemoSelectListDlgTest, TheEditorsListRunsTheDialog) {
    for (const bool ok : {true, false}) {
        // The timer is set up before Run because Run does not return until the dialog ends. An
        // interval of zero fires on each pass of the modal event loop.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog =
                qobject_cast<CVoiceMemoSelectListDlg*>(QApplication::activeModalWidget());
            // A timeout may come while no such dialog is modal; it is skipped and the repeating
            // timer tries again.
            if (dialog == nullptr) return;
            dialog->MemoList()->item(2)->setCheckState(Qt::Checked);
            if (ok)
                dialog->OnBnClickedOk();
            else
                dialog->done(IDCANCEL);
        });
        answer.start(0);
        CVoiceMemoSelectList list;
        QList<bool> checked{false, false, false};
        EXPECT_EQ(list.Run(nullptr, {"a", "b", "c"}, checked), ok);
        // The third flag equals ok: OK hands over the new tick, Cancel leaves the caller's list as
        // it was.
        EXPECT_EQ(checked, (QList<bool>{false, false, ok}));
    }
}

}  // namespace
