// The clip-art and shape chooser on a scratch user folder: the items of each tab, the results
// of a choice on either tab, the delete box, the "+" button's file loop, and a user folder full
// of things that are not pictures.

#include "Object/ObjectClipartShapeSelectDlg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <string>

#include "LibraryContext/ProgramPaths.h"
#include "Object/AssetPaths.h"
#include "Object/ObjectThumbnailListCtrl.h"
#include "kavel_test/TempDir.h"

namespace {

using Dialog = CObjectClipartShapeSelectDlg;
using List = CObjectThumbnailListCtrl;

// Gives each test its own program folder and user folder. The program folder stays empty, so the
// built-in items are counted from their paths, whether or not the picture files exist.
class ClipartChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The paths are shared by the whole process, so they are kept here and put back in
        // TearDown(); otherwise later tests would look in a deleted temporary folder.
        saved_ = programPaths();
        ProgramPaths paths = saved_;
        paths.assetFolder = program_.path();
        setProgramPaths(paths);
        userFolder_ = QString::fromStdString(user_.path());
    }
    void TearDown() override { setProgramPaths(saved_); }

    // Saves a picture in the user folder and returns its path. The format follows from the name's
    // extension, and tests call this before Start() to have the picture listed.
    QString Picture(const QString& name, QColor colour, QSize size = {60, 40}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = userFolder_ + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // Replaces the file dialog and the message about unsupported files, which would wait for a
    // user. An empty path from the chooser stands for a cancelled choice; a test that needs other
    // answers sets its own chooser after this call.
    void Start(Dialog& dialog) {
        dialog.SetUserFolder(userFolder_);
        dialog.SetFileChooser([](QWidget*) { return QString(); });
        dialog.SetUnsupported([this](QWidget*) { ++unsupported_; });
        dialog.show();
        // Item views put their layout off until the event loop runs. Doing it now makes the item
        // rectangles valid for the clicks that follow.
        dialog.ClipArtList()->doItemsLayout();
        dialog.ShapeList()->doItemsLayout();
    }
    // Sends the press and its release straight to the viewport, which is where an item view
    // receives mouse events. Passing a double-click type replaces the press only.
    static void Press(List* list, QPoint at, QEvent::Type type = QEvent::MouseButtonPress) {
        QMouseEvent press(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &release);
    }
    static void Click(List* list, int item) { Press(list, list->PictureRect(item).center()); }
    // Counts from 0 while the file names count from 1: Clipart(0) is clipart_01.png.
    QString Clipart(int k) const { return GetClipartImagePath(k); }

    kavel_test::TempDir program_;
    kavel_test::TempDir user_;
    QString userFolder_;
    int unsupported_ = 0;

private:
    ProgramPaths saved_;
};

TEST_F(ClipartChooserTest, LayoutAndBuiltInItemsWithoutUserPictures) {
    Dialog dialog;
    Start(dialog);
    // Fixed pixel places: a change to the layout has to be matched here.
    EXPECT_EQ(dialog.size(), QSize(428, 395));
    EXPECT_EQ(dialog.OkButton()->geometry(), QRect(201, 334, 88, 23));
    EXPECT_EQ(dialog.CancelButton()->geometry(), QRect(306, 334, 88, 23));
    EXPECT_EQ(dialog.AddButton()->geometry(), QRect(383, 13, 26, 23));
    EXPECT_EQ(dialog.TabArea()->geometry(), QRect(16, 18, 394, 304));
    EXPECT_EQ(dialog.ClipArtList()->geometry(), QRect(10, 30, 374, 264));
    // With no user pictures the lists hold the built-in items alone, 96 pictures and 82 shapes.
    EXPECT_EQ(dialog.ClipArtList()->count(), 96);
    EXPECT_EQ(dialog.ShapeList()->count(), 82);
    ASSERT_EQ(dialog.ClipArtPaths().size(), 96);
    EXPECT_EQ(dialog.ClipArtPaths().front(), Clipart(0));
    EXPECT_TRUE(dialog.ClipArtPaths().front().endsWith("Asset/res/clipart/clipart_01.png"));
    EXPECT_EQ(dialog.ClipArtPaths().back(), Clipart(95));
    EXPECT_FALSE(dialog.ClipArtList()->IsCancelButtonVisible());
    EXPECT_EQ(dialog.ClipArtList()->GetItemFlags(), 3);
    EXPECT_EQ(dialog.ShapeList()->GetItemFlags(), 1);
    // A built-in picture never shows the box, even once selected.
    Click(dialog.ClipArtList(), 0);
    EXPECT_FALSE(dialog.ClipArtList()->IsCancelButtonVisible());
    dialog.OnOk();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.getSelectMainStr(), Clipart(0));
    // Built-in pictures have consecutive ids, and 9294 belongs to the first.
    EXPECT_EQ(dialog.getSelectMainID(), 9294);
    EXPECT_EQ(dialog.getCurrentTabNumber(), 0);
}

TEST_F(ClipartChooserTest, UserPicturesFirstAndDeleteBoxRebuilds) {
    // Names made of time stamps sort by age, so the blue picture is the newer one.
    const QString a = Picture("20260101000000.png", Qt::red);
    const QString b = Picture("20260101000001.png", Qt::blue);
    Dialog dialog;
    Start(dialog);
    ASSERT_EQ(dialog.UserPictureCount(), 2);
    ASSERT_EQ(dialog.ClipArtList()->count(), 98);
    EXPECT_EQ(dialog.ClipArtPaths()[0], b);  // listed last, shown first
    EXPECT_EQ(dialog.ClipArtPaths()[1], a);
    EXPECT_EQ(dialog.ClipArtPaths()[2], Clipart(0));
    // The colour shows that the thumbnail was read from the file that the path list names at the
    // same index, so the two lists run in step.
    EXPECT_EQ(QColor(dialog.ClipArtList()->ShownPicture(0).pixel(39, 39)), QColor(Qt::blue));
    // On right after the start, before any click, unlike in a list of built-in pictures alone.
    EXPECT_TRUE(dialog.ClipArtList()->IsCancelButtonVisible());

    List* list = dialog.ClipArtList();
    Click(list, 1);
    EXPECT_EQ(dialog.Selection(0), 1);
    EXPECT_TRUE(list->IsCancelButtonVisible());
    // The item is selected first and then its box is pressed. This deletes the file from the disk
    // and builds the list again.
    Press(list, list->DeleteBoxHotRect(1).center());
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo::exists(b));
    EXPECT_EQ(dialog.UserPictureCount(), 1);
    EXPECT_EQ(list->count(), 97);
    // The selection is dropped with the rebuild. Index 1 now belongs to clipart_01, so keeping it
    // would make OK return a picture that nobody chose.
    EXPECT_EQ(dialog.Selection(0), -1);
    EXPECT_EQ(list->CurrentSelection(), -1);
    // OK right after the delete has nothing to return.
    dialog.OnOk();
    EXPECT_NE(dialog.result(), IDOK);

    // A user picture chosen reports its path and id 0.
    Click(list, 0);
    dialog.OnOk();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.getSelectMainStr(), b);
    // Id 0 lies outside the built-in range, so a caller can tell that only the path identifies the
    // picture.
    EXPECT_EQ(dialog.getSelectMainID(), 0);
}

TEST_F(ClipartChooserTest, BuiltInIdCountsFromTheFirstBuiltInItem) {
    Picture("a.png", Qt::red);
    Dialog dialog;
    Start(dialog);
    Click(dialog.ClipArtList(), 3);  // user picture, then clipart_01..: clipart_03
    EXPECT_FALSE(dialog.ClipArtList()->IsCancelButtonVisible());
    dialog.OnOk();
    EXPECT_EQ(dialog.getSelectMainStr(), Clipart(2));
    // The user pictures in front are subtracted from the index: item 3 less 1 user picture is
    // built-in 2, with id 9296.
    EXPECT_EQ(dialog.getSelectMainID(), 9294 + 2);
}

TEST_F(ClipartChooserTest, ShapeDoubleClickReturnsAtOnce) {
    Dialog dialog;
    Start(dialog);
    // Index 1 is the shape tab. Adding a picture makes no sense there, so "+" goes away with the
    // clip-art list.
    dialog.TabBar()->setCurrentIndex(1);
    EXPECT_FALSE(dialog.AddButton()->isVisible());
    EXPECT_TRUE(dialog.ShapeList()->isVisible());
    EXPECT_FALSE(dialog.ClipArtList()->isVisible());
    List* shapes = dialog.ShapeList();
    // No OnOk() follows: the double click itself selects the shape and closes the dialog with
    // IDOK.
    Press(shapes, shapes->PictureRect(5).center(), QEvent::MouseButtonDblClick);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.getCurrentTabNumber(), 1);
    EXPECT_EQ(dialog.getSelectMainStr(), GetShapeFilePath(5));
    EXPECT_TRUE(
        dialog.getSelectMainStr().endsWith("preload/shape/panel_shape_icon_02_03_normal.html"));
    // Shapes have an id range of their own starting at 9472, with no user items to subtract, so
    // shape 5 is 9477.
    EXPECT_EQ(dialog.getSelectMainID(), 9472 + 5);
}

TEST_F(ClipartChooserTest, ArrowBeforeASelectionChoosesItemZero) {
    for (int tab = 0; tab < 2; ++tab) {
        SCOPED_TRACE(tab);
        // A new dialog for each tab, so that neither starts with a selection left by the other.
        Dialog dialog;
        Start(dialog);
        dialog.TabBar()->setCurrentIndex(tab);
        List* list = tab == 0 ? dialog.ClipArtList() : dialog.ShapeList();
        dialog.OnOk();
        EXPECT_NE(dialog.result(), IDOK);  // nothing chosen yet
        // With nothing selected the key must choose item 0 and not step on to item 1. Key events
        // go to the list itself, while mouse events go to its viewport.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(list, &down);
        dialog.OnOk();
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_EQ(dialog.getSelectMainStr(), tab == 0 ? Clipart(0) : GetShapeFilePath(0));
    }
}

TEST_F(ClipartChooserTest, EachTabKeepsItsSelection) {
    Dialog dialog;
    Start(dialog);
    Click(dialog.ClipArtList(), 7);
    dialog.TabBar()->setCurrentIndex(1);
    Click(dialog.ShapeList(), 2);
    dialog.TabBar()->setCurrentIndex(0);
    // Switching away and back must not clear or mix the two indices.
    EXPECT_EQ(dialog.Selection(0), 7);
    EXPECT_EQ(dialog.Selection(1), 2);
    dialog.OnOk();
    // Both tabs have a choice at this point, and OK takes the one of the tab being shown.
    EXPECT_EQ(dialog.getCurrentTabNumber(), 0);
    EXPECT_EQ(dialog.getSelectMainStr(), Clipart(7));
}

TEST_F(ClipartChooserTest, EmptySpaceClickLeavesNothingToChoose) {
    Dialog dialog;
    Start(dialog);
    List* list = dialog.ClipArtList();
    // Something is selected first, to show that the press on empty space takes the choice away
    // again.
    Click(list, 0);
    // The bottom right corner of the scrolled grid is spacing between pictures, no item.
    list->scrollToBottom();
    Press(list, QPoint(list->viewport()->width() - 2, list->viewport()->height() - 2));
    // A press beside the items gives 0xFFFF, whereas a rebuilt list gives -1. Code that checks for
    // a missing choice has to handle both, as OK does here.
    EXPECT_EQ(dialog.Selection(0), 0xFFFF);
    dialog.OnOk();
    EXPECT_NE(dialog.result(), IDOK);
}

TEST_F(ClipartChooserTest, AddLoopsUntilAReadablePictureAndListsTheCrop) {
    kavel_test::TempDir outside;
    // A folder with a picture's extension: the name alone would pass as a picture.
    const QString folder = QString::fromStdString(outside / "folder.png");
    ASSERT_TRUE(QDir().mkpath(folder));
    // A picture's extension on plain text, so only reading the content can refuse it.
    const QString text = QString::fromStdString(outside / "notes.png");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just some words\n");
    file.close();
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(Qt::green);
    // The capital extension must be accepted too.
    const QString photoPath = QString::fromStdString(outside / "photo.JPG");
    ASSERT_TRUE(photo.save(photoPath, "JPG"));

    Picture("20200101000000.png", Qt::red);
    Dialog dialog;
    // Handed out one at a time by the chooser below. Once they run out it returns an empty path,
    // which ends the loop as a cancel would.
    QStringList answers{folder, text, photoPath};
    int cropped = 0;
    Start(dialog);
    // Set after Start(), which installs a chooser of its own.
    dialog.SetFileChooser(
        [&answers](QWidget*) { return answers.isEmpty() ? QString() : answers.takeFirst(); });
    // Takes the place of the crop dialog. It receives the picture as loaded, at full size, and has
    // to write the file into the user folder itself; IDOK tells the chooser that there is
    // something new to list.
    dialog.SetCropRunner([&](QWidget*, QImage& picture) {
        ++cropped;
        EXPECT_EQ(picture.size(), QSize(300, 200));
        picture.save(userFolder_ + "/20990101000000.png");
        return IDOK;
    });
    dialog.OnAddImage();
    // One message each for the folder and the text file, after which the loop asked again; the
    // photo ended it.
    EXPECT_EQ(unsupported_, 2);
    EXPECT_EQ(cropped, 1);
    EXPECT_TRUE(answers.isEmpty());
    // The red picture and the new crop. The crop's name sorts last, so it is shown first, and 96 +
    // 2 gives the 98 items.
    ASSERT_EQ(dialog.UserPictureCount(), 2);
    EXPECT_EQ(dialog.ClipArtPaths()[0], userFolder_ + "/20990101000000.png");
    EXPECT_EQ(dialog.ClipArtList()->count(), 98);

    // A cancelled crop lists nothing new; a cancelled file choice ends the loop at once.
    answers = QStringList{photoPath};
    dialog.SetCropRunner([](QWidget*, QImage&) { return IDCANCEL; });
    dialog.OnAddImage();
    EXPECT_EQ(dialog.UserPictureCount(), 2);
}

TEST_F(ClipartChooserTest, TabKeyMovesRoundTheDialog) {
    Dialog dialog;
    Start(dialog);
    // Sends the key to the widget directly and reports whether it was taken. An ignored Tab would
    // mean that the dialog's own order of focus was not applied.
    auto tab = [](QWidget* from) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(from, &key);
        return key.isAccepted();
    };
    struct Case {
        QWidget* from;
        QWidget* to;
    };
    const Case cases[] = {
        {dialog.AddButton(), dialog.TabBar()},
        {dialog.TabBar(), dialog.ClipArtList()},
        {dialog.ClipArtList(), dialog.OkButton()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from->objectName().toStdString());
        dialog.activateWindow();
        c.from->setFocus();
        EXPECT_TRUE(tab(c.from));
        // The dialog's focusWidget() remembers the child that last took the focus, so the check
        // does not depend on the window being active on the screen.
        EXPECT_EQ(dialog.focusWidget(), c.to);
    }
    // From Cancel only while "+" is hidden (the shape tab); from the tab bar to the shown list.
    dialog.TabBar()->setCurrentIndex(1);
    // The shape tab is still shown, so the step from Cancel lands on the tab bar, and the next one
    // on the shape list instead of the clip-art list.
    dialog.CancelButton()->setFocus();
    tab(dialog.CancelButton());
    EXPECT_EQ(dialog.focusWidget(), dialog.TabBar());
    tab(dialog.TabBar());
    EXPECT_EQ(dialog.focusWidget(), dialog.ShapeList());
}

TEST_F(ClipartChooserTest, HostileUserFolder) {
    kavel_test::TempDir outside;
    // A file outside the user folder that must survive whatever is done in the dialog.
    const QString victim = QString::fromStdString(outside / "victim.png");
    QImage v(4, 4, QImage::Format_RGB32);
    v.fill(Qt::black);
    ASSERT_TRUE(v.save(victim));
    // 0-byte file, a header claiming 30,000 x 30,000, a FIFO, a folder named x.png, a link
    // to a folder outside and a link to a file outside.
    QFile(userFolder_ + "/empty.png").open(QIODevice::WriteOnly);
    {
        QFile big(userFolder_ + "/big.png");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        const unsigned char header[] = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1a, '\n', 0,    0, 0,
                                        13,   'I',  'H', 'D', 'R',  0,    0,    0x75, 0x30, 0, 0,
                                        0x75, 0x30, 8,   6,   0,    0,    0,    0,    0,    0, 0};
        big.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    // Opening a FIFO for reading blocks until something writes to it, so the listing has to leave
    // it out or reading its thumbnail would hang the dialog.
    ASSERT_EQ(::mkfifo((user_ / "pipe.png").c_str(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(userFolder_ + "/x.png"));
    // Following this link would list, and offer for deletion, files that do not belong to the user
    // folder.
    ASSERT_EQ(::symlink("/etc", (user_ / "etc").c_str()), 0);
    ASSERT_EQ(::symlink(victim.toStdString().c_str(), (user_ / "zz_link.png").c_str()), 0);

    QStringList files;
    ASSERT_TRUE(Dialog::ListUserClipArt(userFolder_, files));
    // The two regular files are listed by name, even though neither holds a readable picture; the
    // FIFO, the folder and both links are left out.
    EXPECT_EQ(files, (QStringList{userFolder_ + "/big.png", userFolder_ + "/empty.png"}));
    // A file that gives no pixels gets a white thumbnail instead of a null image.
    EXPECT_EQ(QColor(Dialog::ReadThumbnail(userFolder_ + "/big.png").pixel(5, 5)),
              QColor(Qt::white));

    Dialog dialog;
    Start(dialog);
    ASSERT_EQ(dialog.UserPictureCount(), 2);
    // Deleting every listed item, one by one, never reaches outside.
    List* list = dialog.ClipArtList();
    // Runs twice, once for each listed file. Each delete clears the selection, so item 0 is
    // clicked again before its box is pressed.
    while (dialog.UserPictureCount() > 0) {
        Click(list, 0);
        Press(list, list->DeleteBoxHotRect(0).center());
    }
    EXPECT_TRUE(QFileInfo::exists(victim));
    // The link itself stays as well, since it was never an item that could be deleted.
    EXPECT_TRUE(QFileInfo(userFolder_ + "/zz_link.png").isSymLink());
    EXPECT_TRUE(QFileInfo(userFolder_ + "/x.png").isDir());
    // The link rule holds for the starting folder too: a link given as the user folder is refused,
    // as is a folder that does not exist.
    EXPECT_FALSE(Dialog::ListUserClipArt(userFolder_ + "/etc", files));
    EXPECT_FALSE(Dialog::ListUserClipArt(QString::fromStdString(user_ / "missing"), files));
}

TEST_F(ClipartChooserTest, ListingIsBoundedInFilesAndDepth) {
    for (int i = 0; i < 5000; ++i) {
        // The number is padded to five digits so that the order of names is also the order of
        // numbers.
        QFile f(userFolder_ + QStringLiteral("/f%1.png").arg(i, 5, 10, QLatin1Char('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList files;
    ASSERT_TRUE(Dialog::ListUserClipArt(userFolder_, files));
    // Files beyond the limit are dropped without an error, and the list still begins with the
    // first name.
    EXPECT_EQ(files.size(), Dialog::kMaxUserFiles);
    EXPECT_EQ(files.front(), userFolder_ + "/f00000.png");

    kavel_test::TempDir deep;
    QString path = QString::fromStdString(deep.path());
    // Puts one picture in each of 12 nested folders, p0.png at the top and p11.png at the bottom,
    // so the number of files found equals the number of levels searched.
    for (int level = 0; level < 12; ++level) {
        QFile f(path + QStringLiteral("/p%1.png").arg(level));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        path += QStringLiteral("/d");
        ASSERT_TRUE(QDir().mkpath(path));
    }
    ASSERT_TRUE(Dialog::ListUserClipArt(QString::fromStdString(deep.path()), files));
    // The list still held the files of the first search. An exact count here also shows that the
    // call replaces the old content and does not add to it.
    EXPECT_EQ(files.size(), Dialog::kMaxUserDepth);
}

}  // namespace
