// The export of notes as pictures and note files, over real notes, the library database and the
// engine's page capture; the written pictures checked with ImageMagick's identify.

#include "Common/NoteExport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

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

class NoteExportTest : public ScratchProgramTest {
protected:
    void SetUp() override {
        ScratchProgramTest::SetUp();
        out = QString::fromStdString(m_dir.path() + "/out");
        QDir().mkpath(out);
    }
    void TearDown() override {
        setPageThumbnailer(nullptr);
        ScratchProgramTest::TearDown();
    }

    // A note of the pages (width x height) in the data folder, locked when a password is given.
    QString WriteNote(const QString& name, int pages, const std::string& password = "",
                      int width = 1080, int height = 1920) {
        const std::string path = data() + "/" + name.toStdString();
        const std::string app = cache() + "/app";
        fs::create_directories(app);
        Orvi::NoteDoc note;
        EXPECT_TRUE(note.Construct(Str(app).get(), width, height));
        for (int i = 0; i < pages; ++i) EXPECT_NE(note.AppendPage(width, height), nullptr);
        EXPECT_TRUE(note.Save(Str(path).get()));
        note.Close(true);
        if (!password.empty()) {
            EXPECT_TRUE(Orvi::NoteFile::Lock(Str(app).get(), Str(path).get(), Str(password).get()));
        }
        return QString::fromStdString(path);
    }
    QStringList Written() const {
        return QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // identify's "format width height" of a picture.
    static QString Identify(const QString& path) {
        QProcess identify;
        identify.start(QStringLiteral("identify"),
                       {QStringLiteral("-format"), QStringLiteral("%m %w %h"), path});
        if (!identify.waitForFinished(30000)) return QStringLiteral("timeout");
        return QString::fromUtf8(identify.readAllStandardOutput()).trimmed();
    }

    QString out;
};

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
    kavel_test::WriteFile(note.toStdString(), std::string("PK\3\4 not a note at all"));
    const NoteExport::PagesOutcome outcome = NoteExport::ExportRenderedPages(note, out, {}, {});
    EXPECT_FALSE(outcome.opened);
    EXPECT_TRUE(Written().isEmpty());
}

TEST_F(NoteExportTest, ThumbnailsOfTheLibraryRowGivePicturesNamedWithoutTheExtension) {
    const QString note = WriteNote(QStringLiteral("Trip.kvx"), 3);
    ASSERT_EQ(NoteRows::buildPageRows(note.toStdString(), nullptr, nullptr, nullptr), 1);
    NoteThumbnailer thumbnailer;
    setPageThumbnailer(&thumbnailer);
    const NoteExport::PagesOutcome outcome = NoteExport::ExportThumbnailPages(note, out, 3, {});
    EXPECT_EQ(outcome.written, 3);
    EXPECT_TRUE(outcome.failed.empty());
    ASSERT_EQ(Written(), (QStringList{"Trip_1.jpg", "Trip_2.jpg", "Trip_3.jpg"}));
    const QImage first(out + "/Trip_1.jpg");
    ASSERT_FALSE(first.isNull());
    const QString expected = QStringLiteral("JPEG %1 %2").arg(first.width()).arg(first.height());
    EXPECT_GT(first.width(), 0);
    for (const QString& name : Written()) EXPECT_EQ(Identify(out + "/" + name), expected);
}

TEST_F(NoteExportTest, ARowPageCountOutOfRangeExportsNoThumbnails) {
    const QString note = WriteNote(QStringLiteral("Trip.kvx"), 1);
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
    int answer = 0;
    const auto confirm = [&](const QString& picture) {
        asked << QFileInfo(picture).fileName();
        return answer++ == 1;
    };
    const NoteExport::PagesOutcome outcome =
        NoteExport::ExportRenderedPages(note, out, QStringLiteral("pw"), confirm);
    EXPECT_EQ(asked, (QStringList{"Trip.kvx_1.jpg", "Trip.kvx_2.jpg"}));
    EXPECT_EQ(outcome.written, 1);
    EXPECT_EQ(kavel_test::ReadFile((out + "/Trip.kvx_1.jpg").toStdString()), "old one");
    EXPECT_TRUE(Identify(out + "/Trip.kvx_2.jpg").startsWith(QStringLiteral("JPEG ")));
    // Nothing else is left in the folder: the private files were renamed into place.
    EXPECT_EQ(Written(), (QStringList{"Trip.kvx_1.jpg", "Trip.kvx_2.jpg"}));
}

TEST_F(NoteExportTest, ANoteOfNoPagesWritesNothing) {
    const QString note = WriteNote(QStringLiteral("Empty.kvx"), 0, "pw");
    const NoteExport::PagesOutcome outcome =
        NoteExport::ExportRenderedPages(note, out, QStringLiteral("pw"), {});
    EXPECT_EQ(outcome.written, 0);
    EXPECT_TRUE(outcome.failed.empty());
    EXPECT_TRUE(Written().isEmpty());
}

TEST(NoteExportTargetTest, NamesThatLeaveTheFolderOrAreTooLongAreRefused) {
    const QString longest = QString(NAME_MAX, QLatin1Char('a'));
    const QString deep = QStringLiteral("/") + QString(PATH_MAX - 8, QLatin1Char('d'));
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
    for (const auto& c : cases)
        EXPECT_EQ(NoteExport::TargetInFolder(c.folder, c.name), c.target)
            << c.folder.left(40).toStdString() << " " << c.name.left(40).toStdString();
}

TEST_F(NoteExportTest, AFolderGivesOnlyItsNotesBelowItWithoutFollowingLinks) {
    const std::string root = m_dir.path() + "/tree";
    fs::create_directories(root + "/sub/deeper");
    for (int i = 0; i < 997; ++i)
        kavel_test::WriteFile(root + "/file" + std::to_string(i) + ".txt", "x");
    kavel_test::WriteFile(root + "/a.kvx", "n");
    kavel_test::WriteFile(root + "/sub/b.KVX", "n");
    kavel_test::WriteFile(root + "/sub/deeper/c.kvx", "n");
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
    kavel_test::WriteFile(target.toStdString(), "older");
    ASSERT_TRUE(NoteExport::CopyNoteFile(note, target));
    EXPECT_EQ(kavel_test::ReadBytes(target.toStdString()),
              kavel_test::ReadBytes(note.toStdString()));
    EXPECT_EQ(Written(), QStringList{"Trip.kvx"});
    EXPECT_FALSE(NoteExport::CopyNoteFile(out + "/missing.kvx", out + "/x.kvx"));
    EXPECT_FALSE(QFileInfo::exists(out + "/x.kvx"));
}

TEST_F(NoteExportTest, AFolderThatIsAFileGetsNothingWritten) {
    const QString note = WriteNote(QStringLiteral("Trip.kvx"), 1, "pw");
    const QString file = out + "/plain";
    kavel_test::WriteFile(file.toStdString(), "x");
    const NoteExport::PagesOutcome outcome =
        NoteExport::ExportRenderedPages(note, file, QStringLiteral("pw"), {});
    EXPECT_EQ(outcome.written, 0);
    EXPECT_EQ(outcome.failed, std::vector<int>{1});
    EXPECT_FALSE(NoteExport::CopyNoteFile(note, file + "/Trip.kvx"));
    EXPECT_EQ(Written(), QStringList{"plain"});
}

}  // namespace
