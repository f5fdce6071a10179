/*
 * Opens the crop dialog on single-coloured pictures and checks how they are fitted, what is saved
 * and how the dialog closes. Open keeps the picture in the fixture and shows a new dialog on it; a
 * test then clicks a button, double-clicks the crop window or sends keys. A save writes one PNG of
 * the page's size into the given folder and closes the dialog with IDOK, while a failed save
 * leaves both the dialog and the earlier file in place. Because a picture has one colour, a single
 * pixel of the saved file tells which picture it came from.
 */
#include "Note/PageOptionBackgroundAddImage.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <memory>

#include "Common/CutImageDlg.h"
#include "Common/ImageFit.h"
#include "kavel_test/TempDir.h"

namespace {

QImage Filled(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A file that cannot be opened gives an empty array, the same as an empty file. A test that
// compares bytes before and after must therefore first check that there were some.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes into regular files fail beyond a few bytes while it lives.
class FileSizeLimit {
public:
    // The limit holds for the whole process, so an object of this class should live just around
    // the call under test. A write beyond it raises SIGXFSZ, which ends the process by default;
    // once the signal is ignored, the write fails with an error instead. It is therefore ignored
    // before the limit goes down.
    FileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_old;
        // Lowers the soft limit alone. The hard limit stays, so the destructor may raise the soft
        // one again without special rights.
        small.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    // Undone in reverse: the limit goes up first, so at no moment is the limit low while the
    // signal can end the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

class AddImageTest : public testing::Test {
protected:
    // The dialog gets the address of picture_, not of the argument, which may be a temporary. As
    // picture_ is declared before dialog_, it is also destroyed after it.
    void Open(const QImage& picture, const QString& folder, QSize canvas = QSize(1080, 1920)) {
        picture_ = picture;
        dialog_ = std::make_unique<CPageOptionBackgroundAddImage>(&picture_, folder, canvas);
        dialog_->show();
    }
    // Builds the path and creates nothing, so the save has to make missing folders itself.
    QString Folder(const char* name) const {
        return QString::fromStdString(dir_.path()) + "/" + name;
    }

    kavel_test::TempDir dir_;
    QImage picture_;
    std::unique_ptr<CPageOptionBackgroundAddImage> dialog_;
};

TEST_F(AddImageTest, PicturesAreFittedTo800By600) {
    // The scale is the smaller of 800 / width and 600 / height, and small pictures are enlarged.
    // Fractions are dropped: 700 x 1225 is scaled by 600 / 1225, which gives 342.86 and so 342. A
    // side does not fall below 1: 16000 x 1 would be 0.05 high and becomes 1.
    const struct {
        QSize picture;
        QSize shown;
    } cases[] = {{{1600, 600}, {800, 300}}, {{400, 300}, {800, 600}}, {{100, 1000}, {60, 600}},
                 {{800, 600}, {800, 600}},  {{1, 1}, {600, 600}},     {{16000, 1}, {800, 1}},
                 {{700, 1225}, {342, 600}}, {{1400, 999}, {800, 570}}};
    for (const auto& c : cases) {
        EXPECT_EQ(fitImageToCutArea(Filled(c.picture, Qt::red), QSize(800, 600)).size(), c.shown)
            << c.picture.width() << "x" << c.picture.height();
        Open(Filled(c.picture, Qt::red), Folder("own"));
        ASSERT_NE(dialog_->GetCropWindow(), nullptr);
        EXPECT_EQ(dialog_->GetCropWindow()->size(), c.shown);
        // Centred in an area of 818 x 640: a picture shown at 800 x 300 sits at (9, 170).
        EXPECT_EQ(dialog_->GetCropWindow()->pos(),
                  QPoint((818 - c.shown.width()) / 2, (640 - c.shown.height()) / 2));
    }
    EXPECT_EQ(dialog_->size(), QSize(825, 701));
    EXPECT_EQ(dialog_->GetOkButton()->geometry(), QRect(619, 644, 86, 26));
    // Nothing to fit: no picture, a side of 0, an area of 0.
    EXPECT_TRUE(fitImageToCutArea(QImage(), QSize(800, 600)).isNull());
    EXPECT_TRUE(fitImageToCutArea(Filled({10, 10}, Qt::red), QSize(0, 600)).isNull());
    EXPECT_TRUE(FittedSize(QSize(0, 10), QSize(800, 600)).isEmpty());
    picture_ = QImage();
    CPageOptionBackgroundAddImage none(&picture_, Folder("own"), QSize(1080, 1920));
    // Run must come back by itself here, as there is nobody to press a button.
    EXPECT_EQ(none.Run(), IDCANCEL);
}

TEST_F(AddImageTest, OkSavesTheCropAtThePageSizeAndASecondReplacesTheFirst) {
    const QString portrait = Folder("portrait/BackgroundImage");
    const QString landscape = Folder("landscape/BackgroundImage");
    // The landscape picture is saved first, so that the two portrait saves after it would show if
    // they touched it.
    Open(Filled({400, 300}, Qt::red), landscape, QSize(1920, 1080));
    dialog_->GetOkButton()->click();
    EXPECT_EQ(dialog_->result(), IDOK);
    Open(Filled({400, 300}, Qt::green), portrait);
    dialog_->GetOkButton()->click();
    EXPECT_EQ(dialog_->result(), IDOK);
    const QString saved = portrait + "/Kavel_Gallery_bg.png";
    QImage first(saved);
    EXPECT_EQ(first.size(), QSize(1080, 1920));
    EXPECT_EQ(first.pixel(500, 900), qRgb(0, 255, 0));
    Open(Filled({400, 300}, Qt::blue), portrait);
    dialog_->GetOkButton()->click();
    EXPECT_EQ(QImage(saved).pixel(500, 900), qRgb(0, 0, 255));
    // One file in the folder also means that the save left no temporary file behind.
    EXPECT_EQ(QDir(portrait).entryList(QDir::Files), QStringList{"Kavel_Gallery_bg.png"});
    // The other orientation keeps its own.
    const QImage other(landscape + "/Kavel_Gallery_bg.png");
    EXPECT_EQ(other.size(), QSize(1920, 1080));
    EXPECT_EQ(other.pixel(900, 500), qRgb(255, 0, 0));
}

TEST_F(AddImageTest, AFailedSaveKeepsTheOldPictureAndTheDialog) {
    const QString folder = Folder("own");
    Open(Filled({400, 300}, Qt::red), folder);
    dialog_->GetOkButton()->click();
    const QByteArray before = FileBytes(folder + "/Kavel_Gallery_bg.png");
    ASSERT_FALSE(before.isEmpty());
    Open(Filled({400, 300}, Qt::blue), folder);
    {
        // Sixteen bytes cover the 8-byte PNG signature but not the header chunk after it, so no
        // complete picture can be written. The block ends before the files are read again.
        FileSizeLimit limit;
        EXPECT_FALSE(dialog_->GetCutImg());
    }
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(FileBytes(folder + "/Kavel_Gallery_bg.png"), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Kavel_Gallery_bg.png"});
    // No page size: nothing is written either.
    Open(Filled({400, 300}, Qt::blue), folder, QSize(0, 1920));
    dialog_->GetOkButton()->click();
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(FileBytes(folder + "/Kavel_Gallery_bg.png"), before);
    dialog_->GetCancelButton()->click();
    EXPECT_EQ(dialog_->result(), IDCANCEL);
}

TEST_F(AddImageTest, ADoubleClickInsideTheFrameSavesAndOutsideDoesNothing) {
    const QString folder = Folder("own");
    Open(Filled({400, 300}, Qt::red), folder);
    CCutImageDlg* crop = dialog_->GetCropWindow();
    // The frame is in the crop window's own coordinates, which the mouse events use as well.
    const CCutRect frame = crop->GetCutRect();
    QTest::mouseDClick(crop, Qt::LeftButton, {}, QPoint(frame.left - 20, frame.top - 20));
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_FALSE(QFileInfo::exists(folder + "/Kavel_Gallery_bg.png"));
    QTest::mouseDClick(crop, Qt::LeftButton, {},
                       QPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(dialog_->result(), IDOK);
    EXPECT_TRUE(QFileInfo::exists(folder + "/Kavel_Gallery_bg.png"));
}

TEST_F(AddImageTest, TabAndArrowsSwapTheCurrentButton) {
    Open(Filled({400, 300}, Qt::red), Folder("own"));
    // There are two buttons, so Tab and an arrow key both move to the other one. Each key goes to
    // the button that is current at that moment.
    dialog_->GetOkButton()->setFocus();
    EXPECT_TRUE(dialog_->OkIsCurrent());
    QTest::keyClick(dialog_->GetOkButton(), Qt::Key_Tab);
    EXPECT_FALSE(dialog_->OkIsCurrent());
    QTest::keyClick(dialog_->GetCancelButton(), Qt::Key_Left);
    EXPECT_TRUE(dialog_->OkIsCurrent());
    // Escape cancels even while OK is the current button.
    QTest::keyClick(dialog_->GetOkButton(), Qt::Key_Escape);
    EXPECT_EQ(dialog_->result(), IDCANCEL);
}

}  // namespace
