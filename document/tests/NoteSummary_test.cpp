// The summary of a note read from its archive in memory: the same values an open of the note
// gives, and no summary (the caller opens the note) for whatever is not plainly readable.

#include "orvi/NoteSummary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kavel_test/Files.h"
#include "kavel_test/Shell.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

using namespace Orvi;
using kavel_test::Q;
using kavel_test::Shell;
using kavel_test::Str;
using kavel_test::Utf8;

namespace note_summary_test {

namespace fs = std::filesystem;

// The two keys are written by RichNote, looked up by Opened and requested by Summary. A key added
// to one of these must be added to the others, or ExpectSame will compare unlike sets.
constexpr const char* kColorKey = "PAGE_INDEX_COLOR";
constexpr const char* kMemoKey = "VoiceMemo";

// Null becomes an empty string, so a name the open does not have compares equal to a summary field
// left empty.
std::string Text(const String* text) {
    return text ? Utf8(*text) : std::string();
}

// RichNote saves a note to disk, Summary reads that file without opening it as a NoteDoc, Opened
// rebuilds the same structure through NoteDoc getters, and ExpectSame compares the two. Opened
// therefore serves as the reference: a new summary field needs a line in both Opened and
// ExpectSame to be covered.
class NoteSummaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cache path is set through a static call and so outlives the fixture. It is saved
        // before the first assertion because TearDown runs even when SetUp fails, and must have
        // the old value to put back.
        before_ = System::GetSDKCacheDirectoryPath();
        ASSERT_TRUE(System::SetSDKCacheDirectoryPath((dir / "sdk").c_str()));
        fs::create_directories(dir / "app");
        appPath = Str(dir / "app");
    }
    void TearDown() override { System::SetSDKCacheDirectoryPath(before_.c_str()); }

    // Returns a raw pointer that nothing here deletes; callers pass it straight to AppendObject on
    // a page or group. Failures are EXPECTs because ASSERT cannot be used in a function that
    // returns a value.
    static ObjectTextBox* Box(const char* text) {
        auto* box = new ObjectTextBox();
        EXPECT_TRUE(box->Construct(Str(text).get()));
        EXPECT_TRUE(box->SetRect(RectF{10, 10, 300, 80}, false));
        return box;
    }
    // The three arrays run in parallel, one entry per point, and the last argument to Construct is
    // their shared length. Adding a point means extending all of them and the 3.
    static ObjectStroke* Stroke() {
        const PointF points[] = {{10, 100}, {50, 160}, {90, 130}};
        const float pressures[] = {0.5f, 0.75f, 1.0f};
        const int32_t times[] = {0, 10, 20};
        auto* stroke = new ObjectStroke();
        EXPECT_TRUE(stroke->Construct(Str("Pencil").get(), points, pressures, times, 3));
        return stroke;
    }

    // A note of four pages holding what the library reads: tags, text boxes (one inside a
    // group, beside a stroke), a geo tag, a page colour, a voice memo list and a cover.
    std::string RichNote(Orientation orientation) {
        // The file name is fixed, so a second call within one test saves over the first note.
        // Finish reading one note before building the next.
        const std::string path = dir / "rich.kvx";
        NoteDoc note;
        // Width and height swap with the orientation: 1920 by 1080 for landscape, 1080 by 1920 for
        // portrait.
        EXPECT_TRUE(orientation == ORIENTATION_LANDSCAPE
                        ? note.Construct(appPath.get(), orientation, 1920, 1080)
                        : note.Construct(appPath.get(), orientation, 1080, 1920));
        EXPECT_TRUE(note.SetAppName(Str("Kavel").get()));
        for (int i = 0; i < 4; ++i) EXPECT_NE(note.AppendPage(), nullptr);
        PageDoc* p0 = note.GetPage(0);
        EXPECT_TRUE(p0->AddTag(Str("alpha").get()));
        EXPECT_TRUE(p0->AddTag(Str("beta").get()));
        // The stroke sits between two text boxes, so the expected texts, "first text" then "second
        // text", show both that other objects are skipped and that page order is kept.
        EXPECT_TRUE(p0->AppendObject(Box("first text")));
        EXPECT_TRUE(p0->AppendObject(Stroke()));
        EXPECT_TRUE(p0->AppendObject(Box("second text")));
        // Both numbers are exact in binary floating point (48.25 is 48 + 1/4, -3.5 is -(3 + 1/2)),
        // which lets the tests compare them with plain equality.
        EXPECT_TRUE(note.GetPage(1)->SetGeoTag(48.25, -3.5));
        EXPECT_TRUE(note.GetPage(2)->SetExtraDataString(Str(kColorKey).get(), Str("7").get()));
        // The grouped text is checked only by comparing summary and open; no test states a literal
        // value for page 3.
        auto* group = new ObjectContainer();
        EXPECT_TRUE(group->Construct());
        EXPECT_TRUE(group->AppendObject(Box("grouped text")));
        EXPECT_TRUE(group->AppendObject(Stroke()));
        EXPECT_TRUE(note.GetPage(3)->AppendObject(group));
        const auto memo = Str("memo-1.m4a");
        EXPECT_TRUE(note.SetExtraDataStringArray(Str(kMemoKey).get(), memo.get(), 1));
        const std::string cover = dir / "cover.png";
        // Four bytes per pixel: 64 * 32 * 4 = 8192 bytes in all, with a row stride of 64 * 4 =
        // 256. The vector stays in scope until after the bitmap is destroyed.
        std::vector<uint8_t> pixels(64 * 32 * 4, 0x80);
        const Bitmap* bitmap = BitmapFactory::CreateBitmap(pixels.data(), 64, 32, 64 * 4,
                                                           Bitmap::FORMAT_ARGB32, false);
        EXPECT_TRUE(bitmap && BitmapFactory::SaveBitmap(bitmap, Str(cover).get(), 100));
        BitmapFactory::DestroyBitmap(bitmap);
        EXPECT_TRUE(note.SetCoverImage(Str(cover).get()));
        EXPECT_TRUE(note.Save(Str(path).get()));
        note.Close(true);
        return path;
    }

    // What an open of the note gives, in the summary's form.
    NoteSummary Opened(const std::string& path) {
        NoteSummary out;
        NoteDoc note;
        EXPECT_TRUE(
            note.Construct(appPath.get(), Str(path).get(), nullptr, 0.0f, NoteDoc::MODE_READ_ONLY));
        out.orientation = note.GetOrientation();
        out.appName = Text(note.GetAppName());
        // Only the presence of the key is recorded, not the strings stored under it.
        if (note.HasExtraDataStringArray(Str(kMemoKey).get())) out.stringArrays.push_back(kMemoKey);
        // The open gives a full path, so it is cut to its last component to match the bare file
        // name in the summary.
        if (const String* cover = note.GetCoverImagePath())
            out.coverImage = fs::path(Text(cover)).filename().string();
        for (int i = 0; i < note.GetPageCount(); ++i) {
            PageDoc* page = note.GetPage(i);
            NoteSummaryPage& p = out.pages.emplace_back();
            p.id = Text(page->GetId());
            p.lastEditedTime = page->GetLastEditedTime();
            // Without a geo tag the coordinates keep their defaults. ExpectSame still compares
            // them, so the summary must leave them untouched too.
            p.hasGeoTag = page->GetGeoTagState() == PageDoc::GEO_TAG_STATE_SET;
            if (p.hasGeoTag) {
                p.latitude = page->GetGeoTagLatitude();
                p.longitude = page->GetGeoTagLongitude();
            }
            const auto key = Str(kColorKey);
            // Asking first keeps a missing key, which adds no pair, apart from a key whose value
            // is empty, which adds one.
            if (page->HasExtraDataString(key.get()))
                p.strings.emplace_back(kColorKey, Text(page->GetExtraDataString(key.get())));
            const int count = page->GetTagCount();
            // A negative count is clamped to zero; cast directly, -1 would become a huge size_t
            // and the allocation would fail.
            std::vector<String> tags(static_cast<size_t>(std::max(count, 0)));
            for (String& tag : tags) tag.Construct();
            if (count > 0) {
                EXPECT_TRUE(page->GetTag(tags.data(), count));
            }
            for (const String& tag : tags) p.tags.push_back(Utf8(tag));
            const ObjectList* boxes = page->GetObjectList(PageDoc::FIND_TYPE_TEXT_BOX);
            EXPECT_NE(boxes, nullptr);
            // The null test is repeated here because the EXPECT above records a failure but does
            // not stop the function.
            for (int k = 0; boxes && k < boxes->GetCount(); ++k) {
                // The static_cast below is valid only for a real text box, so entries of another
                // type are passed over first.
                if (boxes->Get(k)->GetType() != ObjectBase::TYPE_TEXT_BOX) continue;
                p.texts.push_back(
                    Text(static_cast<const ObjectTextBox*>(boxes->Get(k))->GetText()));
            }
        }
        note.Close(true);
        return out;
    }

    static bool Summary(const std::string& path, NoteSummary* out) {
        return ReadNoteSummary(path.c_str(), {kColorKey}, {kMemoKey}, out);
    }

    // The ASSERT on the page count leaves only this function, not the calling test. It protects
    // the indexing below, while callers assert the count again before they index pages themselves.
    static void ExpectSame(const NoteSummary& a, const NoteSummary& b) {
        EXPECT_EQ(a.orientation, b.orientation);
        EXPECT_EQ(a.appName, b.appName);
        EXPECT_EQ(a.coverImage, b.coverImage);
        EXPECT_EQ(a.stringArrays, b.stringArrays);
        ASSERT_EQ(a.pages.size(), b.pages.size());
        for (size_t i = 0; i < a.pages.size(); ++i) {
            SCOPED_TRACE(i);
            const NoteSummaryPage &x = a.pages[i], &y = b.pages[i];
            EXPECT_EQ(x.id, y.id);
            EXPECT_EQ(x.lastEditedTime, y.lastEditedTime);
            EXPECT_EQ(x.hasGeoTag, y.hasGeoTag);
            EXPECT_EQ(x.latitude, y.latitude);
            EXPECT_EQ(x.longitude, y.longitude);
            EXPECT_EQ(x.tags, y.tags);
            EXPECT_EQ(x.texts, y.texts);
            EXPECT_EQ(x.strings, y.strings);
        }
    }

    kavel_test::TempDir dir;
    std::unique_ptr<String> appPath;

private:
    std::string before_;
};

// Each pass takes the summary before the saved note is opened for comparison. The folder check
// comes last, after that open has closed, and accepts a folder that is either absent or empty;
// existence is tested first because is_empty throws on a missing path.
TEST_F(NoteSummaryTest, AReadNoteGivesWhatItsOpenGives) {
    for (Orientation orientation : {ORIENTATION_PORTRAIT, ORIENTATION_LANDSCAPE}) {
        SCOPED_TRACE(orientation);
        const std::string path = RichNote(orientation);
        NoteSummary summary;
        ASSERT_TRUE(Summary(path, &summary));
        const NoteSummary opened = Opened(path);
        ExpectSame(summary, opened);
        // The values themselves, so that both sides cannot be wrong alike.
        EXPECT_EQ(summary.orientation, orientation);
        EXPECT_EQ(summary.appName, "Kavel");
        EXPECT_FALSE(summary.coverImage.empty());
        EXPECT_EQ(summary.stringArrays, std::vector<std::string>{kMemoKey});
        ASSERT_EQ(summary.pages.size(), 4u);
        EXPECT_EQ(summary.pages[0].tags, (std::vector<std::string>{"alpha", "beta"}));
        EXPECT_EQ(summary.pages[0].texts, (std::vector<std::string>{"first text", "second text"}));
        EXPECT_TRUE(summary.pages[1].hasGeoTag);
        EXPECT_EQ(summary.pages[1].latitude, 48.25);
        EXPECT_EQ(summary.pages[1].longitude, -3.5);
        EXPECT_EQ(summary.pages[2].strings,
                  (std::vector<std::pair<std::string, std::string>>{{kColorKey, "7"}}));
        EXPECT_FALSE(summary.pages[0].hasGeoTag);
        EXPECT_TRUE(summary.pages[1].tags.empty());
        // Nothing was written for it: the document cache holds no folder of the read.
        EXPECT_FALSE(fs::exists(dir / "app/OrviSDK30") && !fs::is_empty(dir / "app/OrviSDK30"));
    }
}

// Missing extras are a success with empty fields, not a failed read, and a blank page still gets
// its own entry.
TEST_F(NoteSummaryTest, APlainNoteWithoutExtrasGivesNone) {
    const std::string path = dir / "plain.kvx";
    NoteDoc note;
    ASSERT_TRUE(note.Construct(appPath.get(), 1080, 1920));
    ASSERT_NE(note.AppendPage(), nullptr);
    ASSERT_TRUE(note.Save(Str(path).get()));
    note.Close(true);
    NoteSummary summary;
    ASSERT_TRUE(Summary(path, &summary));
    ExpectSame(summary, Opened(path));
    EXPECT_TRUE(summary.appName.empty());
    EXPECT_TRUE(summary.coverImage.empty());
    EXPECT_TRUE(summary.stringArrays.empty());
    ASSERT_EQ(summary.pages.size(), 1u);
    EXPECT_TRUE(summary.pages[0].texts.empty());
    EXPECT_TRUE(summary.pages[0].strings.empty());
}

// Whatever an open would refuse, mend or drop is left to the open: no summary, and nothing of
// one is given.
TEST_F(NoteSummaryTest, NotesThatAreNotPlainlyReadableGiveNoSummary) {
    const std::string rich = RichNote(ORIENTATION_PORTRAIT);
    // The summary of the intact note supplies the page id needed below to name an archive entry.
    // The count is asserted before pages[2] is used.
    NoteSummary first;
    ASSERT_TRUE(Summary(rich, &first));
    ASSERT_EQ(first.pages.size(), 4u);

    const std::string locked = dir / "locked.kvx";
    // Each damaged case works on its own copy or file, leaving the rich note whole for the cases
    // after it.
    fs::copy_file(rich, locked);
    ASSERT_TRUE(NoteFile::Lock(appPath.get(), Str(locked).get(), Str("secret").get()));

    // A page listed whose file is gone from the archive (the open mends or drops it).
    const std::string missing = dir / "missing.kvx";
    fs::copy_file(rich, missing);
    // zip exits with a nonzero status when no entry matches, so the 0 also proves that the page
    // was stored under its id plus ".page". The test needs the zip command on the machine.
    ASSERT_EQ(Shell("zip -q -d " + Q(missing) + " " + Q(first.pages[2].id + ".page")), 0);

    // A page file whose bytes are cut.
    const std::string cut = dir / "cut.kvx";
    // The first half of the whole archive is kept, so 1001 bytes would become 500. A zip archive
    // has its central directory at the end, and that goes with the lost half.
    const std::string bytes = kavel_test::ReadFile(rich);
    kavel_test::WriteFile(cut, bytes.substr(0, bytes.size() / 2));

    const std::string text = dir / "text.kvx";
    kavel_test::WriteFile(text, "not a note at all");

    // The last path is never created, which covers a file that does not exist.
    for (const std::string& path : {locked, missing, cut, text, dir / "absent.kvx"}) {
        SCOPED_TRACE(path);
        NoteSummary summary;
        // A stale value is planted so that the checks below prove a failed read clears the output,
        // rather than merely leaving a fresh object empty.
        summary.appName = "left over";
        EXPECT_FALSE(Summary(path, &summary));
        EXPECT_TRUE(summary.appName.empty());
        EXPECT_TRUE(summary.pages.empty());
    }
}

}  // namespace note_summary_test
