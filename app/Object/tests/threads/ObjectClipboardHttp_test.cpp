// The clipboard's web-page pictures against a local server set as the http proxy: which src
// values are fetched, what the request looks like, a body sent slowly in pieces, and servers
// that stall, trickle, send too much, a picture too large to decode or a redirect.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QString>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "EditorTestRig.h"
#include "Object/ObjectClipboard.h"
#include "Object/ObjectHttpGet.h"
#include "ObjectHttpServer.h"

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new editor_test::EditorEnvironment);

namespace {

using object_http_test::Answer;
using object_http_test::Server;

QByteArray Png(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG signature and header claiming w x h, with nothing after it.
QByteArray PngHeaderOnly(uint32_t w, uint32_t h) {
    auto be32 = [](QByteArray& out, uint32_t v) {
        for (int i = 3; i >= 0; --i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    QByteArray body("IHDR");
    be32(body, w);
    be32(body, h);
    body.append("\x08\x06\x00\x00\x00", 5);
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : body) {
        crc ^= static_cast<uint8_t>(ch);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    be32(png, 13);
    png += body;
    be32(png, crc ^ 0xFFFFFFFFu);
    return png;
}

Answer PngAnswer(int w, int h, QColor colour = Qt::red) {
    Answer a;
    a.body = Png(w, h, colour);
    a.headers = {{"Content-Type", "image/png"}};
    return a;
}

CObjectClipboard::FetchLimits Quick() {
    CObjectClipboard::FetchLimits limits;
    limits.picture.connectMs = 2000;
    limits.picture.totalMs = 5000;
    limits.pasteMs = 10000;
    return limits;
}

TEST(ObjectClipboardUrl, SrcValuesAsFetched) {
    const struct {
        std::u16string src;
        std::string url;
    } cases[] = {
        {u"http://h/a.png", "http://h/a.png"},
        {u"HTTP://h/a.png", "http://h/a.png"},
        {u" Http ://h/x", "http://h/x"},
        {u"http://h", "http://h"},
        {u"http://h/a b.png?x=1", "http://h/a%20b.png?x=1"},
        {u"http://h:8080/a", ""},
        {u"http://user@h/a", ""},
        {u"https://h/a", ""},
        {u"file:///etc/passwd", ""},
        {u"data:image/png;base64,AAAA", ""},
        {u"a.png", ""},
        {u"http:", ""},
        {u"http:/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CObjectClipboard::HttpUrlOf(c.src), c.url)
            << std::string(c.src.begin(), c.src.end());
}

TEST(ObjectClipboardDecode, PicturesWithinTheBounds) {
    EXPECT_EQ(CObjectClipboard::DecodePicture(Png(7, 5, Qt::blue).toStdString()).size(),
              QSize(7, 5));
    EXPECT_TRUE(
        CObjectClipboard::DecodePicture(PngHeaderOnly(30000, 30000).toStdString()).isNull());
    EXPECT_TRUE(CObjectClipboard::DecodePicture(PngHeaderOnly(40000, 1).toStdString()).isNull());
    EXPECT_TRUE(CObjectClipboard::DecodePicture("<html>Not found</html>").isNull());
    EXPECT_TRUE(CObjectClipboard::DecodePicture(std::string()).isNull());
}

class ClipboardHttpTest : public ::testing::Test {
protected:
    Server server_;
};

TEST_F(ClipboardHttpTest, WhichSourcesAreFetched) {
    server_.Script({{"/upper.png", PngAnswer(4, 3)},
                    {"/first.png", PngAnswer(5, 3)},
                    {"/second.png", PngAnswer(6, 3)},
                    {"/secure.png", PngAnswer(7, 3)},
                    {"/port.png", PngAnswer(8, 3)}});
    CObjectClipboard clipboard(Quick());
    const QList<QImage> pictures = clipboard.FetchPictures(
        QStringLiteral("<html><head><img src=\"http://h/before-body.png\"></head><body>"
                       "<img src=\"HTTP://h/upper.png\">"
                       "<img src=\"https://h/secure.png\">"
                       "<img src=\"http://h:8080/port.png\">"
                       "<IMG width=3 SRC=\"http://h/first.png\" src=\"http://h/second.png\">"
                       "<img alt=\"no source\">"
                       "<img src=\"file:///etc/passwd\"><img src=\"data:image/png;base64,AAAA\">"
                       "</body></html>"));
    EXPECT_EQ(server_.Targets(),
              (std::vector<QString>{"http://h/upper.png", "http://h/first.png"}));
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_EQ(pictures[0].size(), QSize(4, 3));
    EXPECT_EQ(pictures[1].size(), QSize(5, 3));
}

TEST_F(ClipboardHttpTest, TheRequestIsAPlainUncachedGet) {
    server_.Script({{"/a.png", PngAnswer(3, 3)}});
    ObjectHttpGet getter(CObjectClipboard::kAgent);
    std::string body;
    EXPECT_EQ(getter.Get("http://h/a.png", &body), ObjectHttpGet::Result::kOk);
    EXPECT_EQ(getter.Status(), 200);
    const std::vector<object_http_test::Request> seen = server_.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].version, "HTTP/1.0");
    EXPECT_EQ(seen[0].headers.at("user-agent"), "Kavel CopyClipboard");
    EXPECT_EQ(seen[0].headers.at("pragma"), "no-cache");
    EXPECT_EQ(QByteArray::fromStdString(body), Png(3, 3, Qt::red));
}

TEST_F(ClipboardHttpTest, APictureSentInSmallPiecesArrivesWhole) {
    QImage source(120, 80, QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgba(x * 2, y * 3, (x * y) & 0xFF, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    source.save(&buffer, "PNG", 0);
    ASSERT_GT(png.size(), 8 * 300);
    Answer slow;
    slow.body = png;
    slow.piece = png.size() / 8 + 1;
    slow.gapMs = 60;
    server_.Script({{"/slow.png", slow}});
    CObjectClipboard clipboard(Quick());
    const QList<QImage> pictures =
        clipboard.FetchPictures(QStringLiteral("<body><img src=\"http://h/slow.png\"></body>"));
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures[0].convertToFormat(QImage::Format_ARGB32), source);
}

TEST_F(ClipboardHttpTest, BadServersGiveNoPicture) {
    Answer stall;
    stall.stall = true;
    Answer trickle;
    trickle.body = Png(50, 50, Qt::blue);
    trickle.piece = 1;
    trickle.gapMs = 1000;
    Answer huge;
    huge.repeat = qint64(100) << 20;
    Answer header;
    header.body = PngHeaderOnly(30000, 30000);
    Answer redirect;
    redirect.status = 302;
    redirect.headers = {{"Location", "file:///etc/passwd"}};
    Answer error = PngAnswer(3, 3);
    error.status = 500;
    server_.Script({{"/stall", stall},
                    {"/trickle", trickle},
                    {"/huge", huge},
                    {"/header", header},
                    {"/redirect", redirect},
                    {"/error", error}});
    ObjectHttpGet::Limits limits;
    limits.maxBytes = size_t(1) << 20;
    limits.connectMs = 2000;
    limits.totalMs = 400;
    ObjectHttpGet getter(CObjectClipboard::kAgent, limits);
    const struct {
        const char* url;
        ObjectHttpGet::Result result;
    } cases[] = {
        {"http://h/stall", ObjectHttpGet::Result::kFailed},
        {"http://h/trickle", ObjectHttpGet::Result::kFailed},
        {"http://h/huge", ObjectHttpGet::Result::kTooLarge},
        {"http://h/redirect", ObjectHttpGet::Result::kStatus},
        {"http://h/error", ObjectHttpGet::Result::kStatus},
        {"https://h/a", ObjectHttpGet::Result::kRefused},
        {"file:///etc/passwd", ObjectHttpGet::Result::kRefused},
    };
    std::string body;
    for (const auto& c : cases) {
        EXPECT_EQ(getter.Get(c.url, &body), c.result) << c.url;
        EXPECT_TRUE(body.empty()) << c.url;
    }
    // The header alone arrives but is no picture within the bounds.
    EXPECT_EQ(getter.Get("http://h/header", &body), ObjectHttpGet::Result::kOk);
    EXPECT_TRUE(CObjectClipboard::DecodePicture(body).isNull());
    // Nothing followed the redirect.
    for (const QString& target : server_.Targets()) EXPECT_FALSE(target.startsWith("file:"));
}

TEST_F(ClipboardHttpTest, AStopFlagEndsTheTransfer) {
    Answer stall;
    stall.stall = true;
    server_.Script({{"/stall", stall}, {"/a.png", PngAnswer(2, 2)}});
    std::atomic<bool> stop{true};
    ObjectHttpGet getter(CObjectClipboard::kAgent);
    getter.SetStopFlag(&stop);
    std::string body;
    EXPECT_EQ(getter.Get("http://h/a.png", &body), ObjectHttpGet::Result::kStopped);
    EXPECT_TRUE(server_.Requests().empty());
    stop = false;
    EXPECT_EQ(getter.Get("http://h/a.png", &body), ObjectHttpGet::Result::kOk);
}

TEST_F(ClipboardHttpTest, ThePasteStopsAtItsTimeLimit) {
    Answer stall;
    stall.stall = true;
    server_.Script({{"/stall", stall}, {"/a.png", PngAnswer(2, 2)}});
    CObjectClipboard::FetchLimits limits = Quick();
    limits.picture.totalMs = 300;
    limits.pasteMs = 500;
    CObjectClipboard clipboard(limits);
    QString html = QStringLiteral("<body>");
    for (int i = 0; i < 6; ++i) html += QStringLiteral("<img src=\"http://h/stall\">");
    html += QStringLiteral("<img src=\"http://h/a.png\">");
    EXPECT_TRUE(clipboard.FetchPictures(html).isEmpty());
    // Two stalls take the paste's time: the later pictures are not asked for.
    EXPECT_LE(server_.Requests().size(), 2u);
}

TEST_F(ClipboardHttpTest, LoadHtmlImagesTwiceAsksOnce) {
    server_.Script({{"/a.png", PngAnswer(6, 4)}, {"/b.png", PngAnswer(3, 2)}});
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral(
        "<html><body><p>Two pictures</p><img src=\"http://h/a.png\"><img src=\"http://h/b.png\">"
        "</body></html>"));
    QGuiApplication::clipboard()->setMimeData(data);
    CObjectClipboard clipboard(Quick());
    EXPECT_EQ(clipboard.LoadHtmlImages(), 2);
    EXPECT_EQ(clipboard.LoadHtmlImages(), 2);
    EXPECT_EQ(server_.Requests().size(), 2u);
    EXPECT_EQ(clipboard.HtmlImage(0).size(), QSize(6, 4));
    EXPECT_EQ(clipboard.HtmlImage(1).size(), QSize(3, 2));
    QGuiApplication::clipboard()->clear();
}

}  // namespace
