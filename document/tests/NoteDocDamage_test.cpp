// Notes with damaged entries: what opens is saved whole and reopens whole, a damaged header is
// never written back in a form the reader refuses, a missing or unreadable page keeps its place
// and leaves the note savable, and a page listed twice is one page.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NoteDoc/NoteDocImpl.h"
#include "NoteDoc/NoteHeader.h"
#include "ZipArchives.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "kavel_test/Files.h"
#include "kavel_test/Pictures.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ByteReader.h"
#include "orvi/Error.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

using namespace Orvi;
using kavel_test::ReadFile;
using kavel_test::Str;
using kavel_test::Utf8;
using kavel_test::WriteFile;

namespace {

namespace fs = std::filesystem;

// The entries of a plain (unencrypted) archive, and the bytes after its end record.
struct Archive {
    std::vector<zip_test::RawEntry> entries;
    // Whatever follows the 22-byte end record, which a plain zip writer would drop. WriteArchive
    // puts it back, so a test damages only the entry it means to.
    std::string tail;

    // Gives the first entry of that name, or null when there is none. The pointer goes into
    // entries, so adding or erasing entries makes it invalid.
    zip_test::RawEntry* Find(const std::string& name) {
        for (auto& e : entries)
            if (e.name == name) return &e;
        return nullptr;
    }
};

// Unpacks one entry in a single call, with size taken from the central directory. A damaged
// stream, or one that does not give exactly size bytes, yields the text "inflate failed" as
// content, so the error shows up in whatever the test checks next.
std::string Inflate(const std::string& packed, uint32_t size) {
    std::string out(size, '\0');
    z_stream z{};
    // Negative window bits select raw deflate: zip entries carry no zlib header or checksum, and a
    // positive value would refuse them.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // Z_FINISH in one step works because the output buffer has the full expected size. A longer
    // stream runs out of room and does not reach Z_STREAM_END.
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return rc == Z_STREAM_END && z.total_out == size ? out : std::string("inflate failed");
}

// Lists entries by the central directory and takes names, sizes and methods from there. The local
// headers serve only to find where the data starts. Contents are held unpacked, so tests can
// change bytes in place.
Archive ReadArchive(const std::string& path) {
    Archive archive;
    const std::string bytes = ReadFile(path);
    std::vector<zip_test::CentralEntry> central;
    EXPECT_TRUE(zip_test::ReadCentral(bytes, &central));
    for (const auto& c : central) {
        // Bit 0 of the flags marks an encrypted entry, whose bytes could not be read as plain or
        // deflated data here.
        EXPECT_EQ(c.flag & 1, 0) << c.name;
        ByteReader r(bytes.data(), bytes.size());
        uint16_t nameLength = 0, extra = 0;
        // A local header has 30 fixed bytes, with the name length at 26 and the extra length at
        // 28. The extra field can differ from the central one, so it must be read here. Example:
        // offset 0, a 9-byte name and no extra field put the data at 39.
        r.seek(c.offset + 26), r.u16(nameLength), r.u16(extra);
        EXPECT_TRUE(r.ok());
        const std::string packed =
            bytes.substr(c.offset + 30 + nameLength + extra, c.compressedSize);
        // Method 8 is deflate; other methods are taken as stored. The last value remembers which
        // it was for the rewrite.
        archive.entries.push_back(
            {c.name, c.method == 8 ? Inflate(packed, c.size) : packed, c.method == 8});
    }
    const size_t end = zip_test::FindEndRecord(bytes);
    EXPECT_NE(end, std::string::npos);
    archive.tail = bytes.substr(end + 22);
    return archive;
}

void WriteArchive(const std::string& path, const Archive& archive) {
    fs::remove(path);
    zip_test::WriteEntries(path, archive.entries);
    // The argument is read completely before WriteFile opens the same path, so the archive just
    // written is not lost when its tail is added.
    WriteFile(path, ReadFile(path) + archive.tail);
}

// Builds a three-point stroke; x only shifts it sideways. The callers pass the new object straight
// to AppendObject and do not delete it themselves.
ObjectStroke* NewStroke(float x) {
    const PointF points[] = {{x, 100}, {x + 40, 160}, {x + 90, 130}};
    const float pressures[] = {0.5f, 0.75f, 1.0f};
    const int32_t times[] = {0, 10, 20};
    auto* stroke = new ObjectStroke();
    EXPECT_TRUE(stroke->Construct(Str("Pencil").get(), points, pressures, times, 3));
    return stroke;
}

// Gives each test its own temporary folder, cache path and screen size, and offers helpers to make
// a note, open it and count its objects through a fresh open.
class NoteDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cache path and screen size are settings of the whole process, so the old values are
        // kept before any change and TearDown puts them back for the tests that follow.
        before_ = System::GetSDKCacheDirectoryPath();
        screenWidth_ = System::GetScreenWidth();
        screenHeight_ = System::GetScreenHeight();
        ASSERT_TRUE(System::SetSDKCacheDirectoryPath(dir.path().c_str()));
        System::SetScreenSize(1080, 1920);
        fs::create_directories(dir / "app");
        appPath = Str(dir / "app");
    }
    void TearDown() override {
        System::SetSDKCacheDirectoryPath(before_.c_str());
        System::SetScreenSize(screenWidth_, screenHeight_);
    }

    // A saved note of the given pages, page i holding i + 1 strokes; the page ids in order.
    std::vector<std::string> MakeNote(int pages) {
        NoteDoc note;
        EXPECT_TRUE(note.Construct(appPath.get(), 1080, 1920));
        std::vector<std::string> ids;
        for (int i = 0; i < pages; ++i) {
            PageDoc* page = note.AppendPage();
            EXPECT_NE(page, nullptr);
            if (!page) return ids;
            // The stroke count differs from page to page, so the counts alone reveal a swapped,
            // lost or repeated page: three pages give {1, 2, 3}.
            for (int s = 0; s <= i; ++s) EXPECT_TRUE(page->AppendObject(NewStroke(10.0f * s)));
            ids.push_back(Utf8(*page->GetId()));
        }
        EXPECT_TRUE(note.Save(Str(notePath).get()));
        note.Close(true);
        return ids;
    }

    bool Open(NoteDoc& note, const std::string& path, NoteDoc::Mode mode = NoteDoc::MODE_WRITABLE) {
        auto p = Str(path);
        return note.Construct(appPath.get(), p.get(), nullptr, 1080, mode, false);
    }

    // The object count of every page of the note at path (-1 for a page that does not load),
    // read by a fresh open; empty when the note does not open.
    std::vector<int> ObjectCounts(const std::string& path) {
        NoteDoc note;
        std::vector<int> counts;
        if (!Open(note, path, NoteDoc::MODE_READ_ONLY)) return counts;
        for (int i = 0; i < note.GetPageCount(); ++i) {
            PageDoc* page = note.GetPage(i);
            // A page that fails still adds an element, so the size of the result is the page count
            // and the index is the page position.
            counts.push_back(page && page->LoadObject() ? page->GetObjectCount(true) : -1);
        }
        note.Close(true);
        return counts;
    }

    // Must stay declared ahead of the paths below, since members are initialised in order of
    // declaration and those paths are built from it.
    kavel_test::TempDir dir;
    std::unique_ptr<String> appPath;
    const std::string notePath = dir / "note.kvx";
    const std::string otherPath = dir / "other.kvx";

private:
    std::string before_;
    int screenWidth_ = 0, screenHeight_ = 0;
};

}  // namespace

namespace {

// Offsets in the header this library writes: lead (9 bytes), format version, id.
constexpr size_t kIdLengthAt = Doc::kNoteHeaderLeadSize + 4;

// A header whose id field is replaced by units (fields after it move along).
std::string WithId(const std::string& header, const std::u16string& id) {
    // The length counts 16-bit units, not bytes, so the old id takes 2 + 2 * length bytes in the
    // header.
    ByteReader r(header.data(), header.size());
    uint16_t length = 0;
    r.seek(kIdLengthAt), r.u16(length);
    std::string out = header.substr(0, kIdLengthAt);
    out += char(id.size() & 0xFF);
    out += char(id.size() >> 8);
    for (char16_t u : id) {
        out += char(u & 0xFF);
        out += char(u >> 8);
    }
    out += header.substr(kIdLengthAt + 2 + 2 * size_t{length});
    uint32_t flexible = 0;
    ByteReader f(header.data(), header.size());
    f.u32(flexible);
    // The number in the first four bytes has to move with the fields behind the id, or the header
    // would be damaged in a second way. Replacing a 36-unit id by "x" changes it by 2 - 72 = -70;
    // the unsigned arithmetic wraps to the right result.
    flexible = uint32_t(flexible + 2 * id.size() - 2 * length);
    for (int i = 0; i < 4; ++i) out[size_t(i)] = char((flexible >> (8 * i)) & 0xFF);
    return out;
}

// The offset of the width field (behind id, revision and both times).
size_t WidthAt(const std::string& header) {
    // Reads the id length from the header at hand instead of assuming one. With a 36-unit id the
    // width lies 2 + 72 + 20 = 94 bytes behind kIdLengthAt.
    ByteReader r(header.data(), header.size());
    uint16_t length = 0;
    r.seek(kIdLengthAt), r.u16(length);
    return kIdLengthAt + 2 + 2 * size_t{length} + 4 + 8 + 8;
}

}  // namespace

// Runs each damaged header through open, edit, save to another path and reopen. Refusing to open
// is accepted for some kinds of damage; a save that fails, or that reports success but loses
// objects, is not.
TEST_F(NoteDamageTest, DamagedHeaderThatOpensIsSavedInAFormTheReaderTakes) {
    const std::vector<std::string> ids = MakeNote(2);
    const Archive saved = ReadArchive(notePath);
    // Find is not const, so the lambda searches a copy. An archive without entries gives an empty
    // header, which the assertion below catches.
    const std::string header = saved.entries.empty() ? "" : [&] {
        Archive a = saved;
        return a.Find("note.note")->data;
    }();
    ASSERT_FALSE(header.empty());
    struct Case {
        std::string what;
        std::function<std::string(std::string)> damage;
    };
    std::vector<Case> cases = {
        {"id empty", [](std::string h) { return WithId(h, u""); }},
        {"id no uuid", [](std::string h) { return WithId(h, u"x"); }},
    };
    // Bytes 0-3 are the width, 4-7 the height (a float).
    for (size_t byte : {1, 2, 3, 6, 7}) {
        // Both fields are little-endian. A width of 1080 (0x0438) with byte 1 cleared becomes 56,
        // and byte 3 = 0xFF makes it negative. A height of 1920 is 0x44F00000 as a float; byte 7 =
        // 0x7F turns it into 0x7FF00000, which is not a number.
        for (int value : {0x00, 0x01, 0x7F, 0xFF}) {
            cases.push_back(
                {"byte " + std::to_string(byte) + " of width/height = " + std::to_string(value),
                 [byte, value](std::string h) {
                     // The lambda runs after both loops have ended, which is why byte and value
                     // are captured by copy.
                     h[WidthAt(h) + byte] = char(value);
                     return h;
                 }});
        }
    }
    // A mix of a quarter turn (270), an angle that is none (45), one above a full circle (450), a
    // negative one and the smallest 32-bit value.
    for (int32_t rotation : {45, 450, -90, 1 << 31, 270}) {
        cases.push_back({"rotation " + std::to_string(rotation), [rotation](std::string h) {
                             Doc::NoteHeader parsed;
                             EXPECT_TRUE(
                                 Doc::ReadNoteHeader(reinterpret_cast<const uint8_t*>(h.data()),
                                                     h.size(), false, &parsed));
                             // Changed in the parsed form and written by the library's own writer,
                             // so this test needs no offset for the field.
                             parsed.rotation = rotation;
                             std::vector<uint8_t> out;
                             EXPECT_TRUE(Doc::WriteNoteHeader(parsed, false, false, &out));
                             return std::string(out.begin(), out.end());
                         }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the undamaged archive, so damage does not add up from one case to
        // the next.
        Archive damaged = saved;
        damaged.Find("note.note")->data = c.damage(header);
        WriteArchive(notePath, damaged);
        // Clears the folder below the app path that earlier opens may have filled, so that this
        // case depends on the archive just written.
        fs::remove_all(dir / "app/OrviSDK30");
        NoteDoc note;
        if (!Open(note, notePath)) {
            // Refused whole: nothing is saved. A header the reader takes does open.
            EXPECT_NE(c.what.rfind("id", 0) == 0 ? 0 : 1, 0) << "refused";
            continue;
        }
        // Stays false when the page count is wrong too, so such a case also ends at the failure
        // below instead of reading a file that was not written.
        bool saved = false;
        EXPECT_EQ(note.GetPageCount(), 2);
        if (note.GetPageCount() == 2) {
            PageDoc* page = note.GetPage(0);
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(page->LoadObject());
            // Page 0 goes from one stroke to two and page 1 already has two, hence the {2, 2}
            // expected after the reopen.
            ASSERT_TRUE(page->AppendObject(NewStroke(500)));
            saved = note.Save(Str(otherPath).get());
        }
        note.Close(true);
        if (!saved) {
            ADD_FAILURE() << "save failed " << Error::GetError();
            continue;
        }
        // What saved with success reopens with every object.
        EXPECT_EQ(ObjectCounts(otherPath), (std::vector<int>{2, 2}));
        EXPECT_TRUE(NoteFile::IsValid(Str(otherPath).get()));
        // Without this, a later case could pass on the file left by this one.
        fs::remove(otherPath);
    }
}

namespace {

ObjectImage* NewImage(const std::string& picture, float top) {
    auto* image = new ObjectImage();
    EXPECT_TRUE(image->Construct());
    EXPECT_TRUE(image->SetImage(Str(picture).get()));
    EXPECT_TRUE(image->SetRect(RectF{50, top, 250, top + 150}, false));
    return image;
}

// The stored counts of the note's media ids 0-15 (-1: no such id).
std::vector<int> MediaCounts(NoteDoc& note) {
    // Looks into the note's implementation. A note without a media store gives -2 throughout,
    // which differs from the -1 of an unknown id, so the two states cannot compare as equal.
    std::vector<int> counts;
    MediaFileManager* store = NoteDocImpl::Of(note)->mediaFileManager.get();
    for (int id = 0; id < 16; ++id) counts.push_back(store ? store->GetReferenceCount(id) : -2);
    return counts;
}

}  // namespace

// Adds a picture used three times on two pages, so tests can check that damage to one page or to
// the media table does not take the picture away from the other page.
class NoteMediaDamageTest : public NoteDamageTest {
protected:
    void SetUp() override {
        // Must come first: it sets up the surroundings that the rest of the fixture relies on.
        NoteDamageTest::SetUp();
        kavel_test::WriteSeededPicture(picture, 16, 12, 3);
    }

    // A saved note of two pages sharing one picture: two images on page 0, one on page 1.
    void MakeSharedPictureNote() {
        NoteDoc note;
        ASSERT_TRUE(note.Construct(appPath.get(), 1080, 1920));
        PageDoc* first = note.AppendPage();
        PageDoc* second = note.AppendPage();
        ASSERT_TRUE(first && second);
        ASSERT_TRUE(first->AppendObject(NewImage(picture, 100)));
        ASSERT_TRUE(first->AppendObject(NewImage(picture, 400)));
        ASSERT_TRUE(second->AppendObject(NewImage(picture, 100)));
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        // The archive entry that holds page 0, named by the page id. It is new for each note made
        // and must be taken before the note closes.
        firstPage = Utf8(*first->GetId()) + ".page";
        note.Close(true);
    }

    // The last of the pages of the note at path shows the picture.
    void ExpectSecondPageShowsThePicture(const std::string& path, int pages = 2) {
        NoteDoc note;
        ASSERT_TRUE(Open(note, path, NoteDoc::MODE_READ_ONLY));
        ASSERT_EQ(note.GetPageCount(), pages);
        PageDoc* second = note.GetPage(pages - 1);
        ASSERT_TRUE(second->LoadObject());
        // The filter has one bit per object type, at position type - 1, so this selects images
        // only and skips a stroke the test added.
        const ObjectList* images = second->GetObjectList(1 << (ObjectBase::TYPE_IMAGE - 1));
        ASSERT_TRUE(images && images->GetCount() == 1);
        auto* image = static_cast<const ObjectImage*>(images->Get(0));
        ASSERT_NE(image->GetImagePath(), nullptr);
        // Comparing the file contents proves that the picture itself came through the save, not
        // just an image object with a path.
        EXPECT_EQ(ReadFile(Utf8(*image->GetImagePath())), ReadFile(picture));
        note.Close(true);
    }

    const std::string picture = dir / "picture.png";
    std::string firstPage;
};

TEST_F(NoteMediaDamageTest, AFailedLoadChangesNoStoredCountAndTheSharedPictureIsKept) {
    MakeSharedPictureNote();
    Archive archive = ReadArchive(notePath);
    zip_test::RawEntry* page = archive.Find(firstPage);
    ASSERT_NE(page, nullptr);
    // Every layer and object reads; the current layer index names no layer.
    ByteReader r(page->data.data(), page->data.size());
    // The page file starts with the position of its layer area, and the current layer index lies
    // two bytes into that area.
    uint32_t layerArea = 0;
    ASSERT_TRUE(r.u32(layerArea));
    ASSERT_LT(layerArea + 2, page->data.size());
    page->data[layerArea + 2] = 3;
    WriteArchive(notePath, archive);

    NoteDoc note;
    ASSERT_TRUE(Open(note, notePath));
    const std::vector<int> before = MediaCounts(note);
    // Three images share the picture, so some id must have a count of 3. Without this check, equal
    // but empty counts would let the comparisons below pass.
    EXPECT_NE(std::count(before.begin(), before.end(), 3), 0);
    // Page 0 holds two of the three images. A load that counted them and then failed without
    // undoing it would go from 3 to 5, and repeating it shows any drift.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(note.GetPage(0)->LoadObject());
        EXPECT_EQ(MediaCounts(note), before) << "after failed load " << i;
    }
    ASSERT_TRUE(note.GetPage(1)->LoadObject());
    // Loading the good page must leave the counts alone too, and a stroke uses no media. The edit
    // gives the save a change to write.
    ASSERT_TRUE(note.GetPage(1)->AppendObject(NewStroke(10)));
    EXPECT_EQ(MediaCounts(note), before);
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    note.Close(true);
    ExpectSecondPageShowsThePicture(notePath);
}

TEST_F(NoteMediaDamageTest, AStoredCountOfZeroKeepsAPictureAPageStillShows) {
    MakeSharedPictureNote();
    Archive archive = ReadArchive(notePath);
    zip_test::RawEntry* table = archive.Find("media/mediaInfo.dat");
    ASSERT_NE(table, nullptr);
    ASSERT_GE(table->data.size(), 4u);
    // The length is passed explicitly because the text contains a zero byte. The first two bytes
    // are the record count, low byte first, so this asserts exactly one record before its end is
    // overwritten.
    ASSERT_EQ(table->data.substr(0, 2), std::string("\1\0", 2));  // one record, count last
    table->data[table->data.size() - 2] = 0;
    table->data[table->data.size() - 1] = 0;
    WriteArchive(notePath, archive);

    NoteDoc note;
    ASSERT_TRUE(Open(note, notePath));
    // The test loads only page 0 before saving. Page 1's use of the picture must therefore survive
    // a save although the stored count says that nobody uses it.
    ASSERT_TRUE(note.GetPage(0)->LoadObject());
    ASSERT_TRUE(note.GetPage(0)->AppendObject(NewStroke(10)));
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    note.Close(true);
    ExpectSecondPageShowsThePicture(notePath);
}

// After each kind of damage the last page is edited and the note saved twice, to a new path and
// over itself. Both results must open, show the edit and still list two pages.
TEST_F(NoteMediaDamageTest, ANoteWithAMissingOrUnlistedEntryOpensAndStaysSavable) {
    struct Case {
        std::string what;
        std::function<void(Archive&)> damage;
        std::vector<int> counts;  // objects of each page the note shows after the save
        // False only where the damage removed the picture's own bytes, so nothing is left that a
        // save could keep.
        bool pictureKept = true;
    };
    // The last page starts with one image and gets one stroke, hence the 2 at the end of each
    // list. Only the number of pages and that last count are compared. firstPage is captured by
    // reference because every case makes a new note with new ids.
    const std::vector<Case> cases = {
        {"page entry missing",
         [&](Archive& a) {
             auto& e = a.entries;
             e.erase(
                 std::remove_if(e.begin(), e.end(),
                                [&](const zip_test::RawEntry& x) { return x.name == firstPage; }),
                 e.end());
         },
         {2}},
        {"media entry missing",
         [](Archive& a) {
             // Keeps the media table but removes the files it lists, so the table names a picture
             // that is gone.
             auto& e = a.entries;
             e.erase(std::remove_if(e.begin(), e.end(),
                                    [](const zip_test::RawEntry& x) {
                                        return x.name.rfind("media/", 0) == 0 &&
                                               x.name != "media/mediaInfo.dat";
                                    }),
                     e.end());
         },
         {2, 2},
         false},
        {"page id damaged in the list",
         [&](Archive& a) {
             zip_test::RawEntry* list = a.Find("pageIdInfo.dat");
             ASSERT_NE(list, nullptr);
             // The first id starts after the entry count and its length: its first unit.
             char& unit = list->data[4];
             // Always changes the unit and leaves a hexadecimal digit: '3' becomes 'a', and 'a'
             // becomes 'b'. The id still looks well formed but no longer names the page's file.
             unit = unit == 'a' ? 'b' : 'a';
         },
         {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "app/OrviSDK30");
        // The previous case saved over notePath, so the note is made anew.
        MakeSharedPictureNote();
        Archive archive = ReadArchive(notePath);
        c.damage(archive);
        WriteArchive(notePath, archive);

        NoteDoc note;
        ASSERT_TRUE(Open(note, notePath));
        const int pages = note.GetPageCount();
        // The damage concerns page 0 or the media, so the last page is the one that must load,
        // even when it is the only page shown.
        PageDoc* last = note.GetPage(pages - 1);
        ASSERT_NE(last, nullptr);
        ASSERT_TRUE(last->LoadObject());
        ASSERT_TRUE(last->AppendObject(NewStroke(10)));
        EXPECT_TRUE(note.Save(Str(otherPath).get())) << Error::GetError();
        EXPECT_TRUE(note.Save(Str(notePath).get())) << Error::GetError();
        note.Close(true);
        for (const std::string& path : {otherPath, notePath}) {
            SCOPED_TRACE(path);
            const std::vector<int> counts = ObjectCounts(path);
            ASSERT_EQ(counts.size(), c.counts.size());
            EXPECT_EQ(counts.back(), c.counts.back());
            if (c.pictureKept) ExpectSecondPageShowsThePicture(path, int(c.counts.size()));
            // A page that could not be read keeps its place in the page list.
            Archive saved = ReadArchive(path);
            const zip_test::RawEntry* list = saved.Find("pageIdInfo.dat");
            ASSERT_NE(list, nullptr);
            // The count stays 2 even where the missing page entry leaves only one page to show:
            // saving must not drop the unreadable page from the list.
            EXPECT_EQ(list->data.substr(0, 2), std::string("\2\0", 2));
        }
        fs::remove(otherPath);
    }
}

// A page whose id is damaged in the page list is found by its file: it keeps its place and its
// content through a save, and the saved list names it by its own id again.
TEST_F(NoteDamageTest, APageWhoseListedIdIsDamagedSurvivesASave) {
    struct Case {
        std::string what;
        std::vector<std::function<std::u16string(std::u16string)>> damage;  // per page, or null
    };
    // Makes a damage function that sets one unit, or takes the next value if it already has the
    // wanted one. An id with '0' at position 35 gets '1', so the damage is never without effect.
    auto unit = [](size_t at, char16_t to) {
        return [at, to](std::u16string id) {
            id[at] = id[at] == to ? char16_t(to + 1) : to;
            return id;
        };
    };
    // The cases include units that do not belong in an id and one where no listed id matches its
    // file exactly, so that no page can be placed by an exact name.
    const std::vector<Case> cases = {
        {"one unit of the middle id", {nullptr, unit(35, u'0'), nullptr}},
        {"a separator in the first id", {unit(0, u'/'), nullptr, nullptr}},
        {"a control unit in the last id", {nullptr, nullptr, unit(20, u'\x01')}},
        {"every id, one unit each", {unit(3, u'0'), unit(9, u'f'), unit(30, u'0')}},
        {"two units of the first id",
         {[](std::u16string id) {
              id[1] = id[1] == u'a' ? u'b' : u'a';
              id[2] = id[2] == u'a' ? u'b' : u'a';
              return id;
          },
          nullptr, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "app/OrviSDK30");
        const std::vector<std::string> ids = MakeNote(3);
        ASSERT_EQ(ids.size(), 3u);
        Archive archive = ReadArchive(notePath);
        zip_test::RawEntry* list = archive.Find("pageIdInfo.dat");
        ASSERT_NE(list, nullptr);
        std::vector<Doc::NoteString> listed;
        for (size_t i = 0; i < ids.size(); ++i) {
            std::u16string id(ids[i].begin(), ids[i].end());
            // An empty function means that this page's id is listed unchanged.
            listed.emplace_back(c.damage[i] ? c.damage[i](id) : id);
        }
        std::vector<uint8_t> bytes;
        // The list is written by the library's writer, so its structure is sound and only the ids
        // in it are wrong.
        ASSERT_TRUE(Doc::WritePageIdList(listed, &bytes));
        list->data.assign(bytes.begin(), bytes.end());
        WriteArchive(notePath, archive);

        // A read-only open shows every page in its place.
        EXPECT_EQ(ObjectCounts(notePath), (std::vector<int>{1, 2, 3}));

        NoteDoc note;
        ASSERT_TRUE(Open(note, notePath));
        ASSERT_EQ(note.GetPageCount(), 3);
        // Checked before any page is loaded: the note must already give each page its own id, in
        // the original order.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Utf8(*note.GetPage(i)->GetId()), ids[size_t(i)]);
        PageDoc* last = note.GetPage(2);
        ASSERT_TRUE(last->LoadObject());
        ASSERT_TRUE(last->AppendObject(NewStroke(400)));
        ASSERT_TRUE(note.Save(Str(notePath).get())) << Error::GetError();
        note.Close(true);

        // Clears the folder below the app path, so the counts have to come from the saved archive.
        // The last page had three strokes and got one more, hence 4.
        fs::remove_all(dir / "app/OrviSDK30");
        EXPECT_EQ(ObjectCounts(notePath), (std::vector<int>{1, 2, 4}));
        Archive saved = ReadArchive(notePath);
        const zip_test::RawEntry* savedList = saved.Find("pageIdInfo.dat");
        ASSERT_NE(savedList, nullptr);
        std::vector<std::u16string> savedIds;
        ASSERT_TRUE(Doc::ReadPageIdList(reinterpret_cast<const uint8_t*>(savedList->data.data()),
                                        savedList->data.size(), &savedIds));
        ASSERT_EQ(savedIds.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(std::string(savedIds[i].begin(), savedIds[i].end()), ids[i]);
            EXPECT_NE(saved.Find(ids[i] + ".page"), nullptr) << i;
        }
    }
}

// Lists page 0 again at the end, behind page 1, so the two mentions are not neighbours. Had the
// note shown them as two pages, both would claim the same page entry when saved.
TEST_F(NoteDamageTest, APageListedTwiceIsOnePage) {
    const std::vector<std::string> ids = MakeNote(2);
    ASSERT_EQ(ids.size(), 2u);
    Archive archive = ReadArchive(notePath);
    zip_test::RawEntry* list = archive.Find("pageIdInfo.dat");
    ASSERT_NE(list, nullptr);
    std::vector<Doc::NoteString> listed;
    for (const std::string& id : {ids[0], ids[1], ids[0]})
        listed.emplace_back(std::u16string(id.begin(), id.end()));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Doc::WritePageIdList(listed, &bytes));
    list->data.assign(bytes.begin(), bytes.end());
    WriteArchive(notePath, archive);

    NoteDoc note;
    ASSERT_TRUE(Open(note, notePath));
    ASSERT_EQ(note.GetPageCount(), 2);
    // An edit of every page the note shows survives the save.
    for (int i = 0; i < note.GetPageCount(); ++i) {
        PageDoc* page = note.GetPage(i);
        ASSERT_TRUE(page->LoadObject());
        ASSERT_TRUE(page->AppendObject(NewStroke(300)));
    }
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    note.Close(true);
    // One stroke was added to each page: 1 + 1 and 2 + 1.
    EXPECT_EQ(ObjectCounts(notePath), (std::vector<int>{2, 3}));
}

// Select all and group, again and again: grouping stops at the depth the page file reader reads,
// and what saved with success reopens with every object.
TEST_F(NoteDamageTest, GroupingStopsWhereThePageFileReaderStopsAndTheSavedPageReopensWhole) {
    NoteDoc note;
    ASSERT_TRUE(note.Construct(appPath.get(), 1080, 1920));
    PageDoc* page = note.AppendPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->AppendObject(NewStroke(10)));
    ASSERT_TRUE(page->AppendObject(NewStroke(200)));
    int groups = 0;
    // The bound of 40 lies above the expected 33 groups, so the loop ends by a refusal and not by
    // running out.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(page->AppendObject(NewStroke(20.0f * i)));
        ObjectList all;
        // The first round groups three strokes. Each later round groups the container made before
        // with one new stroke, which adds one level of nesting.
        ASSERT_TRUE(all.Construct(page->GetObjectList()));
        // Clears the error first, so the code checked below stems from this call and not from an
        // earlier one.
        Error::SetError(0);
        if (!page->GroupObject(&all, false)) {
            EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
            break;
        }
        ++groups;
    }
    // Rounds 0 to 32 succeed. Round 33 is refused after its stroke was appended, which is why that
    // stroke stays beside the container.
    EXPECT_EQ(groups, 33);
    ASSERT_EQ(page->GetObjectCount(true), 2);  // the container and the stroke it refused
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    note.Close(true);

    NoteDoc again;
    ASSERT_TRUE(Open(again, notePath, NoteDoc::MODE_READ_ONLY));
    ASSERT_EQ(again.GetPageCount(), 1);
    ASSERT_TRUE(again.GetPage(0)->LoadObject());
    ASSERT_EQ(again.GetPage(0)->GetObjectCount(true), 2);
    const ObjectBase* object = again.GetPage(0)->GetObjectList()->Get(0);
    int depth = 0;
    while (object && object->GetType() == ObjectBase::TYPE_CONTAINER) {
        auto* container = static_cast<const ObjectContainer*>(object);
        ++depth;
        // Follows the first child down, as the older container stands before the stroke added
        // later. The innermost container holds the two initial strokes and that of round 0, so 3
        // objects; the others hold 2.
        object = container->GetObjectCount(true) > 0 ? container->GetObject(0) : nullptr;
        EXPECT_EQ(container->GetObjectCount(true), depth == 33 ? 3 : 2);
    }
    EXPECT_EQ(depth, 33);
    again.Close(true);
}

// A FIFO named like a note is no note: nothing waits on it. A helper opens its other end after a
// long while, so that a call that did block ends, and says so.
TEST_F(NoteDamageTest, AFifoNamedLikeANoteIsRefusedWithoutWaiting) {
    const std::string fifo = dir / "pipe.kvx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Call {
        const char* what;
        std::function<bool()> run;
    };
    const std::vector<Call> calls = {
        {"NoteFile::IsValid", [&] { return NoteFile::IsValid(Str(fifo).get()); }},
        {"NoteDoc::Construct",
         [&] {
             NoteDoc note;
             return Open(note, fifo);
         }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.what);
        std::mutex mutex;
        std::condition_variable done;
        bool returned = false, rescued = false;
        std::thread rescuer([&] {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate covers a call that returned before this wait began, as well as
            // spurious wakeups. False means that 20 seconds passed without a return.
            if (done.wait_for(lock, std::chrono::seconds(20), [&] { return returned; })) return;
            rescued = true;
            // The loop below locks the same mutex again, and the test thread needs it to report
            // its return. Holding it here would block both.
            lock.unlock();
            for (int i = 0; i < 100; ++i) {  // both ends, until the caller gives up waiting
                // On Linux, opening a FIFO for reading and writing does not wait and releases an
                // open that waits for the other end; the close then lets a reader see the end. It
                // is repeated because a call may open the path more than once.
                const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
                std::lock_guard<std::mutex> again(mutex);
                if (returned) break;
            }
        });
        const bool result = call.run();
        {
            std::lock_guard<std::mutex> lock(mutex);
            returned = true;
        }
        done.notify_all();
        // Joined before rescued is read, since the other thread writes it. A thread object still
        // joinable at the end of the scope would terminate the program.
        rescuer.join();
        EXPECT_FALSE(result);
        EXPECT_FALSE(rescued) << "the call waited on the FIFO";
    }
}

// One rule for every rewrite of a note: a note without write permission is refused by the
// closed-note operations and by a save over it alike, and stays as it was.
TEST_F(NoteDamageTest, ASaveOverAReadOnlyNoteIsRefusedAsTheNoteOperationsRefuseIt) {
    MakeNote(1);
    NoteDoc note;
    ASSERT_TRUE(Open(note, notePath));
    ASSERT_TRUE(note.GetPage(0)->LoadObject());
    ASSERT_TRUE(note.GetPage(0)->AppendObject(NewStroke(300)));
    // Permission is removed only after the open and the edit, so the refusals below come from the
    // operations under test. A save that replaced the file by renaming would need rights on the
    // folder only, so the file's mode would not stop it by itself.
    ASSERT_EQ(::chmod(notePath.c_str(), 0444), 0);
    const std::string before = ReadFile(notePath);
    EXPECT_FALSE(NoteFile::SetFavorite(Str(notePath).get(), true));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    EXPECT_FALSE(note.Save(Str(notePath).get()));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    // Neither refused call may have touched the file: contents and mode are both compared.
    EXPECT_EQ(ReadFile(notePath), before);
    struct stat st;
    ASSERT_EQ(::stat(notePath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    // The edit is still there to save elsewhere.
    ASSERT_TRUE(note.Save(Str(otherPath).get()));
    note.Close(true);
    // One stroke from MakeNote and the one added before the refusal, which the failed save must
    // not have discarded.
    EXPECT_EQ(ObjectCounts(otherPath), (std::vector<int>{2}));
    ASSERT_EQ(::chmod(notePath.c_str(), 0644), 0);
}
