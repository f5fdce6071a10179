// The clip-art crop dialog: where fitted pictures of several shapes sit, the buttons, a failed
// start for a picture that cannot be fitted, and crops saved within one second kept apart.

#include "Object/ObjectAddImageDlg.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>

#include "Common/CutImageDlg.h"
#include "kavel_test/TempDir.h"

namespace {

// A plain picture in one colour; the tests here depend on its size, not on what it shows.
QImage Filled(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    return image;
}

TEST(ObjectAddImageDlg, FittedPictureCentredInTheCropArea) {
    struct Case {
        QSize picture;
        QRect crop;
    };
    // The crop area is 800 x 600 at 14, 20, and a picture is scaled up or down until one side
    // fills it. 1600 x 600 halves to 800 x 300 and its top is 20 + (600 - 300) / 2 = 170. For 1 x
    // 100000 the width would be 0.006 and is held at 1, with the left edge at 14 + 799 / 2, cut to
    // 413.
    const Case cases[] = {
        {{400, 300}, {14, 20, 800, 600}},
        {{1600, 600}, {14, 170, 800, 300}},
        {{500, 1000}, {264, 20, 300, 600}},
        {{800, 400}, {14, 120, 800, 400}},
        {{600, 600}, {114, 20, 600, 600}},
        {{1, 100000}, {413, 20, 1, 600}},
        // The scaled side is cut, not rounded: 342.86 and 570.86.
        {{700, 1225}, {243, 20, 342, 600}},
        {{1400, 999}, {14, 35, 800, 570}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height());
        // Made anew for each case, since the dialog works on the caller's image through the
        // pointer and changes it. Declared before the dialog, it also outlives it.
        QImage picture = Filled(c.picture);
        CObjectAddImageDlg dialog;
        dialog.setCImage(&picture);
        ASSERT_TRUE(dialog.OnInitDialog());
        ASSERT_NE(dialog.GetCropWindow(), nullptr);
        EXPECT_EQ(dialog.GetCropWindow()->geometry(), c.crop);
        EXPECT_EQ(picture.size(), c.crop.size());  // scaled in place
        EXPECT_EQ(dialog.size(), QSize(838, 719));
        // The dialog and its buttons keep the same places whatever the picture's shape.
        EXPECT_EQ(dialog.GetOkButton()->geometry(), QRect(623, 653, 84, 24));
        EXPECT_EQ(dialog.GetCancelButton()->geometry(), QRect(722, 653, 84, 24));
    }
}

TEST(ObjectAddImageDlg, NothingToFitFailsTheStart) {
    QImage empty;
    CObjectAddImageDlg dialog;
    // A null image has no size to scale from. Run() must then report a cancel, just as it does
    // below with no image set at all.
    dialog.setCImage(&empty);
    EXPECT_FALSE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.Run(), IDCANCEL);
    CObjectAddImageDlg none;
    EXPECT_EQ(none.Run(), IDCANCEL);
}

TEST(ObjectAddImageDlg, TwoSavesInOneSecondKeepBothFiles) {
    kavel_test::TempDir dir;
    // The folder does not exist yet, so the first save has to make it.
    const QString folder = QString::fromStdString(dir / "ClipArt_Cache");
    const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6, 7));
    QStringList saved;
    for (int i = 0; i < 3; ++i) {
        QImage picture = Filled({400, 300});
        CObjectAddImageDlg dialog;
        dialog.setCImage(&picture);
        dialog.SetFolder(folder);
        // A fixed clock gives each save the same time stamp, 20260304050607, so the names can
        // differ only by the suffix added when a file is already there.
        dialog.SetClock([moment] { return moment; });
        // Called directly so that the crop can be saved without entering Run().
        ASSERT_TRUE(dialog.OnInitDialog());
        ASSERT_TRUE(dialog.SaveCrop());
        EXPECT_EQ(dialog.result(), IDOK);
        saved << QFileInfo(dialog.SavedPath()).fileName();
        EXPECT_FALSE(QImage(dialog.SavedPath()).isNull());
    }
    EXPECT_EQ(saved,
              (QStringList{"20260304050607.png", "20260304050607_1.png", "20260304050607_2.png"}));
    // Exactly three files: nothing was overwritten and no temporary file stayed behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
}

TEST(ObjectAddImageDlg, FailedSaveKeepsTheDialogOpenAndLeavesNoFile) {
    kavel_test::TempDir dir;
    // A file where the folder should be: the folder cannot be made.
    const QString blocked = QString::fromStdString(dir / "blocked");
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QImage picture = Filled({400, 300});
    CObjectAddImageDlg dialog;
    dialog.setCImage(&picture);
    // The path is taken by an ordinary file, so making the folder fails for any user, which
    // removing write permission would not ensure for root.
    dialog.SetFolder(blocked);
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_FALSE(dialog.SaveCrop());
    // The dialog must not end as accepted, and the empty path keeps a caller from using a file
    // that was never written.
    EXPECT_NE(dialog.result(), IDOK);
    EXPECT_TRUE(dialog.SavedPath().isEmpty());
}

}  // namespace
