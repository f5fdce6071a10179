/*
 * Packs small archives into scratch folders, unpacks them with extractZbkFile or
 * extractZbkNotebook, and compares the return code and the files on disk with what the package
 * should cause. Extraction bundles the usual run: it writes the archive, makes the extraction
 * folder and extracts, so a test only reads the result, Tree(folder) and outside(). Two tests call
 * the zip command instead of WriteZip, so they need that program and a POSIX shell. The extraction
 * folders lie inside a ScratchDir, whose destructor deletes whatever a test leaves there.
 */
#include "ZbkExtract/ZbkExtract.h"

#include <sys/stat.h>
#include <unzip.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ZbkFixture.h"
#include "ZbkPackageReader/ZbkPackageReader.h"
#include "ZbkTagScanner/ZbkTagScanner.h"

namespace {

using namespace ZbkConvert;
namespace fs = std::filesystem;
using ZbkTest::MinimalPackage;
using ZbkTest::ScratchDir;
using ZbkTest::WriteFile;
using ZbkTest::WriteZip;
using ZbkTest::ZipEntry;

// Every path below root, relative, sorted.
std::vector<std::string> Tree(const std::string& root) {
    // A root that is missing or can't be opened sets ec and gives an empty list, so an empty
    // result doesn't prove that the folder exists. Sorting makes the list independent of the order
    // in which the file system returns names.
    std::vector<std::string> paths;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        paths.push_back(fs::relative(it->path(), root).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The constructor does the whole run. The cache is declared first, so it is there before the other
// members and goes last, taking the archive and the extraction folder with it. The result starts
// at 1, which is neither the 0 of success nor one of minizip's negative errors.
struct Extraction {
    ScratchDir cache;
    std::string folder;
    int result = 1;
    explicit Extraction(const std::vector<ZipEntry>& entries, const char* password = nullptr) {
        const std::string zip = cache.path() + "p.zbk";
        EXPECT_TRUE(WriteZip(zip, entries));
        folder = makeZbkExtractionFolder(cache.path() + "root");
        result = extractZbkFile(zip, folder, password);
    }
    // What lies in the cache besides the archive and the extraction folder.
    std::vector<std::string> outside() const {
        std::vector<std::string> paths = Tree(cache.path());
        // The prefix root/zbk- hides the extraction folder and its contents but not its
        // neighbours: an entry ../a that got through would land at root/a, which stays in the
        // list.
        std::erase_if(paths, [](const std::string& p) {
            return p == "p.zbk" || p == "root" || p.starts_with("root/zbk-");
        });
        return paths;
    }
};

TEST(ZbkExtract, RefusesEscapingNamesLinksAndImpossibleSizesBeforeWriting) {
    struct RefusedCase {
        const char* what;
        ZipEntry entry;
    };
    // The inner parent name goes one folder down and two up, and the backslash name climbs just as
    // far, because backslashes count as separators. The sizes fail by arithmetic: 100 bytes can't
    // hold 10737418240, and a stored entry of 3 bytes can't be 10 long.
    const std::vector<RefusedCase> cases = {
        {"parent", {"../a", "x"}},
        {"inner parent", {"kavel/../../a", "x"}},
        {"absolute", {"/abs", "x"}},
        {"backslash parent", {"a\\..\\..\\b", "x"}},
        {"drive", {"C:/a", "x"}},
        {"link", {"kavel/l", "/etc/passwd", nullptr, true}},
        {"ten gigabytes from a few bytes",
         {"big", std::string(100, 'z'), nullptr, false, false, int64_t(10) << 30}},
        {"stored size unlike its data", {"s", "abc", nullptr, false, true, 10}},
    };
    for (const RefusedCase& c : cases) {
        // An ordinary entry comes first: if the checks ran one entry at a time while writing,
        // first.txt would already be on disk when the second entry is refused. An empty tree shows
        // that the whole archive is checked beforehand.
        std::vector<ZipEntry> entries = {{"first.txt", "written first?"}, c.entry};
        Extraction x(entries);
        EXPECT_EQ(x.result, UNZ_BADZIPFILE) << c.what;
        EXPECT_TRUE(Tree(x.folder).empty()) << c.what;  // nothing written, not even the first
        EXPECT_TRUE(x.outside().empty()) << c.what;
    }
}

TEST(ZbkExtract, RefusesMoreEntriesThanAPackageHolds) {
    std::vector<ZipEntry> entries;
    // The entries are empty, stored and differently named, so neither size nor duplicate names can
    // cause the refusal, only their number.
    for (unsigned long i = 0; i < 100000; ++i)
        entries.push_back({"e" + std::to_string(i), "", nullptr, false, true});
    Extraction x(entries);
    EXPECT_EQ(x.result, UNZ_BADZIPFILE);
    EXPECT_TRUE(Tree(x.folder).empty());
}

TEST(ZbkExtract, ArchiveErrorsEndTheExtractionWithTheirCode) {
    {
        // Unlike a bad name or size, a wrong checksum shows only once the data has been read, so
        // b.txt ends the run after a.txt was written. The caller gets minizip's own code and must
        // expect a partly filled folder.
        Extraction x({{"a.txt", "fine"}, {"b.txt", "abc", nullptr, false, false, -1, true}});
        EXPECT_EQ(x.result, UNZ_CRCERROR);
        EXPECT_TRUE(fs::exists(x.folder + "a.txt"));  // entries before it stay
    }
    {
        Extraction x({{"p.txt", std::string(1000, 'q'), "right"}}, "wrong");
        EXPECT_LT(x.result, 0);
        // A partial p.txt may remain, but not one of the full 1000 bytes. The existence test has
        // to come first, because this form of file_size throws when the file is missing.
        EXPECT_FALSE(fs::exists(x.folder + "p.txt") && fs::file_size(x.folder + "p.txt") == 1000);
    }
}

// The contents of a file, or "(none)".
std::string Contents(const std::string& path) {
    if (!fs::exists(path)) return "(none)";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ZbkExtract, ProtectedPackagesReadWithTheirPasswordOnly) {
    ScratchDir src, cache;
    const std::string text = "<kv:settings>" + std::string(20000, 's') + "</kv:settings>";
    WriteFile(src.path() + "kavel/settings.xml", text);
    WriteFile(src.path() + "kavel/font.xml", "<kv:font a=\"x\"></kv:font>");
    struct PasswordCase {
        const char* what;
        const char* zipOptions;
        const char* password;
        bool extracts;
    };
    const PasswordCase cases[] = {
        {"deflated, right password", "-P right", "right", true},
        {"stored, right password", "-0 -P right", "right", true},
        {"deflated, wrong password", "-P right", "wrong", false},
        {"no password given", "-P right", nullptr, false},
        {"a password for entries without one", "", "unused", true},
    };
    for (const PasswordCase& c : cases) {
        const std::string zip = cache.path() + "p.zbk";
        // The zip command updates an archive that already exists, so without this removal a case
        // would build on the archive of the case before.
        fs::remove(zip);
        const std::string command = "cd '" + src.path() + "' && zip -q -r -X " + c.zipOptions +
                                    " '" + zip + "' kavel >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.what;
        const std::string folder = makeZbkExtractionFolder(cache.path() + "root");
        const int result = extractZbkFile(zip, folder, c.password);
        if (c.extracts) {
            EXPECT_EQ(result, 0) << c.what;
            EXPECT_EQ(Contents(folder + "kavel/settings.xml"), text) << c.what;
            EXPECT_EQ(Contents(folder + "kavel/font.xml"), "<kv:font a=\"x\"></kv:font>") << c.what;
        } else {
            EXPECT_LT(result, 0) << c.what;
            EXPECT_NE(Contents(folder + "kavel/settings.xml"), text) << c.what;
            EXPECT_NE(Contents(folder + "kavel/font.xml"), "<kv:font a=\"x\"></kv:font>") << c.what;
        }
        removeFolderTree(folder);
    }
}

TEST(ZbkExtract, CreatesFoldersForEntriesAndNestedFolders) {
    std::string deep;
    for (int i = 0; i < 100; ++i) deep += "d/";
    Extraction x({{"kavel/_rels/", ""},
                  {"kavel/_rels/kavel.xml.rels", "<r/>"},
                  {"new/sub/file.xml", "<x/>"},
                  {"a\\b.txt", "win"},
                  {deep + "f", "deep"}});
    EXPECT_EQ(x.result, 0);
    EXPECT_TRUE(fs::is_directory(x.folder + "kavel/_rels"));
    EXPECT_TRUE(fs::is_regular_file(x.folder + "kavel/_rels/kavel.xml.rels"));
    EXPECT_TRUE(fs::is_regular_file(x.folder + "new/sub/file.xml"));
    EXPECT_TRUE(fs::is_regular_file(x.folder + "a/b.txt"));
    EXPECT_TRUE(fs::is_regular_file(x.folder + deep + "f"));
    EXPECT_TRUE(x.outside().empty());
    removeFolderTree(x.folder);
    EXPECT_FALSE(fs::exists(x.folder));

    // 300 nested folders make a name longer than an entry name may be: a clean refusal.
    Extraction tooDeep({{deep + deep + deep + "f", "deep"}});
    EXPECT_EQ(tooDeep.result, UNZ_BADZIPFILE);
    EXPECT_TRUE(Tree(tooDeep.folder).empty());
}

TEST(ZbkExtract, NeverWritesThroughAPlantedLink) {
    ScratchDir elsewhere;
    Extraction x({});
    // The link stands where the entry needs its folder kavel, so opening kavel/font.xml by its
    // plain path would create the file in elsewhere. Such an entry is skipped without counting as
    // an error, hence the 0 below.
    fs::create_symlink(elsewhere.path(), x.folder + "kavel");
    ScratchDir cache;
    const std::string zip = cache.path() + "q.zbk";
    ASSERT_TRUE(WriteZip(zip, {{"kavel/font.xml", "planted"}}));
    EXPECT_EQ(extractZbkFile(zip, x.folder, nullptr), 0);  // the file is left out
    EXPECT_TRUE(Tree(elsewhere.path()).empty());
}

TEST(ZbkExtract, ExtractionFoldersArePrivateAndOnePerPackage) {
    ScratchDir cache;
    const std::string a = makeZbkExtractionFolder(cache.path() + "c");
    const std::string b = makeZbkExtractionFolder(cache.path() + "c");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.back(), '/');
    struct stat st;
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(ZbkExtract, RemoveFolderTreeTakesShortNamesAndFollowsNoLink) {
    ScratchDir cache, kept;
    // The names of one and two letters resemble the entries . and .. of a directory listing, which
    // a removal has to skip without skipping these.
    const std::string folder = cache.path() + "x/";
    WriteFile(folder + "a", "1");
    WriteFile(folder + "s/bc", "2");
    WriteFile(kept.path() + "keep.txt", "3");
    // The link must be removed as a link: descending into it would delete keep.txt in the other
    // folder.
    fs::create_symlink(kept.path(), folder + "s/link");
    removeFolderTree(folder);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(kept.path() + "keep.txt"));
}

TEST(ZbkExtract, AnInfoZipPackageReadsLikeTheMinizipOne) {
    ScratchDir src, cache;
    for (const ZipEntry& e : MinimalPackage()) WriteFile(src.path() + e.name, e.data);
    const std::string zip = cache.path() + "info.zbk";
    const std::string command =
        "cd '" + src.path() + "' && zip -q -r -X '" + zip + "' kavel >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string mine = cache.path() + "mine.zbk";
    ASSERT_TRUE(WriteZip(mine, MinimalPackage()));

    std::vector<ZbkPackageReader> readers(2);
    std::vector<std::string> folders;
    for (const std::string& path : {zip, mine}) {
        folders.push_back(makeZbkExtractionFolder(cache.path() + "root"));
        EXPECT_EQ(extractZbkFile(path, folders.back(), nullptr), 0);
        EXPECT_TRUE(openZbkPackage(readers[folders.size() - 1], folders.back()));
    }
    const ZbkPackage& a = *readers[0].package;
    const ZbkPackage& b = *readers[1].package;
    ASSERT_EQ(a.document.pages.size(), 1u);
    ASSERT_EQ(b.document.pages.size(), 1u);
    EXPECT_EQ(a.document.pages[0].width, b.document.pages[0].width);
    ASSERT_EQ(a.document.pages[0].objects.size(), 1u);
    ASSERT_EQ(b.document.pages[0].objects.size(), 1u);
    EXPECT_EQ(a.document.pages[0].objects[0].strokeColor,
              b.document.pages[0].objects[0].strokeColor);
    EXPECT_EQ(a.documentRelations.targets, b.documentRelations.targets);
    EXPECT_EQ(a.fonts.names, b.fonts.names);
    EXPECT_EQ(a.settings.zoomPercent, 150);
    EXPECT_EQ(b.settings.zoomPercent, 150);
    EXPECT_EQ(a.styles.runStyles.size(), b.styles.runStyles.size());
    for (auto& r : readers) closeZbkPackage(r);
    for (const auto& f : folders) removeFolderTree(f);
}

// A small package whose part inflates past what the tag scanner reads: refused before a byte
// of it is written, while the same part at the limit's size is written.
TEST(ZbkExtract, APartThatInflatesPastAPartsLimitIsRefusedBeforeWriting) {
    std::vector<ZipEntry> bomb = MinimalPackage();
    // Entry 0 is kavel/kavel.xml. Spaces are no document, but extraction doesn't parse the parts,
    // and they deflate so well that the archive stays below 1 MiB.
    bomb[0].data = std::string(ZbkTagScanner::kMaxPartBytes + 1, ' ');
    Extraction refused(bomb);
    EXPECT_EQ(refused.result, UNZ_BADZIPFILE);
    EXPECT_TRUE(Tree(refused.folder).empty());
    EXPECT_LT(fs::file_size(refused.cache.path() + "p.zbk"), 1u << 20);

    bomb[0].data.pop_back();
    Extraction written(bomb);
    EXPECT_EQ(written.result, 0);
    EXPECT_EQ(fs::file_size(written.folder + "kavel/kavel.xml"), ZbkTagScanner::kMaxPartBytes);
}

// A package that is no notebook is judged by its names before anything is written, however
// much it would inflate to; a notebook's parts are extracted.
TEST(ZbkExtract, APackageWithoutANotebooksPartsIsRefusedBeforeWriting) {
    ScratchDir cache;
    const std::string zip = cache.path() + "p.zbk";
    // Each round leaves out another part, so each of them is shown to be required. The 32 MiB
    // filler would be costly to write, and the empty folder shows that it wasn't.
    for (size_t missing = 0; missing < MinimalPackage().size(); ++missing) {
        std::vector<ZipEntry> entries = MinimalPackage();
        SCOPED_TRACE(entries[missing].name);
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(missing));
        entries.push_back({"kavel/media/filler.bin", std::string(32u << 20, '\0')});
        ASSERT_TRUE(WriteZip(zip, entries));
        const std::string folder = makeZbkExtractionFolder(cache.path() + "root");
        EXPECT_EQ(extractZbkNotebook(zip, folder, nullptr), kZbkNotANotebook);
        EXPECT_TRUE(Tree(folder).empty());
        removeFolderTree(folder);
    }
    ASSERT_TRUE(WriteZip(zip, MinimalPackage()));
    const std::string folder = makeZbkExtractionFolder(cache.path() + "root");
    EXPECT_EQ(extractZbkNotebook(zip, folder, nullptr), 0);
    EXPECT_TRUE(fs::exists(folder + "kavel/styles.xml"));
    WriteFile(zip, "not a zip");
    EXPECT_EQ(extractZbkNotebook(zip, folder, nullptr), UNZ_ERRNO);
}

}  // namespace
