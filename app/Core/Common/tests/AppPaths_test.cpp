/*
 * Checks the functions that tell the program where its folders are, that translate template
 * addresses to local paths and back, and that guard the pen engine with a lock. The folder tests
 * write to one process-wide set of places, so their fixture saves it before each test and restores
 * it after. Template resolution is tried against a real folder tree holding links and a pipe,
 * since its answer depends on what is on disk. Refused input is checked twice: by the false result
 * and by an output string that keeps its old value.
 */
#include "AppPaths/AppPaths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "LibraryContext/ProgramPaths.h"
#include "kavel_test/TempDir.h"

namespace {

// Puts the program's places back after a test that changed them.
class AppPathsTest : public ::testing::Test {
protected:
    // Taken before the test body runs, so a test may replace the places freely, even when one of
    // its assertions fails halfway.
    void SetUp() override { m_saved = programPaths(); }
    void TearDown() override { setProgramPaths(m_saved); }

    // The roots /d, /c, /opt and /s differ on purpose: a getter that builds on the wrong place
    // then shows up as a wrong prefix.
    static ProgramPaths Sample() {
        ProgramPaths p;
        p.dataRoot = "/d/Kavel_Data";
        p.trashFolder = "/d/Kavel_DeleteItem";
        p.scribletFolder = "/d/Kavel_Data/Scriblet";
        p.thumbnailCache = "/c/Thumbnail_Cache";
        p.cacheFolder = "/c";
        p.assetFolder = "/opt/kavel/share/kavel";
        p.downloadFolder = "/d/Download_BK_Image";
        p.logFolder = "/s/Kavel/logs";
        return p;
    }

private:
    ProgramPaths m_saved;
};

TEST_F(AppPathsTest, GettersFollowTheProgramsPlaces) {
    setProgramPaths(Sample());
    // The getters run while this array is being initialised, so setProgramPaths has to come before
    // it. Some results extend a place, as /c plus /TempNBUpload, while the last three are fixed
    // names that do not occur in the sample.
    const struct {
        std::string value;
        const char* expected;
    } cases[] = {
        {getProgramFolder(), "/opt/kavel/share/kavel"},
        {getDataFolder(), "/d/Kavel_Data"},
        {getScribletFolder(), "/d/Kavel_Data/Scriblet"},
        {getCacheFolder(), "/c"},
        {getThumbnailCacheFolder(), "/c/Thumbnail_Cache"},
        {getThumbnailTempFolder(), "/c/Thumbnail_Cache/Temp"},
        {getSetCoverFolder(), "/c/Thumbnail_Cache/SetCover"},
        {getCloudUploadFolder(), "/c/TempNBUpload"},
        {getDeleteItemFolder(), "/d/Kavel_DeleteItem"},
        {getInsertImageCacheFolder(), "/c/InsertImage_Cache"},
        {getVideoThumbnailCacheFolder(), "/c/ThumbnailYoutube_Cache"},
        {getCamcorderCacheFolder(), "/c/Camcorder_Cache"},
        {getMapCacheFolder(), "/c/GoogleMap_Cache"},
        {getClipArtCacheFolder(), "/c/ClipArt_Cache"},
        {getDownloadFolder(), "/d/Download_BK_Image"},
        {getLogFolder(), "/s/Kavel/logs"},
        {getVoiceMemoFolderName(), "VoiceMemo"},
        {getScribletAppName(), "Quick Note"},
        {getScribletInCallAppName(), "Quick Note In Call"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, c.expected);
}

// The trailing slash is dropped before the folder is stored, so Scriblet is joined with a single
// slash. The cache, trash and download folders keep their values although two of them lie beside
// the old data folder.
TEST_F(AppPathsTest, MovingTheDataFolderMovesTheScribletFolderOnly) {
    setProgramPaths(Sample());
    setDataFolder("/e/Library/");
    EXPECT_EQ(getDataFolder(), "/e/Library");
    EXPECT_EQ(getScribletFolder(), "/e/Library/Scriblet");
    EXPECT_EQ(getCacheFolder(), "/c");
    EXPECT_EQ(getDeleteItemFolder(), "/d/Kavel_DeleteItem");
    EXPECT_EQ(getDownloadFolder(), "/d/Download_BK_Image");
    // A relative folder is no place for the library.
    setDataFolder("Library");
    // An empty folder is ignored just like a relative one, and the last accepted folder stays.
    setDataFolder("");
    EXPECT_EQ(getDataFolder(), "/e/Library");
}

// Compares with the value after the first call instead of with /first, so the test also holds when
// something earlier in the process has already computed the places.
TEST_F(AppPathsTest, PlacesAreComputedOnce) {
    initAppPaths("/first/Kavel_Data");
    const std::string data = getDataFolder();
    initAppPaths("/second/Kavel_Data");
    EXPECT_EQ(getDataFolder(), data);
}

// Sets an environment variable for a scope and puts it back after.
class ScopedEnv {
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid afterwards. The name is kept as a pointer, so it must outlive the
    // object, as a literal does.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = ::getenv(name)) m_old = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    // Empty optional means the variable was not set, which differs from set to an empty text. The
    // destructor needs the difference to choose between unsetenv and setenv.
    std::optional<std::string> m_old;
};

// The environment has to be prepared before defaults() is called, since the result is a plain
// value that does not follow later changes.
TEST(ProgramPathsDefaults, DownloadsInTheDataHomeAndLogsInTheStateHome) {
    ScopedEnv data("XDG_DATA_HOME", "/x/data");
    ScopedEnv state("XDG_STATE_HOME", "/x/state");
    ScopedEnv cache("XDG_CACHE_HOME", "/x/cache");
    ProgramPaths p = ProgramPaths::defaults();
    EXPECT_EQ(p.dataRoot, "/x/data/Kavel/Kavel_Data");
    EXPECT_EQ(p.downloadFolder, "/x/data/Kavel/Download_BK_Image");
    EXPECT_EQ(p.logFolder, "/x/state/Kavel/logs");
    EXPECT_EQ(p.cacheFolder, "/x/cache/Kavel");
    {
        // A relative XDG folder is ignored: the folder under HOME is taken.
        ScopedEnv relative("XDG_STATE_HOME", "state");
        // HOME is replaced inside the same inner scope, so the fallback gives a predictable path.
        // Both variables return to their outer values at the closing brace.
        ScopedEnv home("HOME", "/home/ann");
        EXPECT_EQ(ProgramPaths::defaults().logFolder, "/home/ann/.local/state/Kavel/logs");
    }
}

// The first argument is the short side and the second the long one, here 1080 and 1920.
TEST(DefaultPageSize, KeepsBothSides) {
    setDefaultPageWidths(1080, 1920);
    EXPECT_EQ(getDefaultPageShortSide(), 1080);
    EXPECT_EQ(getDefaultPageLongSide(), 1920);
}

TEST_F(AppPathsTest, ThumbnailNamesCarryTheNotePageAndTime) {
    setProgramPaths(Sample());
    // The stem drops the folder and each trailing .kvx, so "a.kvx.kvx" becomes "a", and a name
    // without an extension is used whole. The page number follows between underscores.
    struct {
        const char* note;
        int page;
        const char* stem;
    } cases[] = {
        {"Trip.kvx", 3, "Trip_3_"},
        {"a.kvx.kvx", 0, "a_0_"},
        {"/d/Kavel_Data/Work/Plan.kvx", 12, "Plan_12_"},
        {"Noext", 1, "Noext_1_"},
    };
    // The tail has a fixed width of 8 digits, an underscore and 9 digits, so the group captures
    // just what precedes it: Trip_3_20250101_120000000.png yields "Trip_3_". The stamp changes
    // with each run and is therefore checked by shape.
    const std::regex stamp("^/c/Thumbnail_Cache/(.*)[0-9]{8}_[0-9]{9}\\.png$");
    for (const auto& c : cases) {
        const std::string name = makeThumbnailFileName(c.note, c.page);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(name, m, stamp)) << name;
        EXPECT_EQ(m[1].str(), c.stem) << name;
    }
}

// This thread takes the lock twice, so the other one may enter after the second unlock and not
// after the first.
TEST(EngineLock, IsRecursivePerThreadAndExcludesOthers) {
    ASSERT_TRUE(lockPenSdkMutex());
    ASSERT_TRUE(lockPenSdkMutex());
    std::atomic<bool> otherHolds{false};
    // Starts as true so that the false expected at the end proves the stray unlock was really
    // tried and refused.
    std::atomic<bool> strayUnlock{true};
    std::thread other([&] {
        strayUnlock = unlockPenSdkMutex();  // not its lock
        lockPenSdkMutex();
        otherHolds = true;
        unlockPenSdkMutex();
    });
    // Gives the other thread time to reach its lock call. A slower thread would still find the
    // lock held, so the delay cannot make this test fail on a busy machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(otherHolds);
    EXPECT_TRUE(unlockPenSdkMutex());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(otherHolds);  // still held once
    EXPECT_TRUE(unlockPenSdkMutex());
    // Waits until the other thread has taken and released the lock; after that both flags are
    // final and the lock is free for the checks below.
    other.join();
    EXPECT_TRUE(otherHolds);
    EXPECT_FALSE(strayUnlock);
    EXPECT_FALSE(unlockPenSdkMutex());  // nobody holds it
    {
        // The guard holds the lock for this block. The probe runs in a second thread because an
        // unlock from this one would succeed and take the lock away from the guard.
        PenSdkLock lock;
        std::thread probe([&] { EXPECT_FALSE(unlockPenSdkMutex()); });
        probe.join();
    }
}

TEST(TemplateAddresses, MobileAddressesMapToTheTemplateFolder) {
    const std::string prefix = kMobileTemplatePrefix;
    // The foreign address in the table is built to this length: 31 characters up to the slash
    // after "files", then 11 times x, make 42. A prefix of another length would make that row
    // meaningless.
    ASSERT_EQ(prefix.size(), 42u);
    struct {
        std::string uri;
        const char* local;  // null: refused
    } cases[] = {
        {prefix + "template_portrait/Blank.kvx", "Template/template_portrait/Blank.kvx"},
        {prefix + "Blank.kvx", "Template/Blank.kvx"},
        // The prefix is cut by its length, whatever the address begins with.
        {"/data/data/com.other.app/files/xxxxxxxxxxxtemplate_landscape/M.kvx",
         "Template/template_landscape/M.kvx"},
        {prefix, nullptr},
        {"short", nullptr},
        {"", nullptr},
        {prefix + "../../../etc/passwd", nullptr},
        {prefix + "template_portrait/../../x.kvx", nullptr},
        {prefix + "/etc/passwd", nullptr},
        {prefix + "a//b.kvx", nullptr},
        {prefix + "./b.kvx", nullptr},
        {prefix + "a/", nullptr},
    };
    for (const auto& c : cases) {
        // The marker shows that a refused address leaves the output alone, so a caller's earlier
        // value survives.
        std::string out = "unchanged";
        EXPECT_EQ(mobileTemplateUriToLocal(c.uri, out), c.local != nullptr) << c.uri;
        EXPECT_EQ(out, c.local ? c.local : "unchanged") << c.uri;
    }
}

// What follows the Template folder is appended to the prefix, wherever that folder stands in the
// path. A path without it, as notes/Blank.kvx, is appended whole.
TEST(TemplateAddresses, LocalPathsMapToMobileAddresses) {
    const std::string prefix = kMobileTemplatePrefix;
    struct {
        const char* path;
        std::string uri;
    } cases[] = {
        {"Template/template_landscape/Meeting.kvx", prefix + "template_landscape/Meeting.kvx"},
        {"/opt/kavel/share/kavel/Template/template_portrait/Blank.kvx",
         prefix + "template_portrait/Blank.kvx"},
        {"notes/Blank.kvx", prefix + "notes/Blank.kvx"},
        {"Template", prefix},
        {"Template/", prefix},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_TRUE(localTemplatePathToUri(c.path, out)) << c.path;
        EXPECT_EQ(out, c.uri) << c.path;
        // And back, where the mapping is one-to-one.
        std::string local;
        // A bare prefix is skipped because the way back refuses an address that names nothing
        // after it.
        if (out.size() > prefix.size()) {
            EXPECT_TRUE(mobileTemplateUriToLocal(out, local));
            // Compares the 9 characters of "Template/". The full path may differ from the start:
            // notes/Blank.kvx comes back as Template/notes/Blank.kvx.
            EXPECT_EQ(local.substr(0, 9), "Template/");
        }
    }
    std::string out = "unchanged";
    EXPECT_FALSE(localTemplatePathToUri("", out));
    EXPECT_EQ(out, "unchanged");
}

}  // namespace

namespace {

// An installed Template folder with one note, beside things a note's address must not reach.
class TemplateResolutionTest : public AppPathsTest {
protected:
    void SetUp() override {
        // Runs first so that the real places are saved before the asset folder is changed below;
        // the inherited TearDown then restores them.
        AppPathsTest::SetUp();
        namespace fs = std::filesystem;
        const std::string root = m_dir.path();
        ProgramPaths paths = programPaths();
        paths.assetFolder = root + "/share";
        setProgramPaths(paths);
        const std::string folder = root + "/share/Template/template_portrait";
        fs::create_directories(folder);
        fs::create_directories(root + "/outside");
        // The outside folder gets a file of the same name as the real note. An address through the
        // folder link therefore names an existing file, and its refusal cannot be put down to a
        // missing one.
        for (const std::string& file :
             {folder + "/Blank.kvx", root + "/share/canary.kvx", root + "/outside/Blank.kvx"})
            std::ofstream(file) << "note";
        // The target is a regular file inside share but above Template, so following the link
        // would seem to succeed.
        fs::create_symlink(root + "/share/canary.kvx", folder + "/Link.kvx");
        fs::create_directory_symlink(root + "/outside", root + "/share/Template/linked");
        ::mkfifo((folder + "/Fifo.kvx").c_str(), 0600);
    }
    std::string Folder() const { return m_dir.path() + "/share/Template"; }

    kavel_test::TempDir m_dir;
};

TEST_F(TemplateResolutionTest, OnlyRegularFilesInsideTheTemplateFolderResolve) {
    const std::string blank = Folder() + "/template_portrait/Blank.kvx";
    // Nine digits before template_portrait match the length of "Template/", which catches a prefix
    // cut by length alone. The last row passes its length of 29 explicitly, 27 for the path plus a
    // zero byte and an x, because a C string would end at the zero and look like the valid path.
    const struct {
        std::string path;
        bool resolves;
    } cases[] = {
        {"template_portrait/Blank.kvx", true},
        {"Template/template_portrait/Blank.kvx", true},
        {"template_portrait/Link.kvx", false},  // a link out of the folder
        {"linked/Blank.kvx", false},            // a folder link on the way
        {"template_portrait", false},           // a folder
        {"template_portrait/Fifo.kvx", false},  // no regular file
        {"template_portrait/Missing.kvx", false},
        {"../canary.kvx", false},
        {"Template/../canary.kvx", false},
        {"/etc/passwd", false},
        {"", false},
        {"Template/", false},
        {"template_portrait//Blank.kvx", false},
        {"xTemplate/template_portrait/Blank.kvx", false},  // the prefix only where it starts
        {"123456789template_portrait/Blank.kvx", false},
        {std::string("template_portrait/Blank.kvx\0x", 29), false},
    };
    for (const auto& c : cases) {
        std::string out = "unchanged";
        EXPECT_EQ(resolveTemplatePath(c.path, out), c.resolves) << c.path;
        EXPECT_EQ(out, c.resolves ? blank : "unchanged") << c.path;
    }
    const std::string mobile = kMobileTemplatePrefix;
    // Resolving an address joins both steps, so these rows cover a failure in the mapping, one on
    // disk and one from a name of 65536 characters.
    const struct {
        std::string uri;
        bool resolves;
    } uris[] = {{mobile + "template_portrait/Blank.kvx", true},
                {mobile + "template_portrait/Link.kvx", false},
                {mobile + "../canary.kvx", false},
                {"../../etc/passwd", false},
                {mobile + std::string(64 * 1024, 'a'), false}};
    for (const auto& c : uris) {
        std::string out;
        // The cut to 80 characters keeps the very long address from flooding the failure message.
        EXPECT_EQ(resolveTemplateUri(c.uri, out), c.resolves) << c.uri.substr(0, 80);
        if (c.resolves) {
            EXPECT_EQ(out, blank);
        }
    }
    EXPECT_EQ(getTemplateFolder(), Folder());
}

// An empty program folder must not turn into a path starting at the root, so the template folder
// is empty and resolving fails.
TEST_F(AppPathsTest, NoTemplateFolderWithoutAProgramFolder) {
    ProgramPaths paths = programPaths();
    paths.assetFolder = "";
    setProgramPaths(paths);
    std::string out;
    EXPECT_EQ(getTemplateFolder(), "");
    EXPECT_FALSE(resolveTemplatePath("template_portrait/Blank.kvx", out));
}

}  // namespace
