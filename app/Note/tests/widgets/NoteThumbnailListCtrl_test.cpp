#include "Note/NoteThumbnailListCtrl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <string>

#include "kavel_test/TempDir.h"

namespace {

TEST(NoteThumbnailSizes, TheStripFollowsItsHeightAndTheGridIsFixed) {
    struct Case {
        int mode;
        bool landscape;
        int clientHeight, fullHeight, clientWidth, items;
        bool ok;
        int tileWidth, tileHeight, spacingX, spacingY;
    };
    const int bar = 15;
    const Case cases[] = {
        // A strip 120 high with room for every tile.
        {1, false, 120, 120, 2000, 5, true, 74, 109, 79, 109},
        {1, true, 120, 120, 2000, 5, true, 139, 109, 144, 109},
        // Too many tiles for the width: a scroll bar takes its height.
        {1, false, 105, 120, 2000, 30, true, 64, 94, 69, 94},
        // A shown scroll bar is added back for portrait; landscape takes the measured height.
        {1, true, 105, 120, 5000, 5, true, 120, 94, 125, 94},
        // Below 41 no tile fits: the strip hides.
        {1, false, 41, 41, 2000, 1, true, 20, 30, 25, 30},
        {1, false, 40, 40, 2000, 1, false, 0, 0, 0, 0},
        {1, false, 0, 0, 0, 1, false, 0, 0, 0, 0},
        {2, false, 10, 10, 10, 501, true, 91, 133, 101, 149},
        {2, true, 900, 900, 100, 1, true, 119, 101, 124, 117},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.landscape << " " << c.fullHeight);
        ThumbnailSizeInput in{c.mode,  c.landscape, c.clientHeight, c.fullHeight, c.clientWidth,
                              c.items, bar};
        ThumbnailSizes s;
        s.tileWidth = -7;
        EXPECT_EQ(CNoteThumbnailListCtrl::CalculateSize(in, &s), c.ok);
        if (!c.ok) {
            EXPECT_EQ(s.tileWidth, -7);  // left as it was
            continue;
        }
        EXPECT_EQ(s.tileWidth, c.tileWidth);
        EXPECT_EQ(s.tileHeight, c.tileHeight);
        EXPECT_EQ(s.spacingX, c.spacingX);
        EXPECT_EQ(s.spacingY, c.spacingY);
        if (c.mode == 1) {
            EXPECT_EQ(s.frameRightInset, 5);
            EXPECT_EQ(s.topInset + s.extraTopInset, 18);
            EXPECT_EQ(s.leftInset, 5);
        }
    }
}

ThumbnailPictures Pictures() {
    ThumbnailPictures p;
    p.frame = QImage(81, 113, QImage::Format_ARGB32_Premultiplied);
    p.frame.fill(QColor(200, 200, 200));
    p.placeholder = QImage(81, 113, QImage::Format_ARGB32_Premultiplied);
    p.placeholder.fill(QColor(250, 250, 250));
    p.add = QImage(22, 22, QImage::Format_ARGB32_Premultiplied);
    p.add.fill(QColor(140, 0, 140));
    return p;
}

ThumbnailSizes Strip() {
    ThumbnailSizes s;
    EXPECT_TRUE(CNoteThumbnailListCtrl::CalculateSize({1, false, 120, 120, 2000, 3, 15}, &s));
    return s;
}

TEST(NoteThumbnailTiles, APageTileHasItsPictureItsColourBarAndItsNumber) {
    const ThumbnailSizes s = Strip();
    QImage page(81, 113, QImage::Format_ARGB32_Premultiplied);
    page.fill(QColor(0, 160, 0));
    struct Case {
        int colour;
        QColor bar;
    };
    const Case cases[] = {
        {1, QColor(207, 73, 39)},    {12, QColor(154, 98, 37)},   {0, QColor(200, 200, 200)},
        {-1, QColor(200, 200, 200)}, {13, QColor(200, 200, 200)},
    };
    // As drawn from the pictures, and from the pictures a rebuild prepares.
    ThumbnailPictures prepared = Pictures();
    CNoteThumbnailListCtrl::PrepareTilePictures(s, &prepared);
    EXPECT_EQ(prepared.scaledFrame.size(), QSize(69, 91));
    for (const Case& c : cases)
        for (const ThumbnailPictures& pictures : {Pictures(), prepared}) {
            SCOPED_TRACE(c.colour);
            const QImage tile =
                CNoteThumbnailListCtrl::DrawPageTile(s, pictures, page, c.colour, 16);
            ASSERT_EQ(tile.size(), QSize(74, 109));
            // Page picture inside the frame, the bar at the right edge (else the frame shows).
            EXPECT_EQ(QColor(tile.pixel(30, 60)), QColor(0, 160, 0));
            EXPECT_EQ(QColor(tile.pixel(72, 60)), c.bar);
            // Nothing left of the frame; the number above it, in near-black.
            EXPECT_EQ(qAlpha(tile.pixel(2, 60)), 0);
            bool number = false;
            for (int y = 3; y < 18; ++y)
                for (int x = 9; x < 30; ++x) number |= qAlpha(tile.pixel(x, y)) > 128;
            EXPECT_TRUE(number);
        }
    // Without a picture: the placeholder.
    const QImage empty = CNoteThumbnailListCtrl::DrawPageTile(s, Pictures(), QImage(), 0, 0);
    EXPECT_EQ(QColor(empty.pixel(30, 60)), QColor(250, 250, 250));
}

TEST(NoteThumbnailTiles, TheAddTileCentresItsPlus) {
    const ThumbnailSizes s = Strip();
    const QImage tile = CNoteThumbnailListCtrl::DrawAddPageTile(s, Pictures());
    ASSERT_EQ(tile.size(), QSize(74, 109));
    // x = 37 + 2 - 11 = 28, y = 54 + 5 - 11 = 48, 22 x 22.
    EXPECT_EQ(QColor(tile.pixel(28, 48)), QColor(140, 0, 140));
    EXPECT_EQ(QColor(tile.pixel(49, 69)), QColor(140, 0, 140));
    EXPECT_EQ(QColor(tile.pixel(27, 48)), QColor(250, 250, 250));
    // A tile narrower than 40 draws the plus 4 pixels smaller.
    ThumbnailSizes narrow = s;
    narrow.tileWidth = 39;
    const QImage small = CNoteThumbnailListCtrl::DrawAddPageTile(narrow, Pictures());
    EXPECT_EQ(QColor(small.pixel(13, 50)), QColor(140, 0, 140));
    EXPECT_EQ(QColor(small.pixel(31, 50)), QColor(250, 250, 250));
    ThumbnailSizes none;
    EXPECT_TRUE(CNoteThumbnailListCtrl::DrawAddPageTile(none, Pictures()).isNull());
}

// ---- Cached thumbnail files

class CachedThumbnailTest : public ::testing::Test {
protected:
    QString Path(const char* name) const {
        return QString::fromStdString(dir_.path() + "/" + name);
    }
    QString WritePng(const char* name, int w, int h) const {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(10, 120, 200));
        const QString path = Path(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    kavel_test::TempDir dir_;
};

TEST_F(CachedThumbnailTest, AGoodFileIsScaledToTheTilePicture) {
    const QString small = WritePng("small.png", 81, 113);
    QImage portrait = CNoteThumbnailListCtrl::ReadCachedThumbnail(small, false);
    EXPECT_EQ(portrait.size(), QSize(81, 113));
    EXPECT_EQ(QColor(portrait.pixel(40, 50)), QColor(10, 120, 200));
    const QString big = WritePng("big.png", 4096, 300);
    EXPECT_EQ(CNoteThumbnailListCtrl::ReadCachedThumbnail(big, true).size(), QSize(114, 81));
}

TEST_F(CachedThumbnailTest, FilesThatAreNotSmallRegularPngsGiveNothing) {
    // Truncated.
    const QString good = WritePng("good.png", 200, 300);
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const QString truncated = Path("truncated.png");
    {
        QFile out(truncated);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(bytes.size() / 2));
    }
    // A JPEG under a PNG name.
    const QString jpeg = Path("photo.png");
    {
        QImage image(50, 50, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(jpeg, "JPEG"));
    }
    // One side past the limit, and a header claiming 30,000 x 30,000.
    const QString wide = WritePng("wide.png", 4097, 2);
    const QString giant = Path("giant.png");
    {
        QByteArray header = bytes;
        // IHDR's width and height follow the signature and the chunk's length and type.
        const uint32_t side = 30000;
        for (int i = 0; i < 4; ++i) {
            header[16 + i] = static_cast<char>((side >> (24 - 8 * i)) & 0xFF);
            header[20 + i] = static_cast<char>((side >> (24 - 8 * i)) & 0xFF);
        }
        QFile out(giant);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(header);
    }
    const QString fifo = Path("fifo.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = Path("zero.png");
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    const QString folder = Path("folder.png");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString emptyFile = Path("empty.png");
    {
        QFile out(emptyFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    for (const QString& path : {truncated, jpeg, wide, giant, fifo, zero, folder, emptyFile,
                                Path("missing.png"), QString()}) {
        EXPECT_TRUE(CNoteThumbnailListCtrl::ReadCachedThumbnail(path, false).isNull())
            << path.toStdString();
    }
}

}  // namespace
