// The media store of a note: ids and names of copies, sharing equal contents, counting holders,
// scaling large pictures, the table written and read back (with its backup), clean-up, and tables
// that try to name files outside the media folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "_EndTag/ReplaceFile.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "_Zip/Zip.h"
#include "kavel_test/Files.h"
#include "kavel_test/Pictures.h"
#include "kavel_test/Shell.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/Error.h"
#include "orvi/Image.h"
#include "orvi/String.h"

using namespace Orvi;
using namespace kavel_test;

namespace {

Image::Info InfoOf(const std::string& path) {
    Image::Info info{};
    EXPECT_TRUE(Image::GetInfo(Str(path).get(), &info)) << path;
    return info;
}

uint32_t MediaCrcOf(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Four bytes appended to data that give the whole the CRC wanted.
std::string ForgeCrc(const std::string& data, uint32_t wanted) {
    uint32_t table[256], reverse[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) reverse[table[i] >> 24] = (table[i] << 8) ^ i;
    const uint32_t forward = MediaCrcOf(data) ^ 0xFFFFFFFFu;
    uint8_t tail[4];
    for (int i = 0; i < 4; ++i) tail[i] = static_cast<uint8_t>(forward >> (8 * i));
    uint32_t back = wanted ^ 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) back = (back << 8) ^ reverse[back >> 24] ^ tail[3 - i];
    std::string out = data;
    for (int i = 0; i < 4; ++i) out += static_cast<char>(back >> (8 * i));
    return out;
}

// A table built field by field.
struct MediaRecord {
    int32_t id;
    std::u16string name;
    uint32_t crc;
    uint16_t count;
};
std::vector<uint8_t> TableBytes(const std::vector<MediaRecord>& records) {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.u16(static_cast<uint16_t>(records.size()));
    for (const auto& r : records) {
        w.i32(r.id);
        w.u16(static_cast<uint16_t>(r.name.size()));
        for (char16_t c : r.name) w.u16(c);
        w.u32(r.crc);
        if (r.crc != 0) w.u16(r.count);
    }
    return out;
}

struct MediaStoreTest : ::testing::Test {
    TempDir dir;
    std::string note = dir / "note";
    std::string media = note + "/media";
    MediaFileManager store;

    void SetUp() override {
        std::filesystem::create_directories(media);
        ASSERT_TRUE(store.Construct(Str(note).get(), 1080));
    }
    int Bind(const std::string& path) { return store.Bind(Str(path).get()); }
    std::string PathOf(int id) {
        String out;
        out.Construct();
        EXPECT_TRUE(store.GetFilePathById(id, &out)) << id;
        return Utf8(out);
    }
    // The source file, written first.
    std::string Source(const std::string& name, const std::string& bytes) {
        const std::string path = dir / ("src/" + name);
        WriteFile(path, bytes);
        return path;
    }
    size_t FilesInMedia() {
        size_t n = 0;
        for (auto& e : std::filesystem::directory_iterator(media))
            if (e.path().filename().string().rfind("mediaInfo.dat", 0) != 0) ++n;
        return n;
    }
};

TEST(MediaStoreSizeTest, LargestPictureSideFollowsTheNoteWidth) {
    struct {
        int width, maxWidth;
    } cases[] = {{1080, 2160}, {1081, 2160}, {3, 4}, {1, 4}, {0, 0}, {-5, 0}};
    for (const auto& c : cases) {
        MediaFileManager store;
        ASSERT_TRUE(store.Construct(Str("/tmp/n").get(), c.width));
        EXPECT_EQ(store.GetMaxWidth(), c.maxWidth) << c.width;
    }
    MediaFileManager plain;
    ASSERT_TRUE(plain.Construct(Str("/tmp/n").get()));
    EXPECT_EQ(plain.GetMaxWidth(), 0);
}

TEST(MediaStoreStateTest, EveryOperationNeedsConstruct) {
    MediaFileManager store;
    String out;
    out.Construct();
    Error::SetError(0);
    EXPECT_EQ(store.Bind(3), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_FALSE(store.Release(0));
    EXPECT_FALSE(store.GetFilePathById(0, &out));
    EXPECT_FALSE(store.Save(nullptr));
    EXPECT_FALSE(store.Load(true));
    EXPECT_FALSE(store.RemoveUnusedFiles());
    ASSERT_TRUE(store.Construct(Str("/tmp/n").get()));
    EXPECT_FALSE(store.Construct(Str("/tmp/n").get()));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
}

TEST_F(MediaStoreTest, NewContentsTakeTheLowestFreeIdsAndEqualBytesAreShared) {
    kavel_test::WriteSeededPicture(dir / "src/cat.png", 8, 8, 1);
    const int first = Bind(dir / "src/cat.png");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(PathOf(0), media + "/image0.png");
    EXPECT_EQ(ReadFile(media + "/image0.png"), ReadFile(dir / "src/cat.png"));
    const std::string clip = Source("clip.mov", "movie bytes");
    EXPECT_EQ(Bind(clip), 1);
    EXPECT_EQ(PathOf(1), media + "/video1.mov");
    // The same bytes under another path and name.
    const std::string copy = Source("other/kitten.PNG", ReadFile(dir / "src/cat.png"));
    EXPECT_EQ(Bind(copy), 0);
    EXPECT_EQ(store.GetReferenceCount(0), 2);
    EXPECT_EQ(FilesInMedia(), 2u);
    EXPECT_EQ(store.Bind(1), 1);
    EXPECT_EQ(store.GetReferenceCount(1), 2);
}

// A scratch file the holder hands over is moved in, or dropped when the store keeps no copy of
// its bytes (an equal content, a scaled picture); a failed bind leaves it the holder's, and a
// link is copied, never moved into the folder.
TEST_F(MediaStoreTest, OwnedFilesAreMovedInOrDropped) {
    MediaFileManager small;
    ASSERT_TRUE(small.Construct(Str(note).get(), 50));  // largest side 100
    kavel_test::WriteSeededPicture(dir / "pic.png", 60, 40, 7);
    kavel_test::WriteSeededPicture(dir / "big.png", 300, 50, 8);
    const std::string picture = ReadFile(dir / "pic.png");
    const std::string big = ReadFile(dir / "big.png");
    struct Case {
        const char* what;
        std::string bytes;
        int id;
        bool sameBytes;
        int count;  // of the id after the bind
        size_t files;
    } cases[] = {
        {"new content", picture, 0, true, 1, 1},
        {"equal content", picture, 0, true, 2, 1},
        {"scaled picture", big, 1, false, 1, 2},
        {"the scaled picture again", big, 1, false, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string scratch = Source("scratch.png", c.bytes);
        bool sameBytes = !c.sameBytes;
        EXPECT_EQ(small.BindOwned(Str(scratch).get(), &sameBytes), c.id);
        EXPECT_EQ(sameBytes, c.sameBytes);
        EXPECT_FALSE(std::filesystem::exists(scratch)) << "the store took the file";
        EXPECT_EQ(small.GetReferenceCount(c.id), c.count);
        EXPECT_EQ(FilesInMedia(), c.files);
    }
    EXPECT_EQ(ReadFile(media + "/image0.png"), picture);
    EXPECT_EQ(InfoOf(media + "/image1.png").width, 100);

    // A file the store refuses (empty) stays where it was.
    const std::string empty = Source("empty.png", "");
    bool sameBytes = true;
    EXPECT_EQ(small.BindOwned(Str(empty).get(), &sameBytes), -1);
    EXPECT_FALSE(sameBytes);
    EXPECT_TRUE(std::filesystem::exists(empty));

    // A link goes, its target stays, and the store's copy is a file of its own.
    kavel_test::WriteSeededPicture(dir / "target.png", 20, 20, 9);
    const std::string link = dir / "src/link.png";
    std::filesystem::create_symlink(dir / "target.png", link);
    ASSERT_EQ(small.BindOwned(Str(link).get(), nullptr), 2);
    EXPECT_FALSE(std::filesystem::is_symlink(media + "/image2.png"));
    EXPECT_EQ(ReadFile(media + "/image2.png"), ReadFile(dir / "target.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "target.png"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));

    // A caller's file is copied, as by Bind.
    kavel_test::WriteSeededPicture(dir / "kept.png", 10, 10, 10);
    EXPECT_EQ(small.Bind(Str(dir / "kept.png").get()), 3);
    EXPECT_TRUE(std::filesystem::exists(dir / "kept.png"));
}

TEST_F(MediaStoreTest, NamesFollowTheExtensionAsSpelt) {
    struct {
        const char* source;
        const char* name;
    } cases[] = {
        {"a.JPG", "image0.JPG"},   {"b.m4a", "audio1.m4a"}, {"c.Jpg", "data2.Jpg"},
        {"d.flac", "audio3.flac"}, {"e.txt", "data4.txt"},  {"f.mkv", "video5.mkv"},
    };
    int id = 0;
    for (const auto& c : cases) {
        const std::string path = Source(c.source, std::string("content ") + c.source);
        ASSERT_EQ(Bind(path), id) << c.source;
        EXPECT_EQ(PathOf(id), media + "/" + c.name);
        ++id;
    }
}

TEST_F(MediaStoreTest, SourceWithoutUsableExtensionGetsANameOfItsOwn) {
    // Without a dot in the file name, nothing of the folder's name may become the extension.
    const std::string plain = Source("my.folder/recording", "abc");
    EXPECT_EQ(Bind(plain), 0);
    EXPECT_EQ(PathOf(0), media + "/data0.dat");
    const std::string trailingDot = Source("note.", "def");
    EXPECT_EQ(Bind(trailingDot), 1);
    EXPECT_EQ(PathOf(1), media + "/data1.dat");
    const std::string odd = Source("x.a\\b", "ghi");
    EXPECT_EQ(Bind(odd), 2);
    EXPECT_EQ(PathOf(2), media + "/data2.dat");
    EXPECT_EQ(FilesInMedia(), 3u);
}

TEST_F(MediaStoreTest, FilesThatCannotBeReadOrAreEmptyAreRefused) {
    const std::string empty = Source("empty.png", "");
    struct {
        const char* what;
        std::string path;
    } cases[] = {{"empty", empty}, {"missing", dir / "none.png"}, {"blank", ""}};
    for (const auto& c : cases) {
        Error::SetError(0);
        EXPECT_EQ(Bind(c.path), -1) << c.what;
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG) << c.what;
    }
    EXPECT_EQ(FilesInMedia(), 0u);
    Error::SetError(0);
    EXPECT_EQ(store.Bind(7), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_TRUE(store.Release(7));  // unknown ids are no error
}

TEST_F(MediaStoreTest, OneCrcDifferentBytesStayTwoContents) {
    const std::string a = "first picture bytes";
    const std::string b = ForgeCrc("second, different bytes", MediaCrcOf(a));
    ASSERT_EQ(MediaCrcOf(a), MediaCrcOf(b));
    ASSERT_NE(a, b);
    EXPECT_EQ(Bind(Source("a.bin", a)), 0);
    EXPECT_EQ(Bind(Source("b.bin", b)), 1);
    EXPECT_EQ(ReadFile(PathOf(1)), b);
    EXPECT_EQ(store.GetReferenceCount(0), 1);
    // Releasing by path finds the content with the same bytes, not the first with the CRC.
    EXPECT_TRUE(store.Release(Str(dir / "src/b.bin").get()));
    EXPECT_EQ(store.GetReferenceCount(0), 1);
    EXPECT_EQ(store.GetReferenceCount(1), 0);
    // Both survive a save and a load as two records.
    ASSERT_TRUE(store.Bind(1) == 1 && store.Save(nullptr));
    MediaFileManager again;
    ASSERT_TRUE(again.Construct(Str(note).get()));
    ASSERT_TRUE(again.Load(false));
    EXPECT_EQ(again.GetReferenceCount(0), 1);
    EXPECT_EQ(again.GetReferenceCount(1), 1);
}

TEST_F(MediaStoreTest, ReleasedContentKeepsItsIdUntilTheNextOpen) {
    const int a = Bind(Source("a.txt", "aaa"));
    const int b = Bind(Source("b.txt", "bbb"));
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    EXPECT_TRUE(store.Release(0));
    EXPECT_TRUE(store.Release(0));  // never below 0
    EXPECT_EQ(store.GetReferenceCount(0), 0);
    EXPECT_EQ(Bind(Source("c.txt", "ccc")), 2);
    EXPECT_EQ(PathOf(0), media + "/data0.txt");  // still named
    ASSERT_TRUE(store.Save(nullptr));
    // A released content bound again by its bytes is counted again.
    EXPECT_EQ(Bind(dir / "src/a.txt"), 0);
    EXPECT_EQ(store.GetReferenceCount(0), 1);
    store.Release(0);
    MediaFileManager reopened;
    ASSERT_TRUE(reopened.Construct(Str(note).get()));
    ASSERT_TRUE(reopened.Load(false));
    EXPECT_EQ(reopened.GetReferenceCount(0), -1);
    EXPECT_EQ(reopened.Bind(Str(Source("d.txt", "ddd")).get()), 0);
}

TEST_F(MediaStoreTest, SaveWritesRecordsInUseInCrcOrderAndKeepsTheBackup) {
    ASSERT_TRUE(store.Save(nullptr));
    EXPECT_EQ(ReadBytes(media + "/mediaInfo.dat"), (std::vector<uint8_t>{0, 0}));
    const std::string first = ReadFile(media + "/mediaInfo.dat");

    const std::string texts[] = {"one", "two", "three"};
    for (const auto& t : texts) Bind(Source(t + ".txt", t));
    store.Bind(0);     // counts: 2, 1, 1
    store.Release(1);  // 2, 0, 1
    ASSERT_TRUE(store.Save(nullptr));
    EXPECT_EQ(ReadFile(media + "/mediaInfo.dat.bak"), first);

    std::vector<MediaRecord> expected = {{0, u"data0.txt", MediaCrcOf("one"), 2},
                                         {2, u"data2.txt", MediaCrcOf("three"), 1}};
    if (expected[0].crc > expected[1].crc) std::swap(expected[0], expected[1]);
    EXPECT_EQ(ReadBytes(media + "/mediaInfo.dat"), TableBytes(expected));
    // No temporary file is left beside the table.
    EXPECT_EQ(FilesInMedia(), 3u);
}

TEST_F(MediaStoreTest, SaveIntoAMissingFolderFailsAndLeavesNothing) {
    Bind(Source("a.txt", "aaa"));
    ASSERT_TRUE(store.Save(nullptr));
    const std::string before = ReadFile(media + "/mediaInfo.dat");
    String elsewhere;
    ASSERT_TRUE(elsewhere.Construct((dir / "gone").c_str()));
    ASSERT_TRUE(store.ChangeInternalDirectory(&elsewhere, &elsewhere));
    Error::SetError(0);
    EXPECT_FALSE(store.Save(nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    EXPECT_FALSE(Exists(dir / "gone"));
    EXPECT_EQ(ReadFile(media + "/mediaInfo.dat"), before);
}

TEST_F(MediaStoreTest, InterruptedSaveLeavesTheTableWhole) {
    Bind(Source("a.txt", "aaa"));
    ASSERT_TRUE(store.Save(nullptr));
    const std::string before = ReadFile(media + "/mediaInfo.dat");
    Bind(Source("b.txt", "bbb"));
    for (const char* step : {"appended", "synced"}) {
        static const char* failAt;
        failAt = step;
        Doc::SetFaultHook([](const char* s) { return std::string(s) != failAt; });
        Error::SetError(0);
        EXPECT_FALSE(store.Save(nullptr)) << step;
        Doc::SetFaultHook(nullptr);
        EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN) << step;
        EXPECT_EQ(ReadFile(media + "/mediaInfo.dat"), before) << step;
        EXPECT_EQ(FilesInMedia(), 2u) << step;  // no temporary file is left
    }
    ASSERT_TRUE(store.Save(nullptr));
    EXPECT_EQ(ReadFile(media + "/mediaInfo.dat.bak"), before);
    MediaFileManager again;
    ASSERT_TRUE(again.Construct(Str(note).get()));
    ASSERT_TRUE(again.Load(false));
    EXPECT_EQ(again.GetReferenceCount(1), 1);
}

TEST_F(MediaStoreTest, SaveWithAnArchiveAddsTheTableAndTheFilesInUse) {
    Bind(Source("a.txt", "aaa"));
    Bind(Source("b.txt", "bbb"));
    store.Release(1);
    Zip zip;
    ASSERT_TRUE(zip.Construct(Str(note).get()));
    ASSERT_TRUE(store.Save(&zip));
    const std::string archive = dir / "out.zip";
    ASSERT_TRUE(zip.Zip1(Str(archive).get(), nullptr, nullptr));
    const std::string listing = ShellOutput("unzip -Z1 " + Q(archive));
    EXPECT_EQ(listing, "media/mediaInfo.dat\nmedia/data0.txt\n");
}

TEST_F(MediaStoreTest, LargePicturesAreScaledIntoTheSquare) {
    MediaFileManager small;
    ASSERT_TRUE(small.Construct(Str(note).get(), 50));  // largest side 100
    kavel_test::WriteSeededPicture(dir / "src/tall.png", 100, 300, 3);
    kavel_test::WriteSeededPicture(dir / "src/fits.png", 100, 100, 4);
    kavel_test::WriteSeededPicture(dir / "src/wide.png", 300, 50, 5);
    ASSERT_EQ(small.Bind(Str(dir / "src/tall.png").get()), 0);
    ASSERT_EQ(small.Bind(Str(dir / "src/fits.png").get()), 1);
    // A picture by its content, whatever its name says.
    WriteFile(dir / "src/photo.Jpg", ReadFile(dir / "src/wide.png"));
    ASSERT_EQ(small.Bind(Str(dir / "src/photo.Jpg").get()), 2);
    const Image::Info tall = InfoOf(media + "/image0.png");
    EXPECT_EQ(tall.width, 33);
    EXPECT_EQ(tall.height, 100);
    EXPECT_EQ(ReadFile(media + "/image1.png"), ReadFile(dir / "src/fits.png"));
    const Image::Info wide = InfoOf(media + "/data2.Jpg");
    EXPECT_EQ(wide.width, 100);
    EXPECT_EQ(wide.type, Image::CODEC_PNG);
    // The same large picture again is scaled again, found equal, and counted on.
    EXPECT_EQ(small.Bind(Str(dir / "src/tall.png").get()), 0);
    EXPECT_EQ(small.GetReferenceCount(0), 2);
    EXPECT_EQ(FilesInMedia(), 3u);
}

TEST_F(MediaStoreTest, RemoveUnusedFilesDeletesExactlyTheCopiesAtZero) {
    Bind(Source("a.txt", "aaa"));
    Bind(Source("b.txt", "bbb"));
    Bind(Source("c.txt", "ccc"));
    store.Release(1);
    ASSERT_TRUE(store.RemoveUnusedFiles());
    EXPECT_TRUE(Exists(media + "/data0.txt"));
    EXPECT_FALSE(Exists(media + "/data1.txt"));
    EXPECT_TRUE(Exists(media + "/data2.txt"));
    EXPECT_EQ(PathOf(1), media + "/data1.txt");  // the entry stays
}

TEST_F(MediaStoreTest, LoadReadsMissingFilesAndKeepsFirstValues) {
    WriteBytes(media + "/mediaInfo.dat", TableBytes({{3, u"image3.png", 0, 0},
                                                     {4, u"data4.txt", 0x1234, 2},
                                                     {4, u"data4.bin", 0x9999, 7}}));
    ASSERT_TRUE(store.Load(false));
    EXPECT_EQ(PathOf(3), media + "/image3.png");
    EXPECT_EQ(store.GetReferenceCount(3), -1);  // named, but no content
    EXPECT_EQ(store.GetReferenceCount(4), 2);
    EXPECT_EQ(PathOf(4), media + "/data4.txt");
}

TEST_F(MediaStoreTest, BadTablesFailAndTheBackupIsTriedIntoEmptiedTables) {
    const auto good = TableBytes({{0, u"data0.txt", 0x42, 1}});
    WriteBytes(media + "/mediaInfo.dat.bak", good);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t code;
    };
    std::vector<Case> cases = {
        {"name too long", TableBytes({{0, std::u16string(1025, u'a'), 1, 1}}),
         Error::E_INVALID_DATA},
        {"cut in the name", std::vector<uint8_t>(good.begin(), good.begin() + 10),
         Error::E_FILE_CAN_NOT_OPEN},
        {"no count", std::vector<uint8_t>(good.begin(), good.end() - 1),
         Error::E_FILE_CAN_NOT_OPEN},
        {"empty file", {}, Error::E_FILE_CAN_NOT_OPEN},
    };
    for (const auto& c : cases) {
        WriteBytes(media + "/mediaInfo.dat", c.bytes);
        MediaFileManager m;
        ASSERT_TRUE(m.Construct(Str(note).get()));
        ASSERT_GE(m.Bind(Str(Source("x.txt", "xyz")).get()), 0);
        Error::SetError(0);
        EXPECT_FALSE(m.Load(false)) << c.what;
        EXPECT_EQ(Error::GetError(), c.code) << c.what;
        EXPECT_EQ(m.GetReferenceCount(0), 1) << c.what;  // unchanged
        ASSERT_TRUE(m.Load(true)) << c.what;
        EXPECT_EQ(m.GetReferenceCount(0), 1) << c.what;
        String out;
        out.Construct();
        ASSERT_TRUE(m.GetFilePathById(0, &out));
        EXPECT_EQ(Utf8(out), media + "/data0.txt") << c.what;  // the backup's entry
    }
}

TEST_F(MediaStoreTest, HostileNamesAreRefusedAndTouchNothingOutside) {
    const std::string outside = dir / "victim.txt";
    WriteFile(outside, "keep me");
    const std::u16string names[] = {
        u"../victim.txt", u"../../victim.txt", u"/etc/passwd", u"image0.png/../../victim.txt",
        u"image1.png",    u"data0.PNG",        u"data0",       u"data0.",
        u"image0.a/b",    u"data0.a\\b",       u"data00.txt",  u"data0.t\x01t",
        u"DATA0.txt",     u"data-0.txt",       u".",           u"..",
    };
    for (const auto& name : names) {
        for (uint32_t crc : {0u, 0x42u}) {
            WriteBytes(media + "/mediaInfo.dat", TableBytes({{0, name, crc, 0}}));
            MediaFileManager m;
            ASSERT_TRUE(m.Construct(Str(note).get()));
            Error::SetError(0);
            EXPECT_FALSE(m.Load(false)) << std::string(name.begin(), name.end());
            EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
            String out;
            out.Construct();
            EXPECT_FALSE(m.GetFilePathById(0, &out));
            EXPECT_TRUE(m.RemoveUnusedFiles());
        }
    }
    // A negative id has no name of the store's form either.
    WriteBytes(media + "/mediaInfo.dat", TableBytes({{-1, u"data-1.txt", 5, 0}}));
    EXPECT_FALSE(store.Load(false));
    EXPECT_EQ(ReadFile(outside), "keep me");
}

TEST_F(MediaStoreTest, NamesOfTheStoresOwnFormAreAccepted) {
    EXPECT_TRUE(Doc::IsMediaFileName(u"image12.jpeg", 12));
    EXPECT_TRUE(Doc::IsMediaFileName(u"data0.Jpg", 0));
    EXPECT_TRUE(Doc::IsMediaFileName(u"audio3.AAC", 3));
    EXPECT_FALSE(Doc::IsMediaFileName(u"image3.AAC", 3));  // the prefix follows the extension
    EXPECT_FALSE(Doc::IsMediaFileName(u"image3.png", 4));
}

TEST_F(MediaStoreTest, ChangeInternalDirectoryMovesThePaths) {
    Bind(Source("a.txt", "aaa"));
    String moved;
    ASSERT_TRUE(moved.Construct((dir / "x").c_str()));
    ASSERT_TRUE(store.ChangeInternalDirectory(&moved, &moved));
    EXPECT_EQ(PathOf(0), dir / "x/media/data0.txt");
    Error::SetError(0);
    EXPECT_FALSE(store.ChangeInternalDirectory(nullptr, &moved));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

}  // namespace
