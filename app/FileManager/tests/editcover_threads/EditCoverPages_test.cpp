/*
 * Drives the cover dialog through its handlers, without running it modally, over notes written for
 * each test. Showing the Note Pages view starts a worker that adds one list item per page;
 * choosing an item enables OK, and OK stores the cover. The results are read back from the note's
 * cover type, the thumbnail cache and the tile in a real list view. Failures the dialog reports
 * are gathered as texts, so an empty list of notices means that storing reported none.
 */
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "Common/CutImageDlg.h"
#include "EditCoverTestSupport.h"
#include "FileManager/EditCover.h"
#include "FileManager/EditCoverListCtrl.h"
#include "FileManager/EditCoverThumbListCtrl.h"
#include "FileManager/KVXFileListView.h"
#include "FileManager/KVXListCtrl.h"
#include "FileManager/KVXListModel.h"
#include "LibraryCoreQt.h"

namespace {

using edit_cover_test::EditCoverTest;

// An upper limit only: the waits return as soon as their signal or state arrives.
constexpr int kWaitMs = 60000;

// Sets the password and the failure notice before initialising the dialog, so both are in place
// for anything that step does. The notice captures this object's address, so a Dialog must stay
// where it was built.
struct Dialog {
    explicit Dialog(const QString& note, const QString& password = QString())
        : d(std::make_unique<EditCover>(note)) {
        d->SetPassword(password);
        d->SetFailureNotice([this](const QString& m) { notices << m; });
        d->OnInitDialog();
    }
    CEditCoverThumbListCtrl* pages() const { return d->GetPageList(); }
    // Shows the Note Pages view and waits until its worker has ended.
    bool FillPages() {
        // The spy must exist before the view is chosen, or an early end of the worker would go
        // unseen.
        QSignalSpy finished(pages(), &CEditCoverThumbListCtrl::workerFinished);
        d->OnClickselectView(EditCover::kNotePages);
        // An unfilled list means no worker was started, and the result is false at once instead of
        // after a full timeout. The count is looked at first because wait() only accepts a signal
        // that is still to come.
        return pages()->IsFilled() && (finished.count() > 0 || finished.wait(kWaitMs));
    }
    std::unique_ptr<EditCover> d;
    QStringList notices;
};

TEST_F(EditCoverTest, AnUnlockedNotesPagesComeFromItsThumbnailsAndOneBecomesTheCover) {
    const QString note = AddNote("three.kvx", 3);
    Dialog dlg(note);
    ASSERT_TRUE(dlg.FillPages());
    CEditCoverThumbListCtrl* list = dlg.pages();
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list->PageOfItem(i), i);
        EXPECT_EQ(list->itemImage(i).size(), QSize(71, 99));
        EXPECT_EQ(list->item(i)->text(), QStringLiteral("%1 page").arg(i + 1));
    }
    // Filling the list selects nothing, so OK stays disabled until a row is made current.
    EXPECT_FALSE(dlg.d->GetOkButton()->isEnabled());
    // A page that has no item changes nothing.
    dlg.d->SelectedPageThum(7);
    dlg.d->SelectedPageThum(-1);
    EXPECT_FALSE(dlg.d->IsPageChosen());
    list->setCurrentRow(1);
    ASSERT_TRUE(dlg.d->IsPageChosen());
    EXPECT_TRUE(dlg.d->GetOkButton()->isEnabled());
    EXPECT_EQ(dlg.d->GetPageCrop()->geometry(), QRect(405, 53, 184, 262));
    dlg.d->OnBnClickedOk();
    EXPECT_TRUE(dlg.notices.isEmpty());
    EXPECT_EQ(CoverTypeOf(note), 2);
    // Storing the cover refreshes the note list exactly once, with the value 1.
    EXPECT_EQ(frame_.noteList.refreshes, std::vector<intptr_t>{1});
    // A second showing of the view starts nothing.
    dlg.d->OnClickselectView(EditCover::kNotePages);
    EXPECT_FALSE(list->IsRunning());
    EXPECT_EQ(list->count(), 3);
}

TEST_F(EditCoverTest, ALockedNotesPagesStayInMemoryAndTheNoteStaysLocked) {
    const QString note = AddNote("N.kvx", 3, true, "secret");
    ASSERT_TRUE(FileInfo::isLocked(note));
    const QString cache = ThumbnailCache();
    const QStringList before = FilesBelow(cache);
    Dialog dlg(note, QStringLiteral("secret"));
    QStringList during;
    // Lists the cache at every added page, so a file that existed only while the worker ran would
    // be caught too.
    QObject::connect(dlg.pages(), &CEditCoverThumbListCtrl::pageAdded,
                     [&] { during << FilesBelow(cache); });
    ASSERT_TRUE(dlg.FillPages());
    CEditCoverThumbListCtrl* list = dlg.pages();
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->itemImage(i).size(), QSize(99, 71));
    // Three pages give three listings. Their total length and the membership check below together
    // show that no listing had a file more or less than before.
    ASSERT_EQ(during.size(), 3 * before.size());
    for (const QString& f : during) EXPECT_TRUE(before.contains(f)) << f.toStdString();
    EXPECT_EQ(FilesBelow(cache), before);
    EXPECT_FALSE(list->GetPagePicture(0).isNull());
    // Three pages have the numbers 0 to 2; either side of that range gives a null picture.
    EXPECT_TRUE(list->GetPagePicture(3).isNull());
    EXPECT_TRUE(list->GetPagePicture(-1).isNull());

    list->setCurrentRow(2);
    ASSERT_TRUE(dlg.d->IsPageChosen());
    // The upright crop of the test above turned on its side about the same centre: 366 + 131 and
    // 405 + 92 are both 497, 92 + 92 and 53 + 131 are both 184.
    EXPECT_EQ(dlg.d->GetPageCrop()->geometry(), QRect(366, 92, 262, 184));
    dlg.d->OnBnClickedOk();
    EXPECT_TRUE(dlg.notices.isEmpty());
    EXPECT_EQ(CoverTypeOf(note), 2);
    EXPECT_TRUE(FileInfo::isLocked(note));
    EXPECT_TRUE(FileInfo::isLockedNoteFile(note));
    // Storing the cover needed the password, yet an empty one must still be refused afterwards.
    EXPECT_FALSE(FileInfo::checkNotePassword(note, QString()));
    // Closed before the last comparison, so that anything the dialog leaves behind on closing
    // counts as well.
    dlg.d.reset();
    EXPECT_EQ(FilesBelow(cache), before);
}

TEST_F(EditCoverTest, LockedNotesThatDoNotOpenGiveNoPages) {
    const QString locked = AddNote("wrong.kvx", 2, false, "right");
    const QString damaged = Q(data() + "/damaged.kvx");
    kavel_test::WriteFile(damaged.toStdString(), "PK\x03\x04 this is no note");
    const struct {
        QString note;
        QString password;
    } cases[] = {{locked, QStringLiteral("wrong")}, {damaged, QStringLiteral("any")}};
    for (const auto& c : cases) {
        Dialog dlg(c.note, c.password);
        // The worker does start and end for both cases, so filling succeeds; it is the page count
        // that stays 0.
        ASSERT_TRUE(dlg.FillPages()) << c.note.toStdString();
        EXPECT_EQ(dlg.pages()->count(), 0);
        EXPECT_FALSE(dlg.d->IsPageChosen());
        EXPECT_FALSE(dlg.d->GetOkButton()->isEnabled());
    }
    // An unlocked note without pages or rows starts no worker.
    Dialog none(damaged);
    // The same damaged file as above, but without a password: this time the list is not even
    // marked as filled.
    none.d->OnClickselectView(EditCover::kNotePages);
    EXPECT_FALSE(none.pages()->IsFilled());
    EXPECT_EQ(none.pages()->count(), 0);
}

TEST_F(EditCoverTest, ClosingWhileTheWorkerRunsEndsItAfterItsPage) {
    const struct {
        const char* name;
        bool locked;
    } cases[] = {{"long-locked.kvx", true}, {"long.kvx", false}};
    for (const auto& c : cases) {
        // Ten pages make it likely that the worker is still busy when the first one arrives and
        // the dialog is destroyed.
        const QString note = AddNote(c.name, 10, false, c.locked ? "pw" : "");
        auto dlg = std::make_unique<Dialog>(note, c.locked ? QStringLiteral("pw") : QString());
        QSignalSpy added(dlg->pages(), &CEditCoverThumbListCtrl::pageAdded);
        dlg->d->OnClickselectView(EditCover::kNotePages);
        ASSERT_TRUE(added.wait(kWaitMs)) << c.name;
        // Destroying the dialog stops the worker and waits for it; its last page is dropped.
        dlg.reset();
        // Neither the locked nor the unlocked run may leave a file of this name in the cache.
        EXPECT_EQ(FilesBelow(ThumbnailCache()).filter(QStringLiteral("EditCover-")), QStringList());
    }
}

// The note list shows the new cover on the note's tile once the dialog has stored it.
TEST_F(EditCoverTest, TheNotesTileShowsTheNewCover) {
    const QString note = AddNote("tile.kvx", 1);
    // Gives the tile a known catalogue cover to start from, different from the 14 that the choice
    // below stores.
    Sql("UPDATE Files SET CoverType = 12 WHERE path = '" + note.toStdString() + "'");
    CKVXFileListView view;
    view.resize(600, 400);
    frame_.fileListView = &view;
    CKVXListModel* model = view.listCtrl()->listModel();
    // Waits for the tile to be ready and returns it. The row is looked up anew at each poll, since
    // a refresh may move or remove it. A missing row or a timeout gives a null image, which the
    // callers assert against.
    auto tileOf = [&]() -> QImage {
        const int row = model->findRow(note);
        if (row < 0) return QImage();
        if (!QTest::qWaitFor(
                [&] {
                    const int r = model->findRow(note);
                    return r >= 0 && model->tileState(r) == CKVXListModel::TileState::Ready;
                },
                kWaitMs))
            return QImage();
        return model->tile(model->findRow(note));
    };
    view.ReceiveFileInfo(Q(data()), CKVXFileListView::kListFolder);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QImage before = tileOf();
    ASSERT_FALSE(before.isNull());

    {
        Dialog dlg(note);
        dlg.d->OnClickselectView(EditCover::kAllCovers);
        dlg.d->GetAllCoversList()->m_nSelectedIndex = 5;
        dlg.d->OnBnClickedOk();
        EXPECT_TRUE(dlg.notices.isEmpty());
    }
    EXPECT_EQ(CoverTypeOf(note), 14);
    const QImage catalogue = tileOf();
    ASSERT_FALSE(catalogue.isNull());
    EXPECT_NE(catalogue, before);

    // A red photo, cut whole, becomes the user's cover on the tile.
    QImage red(160, 120, QImage::Format_RGB32);
    red.fill(QColor(230, 20, 20));
    const QString photo = Q(dir() / "red.png");
    ASSERT_TRUE(red.save(photo, "PNG"));
    {
        Dialog dlg(note);
        ASSERT_TRUE(dlg.d->LoadImageFile(photo));
        dlg.d->OnBnClickedOk();
        EXPECT_TRUE(dlg.notices.isEmpty());
    }
    EXPECT_EQ(CoverTypeOf(note), 2);
    const QImage own = tileOf();
    ASSERT_FALSE(own.isNull());
    // The bounds are loose, above 150 for a red of 230 and below 100 for a green of 20, so scaling
    // and drawing may shift the colour a little.
    const QColor middle = own.pixelColor(own.width() / 2, own.height() / 2);
    EXPECT_GT(middle.red(), 150);
    EXPECT_LT(middle.green(), 100);
    // The view is a local object, so the frame has to let go of its address before the test ends.
    frame_.fileListView = nullptr;
}

}  // namespace
