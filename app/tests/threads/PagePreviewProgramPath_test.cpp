// The page preview and printing as the program puts them together (the frame and the library its
// factory makes, the real database): one click on a note tile shows the note's pages beside it
// once the click's timer has run, the pop-up's loader fills them in and losing activation closes
// it; the grid's Print item brings up the print dialog for the note without opening it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPrintDialog>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "Common/KavelMessage.h"
#include "FileManager/KVXFileListView.h"
#include "FileManager/KVXListCtrl.h"
#include "FileManager/KVXListModel.h"
#include "FileManager/LibraryMenu.h"
#include "FileManager/PagePreViewListCtl.h"
#include "FileManager/PagePreview.h"
#include "LibraryBar.h"
#include "MainFrm.h"
#include "NoteOpener.h"
#include "ProgramFrameFactory.h"
#include "ProgramPathTest.h"

namespace {

namespace fs = std::filesystem;

using PagePreviewProgramPathTest = ProgramPathTest;

// Cancels the first print dialog that shows, noting its page range.
class PrintDialogAnswer : public QObject {
public:
    PrintDialogAnswer() {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || shown) return;
            shown = true;
            from = dialog->minPage();
            to = dialog->maxPage();
            QPointer<QPrintDialog> target = dialog;
            QTimer::singleShot(0, this, [target] {
                if (target) target->reject();
            });
        });
        m_timer.start(0);
    }
    bool shown = false;
    int from = 0, to = 0;

private:
    QTimer m_timer;
};

TEST_F(PagePreviewProgramPathTest, OneClickOnANoteTileShowsItsPagesBesideIt) {
    const std::string note = Note(library + "/Trip.kvx", 4);
    frame = std::make_unique<CMainFrame>(std::make_unique<CProgramFrameFactory>(*app));
    frame->resize(1200, 900);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    auto* list = frame->findChild<CKVXFileListView*>();
    ASSERT_NE(list, nullptr);
    auto* bar = frame->findChild<CLibraryBar*>();
    ASSERT_NE(bar, nullptr);
    list->ReceiveFileInfo(QString::fromStdString(library), 0);
    CKVXListCtrl& grid = *list->listCtrl();
    const int row = grid.listModel()->findRow(QString::fromStdString(note));
    ASSERT_GE(row, 0);
    const QRect cell = grid.visualRect(grid.listModel()->index(row));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    // Not at once: the click's timer first.
    EXPECT_EQ(qobject_cast<CPagePreview*>(frame->GetPagePreview()), nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return qobject_cast<CPagePreview*>(frame->GetPagePreview()) != nullptr; }, 5000));
    auto* preview = qobject_cast<CPagePreview*>(frame->GetPagePreview());
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->NotePath(), QString::fromStdString(note));
    EXPECT_EQ(preview->PageCount(), 4);
    // Beside the tile: its left edge plus the offset.
    const QPoint tileAt = grid.viewport()->mapToGlobal(cell.topLeft());
    EXPECT_EQ(preview->x(), tileAt.x() + CPagePreview::kOffsetX);
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->PageList()->ShownCount() == 5; }, 10000));
    // Losing activation closes it.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(preview, &deactivate);
    EXPECT_FALSE(preview->isVisible());
}

TEST_F(PagePreviewProgramPathTest, ThePrintItemOffersTheNotesPagesWithoutOpeningIt) {
    const std::string note = Note(library + "/Trip.kvx", 3);
    frame = std::make_unique<CMainFrame>(std::make_unique<CProgramFrameFactory>(*app));
    frame->resize(1200, 900);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    auto* bar = frame->findChild<CLibraryBar*>();
    ASSERT_NE(bar, nullptr);
    // The library's folder shown as a grid.
    bar->SwitchView(6, QString::fromStdString(library));
    auto* list = frame->findChild<CKVXFileListView*>();
    ASSERT_NE(list, nullptr);
    CKVXListCtrl& grid = *list->listCtrl();
    const int row = grid.listModel()->findRow(QString::fromStdString(note));
    ASSERT_GE(row, 0);
    grid.deselectAll();
    grid.selectionModel()->select(grid.listModel()->index(row), QItemSelectionModel::Select);
    EXPECT_EQ(bar->GetViewType(), 6);
    EXPECT_EQ(bar->CanPrint(), 1);
    PrintDialogAnswer answer;
    list->OnCommand(LibraryMenu::ID_NOTE_PRINT);
    EXPECT_TRUE(answer.shown);
    EXPECT_EQ(answer.from, 1);
    EXPECT_EQ(answer.to, 3);
    EXPECT_FALSE(app->GetNoteOpener() != nullptr &&
                 app->GetNoteOpener()->NoteIsOpen(QString::fromStdString(note)));
}

// The program's parts with its open-note operation recorded instead of run.
class OpenRecordingFactory : public CProgramFrameFactory {
public:
    struct Open {
        QString path;
        int page, addPage;
    };
    OpenRecordingFactory(CApplicationApp& app, std::vector<Open>& opened)
        : CProgramFrameFactory(app), m_opened(opened) {}
    int OpenNote(const QString& path, int pageIndex, int addPage, int) override {
        m_opened.push_back({path, pageIndex, addPage});
        return 1;
    }

private:
    std::vector<Open>& m_opened;
};

// A click on page 3 opens the note there; the plus tile opens its last page with a new one.
TEST_F(PagePreviewProgramPathTest, AClickOnAPageOpensTheNoteThere) {
    const std::string note = Note(library + "/Trip.kvx", 4);
    std::vector<OpenRecordingFactory::Open> opened;
    frame = std::make_unique<CMainFrame>(std::make_unique<OpenRecordingFactory>(*app, opened));
    frame->resize(1200, 900);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    const QString path = QString::fromStdString(note);
    const QRect tile(100, 100, 124, 165);
    struct Case {
        int item, page, addPage;
    };
    for (const Case& c : {Case{2, 2, 0}, Case{4, 3, 1}}) {
        SCOPED_TRACE(c.item);
        opened.clear();
        SendKavelMessage(frame.get(), UM_SHOW_PAGE_PREVIEW, reinterpret_cast<intptr_t>(&path),
                         reinterpret_cast<intptr_t>(&tile));
        auto* preview = qobject_cast<CPagePreview*>(frame->GetPagePreview());
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview->PageList()->ShownCount() == 5; }, 10000));
        CPagePreViewListCtl& pages = *preview->PageList();
        const QRect cell = pages.visualRect(pages.model()->index(c.item, 0));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(pages.viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 5000));
        EXPECT_EQ(opened[0].path, path);
        EXPECT_EQ(opened[0].page, c.page);
        EXPECT_EQ(opened[0].addPage, c.addPage);
        EXPECT_FALSE(preview->isVisible());
    }
}

}  // namespace
