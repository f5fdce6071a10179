/*
 * Drives the edit-cover dialog the way a user would and checks what is left behind. The tests put
 * real notes into the library, wrap the dialog in a Dialog, act on its lists, path box and
 * buttons, then read the library row, the note's bytes, the refreshes recorded by frame_ and the
 * files in the work folder. Default covers and a row's CoverType have to be set before the Dialog
 * is built, because its cover lists are filled and preselected during construction. The expected
 * types follow one numbering: catalogue cover 0 is stored as 4, covers 1 to 9 as the index plus 9,
 * and the user's own picture as 2.
 */
#include "FileManager/EditCover.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>

#include "Common/CutImageDlg.h"
#include "EditCoverTestSupport.h"
#include "FileManager/EditCoverListCtrl.h"
#include "FileManager/EditCoverPresetsListCtrl.h"
#include "FileManager/EditCoverThumbListCtrl.h"
#include "LibraryCoreQt.h"
#include "kavel_test/Files.h"

namespace {

using edit_cover_test::EditCoverTest;

// A photo of the size: left half red, right half blue.
QString WritePhoto(const QString& path, int width, int height, const char* format = "JPG") {
    QImage photo(width, height, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    // The painter is a temporary, so it has finished with the image by the end of this statement
    // and before the save below.
    QPainter(&photo).fillRect(QRect(0, 0, width / 2, height), Qt::red);
    EXPECT_TRUE(photo.save(path, format)) << path.toStdString();
    return path;
}

// The CRC-32 that ends each PNG chunk, computed bit by bit and returned as four bytes, highest
// first. It covers the chunk's type and data but not its length, so callers pass the text starting
// at the type.
std::string Crc(const std::string& s) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : s) {
        crc ^= c;
        // 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is mixed in just for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    const uint32_t v = ~crc;
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// PNG stores its integers highest byte first whatever the machine's own order: 13 becomes 00 00 00
// 0D.
std::string BigEndian(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// A PNG whose header claims the size and whose data is missing.
std::string PngHeaderOnly(uint32_t width, uint32_t height) {
    // The explicit length 5 keeps the three zero bytes, at which a plain literal would end. With
    // the two sizes of 4 bytes each they make the 13 data bytes announced as the chunk's length
    // below.
    const std::string ihdr =
        "IHDR" + BigEndian(width) + BigEndian(height) + std::string("\x08\x06\0\0\0", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    png += BigEndian(13) + ihdr + Crc(ihdr);
    png += BigEndian(0) + std::string("IEND") + Crc("IEND");
    return png;
}

struct Dialog {
    explicit Dialog(const QString& note, const QString& password = QString()) : d(note) {
        d.SetPassword(password);
        d.SetFailureNotice([this](const QString& m) { notices << m; });
        d.SetFileChooser([this](QWidget*, const QString& folder) {
            chooserFolders << folder;
            return chooserAnswer;
        });
        // Comes last, so that the password and both callbacks are in place while the dialog sets
        // itself up.
        d.OnInitDialog();
    }
    EditCover d;
    QStringList notices;
    QStringList chooserFolders;
    QString chooserAnswer;
};

// Three pages give a list that starts further left and is wider than for one or two pages, and
// landscape pages lower the grid's cells from 111 to 83. The name label starts at the list's left
// edge, so it moves along.
TEST_F(EditCoverTest, TheLayoutAndThePageListFollowTheNote) {
    const struct {
        int pages;
        bool landscape;
        QRect list;
        QSize spacing;
    } cases[] = {
        {1, false, {210, 51, 117, 266}, {111, 111}},
        {2, false, {210, 51, 117, 266}, {111, 111}},
        {3, false, {195, 51, 133, 266}, {111, 111}},
        {3, true, {195, 51, 133, 266}, {111, 83}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The cases share one library and AddNote expects a new row to be inserted, so each note
        // gets a name of its own: n0.kvx, n1.kvx and so on.
        const QString note = AddNote("n" + std::to_string(n++) + ".kvx", c.pages, c.landscape);
        Dialog dlg(note);
        EXPECT_EQ(dlg.d.size(), QSize(652, 391 + CaptionHeight));
        EXPECT_EQ(dlg.d.GetPageList()->geometry(), c.list) << c.pages;
        EXPECT_EQ(dlg.d.GetPageList()->gridSize(), c.spacing) << c.pages;
        EXPECT_EQ(dlg.d.GetNoteNameLabel()->geometry(), QRect(c.list.x(), 25, 413, 25));
        EXPECT_EQ(dlg.d.GetNoteNameLabel()->text(), QFileInfo(note).completeBaseName());
        EXPECT_EQ(dlg.d.GetSource(), EditCover::kExistingFiles);
        EXPECT_FALSE(dlg.d.GetOkButton()->isEnabled());
        EXPECT_TRUE(dlg.d.GetRadio(EditCover::kExistingFiles)->isChecked());
        // Nothing starts the page list before its view is shown.
        EXPECT_FALSE(dlg.d.GetPageList()->IsFilled());
    }
}

// The frame is 388 x 225 at (240, 91), and the smaller of the two scales decides. For 800 x 600
// the scales are 0.485 and 0.375, which gives 300 x 225 with x at 240 + (388 - 300) / 2 = 284.
// Fractions are dropped, so 600 x 800 becomes 168 wide, not 168.75. A side that would shrink to
// nothing stays 1 pixel, and a picture with a zero side gives the default QRect.
TEST_F(EditCoverTest, APictureIsFittedIntoItsFrameAndCentred) {
    const struct {
        QSize picture;
        QRect fitted;
    } cases[] = {
        {{800, 600}, {284, 91, 300, 225}},
        {{600, 800}, {350, 91, 168, 225}},
        {{388, 225}, {240, 91, 388, 225}},
        {{4000, 10}, {240, 203, 388, 1}},
        {{10, 4000}, {434, 91, 1, 225}},
        {{0, 600}, {}},
        {{600, 0}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditCover::FitRect(c.picture, EditCover::kImageFrame), c.fitted)
            << c.picture.width() << " x " << c.picture.height();
}

// The selection comes from the library row: the note itself is made without a cover and just its
// CoverType is changed. Type 12 is cover 3 (12 - 9) and type 4 is cover 0, while 7, 2 and 0 belong
// to no catalogue cover and select nothing.
TEST_F(EditCoverTest, AllCoversListsTenAndSelectsTheNotesCover) {
    const struct {
        int coverType;
        int selected;
    } cases[] = {{12, 3}, {7, -1}, {4, 0}, {18, 9}, {10, 1}, {2, -1}, {0, -1}};
    int n = 0;
    for (const auto& c : cases) {
        const QString note = AddNote("c" + std::to_string(n++) + ".kvx", 1);
        Sql("UPDATE Files SET CoverType = " + std::to_string(c.coverType) + " WHERE path = '" +
            note.toStdString() + "'");
        Dialog dlg(note);
        CEditCoverListCtrl* list = dlg.d.GetAllCoversList();
        ASSERT_EQ(list->count(), 10);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(list->ItemCoverIndex(i), i);
        EXPECT_EQ(list->m_nSelectedIndex, c.selected) << c.coverType;
        // Reduces the widget's own state to one number, the current row if it is also selected and
        // otherwise -1, so that the highlight the user sees is held to the same value as
        // m_nSelectedIndex.
        EXPECT_EQ(list->currentRow() >= 0 && list->item(list->currentRow())->isSelected()
                      ? list->currentRow()
                      : -1,
                  c.selected);
        EXPECT_EQ(list->geometry(), QRect(207, 0, 440, 340));
        EXPECT_EQ(list->itemImage(0).size(), QSize(99, 143));
    }
}

// The setting is a list of cover indices, each ended by a backslash. An index outside the
// catalogue is skipped, so 3, 99, 7 leaves 3 and 7, and an empty setting gives cover 1 alone. The
// selected value is a position in this short list, not a cover index: type 14 is cover 5, which
// stands at position 1 of 0, 5.
TEST_F(EditCoverTest, PresetsFollowTheDefaultCoverList) {
    const struct {
        QString defaults;
        int coverType;
        std::vector<int> indices;
        int selected;
    } cases[] = {
        {QStringLiteral("0\\5\\"), 14, {0, 5}, 1},
        {QStringLiteral("0\\5\\"), 12, {0, 5}, -1},
        {QStringLiteral("0\\5\\"), 4, {0, 5}, 0},
        {QString(), 10, {1}, 0},
        {QString(), 12, {1}, -1},
        {QStringLiteral("3\\99\\7\\"), 16, {3, 7}, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SetDefaultCovers(c.defaults);
        const QString note = AddNote("p" + std::to_string(n++) + ".kvx", 1);
        Sql("UPDATE Files SET CoverType = " + std::to_string(c.coverType) + " WHERE path = '" +
            note.toStdString() + "'");
        Dialog dlg(note);
        CEditCoverPresetsListCtrl* list = dlg.d.GetPresetsList();
        // Has to stop the test on a mismatch, since the loop below uses the list's count to index
        // the expected values.
        ASSERT_EQ(list->count(), static_cast<int>(c.indices.size()));
        for (int i = 0; i < list->count(); ++i)
            EXPECT_EQ(list->ItemCoverIndex(i), c.indices[static_cast<size_t>(i)]);
        EXPECT_EQ(list->m_nSelectedIndex, c.selected) << c.defaults.toStdString();
    }
}

// With cover 0 first in the setting, item 0 is the transparent cover and item 1 an ordinary
// catalogue cover to compare it with.
TEST_F(EditCoverTest, TheTransparentItemShowsTheFirstPageAndLeavesNoFile) {
    SetDefaultCovers(QStringLiteral("0\\5\\"));
    const QString note = AddNote("t.kvx", 1);
    const QStringList before = FilesBelow(ThumbnailCache());
    Dialog dlg(note);
    const QImage transparent = dlg.d.GetPresetsList()->itemImage(0);
    const QImage preset = dlg.d.GetPresetsList()->itemImage(1);
    ASSERT_EQ(transparent.size(), QSize(99, 143));
    // The page (white, with its text) shows where a catalogue cover has its picture, and the
    // label box sits over it.
    EXPECT_NE(transparent.pixel(50, 50), preset.pixel(50, 50));
    // Counts dark pixels in a 72 x 20 strip inside the label box. The title's exact shape depends
    // on the fonts at hand, so a small minimum is asked for instead of a fixed picture.
    int dark = 0;
    for (int y = 100; y < 120; ++y)
        for (int x = 16; x < 88; ++x) dark += qRed(transparent.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 10) << "the label's title";
    EXPECT_EQ(FilesBelow(dlg.d.GetWorkFolder()), QStringList());
    QStringList after = FilesBelow(ThumbnailCache());
    // The note's page-0 thumbnail is the library's own; nothing of the dialog stays.
    for (const QString& f : after) EXPECT_FALSE(f.contains(QLatin1String("transparentCover")));
}

// Pressing OK on the cover the note already has must leave the rows and the note's bytes as they
// were and ask for no refresh. Type 12 preselects item 3, so OK is enabled without a click.
TEST_F(EditCoverTest, TheNotesCurrentCoverAgainWritesNothing) {
    const QString note = AddNote("same.kvx", 1);
    Sql("UPDATE Files SET CoverType = 12 WHERE path = '" + note.toStdString() + "'");
    // Read after the UPDATE above, so that the comparison sees just what the dialog does.
    const auto rows = Sql("SELECT * FROM Files");
    const std::string bytes = kavel_test::ReadFile(note.toStdString());
    Dialog dlg(note);
    dlg.d.OnClickselectView(EditCover::kAllCovers);
    EXPECT_TRUE(dlg.d.GetOkButton()->isEnabled());
    EXPECT_EQ(dlg.d.GetAllCoversList()->m_nSelectedIndex, 3);
    dlg.d.OnBnClickedOk();
    EXPECT_EQ(Sql("SELECT * FROM Files"), rows);
    EXPECT_EQ(kavel_test::ReadFile(note.toStdString()), bytes);
    EXPECT_TRUE(frame_.noteList.refreshes.empty());
    EXPECT_TRUE(dlg.notices.isEmpty());
}

// Follows a click on a cover through to the stored type. Item 5 of all covers gives 14. In the
// presets 0, 6 item 1 is cover 6 and gives 15, and item 0 gives 4. The third case picks the cover
// the note already has, so neither a new type nor a refresh is expected.
TEST_F(EditCoverTest, ACatalogueOrTransparentCoverBecomesTheNotesCover) {
    const struct {
        int startType;
        int source;
        int item;
        int expectedType;  // 0: unchanged
    } cases[] = {
        {12, EditCover::kAllCovers, 5, 14}, {12, EditCover::kAllCovers, 0, 4},
        {4, EditCover::kAllCovers, 0, 0},   {12, EditCover::kPresets, 1, 15},
        {15, EditCover::kPresets, 0, 4},
    };
    SetDefaultCovers(QStringLiteral("0\\6\\"));
    int n = 0;
    for (const auto& c : cases) {
        const QString note = AddNote("k" + std::to_string(n++) + ".kvx", 1);
        Sql("UPDATE Files SET CoverType = " + std::to_string(c.startType) + " WHERE path = '" +
            note.toStdString() + "'");
        // frame_ lives for the whole test, so refreshes from the previous case have to be dropped
        // before this one is counted.
        frame_.noteList.refreshes.clear();
        Dialog dlg(note);
        // The two list types convert to each other in neither direction, so one branch is cast to
        // their common base to give the expression a type.
        CEditCoverListBase* list = c.source == EditCover::kAllCovers
                                       ? static_cast<CEditCoverListBase*>(dlg.d.GetAllCoversList())
                                       : dlg.d.GetPresetsList();
        dlg.d.OnClickselectView(c.source);
        list->show();
        const QRect cell = list->visualItemRect(list->item(c.item));
        // An item view takes its mouse events through the viewport, and visualItemRect answers in
        // the viewport's coordinates, so the two go together.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(list->m_nSelectedIndex, c.item);
        EXPECT_TRUE(dlg.d.GetOkButton()->isEnabled());
        dlg.d.OnBnClickedOk();
        EXPECT_TRUE(dlg.notices.isEmpty());
        EXPECT_EQ(CoverTypeOf(note), c.expectedType ? c.expectedType : c.startType);
        EXPECT_EQ(frame_.noteList.refreshes,
                  c.expectedType ? std::vector<intptr_t>{1} : std::vector<intptr_t>{});
        EXPECT_EQ(FilesBelow(dlg.d.GetWorkFolder()), QStringList());
        EXPECT_FALSE(WatcherIgnoreList().Contains(note));
    }
}

// The photo is shown at 300 x 225, so the crop widget's coordinates are also pixels of the scaled
// picture and the red half ends at x = 150.
TEST_F(EditCoverTest, APhotoIsCutAndStoredAsTheUsersCover) {
    const QString note = AddNote("photo.kvx", 1);
    const QString photo = WritePhoto(Q(dir() / "holiday.jpg"), 800, 600);
    Dialog dlg(note);
    ASSERT_TRUE(dlg.d.LoadImageFile(photo));
    EXPECT_EQ(dlg.d.GetImageCrop()->geometry(), QRect(284, 91, 300, 225));
    EXPECT_EQ(dlg.d.GetImageCrop()->GetImage().size(), QSize(300, 225));
    EXPECT_EQ(dlg.d.GetPathEdit()->text(), photo);
    EXPECT_TRUE(dlg.d.GetOkButton()->isEnabled());
    // The left half of the picture only.
    CCutImageDlg* crop = dlg.d.GetImageCrop();
    crop->show();
    // Starts on the bottom right pixel, the corner of the full cut, and drags it left to the
    // colour boundary while the height stays the same.
    QTest::mousePress(crop, Qt::LeftButton, {}, QPoint(299, 224));
    QTest::mouseMove(crop, QPoint(150, 224));
    QTest::mouseRelease(crop, Qt::LeftButton, {}, QPoint(150, 224));
    const CCutRect cut = crop->GetCutRect();
    // Shows that the drag took hold. Had it missed the corner, the cut would still reach the full
    // width and the checks below would test the wrong picture.
    ASSERT_LT(cut.right, 200);
    dlg.d.OnBnClickedOk();
    EXPECT_TRUE(dlg.notices.isEmpty());
    EXPECT_EQ(CoverTypeOf(note), 2);
    EXPECT_EQ(frame_.noteList.refreshes, std::vector<intptr_t>{1});
    QString stored;
    ASSERT_EQ(FileInfo::getCoverImage(stored, note), 2);
    const QImage cover(stored);
    ASSERT_FALSE(cover.isNull()) << stored.toStdString();
    EXPECT_EQ(cover.size(), QSize(cut.right - cut.left, cut.bottom - cut.top));
    // About x = 75 in a cover cut at 150, well inside the red. Without the cut the middle would be
    // x = 150, where the blue begins, so the colour tells the two apart. The limits leave room for
    // JPEG loss.
    const QColor middle = cover.pixelColor(cover.width() / 2, cover.height() / 2);
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.blue(), 60);
    EXPECT_EQ(FilesBelow(dlg.d.GetWorkFolder()), QStringList());
    EXPECT_FALSE(WatcherIgnoreList().Contains(note));
}

// A good picture is loaded first so that there is something to lose: after each failure the path,
// the picture and its place must still be those of good.png, which at 600 x 800 sits at (350, 91)
// and is 168 x 225.
TEST_F(EditCoverTest, PicturesThatDoNotLoadChangeNothing) {
    const QString note = AddNote("bad.kvx", 1);
    const std::string folder = dir() / "bad";
    std::filesystem::create_directories(folder);
    const QString good = WritePhoto(Q(folder + "/good.png"), 600, 800, "PNG");
    QByteArray full;
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        full = f.readAll();
    }
    kavel_test::WriteFile(folder + "/empty.jpg", "");
    // 60 bytes hold the 8-byte signature and the whole 25-byte header chunk, so the size can be
    // read but the picture data cannot.
    kavel_test::WriteFile(folder + "/truncated.png", full.left(60).toStdString());
    // 900 million pixels, about 3.6 GB at four bytes each, claimed by a file of a few dozen bytes.
    kavel_test::WriteFile(folder + "/huge.png", PngHeaderOnly(30000, 30000));
    kavel_test::WriteFile(folder + "/zero.png", PngHeaderOnly(0, 600));
    kavel_test::WriteFile(folder + "/text.jpg", "this is not a picture\n");
    std::filesystem::create_directories(folder + "/folder.jpg");
    // Opening a FIFO for reading normally blocks until someone writes to it, so a loader that
    // simply opened this path would hang the test.
    ASSERT_EQ(::mkfifo((folder + "/fifo.jpg").c_str(), 0600), 0);

    Dialog dlg(note);
    ASSERT_TRUE(dlg.d.LoadImageFile(good));
    const QImage before = dlg.d.GetImageCrop()->GetImage();
    for (const char* name : {"empty.jpg", "truncated.png", "huge.png", "zero.png", "text.jpg",
                             "folder.jpg", "fifo.jpg", "missing.jpg"}) {
        EXPECT_FALSE(dlg.d.LoadImageFile(Q(folder + "/" + name))) << name;
        EXPECT_EQ(dlg.d.GetChosenImagePath(), good) << name;
        EXPECT_EQ(dlg.d.GetImageCrop()->GetImage(), before) << name;
        EXPECT_EQ(dlg.d.GetImageCrop()->geometry(), QRect(350, 91, 168, 225)) << name;
    }
    // Browse with a chosen file that does not load shows the old path again.
    dlg.chooserAnswer = Q(folder + "/huge.png");
    // With the path box empty, Browse goes to the chooser, which answers with the huge file. The
    // box must then show good.png again, neither blank nor the refused path.
    dlg.d.GetPathEdit()->setText(QString());
    dlg.d.OnBnClickedBrowser();
    EXPECT_EQ(dlg.d.GetPathEdit()->text(), good);
}

// The chooser is given no answer in the table's cases, so a picture can come from the typed text
// alone, and chooserFolders shows whether and where the chooser opened.
TEST_F(EditCoverTest, BrowseTakesATypedPictureOrOpensTheChooserInATypedFolder) {
    const QString note = AddNote("browse.kvx", 1);
    const std::string folder = dir() / "Pics";
    std::filesystem::create_directories(folder + "/Sub");
    const QString photo = WritePhoto(Q(folder + "/Sea.jpg"), 800, 600);
    const std::string locked = dir() / "closed";
    std::filesystem::create_directories(locked);
    ::chmod(locked.c_str(), 0);
    // With nothing typed the chooser starts in the user's pictures folder, or at home when
    // there is none (never in the working folder).
    const QString picturesFolder =
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString pictures = QFileInfo(picturesFolder).isDir() ? picturesFolder : QDir::homePath();
    ASSERT_NE(pictures, QDir::currentPath());
    // Patterns without a folder are read from the working folder: an empty one two levels
    // below a folder that holds only "a".
    std::filesystem::create_directories(dir() / "w/a/b");
    const QString workingBefore = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Q(dir() / "w/a/b")));

    const struct {
        QString typed;
        bool key;  // Enter in the edit box, else the Browse button
        QStringList chooserFolders;
        QString chosen;
    } cases[] = {
        {photo, true, {}, photo},
        {Q(folder), true, {Q(folder)}, QString()},
        {Q(folder + "/S*"), false, {}, photo},
        {Q(folder + "/Su*"), false, {Q(folder + "/Sub")}, QString()},
        {Q(folder + "/*.jpg"), false, {}, photo},
        {Q(folder + "/sea.JPG"), false, {pictures}, QString()},  // letter case counts
        {QStringLiteral("*"), false, {pictures}, QString()},
        {QStringLiteral("../../*"), false, {Q(dir() / "w/a")}, QString()},
        {QString(5000, QLatin1Char('x')), false, {pictures}, QString()},
        {Q(locked + "/*"), false, {pictures}, QString()},
    };
    for (const auto& c : cases) {
        Dialog dlg(note);
        dlg.d.show();
        dlg.d.GetPathEdit()->setText(c.typed);
        if (c.key) {
            dlg.d.GetPathEdit()->setFocus();
            QTest::keyClick(dlg.d.GetPathEdit(), Qt::Key_Return);
        } else {
            dlg.d.OnBnClickedBrowser();
        }
        dlg.d.hide();
        EXPECT_EQ(dlg.chooserFolders, c.chooserFolders) << c.typed.left(60).toStdString();
        EXPECT_EQ(dlg.d.GetChosenImagePath(), c.chosen) << c.typed.left(60).toStdString();
        // Typed text that led to no picture does not stay in the box: it shows the chosen path or
        // nothing, and OK is enabled to match.
        EXPECT_EQ(dlg.d.GetPathEdit()->text(), c.chosen);
        EXPECT_EQ(dlg.d.GetOkButton()->isEnabled(), !c.chosen.isEmpty());
    }
    ::chmod(locked.c_str(), 0700);
    // The working folder belongs to the whole process, so later tests would otherwise start inside
    // this test's own folder.
    QDir::setCurrent(workingBefore);

    // The chooser's file is loaded.
    Dialog dlg(note);
    dlg.chooserAnswer = photo;
    dlg.d.OnBnClickedBrowser();
    EXPECT_EQ(dlg.d.GetChosenImagePath(), photo);
    EXPECT_TRUE(dlg.d.IsImageChosen());
}

// Each source keeps its own choice, and OK reflects the source now in view. Type 2 is no catalogue
// cover, so both cover lists start without a selection.
TEST_F(EditCoverTest, OkFollowsEachSourcesChoice) {
    const QString note = AddNote("ok.kvx", 1);
    Sql("UPDATE Files SET CoverType = 2 WHERE path = '" + note.toStdString() + "'");
    Dialog dlg(note);
    QPushButton* ok = dlg.d.GetOkButton();
    EXPECT_FALSE(ok->isEnabled());
    dlg.d.OnClickselectView(EditCover::kAllCovers);
    EXPECT_FALSE(ok->isEnabled());
    CEditCoverListCtrl* all = dlg.d.GetAllCoversList();
    all->show();
    QTest::mouseClick(all->viewport(), Qt::LeftButton, {},
                      all->visualItemRect(all->item(2)).center());
    EXPECT_TRUE(ok->isEnabled());
    dlg.d.OnClickselectView(EditCover::kPresets);
    EXPECT_FALSE(ok->isEnabled());
    dlg.d.OnClickselectView(EditCover::kExistingFiles);
    EXPECT_FALSE(ok->isEnabled());
    ASSERT_TRUE(dlg.d.LoadImageFile(WritePhoto(Q(dir() / "p.jpg"), 40, 30)));
    EXPECT_TRUE(ok->isEnabled());
    // The presets still have nothing chosen, so OK goes off, and it comes back for the two other
    // sources without a new click because their choices were kept.
    dlg.d.OnClickselectView(EditCover::kPresets);
    EXPECT_FALSE(ok->isEnabled());
    dlg.d.OnClickselectView(EditCover::kAllCovers);
    EXPECT_TRUE(ok->isEnabled());
    dlg.d.OnClickselectView(EditCover::kExistingFiles);
    EXPECT_TRUE(ok->isEnabled());
}

// Saving must fail as a whole: one message, no refresh, an empty ignore list and nothing left in
// the work folder.
TEST_F(EditCoverTest, ACoverThatCannotBeStoredIsToldAndNothingIsRefreshed) {
    const QString note = AddNote("gone.kvx", 1);
    Dialog dlg(note);
    ASSERT_TRUE(dlg.d.LoadImageFile(WritePhoto(Q(dir() / "p.jpg"), 80, 60)));
    // The note goes while the dialog is open.
    ASSERT_TRUE(QFile::remove(note));
    dlg.d.OnBnClickedOk();
    EXPECT_EQ(dlg.notices, QStringList{QStringLiteral("The cover could not be changed.")});
    EXPECT_TRUE(frame_.noteList.refreshes.empty());
    EXPECT_FALSE(WatcherIgnoreList().Contains(note));
    EXPECT_EQ(WatcherIgnoreList().Text(), QString());
    EXPECT_EQ(FilesBelow(dlg.d.GetWorkFolder()), QStringList());
}

// In view type 10 the result is announced through the search interface and the note list gets no
// refresh, whereas the frame's usual type 6 does the reverse.
TEST_F(EditCoverTest, TheSearchResultsRedrawTheirRowThroughTheirInterface) {
    struct Recording : IEditCoverSearchRefresh {
        int redraws = 0;
        void RedrawSelectedThumbnail(QWidget*) override { ++redraws; }
    } recording;
    SetEditCoverSearchRefresh(&recording);
    frame_.viewType = 10;
    const QString note = AddNote("found.kvx", 1);
    Dialog dlg(note);
    dlg.d.OnClickselectView(EditCover::kAllCovers);
    // Set directly instead of by a click, as OK reads this index. Cover 4 is stored as 4 + 9 = 13.
    dlg.d.GetAllCoversList()->m_nSelectedIndex = 4;
    dlg.d.OnBnClickedOk();
    // recording is a local object, so the registered pointer has to be cleared before the test
    // returns.
    SetEditCoverSearchRefresh(nullptr);
    EXPECT_EQ(CoverTypeOf(note), 13);
    EXPECT_EQ(recording.redraws, 1);
    EXPECT_TRUE(frame_.noteList.refreshes.empty());
}

// The inner block ends the dialog's life while the path is kept outside it, so the folder can be
// looked for afterwards. Mode 0700 leaves it to its owner alone.
TEST_F(EditCoverTest, TheWorkFolderIsPrivateAndGoesWithTheDialog) {
    const QString note = AddNote("w.kvx", 1);
    QString work;
    {
        Dialog dlg(note);
        work = dlg.d.GetWorkFolder();
        ASSERT_FALSE(work.isEmpty());
        EXPECT_TRUE(work.startsWith(Q(thumbs() + "/SetCover/")));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(work).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    EXPECT_FALSE(QFileInfo::exists(work));
}

}  // namespace

namespace {

// A picture is loaded first, so there is a choice that could be saved. Escape then ends the dialog
// as rejected, with the rows, the note list and the work folder untouched.
TEST_F(EditCoverTest, CancelWritesNothing) {
    const QString note = AddNote("cancel.kvx", 1);
    const auto rows = Sql("SELECT * FROM Files");
    Dialog dlg(note);
    ASSERT_TRUE(dlg.d.LoadImageFile(WritePhoto(Q(dir() / "p.jpg"), 80, 60)));
    dlg.d.show();
    QTest::keyClick(&dlg.d, Qt::Key_Escape);
    EXPECT_EQ(dlg.d.result(), QDialog::Rejected);
    EXPECT_EQ(Sql("SELECT * FROM Files"), rows);
    EXPECT_TRUE(frame_.noteList.refreshes.empty());
    EXPECT_EQ(FilesBelow(dlg.d.GetWorkFolder()), QStringList());
}

}  // namespace
