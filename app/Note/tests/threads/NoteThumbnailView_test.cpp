// The page thumbnails over a real note in a note window: the loader thread filling them, hostile
// cached files, closing while loading, and what the strip does with clicks, keys and drops.

#include "Note/NoteThumbnailView.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>
#include <climits>
#include <vector>

#include "DbManager/DbManager.h"
#include "EditorTestRig.h"
#include "FileDbOperationQt.h"
#include "KavelMultiDocTemplate.h"
#include "Note/NotePageInfo.h"
#include "Note/NoteThumbnailCursor.h"
#include "NoteHelper/NoteHelper.h"
#include "orvi/NoteFile.h"

namespace editor_test {
namespace {

// A cap, not a wait: a 60-page note's pages are made in well under a second in a release build,
// but under ThreadSanitizer on a loaded machine they took over a minute.
constexpr int kWaitMs = 300000;

// Records the insertion index of each page paste the note window gets.
class PasteCapture : public QObject {
public:
    explicit PasteCapture(QObject* window) { window->installEventFilter(this); }
    std::vector<intptr_t> indexes;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != CKavelMessageEvent::EventType()) return false;
        const auto& m = static_cast<CKavelMessageEvent&>(*event);
        if (m.message == 1242) indexes.push_back(m.lParam);
        return false;
    }
};

class ThumbnailStripTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        views_->realThumbnails = true;
    }
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        EditorTest::TearDown();
    }
    CNoteEditView* OpenStrip(const std::string& name, int pages) {
        CNoteEditView* view = Open(name, pages);
        if (view == nullptr) return nullptr;
        thumbs_ = qobject_cast<CNoteThumbnailView*>(views_->thumbnails.data());
        if (thumbs_ == nullptr) return nullptr;
        // The strip below the editor.
        SendKavelMessage(child_.data(), 1139, 1, 1);
        QCoreApplication::processEvents();
        return view;
    }
    CNoteThumbnailListCtrl* List() const { return thumbs_->GetListCtrl(); }
    bool WaitLoaded(int pages) {
        return QTest::qWaitFor([&] { return Document()->Record().loadedCount == pages; }, kWaitMs);
    }
    void ClickTile(int item) {
        const QRect r = List()->visualRect(List()->model()->index(item, 0));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, r.center());
    }

    QPointer<CNoteThumbnailView> thumbs_;
};

TEST_F(ThumbnailStripTest, TheLoaderFillsEveryPageAndTheTimerTurnsThemIntoTiles) {
    CNoteEditView* view = OpenStrip("twenty.kvx", 20);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitLoaded(20));
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(Document()->GetPageThumbnailImage(i).isNull()) << i;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !List()->IsTimerActive(); }, kWaitMs));
    EXPECT_EQ(List()->GetLastShownCount(), 20);
    EXPECT_EQ(List()->GetItemCount(), 21);
    EXPECT_EQ(List()->GetMode(), 1);
    EXPECT_FALSE(List()->TileAt(20).isNull());
    EXPECT_EQ(List()->TileAt(0).height(), List()->GetSizes().tileHeight);
}

TEST_F(ThumbnailStripTest, HostileCachedFilesAreCapturedInstead) {
    CNoteEditView* view = OpenStrip("hostile.kvx", 6);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitLoaded(6));
    const QString note = view->GetNoteHelper()->getCurrentNoteFullPath();
    // Page rows with their cached thumbnails, as a saved note has them.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(view->GetNoteHelper()->savePageInfo(i)) << i;
    std::vector<QByteArray> paths;
    for (int i = 0; i < 6; ++i) {
        const QString path = NoteRows::makePageThumbnail(note, i, true);
        ASSERT_FALSE(path.isEmpty()) << i;
        QFile::remove(path);
        QDir(path).removeRecursively();
        paths.push_back(QFile::encodeName(path));
    }
    {
        QFile truncated(QString::fromUtf8(paths[0]));
        ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
        truncated.write("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    }
    {
        QImage photo(40, 40, QImage::Format_RGB32);
        photo.fill(Qt::red);
        ASSERT_TRUE(photo.save(QString::fromUtf8(paths[1]), "JPEG"));
    }
    ASSERT_EQ(::mkfifo(paths[2].constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", paths[3].constData()), 0);
    ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(paths[4])));
    {
        QImage wide(5000, 2, QImage::Format_RGB32);
        wide.fill(Qt::blue);
        ASSERT_TRUE(wide.save(QString::fromUtf8(paths[5]), "PNG"));
    }
    Document()->ClearPageThumbnails();
    EXPECT_EQ(SendKavelMessage(thumbs_.data(), 1329, 1, 0), 1);
    ASSERT_TRUE(WaitLoaded(6));
    for (int i = 0; i < 6; ++i) {
        const QImage image = Document()->GetPageThumbnailImage(i);
        EXPECT_EQ(image.size(), QSize(81, 113)) << i;
    }
    ::unlink(paths[2].constData());
    ::unlink(paths[3].constData());
}

TEST_F(ThumbnailStripTest, ALockedNotesPagesAreCapturedWithoutTheLoaderThread) {
    const std::string path = WriteNote("locked.kvx", 4);
    ASSERT_TRUE(Orvi::NoteFile::Lock(kavel_test::Str(cache()).get(), kavel_test::Str(path).get(),
                                     kavel_test::Str("secret").get()));
    if (!FileInfo::isFileInDb(path)) FileDbOperation::fileCreated(path);
    NoteOpenInfo request;
    request.folder = QString::fromStdString(data());
    request.title = QStringLiteral("locked");
    request.password = QStringLiteral("secret");
    template_->SetOpenRequest(request);
    CApplicationDoc* doc = template_->OpenDocumentFile(QString::fromStdString(path));
    ASSERT_NE(doc, nullptr);
    child_ = template_->GetFrameOf(doc);
    QCoreApplication::processEvents();
    ASSERT_NE(doc->GetNoteHelper(), nullptr);
    ASSERT_TRUE(doc->GetNoteHelper()->isNoteLock());
    thumbs_ = qobject_cast<CNoteThumbnailView*>(views_->thumbnails.data());
    ASSERT_NE(thumbs_, nullptr);
    ASSERT_TRUE(WaitLoaded(4));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(doc->GetPageThumbnailImage(i).size(), QSize(81, 113));
    EXPECT_FALSE(List()->IsLoading());
    // The captures went to the page rows, which a locked note does not get.
    EXPECT_EQ(DbManager::getPagesCount(path), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(
            QFile::exists(NoteRows::makePageThumbnail(QString::fromStdString(path), i, false)))
            << i;
}

TEST_F(ThumbnailStripTest, TheCaptureLoopGivesEveryPageItsRow) {
    CNoteEditView* view = OpenStrip("captured.kvx", 5);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitLoaded(5));
    const std::string path = view->GetNoteHelper()->getCurrentNoteFullPath().toStdString();
    ASSERT_LT(DbManager::getPagesCount(path), 5);
    Document()->ClearPageThumbnails();
    // Captured on this thread, each capture written to its page's row.
    EXPECT_EQ(SendKavelMessage(thumbs_.data(), 1329, 0, 0), 1);
    EXPECT_EQ(Document()->Record().loadedCount, 5);
    EXPECT_FALSE(List()->IsLoading());
    EXPECT_EQ(DbManager::getPagesCount(path), 5);
}

TEST_F(ThumbnailStripTest, DraggingPagesNearTheGridsEdgesScrollsIt) {
    CNoteEditView* view = OpenStrip("grid.kvx", 60);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitLoaded(60));
    SendKavelMessage(child_.data(), 1139, 2, 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(List()->GetMode(), 2);
    QScrollBar* bar = List()->verticalScrollBar();
    List()->scrollToTop();
    ASSERT_EQ(bar->value(), 0);
    ASSERT_GT(bar->maximum(), 0);
    const QRect client = List()->viewport()->rect();
    // The lowest tile wholly in view, and one of the top row.
    int low = -1;
    for (int i = 0; i < List()->GetItemCount(); ++i)
        if (client.contains(List()->visualRect(List()->model()->index(i, 0)))) low = i;
    ASSERT_GT(low, 0);
    const QRect lowTile = List()->visualRect(List()->model()->index(low, 0));
    // The middle of a tile moves nothing.
    List()->OnPageDragOver(lowTile.center());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(List()->GetCursor()->isVisible());
    // Its bottom edge brings the next row in.
    List()->OnPageDragOver(QPoint(lowTile.center().x(), lowTile.bottom() - 3));
    const int down = bar->value();
    EXPECT_GT(down, 0);
    EXPECT_FALSE(List()->GetCursor()->isVisible());
    // The top edge of the top row in view brings the row above back.
    int top = -1;
    for (int i = 0; i < List()->GetItemCount() && top < 0; ++i)
        if (client.contains(List()->visualRect(List()->model()->index(i, 0)))) top = i;
    ASSERT_GT(top, 0);
    const QRect topTile = List()->visualRect(List()->model()->index(top, 0));
    List()->OnPageDragOver(QPoint(topTile.center().x(), topTile.top() + 3));
    EXPECT_LT(bar->value(), down);
    // The first row has nothing above it.
    List()->scrollToTop();
    const QRect first = List()->visualRect(List()->model()->index(0, 0));
    List()->OnPageDragOver(QPoint(first.center().x(), first.top() + 3));
    EXPECT_EQ(bar->value(), 0);
    // Over no tile at the bottom edge the grid scrolls too.
    List()->OnPageDragOver(QPoint(client.center().x(), client.bottom() - 2));
    EXPECT_GT(bar->value(), 0);
}

TEST_F(ThumbnailStripTest, ClosingWhileLoadingReturns) {
    CNoteEditView* view = OpenStrip("closing.kvx", 30);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(List()->IsLoading() || Document()->Record().loadedCount == 30);
    EXPECT_TRUE(CloseNote());
}

TEST_F(ThumbnailStripTest, AClickOpensThePageAndKeysSelectAndCopy) {
    CNoteEditView* view = OpenStrip("clicks.kvx", 8);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitLoaded(8));
    ClickTile(6);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->GetNoteHelper()->getCurrentPageIndex(), 6);
    EXPECT_EQ(List()->GetMode(), 1);

    // Ctrl+A takes the add tile too; a copy leaves it out.
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(List()->SelectedItems().size(), 9);
    EXPECT_EQ(List()->GetCommandState(57634), 1);
    EXPECT_EQ(List()->GetCommandState(57637), 0);
    QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier);
    CNotePageInfo payload;
    ASSERT_TRUE(payload.LoadFrom(QGuiApplication::clipboard()->mimeData()));
    EXPECT_EQ(payload.GetKind(), CNotePageInfo::kCopy);
    EXPECT_EQ(payload.GetPageCount(), 8);
    EXPECT_EQ(payload.GetNotePath(), view->GetNoteHelper()->getCurrentNoteFullPath());
    EXPECT_EQ(List()->GetCommandState(57637), 1);

    // The add tile alone: copy, cut and delete off; no menu.
    List()->SelectPage(true, 8);
    EXPECT_EQ(List()->SelectedItems(), QList<int>{8});
    for (int id : {57634, 57635, 32801, 33006}) EXPECT_EQ(List()->GetCommandState(id), 0) << id;
    EXPECT_EQ(List()->GetCommandState(57642), 1);
    EXPECT_EQ(List()->GetCommandState(9999), 0);
    // The menu's entries by whether each is enabled: copy, paste, delete, add page, index page.
    std::vector<bool> shown;
    List()->runMenu = [&](QMenu& menu, QPoint) {
        shown.clear();
        for (QAction* action : menu.actions())
            if (!action->isSeparator()) shown.push_back(action->isEnabled());
    };
    List()->ShowContextMenu(QPoint(1, 1), true);
    EXPECT_TRUE(shown.empty());
    // One page: its menu, paste on while pages are on the clipboard.
    List()->SelectPage(true, 2);
    List()->ShowContextMenu(QPoint(-1, -1), true);
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, true, true}));
    // With the mouse, only on the selected tile.
    shown.clear();
    const QRect second = List()->visualRect(List()->model()->index(2, 0));
    const QRect third = List()->visualRect(List()->model()->index(3, 0));
    List()->ShowContextMenu(third.center(), false);
    EXPECT_TRUE(shown.empty());
    // Several: add page and index page off.
    List()->SelectPages({2, 3});
    List()->ShowContextMenu(third.center(), false);
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false, false}));
    // None, with pages on the clipboard: only paste.
    List()->selectionModel()->clearSelection();
    shown.clear();
    List()->ShowContextMenu(second.center(), false);
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, false, false}));
    // None and nothing to paste: no menu.
    QGuiApplication::clipboard()->clear();
    shown.clear();
    List()->ShowContextMenu(second.center(), false);
    EXPECT_TRUE(shown.empty());

    // Through the note window's route while the thumbnails are the active pane.
    child_->SetActivePane(thumbs_.data());
    List()->SelectPage(true, 8);
    EXPECT_FALSE(child_->GetNoteCommandState(57634));
    EXPECT_TRUE(child_->GetNoteCommandState(57642));
    List()->SelectPage(true, 1);
    EXPECT_TRUE(child_->GetNoteCommandState(57634));
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(child_->GetNoteCommandState(57637));
    child_->RouteNoteCommand(57634);
    CNotePageInfo routed;
    ASSERT_TRUE(routed.LoadFrom(QGuiApplication::clipboard()->mimeData()));
    EXPECT_EQ(routed.GetPageCount(), 1);
    EXPECT_TRUE(child_->GetNoteCommandState(57637));

    // Left and Right move the selection, stopping at the ends.
    List()->SelectPage(true, 0);
    QTest::keyClick(List(), Qt::Key_Left);
    EXPECT_EQ(List()->SelectedItems(), QList<int>{0});
    QTest::keyClick(List(), Qt::Key_Right);
    EXPECT_EQ(List()->SelectedItems(), QList<int>{1});
}

TEST_F(ThumbnailStripTest, SearchHitsOutsideThePagesAreIgnored) {
    CNoteEditView* view = OpenStrip("hits.kvx", 4);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitLoaded(4));
    List()->SelectPage(true, 1);
    const std::vector<int> outside = {-1, 4, 500, INT_MAX};
    EXPECT_EQ(SendKavelMessage(thumbs_.data(), 1278, reinterpret_cast<intptr_t>(&outside), 0), 0);
    EXPECT_EQ(List()->SelectedItems(), QList<int>{1});
    const std::vector<int> mixed = {-1, 3, 2, INT_MAX};
    EXPECT_EQ(SendKavelMessage(thumbs_.data(), 1278, reinterpret_cast<intptr_t>(&mixed), 0), 1);
    EXPECT_EQ(List()->SelectedItems(), (QList<int>{2, 3}));
    EXPECT_TRUE(List()->IsKeepSelectionShown());
    const std::vector<int> none;
    EXPECT_EQ(SendKavelMessage(thumbs_.data(), 1278, reinterpret_cast<intptr_t>(&none), 0), 0);
    // A tile redraw outside the pages changes nothing; a bookmark colour shows as its bar.
    const QImage before = List()->TileAt(3).toImage();
    for (intptr_t page : {intptr_t(-1), intptr_t(4), intptr_t(INT_MAX), intptr_t(INT64_MAX)})
        EXPECT_EQ(SendKavelMessage(thumbs_.data(), 1332, page, 0), 1);
    EXPECT_EQ(List()->TileAt(3).toImage(), before);
    Document()->SetPageThumbnailValue(3, 1);
    EXPECT_EQ(SendKavelMessage(thumbs_.data(), 1332, 3, 0), 1);
    const QImage tile = List()->TileAt(3).toImage();
    EXPECT_EQ(QColor(tile.pixel(tile.width() - 2, tile.height() / 2)), QColor(207, 73, 39));
}

TEST_F(ThumbnailStripTest, AFullNoteHasNoAddTile) {
    CNoteEditView* view = OpenStrip("full.kvx", 500);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(SendKavelMessage(thumbs_.data(), 1334, 0, 0), 1);
    EXPECT_FALSE(List()->IsLoading());
    SendKavelMessage(thumbs_.data(), 1331, 0, 0);
    EXPECT_EQ(List()->GetPageCount(), 500);
    EXPECT_EQ(List()->GetItemCount(), 500);
    // The last tile is a page: selected alone it can be copied.
    List()->SelectPage(true, 499);
    EXPECT_EQ(List()->GetCommandState(57634), 1);
    List()->GoToThumbnailPage(499, true);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->GetNoteHelper()->getCurrentPageIndex(), 499);
    EXPECT_EQ(view->GetNoteHelper()->getTotalPageCount(), 500);
}

TEST_F(ThumbnailStripTest, DropsRightOfTheLastTileAppendAndOutsidePasteNothing) {
    CNoteEditView* view = OpenStrip("drops.kvx", 3);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitLoaded(3));
    const QRect last = List()->visualRect(List()->model()->index(3, 0));
    EXPECT_EQ(List()->DropIndexAt(QPoint(last.right() - 2, last.center().y())), 4);
    EXPECT_EQ(List()->DropIndexAt(QPoint(last.right() + 20, last.center().y())), 4);
    const QRect first = List()->visualRect(List()->model()->index(0, 0));
    EXPECT_EQ(List()->DropIndexAt(first.center()), 0);
    EXPECT_EQ(List()->DropIndexAt(QPoint(-5, -5)), -1);
    PasteCapture pastes(child_.data());
    CNotePageInfo payload(QStringLiteral("/nowhere.kvx"), CNotePageInfo::kDrag, {});
    List()->OnPageDropped(payload, QPoint(-5, -5));
    EXPECT_TRUE(pastes.indexes.empty());
    // Over the add tile, or right of it, the index is the page count.
    List()->OnPageDropped(payload, QPoint(last.left() + 3, last.center().y()));
    List()->OnPageDropped(payload, QPoint(last.right() + 20, last.center().y()));
    List()->OnPageDropped(payload, first.center());
    EXPECT_EQ(pastes.indexes, (std::vector<intptr_t>{3, 3, 0}));
}

TEST_F(ThumbnailStripTest, TheStripHidesWhenLowAndOpensTheGridWhenHigh) {
    CNoteEditView* view = OpenStrip("heights.kvx", 3);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitLoaded(3));
    ASSERT_EQ(Document()->Record().viewMode, 1);
    QSplitter* splitter = child_->GetSplitter();
    const int total = splitter->height();
    splitter->setSizes({total - 201, 201});
    QCoreApplication::processEvents();
    EXPECT_EQ(Document()->Record().viewMode, 2);
    EXPECT_EQ(List()->GetMode(), 2);
    EXPECT_EQ(List()->GetSizes().tileWidth, 91);
    // A click in the grid opens the page and closes the grid.
    ClickTile(2);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->GetNoteHelper()->getCurrentPageIndex(), 2);
    EXPECT_NE(Document()->Record().viewMode, 2);
    SendKavelMessage(child_.data(), 1139, 1, 1);
    QCoreApplication::processEvents();
    // Ctrl and the wheel over the strip grow it by a scroll bar's height.
    const int strip = splitter->sizes().at(1);
    const int bar = thumbs_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, thumbs_);
    const QPointF at = List()->viewport()->rect().center();
    QWheelEvent wheel(at, List()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(List()->viewport(), &wheel);
    QCoreApplication::processEvents();
    EXPECT_EQ(splitter->sizes().at(1), strip + bar);
    splitter->setSizes({total - 69, 69});
    QCoreApplication::processEvents();
    EXPECT_EQ(Document()->Record().viewMode, 0);
}

}  // namespace
}  // namespace editor_test
