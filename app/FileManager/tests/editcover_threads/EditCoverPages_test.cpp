#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "Common/CutImageDlg.h"
#include "EditCoverTestSupport.h"
#include "FileManager/EditCover.h"
#include "FileManager/EditCoverThumbListCtrl.h"
#include "LibraryCoreQt.h"

namespace {

using edit_cover_test::EditCoverTest;

constexpr int kWaitMs = 60000;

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
        QSignalSpy finished(pages(), &CEditCoverThumbListCtrl::workerFinished);
        d->OnClickselectView(EditCover::kNotePages);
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
    }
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
    QObject::connect(dlg.pages(), &CEditCoverThumbListCtrl::pageAdded,
                     [&] { during << FilesBelow(cache); });
    ASSERT_TRUE(dlg.FillPages());
    CEditCoverThumbListCtrl* list = dlg.pages();
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->itemImage(i).size(), QSize(99, 71));
    ASSERT_EQ(during.size(), 3 * before.size());
    for (const QString& f : during) EXPECT_TRUE(before.contains(f)) << f.toStdString();
    EXPECT_EQ(FilesBelow(cache), before);
    EXPECT_FALSE(list->GetPagePicture(0).isNull());
    EXPECT_TRUE(list->GetPagePicture(3).isNull());
    EXPECT_TRUE(list->GetPagePicture(-1).isNull());

    list->setCurrentRow(2);
    ASSERT_TRUE(dlg.d->IsPageChosen());
    EXPECT_EQ(dlg.d->GetPageCrop()->geometry(), QRect(366, 92, 262, 184));
    dlg.d->OnBnClickedOk();
    EXPECT_TRUE(dlg.notices.isEmpty());
    EXPECT_EQ(CoverTypeOf(note), 2);
    EXPECT_TRUE(FileInfo::isLocked(note));
    EXPECT_TRUE(FileInfo::isLockedNoteFile(note));
    EXPECT_FALSE(FileInfo::checkNotePassword(note, QString()));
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
        ASSERT_TRUE(dlg.FillPages()) << c.note.toStdString();
        EXPECT_EQ(dlg.pages()->count(), 0);
        EXPECT_FALSE(dlg.d->IsPageChosen());
        EXPECT_FALSE(dlg.d->GetOkButton()->isEnabled());
    }
    // An unlocked note without pages or rows starts no worker.
    Dialog none(damaged);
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
        const QString note = AddNote(c.name, 10, false, c.locked ? "pw" : "");
        auto dlg = std::make_unique<Dialog>(note, c.locked ? QStringLiteral("pw") : QString());
        QSignalSpy added(dlg->pages(), &CEditCoverThumbListCtrl::pageAdded);
        dlg->d->OnClickselectView(EditCover::kNotePages);
        ASSERT_TRUE(added.wait(kWaitMs)) << c.name;
        // Destroying the dialog stops the worker and waits for it; its last page is dropped.
        dlg.reset();
        EXPECT_EQ(FilesBelow(ThumbnailCache()).filter(QStringLiteral("EditCover-")), QStringList());
    }
}

}  // namespace
