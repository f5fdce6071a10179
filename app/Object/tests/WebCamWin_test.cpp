#include "Object/WebCamWin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QVideoSink>
#include <cerrno>
#include <cmath>
#include <limits>
#include <memory>

#include "Object/DSWebCam.h"
#include "WebCamTestRig.h"

namespace {

using webcam_test::BandColor;
using webcam_test::BandPicture;
using webcam_test::FakeCamState;
using webcam_test::FakeWebCamBackend;
using webcam_test::MakeFrame;
using webcam_test::Near;

class WebCamWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        state_ = std::make_shared<FakeCamState>();
        parent_ = std::make_unique<QWidget>();
        parent_->resize(399, 356);
        win_ = new CWebCamWin(std::make_unique<FakeWebCamBackend>(state_));
        ASSERT_TRUE(win_->Create(parent_.get(), QSize(399, 356), QString()));
        // The window must have opened the camera on its own sink, so frames that Feed puts there
        // take the way the camera's frames would.
        ASSERT_EQ(state_->sink, win_->GetSink());
    }
    void Feed(const QImage& picture) { win_->GetSink()->setVideoFrame(MakeFrame(picture)); }
    // grab() paints the widget into a pixmap right away, so the window need not be on screen.
    QImage Shown() { return win_->grab().toImage(); }
    uint32_t Le32(const QByteArray& bytes, int at) {
        uint32_t v = 0;
        // Builds the value from the highest byte down: A6 AB 08 00 gives 0x0008ABA6, which is
        // 568230. The cast to uint8_t keeps a byte such as A6 from being sign-extended where char
        // is signed.
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
        return v;
    }
    uint16_t Le16(const QByteArray& bytes, int at) {
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                     (static_cast<uint8_t>(bytes[at + 1]) << 8));
    }
    std::shared_ptr<FakeCamState> state_;
    std::unique_ptr<QWidget> parent_;
    CWebCamWin* win_ = nullptr;
    QTemporaryDir dir_;
};

TEST_F(WebCamWinTest, NoCameraMeansNoWindow) {
    auto none = std::make_shared<FakeCamState>();
    none->devices = 0;
    CWebCamWin win(std::make_unique<FakeWebCamBackend>(none));
    EXPECT_FALSE(win.Create(parent_.get(), QSize(399, 356), QString()));
    // With no device found, Create must give up before it opens the camera. The second window
    // below has a device whose opening fails, which must make Create fail as well.
    EXPECT_TRUE(none->calls.isEmpty());
    auto failing = std::make_shared<FakeCamState>();
    failing->openResult = kWebCamFailed;
    CWebCamWin broken(std::make_unique<FakeWebCamBackend>(failing));
    EXPECT_FALSE(broken.Create(parent_.get(), QSize(399, 356), QString()));
}

TEST_F(WebCamWinTest, TheLivePictureIsStretchedAndZoomedAboutItsCentre) {
    Feed(BandPicture());
    struct Case {
        float zoom;
        QPoint at;
        int column, row;
    };
    // Window point p shows the frame's point (p / size + a) / (1 + 2a), a = (zoom - 1) / 2.
    const Case cases[] = {
        {1.0f, {20, 20}, 0, 0}, {1.0f, {100, 340}, 2, 9}, {1.0f, {380, 190}, 9, 5},
        {2.5f, {20, 20}, 3, 3}, {2.5f, {180, 340}, 4, 6}, {2.5f, {380, 20}, 6, 3},
        {2.5f, {6, 6}, 3, 3},   {2.5f, {392, 349}, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " at " << c.at.x() << "," << c.at.y());
        ASSERT_TRUE(win_->SetZoom(c.zoom));
        const QColor got = Shown().pixelColor(c.at);
        // Neighbouring bands differ by 20 in red or green and Near allows 4, so a pixel from the
        // wrong band fails.
        EXPECT_TRUE(Near(got, BandColor(c.column, c.row)))
            << got.red() << "," << got.green() << "," << got.blue();
    }
}

TEST_F(WebCamWinTest, ZoomTakesOnlyFactorsFromOneToTwoAndAHalf) {
    const struct {
        float factor;
        bool taken;
    } cases[] = {{1.0f, true},   {1.75f, true},
                 {2.5f, true},   {0.99f, false},
                 {2.51f, false}, {0.0f, false},
                 {-1.0f, false}, {std::numeric_limits<float>::quiet_NaN(), false}};
    for (const auto& c : cases) {
        // Each case starts again from 1.25, so a refused factor has to leave exactly that value
        // and cannot pass on one left by the case before. NaN is listed because it compares false
        // with both limits, so a test for too small or too large would let it in.
        ASSERT_TRUE(win_->SetZoom(1.25f));
        EXPECT_EQ(win_->SetZoom(c.factor), c.taken) << c.factor;
        EXPECT_EQ(win_->GetZoom(), c.taken ? c.factor : 1.25f) << c.factor;
    }
}

TEST_F(WebCamWinTest, TheFrozenFrameIsShrunkIntoThePlaybackAreaOnWhite) {
    Feed(BandPicture());
    // The grab comes before the invalid and the red frame, so the banded picture is the one that
    // must stay on show.
    win_->GrabFrame();
    Feed(QImage());  // an invalid frame changes nothing
    win_->m_bFrozen = true;
    // A later live frame does not change the frozen picture.
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    Feed(red);
    const QImage shown = Shown();
    // These points and the ones below bracket the playback area: white at x 8 and picture at x 12
    // on the left, picture at y 282 and white at y 286 at the bottom.
    for (const QPoint margin : {QPoint(3, 3), QPoint(8, 100), QPoint(200, 19), QPoint(390, 100),
                                QPoint(200, 286), QPoint(398, 355)})
        EXPECT_EQ(shown.pixelColor(margin), QColor(Qt::white)) << margin.x() << "," << margin.y();
    EXPECT_TRUE(Near(shown.pixelColor(12, 23), BandColor(0, 0)));
    EXPECT_TRUE(Near(shown.pixelColor(386, 282), BandColor(9, 9)));
    EXPECT_TRUE(Near(shown.pixelColor(189, 142), BandColor(4, 4)));
}

TEST_F(WebCamWinTest, SavedFrameIsABitmapFileFieldByField) {
    Feed(BandPicture());
    win_->GrabFrame();
    const QString path = dir_.path() + "/shot.bmp";
    ASSERT_EQ(win_->SaveFrame(path), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 568230);
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    EXPECT_EQ(Le32(bytes, 2), 568230u);
    EXPECT_EQ(Le16(bytes, 6), 0);
    EXPECT_EQ(Le16(bytes, 8), 0);
    // The pixels start after a 14-byte file header and the 40-byte information header, whose size
    // is the next field checked.
    EXPECT_EQ(Le32(bytes, 10), 54u);
    EXPECT_EQ(Le32(bytes, 14), 40u);
    EXPECT_EQ(Le32(bytes, 18), 399u);
    EXPECT_EQ(Le32(bytes, 22), 356u);  // positive: bottom-up
    EXPECT_EQ(Le16(bytes, 26), 1);
    EXPECT_EQ(Le16(bytes, 28), 32);
    for (int at = 30; at < 54; at += 4) EXPECT_EQ(Le32(bytes, at), 0u) << at;
    // The first row stored is the bottom one: blue, green, red bytes.
    const auto pixel = [&](int x, int rowFromBottom) {
        // Rows need no padding, as 4-byte pixels already end on a 4-byte boundary. Pixel (10, 2)
        // is at 54 + (2 * 399 + 10) * 4 = 3286; two rows above the bottom it shows band row 9.
        const int at = 54 + (rowFromBottom * 399 + x) * 4;
        return QColor(static_cast<uint8_t>(bytes[at + 2]), static_cast<uint8_t>(bytes[at + 1]),
                      static_cast<uint8_t>(bytes[at]));
    };
    EXPECT_TRUE(Near(pixel(10, 2), BandColor(0, 9)));
    EXPECT_TRUE(Near(pixel(390, 353), BandColor(9, 0)));
    EXPECT_TRUE(Near(pixel(10, 353), BandColor(0, 0)));
    // The file holds the whole unshrunk area, as the frame buffer does.
    EXPECT_EQ(bytes.mid(54),
              QByteArray(reinterpret_cast<const char*>(win_->GetFrameBuffer().data()),
                         CWebCamWin::kFrameBytes));
    struct stat info = {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(WebCamWinTest, SaveNeverReplacesAFileAndReportsTheError) {
    win_->GrabFrame();
    const QString path = dir_.path() + "/taken.bmp";
    QFile other(path);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("someone else's");
    other.close();
    // SaveFrame returns 0 or a negated errno value. An existing file keeps its content, and a
    // missing folder is reported and not created.
    EXPECT_EQ(win_->SaveFrame(path), -EEXIST);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("someone else's"));
    EXPECT_EQ(win_->SaveFrame(dir_.path() + "/missing/shot.bmp"), -ENOENT);
    EXPECT_FALSE(QFile::exists(dir_.path() + "/missing/shot.bmp"));
}

TEST_F(WebCamWinTest, TinyHugeAndInvalidFramesAreShownOrIgnored) {
    QImage one(1, 1, QImage::Format_ARGB32);
    one.fill(QColor(10, 200, 30));
    Feed(one);
    EXPECT_TRUE(Near(Shown().pixelColor(200, 200), QColor(10, 200, 30)));
    // An empty frame must leave the last good picture on show, here the single pixel stretched
    // over the whole window.
    win_->GetSink()->setVideoFrame(QVideoFrame());
    EXPECT_TRUE(Near(Shown().pixelColor(5, 5), QColor(10, 200, 30)));
    // 8000 x 6000, filled row by row in the frame itself.
    QVideoFrame huge(QVideoFrameFormat(QSize(8000, 6000), QVideoFrameFormat::Format_BGRA8888));
    ASSERT_TRUE(huge.map(QVideoFrame::WriteOnly));
    for (int y = 0; y < 6000; ++y) {
        // Rows are stepped by bytesPerLine, which may be larger than 8000 * 4. On a little-endian
        // machine 0xFF2040E0 is stored as E0 40 20 FF, that is blue, green, red, alpha, which
        // gives the colour expected below.
        uint32_t* row = reinterpret_cast<uint32_t*>(huge.bits(0) + y * huge.bytesPerLine(0));
        std::fill(row, row + 8000, 0xFF2040E0u);
    }
    huge.unmap();
    win_->GetSink()->setVideoFrame(huge);
    EXPECT_TRUE(Near(Shown().pixelColor(100, 100), QColor(0x20, 0x40, 0xE0)));
}

TEST(WebCamPrivateFolder, IsMadeForTheUserAlone) {
    QTemporaryDir dir;
    // Neither level of this path exists yet, so the parent folder has to be made too.
    const QString folder = dir.path() + "/cache/Camcorder_Cache";
    ASSERT_TRUE(MakePrivateFolder(folder));
    struct stat info = {};
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A folder open to others is closed again; a file or a link in its place is refused.
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0777), 0);
    ASSERT_TRUE(MakePrivateFolder(folder));
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    QFile file(dir.path() + "/plain");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(MakePrivateFolder(dir.path() + "/plain"));
    // The link points to the folder accepted just above, so it can only be refused for being a
    // link.
    ASSERT_TRUE(QFile::link(folder, dir.path() + "/link"));
    EXPECT_FALSE(MakePrivateFolder(dir.path() + "/link"));
    EXPECT_FALSE(MakePrivateFolder(QString()));
}

}  // namespace
