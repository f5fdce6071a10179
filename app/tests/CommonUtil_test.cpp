/*
 * Exercises the application's shared helpers, from messages relayed through the main frame to
 * ignore lists, folder listings, text conversion, pictures, path globals and note covers. A frame
 * becomes the relay's target by being constructed and stops being it when destroyed, so the relay
 * tests control delivery through the frame's lifetime. The picture tests paint small images of
 * known pixels and read single pixels back. Program paths, the working folder, the database path
 * and the page thumbnailer are process-wide, so a test that redirects them puts them back before
 * it ends.
 */
#include "Common/CommonUtil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <climits>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "Common/KavelMessage.h"
#include "Common/StringUtils.h"
#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "MainFrm.h"
#include "NoteRows/NoteRows.h"
#include "PageThumbnailer/PageThumbnailer.h"
#include "kavel_test/Files.h"
#include "kavel_test/Golden.h"
#include "kavel_test/ScratchCacheFolder.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/BitmapFactory.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"
#include "orvi/String.h"

namespace {

// A window that answers every message with wParam + lParam and remembers the last one.
class RelayTarget : public QObject {
public:
    // The type check comes first because the cast to the message event is unchecked. The answer is
    // written into the event itself, where the sender can read it once delivery returns; true
    // marks the event as handled.
    bool event(QEvent* event) override {
        if (event->type() != CKavelMessageEvent::EventType()) return QObject::event(event);
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        lastMessage = message.message;
        message.result = message.wParam + message.lParam;
        return true;
    }
    int lastMessage = 0;
};

// A frame whose own answers are set by the test.
class AnsweringFrame : public CMainFrame {
public:
    // Returned for any message that OnKavelMessage below does not record or pass on.
    intptr_t answer = 0;
    std::vector<COpenNoteRequest> opened;
    std::vector<intptr_t> openFlags;

protected:
    intptr_t OnKavelMessage(CKavelMessageEvent& message) override {
        if (message.message == UM_OPEN_NOTE_REQUEST) {
            // The request is copied out of the event, so the test can inspect it after the event
            // is gone.
            opened.push_back(message.payload.value<COpenNoteRequest>());
            openFlags.push_back(message.lParam);
            return 0;
        }
        // The two relay messages go to the real frame's code. Answered here, they would not reach
        // the keyed windows and the relay would go untested.
        if (message.message == UM_RELAY_SEND || message.message == UM_LIBRARY_SEND)
            return CMainFrame::OnKavelMessage(message);
        return answer;
    }
};

TEST(CommonUtilRelayTest, WithoutAFrameNothingIsSentAndTheFallbacksComeBack) {
    // A frame left alive by an earlier test would receive these messages, so its absence is a
    // precondition.
    ASSERT_EQ(GetMainFrameWindow(), nullptr);
    for (int key : {-1, 0, 5, INT_MAX}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(SendMessageToFrameWindow(key, 1100, 1, 2), -1);
    }
    EXPECT_EQ(SendMessageToMainFrame(1100, 0, 0), -1);
    EXPECT_FALSE(PostMessageToMainFrame(1100, 0, 0));
    EXPECT_EQ(SendToLibraryBar(1100, 0, 0), -1);
    EXPECT_EQ(GetKvxFileListView(0), nullptr);
    // The fallback differs with the call: -1 for a raw send or a view type, 0 for a flag, null for
    // a view and false for a post.
    EXPECT_EQ(GetLibraryViewType(), -1);
    EXPECT_EQ(QueryMainFrameFlag(0, 0), 0);
    EXPECT_EQ(ShowStatusBarSummary(QStringLiteral("x"), 1, 2, 3), 0);
    RequestOpenNote(QStringLiteral("/no/note.kvx"), 0, 0, 0, 1);  // nothing to deliver to
    // Gives anything queued by mistake the chance to be delivered now, inside this test.
    QCoreApplication::processEvents();
}

TEST(CommonUtilRelayTest, TheFrameRelaysToItsKeyedWindowsAndReducesFlags) {
    AnsweringFrame frame;
    ASSERT_EQ(GetMainFrameWindow(), &frame);
    auto target = std::make_unique<RelayTarget>();
    // One target sits under two keys, so key 3 and the library bar's own key are shown to lead
    // through the same relay.
    frame.SetKeyedWindow(3, target.get());
    frame.SetKeyedWindow(CMainFrame::kLibraryBarKey, target.get());

    // The target answers with the sum of both parameters, 40 + 2 = 42, which shows that they
    // arrived as well as that the result came back.
    EXPECT_EQ(SendMessageToFrameWindow(3, 1200, 40, 2), 42);
    EXPECT_EQ(target->lastMessage, 1200);
    EXPECT_EQ(SendToLibraryBar(1201, 7, 1), 8);
    EXPECT_EQ(target->lastMessage, 1201);
    // Key 4 was not set, -1 lies below the range and INT_MAX far above it; each answers as a
    // missing window.
    for (int key : {-1, 4, INT_MAX}) EXPECT_EQ(SendMessageToFrameWindow(key, 1, 1, 1), -1);
    // A keyed window deleted meanwhile answers as a missing one.
    target.reset();
    EXPECT_EQ(SendMessageToFrameWindow(3, 1200, 40, 2), -1);

    // A flag is 1 for any positive answer and 0 otherwise. So 2 and INT_MAX become 1, while -1,
    // which is also the answer when nothing was sent, counts as no. The plain send beside it hands
    // the answer back unreduced.
    const struct {
        intptr_t answer;
        int flag;
    } flags[] = {{0, 0}, {1, 1}, {2, 1}, {INT_MAX, 1}, {-1, 0}};
    for (const auto& c : flags) {
        frame.answer = c.answer;
        EXPECT_EQ(QueryMainFrameFlag(0, 0), c.flag) << c.answer;
        EXPECT_EQ(ShowStatusBarSummary(QStringLiteral("s"), 1, 2, 0), c.flag) << c.answer;
        EXPECT_EQ(SendMessageToMainFrame(1300, 0, 0), c.answer);
    }
    // The view handed out must be a live widget.
    QWidget view;
    // The view travels as an integer message result and is turned back into a pointer by the
    // receiver.
    frame.answer = reinterpret_cast<intptr_t>(&view);
    EXPECT_EQ(GetKvxFileListView(1), &view);
    int notAWidget = 0;
    // The address is valid but belongs to an int. A plain cast would return it as a widget, so
    // null shows that the helper checks what it was given.
    frame.answer = reinterpret_cast<intptr_t>(&notAWidget);
    EXPECT_EQ(GetKvxFileListView(1), nullptr);
}

TEST(CommonUtilRelayTest, TheRealFrameAnswersZeroToTheFlagQuery) {
    CMainFrame frame;
    EXPECT_EQ(QueryMainFrameFlag(1, 1), 0);
    // Its status bar is key 0.
    EXPECT_NE(frame.GetKeyedWindow(0), nullptr);
}

TEST(CommonUtilRelayTest, OpenRequestsArePostedByValueAndFreedWithADeletedFrame) {
    {
        AnsweringFrame frame;
        // 10000 Hebrew letters, a line feed, a tab and the ending make 10006 characters, so a
        // fixed buffer, a narrow encoding or trimming would show in the comparison.
        const QString longPath = QString(10000, QChar(0x05d0)) + QStringLiteral("\n\t.kvx");
        RequestOpenNote(longPath, 3, 1, 1, 1);
        EXPECT_TRUE(frame.opened.empty());  // posted, not sent
        // Delivers what is queued for this frame at once, without running the rest of the event
        // loop.
        QCoreApplication::sendPostedEvents(&frame);
        ASSERT_EQ(frame.opened.size(), 1u);
        EXPECT_EQ(frame.opened[0].path, longPath);
        EXPECT_EQ(frame.opened[0].pageIndex, 3);
        EXPECT_EQ(frame.opened[0].addPage, 1);
        EXPECT_EQ(frame.opened[0].discard, 1);
        EXPECT_EQ(frame.openFlags[0], 1);
    }
    // Posted to a frame that is gone before the event loop runs: the request goes with it (the
    // leak checker sees it freed).
    {
        // Held by pointer so that the frame can be destroyed while two events still wait for it.
        // Qt removes an object's pending events when the object is destroyed.
        auto frame = std::make_unique<AnsweringFrame>();
        RequestOpenNote(QStringLiteral("/a/b.kvx"), 0, 0, 0, 0);
        EXPECT_TRUE(PostMessageToMainFrame(1400, 1, 2));
        frame.reset();
    }
    EXPECT_EQ(GetMainFrameWindow(), nullptr);
    // If a posted event had outlived the frame, it would be delivered here to a deleted object.
    QCoreApplication::processEvents();
}

TEST(CommonUtilRelayTest, AWorkerSendWaitsForTheUiThreadsAnswer) {
    AnsweringFrame frame;
    frame.answer = 77;
    std::atomic<intptr_t> result{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // This call blocks the worker until the UI thread has handled the message. The UI thread
        // therefore keeps processing events below and joins afterwards; joining first would leave
        // both threads waiting for each other.
        result = SendMessageToMainFrame(1500, 0, 0);
        // Set after the result, so once the loop sees done the answer is already stored.
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(result.load(), 77);
}

TEST(CommonUtilWatcherTest, EntriesAreKeptLowerCaseWithTheirSeparator) {
    CWatcherIgnoreList list;
    list.Add(QStringLiteral("/Home/Me/B.KVX"));
    list.Add(QStringLiteral("C:\\Data\\A.kvx"));
    // The separator follows each entry, the last one included, so the end of a path can be matched
    // together with it.
    EXPECT_EQ(list.Text(), QStringLiteral("/home/me/b.kvx</||/>c:\\data\\a.kvx</||/>"));
    EXPECT_TRUE(list.Contains(QStringLiteral("/HOME/me/b.kvx")));
    EXPECT_TRUE(list.Contains(QStringLiteral("c:\\data\\A.KVX")));
    // A path that only ends like an entry, or begins like one, is not in the list.
    EXPECT_FALSE(list.Contains(QStringLiteral("me/b.kvx")));
    // This text opens the list but is followed by .kvx instead of a separator. The one before it,
    // me/b.kvx, does stand right in front of a separator but starts in the middle of an entry.
    // Both ends have to match.
    EXPECT_FALSE(list.Contains(QStringLiteral("/home/me/b")));
    list.Clear();
    EXPECT_TRUE(list.Text().isEmpty());
    EXPECT_FALSE(list.Contains(QStringLiteral("/home/me/b.kvx")));

    // The two global lists are separate.
    ClearWatcherIgnoreList();
    // The lists are global, so they are emptied before the exact text is compared and again at the
    // end for the tests that follow.
    ClearSyncWatcherIgnoreList();
    AddWatcherIgnorePath(QStringLiteral("/X"));
    AddSyncWatcherIgnorePath(QStringLiteral("/Y"));
    EXPECT_EQ(WatcherIgnoreList().Text(), QStringLiteral("/x</||/>"));
    EXPECT_EQ(SyncWatcherIgnoreList().Text(), QStringLiteral("/y</||/>"));
    ClearWatcherIgnoreList();
    ClearSyncWatcherIgnoreList();
}

TEST(CommonUtilWatcherTest, WritersOnManyThreadsLoseNoEntry) {
    CWatcherIgnoreList list;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&list, t] {
            // The thread number is captured by value, because the loop variable moves on while the
            // thread runs. Each writer has its own paths, so no entry repeats another.
            for (int i = 0; i < 200; ++i) list.Add(QStringLiteral("/T%1/F%2").arg(t).arg(i));
        });
    // Reads while the writers are still adding. The answer depends on timing and is dropped; the
    // point is that reading and writing overlap.
    for (int i = 0; i < 200; ++i) (void)list.Contains(QStringLiteral("/t0/f1"));
    for (std::thread& w : writers) w.join();
    // One separator per entry: 4 threads times 200 entries make 800.
    EXPECT_EQ(list.Text().count(QStringLiteral("</||/>")), 800);
    EXPECT_TRUE(list.Contains(QStringLiteral("/t3/f199")));
}

TEST(CommonUtilFolderTest, FilesComeLastFoundFirstWithoutFolders) {
    kavel_test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    for (const char* name : {"a", "b", "c", ".hidden.png"})
        kavel_test::WriteFile(dir.path() + "/" + name, "x");
    std::filesystem::create_directories(dir.path() + "/sub");
    kavel_test::WriteFile(dir.path() + "/sub/d", "x");
    // The old entry shows that the list is replaced and not appended to.
    QStringList list{QStringLiteral("stale")};
    // The result is 1 for a folder that was read, not the number of files; four files are listed
    // here. The file inside sub is left out along with the folder.
    EXPECT_EQ(getDirectroyFileAllList(folder, &list), 1);
    EXPECT_EQ(list,
              (QStringList{folder + "/c", folder + "/b", folder + "/a", folder + "/.hidden.png"}));
    EXPECT_EQ(getDirectoryFileList(folder + "/*.png", &list), 1);
    EXPECT_EQ(list, QStringList{folder + "/.hidden.png"});

    list = QStringList{QStringLiteral("stale")};
    // A folder that cannot be read gives 0 and still empties the list, so old entries cannot be
    // taken for results.
    EXPECT_EQ(getDirectroyFileAllList(folder + "/missing", &list), 0);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(getDirectoryFileList(folder + "/*.*", nullptr), 0);
}

// A pattern whose only slash is the first names a file of the root folder, never one of the
// working folder.
TEST(CommonUtilFolderTest, PatternUnderTheRootListsTheRootFolder) {
    kavel_test::TempDir dir;
    const std::string name = "kavel-root-pattern-probe.png";
    kavel_test::WriteFile(dir.path() + "/" + name, "x");
    // The test means nothing if the root folder happens to hold a file of this name, so that is
    // ruled out first.
    ASSERT_FALSE(std::filesystem::exists("/" + name));
    const QString before = QDir::currentPath();
    // The working folder now contains the probe. A pattern cut down to an empty folder name would
    // be looked up here and find it.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.path())));
    QStringList list{QStringLiteral("stale")};
    const int found = getDirectoryFileList(QString::fromStdString("/" + name), &list);
    // Restored before the checks and before the temporary folder is removed, since the working
    // folder is shared by the whole process.
    QDir::setCurrent(before);
    // The root folder was read, hence 1, though nothing in it matched and the list is empty.
    EXPECT_EQ(found, 1);
    EXPECT_TRUE(list.isEmpty()) << list.join(QLatin1Char(' ')).toStdString();
}

TEST(CommonUtilStringTest, ConversionsKeepTheText) {
    // Each line feed gets a carriage return in front, even if one is there already: a\r\nb becomes
    // a\r\r\nb. The last case adds a letter outside Latin and a character that takes two UTF-16
    // units.
    const struct {
        const char16_t* in;
        const char16_t* crlf;
    } cases[] = {
        {u"a\nb", u"a\r\nb"},
        {u"a\r\nb", u"a\r\r\nb"},
        {u"\n\n", u"\r\n\r\n"},
        {u"", u""},
        {u"\u05d0\U0001F600\n", u"\u05d0\U0001F600\r\n"},
    };
    for (const auto& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        SCOPED_TRACE(in.toStdString());
        Orvi::String sdk;
        ASSERT_TRUE(CstringToSstring(in, &sdk));
        // The plain conversion is the exact inverse and leaves line feeds as they are; the next
        // line is the one that adds carriage returns.
        EXPECT_EQ(SstringToCstring(&sdk), in);
        EXPECT_EQ(SstringToCstringCrLf(&sdk), QString::fromUtf16(c.crlf));
        char* narrow = nullptr;
        ASSERT_TRUE(WChar2Utf8Char(in, &narrow));
        EXPECT_EQ(QString::fromUtf8(narrow), in);
        // The converter allocates the text with new[] and the caller owns it.
        delete[] narrow;
    }
    EXPECT_EQ(SstringToCstringCrLf(nullptr), QString());
    EXPECT_FALSE(WChar2Char(QStringLiteral("x"), nullptr));
    char* narrow = nullptr;
    ASSERT_TRUE(WChar2Char(QStringLiteral("plain"), &narrow));
    EXPECT_STREQ(narrow, "plain");
    delete[] narrow;
}

TEST(CommonUtilStringTest, TheLeadingNumberSaturatesAtTheIntRange) {
    // Reading skips leading blanks, takes one sign and stops at the first character that is not a
    // digit, so 17px gives 17. In "- 5" a blank follows the sign and the result is 0. Values past
    // either end stick to the int limits. The lowest is written as -2147483647 - 1 because
    // 2147483648 does not fit an int literal.
    const struct {
        const char16_t* text;
        int value;
    } cases[] = {
        {u"42", 42},
        {u" \t\r\n17px", 17},
        {u"+8", 8},
        {u"-12x", -12},
        {u"-0", 0},
        {u"", 0},
        {u"abc", 0},
        {u"- 5", 0},
        {u"2147483647", 2147483647},
        {u"2147483648", 2147483647},
        {u"99999999999999999999999", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"-99999999999999999999999", -2147483647 - 1},
        // Only the C blanks lead a number.
        {u"\u30005", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WtoiSaturated(QString::fromUtf16(c.text)), c.value)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(CommonUtilPictureTest, SmallThumbnailsHaveTheirListSizes) {
    // 200 by 300 pixels of 4 bytes; the row length passed below is 200 * 4 = 800.
    std::vector<uint8_t> pixels(200 * 300 * 4, 0xff);
    Orvi::Bitmap* page = Orvi::BitmapFactory::CreateBitmap(pixels.data(), 200, 300, 800,
                                                           Orvi::Bitmap::FORMAT_ARGB32, false);
    ASSERT_NE(page, nullptr);
    // The flag picks the size and the source's 200 by 300 does not: 81 by 113 when false, 114 by
    // 81 when true.
    EXPECT_EQ(MakeSmallThumbnail(page, false).size(), QSize(81, 113));
    EXPECT_EQ(MakeSmallThumbnail(page, true).size(), QSize(114, 81));
    EXPECT_TRUE(MakeSmallThumbnail(nullptr, true).isNull());
    Orvi::BitmapFactory::DestroyBitmap(page);

    QImage source(10, 10, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::red);
    // The numbers are edges, not a size: 15 - 5 = 10 wide and 8 - 5 = 3 high. The source is 10
    // wide, so its columns 5 to 9 fill the left half and the rest stays transparent. Pixel (9, 2)
    // would be source (14, 7).
    const QImage part = CopyCBitmapRect(source, 5, 5, 15, 8);
    ASSERT_EQ(part.size(), QSize(10, 3));
    EXPECT_EQ(part.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(part.pixelColor(9, 2).alpha(), 0);  // outside the source
    EXPECT_TRUE(CopyCBitmapRect(source, 5, 5, 5, 8).isNull());
    // The width from INT_MIN to INT_MAX does not fit an int, so the rectangle is turned down
    // instead of wrapping to a small or negative size.
    EXPECT_TRUE(CopyCBitmapRect(source, INT_MIN, 0, INT_MAX, 1).isNull());
    EXPECT_EQ(CreateScaledCBitmap(source, 3, 4).size(), QSize(3, 4));
}

// A picture whose pixels are given row by row (premultiplied ARGB words).
QImage CommonUtilPicture(int width, int height, std::vector<QRgb> pixels) {
    // The vector is read at y * width + x, so it must hold at least width * height words. setPixel
    // stores them as they are in this format, which lets tests compare with the same constants.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, pixels[static_cast<size_t>(y * width + x)]);
    }
    return image;
}

constexpr QRgb kUtilRed = 0xffff0000;
constexpr QRgb kUtilBlue = 0xff0000ff;
constexpr QRgb kUtilGreen = 0xff00ff00;
constexpr QRgb kUtilClear = 0x00000000;
// Premultiplied means the colour is already scaled by the alpha: full red at alpha 0x80 is stored
// as 0x80, not 0xff.
constexpr QRgb kUtilHalfRed = 0x80800000;  // red at half cover, premultiplied

// A green target the helpers draw on.
QImage CommonUtilTarget() {
    QImage target(10, 10, QImage::Format_ARGB32_Premultiplied);
    target.fill(kUtilGreen);
    return target;
}

TEST(CommonUtilPictureTest, BlitsReplaceTheTargetsPixels) {
    // Left column red, then blue, then a clear and a half-covered one.
    const QImage source = CommonUtilPicture(4, 2,
                                            {kUtilRed, kUtilBlue, kUtilClear, kUtilHalfRed,
                                             kUtilRed, kUtilBlue, kUtilClear, kUtilHalfRed});
    QImage target = CommonUtilTarget();
    {
        // The painter lives in its own block so that it has finished before the target's pixels
        // are read.
        QPainter dc(&target);
        // Takes a 3 by 2 piece starting at source column 1 and puts it at (5, 6). Blue, clear and
        // half red land in columns 5, 6 and 7; the checks at columns 4 and 8 and row 5 show that
        // nothing spilled over.
        BlitBitmap(source, dc, 5, 6, 3, 2, 1, 0);
        BlitBitmap(source, dc, 0, 0, 0, 2, 0, 0);    // empty: nothing
        BlitBitmap(QImage(), dc, 0, 0, 4, 2, 0, 0);  // no picture: nothing
    }
    EXPECT_EQ(target.pixel(5, 6), kUtilBlue);
    EXPECT_EQ(target.pixel(6, 6), kUtilClear);  // copied, not laid over the green
    EXPECT_EQ(target.pixel(7, 7), kUtilHalfRed);
    EXPECT_EQ(target.pixel(4, 6), kUtilGreen);
    EXPECT_EQ(target.pixel(8, 6), kUtilGreen);
    EXPECT_EQ(target.pixel(5, 5), kUtilGreen);
    EXPECT_EQ(target.pixel(0, 0), kUtilGreen);

    // Stretched: the source rectangle fills the target rectangle.
    target = CommonUtilTarget();
    {
        QPainter dc(&target);
        // The 2 by 2 source grows to 8 by 4, four times as wide, so columns 0 to 3 are red and 4
        // to 7 are blue.
        StretchBlitBitmap(source, dc, 0, 0, 8, 4, 0, 0, 2, 2);
        StretchBlitBitmap(source, dc, 0, 5, 4, 4, 0, 0, 0, 2);  // empty source: nothing
    }
    EXPECT_EQ(target.pixel(0, 0), kUtilRed);
    EXPECT_EQ(target.pixel(7, 3), kUtilBlue);
    EXPECT_EQ(target.pixel(8, 0), kUtilGreen);
    EXPECT_EQ(target.pixel(0, 5), kUtilGreen);
}

TEST(CommonUtilPictureTest, AWholeBitmapStretchesUprightOrUpsideDown) {
    const QImage source = CommonUtilPicture(1, 2, {kUtilRed, kUtilBlue});  // red over blue
    const struct {
        bool upsideDown;
        QRgb top;
        QRgb bottom;
    } cases[] = {{false, kUtilRed, kUtilBlue}, {true, kUtilBlue, kUtilRed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.upsideDown);
        QImage target = CommonUtilTarget();
        {
            QPainter dc(&target);
            // At (2, 2) with size 6 by 8 the picture covers columns 2 to 7 and rows 2 to 9. The
            // checks use its first and last pixel and a neighbour on each side.
            StretchBlitWholeBitmap(source, dc, c.upsideDown, 2, 2, 6, 8);
            // Asks for the whole target, so if a null picture drew anything the green neighbours
            // would be lost.
            StretchBlitWholeBitmap(QImage(), dc, c.upsideDown, 0, 0, 10, 10);
        }
        EXPECT_EQ(target.pixel(2, 2), c.top);
        EXPECT_EQ(target.pixel(7, 9), c.bottom);
        EXPECT_EQ(target.pixel(1, 2), kUtilGreen);
        EXPECT_EQ(target.pixel(8, 9), kUtilGreen);
    }
}

TEST(CommonUtilPictureTest, CopiesComeOutOpaqueOnBlack) {
    const QImage source = CommonUtilPicture(2, 2, {kUtilRed, kUtilClear, kUtilHalfRed, kUtilBlue});
    const QImage clone = CloneBitmapThroughGdiplus(source);
    ASSERT_EQ(clone.size(), QSize(2, 2));
    EXPECT_EQ(clone.pixel(0, 0), kUtilRed);
    EXPECT_EQ(clone.pixel(1, 0), 0xff000000u);  // clear becomes black
    // Over black the premultiplied red of 0x80 is kept and the alpha rises to full.
    EXPECT_EQ(clone.pixel(0, 1), 0xff800000u);  // half red over black
    EXPECT_EQ(clone.pixel(1, 1), kUtilBlue);
    EXPECT_TRUE(CloneBitmapThroughGdiplus(QImage()).isNull());

    // A copy is upside down.
    const QImage copy = CopyCBitmap(source);
    ASSERT_EQ(copy.size(), QSize(2, 2));
    // Row 0 of the copy is row 1 of the source, so the half red comes first, and it is laid on
    // black as in the clone.
    EXPECT_EQ(copy.pixel(0, 0), 0xff800000u);
    EXPECT_EQ(copy.pixel(1, 0), kUtilBlue);
    EXPECT_EQ(copy.pixel(0, 1), kUtilRed);
    EXPECT_EQ(copy.pixel(1, 1), 0xff000000u);
    EXPECT_TRUE(CopyCBitmap(QImage()).isNull());

    // An image is laid on white first; a painter is required.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter dc(&device);
    const QImage onWhite = ImageToCBitmap(source, &dc);
    ASSERT_EQ(onWhite.size(), QSize(2, 2));
    EXPECT_EQ(onWhite.pixel(1, 0), 0xffffffffu);
    // Half red over white: 128 + 127 = 255 for red, while green and blue get the 127 that white
    // shows through.
    EXPECT_EQ(onWhite.pixel(0, 1), QColor(255, 127, 127).rgb());
    EXPECT_EQ(onWhite.pixel(0, 0), kUtilRed);
    EXPECT_TRUE(ImageToCBitmap(source, nullptr).isNull());
    EXPECT_TRUE(ImageToCBitmap(QImage(), &dc).isNull());
}

TEST(CommonUtilPictureTest, AnSdkBitmapIsDescribedOverItsOwnPixels) {
    // Rows are 30 * 4 + 8 = 128 bytes long, 8 more than the pixels need. The width in bytes
    // reported below must be 128 and not 120, or a reader would drift further off with each row.
    std::vector<uint8_t> pixels(128 * 20, 0x11);
    Orvi::Bitmap* bitmap = Orvi::BitmapFactory::CreateBitmap(pixels.data(), 30, 20, 30 * 4 + 8,
                                                             Orvi::Bitmap::FORMAT_ARGB32, false);
    ASSERT_NE(bitmap, nullptr);
    const KavelBitmapInfo info = convertBitmapFromOrvi(bitmap);
    EXPECT_EQ(info.bmType, 0);
    EXPECT_EQ(info.bmWidth, 30);
    EXPECT_EQ(info.bmHeight, 20);
    EXPECT_EQ(info.bmWidthBytes, 128);
    EXPECT_EQ(info.bmPlanes, 1);
    EXPECT_EQ(info.bmBitsPixel, 32);
    // The description points into the bitmap's own buffer and copies nothing, so it must not be
    // used after the bitmap is destroyed.
    EXPECT_EQ(info.bmBits, bitmap->GetBuffer());
    Orvi::BitmapFactory::DestroyBitmap(bitmap);

    const KavelBitmapInfo none = convertBitmapFromOrvi(nullptr);
    EXPECT_EQ(none.bmWidth, 0);
    EXPECT_EQ(none.bmHeight, 0);
    EXPECT_EQ(none.bmWidthBytes, 0);
    EXPECT_EQ(none.bmPlanes, 0);
    EXPECT_EQ(none.bmBitsPixel, 0);
    EXPECT_EQ(none.bmBits, nullptr);
}

TEST(CommonUtilPictureTest, PngResourcesLoadByIdNameAndStream) {
    // An empty size is invalid in Qt and means that the size is not checked for that picture. The
    // last id names no resource and has to fail in each loader.
    const struct {
        unsigned id;
        QSize size;
    } pictures[] = {{3751, {377, 671}}, {3915, {352, 528}}, {1468, {}}, {999999, {}}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.id);
        const QImage byImage = LoadPngResourceImage(p.id);
        std::unique_ptr<QIODevice> stream = LoadPngResourceStream(p.id);
        if (p.id == 999999) {
            EXPECT_EQ(stream, nullptr);
            EXPECT_TRUE(byImage.isNull());
            EXPECT_TRUE(LoadCImageFromPngResource(p.id).isNull());
            EXPECT_TRUE(LoadBitmapFromPngResource(p.id).isNull());
            EXPECT_TRUE(LoadPngResourceBitmapByName(QString::number(p.id)).isNull());
            continue;
        }
        ASSERT_FALSE(byImage.isNull());
        if (p.size.isValid()) {
            EXPECT_EQ(byImage.size(), p.size);
        }
        ASSERT_NE(stream, nullptr);
        const QImage fromStream = LoadImageFromStream(stream.get());
        // The image loaded by id is the reference; the stream and the other loaders must give the
        // same pixels. By name, both the bare number and the number after # are accepted.
        EXPECT_EQ(fromStream, byImage);
        EXPECT_EQ(LoadCImageFromPngResource(p.id), byImage);
        EXPECT_EQ(LoadBitmapFromPngResource(p.id), byImage);
        EXPECT_EQ(LoadPngResourceBitmapByName(QString::number(p.id)), byImage);
        EXPECT_EQ(LoadPngResourceBitmapByName(QStringLiteral("#%1").arg(p.id)), byImage);
    }
    EXPECT_TRUE(LoadPngResourceBitmapByName(QString()).isNull());
    EXPECT_TRUE(LoadPngResourceBitmapByName(QStringLiteral("no such picture")).isNull());
    EXPECT_TRUE(LoadImageFromStream(nullptr).isNull());
    QByteArray junk("not a picture at all");
    QBuffer buffer(&junk);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_TRUE(LoadImageFromStream(&buffer).isNull());
    // This buffer is not opened, so it cannot be read and gives a null image like the junk data.
    QBuffer closed(&junk);
    EXPECT_TRUE(LoadImageFromStream(&closed).isNull());
}

TEST(CommonUtilPictureTest, APngResourceIsDrawnIntoTheCornerOfItsOwnSize) {
    QImage bitmap;
    ASSERT_EQ(LoadPngResourceToCBitmap(3751, &bitmap), 1);
    // The bitmap has the picture's full size although the drawing fills just a corner of it.
    ASSERT_EQ(bitmap.size(), QSize(377, 671));
    // The page's grey in (0, 0, 100, 122), black beyond it; every pixel opaque.
    const QColor inside = QColor::fromRgba(bitmap.pixel(50, 60));
    EXPECT_EQ(inside.alpha(), 255);
    EXPECT_GT(inside.red(), 180);
    EXPECT_EQ(bitmap.pixel(200, 300), 0xff000000u);
    // Column 100 and row 122 are the first ones outside the drawn corner, so these two checks pin
    // its exact edges.
    EXPECT_EQ(bitmap.pixel(100, 10), 0xff000000u);
    EXPECT_EQ(bitmap.pixel(10, 122), 0xff000000u);

    EXPECT_EQ(LoadPngResourceToCBitmap(3751, nullptr), 0);
    QImage kept(3, 3, QImage::Format_ARGB32_Premultiplied);
    kept.fill(kUtilGreen);
    EXPECT_EQ(LoadPngResourceToCBitmap(999999, &kept), 0);
    // A failed load leaves the caller's bitmap untouched.
    EXPECT_EQ(kept.pixel(1, 1), kUtilGreen);
}

TEST(CommonUtilPathTest, PathGlobalsAreCopiedOnceFromTheApplicationPaths) {
    kavel_test::TempDir scratch;
    const ProgramPaths before = programPaths();
    ProgramPaths first = before;
    first.dataRoot = scratch.path() + "/data";
    first.scribletFolder = first.dataRoot + "/Scriblet";
    first.thumbnailCache = scratch.path() + "/thumbs";
    first.cacheFolder = scratch.path() + "/cache";
    first.downloadFolder = scratch.path() + "/download";
    setProgramPaths(first);

    CPathGlobalTable table;
    EXPECT_FALSE(table.Filled());
    EXPECT_TRUE(table.Values().dataFolder.isEmpty());
    table.Init();
    ASSERT_TRUE(table.Filled());
    const CPathGlobals filled = table.Values();
    const QString root = QString::fromStdString(scratch.path());
    EXPECT_EQ(filled.dataFolder, root + "/data");
    EXPECT_EQ(filled.scribletFolder, root + "/data/Scriblet");
    // Compared with what the path function returns, because the folder may be derived from the
    // configured one. The check that follows makes sure it still lies in the scratch folder.
    EXPECT_EQ(filled.thumbnailCacheFolder, QString::fromStdString(getThumbnailCacheFolder()));
    EXPECT_TRUE(filled.thumbnailCacheFolder.startsWith(root))
        << filled.thumbnailCacheFolder.toStdString();
    EXPECT_EQ(filled.downloadFolder, QString::fromStdString(getDownloadFolder()));
    EXPECT_EQ(filled.clipArtCacheFolder, QString::fromStdString(getClipArtCacheFolder()));
    EXPECT_EQ(filled.deleteItemFolder, QString::fromStdString(getDeleteItemFolder()));
    EXPECT_EQ(filled.programFolder, QString::fromStdString(getProgramFolder()));
    EXPECT_EQ(filled.voiceMemoFolderName, QStringLiteral("VoiceMemo"));
    EXPECT_EQ(filled.scribletAppName, QStringLiteral("Quick Note"));
    EXPECT_EQ(filled.scribletInCallAppName, QStringLiteral("Quick Note In Call"));

    // Paths that change afterwards do not reach the table.
    ProgramPaths second = first;
    second.dataRoot = scratch.path() + "/other";
    second.thumbnailCache = scratch.path() + "/other-thumbs";
    setProgramPaths(second);
    // Init on a filled table changes nothing, so the first paths stay even though the program's
    // paths are now different.
    table.Init();
    EXPECT_EQ(table.Values().dataFolder, root + "/data");
    EXPECT_EQ(table.Values().thumbnailCacheFolder, filled.thumbnailCacheFolder);
    // Restored before InitPathGlobals runs: a filled table keeps its paths, and the program's
    // table must not keep a scratch folder that is about to be removed.
    setProgramPaths(before);

    // The program's own table is filled by the start-up's call.
    InitPathGlobals();
    EXPECT_TRUE(PathGlobalTable().Filled());
}

// A saved note with the application name, locked when the password is not empty.
std::string WriteCommonUtilNote(const std::string& appDir, const std::string& path,
                                const std::string& appName, const std::string& password,
                                bool landscape = false) {
    using kavel_test::Str;
    std::filesystem::create_directories(appDir);
    {
        // The block closes and destroys the document before the file is locked by its path. The
        // helper returns a value, so it uses EXPECT; ASSERT works only in functions returning
        // void.
        Orvi::NoteDoc note;
        EXPECT_TRUE(note.Construct(
            Str(appDir).get(), landscape ? Orvi::ORIENTATION_LANDSCAPE : Orvi::ORIENTATION_PORTRAIT,
            landscape ? 800 : 450, landscape ? 450 : 800));
        EXPECT_NE(note.AppendPage(), nullptr);
        EXPECT_TRUE(note.SetAppName(Str(appName).get()));
        EXPECT_TRUE(note.Save(Str(path).get()));
        note.Close(true);
    }
    if (!password.empty()) {
        EXPECT_TRUE(Orvi::NoteFile::Lock(Str(appDir).get(), Str(path).get(), Str(password).get()));
    }
    return path;
}

TEST(CommonUtilNoteTest, QuickMemosAreKnownByTheirExactName) {
    kavel_test::ScratchCacheFolder cache;
    const std::string app = cache.path() + "/app";
    const struct {
        const char* appName;
        bool scriblet;
    } cases[] = {
        {"Quick Note", true},  {"Quick Note In Call", true},
        {"quick note", false}, {"Quick Note ", false},
        {"Kavel", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appName);
        // The counter gives each case its own file, so no case reads the note of the one before.
        const std::string path = cache.path() + "/n" + std::to_string(n++) + ".kvx";
        WriteCommonUtilNote(app, path, c.appName, "");
        // The comparison is exact: a different case or a trailing blank makes it an ordinary note.
        // Junk and missing files, further down, also answer false instead of failing.
        EXPECT_EQ(IsScribletNote(QString::fromStdString(path)), c.scriblet);
        EXPECT_FALSE(IsLockedNote(QString::fromStdString(path)));
    }
    const std::string locked =
        WriteCommonUtilNote(app, cache.path() + "/l.kvx", "Quick Note", "pw");
    EXPECT_TRUE(IsLockedNote(QString::fromStdString(locked)));
    kavel_test::WriteFile(cache.path() + "/junk.kvx", "junk");
    EXPECT_FALSE(IsScribletNote(QString::fromStdString(cache.path() + "/junk.kvx")));
    EXPECT_FALSE(IsLockedNote(QString::fromStdString(cache.path() + "/junk.kvx")));
    EXPECT_FALSE(IsScribletNote(QString::fromStdString(cache.path() + "/none.kvx")));
}

TEST(CommonUtilNoteTest, ALockedNotesCoverIsThePlainPageWithTheBindingStrip) {
    kavel_test::ScratchCacheFolder cache;
    const std::string app = cache.path() + "/app";
    const std::string note = WriteCommonUtilNote(app, cache.path() + "/l.kvx", "Kavel", "pw");
    // Compared again after the cover is made, to show that reading the locked note did not write
    // to it.
    const auto before = std::filesystem::last_write_time(note);
    const QString out = QString::fromStdString(cache.path() + "/cover.png");
    ASSERT_TRUE(MakeNoteCoverImage(out, QString::fromStdString(note)));
    QImage cover(out);
    ASSERT_EQ(cover.size(), QSize(450, 800));
    // Grey page under, blue strip along the left edge.
    const QColor page = cover.pixelColor(300, 400);
    EXPECT_EQ(page.red(), page.blue());
    // Equal red and blue with a high value make a light grey. The strip is then recognised by its
    // blue lead of more than 60, which leaves room for small changes in shade.
    EXPECT_GT(page.red(), 180);
    const QColor strip = cover.pixelColor(10, 400);
    EXPECT_GT(strip.blue(), strip.red() + 60);
    EXPECT_EQ(std::filesystem::last_write_time(note), before);

    // A save that cannot be made reports failure and leaves nothing.
    const QString nowhere = QString::fromStdString(cache.path() + "/missing/cover.png");
    EXPECT_FALSE(MakeNoteCoverImage(nowhere, QString::fromStdString(note)));
    // The missing folder is not created for the caller, and no partial file stays behind.
    EXPECT_FALSE(QFile::exists(nowhere));
}

// The cover as the golden comparison reads it.
kavel_test::Picture CommonUtilCoverPicture(const QString& path) {
    // Brought to one fixed pixel format first, since the format of a loaded PNG depends on the
    // file.
    const QImage cover = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return kavel_test::PictureOf(cover.constBits(), cover.width(), cover.height(),
                                 static_cast<int>(cover.bytesPerLine()));
}

TEST(CommonUtilCoverGoldenTest, ALockedNotesCover) {
    kavel_test::ScratchCacheFolder cache;
    const std::string note =
        WriteCommonUtilNote(cache.path() + "/app", cache.path() + "/l.kvx", "Kavel", "pw");
    const QString out = QString::fromStdString(cache.path() + "/cover.png");
    ASSERT_TRUE(MakeNoteCoverImage(out, QString::fromStdString(note)));
    // Compares the whole picture with the stored one, where the test above samples a few points.
    kavel_test::ExpectGolden(kavel_test::kGoldenDir, "app", "note_cover_locked",
                             CommonUtilCoverPicture(out));
}

// Stands in for the engine's page capture: a landscape page of the thumbnail's size, white with
// a red block in its lower right corner and a green bar along its left edge.
class CommonUtilLandscapeCapture : public PageThumbnailer {
public:
    bool savePageThumbnail(const std::string&, int32_t pageIndex, double,
                           const std::string& pngPath) override {
        // Counted before the page check, so a request for a wrong page shows up in the count as
        // well.
        ++captures;
        if (pageIndex != 0) return false;
        QImage page(280, 158, QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.fillRect(QRect(200, 100, 80, 58), QColor(220, 30, 30));
        painter.fillRect(QRect(0, 0, 24, 158), QColor(30, 160, 60));
        // Ends the painting before the image is saved, while the painter is still in scope.
        painter.end();
        return page.save(QString::fromStdString(pngPath), "PNG");
    }
    int captures = 0;
};

TEST(CommonUtilCoverGoldenTest, ALandscapeNotesFirstPageTurnedUpright) {
    kavel_test::ScratchCacheFolder scratch;
    const ProgramPaths pathsBefore = programPaths();
    ProgramPaths paths = pathsBefore;
    paths.dataRoot = scratch.path() + "/Data";
    paths.scribletFolder = paths.dataRoot + "/Scriblet";
    paths.thumbnailCache = scratch.path() + "/thumbs";
    paths.cacheFolder = scratch.path() + "/cache";
    for (const std::string& folder : {paths.dataRoot, paths.thumbnailCache, paths.cacheFolder})
        std::filesystem::create_directories(folder);
    // The paths are set after their folders exist and before the note is written and its rows are
    // built, since those steps use them.
    setProgramPaths(paths);
    DbManager::setDatabasePath(scratch.path() + "/Kavel/Kavel.db");
    CommonUtilLandscapeCapture capture;

    // The library row of the note's pages, then the thumbnail its capture draws.
    const std::string note = WriteCommonUtilNote(scratch.path() + "/app",
                                                 paths.dataRoot + "/wide.kvx", "Kavel", "", true);
    ASSERT_EQ(NoteRows::buildPageRows(note, nullptr, nullptr, nullptr), 1);
    // The program keeps a plain pointer to this local object, so it is set back to null as soon as
    // the cover is made.
    setPageThumbnailer(&capture);
    const QString out = QString::fromStdString(scratch.path() + "/cover.png");
    const bool made = MakeNoteCoverImage(out, QString::fromStdString(note));
    setPageThumbnailer(nullptr);
    // The connection is closed before the database path changes. This clean-up stands ahead of the
    // ASSERT on made, which would leave the function early and keep the scratch settings for later
    // tests.
    DbManager::closeThreadConnection();
    DbManager::setDatabasePath("");
    setProgramPaths(pathsBefore);
    ASSERT_TRUE(made);
    // One capture means the cover came from the first page's thumbnail and that it was drawn once.
    EXPECT_EQ(capture.captures, 1);

    // Turned a quarter to the left: the corner block is top right, the edge bar at the bottom.
    const QImage cover(out);
    ASSERT_EQ(cover.size(), QSize(450, 800));
    // Turned left, the right edge of the 280 by 158 page becomes the top. The 80 wide block covers
    // about 80 / 280 * 800 = 229 rows there, from column 100 / 158 * 450 = 285 on, so (400, 60) is
    // inside it. The 24 wide bar becomes about the last 69 rows, which include row 790.
    const QColor corner = cover.pixelColor(400, 60);
    EXPECT_GT(corner.red(), 180);
    EXPECT_LT(corner.green(), 80);
    const QColor bottom = cover.pixelColor(300, 790);
    EXPECT_GT(bottom.green(), 120);
    EXPECT_LT(bottom.red(), 80);
    const QColor middle = cover.pixelColor(300, 400);
    EXPECT_GT(middle.red(), 240);
    EXPECT_GT(middle.blue(), 240);
    kavel_test::ExpectGolden(kavel_test::kGoldenDir, "app", "note_cover_landscape",
                             CommonUtilCoverPicture(out));
}

}  // namespace
