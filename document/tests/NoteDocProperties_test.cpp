// Note properties: text setters and their limits, geo tag, author, cover image, page summaries
// and extra data, and their part of "note.note" read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NoteDoc/NoteDocImpl.h"
#include "NoteDoc/NoteDocParts.h"
#include "NoteDoc/NoteHeader.h"
#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Bundle.h"
#include "orvi/Error.h"
#include "orvi/Image.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

using namespace Orvi;
using namespace Orvi::ErrorCodes;
using kavel_test::Str;
using kavel_test::Units;
using kavel_test::Utf8;

namespace {

namespace fs = std::filesystem;

// A PNG of one colour, written through the base library.
void WritePng(const std::string& path, int width, int height) {
    // The buffer holds four bytes per pixel with no row padding, which matches the stride of width
    // * 4 passed below. The cast comes first so the product is computed in size_t: 4000 x 1000
    // needs 16,000,000 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0x80);
    const Bitmap* bitmap = BitmapFactory::CreateBitmap(pixels.data(), width, height, width * 4,
                                                       Bitmap::FORMAT_ARGB32, false);
    // A failed ASSERT leaves this helper, not the test that called it. The test then goes on
    // without a picture and fails at its own use of the file.
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(BitmapFactory::SaveBitmap(bitmap, Str(path).get(), 100));
    BitmapFactory::DestroyBitmap(bitmap);
}

// Builds a text of exactly count UTF-16 units, so a test can land on a limit or one unit past it.
// The caller owns the result and must keep it alive while its raw pointer is in use.
std::unique_ptr<String> Repeat(char16_t unit, size_t count) {
    const std::u16string units(count, unit);
    auto text = std::make_unique<String>();
    // char16_t and unsigned short are distinct types of the same width, hence the cast. The length
    // is passed explicitly rather than found from the terminator.
    text->Construct(reinterpret_cast<const unsigned short*>(units.c_str()),
                    static_cast<int>(units.size()));
    return text;
}

// Gives a test a new, empty 1080 x 1920 note in a temporary folder, both as the public handle and
// as the body behind it. Tests clear body->isChanged by hand to see whether the next call sets it
// again.
class NotePropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cache path and the screen size are process-wide settings, so they are read before
        // the lines below replace them.
        before_ = System::GetSDKCacheDirectoryPath();
        screenWidth_ = System::GetScreenWidth();
        screenHeight_ = System::GetScreenHeight();
        // The cache path has to be in place before Construct, which creates the note's folder.
        ASSERT_TRUE(System::SetSDKCacheDirectoryPath(dir.path().c_str()));
        System::SetScreenSize(1080, 1920);
        fs::create_directories(dir / "app");
        appPath = Str(dir / "app");
        ASSERT_TRUE(note.Construct(appPath.get(), 1080, 1920));
        // A borrowed pointer into the handle. It is valid while the note is open and must not be
        // deleted here.
        body = NoteDocImpl::Of(note);
        ASSERT_NE(body, nullptr);
    }
    void TearDown() override {
        // Closing with true removes the note's cache folder. This happens while the settings still
        // point at the temporary folder.
        note.Close(true);
        System::SetSDKCacheDirectoryPath(before_.c_str());
        System::SetScreenSize(screenWidth_, screenHeight_);
    }
    // Asks the note itself for its cache folder, so the tests don't depend on how that folder is
    // named.
    std::string Folder() const {
        String path;
        path.Construct();
        EXPECT_TRUE(note.GetInternalDirectory(&path));
        return Utf8(path);
    }

    // Declared ahead of the note, so it is destroyed after it: members go in reverse order, and
    // the folder must outlast the note that uses it.
    kavel_test::TempDir dir;
    std::unique_ptr<String> appPath;
    NoteDoc note;
    NoteDocImpl* body = nullptr;

private:
    std::string before_;
    int screenWidth_ = 0, screenHeight_ = 0;
};

// A new note reads 4294967295.0 for both values. That lies outside the accepted ranges, so it
// can't be confused with a tag that was set.
TEST_F(NotePropertiesTest, GeoTagKeepsItsRangeAndBothValuesTogether) {
    EXPECT_EQ(note.GetGeoTagLatitude(), 4294967295.0);
    EXPECT_EQ(note.GetGeoTagLongitude(), 4294967295.0);
    struct Case {
        double latitude, longitude;
        bool accepted;
    };
    // The bounds are inclusive: 90 and -180 pass, 90.0001 and -180.0001 do not. NaN needs a row of
    // its own because comparisons with it are false, so a test for "too small or too large" alone
    // would let it through. The last row leaves a valid pair for the checks after the loop.
    const Case cases[] = {{90, -180, true},         {-90, 180, true},   {90.0001, 0, false},
                          {0, -180.0001, false},    {-90.5, 10, false}, {0, 180.5, false},
                          {std::nan(""), 0, false}, {12.5, 45.25, true}};
    for (const Case& c : cases) {
        // Read before the call, so a refused pair can be shown to store neither half. The row
        // {90.0001, 0} must leave the -90 and 180 of the row before it, although its longitude is
        // valid.
        const double lat = note.GetGeoTagLatitude(), lon = note.GetGeoTagLongitude();
        // The error code outlives the call that set it, so it is cleared to tie the code below to
        // this row.
        Error::SetError(0);
        EXPECT_EQ(note.SetGeoTag(c.latitude, c.longitude), c.accepted) << c.latitude;
        if (c.accepted) {
            EXPECT_EQ(note.GetGeoTagLatitude(), c.latitude);
            EXPECT_EQ(note.GetGeoTagLongitude(), c.longitude);
        } else {
            EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
            EXPECT_EQ(note.GetGeoTagLatitude(), lat);
            EXPECT_EQ(note.GetGeoTagLongitude(), lon);
        }
    }
    // The stored values again change nothing.
    body->isChanged = false;
    // The loop ended with 12.5 and 45.25 stored. The next call changes the longitude alone, and
    // that is enough to mark the note.
    EXPECT_TRUE(note.SetGeoTag(12.5, 45.25));
    EXPECT_FALSE(note.IsChanged());
    EXPECT_TRUE(note.SetGeoTag(12.5, 45.5));
    EXPECT_TRUE(note.IsChanged());
}

TEST_F(NotePropertiesTest, TextSettersMarkOnlyRealChangesAndRefuseWhatTheFileCannotHold) {
    EXPECT_TRUE(note.SetTemplateUri(Str("abc").get()));
    body->isChanged = false;
    EXPECT_TRUE(note.SetTemplateUri(Str("abc").get()));
    EXPECT_FALSE(note.IsChanged());
    // Null removes the stored text. It counts as a change here because "abc" was there before.
    EXPECT_TRUE(note.SetTemplateUri(nullptr));
    EXPECT_EQ(note.GetTemplateUri(), nullptr);
    EXPECT_TRUE(note.IsChanged());

    body->isChanged = false;
    // The note stays unmarked, so these are the values a new note already holds. The check has to
    // come before the table below stores a patch name.
    EXPECT_TRUE(note.SetAppVersion(-1, -1, nullptr));
    EXPECT_FALSE(note.IsChanged());

    // The longest texts the header reader takes are accepted; one unit more is refused and
    // changes nothing.
    struct Case {
        const char* what;
        size_t longest;
        // A setter and getter pair lets one loop drive three properties with different signatures;
        // the patch row supplies fixed version numbers around its text.
        std::function<bool(const String*)> set;
        std::function<const String*()> get;
    };
    const Case cases[] = {
        {"template", 1024, [&](const String* s) { return note.SetTemplateUri(s); },
         [&] { return note.GetTemplateUri(); }},
        {"app name", 1024, [&](const String* s) { return note.SetAppName(s); },
         [&] { return note.GetAppName(); }},
        {"patch", 31634, [&](const String* s) { return note.SetAppVersion(3, 4, s); },
         [&] { return note.GetAppPatchName(); }},
    };
    for (const Case& c : cases) {
        // The accepted text is made of x and the refused one of y, so the content read back tells
        // which of them is stored.
        auto fits = Repeat(u'x', c.longest);
        EXPECT_TRUE(c.set(fits.get())) << c.what;
        ASSERT_NE(c.get(), nullptr) << c.what;
        EXPECT_EQ(c.get()->GetLength(), static_cast<int>(c.longest)) << c.what;
        // Cleared after the accepted text, which marked the note. What is seen below can then come
        // from the refused call alone.
        body->isChanged = false;
        auto tooLong = Repeat(u'y', c.longest + 1);
        Error::SetError(0);
        EXPECT_FALSE(c.set(tooLong.get())) << c.what;
        EXPECT_EQ(Error::GetError(), E_INVALID_ARG) << c.what;
        EXPECT_EQ(Units(c.get()), std::u16string(c.longest, u'x')) << c.what;
        EXPECT_FALSE(note.IsChanged()) << c.what;
    }
    // A refused patch name stores no version numbers either.
    EXPECT_TRUE(note.SetAppVersion(1, 2, nullptr));
    // One unit above the limit of 31634. Versions 1 and 2 must survive instead of 7 and 8, so the
    // text has to be checked before the numbers are stored.
    auto tooLong = Repeat(u'p', 31635);
    EXPECT_FALSE(note.SetAppVersion(7, 8, tooLong.get()));
    EXPECT_EQ(note.GetAppMajorVersion(), 1);
    EXPECT_EQ(note.GetAppMinorVersion(), 2);
}

// Follows the properties from the setters through FillNoteHeaderProperties and WriteNoteHeader
// into bytes and back through ReadNoteHeader, without an archive. Texts of the longest accepted
// length show that the setters' limits and the header's agree.
TEST_F(NotePropertiesTest, PropertiesSurviveTheNoteHeader) {
    auto longest = Repeat(u'n', 1024);
    ASSERT_TRUE(note.SetTemplateUri(longest.get()));
    ASSERT_TRUE(note.SetAppName(Str("Kavel").get()));
    auto patch = Repeat(u'p', 31634);
    ASSERT_TRUE(note.SetAppVersion(5, 12, patch.get()));
    ASSERT_TRUE(note.SetGeoTag(-33.5, 151.25));
    NoteDoc::AuthorInfo author;
    // The record carries plain pointers, so the strings behind them must live until SetAuthorInfo
    // returns.
    author.name = longest.get();
    auto email = Str("ann@example.org");
    author.email = email.get();
    ASSERT_TRUE(note.SetAuthorInfo(&author));
    ASSERT_TRUE(note.SetExtraDataString(Str("k").get(), Str("value").get()));
    // The same key as the string above. The kinds are stored apart, and both values are read back
    // at the end.
    ASSERT_TRUE(note.SetExtraDataInt(Str("k").get(), 42));
    const unsigned char bytes[] = {1, 2, 3};
    ASSERT_TRUE(note.SetExtraDataByteArray(Str("b").get(), bytes, 3));

    Doc::NoteHeader header;
    // Identity and size are set by hand. The width must not stay 0, since the header reader
    // refuses that.
    header.id = u"6f1c2a10-3b4d-11ef-9a7b-0242ac120002";
    header.width = 1080;
    header.height = 1920;
    bool hasAuthor = false;
    ASSERT_TRUE(Doc::FillNoteHeaderProperties(*body, &header, &hasAuthor));
    // This flag is handed on to the writer, which then includes the author record. Without it the
    // author checks below would find nothing.
    EXPECT_TRUE(hasAuthor);
    std::vector<uint8_t> file;
    ASSERT_TRUE(Doc::WriteNoteHeader(header, hasAuthor, false, &file));
    Doc::NoteHeader back;
    ASSERT_TRUE(Doc::ReadNoteHeader(file.data(), file.size(), false, &back));
    EXPECT_EQ(back.templateUri, std::u16string(1024, u'n'));
    EXPECT_EQ(back.appName, u"Kavel");
    EXPECT_EQ(back.appMajorVersion, 5);
    EXPECT_EQ(back.appMinorVersion, 12);
    EXPECT_EQ(back.appPatchName, std::u16string(31634, u'p'));
    EXPECT_EQ(back.latitude, -33.5);
    EXPECT_EQ(back.longitude, 151.25);
    EXPECT_EQ(back.author.name, std::u16string(1024, u'n'));
    // The phone number was not set, so it must come back as absent and not as a text of length 0.
    EXPECT_EQ(back.author.phoneNumber, std::nullopt);
    EXPECT_EQ(back.author.email, u"ann@example.org");
    // The header carries the extra data as one block of bytes; a fresh Bundle decodes it.
    Bundle extra;
    ASSERT_TRUE(extra.Construct());
    ASSERT_TRUE(extra.ApplyBinary(back.extraData.data(), back.extraData.size()));
    EXPECT_EQ(Utf8(extra.GetString(Str("k").get())), "value");
    EXPECT_EQ(extra.GetInt(Str("k").get()), 42);
    // Has to stop the test on failure, because the next line indexes the third byte.
    ASSERT_EQ(extra.GetByteArrayCount(Str("b").get()), 3);
    EXPECT_EQ(extra.GetByteArray(Str("b").get())[2], 3);
}

// The same properties through a real save and open. It also covers what the header alone can't
// carry: the author's picture, the cover and a page.
TEST_F(NotePropertiesTest, PropertiesSurviveASaveAndAnOpen) {
    auto longest = Repeat(u'n', 1024);
    ASSERT_TRUE(note.SetTemplateUri(longest.get()));
    ASSERT_TRUE(note.SetAppName(Str("Kavel").get()));
    auto patch = Repeat(u'p', 31634);
    ASSERT_TRUE(note.SetAppVersion(5, 12, patch.get()));
    ASSERT_TRUE(note.SetGeoTag(-33.5, 151.25));
    const std::string face = dir / "face.png", cover = dir / "cover.png";
    WritePng(face, 8, 8);
    WritePng(cover, 4000, 1000);
    NoteDoc::AuthorInfo author;
    auto name = Str("Ann");
    auto faceUri = Str(face);
    author.name = name.get();
    author.imageUri = faceUri.get();
    ASSERT_TRUE(note.SetAuthorInfo(&author));
    ASSERT_TRUE(note.SetCoverImage(Str(cover).get()));
    ASSERT_TRUE(note.SetExtraDataString(Str("k").get(), Str("value").get()));
    ASSERT_TRUE(note.SetExtraDataInt(Str("k").get(), 42));
    // The page count of 1 checked at the end comes from this page.
    ASSERT_NE(note.AppendPage(), nullptr);
    const std::string file = dir / "saved.note";
    ASSERT_TRUE(note.Save(Str(file).get()));

    NoteDoc again;
    ASSERT_TRUE(again.Construct(appPath.get(), Str(file).get(), nullptr, 1080,
                                NoteDoc::MODE_READ_ONLY, false));
    EXPECT_EQ(Units(again.GetTemplateUri()), std::u16string(1024, u'n'));
    EXPECT_EQ(Utf8(again.GetAppName()), "Kavel");
    EXPECT_EQ(again.GetAppMajorVersion(), 5);
    EXPECT_EQ(again.GetAppMinorVersion(), 12);
    EXPECT_EQ(Units(again.GetAppPatchName()), std::u16string(31634, u'p'));
    EXPECT_EQ(again.GetGeoTagLatitude(), -33.5);
    EXPECT_EQ(again.GetGeoTagLongitude(), 151.25);
    ASSERT_NE(again.GetAuthorInfo(), nullptr);
    EXPECT_EQ(Utf8(again.GetAuthorInfo()->name), "Ann");
    ASSERT_NE(again.GetAuthorInfo()->imageUri, nullptr);
    // Compares contents, because the opened note may name a copy of the picture instead of the
    // original path.
    EXPECT_EQ(kavel_test::ReadFile(Utf8(again.GetAuthorInfo()->imageUri)),
              kavel_test::ReadFile(face));
    EXPECT_EQ(Utf8(again.GetExtraDataString(Str("k").get())), "value");
    EXPECT_EQ(again.GetExtraDataInt(Str("k").get()), 42);
    const String* coverPath = again.GetCoverImagePath();
    ASSERT_NE(coverPath, nullptr);
    Image::Info info{};
    ASSERT_TRUE(Image::GetInfo(coverPath, &info));
    // The cover went in as 4000 x 1000. The longer side is brought to 1920, a factor of 0.48,
    // which makes the height 480.
    EXPECT_EQ(info.width, 1920);
    EXPECT_EQ(info.height, 480);
    EXPECT_EQ(again.GetPageCount(), 1);
    again.Close(true);
}

TEST_F(NotePropertiesTest, AuthorRecordAndItsPicture) {
    NoteDoc::AuthorInfo empty;
    body->isChanged = false;
    // An empty record on a note without one creates the record, yet the note does not count as
    // changed.
    ASSERT_TRUE(note.SetAuthorInfo(&empty));
    // Kept to show further down that a new record is written into the same object, so pointers
    // handed out earlier follow the change.
    const NoteDoc::AuthorInfo* mine = note.GetAuthorInfo();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->name, nullptr);
    EXPECT_EQ(mine->imageUri, nullptr);
    EXPECT_FALSE(note.IsChanged());

    const std::string first = dir / "first.png", second = dir / "second.png";
    WritePng(first, 8, 8);
    WritePng(second, 9, 9);
    NoteDoc::AuthorInfo info;
    auto name = Str("Ann");
    auto uri = Str(first);
    info.name = name.get();
    info.imageUri = uri.get();
    ASSERT_TRUE(note.SetAuthorInfo(&info));
    EXPECT_EQ(note.GetAuthorInfo(), mine);  // changed in place
    EXPECT_EQ(Utf8(mine->name), "Ann");
    EXPECT_EQ(Utf8(mine->imageUri), first);
    // The id of the stored picture in the media table; -1 stands for none. The reference count
    // below shows that the author record holds it once.
    const int firstId = body->authorImageId;
    ASSERT_NE(firstId, -1);
    EXPECT_EQ(body->mediaFileManager->GetReferenceCount(firstId), 1);

    // A picture the SDK cannot read is refused and the bound one stays.
    const std::string text = dir / "notes.txt";
    // Exists but holds plain text, so the refusal comes from decoding and not from a missing file.
    kavel_test::WriteFile(text, "no picture");
    auto bad = Str(text);
    info.imageUri = bad.get();
    EXPECT_FALSE(note.SetAuthorInfo(&info));
    EXPECT_EQ(body->authorImageId, firstId);
    EXPECT_EQ(Utf8(mine->imageUri), first);

    auto next = Str(second);
    info.imageUri = next.get();
    ASSERT_TRUE(note.SetAuthorInfo(&info));
    const int secondId = body->authorImageId;
    ASSERT_NE(secondId, -1);
    EXPECT_NE(secondId, firstId);
    // Replacing the picture has to release the old id as well as bind the new one. A count left at
    // 1 would keep an unused picture in the table.
    EXPECT_EQ(body->mediaFileManager->GetReferenceCount(firstId), 0);
    EXPECT_EQ(body->mediaFileManager->GetReferenceCount(secondId), 1);

    // The same picture again keeps its stored copy held once.
    ASSERT_TRUE(note.SetAuthorInfo(&info));
    EXPECT_EQ(body->authorImageId, secondId);
    EXPECT_EQ(body->mediaFileManager->GetReferenceCount(secondId), 1);

    // Removing the record releases the picture by its id.
    ASSERT_TRUE(note.SetAuthorInfo(nullptr));
    // The pointer kept in mine is not read after this point, because the note no longer has a
    // record.
    EXPECT_EQ(note.GetAuthorInfo(), nullptr);
    EXPECT_EQ(body->authorImageId, -1);
    EXPECT_EQ(body->mediaFileManager->GetReferenceCount(secondId), 0);

    // Author texts too long for the file are refused before anything changes.
    auto tooLong = Repeat(u'a', 1025);
    // With the record already removed, the refused call must not leave a new, half-filled one
    // behind.
    NoteDoc::AuthorInfo longName;
    longName.name = tooLong.get();
    Error::SetError(0);
    EXPECT_FALSE(note.SetAuthorInfo(&longName));
    EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    EXPECT_EQ(note.GetAuthorInfo(), nullptr);
}

TEST_F(NotePropertiesTest, CoverIsReducedToFitAndStoredUnderItsOwnName) {
    const std::string big = dir / "big.png", square = dir / "square.png";
    WritePng(big, 4000, 1000);
    WritePng(square, 1000, 1000);
    ASSERT_TRUE(note.SetCoverImage(Str(big).get()));
    const String* path = note.GetCoverImagePath();
    ASSERT_NE(path, nullptr);
    Image::Info info{};
    ASSERT_TRUE(Image::GetInfo(path, &info));
    EXPECT_LE(info.width, 1920);
    EXPECT_LE(info.height, 1920);
    EXPECT_EQ(info.width, 1920);
    EXPECT_EQ(info.height, 480);
    // Copied out of the note's string, since the next SetCoverImage replaces the cover.
    const std::string firstCover = Utf8(path);
    EXPECT_EQ(fs::path(firstCover).parent_path().string(), Folder());

    // A picture that fits is copied unchanged; the previous cover file goes.
    ASSERT_TRUE(note.SetCoverImage(Str(square).get()));
    const std::string secondCover = Utf8(note.GetCoverImagePath());
    EXPECT_EQ(kavel_test::ReadFile(secondCover), kavel_test::ReadFile(square));
    // The new file must not reuse the old name: the previous cover is deleted, and with equal
    // names that would take the new one too.
    EXPECT_NE(secondCover, firstCover);
    EXPECT_FALSE(fs::exists(firstCover));

    // Missing and unreadable pictures are refused and the cover stays.
    const std::string text = dir / "cover.png";
    kavel_test::WriteFile(text, "not a picture");
    // One source does not exist, the other exists with content that is no picture. Both must leave
    // the second cover bound.
    for (const std::string& source : {dir / "missing.png", text}) {
        EXPECT_FALSE(note.SetCoverImage(Str(source).get())) << source;
        EXPECT_EQ(Utf8(note.GetCoverImagePath()), secondCover);
    }

    body->isChanged = false;
    ASSERT_TRUE(note.SetCoverImage(nullptr));
    EXPECT_TRUE(note.IsChanged());
    EXPECT_EQ(note.GetCoverImagePath(), nullptr);
    EXPECT_FALSE(fs::exists(secondCover));
    body->isChanged = false;
    // There is no cover left to remove, so the call succeeds without marking the note.
    EXPECT_TRUE(note.SetCoverImage(nullptr));
    EXPECT_FALSE(note.IsChanged());
}

TEST_F(NotePropertiesTest, CoverNamedLikeAPartOfTheNoteLeavesThatPartAlone) {
    ASSERT_NE(note.AppendPage(), nullptr);
    const std::string folder = Folder();
    for (const char* name : {"note.note", "pageIdInfo.dat"}) {
        // Marker text replaces the note's real part, so an overwrite by the cover would show in
        // the content.
        kavel_test::WriteFile(folder + "/" + name, std::string("own ") + name);
        fs::create_directories(dir / "src");
        const std::string source = dir / (std::string("src/") + name);
        WritePng(dir / "src/picture.png", 16, 16);
        // The PNG gets a name ending in .note or .dat and is still accepted, so the extension does
        // not decide whether it is a picture.
        fs::copy_file(dir / "src/picture.png", source, fs::copy_options::overwrite_existing);
        ASSERT_TRUE(note.SetCoverImage(Str(source).get())) << name;
        EXPECT_EQ(kavel_test::ReadFile(folder + "/" + name), std::string("own ") + name);
        const std::string cover = Utf8(note.GetCoverImagePath());
        EXPECT_NE(fs::path(cover).filename().string(), name);
        EXPECT_EQ(kavel_test::ReadFile(cover), kavel_test::ReadFile(source));
    }
}

TEST_F(NotePropertiesTest, SummariesFollowThePages) {
    // A stale flag planted by hand. HasTaggedPage has to work the answer out from the pages and
    // write it back to the body, as the next two checks show.
    body->hasTaggedPage = true;
    EXPECT_FALSE(note.HasTaggedPage());
    EXPECT_FALSE(body->hasTaggedPage);
    // A note without pages is not "all text", although no page speaks against it.
    EXPECT_FALSE(note.IsAllPageTextOnly());
    PageDoc* first = note.AppendPage();
    PageDoc* second = note.AppendPage();
    ASSERT_TRUE(first && second);
    for (PageDoc* page : {first, second})
        ASSERT_TRUE(page->AppendObject(PageDoc::CreateObject(ObjectBase::TYPE_TEXT_BOX)));
    EXPECT_TRUE(note.IsAllPageTextOnly());
    EXPECT_FALSE(note.HasTaggedPage());
    // One tagged page out of two is enough for the note to count as tagged.
    ASSERT_TRUE(second->AddTag(Str("work").get()));
    EXPECT_TRUE(note.HasTaggedPage());
    EXPECT_TRUE(body->hasTaggedPage);
    // A stroke, whatever the variable's name says. One object that is not a text box ends the
    // text-only state of the whole note.
    ObjectBase* image = PageDoc::CreateObject(ObjectBase::TYPE_STROKE);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(first->AppendObject(image));
    EXPECT_FALSE(note.IsAllPageTextOnly());
    EXPECT_FALSE(body->isAllPageTextOnly);
}

TEST_F(NotePropertiesTest, ReadOnlyNotesRefuseACoverAndForeignThreadsAreCarriedOut) {
    const std::string picture = dir / "p.png";
    WritePng(picture, 8, 8);
    // Set on the body directly, because the fixture's note was created writable. It is cleared
    // again before the thread part.
    body->isReadOnly = true;
    Error::SetError(0);
    EXPECT_FALSE(note.SetCoverImage(Str(picture).get()));
    EXPECT_EQ(Error::GetError(), E_INVALID_STATE);
    EXPECT_EQ(note.GetCoverImagePath(), nullptr);
    // Other setters change a read-only note in memory.
    EXPECT_TRUE(note.SetAppName(Str("app").get()));
    body->isReadOnly = false;

    bool stored = false;
    unsigned long code = 0;
    std::thread other([&] {
        // The code is cleared and read on the thread that makes the call; the results are looked
        // at after the join, so the threads don't race for them.
        Error::SetError(0);
        stored = note.SetGeoTag(10, 20);
        code = Error::GetError();
    });
    other.join();
    // The call does its work and returns true, yet leaves E_INVALID_STATE. Callers must go by the
    // return value, as a nonzero code alone does not mean failure.
    EXPECT_TRUE(stored);
    EXPECT_EQ(code, E_INVALID_STATE);
    EXPECT_EQ(note.GetGeoTagLatitude(), 10);
}

TEST_F(NotePropertiesTest, ExtraDataKindsAreIndependentAndMarkTheNote) {
    auto key = Str("key");
    body->isChanged = false;
    // A null value still creates the key: Has answers true, and Get returns null without an error.
    // An absent key is told apart by E_DATA_NOT_FOUND.
    ASSERT_TRUE(note.SetExtraDataString(key.get(), nullptr));
    EXPECT_TRUE(note.IsChanged());
    EXPECT_TRUE(note.HasExtraDataString(key.get()));
    Error::SetError(0);
    EXPECT_EQ(note.GetExtraDataString(key.get()), nullptr);
    EXPECT_EQ(Error::GetError(), 0u);

    ASSERT_TRUE(note.SetExtraDataStringArray(key.get(), nullptr, 3));
    EXPECT_TRUE(note.HasExtraDataStringArray(key.get()));
    EXPECT_EQ(note.GetExtraDataStringArray(key.get()), nullptr);

    EXPECT_FALSE(note.HasExtraDataInt(key.get()));
    EXPECT_EQ(note.GetExtraDataInt(key.get()), 0);
    EXPECT_EQ(Error::GetError(), E_DATA_NOT_FOUND);

    ASSERT_TRUE(note.SetExtraDataInt(key.get(), 7));
    // Removes the string under this key and leaves the int under the same key alone.
    ASSERT_TRUE(note.RemoveExtraDataString(key.get()));
    EXPECT_FALSE(note.HasExtraDataString(key.get()));
    EXPECT_EQ(note.GetExtraDataInt(key.get()), 7);

    body->isChanged = false;
    // Removing with a null key succeeds and even marks the note, while setting with a null key is
    // refused below.
    EXPECT_TRUE(note.RemoveExtraDataInt(nullptr));
    EXPECT_TRUE(note.IsChanged());
    body->isChanged = false;
    // The value is 7 already, but the note is marked again: extra data is not compared with what
    // is stored, unlike the geo tag.
    ASSERT_TRUE(note.SetExtraDataInt(key.get(), 7));
    EXPECT_TRUE(note.IsChanged());

    Error::SetError(0);
    EXPECT_FALSE(note.SetExtraDataInt(nullptr, 1));
    EXPECT_EQ(Error::GetError(), E_INVALID_ARG);

    const unsigned char bytes[] = {9, 8, 7, 6};
    ASSERT_TRUE(note.SetExtraDataByteArray(key.get(), bytes, 4));
    ASSERT_EQ(note.GetExtraDataByteArrayCount(key.get()), 4);
    EXPECT_EQ(note.GetExtraDataByteArray(key.get())[3], 6);
}

// Uses no fixture, since the point is a handle that was never constructed. Each getter falls back
// to its own value, such as 0, -1 or null.
TEST(NotePropertiesEmptyHandleTest, EveryCallReportsTheMissingBody) {
    NoteDoc empty;
    auto key = Str("k");
    Error::SetError(0);
    EXPECT_FALSE(empty.SetGeoTag(0, 0));
    EXPECT_EQ(Error::GetError(), E_INVALID_STATE);
    // On a constructed note without a cover this call succeeds. Here it fails, so the missing body
    // is checked first.
    EXPECT_FALSE(empty.SetCoverImage(nullptr));
    EXPECT_FALSE(empty.SetExtraDataInt(key.get(), 1));
    EXPECT_EQ(empty.GetExtraDataInt(key.get()), 0);
    EXPECT_EQ(empty.GetAppMajorVersion(), -1);
    EXPECT_EQ(empty.AppendPage(), nullptr);
    EXPECT_EQ(empty.GetTemplatePageCount(), 0);
    EXPECT_EQ(Error::GetError(), E_INVALID_STATE);
}

}  // namespace
