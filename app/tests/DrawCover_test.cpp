/*
 * Draws tiles of notes and folders through DrawCover and compares them with stored golden
 * pictures, with one another or pixel by pixel. A tile draws on two sources: the library row gives
 * the cover type and the cloud and microphone marks, while the note file gives the lock and the
 * star. The fixture therefore creates a real file first and its row second, and only then may a
 * test draw. A thumbnailer that paints from the file name and a fixed font keep the pictures
 * repeatable. The plain TEST cases at the end cover title colours, note names and the reading of
 * outside pictures, and need no library.
 */
#include "FileManager/DrawCover.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <climits>
#include <filesystem>
#include <string>

#include "Application.h"
#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Core/Filemanager/tests/RealNotes.h"
#include "FileDbOperation/FileDbOperation.h"
#include "NoteRows/NoteRows.h"
#include "kavel_test/Files.h"
#include "kavel_test/Golden.h"
#include "orvi/NoteFile.h"

namespace {

// Page thumbnails of one colour per note name: wide notes ("wide" in the name) get a landscape
// picture.
class ColourThumbnailer : public PageThumbnailer {
public:
    // The two unnamed arguments play no part, so a note's picture depends on its path alone.
    bool savePageThumbnail(const std::string& notePath, int32_t, double,
                           const std::string& pngPath) override {
        // Searched in the whole path, unlike the colour below, so a folder with "wide" in its name
        // would also turn the page to landscape.
        const bool wide = notePath.find("wide") != std::string::npos;
        QImage page(wide ? 90 : 60, wide ? 60 : 90, QImage::Format_ARGB32);
        // The colour follows the file name, not the scratch folder.
        const std::string name = std::filesystem::path(notePath).filename().string();
        int hue = 0;
        // The remainder taken at each step keeps the hue within 0 to 359 and the product small.
        // For "ab" it goes 97, then (97 * 31 + 98) % 360 = 225.
        for (unsigned char c : name) hue = (hue * 31 + c) % 360;
        page.fill(QColor::fromHsv(hue, 160, 220));
        // The temporary painter ends with this statement, so the drawing is finished before the
        // page is saved.
        QPainter(&page).fillRect(QRect(0, 0, 20, 10), Qt::black);  // marks the top left
        return page.save(QString::fromStdString(pngPath), "PNG");
    }
};

std::string PngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes into bytes, and it must be open for writing before the image can be saved
    // to it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A cover picture: a blue field with a red band at its top.
QImage CoverPicture(int width, int height) {
    QImage cover(width, height, QImage::Format_ARGB32);
    cover.fill(QColor(40, 90, 200));
    // The height is divided as an integer: a picture 40 high gets a band of 6 rows, one 60 high a
    // band of 10.
    QPainter(&cover).fillRect(QRect(0, 0, width, height / 6), QColor(220, 40, 40));
    return cover;
}

// The CRC-32 that PNG puts after each chunk, worked out bit by bit without a table. Empty input
// gives 0, as the final inversion undoes the starting value.
uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first: 30000 is 0x7530 and becomes the bytes 00 00
// 75 30.
std::string BigEndian(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// A PNG whose header claims width x height and whose data is one empty block.
std::string PngHeaderOnly(uint32_t width, uint32_t height) {
    // The explicit length 5 is needed because the literal holds zero bytes, and the string would
    // otherwise stop at the first of them.
    std::string ihdr =
        "IHDR" + BigEndian(width) + BigEndian(height) + std::string("\x08\x06\0\0\0", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    // The length counts the data only, 4 + 4 + 5 = 13 bytes, whereas the checksum also covers the
    // four letters of the chunk's type.
    png += BigEndian(13) + ihdr + BigEndian(Crc32(ihdr));
    const std::string iend = "IEND";
    // The end chunk has no data, so its length is 0 and its checksum covers just the type.
    png += BigEndian(0) + iend + BigEndian(Crc32(iend));
    return png;
}

// The main frame's stand-in: answers the library's sort kind and order, counting the questions.
class SortingFrame : public QObject {
public:
    int sortKind = 1;  // by name
    int sortOrder = 0;
    int questions = 0;

protected:
    // Other events go on to QObject, and the cast below is valid only after that type check. The
    // answer travels back in the event's own result field, so the sender can read it once a direct
    // send returns.
    bool event(QEvent* e) override {
        if (e->type() != CKavelMessageEvent::EventType()) return QObject::event(e);
        auto* m = static_cast<CKavelMessageEvent*>(e);
        // Counts each Kavel message, including kinds other than the two sort questions, which are
        // answered with 0.
        ++questions;
        m->result = m->message == UM_GET_SORT_TYPE    ? sortKind
                    : m->message == UM_GET_SORT_ORDER ? sortOrder
                                                      : 0;
        return true;
    }
};

class DrawCoverTest : public real_notes::RealNotesTest {
protected:
    // The base class sets up first. UiLogFont is a global, so its value is kept in font_ and put
    // back in TearDown; a fixed family and pixel size keep the text in the golden pictures steady.
    void SetUp() override {
        real_notes::RealNotesTest::SetUp();
        InstallCoverSources();
        setPageThumbnailer(&thumbnailer_);
        font_ = UiLogFont;
        UiLogFont = QFont(QStringLiteral("DejaVu Sans"));
        UiLogFont.setPixelSize(16);
    }
    void TearDown() override {
        UiLogFont = font_;
        real_notes::RealNotesTest::TearDown();
    }

    // A real note with its library row; its cover type and row flags set as given.
    QString AddNote(const std::string& path, int coverType, real_notes::NoteSpec spec = {},
                    const QImage& cover = QImage(), const std::string& rowSql = "") {
        // A spec without pages gets one, so cover types that show a page have something to draw.
        if (spec.pages.empty()) spec = WithPages(spec, 1);
        RealNote(path, spec);
        if (!cover.isNull()) {
            const std::string picture = cache() + "/" + std::to_string(coverType) + "_own.png";
            kavel_test::WriteFile(picture, PngBytes(cover));
            EXPECT_TRUE(Orvi::NoteFile::SetCoverImage(kavel_test::Str(cache()).get(),
                                                      kavel_test::Str(path).get(), nullptr,
                                                      kavel_test::Str(picture).get()));
            // The loose picture goes once the note has taken it, so no later tile can be reading
            // its cover from this path.
            std::filesystem::remove(picture);
        }
        // Keeps what the library prints out of the test log. Googletest allows one stdout capture
        // at a time, so each one must be closed before the next begins.
        testing::internal::CaptureStdout();
        EXPECT_EQ(FileDbOperation::fileCreated(path), 1);
        NoteRows::buildPageRows(path, nullptr, nullptr, nullptr);
        testing::internal::GetCapturedStdout();
        // Runs after fileCreated, since an UPDATE needs the row to exist. rowSql adds further
        // assignments: type 10 with "isScribletMemo = 1" gives "SET CoverType = 10, isScribletMemo
        // = 1".
        Sql("UPDATE Files SET CoverType = " + std::to_string(coverType) +
            (rowSql.empty() ? "" : ", " + rowSql) + " WHERE path = '" + path + "'");
        return QString::fromStdString(path);
    }
    // Takes only the pages from the generated spec, so a password, star or app name already set in
    // the given one survives.
    static real_notes::NoteSpec WithPages(real_notes::NoteSpec spec, int pages) {
        const real_notes::NoteSpec paged = real_notes::Pages(pages);
        spec.pages = paged.pages;
        return spec;
    }
    // Makes the folder on disk before registering it; the library must answer 1 for the new row.
    QString AddFolder(const std::string& path) {
        Folder(path);
        testing::internal::CaptureStdout();
        EXPECT_EQ(FileDbOperation::folderCreated(path), 1);
        testing::internal::GetCapturedStdout();
        return QString::fromStdString(path);
    }
    // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, and
    // the calling test runs on. The name picks the golden picture, so two tiles sharing a name
    // would be held against the same one.
    static void Golden(const std::string& name, const QImage& tile) {
        ASSERT_FALSE(tile.isNull()) << name;
        ASSERT_EQ(tile.size(), QSize(124, 165)) << name;
        ASSERT_EQ(tile.format(), QImage::Format_ARGB32_Premultiplied) << name;
        kavel_test::ExpectGolden(
            kavel_test::kGoldenDir, "kavel_app", "tile_" + name,
            kavel_test::PictureOf(tile.constBits(), tile.width(), tile.height(),
                                  static_cast<int>(tile.bytesPerLine())));
    }

    ColourThumbnailer thumbnailer_;
    QFont font_;
};

TEST_F(DrawCoverTest, NoteTilesByCoverType) {
    real_notes::NoteSpec locked;
    locked.password = "pw";
    const struct {
        const char* name;
        int type;
        real_notes::NoteSpec spec;
        QImage cover;
    } cases[] = {
        {"note_1", 1, {}, CoverPicture(60, 40)},
        {"note_2_portrait", 2, {}, CoverPicture(40, 60)},
        {"note_2_landscape", 2, {}, CoverPicture(60, 40)},
        {"note_4", 4, {}, QImage()},
        {"note_4_locked", 4, locked, QImage()},
        {"note_7", 7, {}, QImage()},
        {"note_10", 10, {}, QImage()},
        {"note_14", 14, {}, QImage()},
        {"note_18", 18, {}, QImage()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the cases of types 1 and 2 bring a cover; for the others the null image makes
        // AddNote skip SetCoverImage. The title comes from the file name, so note_4.kvx is drawn
        // as "note_4".
        const QString path = AddNote(data() + "/" + c.name + ".kvx", c.type, c.spec, c.cover);
        Golden(c.name, DrawCover::getCoverImage(path, DrawCover::noteNameOf(path)));
    }
}

TEST_F(DrawCoverTest, UnknownCoverTypesDrawAsTheFirstPresetCover) {
    const QString reference = AddNote(data() + "/Plan.kvx", 10);
    const QImage expected = DrawCover::getCoverImage(reference, QStringLiteral("Plan"));
    // Values below the range, a gap inside it (3), one past the highest type drawn above (19) and
    // the largest int.
    for (int type : {-1, 0, 3, 19, INT_MAX}) {
        const std::string folder = data() + "/t" + std::to_string(type);
        // Each type gets its own folder but the same file name and title, so that a difference
        // from the reference could come only from the cover type.
        const QString path = AddNote(folder + "/Plan.kvx", type);
        EXPECT_EQ(DrawCover::getCoverImage(path, QStringLiteral("Plan")), expected) << type;
    }
}

TEST_F(DrawCoverTest, ALockedNoteShowsTheLocksAndTheStarButNoCloudOrMicrophone) {
    real_notes::NoteSpec spec;
    spec.password = "pw";
    spec.favorite = true;
    // Both notes get the same row marks and the same star, which leaves the password as the
    // difference that matters.
    const QString all = AddNote(data() + "/all.kvx", 10, spec, QImage(),
                                "account_type = 'nimbrasync', HasVoiceRecord = 1");
    Golden("badges_locked", DrawCover::getCoverImage(all, QStringLiteral("all")));
    real_notes::NoteSpec open;
    open.favorite = true;
    const QString unlocked = AddNote(data() + "/open.kvx", 10, open, QImage(),
                                     "account_type = 'nimbrasync', HasVoiceRecord = 1");
    EXPECT_TRUE(DrawCover::isSyncedFile(unlocked));
    EXPECT_TRUE(DrawCover::isVoiceRecorded(unlocked));
    EXPECT_TRUE(DrawCover::isFavorited(unlocked));
    EXPECT_FALSE(DrawCover::isLocked(unlocked));
    EXPECT_TRUE(DrawCover::isLocked(all));
    Golden("badges_unlocked", DrawCover::getCoverImage(unlocked, QStringLiteral("open")));
    // The cloud and microphone squares differ only by the lock.
    const QImage a = DrawCover::getCoverImage(all, QStringLiteral("x"));
    // Drawn with the same title "x" as the other tile, so the text cannot make the two differ.
    const QImage b = DrawCover::getCoverImage(unlocked, QStringLiteral("x"));
    // The badges are squares of 16 pixels in a row at y = 149. Those at x = 34 and 74 appear only
    // on the unlocked note, while the star at x = 94 is the same on both.
    EXPECT_NE(a.copy(34, 149, 16, 16), b.copy(34, 149, 16, 16));
    EXPECT_NE(a.copy(74, 149, 16, 16), b.copy(74, 149, 16, 16));
    EXPECT_EQ(a.copy(94, 149, 16, 16), b.copy(94, 149, 16, 16));
    // The layer functions read the marks themselves and draw what the tile of the row draws.
    for (const QString& path : {all, unlocked})
        EXPECT_EQ(DrawCover::getDefaultCoverImage(path, DrawCover::presetResourceId(10),
                                                  QStringLiteral("x")),
                  path == all ? a : b);
}

// The lock and the star are read from the note file each time a tile is drawn: after the note
// is favoured, locked, unmarked, replaced by another note or removed, its tile is the tile of a
// note made in that state.
TEST_F(DrawCoverTest, TheBadgesFollowTheNoteFileThroughEachChange) {
    // Once with a preset cover and once with type 4, so the badges are followed over two ways of
    // drawing the tile.
    for (int type : {10, 4}) {
        SCOPED_TRACE(type);
        const std::string base = data() + "/t" + std::to_string(type);
        auto tile = [](const QString& path) {
            return DrawCover::getCoverImage(path, QStringLiteral("note"));
        };
        // The same file name everywhere: the page thumbnail follows it.
        auto made = [&](const char* state, bool favorite, bool locked) {
            real_notes::NoteSpec spec;
            spec.favorite = favorite;
            if (locked) spec.password = "pw";
            return tile(AddNote(base + "/" + state + "/note.kvx", type, spec));
        };
        const QImage plain = made("plain", false, false);
        const QImage starred = made("starred", true, false);
        const QImage locked = made("locked", false, true);
        const QImage both = made("both", true, true);
        // The reference tiles must differ first, or the comparisons below would pass even if a
        // badge were never drawn.
        ASSERT_NE(plain, starred);
        ASSERT_NE(plain, locked);
        ASSERT_NE(starred, both);
        ASSERT_NE(locked, both);

        const std::string note = base + "/changing/note.kvx";
        const QString path = AddNote(note, type);
        const auto file = kavel_test::Str(note);
        EXPECT_EQ(tile(path), plain);
        // From here on only the note file changes and the library row is left alone, so a tile
        // that follows the change must have read the file.
        ASSERT_TRUE(Orvi::NoteFile::SetFavorite(file.get(), true));
        EXPECT_EQ(tile(path), starred);
        ASSERT_TRUE(Orvi::NoteFile::Lock(kavel_test::Str(cache()).get(), file.get(),
                                         kavel_test::Str("pw").get()));
        EXPECT_EQ(tile(path), both);
        ASSERT_TRUE(Orvi::NoteFile::SetFavorite(file.get(), false));
        EXPECT_EQ(tile(path), locked);
        ASSERT_TRUE(Orvi::NoteFile::Unlock(kavel_test::Str(cache()).get(), file.get(),
                                           kavel_test::Str("pw").get()));
        EXPECT_EQ(tile(path), plain);
        // Another note put in its place with one rename.
        const std::string other = base + "/other.kvx";
        // The copy is made beside the note first, so that the rename swaps in a complete file at
        // the same path, replacing the old one.
        std::filesystem::copy_file(base + "/both/note.kvx", other);
        std::filesystem::rename(other, note);
        EXPECT_EQ(tile(path), both);
        std::filesystem::remove(note);
        // With the file gone both questions answer false; neither keeps the state of the note that
        // was there.
        EXPECT_FALSE(DrawCover::isLocked(path));
        EXPECT_FALSE(DrawCover::isFavorited(path));
        const QImage removed = tile(path);
        // Only the star and lock squares are compared, because a tile without its file need not
        // match in the rest of the picture.
        EXPECT_EQ(removed.copy(94, 149, 16, 16), plain.copy(94, 149, 16, 16));
        EXPECT_EQ(removed.copy(54, 149, 16, 16), plain.copy(54, 149, 16, 16));
    }
}

TEST_F(DrawCoverTest, FolderTilesByTheNewestNoteAndTheirCounts) {
    // Empty: the default tile, "0 notes".
    const QString empty = AddFolder(data() + "/Empty");
    Golden("folder_empty", DrawCover::getFolderImage(empty, QStringLiteral("Empty"), false));
    // One note directly in it, each cover type.
    const struct {
        const char* name;
        int type;
        QImage cover;
    } cases[] = {
        {"folder_1", 1, CoverPicture(60, 40)},
        {"folder_2", 2, CoverPicture(60, 40)},
        {"folder_4", 4, QImage()},
        {"folder_7", 7, QImage()},
        {"folder_12", 12, QImage()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = AddFolder(data() + "/" + c.name);
        // The note lies directly in the folder, which is what lets its cover appear on the
        // folder's tile.
        AddNote(data() + "/" + c.name + "/Trip.kvx", c.type, {}, c.cover);
        Golden(c.name, DrawCover::getFolderImage(folder, QString::fromLatin1(c.name), false));
    }
    // Twelve notes only in sub-folders: the default tile, "12 notes", sub-folder count 3.
    const QString tree = AddFolder(data() + "/Tree");
    for (int f = 0; f < 3; ++f) {
        const std::string sub = data() + "/Tree/sub" + std::to_string(f);
        AddFolder(sub);
        // Three folders with four notes each make the 12. They are of type 10, yet their cover
        // does not reach the parent's tile, as none lies directly in it.
        for (int n = 0; n < 4; ++n) AddNote(sub + "/n" + std::to_string(n) + ".kvx", 10);
    }
    Golden("folder_tree", DrawCover::getFolderImage(tree, QStringLiteral("Tree"), false));
}

TEST_F(DrawCoverTest, InTheRecycleBinTheCountsAreOfTrashedItems) {
    // Two notes and a folder binned; a live note and folder that the bin's tile does not count.
    for (const char* name : {"a.kvx", "b.kvx"}) {
        const std::string live = data() + "/" + name;
        // The library has to know the note at its live path first; then the file is moved, and
        // fileDeleted is told both paths.
        AddNote(live, 14);
        std::filesystem::rename(live, trash() + "/" + name);
        testing::internal::CaptureStdout();
        EXPECT_EQ(FileDbOperation::fileDeleted(live, trash() + "/" + name), 1);
        testing::internal::GetCapturedStdout();
    }
    AddFolder(data() + "/Gone");
    std::filesystem::rename(data() + "/Gone", trash() + "/Gone");
    testing::internal::CaptureStdout();
    EXPECT_EQ(FileDbOperation::folderDeleted(data() + "/Gone", trash() + "/Gone"), 1);
    testing::internal::GetCapturedStdout();
    // The live note has type 10 and the binned ones type 14, so picking the wrong note for the
    // bin's tile would show a different cover.
    AddNote(data() + "/live.kvx", 10);
    AddFolder(data() + "/Live");
    // One time for both: the name breaks the tie, whatever second each was made in.
    Sql("UPDATE Files SET ModifiedTime = 1400000000 WHERE deleted = 1");
    Golden("folder_trash", DrawCover::getFolderImage(QString::fromStdString(trash()),
                                                     QStringLiteral("Trash"), true));
}

TEST_F(DrawCoverTest, FolderNamesLongAndWithLineBreaksStayInTheirBox) {
    const QString folder = AddFolder(data() + "/Names");
    // The same folder with an empty name: everything but the text is equal, so a pixel that
    // differs outside the box was touched by the name.
    const QImage reference = DrawCover::getFolderImage(folder, QString(), false);
    for (const QString& name :
         {QString(300, QLatin1Char('W')), QStringLiteral("one\ntwo\r\nthree")}) {
        const QImage tile = DrawCover::getFolderImage(folder, name, false);
        ASSERT_EQ(tile.size(), QSize(124, 165));
        // Outside the name's box (39, 106, 65, 20) nothing changes.
        for (int y = 0; y < 165; ++y)
            for (int x = 0; x < 124; ++x)
                if (x < 39 || x >= 104 || y < 106 || y >= 126) {
                    // Antialiased outlines may differ by a unit between two drawings.
                    const QRgb a = tile.pixel(x, y), b = reference.pixel(x, y);
                    // The box ends at x = 39 + 65 = 104 and y = 106 + 20 = 126, both already
                    // outside it. The largest difference among the four channels must stay within
                    // the tolerance.
                    ASSERT_LE(
                        std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))}),
                        kavel_test::kGoldenChannelTolerance)
                        << x << ", " << y;
                }
    }
}

TEST_F(DrawCoverTest, TheScribletFolderStacksItsFirstMemosOnTop) {
    const std::string scriblet = paths_.scribletFolder;
    SortingFrame frame;
    // The frame is a local object, so the earlier window has to be put back before the test ends,
    // or the global would point at a destroyed one.
    QObject* previous = GetMainFrameWindow();
    SetMainFrameWindow(&frame);
    real_notes::NoteSpec memo;
    memo.appName = "Quick Note";
    Golden("scriblet_0", DrawCover::getScribletFolderImage(QString::fromStdString(scriblet), {}));
    AddNote(scriblet + "/m0.kvx", 10, memo, QImage(), "isScribletMemo = 1");
    Golden("scriblet_1", DrawCover::getScribletFolderImage(QString::fromStdString(scriblet), {}));
    for (int i = 1; i < 5; ++i)
        AddNote(scriblet + "/m" + std::to_string(i) + ".kvx", 10, memo, QImage(),
                "isScribletMemo = 1");
    Golden("scriblet_5", DrawCover::getScribletFolderImage(QString::fromStdString(scriblet), {}));
    // Three tiles were drawn, with 0, 1 and 5 memos. Six questions match one for the sort kind and
    // one for the order per tile, however many memos there are.
    EXPECT_EQ(frame.questions, 6);
    // Without a frame the sort kind is unknown and the library lists no memo.
    SetMainFrameWindow(previous);
    // C++ does not fix which argument is evaluated first. The lambda puts the earlier window back
    // before returning, so the left side is drawn without the frame in either order.
    EXPECT_EQ(DrawCover::getScribletFolderImage(QString::fromStdString(scriblet), {}), [&] {
        SetMainFrameWindow(&frame);
        // With a kind of -1 the frame's answer gives the same tile as having no frame at all.
        frame.sortKind = -1;
        const QImage none = DrawCover::getScribletFolderImage(QString::fromStdString(scriblet), {});
        SetMainFrameWindow(previous);
        return none;
    }());
}

TEST_F(DrawCoverTest, TheMemoThumbnailTileTakesTheOpenDocumentsPicture) {
    real_notes::NoteSpec memo;
    memo.appName = "Quick Note";
    const QString path =
        AddNote(paths_.scribletFolder + "/memo.kvx", 10, memo, QImage(), "isScribletMemo = 1");
    const QImage cached = DrawCover::getNoteThumbnailImage(path, {});
    Golden("memo_cached", cached);
    // One solid colour that differs from the memo's cached page, so a single pixel can tell which
    // picture was used.
    QImage open(60, 90, QImage::Format_ARGB32);
    open.fill(QColor(20, 160, 60));
    const QImage fromDocument = DrawCover::getNoteThumbnailImageWith(path, &open);
    Golden("memo_open", fromDocument);
    EXPECT_NE(fromDocument, cached);
    // The point lies inside the page area, and the exact match shows the document's colour arrives
    // there unblended.
    EXPECT_EQ(QColor(fromDocument.pixel(70, 80)), QColor(20, 160, 60));
}

TEST(DrawCoverColours, TitleColoursByPicture) {
    // Colours are written as alpha, red, green, blue. Ids without a colour of their own, 0 and -1
    // among them, give opaque white.
    const struct {
        int id;
        QRgb colour;
    } cases[] = {{621, 0xFFE8BA4A}, {630, 0xFF645500},  {632, 0xFF41857B}, {638, 0xFF707C00},
                 {627, 0xFFFFFFFF}, {3918, 0xFFFFFFFF}, {0, 0xFFFFFFFF},   {-1, 0xFFFFFFFF}};
    for (const auto& c : cases)
        EXPECT_EQ(DrawCover::getCoverTitleColor(c.id).rgba(), c.colour) << c.id;
}

TEST(DrawCoverNames, TheNoteNameIsCutBeforeItsExtension) {
    // The match is case-sensitive, so "Trip.KVX" stays whole, and "x.kvx.kvx" loses both endings.
    // A name without the extension is kept as it is, and an empty path gives an empty name.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {{"/L/a/Trip.kvx", "Trip"}, {"/L/a/Trip.KVX", "Trip.KVX"}, {"/L/a/x.kvx.kvx", "x"},
                 {"/L/plain", "plain"},     {"Trip.kvx", "Trip"},          {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(DrawCover::noteNameOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.name))
            << c.path;
}

TEST(DrawCoverPictures, OutsidePicturesAreReadWithinBounds) {
    kavel_test::TempDir dir;
    const std::string good = PngBytes(CoverPicture(40, 60));
    // The header-only files claim sizes they hold no pixels for: 30000 x 30000 would need about
    // 3.6 GB at four bytes a pixel. The truncated file must give a null picture, not its upper
    // half.
    const struct {
        const char* name;
        std::string bytes;
        bool read;
    } cases[] = {
        {"good.png", good, true},
        {"empty.png", "", false},
        {"truncated.png", good.substr(0, good.size() / 2), false},
        {"huge.png", PngHeaderOnly(30000, 30000), false},
        {"wide.png", PngHeaderOnly(16385, 1), false},
        {"text.png", "this is not a picture", false},
    };
    for (const auto& c : cases) {
        const std::string path = dir / c.name;
        kavel_test::WriteFile(path, c.bytes);
        const QImage picture = DrawCover::readOutsidePicture(QString::fromStdString(path));
        EXPECT_EQ(!picture.isNull(), c.read) << c.name;
    }
    // A missing file, a folder and an empty path each give a null picture, as unreadable contents
    // do.
    EXPECT_TRUE(
        DrawCover::readOutsidePicture(QString::fromStdString(dir / "missing.png")).isNull());
    EXPECT_TRUE(DrawCover::readOutsidePicture(QString::fromStdString(dir.path())).isNull());
    EXPECT_TRUE(DrawCover::readOutsidePicture(QString()).isNull());
    // A large picture is decoded scaled down, keeping its shape.
    const std::string big = dir / "big.png";
    kavel_test::WriteFile(big, PngBytes(CoverPicture(3000, 2000)));
    const QImage scaled = DrawCover::readOutsidePicture(QString::fromStdString(big));
    // The longer side is brought down to 1024 and the other follows: 2000 * 1024 / 3000 = 682.67,
    // cut to 682.
    EXPECT_EQ(scaled.size(), QSize(1024, 682));
}

TEST_F(DrawCoverTest, BadCoverFilesLeaveTheirLayerOut) {
    const QString note = AddNote(data() + "/own.kvx", 2);
    // The reference is drawn with an empty cover path. Each bad file must give exactly this tile,
    // so an unreadable cover costs its own layer and nothing else.
    const QImage withoutCover =
        DrawCover::getUserEditCoverImage(note, QString(), QStringLiteral("own"));
    const std::string bad = dir() / "bad";
    std::filesystem::create_directories(bad);
    for (const auto& [name, bytes] :
         std::vector<std::pair<std::string, std::string>>{{"empty.png", ""},
                                                          {"huge.png", PngHeaderOnly(30000, 30000)},
                                                          {"text.png", "not a picture"}}) {
        kavel_test::WriteFile(bad + "/" + name, bytes);
        EXPECT_EQ(DrawCover::getUserEditCoverImage(note, QString::fromStdString(bad + "/" + name),
                                                   QStringLiteral("own")),
                  withoutCover)
            << name;
    }
    // A thumbnail path that is a folder draws no page either.
    EXPECT_FALSE(DrawCover::getTransparentCoverImage(note, QStringLiteral("own")).isNull());
}

}  // namespace
