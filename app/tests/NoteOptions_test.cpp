/*
 * Checks how CNoteOptions loads, corrects and saves the program's settings, on a settings file, an
 * autostart folder and a data folder inside a temporary directory. Tests put raw values into the
 * file with Store, build the options, look at m_values, and read the file again with Stored
 * through a QSettings of their own. The constructor loads and the destructor saves, so many tests
 * close a scope or reset the pointer before they look at the file. Further tests cover the
 * splitting of backslash lists, the autostart entry that follows its flag, and the account
 * password, which goes to a secret store instead of the file.
 */
#include "Common/NoteOptions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QSettings>
#include <filesystem>
#include <string>
#include <vector>

#include "SecretStore/SecretStore.h"
#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"

namespace {

class NoteOptionsTest : public ::testing::Test {
protected:
    // Has to stay the first member: members are initialised in the order of their declaration, and
    // the paths below are built from it.
    kavel_test::TempDir dir;
    QString settingsFile = QString::fromStdString(dir / "Kavel.conf");
    QString autostart = QString::fromStdString(dir / "autostart");
    QString dataFolder = QString::fromStdString(dir / "share/Kavel/Kavel_Data");

    // Leaves out the list of the program's own folders. Tests of that rule call the constructor
    // directly with a fourth argument.
    std::unique_ptr<CNoteOptions> Make() {
        return std::make_unique<CNoteOptions>(settingsFile, autostart, dataFolder);
    }
    // Stored values as the file holds them (text).
    void Store(const char* key, const QVariant& value) {
        // The local QSettings writes its changes out at the latest when it is destroyed at the end
        // of the function, so options built afterwards find the value in the file.
        QSettings s(settingsFile, QSettings::IniFormat);
        s.setValue(QStringLiteral("Settings/") + QLatin1String(key), value);
    }
    // A missing key and an empty value both come back as an empty string, so this alone cannot
    // show that a key was written.
    QString Stored(const char* key) {
        QSettings s(settingsFile, QSettings::IniFormat);
        return s.value(QStringLiteral("Settings/") + QLatin1String(key)).toString();
    }
};

TEST_F(NoteOptionsTest, AFirstStartHasTheDefaultsAndSavesThemAll) {
    {
        auto options = Make();
        const CNoteOptions::Values& v = options->m_values;
        EXPECT_EQ(v.syncType, 0);
        EXPECT_EQ(v.autoSyncPeriod, 4);
        EXPECT_EQ(v.autoSyncSeconds, 0);
        EXPECT_EQ(v.insertedImageSize, 0);
        EXPECT_FALSE(v.signInStatus);
        EXPECT_FALSE(v.staySignedIn);
        EXPECT_TRUE(v.appAutoStartup);
        EXPECT_TRUE(v.autoCheckForUpdate);
        EXPECT_TRUE(v.syncNotification);
        EXPECT_TRUE(v.autoSync);
        EXPECT_EQ(v.localFolderPath, dataFolder);
        EXPECT_TRUE(v.accountId.isEmpty());
        EXPECT_EQ(v.defaultTemplateIndex, 0);
        options->LoadDefaultCoverList();
        EXPECT_TRUE(options->m_defaultCoverList.empty());
        options->SetMyMenu(QString(), true);
        EXPECT_TRUE(options->m_myMenuList.isEmpty());
        // Loading, and the two list calls above, must not create the file. It appears only when
        // the block ends and the destructor saves.
        EXPECT_FALSE(QFile::exists(settingsFile));  // nothing written before the save
    }
    const std::vector<std::pair<const char*, QString>> saved = {{"SyncType", "0"},
                                                                {"AutoSyncPeriod", "4"},
                                                                {"InsertedImageSize", "0"},
                                                                {"SignInStatus", "0"},
                                                                {"StaySignedIn", "0"},
                                                                {"AppAutoStartup", "1"},
                                                                {"AutoCheckForUpdate", "1"},
                                                                {"SyncNotification", "1"},
                                                                {"AutoSync", "1"},
                                                                {"LocalFolderPath", dataFolder},
                                                                {"AccountID", ""},
                                                                {"DefaultCoverName", ""},
                                                                {"DefaultTemplateIndex", "0"},
                                                                {"MyMenu", ""}};
    QSettings s(settingsFile, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Settings"));
    // Comparing the number of keys makes an unexpected extra key fail too. AutoSyncSeconds is
    // loaded above but is not among the saved ones.
    EXPECT_EQ(s.childKeys().size(), static_cast<int>(saved.size()));
    for (const auto& [key, value] : saved) {
        // Needed beside the comparison of values, because a key that was never written would also
        // read as an empty text and so equal the empty ones in the table.
        EXPECT_TRUE(s.contains(QLatin1String(key))) << key;
        EXPECT_EQ(s.value(QLatin1String(key)).toString(), value) << key;
    }
    // The credential is never in the file.
    EXPECT_FALSE(s.contains(QStringLiteral("AccountPassword")));
    // Auto start-up is on: the entry starts this program.
    const std::string entry = kavel_test::ReadFile((autostart + "/Kavel30.desktop").toStdString());
    EXPECT_NE(entry.find("[Desktop Entry]"), std::string::npos);
    EXPECT_NE(entry.find("Exec="), std::string::npos);
}

// Flags are true for any number but 0 and are saved as 0 or 1, so the 5 and the -3 stored here
// both come back as 1. The slash at the end of the folder is dropped on loading.
TEST_F(NoteOptionsTest, StoredValuesLoadAndAnyNonZeroFlagSavesAsOne) {
    Store("SyncType", 2);
    Store("AutoSyncPeriod", 1);
    Store("AutoSyncSeconds", 3);
    Store("StaySignedIn", 5);
    Store("SignInStatus", -3);
    Store("AutoSync", 0);
    Store("AccountID", QStringLiteral("ann@example.org"));
    Store("LocalFolderPath", QStringLiteral("/srv/notes/"));
    Store("DefaultTemplateIndex", 7);
    {
        auto options = Make();
        EXPECT_EQ(options->m_values.syncType, 2);
        EXPECT_EQ(options->m_values.autoSyncPeriod, 1);
        EXPECT_EQ(options->m_values.autoSyncSeconds, 3);
        EXPECT_TRUE(options->m_values.staySignedIn);
        EXPECT_TRUE(options->m_values.signInStatus);
        EXPECT_FALSE(options->m_values.autoSync);
        EXPECT_EQ(options->m_values.accountId, QStringLiteral("ann@example.org"));
        EXPECT_EQ(options->m_values.localFolderPath, QStringLiteral("/srv/notes"));
        EXPECT_EQ(options->m_values.defaultTemplateIndex, 7);
    }
    // The block has ended, so these are the values written by the destructor, no longer those from
    // Store.
    EXPECT_EQ(Stored("StaySignedIn"), QStringLiteral("1"));
    EXPECT_EQ(Stored("SignInStatus"), QStringLiteral("1"));
    EXPECT_EQ(Stored("AutoSync"), QStringLiteral("0"));
    // Only read: the save leaves it as the file has it.
    EXPECT_EQ(Stored("AutoSyncSeconds"), QStringLiteral("3"));
}

// A value that cannot be used gives way to the default of its own key, not to zero or false in
// general: the overlong number for AppAutoStartup reads as true, the word for StaySignedIn as
// false, and the 9 for AutoSyncPeriod as 4. 86401 is one second more than a day (24 * 3600 =
// 86400) and reads as 0. The other values stay unaffected by a bad neighbour.
TEST_F(NoteOptionsTest, WrongTypedOutOfRangeAndHugeValuesReadAsDefaults) {
    const QString huge(100000, QLatin1Char('x'));
    struct {
        const char* key;
        QVariant stored;
    } bad[] = {
        {"SyncType", QStringLiteral("cloud")},
        {"AutoSyncPeriod", 9},
        {"AutoSyncSeconds", 86401},
        {"InsertedImageSize", -1},
        {"StaySignedIn", QStringLiteral("yes")},
        {"AppAutoStartup", QStringLiteral("99999999999999999999999")},
        {"AutoCheckForUpdate", QStringList{QStringLiteral("1"), QStringLiteral("2")}},
        {"LocalFolderPath", QStringLiteral("relative/notes")},
        {"AccountID", huge},
        {"DefaultCoverName", huge},
        {"DefaultTemplateIndex", QStringLiteral("-4")},
        {"MyMenu", huge},
        {"SyncNotification", QByteArray("\x01\x02", 2)},
    };
    // Everything has to be in the file before Make, since the values are loaded by the
    // constructor.
    for (const auto& b : bad) Store(b.key, b.stored);
    auto options = Make();
    const CNoteOptions::Values& v = options->m_values;
    EXPECT_EQ(v.syncType, 0);
    EXPECT_EQ(v.autoSyncPeriod, 4);
    EXPECT_EQ(v.autoSyncSeconds, 0);
    EXPECT_EQ(v.insertedImageSize, 0);
    EXPECT_FALSE(v.staySignedIn);
    EXPECT_TRUE(v.appAutoStartup);
    EXPECT_TRUE(v.autoCheckForUpdate);
    EXPECT_TRUE(v.syncNotification);
    EXPECT_EQ(v.localFolderPath, dataFolder);
    EXPECT_TRUE(v.accountId.isEmpty());
    EXPECT_TRUE(v.defaultCoverName.isEmpty());
    EXPECT_EQ(v.defaultTemplateIndex, 0);
    EXPECT_TRUE(v.myMenu.isEmpty());
    // A rejected cover name leaves nothing to split, so the list is empty as on a first start.
    options->LoadDefaultCoverList();
    EXPECT_TRUE(options->m_defaultCoverList.empty());
}

// A stored data folder that takes in the program's own folders (the recycle bin, the downloads,
// the database's folder, a cache) or lies inside one reads as the default data folder, as the
// options dialog refuses it; a folder beside the default one in the database's folder is kept.
TEST_F(NoteOptionsTest, ADataFolderThatTakesInTheProgramsOwnFoldersReadsAsTheDefault) {
    const std::string share = dir / "share/Kavel";
    // The last entry, share, is the folder that holds the default data folder. Lying inside it
    // therefore cannot be a reason to refuse, as share/Elsewhere shows, while lying inside one of
    // the other three is.
    const std::vector<std::string> own = {share + "/Kavel_DeleteItem", share + "/Download_BK_Image",
                                          dir / "cache/Kavel", share};
    for (const std::string& folder : own) std::filesystem::create_directories(folder);
    std::filesystem::create_directories(dir / "notes");
    // The link leads to share, so comparing the stored text alone would let it pass; it has to be
    // resolved first.
    ASSERT_EQ(::symlink(share.c_str(), (dir / "link").c_str()), 0);
    // dir/cache is refused because it contains cache/Kavel, but cache-notes only begins with the
    // same letters and is kept. A folder need not exist to be kept, as notes/not-made-yet shows.
    const struct {
        std::string stored;
        bool kept;
    } cases[] = {
        {share, false},
        {dir / "share", false},
        {dir.path(), false},
        {"/", false},
        {share + "/Kavel_DeleteItem", false},
        {share + "/Kavel_DeleteItem/Library", false},
        {share + "/Download_BK_Image/x", false},
        {dir / "cache/Kavel/notes", false},
        {dir / "cache", false},
        {dir / "link", false},
        {share + "/Elsewhere", true},
        {dir / "notes", true},
        {dir / "notes/not-made-yet", true},
        {dir / "cache-notes", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The options of the round before have saved their own value to this key when they were
        // destroyed, so each round stores its case anew.
        Store("LocalFolderPath", QString::fromStdString(c.stored));
        CNoteOptions options(settingsFile, autostart, dataFolder, own);
        EXPECT_EQ(options.m_values.localFolderPath,
                  c.kept ? QString::fromStdString(c.stored) : dataFolder);
    }
}

// A data folder named through a link reads as the folder the link resolves to (the library on
// another disk), and the file keeps the link; the default data folder likewise. A dangling link
// stays as it is, and a link into the program's own folders reads as the default.
TEST_F(NoteOptionsTest, ALinkedDataFolderReadsAsTheFolderItResolvesTo) {
    namespace fs = std::filesystem;
    // The real folder that the links below lead to. It has to exist, because a link without a
    // target is a case of its own further down.
    const std::string disk = dir / "disk/Library";
    fs::create_directories(disk);
    fs::create_directories(dir / "share/Kavel/Kavel_DeleteItem");
    const std::string link = dir / "Library";
    fs::create_directory_symlink(disk, link);
    Store("LocalFolderPath", QString::fromStdString(link));
    {
        CNoteOptions options(settingsFile, autostart, dataFolder, {dir / "share/Kavel"});
        EXPECT_EQ(options.m_values.localFolderPath, QString::fromStdString(disk));
    }
    // The block has saved on its way out. The resolved path was only in m_values, and as nobody
    // changed it the file still has the link, so the link can later be pointed at another disk.
    EXPECT_EQ(Stored("LocalFolderPath"), QString::fromStdString(link));
    // A folder chosen later is saved as chosen.
    {
        CNoteOptions options(settingsFile, autostart, dataFolder, {dir / "share/Kavel"});
        options.m_values.localFolderPath = QString::fromStdString(dir / "elsewhere");
    }
    EXPECT_EQ(Stored("LocalFolderPath"), QString::fromStdString(dir / "elsewhere"));

    const std::string dangling = dir / "Dangling";
    fs::create_directory_symlink(dir / "gone", dangling);
    Store("LocalFolderPath", QString::fromStdString(dangling));
    // The options are a temporary here: they load, give up one value, and save again at the end of
    // the full expression.
    EXPECT_EQ(CNoteOptions(settingsFile, autostart, dataFolder, {dir / "share/Kavel"})
                  .m_values.localFolderPath,
              QString::fromStdString(dangling));
    const std::string inward = dir / "Inward";
    fs::create_directory_symlink(dir / "share/Kavel/Kavel_DeleteItem", inward);
    Store("LocalFolderPath", QString::fromStdString(inward));
    // The link itself lies outside the program's folders and only its target is one of them, so
    // the refusal has to go by the target.
    EXPECT_EQ(
        CNoteOptions(settingsFile, autostart, dataFolder, {dir / "share/Kavel/Kavel_DeleteItem"})
            .m_values.localFolderPath,
        dataFolder);

    // No stored folder and the default one a link.
    {
        QSettings s(settingsFile, QSettings::IniFormat);
        s.remove(QStringLiteral("Settings/LocalFolderPath"));
    }
    fs::create_directories(fs::path(dataFolder.toStdString()).parent_path());
    // create_directory_symlink throws if the path already exists, so this also relies on the loads
    // above not having created the default data folder.
    fs::create_directory_symlink(disk, dataFolder.toStdString());
    {
        CNoteOptions options(settingsFile, autostart, dataFolder, {dir / "share/Kavel/X"});
        EXPECT_EQ(options.m_values.localFolderPath, QString::fromStdString(disk));
    }
    // With no folder stored, the save writes the default path as it was given, again the link and
    // not the disk folder behind it.
    EXPECT_EQ(Stored("LocalFolderPath"), dataFolder);
}

// An item counts only once its backslash is there, so "3\7" gives just 3, and an empty item ends
// the list, so "5\\6\" stops after 5. An item without a leading number becomes 0 and keeps its
// place: "12\abc\4\" gives 12, 0, 4. Negative numbers become 0, too large ones 2147483647, and
// letters after the digits are ignored.
TEST(NoteOptionsLists, SplitsBackslashTerminatedLists) {
    struct {
        const char* text;
        std::vector<unsigned> numbers;
        int items;
    } cases[] = {
        {"3\\7\\12\\", {3, 7, 12}, 3},
        {"3\\7", {3}, 1},
        {"\\x", {}, 0},
        {"12\\abc\\4\\", {12, 0, 4}, 3},
        {"", {}, 0},
        {"5\\\\6\\", {5}, 1},
        {"-2\\ 8\\99999999999\\", {0, 8, 2147483647}, 3},
        {"+6\\-0\\-99999999999\\\t9x\\", {6, 0, 0, 9}, 4},
        {"\2407\\", {7}, 1},  // a no-break space before 7
    };
    for (const auto& c : cases) {
        // fromLatin1 turns each byte into one character, which the case with the byte \240 needs.
        // An octal escape takes at most three digits, so the 7 after it is a character of its own.
        EXPECT_EQ(CNoteOptions::SplitNumberList(QString::fromLatin1(c.text)), c.numbers) << c.text;
        EXPECT_EQ(CNoteOptions::SplitTextList(QString::fromLatin1(c.text)).size(), c.items)
            << c.text;
    }
    // Blanks of any kind lead a number.
    EXPECT_EQ(CNoteOptions::SplitNumberList(QStringLiteral("\u300011\\")),
              std::vector<unsigned>{11});
    // Without number parsing the items stay text, and their backslashes are removed.
    EXPECT_EQ(CNoteOptions::SplitTextList(QStringLiteral("4\\9\\")),
              (QStringList{QStringLiteral("4"), QStringLiteral("9")}));
    // A list of a million items gives a bounded number of them.
    QString many;
    for (int i = 0; i < 100000; ++i) many += QStringLiteral("1\\");
    // The result is cut off at 1024 items at most, however long the stored text is.
    EXPECT_LE(CNoteOptions::SplitTextList(many).size(), 1024);
}

TEST_F(NoteOptionsTest, CoverNameTemplateIndexAndMyMenu) {
    auto options = Make();
    // Unlike most values, the cover name and the template index reach the file from their setters,
    // without a Save.
    options->SetDefaultCoverName(QStringLiteral("3\\7\\12\\"));
    options->SetDefaultTemplateIndex(5);
    // Written at once.
    EXPECT_EQ(Stored("DefaultCoverName"), QStringLiteral("3\\7\\12\\"));
    EXPECT_EQ(Stored("DefaultTemplateIndex"), QStringLiteral("5"));
    // Re-read from the file.
    Store("DefaultCoverName", QStringLiteral("12\\abc\\4\\"));
    // The text was changed in the file behind the object's back, so a copy held since the setter
    // would give the old list here.
    EXPECT_EQ(options->GetDefaultCoverName(), QStringLiteral("12\\abc\\4\\"));
    options->LoadDefaultCoverList();
    EXPECT_EQ(options->m_defaultCoverList, (std::vector<unsigned>{12, 0, 4}));

    options->m_values.myMenu = QStringLiteral("1\\2\\");
    options->SetMyMenu(QStringLiteral("9\\"), true);  // the stored text, not the argument
    EXPECT_EQ(options->m_myMenuList, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // With false the argument replaces the menu in memory. The file gets it only from the save in
    // the destructor, which the reset below sets off.
    options->SetMyMenu(QStringLiteral("9\\"), false);
    EXPECT_EQ(options->m_myMenuList, QStringList{QStringLiteral("9")});
    EXPECT_EQ(Stored("MyMenu"), QString());  // kept for the next save
    options.reset();
    EXPECT_EQ(Stored("MyMenu"), QStringLiteral("9\\"));
}

TEST_F(NoteOptionsTest, AutoStartOffRemovesTheEntry) {
    auto options = Make();
    // Auto start-up is on by default, so this first save creates the entry that the second one has
    // to remove.
    options->Save();
    const std::string entry = (autostart + "/Kavel30.desktop").toStdString();
    ASSERT_TRUE(kavel_test::Exists(entry));
    options->m_values.appAutoStartup = false;
    options->Save();
    EXPECT_FALSE(kavel_test::Exists(entry));
    EXPECT_EQ(Stored("AppAutoStartup"), QStringLiteral("0"));
}

TEST_F(NoteOptionsTest, TheCredentialLivesInTheSecretStore) {
    // Declared before the options, so it is destroyed after them; they are handed a plain pointer
    // to it.
    MemorySecretStore secrets;
    auto options = Make();
    EXPECT_TRUE(options->GetAccountPassword().isEmpty());
    // Without a store a password cannot be kept, and the caller learns that from the false.
    EXPECT_FALSE(options->SetAccountPassword(QStringLiteral("pw")));  // no store
    options->SetSecretStore(&secrets);
    EXPECT_TRUE(options->SetAccountPassword(QStringLiteral("s3cr\u00e9t")));
    EXPECT_EQ(options->GetAccountPassword(), QStringLiteral("s3cr\u00e9t"));
    options->Save();
    // Only the plain ASCII start of the password is searched for, because QSettings may write the
    // accented letter in an escaped form and a search for the whole text could miss it.
    EXPECT_EQ(kavel_test::ReadFile(settingsFile.toStdString()).find("s3cr"), std::string::npos);
    EXPECT_TRUE(options->SetAccountPassword(QString()));
    // Setting an empty password removes the entry from the store instead of keeping an empty one.
    EXPECT_EQ(secrets.size(), 0u);
    // A store that is there but not available behaves like none at all: setting fails and reading
    // gives an empty text.
    secrets.setAvailable(false);
    EXPECT_FALSE(options->SetAccountPassword(QStringLiteral("x")));
    EXPECT_TRUE(options->GetAccountPassword().isEmpty());
}

}  // namespace
