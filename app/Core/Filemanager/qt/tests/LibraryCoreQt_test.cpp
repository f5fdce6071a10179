#include "LibraryCoreQt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "FileSearch/FileSearch.h"
#include "FileSearchQt.h"
#include "FolderFileList/FolderFileList.h"
#include "FolderFileListQt.h"
#include "LibraryContext/ProgramPaths.h"
#include "LibraryDbFixture.h"
#include "orvi/SdkUtils.h"
#include "orvi/String.h"

namespace {

class QtFormsTest : public LibraryDbTest {
protected:
    void SetUp() override {
        LibraryDbTest::SetUp();
        ProgramPaths paths;
        paths.dataRoot = "/L";
        paths.trashFolder = "/T";
        paths.scribletFolder = "/L/Scriblet";
        setProgramPaths(paths);
    }
    void TearDown() override {
        setProgramPaths(ProgramPaths::defaults());
        LibraryDbTest::TearDown();
    }
    static void Add(const FileRecord& row) {
        testing::internal::CaptureStdout();
        EXPECT_TRUE(DbManager::insertFile(row));
        testing::internal::GetCapturedStdout();
    }
};

TEST(QtTextTest, ConvertsThroughTheSdkText) {
    const struct {
        QString text;
        std::string utf8;
    } cases[] = {
        {QString(), ""},
        {QStringLiteral(""), ""},
        {QStringLiteral("/L/Bücher/Café ☕.kvx"), "/L/Bücher/Café ☕.kvx"},
        {QString::fromUtf16(u"\U0001F600 x"), "\xF0\x9F\x98\x80 x"},  // outside the BMP
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LibraryCoreQt::toUtf8(c.text), c.utf8);
        EXPECT_EQ(LibraryCoreQt::fromUtf8(c.utf8), c.text.isNull() ? QString("") : c.text);
    }
    // A text ends at its first NUL, as everywhere in the SDK: "a\0b" never reaches the disk or
    // the database as "a" plus more.
    EXPECT_EQ(LibraryCoreQt::toUtf8(QString::fromUtf16(u"/L/a\0b", 6)), "/L/a");
    EXPECT_EQ(LibraryCoreQt::fromUtf8(std::string("x\0y", 3)), QStringLiteral("x"));
    // Damaged text on either side becomes U+FFFD, never an empty path.
    const char16_t lone[] = {0xD800, u'x', 0};
    EXPECT_EQ(LibraryCoreQt::toUtf8(QString::fromUtf16(lone)), "\xEF\xBF\xBDx");
    EXPECT_EQ(LibraryCoreQt::fromUtf8("\xFFx"), QString::fromUtf16(u"\uFFFDx"));
}

// Plain ASCII is taken without the SDK string: what comes out is what the SDK string gives, at
// the edges of ASCII, with a NUL inside, and at length.
TEST(QtTextTest, AsciiTextIsTheSdkTextsConversion) {
    auto throughSdk = [](const std::string& utf8) {
        Orvi::String sdk;
        if (!sdk.Construct(utf8.c_str())) return QString();
        return Orvi::SdkUtils::String::Set(&sdk);
    };
    const std::string cases[] = {
        "a",
        "/L/Work/Plan 2 (copy) %s>.kvx",
        "\x01\x7F",
        "x\x80",
        "\xC3\xA9t\xC3\xA9",
        std::string("x\0y", 3),
        std::string(1, '\0'),
        std::string(100000, 'n'),
        "",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        const QString direct = LibraryCoreQt::fromUtf8(text);
        const QString sdk = throughSdk(text);
        EXPECT_EQ(direct, sdk);
        EXPECT_EQ(direct.size(), sdk.size());
        EXPECT_EQ(direct.isNull(), sdk.isNull());
    }
}

TEST(QtTextTest, APathJoinedFromItsFolderAndNameTextsIsItsOwnConversion) {
    using LibraryCoreQt::fromUtf8;
    const struct {
        std::string folder, name, path;
    } cases[] = {
        {"/L/Work/", "Plan.kvx", "/L/Work/Plan.kvx"},
        {"/L/\xd7\xa9\xd7\x9c/", "\xe2\x80\x8f%s>.kvx", "/L/\xd7\xa9\xd7\x9c/\xe2\x80\x8f%s>.kvx"},
        {"/L/bad\xc3/", "\x80\xff.kvx", "/L/bad\xc3/\x80\xff.kvx"},  // damaged bytes each side
        {"/L/Work", "Plan.kvx", "/L/WorkPlan.kvx"},                  // no "/" between
        {"/L/Work/", "Plan.kvx", "/L/Other/Plan.kvx"},               // another place
        {"/L/Work/", "Plan.kvx", "/L/Work/Plan.kvx.bak"},
        {"/L/Work/", "", "/L/Work/"},
        {"", "Plan.kvx", "Plan.kvx"},
        {std::string("/L/a\0b/", 7), "Plan.kvx", std::string("/L/a\0b/Plan.kvx", 15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(LibraryCoreQt::fromUtf8Path(c.path, c.folder, fromUtf8(c.folder), c.name,
                                              fromUtf8(c.name)),
                  fromUtf8(c.path));
    }
}

TEST_F(QtFormsTest, TextCrossesTheBoundaryAsUtf8) {
    FileRecord note = MakeRow("/L/Bücher/", "Café ☕.kvx");
    note.ModifiedTime = 5;
    Add(note);
    const QString path = QStringLiteral("/L/Bücher/Café ☕.kvx");
    EXPECT_TRUE(FileInfo::isFileInDb(path));
    EXPECT_FALSE(FileInfo::isFileInDb(QStringLiteral("/L/BÜCHER/Café ☕.kvx")));
    EXPECT_EQ(FileInfo::getFolderPath(path), QStringLiteral("/L/Bücher"));
    EXPECT_EQ(FileInfo::getFolderPath(QString()), QString());
    EXPECT_EQ(getNoteCount(QStringLiteral("/L/Bücher")), 1);
    QString newest;
    ASSERT_TRUE(getNewestNote(QStringLiteral("/L/Bücher"), newest, false));
    EXPECT_EQ(newest, path);
    EXPECT_TRUE(FileInfo::isKVXfile(QStringLiteral("x.KVX")));

    FolderFileListQt list;
    ASSERT_TRUE(list.construct(QStringLiteral("/L/Bücher")));
    EXPECT_FALSE(list.construct(QStringLiteral("/L")));
    EXPECT_EQ(list.folder(), "/L/Bücher/");
    std::vector<const FileRecord*> rows;
    ASSERT_TRUE(list.listNotes(rows, FolderFileList::kSortByName, false));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->path, "/L/Bücher/Café ☕.kvx");
}

TEST_F(QtFormsTest, SearchSettingsAndResultsInQString) {
    FileRecord note = MakeRow("/L/Bücher/", "ärger.kvx");
    note.HasFavorites = 1;
    Add(note);
    Add(MakeRow("/L/", "other.kvx"));

    ControlCore::FileSearchQt search;
    QString keyword = QStringLiteral("unset");
    bool favourites = false;
    search.getKeyword(keyword);  // before construct: untouched
    EXPECT_EQ(keyword, QStringLiteral("unset"));
    ASSERT_TRUE(search.construct());
    search.setKeyword(QStringLiteral("ÄRG"));
    search.setSearchFolder(QStringLiteral("/L/Bücher"), true);
    search.getKeyword(keyword);
    EXPECT_EQ(keyword, QStringLiteral("ÄRG"));
    QString folder;
    search.getSearchFolder(folder, favourites);
    EXPECT_EQ(folder, QStringLiteral("/L/Bücher"));
    EXPECT_TRUE(favourites);
    std::string utf8;
    search.getKeyword(utf8);
    EXPECT_EQ(utf8, "ÄRG");

    testing::internal::CaptureStdout();
    search.search();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(search.results().size(), 1u);
    EXPECT_EQ(search.results()[0]->kind, 1);
    EXPECT_EQ(LibraryCoreQt::fromUtf8(search.results()[0]->record.path),
              QStringLiteral("/L/Bücher/ärger.kvx"));
}

TEST_F(QtFormsTest, FolderViewsGiveTheirListsAsQStrings) {
    Add(MakeRow("/L/Bücher/", "a.kvx"));
    Add(MakeRow("/L/Bücher2/", "b.kvx"));
    testing::internal::CaptureStdout();
    for (const auto& [tag, path, page] : std::vector<std::tuple<std::string, std::string, int>>{
             {"zeta", "/L/Bücher/a.kvx", 0},
             {"Äpfel", "/L/Bücher/a.kvx", 1},
             {"apfel", "/L/Bücher/a.kvx", 2},
             {"Beta", "/L/Bücher/a.kvx", 2},
             {"outside", "/L/Bücher2/b.kvx", 0}}) {
        TagInfoRecord r;
        r.tag = tag;
        r.path = path;
        r.pageIndex = page;
        ASSERT_TRUE(DbManager::insertTag(r));
    }
    for (const auto& [month, time, lat] : std::vector<std::tuple<std::string, int, double>>{
             {"Mai 2023", 10, 1.0}, {"März 2024", 30, 2.0}, {"Januar 2024", 20, 0.0}}) {
        PageInfoRecord r;
        r.path = "/L/Bücher/a.kvx";
        r.pageIndex = time;
        r.ModifiedTimeMMYY = month;
        r.ModifiedTime = time;
        r.Latitude = lat;
        r.Longitude = 1.0;
        ASSERT_TRUE(DbManager::insertPageInfo(r));
    }
    testing::internal::GetCapturedStdout();
    const QString folder = QStringLiteral("/L/Bücher");

    EXPECT_EQ(getFolderTagCount(folder), 4);
    EXPECT_TRUE(hasFolderTags(folder));
    QStringList names;
    ASSERT_TRUE(listFolderTagNames(names, folder));
    // A to Z ignoring ASCII case; "Äpfel" sorts after the ASCII letters.
    EXPECT_EQ(names, (QStringList{"apfel", "Beta", "zeta", QStringLiteral("Äpfel")}));
    EXPECT_EQ(getTaggedNoteCount(QStringLiteral("Äpfel"), folder), 1);
    EXPECT_EQ(getTaggedNoteCount(QStringLiteral("äpfel"), folder), 0);  // tags are exact
    std::vector<TagInfoRecord> tagged;
    ASSERT_TRUE(getTaggedNoteList(tagged, QStringLiteral("Äpfel"), folder));
    ASSERT_EQ(tagged.size(), 1u);
    EXPECT_EQ(tagged[0].pageIndex, 1);

    EXPECT_EQ(getMonthCount(folder), 3);
    QStringList months;
    ASSERT_TRUE(getFolderMonthList(months, folder));
    EXPECT_EQ(months,
              (QStringList{QStringLiteral("März 2024"), "Januar 2024", "Mai 2023"}));  // newest
    EXPECT_EQ(getPageCountInMonth(QStringLiteral("März 2024"), folder), 1);
    std::vector<PageInfoRecord> pages;
    ASSERT_TRUE(getPageListInMonth(pages, QStringLiteral("März 2024"), folder));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].ModifiedTime, 30);
    EXPECT_EQ(getLocationCount(folder), 2);

    const QString empty = QStringLiteral("/L/Leer");
    names = QStringList{"kept"};
    EXPECT_FALSE(listFolderTagNames(names, empty));
    EXPECT_EQ(names, QStringList{"kept"});
    EXPECT_FALSE(getFolderMonthList(months, empty));
    EXPECT_EQ(getMonthCount(empty), 0);
}

}  // namespace
