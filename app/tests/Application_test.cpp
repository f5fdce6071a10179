/*
 * Checks how the program starts and ends, mostly by running the real executable as a separate
 * process in scratch folders. A test prepares settings or files, starts the program, waits for a
 * known line in its output, sends SIGTERM and then looks at the exit code and at what is left on
 * disk. The settings are read only from the file, since the running program shares no memory with
 * the tests. The code also sets up, once for the whole test program, the application object that
 * the window tests use, and tests the path taken from the command line directly.
 */
#include "Application.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QSettings>
#include <chrono>
#include <filesystem>
#include <string>

#include "ProgramStarts.h"
#include "kavel_test/Files.h"
#include "kavel_test/NoKeysHeld.h"
#include "kavel_test/Program.h"
#include "kavel_test/Shell.h"
#include "kavel_test/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The window tests of this program share one application object, made without start-up.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Qt keeps references to argc and argv for as long as the application object lives, so
        // they are static and not locals of this method.
        static int argc = 1;
        static char name[] = "kavel_app_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<CApplicationApp>(argc, argv);
    }
    // The application is destroyed here, while the test program is still running normally, and not
    // during the destruction of static objects.
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<CApplicationApp> m_app;
};
::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
// Evaluated before main, like the environment above, so it is in force from the first test on.
const bool g_noKeysHeld = kavel_test::StartEveryTestWithNoKeysHeld();

using program_starts::kStarted;
using program_starts::kSyncServiceAsked;
using program_starts::kWelcomeShown;

// Settings as the program's settings file holds them.
QString Setting(const kavel_test::Program& program, const QString& key) {
    // Opened anew on each call, so it reads what the other process has written by then.
    QSettings s(QString::fromStdString(program.settingsFile()), QSettings::IniFormat);
    // A missing key gives an empty string, which is how the tests tell a value never stored from a
    // stored "0".
    return s.value(key).toString();
}

TEST(NotePathArgument, TakesTheFirstArgumentMadeAbsolute) {
    const QString cwd = QDir::currentPath();
    // Only a complete pair of quotes is taken off; a single one is an ordinary character of a file
    // name. A pair with nothing between it leaves no path at all, while a relative name is put
    // behind the current folder. Dot parts are resolved: /n/../m/./c.kvx becomes /m/c.kvx. Further
    // arguments are ignored.
    struct {
        QStringList args;
        QString expected;
    } cases[] = {
        {{"kavel"}, QString()},
        {{"kavel", "/n/Trip.kvx"}, "/n/Trip.kvx"},
        {{"kavel", "\"/n/Trip.kvx\""}, "/n/Trip.kvx"},
        {{"kavel", "\"/n/Trip.kvx"}, "/n/\"/n/Trip.kvx"},  // one quote: kept, a relative name
        {{"kavel", "Trip.kvx"}, cwd + "/Trip.kvx"},
        {{"kavel", "\"\""}, QString()},
        {{"kavel", "\""}, cwd + "/\""},
        {{"kavel", "/n/a.kvx", "/n/b.kvx"}, "/n/a.kvx"},
        {{"kavel", "/n/../m/./c.kvx"}, "/m/c.kvx"},
    };
    // Row 3 gets its expected value here, in place of the one in the table. The row is addressed
    // by its place, so a case added in front of it would shift this onto the wrong row.
    cases[3].expected = cwd + "/\"/n/Trip.kvx";
    for (const auto& c : cases)
        EXPECT_EQ(NotePathFromArguments(c.args), c.expected) << c.args.join(' ').toStdString();
}

TEST(ProgramStart, MakesItsFoldersAndEndsInOrderOnSigterm) {
    kavel_test::Program program;
    ASSERT_TRUE(program.start());
    // The folders are looked at only after this line has appeared; start returning does not mean
    // that the start-up has got that far.
    ASSERT_TRUE(program.waitForOutput(kWelcomeShown)) << program.output();

    const std::string data = program.dataFolder();
    const std::string cache = program.cacheFolder();
    for (const std::string& folder :
         {data + "/Kavel_Data", data + "/Kavel_Data/Scriblet", data + "/Kavel_DeleteItem",
          data + "/Download_BK_Image", cache, cache + "/Thumbnail_Cache",
          cache + "/Thumbnail_Cache/Temp", cache + "/Thumbnail_Cache/SetCover",
          cache + "/OrviSDK30"})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_TRUE(fs::is_regular_file(cache + "/OrviSDK30/.nomedia"));
    EXPECT_TRUE(fs::is_regular_file(data + "/Kavel_Data/Scriblet/temp.dummy"));

    // What the run leaves in the thumbnail scratch folder goes at exit; its sub-folders stay.
    kavel_test::WriteFile(cache + "/Thumbnail_Cache/Temp/a.png", "x");
    // Only the files directly in Temp go at exit, so this one, a level deeper, has to survive.
    kavel_test::WriteFile(cache + "/Thumbnail_Cache/Temp/sub/b.png", "x");
    kavel_test::TempDir outside;
    kavel_test::WriteFile(outside / "kept.png", "x");
    // A link to a file outside the scratch area: the clean-up must remove the link itself and
    // leave its target alone.
    fs::create_symlink(outside / "kept.png", cache + "/Thumbnail_Cache/Temp/link.png");

    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(program.signal(SIGTERM));
    // SIGTERM leads to an orderly end with exit code 0. A process killed by the signal would not
    // have run the clean-up checked below.
    EXPECT_EQ(program.wait(), 0) << program.output();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));

    // Made at the start and seen above, so its absence now shows that the exit removed it.
    EXPECT_FALSE(kavel_test::Exists(data + "/Kavel_Data/Scriblet/temp.dummy"));
    EXPECT_FALSE(kavel_test::Exists(cache + "/Thumbnail_Cache/Temp/a.png"));
    EXPECT_FALSE(kavel_test::Exists(cache + "/Thumbnail_Cache/Temp/link.png"));
    EXPECT_TRUE(kavel_test::Exists(cache + "/Thumbnail_Cache/Temp/sub/b.png"));
    EXPECT_TRUE(kavel_test::Exists(outside / "kept.png"));

    // The first start's settings were saved, with the default data folder.
    EXPECT_EQ(Setting(program, "Settings/SyncType"), "0");
    EXPECT_EQ(Setting(program, "Settings/AutoSyncPeriod"), "4");
    EXPECT_EQ(Setting(program, "Settings/AppAutoStartup"), "1");
    EXPECT_EQ(Setting(program, "Settings/AutoSync"), "1");
    // The local drive chosen stays chosen.
    EXPECT_EQ(Setting(program, "Settings/StaySignedIn"), "1");
    EXPECT_EQ(Setting(program, "Settings/LocalFolderPath"),
              QString::fromStdString(data + "/Kavel_Data"));
    EXPECT_EQ(Setting(program, "General/IsFirstRun"), "1");
    // Only the settings file's own writer wrote it: the General group is written its way.
    EXPECT_NE(kavel_test::ReadFile(program.settingsFile()).find("[%General]"), std::string::npos);
    // Goes with AppAutoStartup being 1: the default is carried out on the first start, not just
    // stored.
    EXPECT_TRUE(kavel_test::Exists(program.configHome() + "/autostart/Kavel30.desktop"));
}

// A first run waits in the welcome and is stored as done only once the welcome is answered
// (here closed, which is its Cancel); the next start shows none.
TEST(ProgramStart, TheFirstRunIsDoneOnlyOnceItsWelcomeIsAnswered) {
    // Runs from its own copy of the executable, separate from the one the other tests start.
    program_starts::ScratchProgram copy;
    kavel_test::Program program(copy.executable());
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(kWelcomeShown)) << program.output();
    // While the welcome waits the key is still missing, so a program that ended at this point
    // would show the welcome again.
    EXPECT_EQ(Setting(program, "General/IsFirstRun"), QString());
    EXPECT_EQ(program.output().find(kStarted), std::string::npos);
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
    EXPECT_EQ(Setting(program, "General/IsFirstRun"), "1");
    EXPECT_EQ(Setting(program, "Settings/DefaultCoverName"), "0\\");

    // The same Program object keeps its folders, so this start finds the settings the first one
    // left.
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(kStarted)) << program.output();
    // The welcome line of the first run must not be in here, so this relies on the output
    // beginning afresh with each start.
    EXPECT_EQ(program.output().find(kWelcomeShown), std::string::npos);
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
}

// While the user has not chosen to stay signed in, each start asks for the sync service before
// anything else of the sign-in; closing the chooser ends the start-up.
TEST(ProgramStart, TheSyncServiceIsAskedUntilTheUserStaysSignedIn) {
    kavel_test::Program program;
    // Without this the first-run welcome would come up too and the test would not be about the
    // sync service alone.
    program_starts::MarkStartedBefore(program);
    program.setAskSyncService(true);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(kSyncServiceAsked)) << program.output();
    ASSERT_TRUE(program.signal(SIGTERM));
    // Closing the chooser is not an ordinary end: the exit code tells a start that was given up
    // from a run that was finished.
    EXPECT_EQ(program.wait(), CApplicationApp::kStartupFailed) << program.output();
    EXPECT_EQ(program.output().find(kStarted), std::string::npos);

    // Staying signed in with the local drive, the start goes through without asking.
    program.setAskSyncService(false);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(kStarted)) << program.output();
    EXPECT_EQ(program.output().find(kSyncServiceAsked), std::string::npos);
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
}

TEST(ProgramStart, WritesNoLogFilesUnlessTheSwitchIsZero) {
    // Only "0" turns the log files on; with the variable unset or "1" not even the folder is made.
    // The null value leaves the variable out of the program's environment, which is a different
    // case from setting it to something.
    struct {
        const char* value;  // null: unset
        bool logs;
    } cases[] = {{nullptr, false}, {"1", false}, {"0", true}};
    for (const auto& c : cases) {
        kavel_test::Program program;
        if (c.value) program.setEnv("GLOG_logtostderr", c.value);
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitForOutput(kWelcomeShown)) << program.output();
        ASSERT_TRUE(program.signal(SIGTERM));
        EXPECT_EQ(program.wait(), 0) << program.output();
        const std::string logs = program.stateHome() + "/Kavel/logs";
        EXPECT_EQ(fs::exists(logs), c.logs) << (c.value ? c.value : "unset");
        if (c.logs) {
            EXPECT_FALSE(fs::is_empty(logs));
            EXPECT_TRUE(kavel_test::Exists(logs + "/Kavel3.0.INFO"));
        }
    }
}

TEST(ProgramStart, AFirstRunMovesTheLibraryDatabaseAside) {
    kavel_test::Program program;
    const std::string db = program.dataFolder() + "/Kavel.db";
    // Plain text and not a database, so the moved file and the rebuilt one can't be mistaken for
    // each other.
    kavel_test::WriteFile(db, "old library");
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(kWelcomeShown)) << program.output();
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_EQ(program.wait(), 0) << program.output();
    EXPECT_EQ(kavel_test::ReadFile(db + ".old"), "old library");
    // The start-up refresh has built the library afresh from the notes.
    const std::string rebuilt = kavel_test::ReadFile(db);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the file begins with SQLite's header text.
    EXPECT_EQ(rebuilt.rfind("SQLite format 3", 0), 0u);

    // Not on the next start: the rebuilt library stays in place.
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(kStarted)) << program.output();
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_EQ(program.wait(), 0) << program.output();
    EXPECT_EQ(kavel_test::ReadFile(db).rfind("SQLite format 3", 0), 0u);
    // Had the second start moved the library again, the rebuilt database would have replaced this
    // text.
    EXPECT_EQ(kavel_test::ReadFile(db + ".old"), "old library");
}

TEST(ProgramStart, BadSettingsStartWithDefaults) {
    // The text begins with a zero byte, so it is turned into a string with its size given, less
    // the closing zero. Built from the pointer alone, it would be empty.
    static const char kGarbage[] = "\0\xff\xfe[[[=\n\n=";
    // 1 << 20 is 1,048,576 characters, far longer than a path or an account name can be.
    const std::string huge(1 << 20, 'x');
    // Each row must still lead to a running program. Most fall back to the default data folder;
    // the exception is an absolute path where no folder can be made, which stays as the user's
    // choice and brings up a message.
    struct {
        const char* name;
        std::string settings;
        bool defaultData;  // the data folder falls back to the default
    } cases[] = {
        {"wrong types",
         "[Settings]\nSyncType=cloud\nAutoSyncPeriod=12\nStaySignedIn=5\n"
         "DefaultCoverName=12\\\\abc\\\\4\\\\\nMyMenu=@ByteArray(\\x1)\n",
         true},
        {"huge", "[Settings]\nAccountID=" + huge + "\nLocalFolderPath=/" + huge + "\n", true},
        {"relative folder", "[Settings]\nLocalFolderPath=notes/here\n", true},
        {"unwritable folder", "[Settings]\nLocalFolderPath=/proc/kavel-notes\n", false},
        {"garbage", std::string(kGarbage, sizeof kGarbage - 1) + huge.substr(0, 1000), true},
    };
    for (const auto& c : cases) {
        kavel_test::Program program;
        kavel_test::WriteFile(program.settingsFile(), c.settings);
        ASSERT_TRUE(program.start());
        // A data folder that cannot be made is one the library refresh cannot read: a box
        // says so and the start waits for it.
        ASSERT_TRUE(program.waitForOutput(c.defaultData ? kWelcomeShown
                                                        : "the library folder cannot be read"))
            << c.name << program.output();
        ASSERT_TRUE(program.signal(SIGTERM));
        EXPECT_EQ(program.wait(), 0) << c.name << program.output();
        const QString folder = Setting(program, "Settings/LocalFolderPath");
        if (c.defaultData) {
            EXPECT_EQ(folder, QString::fromStdString(program.dataFolder() + "/Kavel_Data"))
                << c.name;
            EXPECT_TRUE(fs::is_directory(program.dataFolder() + "/Kavel_Data")) << c.name;
        } else {
            // The unusable folder is still stored after the exit, so a folder that is only
            // temporarily out of reach would not be forgotten.
            EXPECT_EQ(folder, QStringLiteral("/proc/kavel-notes")) << c.name;
        }
        // Holds for every row, including the one that stores a word where a number belongs.
        EXPECT_EQ(Setting(program, "Settings/SyncType"), "0") << c.name;
    }
    // A flag stored as 5 is on: staying signed in, the start does not ask for the sync service.
    kavel_test::Program program;
    // Asking is allowed for this run, so the question's absence from the output is owed to the
    // stored flag.
    program.setAskSyncService(true);
    kavel_test::WriteFile(program.settingsFile(), "[Settings]\nStaySignedIn=5\n");
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(kWelcomeShown)) << program.output();
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_EQ(program.wait(), 0) << program.output();
    EXPECT_EQ(program.output().find(kSyncServiceAsked), std::string::npos);
}

TEST(ProgramStart, AFailedSdkSetUpEndsTheStartWithAnError) {
    kavel_test::Program program;
    // A file where the cache root belongs: the SDK's cache folder cannot be made.
    kavel_test::WriteFile(program.cacheFolder(), "not a folder");
    ASSERT_TRUE(program.start());
    // No signal is sent here: the program has to end by itself, and with an error code.
    EXPECT_EQ(program.wait(), 1) << program.output();
    EXPECT_NE(program.output().find("Initialize Fail"), std::string::npos);
    EXPECT_EQ(program.output().find(kStarted), std::string::npos);
    // The file in the way belongs to someone else as far as the program knows, so it must be
    // neither deleted nor overwritten.
    EXPECT_EQ(kavel_test::ReadFile(program.cacheFolder()), "not a folder");
}

TEST(ProgramStart, RegistersTheNoteTypeForTheUser) {
    kavel_test::Program program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(kWelcomeShown)) << program.output();
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_EQ(program.wait(), 0) << program.output();

    using kavel_test::Q;
    const std::string launcher = program.dataHome() + "/applications/kavel.desktop";
    ASSERT_TRUE(fs::is_regular_file(launcher));
    // The validator's exit code decides the check; it is run a second time only on failure, to put
    // its messages into the report.
    EXPECT_EQ(kavel_test::Shell("desktop-file-validate " + Q(launcher)), 0)
        << kavel_test::ShellOutput("desktop-file-validate " + Q(launcher) + " 2>&1");
    // The launcher in the source tree is validated too, so a mistake there is told apart from one
    // made while installing it.
    const std::string source = std::string(KAVEL_APP_RES_DIR) + "/kavel.desktop";
    EXPECT_EQ(kavel_test::Shell("desktop-file-validate " + Q(source)), 0);
    EXPECT_NE(kavel_test::ReadFile(launcher).find("MimeType=application/kvx;"), std::string::npos);

    // Points the desktop tools at the program's scratch folders, so they answer from what this
    // program has registered and not from the settings of the user running the tests.
    const std::string env = "env -u XDG_DATA_DIRS HOME=" + Q(program.home()) +
                            " XDG_DATA_HOME=" + Q(program.dataHome()) +
                            " XDG_CONFIG_HOME=" + Q(program.configHome()) + " ";
    kavel_test::TempDir files;
    kavel_test::WriteFile(files / "x.kvx", "PK\x03\x04");
    EXPECT_EQ(
        kavel_test::ShellOutput(env + Q(std::string(KAVEL_BINARY_DIR) + "/bin/kavel_mime_probe") +
                                " " + Q(files / "x.kvx")),
        "application/kvx\n");
    // The tool ends its answer with a line break, which is part of the expected text.
    EXPECT_EQ(kavel_test::ShellOutput(env + "xdg-mime query default application/kvx"),
              "kavel.desktop\n");

    // A second start finds both up to date and leaves them alone.
    const auto written = fs::last_write_time(program.dataHome() + "/mime/mime.cache");
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(kStarted)) << program.output();
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_EQ(program.wait(), 0) << program.output();
    EXPECT_EQ(fs::last_write_time(program.dataHome() + "/mime/mime.cache"), written);
}

}  // namespace
