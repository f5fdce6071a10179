// The delete confirmation: its sentence and caption for every kind and the counts that choose
// them, its layout, and which answer each way of closing it gives.

#include "FileManager/DeleteMessage.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

class DeleteMessageTest : public ::testing::Test {
protected:
    void SetUp() override { InitDialogGlobals(); }
};

int RunModalWith(CDeleteMessage& box, std::function<void()> action) {
    QTimer::singleShot(0, &box, [&box, action] {
        if (box.isVisible()) action();
    });
    return box.DoModal();
}

TEST_F(DeleteMessageTest, TextsByKindAndCounts) {
    const struct {
        int kind, notes, folders, scriblets;
        const char* text;
    } cases[] = {
        {1, 3, 2, 0, "2 folders and 3 items will be deleted."},
        {1, 0, 1, 1, "1 folder and 1 item will be deleted."},
        {1, 1, 3, 0, "3 folders and 1 item will be deleted."},
        {1, 2, 1, 0, "1 folder and 2 items will be deleted."},
        {1, 1, 0, 1, "2 items will be deleted."},
        {1, 1, 0, 0, "The selected item will be deleted."},
        {1, 0, 1, 0, "The selected folder will be deleted."},
        {1, 0, 4, 0, "4 folders will be deleted."},
        {1, 0, 0, 0, "This will be deleted."},
        {2, 0, 1, 0, "1 item will be removed permanently."},
        {2, 2, 1, 1, "4 items will be removed permanently."},
        {2, 0, 0, 0, "0 items will be removed permanently."},
        {3, 1, 1, 0, "1 folder and 1 item will be restored."},
        {3, 1, 2, 0, "2 folders and 1 item will be restored."},
        {3, 2, 1, 0, "1 folder and 2 items will be restored."},
        {3, 2, 2, 1, "2 folders and 3 items will be restored."},
        {3, 0, 0, 2, "2 items will be restored."},
        {3, 0, 2, 0, "2 folders will be restored."},
        {3, 1, 0, 0, "The selected item will be restored."},
        {3, 0, 1, 0, "The selected folder will be restored."},
        {3, 0, 0, 0, ""},
        {4, 5, 5, 5, "All deleted items will be removed permanently."},
        {5, 0, 0, 0, "All deleted items will be restored."},
        {6, 3, 0, 0, "3 background images will be deleted."},
        {6, 1, 0, 0, "This background image will be deleted."},
        {6, 0, 0, 0, ""},
        {7, 0, 0, 0, "All synced notes will be deleted.\nDo you want to continue?"},
        {0, 1, 1, 1, ""},
        {8, 1, 0, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDeleteMessage::MessageText(c.kind, c.notes, c.folders, c.scriblets),
                  QString::fromUtf8(c.text))
            << c.kind << " " << c.notes << " " << c.folders << " " << c.scriblets;
}

TEST_F(DeleteMessageTest, CaptionsAndLayout) {
    const struct {
        int kind;
        const char* caption;
        int messageY, messageHeight;
    } cases[] = {
        {1, "Kavel", 33, 20},   {2, "Empty", 33, 20}, {3, "Restore", 33, 20}, {4, "Empty", 33, 20},
        {5, "Restore", 33, 20}, {6, "Kavel", 33, 20}, {7, "Kavel", 23, 40},   {9, "", 33, 20},
    };
    for (const auto& c : cases) {
        CDeleteMessage box;
        box.m_nKind = c.kind;
        box.Prepare();
        EXPECT_EQ(box.windowTitle(), QString::fromUtf8(c.caption)) << c.kind;
        EXPECT_EQ(box.GetMessageLabel()->geometry(), QRect(86, c.messageY, 320, c.messageHeight));
        EXPECT_EQ(box.size(), QSize(458, CaptionHeight + 133));
        EXPECT_EQ(box.GetOkButton()->geometry(), QRect(262, 97, 86, 26));
        EXPECT_EQ(box.GetCancelButton()->geometry(), QRect(358, 97, 86, 26));
        EXPECT_EQ(box.GetOkButton()->text(), QStringLiteral("OK"));
        EXPECT_EQ(box.GetCancelButton()->text(), QStringLiteral("Cancel"));
    }
}

TEST_F(DeleteMessageTest, OnlyOkOrReturnGoesAhead) {
    const struct {
        const char* how;
        std::function<void(CDeleteMessage&)> action;
        int result;
    } cases[] = {
        {"OK", [](CDeleteMessage& b) { b.GetOkButton()->click(); }, IDOK},
        {"Return", [](CDeleteMessage& b) { QTest::keyClick(&b, Qt::Key_Return); }, IDOK},
        {"Cancel", [](CDeleteMessage& b) { b.GetCancelButton()->click(); }, IDCANCEL},
        {"Escape", [](CDeleteMessage& b) { QTest::keyClick(&b, Qt::Key_Escape); }, IDCANCEL},
        {"close box", [](CDeleteMessage& b) { b.close(); }, IDCANCEL},
    };
    for (const auto& c : cases) {
        CDeleteMessage box;
        box.m_nKind = CDeleteMessage::kRestore;  // no text, still asks
        EXPECT_EQ(RunModalWith(box, [&] { c.action(box); }), c.result) << c.how;
    }
}

}  // namespace
