// The export of notes as pictures and note files, over real notes, the library database and the
// engine's page capture; the written pictures checked with ImageMagick's identify.

#include "Common/NoteExport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <climits>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "FileDbOperationQt.h"
#include "NoteRows/NoteRows.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "PageThumbnailer/PageThumbnailer.h"
#include "ScratchProgram.h"
#include "kavel_test/Files.h"
#include "kavel_test/Text.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"

namespace {

namespace fs = std::filesystem;
using kavel_test::Str;

// Gives each test a scratch output folder, helpers that build real notes on disk and helpers that
// read back what an export left behind. A typical test writes a note with WriteNote, builds its
// library rows and registers a thumbnailer when the thumbnail export is under test, runs one
// export into `out`, then compares the returned outcome with the folder's listing and identify's
// answer. The rendered export works from the note file and its password, while the thumbnail
// export works from library rows and a page count handed in by the caller. The registered
// thumbnailer is state shared across tests, so it has to be cleared after each one.
class NoteExportTest : public ScratchProgramTest {
protected:
    // The base class goes first because `out` is built from its scratch folder. Notes are written
    // to the data folder instead, so a listing of `out` shows just what an export or the test
    // itself put there.
    void SetUp() override {
        ScratchProgramTest::SetUp();
        out = QString::fromStdString(m_dir.path() + "/out");
        QDir().mkpath(out);
    }
    void TearDown() override {
        // Tests register a thumbnailer that lives on their own stack, and it is already destroyed
        // when TearDown runs. The pointer is dropped before the base class tears down, so nothing
        // later can reach the dead object.
        setPageThumbnailer(nullptr);
        ScratchProgramTest::TearDown();
    }

    // A note of the pages (width x height) in the data folder, locked when a password is given.
    QString WriteNote(const QString& name, int pages, const std::string& password = "",
                      int width = 1080, int height = 1920) {
        const std::string path = data() + "/" + name.toStdString();
        // Construct and Lock both take this work folder. It is made on each call, which does no
        // harm when a test writes a second note.
        const std::string app = cache() + "/app";
        fs::create_directories(app);
        Orvi::NoteDoc note;
        EXPECT_TRUE(note.Construct(Str(app).get(), width, height));
        // With zero pages the loop does not run and a note without pages is saved;
        // ANoteOfNoPagesWritesNothing depends on that.
        for (int i = 0; i < pages; ++i) EXPECT_NE(note.AppendPage(width, height), nullptr);
        EXPECT_TRUE(note.Save(Str(path).get()));
        note.Close(true);
        // Locking works on the saved file by its path, so it comes after Save and Close. The path
        // stays the same, and callers use it for locked and unlocked notes alike.
        if (!password.empty()) {
            EXPECT_TRUE(Orvi::NoteFile::Lock(Str(app).get(), Str(path).get(), Str(password).get()));
        }
        return QString::fromStdString(path);
    }
    // Hidden files are included so that a leftover temporary file with a leading dot would show up
    // in the comparison. Folders and dangling links are left out; use Entries where those matter.
    QStringList Written() const {
        return QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Every entry of the folder (links, dangling or not, and folders too), by name.
    QStringList Entries() const {
        // QDir::System is what makes dangling links appear, since Qt leaves broken links out of a
        // listing without it.
        return QDir(out).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // identify's "format width height" of a picture.
    static QString Identify(const QString& path) {
        // Asks a separate program rather than Qt, so a picture is not judged by the library that
        // may have written it. When identify cannot be started the wait fails as well and gives
        // "timeout"; a file it cannot read gives no format text. Either way the caller's
        // comparison fails instead of passing silently.
        QProcess identify;
        identify.start(QStringLiteral("identify"),
                       {QStringLiteral("-format"), QStringLiteral("%m %w %h"), path});
        if (!identify.waitForFinished(30000)) return QStringLiteral("timeout");
        return QString::fromUtf8(identify.readAllStandardOutput()).trimmed();
    }

    QString out;
};

// The 800 x 1200 page comes out as 400 x 600, half of each side. Page numbers in the file names
// start at 1, and the rendered export keeps ".kvx" in the name, unlike the thumbnail export. The
// empty last argument means no confirm callback, which is enough here because no picture exists
// beforehand.
TEST_F(NoteExportTest, ALockedNoteWithItsPasswordGivesRenderedPagesNamedWithTheExtension) {
    const QString note = WriteNote(QStringLiteral("Trip.kvx"), 3, "pw", 800, 1200);
    const NoteExport::PagesOutcome outcome =
        NoteExport::ExportRenderedPages(note, out, QStringLiteral("pw"), {});
    EXPECT_TRUE(outcome.opened);
    EXPECT_EQ(outcome.pages, 3);
    EXPECT_EQ(outcome.written, 3);
    EXPECT_TRUE(outcome.failed.empty());
    EXPECT_EQ(Written(), (QStringList{"Trip.kvx_1.jpg", "Trip.kvx_2.jpg", "Trip.kvx_3.jpg"}));
    for (const QString& name : Written())
        EXPECT_EQ(Identify(out + "/" + name), QStringLiteral("JPEG 400 600")) << name.toStdString();
}

TEST_F(NoteExportTest, ALockedNoteWithAWrongOrNoPasswordWritesNothing) {
    const QString note = WriteNote(QStringLiteral("Trip.kvx"), 2, "pw");
    // A wrong password and a null one must end the same way: `opened` stays false, which tells
    // this case apart from a note that opened but had pages fail.
    for (const QString& password : {QStringLiteral("nope"), QString()}) {
        const NoteExport::PagesOutcome outcome =
            NoteExport::ExportRenderedPages(note, out, password, {});
        EXPECT_FALSE(outcome.opened) << password.toStdString();
        EXPECT_EQ(outcome.written, 0);
    }
    EXPECT_TRUE(Written().isEmpty());
}

TEST_F(NoteExportTest, ADamagedNoteDoesNotOpenAndWritesNothing) {
    const QString note = QString::fromStdString(data() + "/Broken.kvx");
    // The content begins with the signature of a zip archive, so a check of the first bytes alone
    // would take it for one; the failure has to come from actually reading it.
    kavel_test::WriteFile(note.toStdString(), std::string("PK\3\4 not a note at all"));
    const NoteExport::PagesOutcome outcome = NoteExport::ExportRenderedPages(note, out, {}, {});
    EXPECT_FALSE(outcome.opened);
    EXPECT_TRUE(Written().isEmpty());
}

TEST_F(NoteExportTest, ThumbnailsOfTheLibraryRowGivePicturesNamedWithoutTheExtension) {
    const QString note = WriteNote(QStringLiteral("Trip.kvx"), 3);
    // The thumbnail export finds its pictures through the library's page rows, so they are built
    // first; 1 is the success result. No thumbnailer is registered yet, so the pictures are still
    // to be drawn when the export asks for them.
    ASSERT_EQ(NoteRows::buildPageRows(note.toStdString(), nullptr, nullptr, nullptr), 1);
    NoteThumbnailer thumbnailer;
    setPageThumbnailer(&thumbnailer);
    const NoteExport::PagesOutcome outcome = NoteExport::ExportThumbnailPages(note, out, 3, {});
    EXPECT_EQ(outcome.written, 3);
    EXPECT_TRUE(outcome.failed.empty());
    ASSERT_EQ(Written(), (QStringList{"Trip_1.jpg", "Trip_2.jpg", "Trip_3.jpg"}));
    const QImage first(out + "/Trip_1.jpg");
    ASSERT_FALSE(first.isNull());
    // The expected size is read from the first picture instead of being fixed in the test, so the
    // check is that all pages share one size and are JPEG, whatever scale the thumbnails are drawn
    // at.
    const QString expected = QStringLiteral("JPEG %1 %2").arg(first.width()).arg(first.height());
    EXPECT_GT(first.width(), 0);
    for (const QString& name : Written()) EXPECT_EQ(Identify(out + "/" + name), expected);
}

// A page whose kept picture was drawn at another scale (the page shown in an editor) is
// written at the size of the others: every picture of the export has one size.
TEST_F(NoteExportTest, APagePictureDrawnAtAnotherScaleIsWrittenAtTheSizeOfTheOthers) {
    const QString note = WriteNote(QStringLiteral("Trip.kvx"), 3);
    ASSERT_EQ(NoteRows::buildPageRows(note.toStdString(), nullptr, nullptr, nullptr), 1);
    NoteThumbnailer thumbnailer;
    setPageThumbnailer(&thumbnailer);
    // Page indexes here start at 0, while the exported names and the `failed` list count from 1.
    // The returned paths are the library's kept pictures, which the export will read, so
    // overwriting one of them changes its input.
    const QStringList kept = NoteRows::makePageThumbnails(note, {0, 1, 2}, false);
    ASSERT_EQ(kept.size(), 3);
    const QImage full(kept[0]);
    ASSERT_FALSE(full.isNull());
    // The second page's picture drawn smaller, as the editor draws it.
    const QImage smaller(kept[1]);
    // All pictures start at one size, so the later difference comes from the rescaling below and
    // from nothing else.
    ASSERT_EQ(smaller.size(), full.size());
    // Saved over the kept picture at the same path, with the format named so that it does not
    // depend on the file's extension.
    ASSERT_TRUE(smaller.scaled(full.size() * 0.77, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .save(kept[1], "PNG"));
    // Guards the test itself: if the overwrite had not changed the size, the export would pass
    // without having to rescale anything.
    ASSERT_NE(QImage(kept[1]).size(), full.size());
    const NoteExport::PagesOutcome outcome = NoteExport::ExportThumbnailPages(note, out, 3, {});
    EXPECT_EQ(outcome.written, 3);
    ASSERT_EQ(Written(), (QStringList{"Trip_1.jpg", "Trip_2.jpg", "Trip_3.jpg"}));
    // Two of the three pictures still have the full size, so that is the common one and page 2 has
    // to be scaled up to it.
    const QString expected = QStringLiteral("JPEG %1 %2").arg(full.width()).arg(full.height());
    for (const QString& name : Written())
        EXPECT_EQ(Identify(out + "/" + name), expected) << name.toStdString();
}

// The size each picture is written at, against the size most have.
TEST(NoteExportSizeTest, APictureTakesTheCommonSizeOrKeepsItsShapeAtTheCommonScale) {
    // A 289 x 409 picture has nearly the shape of 377 x 534: scaled by 377/289 its height is about
    // 533.5, which rounds to 534, so it lands on the common size exactly. The 300 x 300 one has
    // another shape and is scaled by 377/300 to 377 x 377 rather than stretched to 534 high.
    const QSize common(377, 534);
    const struct {
        QSize own;
        QSize expected;
    } cases[] = {
        {{377, 534}, {377, 534}},   // the common size itself
        {{289, 409}, {377, 534}},   // drawn smaller
        {{754, 1068}, {377, 534}},  // drawn larger
        {{534, 377}, {534, 377}},   // a page turned the other way
        {{409, 289}, {534, 377}},
        {{300, 300}, {377, 377}},  // a square page keeps its shape at the common scale
        {{0, 0}, {0, 0}},          // no picture
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.own.width() << "x" << c.own.height());
        EXPECT_EQ(NoteExport::ExportSizeOf(c.own, common), c.expected);
    }
    // Without a common size every picture keeps its own.
    EXPECT_EQ(NoteExport::ExportSizeOf(QSize(289, 409), QSize()), QSize(289, 409));
}

TEST_F(NoteExportTest, ARowPageCountOutOfRangeExportsNoThumbnails) {
    const QString note = WriteNote(QStringLiteral("Trip.kvx"), 1);
    // A negative count, zero and a count far above the note's single page. Each is refused as a
    // whole, with `opened` false, instead of being cut down to the pages that exist.
    for (const int count : {-1, 0, 501}) {
        const NoteExport::PagesOutcome outcome =
            NoteExport::ExportThumbnailPages(note, out, count, {});
        EXPECT_FALSE(outcome.opened) << count;
        EXPECT_EQ(outcome.written, 0);
    }
    EXPECT_TRUE(Written().isEmpty());
}

TEST_F(NoteExportTest, PagesWithoutAThumbnailAreNamedAsNotWritten) {
    // No library rows: no page has a thumbnail to convert.
    const QString note = WriteNote(QStringLiteral("Trip.kvx"), 2);
    // The note file itself is fine, but neither rows nor a thumbnailer were set up. The export
    // goes on past the first page without a picture and lists both by their numbers from 1.
    const NoteExport::PagesOutcome outcome = NoteExport::ExportThumbnailPages(note, out, 2, {});
    EXPECT_EQ(outcome.written, 0);
    EXPECT_EQ(outcome.failed, (std::vector<int>{1, 2}));
    EXPECT_TRUE(Written().isEmpty());
}

TEST_F(NoteExportTest, AnExistingPictureIsReplacedOnlyWhenConfirmed) {
    const QString note = WriteNote(QStringLiteral("Trip.kvx"), 2, "pw");
    kavel_test::WriteFile((out + "/Trip.kvx_1.jpg").toStdString(), "old one");
    kavel_test::WriteFile((out + "/Trip.kvx_2.jpg").toStdString(), "old two");
    QStringList asked;
    // Counts the questions: the first call sees 0 and answers no, the second sees 1 and answers
    // yes. So page 1 must keep its old bytes and page 2 must be replaced.
    int answer = 0;
    const auto confirm = [&](const QString& picture) {
        asked << QFileInfo(picture).fileName();
        return answer++ == 1;
    };
    const NoteExport::PagesOutcome outcome =
        NoteExport::ExportRenderedPages(note, out, QStringLiteral("pw"), confirm);
    // The question is put once for each existing picture, in page order, and a refusal on page 1
    // does not stop page 2 from being asked about.
    EXPECT_EQ(asked, (QStringList{"Trip.kvx_1.jpg", "Trip.kvx_2.jpg"}));
    EXPECT_EQ(outcome.written, 1);
    EXPECT_EQ(kavel_test::ReadFile((out + "/Trip.kvx_1.jpg").toStdString()), "old one");
    EXPECT_TRUE(Identify(out + "/Trip.kvx_2.jpg").startsWith(QStringLiteral("JPEG ")));
    // Nothing else is left in the folder: the private files were renamed into place.
    EXPECT_EQ(Written(), (QStringList{"Trip.kvx_1.jpg", "Trip.kvx_2.jpg"}));
}

// Links under a picture's name: each is asked about as an existing entry; a link replaced is
// replaced as an entry, and nothing is ever written where it points (outside the folder or onto
// the file it names). A folder under the name is asked about and left whole.
TEST_F(NoteExportTest, ALinkUnderAPicturesNameIsAskedAboutAndReplacedNotWrittenThrough) {
    const std::string outside = m_dir.path() + "/outside";
    fs::create_directories(outside);
    const std::string victim = outside + "/victim.jpg";
    kavel_test::WriteFile(victim, "precious");
    const std::string o = out.toStdString();
    // Four entries for four pages: a dangling link, a link to a real file, a folder, and a
    // dangling link whose replacement will be refused. A plain existence test follows links and
    // would report the dangling ones as free names, so the export must look at the entry itself to
    // ask about them.
    fs::create_symlink(outside + "/dangling.jpg", o + "/Trip.kvx_1.jpg");
    fs::create_symlink(victim, o + "/Trip.kvx_2.jpg");
    fs::create_directory(o + "/Trip.kvx_3.jpg");
    fs::create_symlink(outside + "/kept.jpg", o + "/Trip.kvx_4.jpg");
    const QString note = WriteNote(QStringLiteral("Trip.kvx"), 4, "pw");
    QStringList asked;
    const auto confirm = [&](const QString& picture) {
        asked << QFileInfo(picture).fileName();
        // Agrees to everything except page 4, so the folder under page 3 is confirmed too and has
        // to fail for another reason.
        return !picture.endsWith(QLatin1String("_4.jpg"));
    };
    const NoteExport::PagesOutcome outcome =
        NoteExport::ExportRenderedPages(note, out, QStringLiteral("pw"), confirm);
    EXPECT_EQ(asked, (QStringList{"Trip.kvx_1.jpg", "Trip.kvx_2.jpg", "Trip.kvx_3.jpg",
                                  "Trip.kvx_4.jpg"}));
    EXPECT_EQ(outcome.written, 2);
    // Page 3 fails because a file cannot be renamed over a folder. Page 4 is in neither count: a
    // picture the user declined is not a failure.
    EXPECT_EQ(outcome.failed, std::vector<int>{3});
    for (const char* name : {"/Trip.kvx_1.jpg", "/Trip.kvx_2.jpg"}) {
        EXPECT_FALSE(fs::is_symlink(o + name)) << name;
        EXPECT_TRUE(Identify(out + name).startsWith(QStringLiteral("JPEG "))) << name;
    }
    // symlink_status looks at the entry without following it, so a link to a folder would not
    // satisfy this.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(o + "/Trip.kvx_3.jpg")));
    EXPECT_TRUE(fs::is_symlink(o + "/Trip.kvx_4.jpg"));
    EXPECT_EQ(kavel_test::ReadFile(victim), "precious");
    // Had a picture been written through a link, its missing target would have been created here.
    EXPECT_FALSE(fs::exists(outside + "/dangling.jpg"));
    EXPECT_FALSE(fs::exists(outside + "/kept.jpg"));
    // Nothing private is left behind.
    EXPECT_EQ(Entries(), (QStringList{"Trip.kvx_1.jpg", "Trip.kvx_2.jpg", "Trip.kvx_3.jpg",
                                      "Trip.kvx_4.jpg"}));
}

// The same for pictures drawn from the library's thumbnails, and for a copied note file.
TEST_F(NoteExportTest, ALinkUnderAThumbnailOrANoteCopysNameIsReplacedNotWrittenThrough) {
    const std::string outside = m_dir.path() + "/outside";
    fs::create_directories(outside);
    const std::string victim = outside + "/victim";
    kavel_test::WriteFile(victim, "precious");
    const std::string o = out.toStdString();
    fs::create_symlink(outside + "/dangling.jpg", o + "/Trip_1.jpg");
    fs::create_symlink(victim, o + "/Trip_2.jpg");
    fs::create_symlink(victim, o + "/Copy.kvx");
    fs::create_symlink(outside + "/dangling.kvx", o + "/Dangling.kvx");
    const QString note = WriteNote(QStringLiteral("Trip.kvx"), 2);
    ASSERT_EQ(NoteRows::buildPageRows(note.toStdString(), nullptr, nullptr, nullptr), 1);
    NoteThumbnailer thumbnailer;
    setPageThumbnailer(&thumbnailer);
    QStringList asked;
    const auto confirm = [&](const QString& picture) {
        asked << QFileInfo(picture).fileName();
        return true;
    };
    const NoteExport::PagesOutcome outcome =
        NoteExport::ExportThumbnailPages(note, out, 2, confirm);
    EXPECT_EQ(asked, (QStringList{"Trip_1.jpg", "Trip_2.jpg"}));
    EXPECT_EQ(outcome.written, 2);
    // EntryExists has to be true for a link whether or not its target exists, and false for a name
    // with no entry. CopyNoteFile takes no confirm callback and replaces what it finds, so a
    // caller that wants to ask first needs this check.
    EXPECT_TRUE(NoteExport::EntryExists(out + "/Copy.kvx"));
    EXPECT_TRUE(NoteExport::EntryExists(out + "/Dangling.kvx"));
    EXPECT_FALSE(NoteExport::EntryExists(out + "/Missing.kvx"));
    ASSERT_TRUE(NoteExport::CopyNoteFile(note, out + "/Copy.kvx"));
    ASSERT_TRUE(NoteExport::CopyNoteFile(note, out + "/Dangling.kvx"));
    for (const char* name : {"/Trip_1.jpg", "/Trip_2.jpg", "/Copy.kvx", "/Dangling.kvx"})
        EXPECT_FALSE(fs::is_symlink(o + name)) << name;
    // The copy is compared with the source while the link's old target is checked separately,
    // which shows that the link was replaced and not followed.
    EXPECT_EQ(kavel_test::ReadBytes(o + "/Copy.kvx"), kavel_test::ReadBytes(note.toStdString()));
    EXPECT_EQ(kavel_test::ReadFile(victim), "precious");
    EXPECT_FALSE(fs::exists(outside + "/dangling.jpg"));
    EXPECT_FALSE(fs::exists(outside + "/dangling.kvx"));
    EXPECT_EQ(Written(), (QStringList{"Copy.kvx", "Dangling.kvx", "Trip_1.jpg", "Trip_2.jpg"}));
}

// A note's name is taken as it is into its pictures' names, place markers and percent signs too.
TEST_F(NoteExportTest, PercentSignsInANotesNameAreKeptInItsPictures) {
    const QString locked = WriteNote(QStringLiteral("Trip%1%%.kvx"), 2, "pw");
    EXPECT_EQ(NoteExport::ExportRenderedPages(locked, out, QStringLiteral("pw"), {}).written, 2);
    const QString plain = WriteNote(QStringLiteral("%2a%1.kvx"), 2);
    ASSERT_EQ(NoteRows::buildPageRows(plain.toStdString(), nullptr, nullptr, nullptr), 1);
    NoteThumbnailer thumbnailer;
    setPageThumbnailer(&thumbnailer);
    EXPECT_EQ(NoteExport::ExportThumbnailPages(plain, out, 2, {}).written, 2);
    EXPECT_EQ(Written(), (QStringList{"%2a%1_1.jpg", "%2a%1_2.jpg", "Trip%1%%.kvx_1.jpg",
                                      "Trip%1%%.kvx_2.jpg"}));
}

TEST_F(NoteExportTest, ANoteOfNoPagesWritesNothing) {
    const QString note = WriteNote(QStringLiteral("Empty.kvx"), 0, "pw");
    // Nothing written and nothing failed is the proper result for an empty note; there is no page
    // number to report.
    const NoteExport::PagesOutcome outcome =
        NoteExport::ExportRenderedPages(note, out, QStringLiteral("pw"), {});
    EXPECT_EQ(outcome.written, 0);
    EXPECT_TRUE(outcome.failed.empty());
    EXPECT_TRUE(Written().isEmpty());
}

TEST(NoteExportTargetTest, NamesThatLeaveTheFolderOrAreTooLongAreRefused) {
    // NAME_MAX is the longest single name in bytes, so this one is just accepted and one more "a"
    // is refused. The case with 0x00e9 has NAME_MAX / 2 + 1 = 128 characters, well under the limit
    // of 255 as characters, but 256 bytes in UTF-8.
    const QString longest = QString(NAME_MAX, QLatin1Char('a'));
    // The folder is 4089 bytes long with PATH_MAX at 4096, so it fits by itself. Adding "/" and
    // the ten bytes of "Trip_1.jpg" makes 4100, so the joined path is what gets refused.
    const QString deep = QStringLiteral("/") + QString(PATH_MAX - 8, QLatin1Char('d'));
    // An empty target stands for a refusal. Names with a slash and the names "." and ".." are
    // refused, not cleaned up, and a folder's trailing slash must not be doubled. An empty folder
    // is refused too, as the result would otherwise not lie in any chosen folder.
    const struct {
        QString folder;
        QString name;
        QString target;
    } cases[] = {
        {"/tmp/out", "Trip_1.jpg", "/tmp/out/Trip_1.jpg"},
        {"/tmp/out/", "Trip_1.jpg", "/tmp/out/Trip_1.jpg"},
        {"/tmp/out", "../Trip_1.jpg", ""},
        {"/tmp/out", "a/b.jpg", ""},
        {"/tmp/out", "..", ""},
        {"/tmp/out", ".", ""},
        {"/tmp/out", "", ""},
        {"", "Trip_1.jpg", ""},
        {"/tmp", longest, "/tmp/" + longest},
        {"/tmp", longest + "a", ""},
        // Two-byte characters count by their bytes.
        {"/tmp", QString(NAME_MAX / 2 + 1, QChar(0x00e9)), ""},
        {deep, "Trip_1.jpg", ""},
    };
    // QString compares null and empty as equal, so a refusal may come back as either. The texts
    // are cut to 40 characters to keep a failure message readable for the very long cases.
    for (const auto& c : cases)
        EXPECT_EQ(NoteExport::TargetInFolder(c.folder, c.name), c.target)
            << c.folder.left(40).toStdString() << " " << c.name.left(40).toStdString();
}

TEST_F(NoteExportTest, AFolderGivesOnlyItsNotesBelowItWithoutFollowingLinks) {
    const std::string root = m_dir.path() + "/tree";
    fs::create_directories(root + "/sub/deeper");
    // The 997 other files and the three notes make 1000 files, so the notes must be picked out of
    // a large folder by their extension.
    for (int i = 0; i < 997; ++i)
        kavel_test::WriteFile(root + "/file" + std::to_string(i) + ".txt", "x");
    kavel_test::WriteFile(root + "/a.kvx", "n");
    // The upper-case extension must be recognised as well, and the path is returned with its case
    // unchanged.
    kavel_test::WriteFile(root + "/sub/b.KVX", "n");
    kavel_test::WriteFile(root + "/sub/deeper/c.kvx", "n");
    // Both links point back up the tree. Following them would list the same notes again under
    // longer paths, or never come to an end.
    fs::create_directory_symlink(root, root + "/sub/loop");
    fs::create_directory_symlink(root + "/sub", root + "/sub/deeper/back");
    const QStringList notes = NoteExport::CollectNotes(QString::fromStdString(root));
    EXPECT_EQ(notes, (QStringList{QString::fromStdString(root + "/a.kvx"),
                                  QString::fromStdString(root + "/sub/b.KVX"),
                                  QString::fromStdString(root + "/sub/deeper/c.kvx")}));
    // A file given as the folder holds nothing.
    EXPECT_TRUE(NoteExport::CollectNotes(QString::fromStdString(root + "/a.kvx")).isEmpty());
}

TEST_F(NoteExportTest, ANoteFileIsCopiedWholeAndReplacesTheDestination) {
    const QString note = WriteNote(QStringLiteral("Trip.kvx"), 2);
    const QString target = out + "/Trip.kvx";
    // An existing file at the destination is replaced without a question, and the byte comparison
    // below would reveal any mix of old and new content.
    kavel_test::WriteFile(target.toStdString(), "older");
    ASSERT_TRUE(NoteExport::CopyNoteFile(note, target));
    EXPECT_EQ(kavel_test::ReadBytes(target.toStdString()),
              kavel_test::ReadBytes(note.toStdString()));
    EXPECT_EQ(Written(), QStringList{"Trip.kvx"});
    // With a missing source the copy reports failure and must not leave an empty destination
    // behind.
    EXPECT_FALSE(NoteExport::CopyNoteFile(out + "/missing.kvx", out + "/x.kvx"));
    EXPECT_FALSE(QFileInfo::exists(out + "/x.kvx"));
}

TEST_F(NoteExportTest, AFolderThatIsAFileGetsNothingWritten) {
    const QString note = WriteNote(QStringLiteral("Trip.kvx"), 1, "pw");
    const QString file = out + "/plain";
    kavel_test::WriteFile(file.toStdString(), "x");
    const NoteExport::PagesOutcome outcome =
        NoteExport::ExportRenderedPages(note, file, QStringLiteral("pw"), {});
    // The note opens with its password, but no file can be made below something that is not a
    // folder, so its one page is reported as failed. The existing file must survive under its
    // name.
    EXPECT_EQ(outcome.written, 0);
    EXPECT_EQ(outcome.failed, std::vector<int>{1});
    EXPECT_FALSE(NoteExport::CopyNoteFile(note, file + "/Trip.kvx"));
    EXPECT_EQ(Written(), QStringList{"plain"});
}

// The library's thumbnailer, counting how it is asked.
class CountingThumbnailer : public NoteThumbnailer {
public:
    // Counts the call and then passes it on, so real pictures are still drawn. The override would
    // also count a batch that drew its pages through this virtual method.
    bool savePageThumbnail(const std::string& notePath, int32_t pageIndex, double scale,
                           const std::string& pngPath) override {
        ++singles;
        return NoteThumbnailer::savePageThumbnail(notePath, pageIndex, scale, pngPath);
    }
    int savePageThumbnails(const std::string& notePath, const std::vector<Page>& pages,
                           double scale) override {
        // Records the size of the batch, not just the call, so a test can tell one batch of 30
        // pages from several smaller ones.
        batches.push_back(static_cast<int>(pages.size()));
        return NoteThumbnailer::savePageThumbnails(notePath, pages, scale);
    }
    int singles = 0;
    std::vector<int> batches;
};

TEST_F(NoteExportTest, MissingThumbnailsAreDrawnFromOneReadOfTheNote) {
    constexpr int kPages = 30;
    const QString note = WriteNote(QStringLiteral("Long.kvx"), kPages);
    // Rows made before a thumbnailer exists: every thumbnail file is empty.
    ASSERT_EQ(NoteRows::buildPageRows(note.toStdString(), nullptr, nullptr, nullptr), 1);
    CountingThumbnailer thumbnailer;
    setPageThumbnailer(&thumbnailer);
    const NoteExport::PagesOutcome outcome =
        NoteExport::ExportThumbnailPages(note, out, kPages, {});
    EXPECT_EQ(outcome.written, kPages);
    EXPECT_TRUE(outcome.failed.empty());
    EXPECT_EQ(Written().size(), kPages);
    // No page may be drawn alone, and a single batch must carry all 30 pages. Opening the note
    // once for each page would make long notes slow to export.
    EXPECT_EQ(thumbnailer.singles, 0);
    EXPECT_EQ(thumbnailer.batches, std::vector<int>{kPages});

    // Drawn once, they are the library's: the next export draws nothing.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    EXPECT_EQ(NoteExport::ExportThumbnailPages(note, out, kPages, {}).written, kPages);
    EXPECT_EQ(thumbnailer.batches.size(), 1u);
    EXPECT_EQ(thumbnailer.singles, 0);
}

TEST_F(NoteExportTest, AThumbnailerDrawingPageByPageStillGivesEveryPicture) {
    // A thumbnailer without a batch of its own: each page alone.
    class PageByPage : public PageThumbnailer {
    public:
        // The batch method is not overridden here, so PageThumbnailer's own version has to reach
        // this method once for each page. The real drawing is passed to a NoteThumbnailer held as
        // a member, since inheriting from it would bring its batch along.
        bool savePageThumbnail(const std::string& notePath, int32_t pageIndex, double scale,
                               const std::string& pngPath) override {
            ++calls;
            return inner.savePageThumbnail(notePath, pageIndex, scale, pngPath);
        }
        NoteThumbnailer inner;
        int calls = 0;
    } thumbnailer;
    const QString note = WriteNote(QStringLiteral("Trip.kvx"), 3);
    ASSERT_EQ(NoteRows::buildPageRows(note.toStdString(), nullptr, nullptr, nullptr), 1);
    setPageThumbnailer(&thumbnailer);
    EXPECT_EQ(NoteExport::ExportThumbnailPages(note, out, 3, {}).written, 3);
    EXPECT_EQ(thumbnailer.calls, 3);
}

// Makes a folder take no new entry: its mode for a user, the immutable flag for root (which the
// mode does not stop); undone when it goes.
class ReadOnlyFolder {
public:
    // Done tells whether the folder was really closed to new entries. Setting the immutable flag
    // can fail, for instance on a file system without it, and the test must then be skipped.
    explicit ReadOnlyFolder(const QString& folder) : m_path(folder.toStdString()) {
        if (::geteuid() != 0) {
            m_done = ::chmod(m_path.c_str(), 0555) == 0;
            return;
        }
        m_done = SetImmutable(true);
    }
    // Runs when the test body ends, before TearDown, so the scratch folder can be removed again.
    // For root the flag is cleared only if it was set here.
    ~ReadOnlyFolder() {
        if (::geteuid() != 0)
            ::chmod(m_path.c_str(), 0755);
        else if (m_done)
            SetImmutable(false);
    }
    bool Done() const { return m_done; }

private:
    bool SetImmutable(bool on) {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        // The present flags are read first and a single bit is changed, so the folder's other
        // attributes are kept in both directions.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }
    std::string m_path;
    bool m_done = false;
};

TEST_F(NoteExportTest, AReadOnlyFolderGetsNothingAndNamesEveryPage) {
    const QString note = WriteNote(QStringLiteral("Trip.kvx"), 2);
    const QString locked = WriteNote(QStringLiteral("Locked.kvx"), 2, "pw");
    ASSERT_EQ(NoteRows::buildPageRows(note.toStdString(), nullptr, nullptr, nullptr), 1);
    NoteThumbnailer thumbnailer;
    setPageThumbnailer(&thumbnailer);
    // Comes after the notes, the rows and the thumbnailer are ready, so that the export's own
    // writes into `out` are what meets the closed folder.
    const ReadOnlyFolder readOnly(out);
    if (!readOnly.Done()) GTEST_SKIP() << "cannot make a folder read-only here";
    const NoteExport::PagesOutcome thumbnails = NoteExport::ExportThumbnailPages(note, out, 2, {});
    EXPECT_EQ(thumbnails.written, 0);
    EXPECT_EQ(thumbnails.failed, (std::vector<int>{1, 2}));
    const NoteExport::PagesOutcome rendered =
        NoteExport::ExportRenderedPages(locked, out, QStringLiteral("pw"), {});
    // A folder that takes no files is not an opening failure: the locked note opened with its
    // password, and its pages are named as failed.
    EXPECT_TRUE(rendered.opened);
    EXPECT_EQ(rendered.written, 0);
    EXPECT_EQ(rendered.failed, (std::vector<int>{1, 2}));
    EXPECT_TRUE(Written().isEmpty());
}

// Files of this process may grow to at most the bytes while it lives (a write past them fails
// as on a full disk instead of raising SIGXFSZ).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ ends the process. While it is ignored, a write past the limit returns
        // an error that the export can handle. The earlier handler is kept for the destructor.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        m_set = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        if (!m_set) return;
        rlimit limit = m_old;
        // Just the soft limit is lowered. The hard limit stays as it was, so the old value can be
        // put back without special rights.
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        // The limit is lifted before the signal's handler is put back, so no write can raise the
        // signal in between. If the limit was never set, there is nothing to restore.
        if (m_set) ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    bool Set() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
    void (*m_signal)(int) = SIG_DFL;
};

// A disk that fills up during a write: the limit on the size of this process's files, set below
// the size of a picture, cuts each write short.
TEST_F(NoteExportTest, AFolderThatTakesNoMoreBytesKeepsNoHalfPicture) {
    const QString note = WriteNote(QStringLiteral("Trip.kvx"), 2);
    ASSERT_EQ(NoteRows::buildPageRows(note.toStdString(), nullptr, nullptr, nullptr), 1);
    NoteThumbnailer thumbnailer;
    setPageThumbnailer(&thumbnailer);
    // The thumbnails are drawn first: only the pictures meet the limit.
    const QString first = QString::fromStdString(m_dir.path() + "/first");
    QDir().mkpath(first);
    // This export without a limit makes the library draw and keep its thumbnails, and it supplies
    // a real picture size to derive the limit from.
    ASSERT_EQ(NoteExport::ExportThumbnailPages(note, first, 2, {}).written, 2);
    const qint64 size = QFileInfo(first + "/Trip_1.jpg").size();
    // Makes sure that half the size is still a meaningful limit, so that writes begin and are then
    // cut short.
    ASSERT_GT(size, 64);
    NoteExport::PagesOutcome outcome;
    NoteExport::PagesOutcome rendered;
    {
        // The limit holds for the whole process, not just for the export, so it is confined to
        // this block and lifted before the results are checked. The outcomes are declared outside
        // to outlive it.
        const FileSizeLimit limit(static_cast<rlim_t>(size / 2));
        ASSERT_TRUE(limit.Set());
        outcome = NoteExport::ExportThumbnailPages(note, out, 2, {});
        rendered = NoteExport::ExportRenderedPages(note, out, QString(), {});
    }
    EXPECT_EQ(outcome.written, 0);
    EXPECT_EQ(outcome.failed, (std::vector<int>{1, 2}));
    // The note has no password, so a null one opens it; the failure lies in writing the pages.
    EXPECT_TRUE(rendered.opened);
    EXPECT_EQ(rendered.written, 0);
    EXPECT_EQ(rendered.failed, (std::vector<int>{1, 2}));
    // Hidden files are listed too, so neither a cut-off picture nor a half-written temporary file
    // may remain.
    EXPECT_TRUE(Written().isEmpty());
}

}  // namespace
