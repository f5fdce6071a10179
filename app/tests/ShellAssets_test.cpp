/*
 * Checks the built-in templates, pictures, shapes and help page from their table rows, through the
 * compiled-in resources, to the files written into the program folder. The fixture loads the
 * catalogue first and then runs a start-up write, because the writer's results are compared with
 * the catalogue's paths and resource ids. A first run writes the whole tree, while a later one
 * restores only part of it. Further tests put obstacles in the way, such as locked files, symbolic
 * links and very long paths, and the last one repeats the main checks on the real executable.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QResource>
#include <QSettings>
#include <QTextBrowser>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "Application.h"
#include "AssetFiles.h"
#include "AssetRows.h"
#include "Common/CommonUtil.h"
#include "ProgramStarts.h"
#include "SharedTables.h"
#include "ShellScratch.h"
#include "Vectorix/VectorixIF.h"
#include "kavel_test/Files.h"
#include "kavel_test/Program.h"
#include "kavel_test/Text.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"

namespace fs = std::filesystem;

namespace {

using ControlCore::Template;
using kavel_test::ReadFile;
using kavel_test::Str;
using kavel_test::Utf8;

// A resource that cannot be opened and one with no content both come back empty, so the tests take
// an empty result to mean missing.
QByteArray Resource(const QString& type, int id) {
    QFile file(CAssetWriter::ResourcePath(type, id));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The size is passed explicitly because pictures contain zero bytes, and a string built from the
// pointer alone would stop at the first one.
std::string Bytes(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

class ShellAssetsTest : public ShellScratchTest {
protected:
    Template& Catalogue() { return app_->GetTemplateCatalogue(); }
    // Writes the built-in files as a start-up does; the lines of the one error box, if any.
    QStringList StartUp(bool firstRun) {
        // The sink fills these locals by reference, so it has to be taken out again before the
        // function returns. An empty list means that no box was shown. Otherwise the message is
        // split at its newlines, which lets a test count the failed files by counting lines.
        QStringList shown;
        int boxes = 0;
        app_->SetNoticeSink([&](const QString&, const QString& message) {
            ++boxes;
            shown = message.split(QLatin1Char('\n'));
        });
        app_->WriteBuiltInFiles(firstRun);
        app_->SetNoticeSink(nullptr);
        EXPECT_LE(boxes, 1);
        return shown;
    }
    // The assertion returns only from this helper, so a test that calls it carries on after a
    // failure here.
    void LoadTables() {
        app_->LoadResourceTables();
        ASSERT_EQ(Catalogue().getProgramFolder(), program());
    }
    // The relative path has to bring its own leading slash, as the two parts are simply joined.
    std::string At(const std::string& relative) const { return program() + relative; }
};

TEST_F(ShellAssetsTest, TemplateRowsOfTheResourceTables) {
    LoadTables();
    Template& t = Catalogue();
    EXPECT_EQ(t.getTemplateCount(), 18);
    EXPECT_EQ(app_->GetTemplatePath(17).toStdString(),
              At("/Template/template_landscape/landscape_schedule.kvx"));
    EXPECT_FALSE(t.isPortraitTemplate(17));
    EXPECT_TRUE(t.isPortraitTemplate(12));
    // With 18 templates the last valid index is 17. Index 18 gives an empty path and an empty name
    // instead of failing.
    EXPECT_EQ(app_->GetTemplatePath(18), QString());
    EXPECT_EQ(app_->GetTemplateName(18), QString());
    EXPECT_EQ(app_->GetTemplateName(0), QStringLiteral("Blank"));
    EXPECT_EQ(app_->GetTemplateName(15), QStringLiteral("2-column note"));
    EXPECT_EQ(app_->GetTemplateName(10), QStringLiteral("Baby diary"));
    EXPECT_EQ(t.getTemplatePreviewId(5), 1761);
    EXPECT_EQ(t.getTemplateThumbnailId(13), 3385);
    EXPECT_EQ(t.getTemplateNoteResourceId(17), 1617);

    // Several of these rows take the last index of their table, for example 12 of 13 or 8 of 9, so
    // a lost or extra row shows up in the path and id as well as in the count. The backgrounds are
    // sampled at several indexes because one table of 64 rows spans several folders.
    struct {
        Template::Table table;
        int count;
        int index;
        const char* path;  // below the program folder; a cover's is its bare name
        int id;
    } rows[] = {
        {Template::kPlainTemplates, 13, 12, "/Template/template_plain/landscape_schedule_plain.kvx",
         1686},
        {Template::kBackgrounds, 64, 10,
         "/Template/background/thumbnail/thumbnail_08/background_8.png", 1877},
        {Template::kBackgrounds, 64, 31, "/Template/background/background/09_pattern.png", 3913},
        {Template::kBackgrounds, 64, 47,
         "/Template/background/template_thumbnail/landscape_schedule.png", 1953},
        {Template::kBackgrounds, 64, 48, "/Template/background/template_background/baby_bg.png",
         1931},
        {Template::kPatterns, 9, 8, "/Template/pattern/kavel_edit_popup_thumbnail_pattern09.png",
         3905},
        {Template::kScribletBackgrounds, 8, 7, "/Template/QuickMemo_bg/bg_h_White.jpg", 3879},
        {Template::kCovers, 10, 0, "4_thumbnail_transparency_cover_empty.png", 3914},
        {Template::kCovers, 10, 9, "18_thumbnail_typography_02.png", 640},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(t.getCount(r.table), r.count) << r.path;
        // Covers are the one table here whose path is not put below the program folder, so the
        // expected value is used as it stands.
        const std::string expected = r.table == Template::kCovers ? r.path : At(r.path);
        EXPECT_EQ(t.getPath(r.table, r.index), expected);
        EXPECT_EQ(t.getResourceId(r.table, r.index), r.id) << r.path;
    }
    // The asset tables stay empty until a first run loads them.
    EXPECT_EQ(t.getClipArtCount(), 0);
    // This second load fills the clip art, shape and template image tables, which LoadTables()
    // leaves empty.
    app_->LoadAssetTables();
    EXPECT_EQ(t.getClipArtCount(), 96);
    EXPECT_EQ(t.getShapeCount(), 82);
    EXPECT_EQ(t.getTemplateImageCount(), 38);
    EXPECT_EQ(t.getTemplateImagePath(37), At("/Asset/res/template/template_movie_star_10.png"));
    EXPECT_EQ(t.getTemplateImageResourceId(37), 9649);
    EXPECT_EQ(t.getFramePreviewPath(4), At("/Asset/res/framepreview/frame_preview_06.png"));
    EXPECT_EQ(t.getVideoIconPath(1), At("/Asset/res/video/insert_video_play.png"));
}

TEST_F(ShellAssetsTest, DefaultCoverListIsReloadedAfterTheCovers) {
    options_->SetDefaultCoverName(QStringLiteral("3\\7\\"));
    options_->m_defaultCoverList.clear();
    LoadTables();
    EXPECT_EQ(options_->m_defaultCoverList, (std::vector<unsigned>{3, 7}));
}

TEST(SharedTables, Rows) {
    // The ids run in step with the index: image 9294 + 95 = 9389 and thumbnail 9198 + 95 = 9293.
    // The thumbnails therefore end right before the first image id, and a shifted table would be
    // caught at one of its ends.
    EXPECT_EQ(g_clipArtEntries[0].imagePath, "Asset/res/clipart/clipart_01.png");
    EXPECT_EQ(g_clipArtEntries[0].thumbnailPath, "Asset/res/clipartthumb/clipart_01.png");
    EXPECT_EQ(g_clipArtEntries[0].imageResourceId, 9294);
    EXPECT_EQ(g_clipArtEntries[0].thumbnailResourceId, 9198);
    EXPECT_EQ(g_clipArtEntries[95].imagePath, "Asset/res/clipart/clipart_96.png");
    EXPECT_EQ(g_clipArtEntries[95].imageResourceId, 9389);
    EXPECT_EQ(g_clipArtEntries[95].thumbnailResourceId, 9293);
    // Shape images are named below preload/, while their thumbnails are below Asset/res/. Code
    // that looks for the written file has to swap that first part.
    EXPECT_EQ(g_shapeEntries[0].imagePath, "preload/shape/panel_shape_icon_01_01_normal.html");
    EXPECT_EQ(g_shapeEntries[0].imageResourceId, 9472);
    EXPECT_EQ(g_shapeEntries[81].imagePath, "preload/shape/panel_shape_icon_06_03_normal.html");
    EXPECT_EQ(g_shapeEntries[81].thumbnailPath,
              "Asset/res/shapethumb/panel_shape_icon_06_03_normal.png");
    EXPECT_EQ(g_shapeEntries[81].imageResourceId, 9553);
    EXPECT_EQ(g_shapeEntries[81].thumbnailResourceId, 9471);
    EXPECT_EQ(g_shapeEntries[3].imagePath, "preload/shape/panel_shape_icon_02_01_normal.html");
    // The number in these names starts at 0 and equals the index, whereas clip art names start at
    // 01 for index 0.
    EXPECT_EQ(g_movieStarEntries[10].path, "Asset/res/template/template_movie_star_10.png");
    EXPECT_EQ(g_movieStarEntries[10].resourceId, 9649);
    EXPECT_EQ(g_movieStarEntries[0].path, "Asset/res/template/template_movie_star_0.png");
    EXPECT_EQ(g_frameEntries[4].imagePath, "Asset/res/frame/frame_06.9.png");
    EXPECT_EQ(g_checkMarkEntries[2].thumbnailPath,
              "Asset/res/template/template_checklist_popup_check_delete.png");
    // A row may have a thumbnail and no image. It then holds image id 0 and an empty path, so
    // users of the table must allow for both.
    EXPECT_EQ(g_movieRatingPopupEntries[3].imageResourceId, 0);
    EXPECT_EQ(g_movieRatingPopupEntries[3].imagePath, "");
    EXPECT_EQ(g_movieRatingPopupEntries[3].thumbnailResourceId, 9638);
    EXPECT_EQ(g_anniversaryMessageEntries[0].imagePath,
              "Asset/res/template/template_anniverasy_message_01.png");
    EXPECT_EQ(std::vector<int>(std::begin(g_sketchEffectTypes), std::end(g_sketchEffectTypes)),
              (std::vector<int>{2, 1, 33, 5, 8, 9}));
    // With the escapes resolved the name reads \\.\Pipe\Kavel4.0.
    EXPECT_EQ(g_pipeName, "\\\\.\\Pipe\\Kavel4.0");
}

// The entry tables name the files the first run writes, with the same resources.
TEST_F(ShellAssetsTest, EntryTablesNameTheWrittenFiles) {
    LoadTables();
    app_->LoadAssetTables();
    Template& t = Catalogue();
    // Cuts off the program folder and the slash after it, which gives the relative form used in
    // the entry tables. It relies on the path lying below the program folder.
    auto below = [&](const std::string& path) { return path.substr(program().size() + 1); };
    for (int i = 0; i < 96; ++i) {
        EXPECT_EQ(below(t.getClipArtPath(i)), g_clipArtEntries[size_t(i)].imagePath.view());
        EXPECT_EQ(t.getClipArtResourceId(i), g_clipArtEntries[size_t(i)].imageResourceId);
        EXPECT_EQ(below(t.getClipArtThumbnailPath(i)),
                  g_clipArtEntries[size_t(i)].thumbnailPath.view());
    }
    for (int i = 0; i < 82; ++i) {
        std::string image(g_shapeEntries[size_t(i)].imagePath.view());
        // Turns preload/shape/x.html into Asset/res/shape/x.html, the place where the shape is
        // written on disk.
        image.replace(0, std::string("preload").size(), "Asset/res");
        EXPECT_EQ(below(t.getShapePath(i)), image);
        EXPECT_EQ(t.getShapeResourceId(i), g_shapeEntries[size_t(i)].imageResourceId);
        EXPECT_EQ(below(t.getShapeThumbnailPath(i)),
                  g_shapeEntries[size_t(i)].thumbnailPath.view());
    }
    // The small entry tables do not follow the order of the template images, so their paths are
    // looked up in a set instead of being compared by index.
    std::set<std::string> images;
    for (int i = 0; i < t.getTemplateImageCount(); ++i)
        images.insert(below(t.getTemplateImagePath(i)));
    for (const auto* table :
         {&g_diaryWeatherEntries[0], &g_anniversaryMessageEntries[0], &g_checkMarkEntries[0]})
        EXPECT_TRUE(images.count(std::string(table->imagePath.view()))) << table->imagePath.view();
    for (const MovieStarEntry& star : g_movieStarEntries)
        EXPECT_TRUE(images.count(std::string(star.path.view()))) << star.path.view();
}

// Every row of every table has its resource, pictures at the stated size (as an independent
// tool reads them).
TEST_F(ShellAssetsTest, EveryRowHasItsResourceAtItsSize) {
    // Keyed by resource id, so two rows sharing an id would collapse into one entry and the total
    // of 443 would no longer hold.
    std::map<int, std::pair<int, int>> sizes;
    auto note = [&](const auto& rows) {
        for (const asset_rows::PictureRow& row : rows)
            sizes[row.resourceId] = {row.width, row.height};
    };
    note(asset_rows::kBackgrounds);
    note(asset_rows::kPatterns);
    note(asset_rows::kCovers);
    note(asset_rows::kClipArt);
    note(asset_rows::kClipArtThumbnails);
    note(asset_rows::kFrames);
    note(asset_rows::kFramePreviews);
    note(asset_rows::kShapeThumbnails);
    note(asset_rows::kTemplateImages);
    note(asset_rows::kVideoIcons);
    note(asset_rows::kTemplatePictures);
    ASSERT_EQ(sizes.size(), 443u);
    EXPECT_EQ(sizes[1750], std::make_pair(300, 429));
    EXPECT_EQ(sizes[1757], std::make_pair(429, 300));
    EXPECT_EQ(sizes[3388], std::make_pair(138, 96));
    EXPECT_EQ(sizes[1947], std::make_pair(201, 201));
    EXPECT_EQ(sizes[1937], std::make_pair(1920, 1080));
    EXPECT_EQ(sizes[1940], std::make_pair(1080, 1920));
    EXPECT_EQ(sizes[3905], std::make_pair(268, 268));
    EXPECT_EQ(sizes[621], std::make_pair(86, 133));

    // Each picture is saved under its resource id, which is how a line of the tool's output is
    // matched to its row later on.
    const fs::path folder = fs::path(root()) / "pictures";
    fs::create_directories(folder);
    for (const auto& [id, size] : sizes) {
        const QByteArray bytes = Resource(QStringLiteral("png"), id);
        ASSERT_FALSE(bytes.isEmpty()) << id;
        kavel_test::WriteFile(folder / (std::to_string(id) + ".png"), Bytes(bytes));
    }
    // These eight are stored under the jpg type and are therefore fetched apart from the others.
    // Adding them brings the map from 443 to 451 entries.
    for (const asset_rows::PictureRow& row : asset_rows::kScribletBackgrounds) {
        const QByteArray bytes = Resource(QStringLiteral("jpg"), row.resourceId);
        ASSERT_FALSE(bytes.isEmpty()) << row.resourceId;
        kavel_test::WriteFile(folder / (std::to_string(row.resourceId) + ".jpg"), Bytes(bytes));
        sizes[row.resourceId] = {row.width, row.height};
    }
    QProcess identify;
    // The format prints the file name without its suffix, the picture format, the width and the
    // height. No shell is involved, so the doubled backslash hands the tool a literal \n, which it
    // turns into a line break itself.
    QStringList arguments{QStringLiteral("-format"), QStringLiteral("%t %m %w %h\\n")};
    for (const auto& entry : fs::directory_iterator(folder))
        arguments << QString::fromStdString(entry.path().string());
    // The tool is started by its bare name and so must be found on the PATH. If it cannot be
    // started, the wait below fails and ends the test.
    identify.start(QStringLiteral("identify"), arguments);
    ASSERT_TRUE(identify.waitForFinished(60000));
    ASSERT_EQ(identify.exitCode(), 0) << identify.readAllStandardError().toStdString();
    int seen = 0;
    for (const QString& line : QString::fromUtf8(identify.readAllStandardOutput()).split('\n')) {
        const QStringList f = line.split(' ');
        // The output ends with a line break, so the split leaves an empty last piece that is
        // skipped here.
        if (f.size() != 4) continue;
        const int id = f[0].toInt();
        ++seen;
        // The id range alone does not settle the format: a picture within it is expected to be a
        // JPEG only if its stated width is also 800.
        EXPECT_EQ(f[1], id >= 3760 && id <= 3879 && sizes[id].first == 800 ? "JPEG" : "PNG") << id;
        EXPECT_EQ(std::make_pair(f[2].toInt(), f[3].toInt()), sizes[id]) << id;
    }
    // 443 PNG files plus 8 JPEG files. Without this count, a picture the tool left out would go
    // unnoticed.
    EXPECT_EQ(seen, 451);

    for (const asset_rows::TemplateNoteRow& row : asset_rows::kTemplateNotes)
        EXPECT_FALSE(Resource(QStringLiteral("Data"), row.noteResourceId).isEmpty());
    // The type is spelled Data, DATA and data in these tests, and the plain templates are read
    // under two of the spellings, so the lookup must not depend on case.
    for (const asset_rows::DataRow& row : asset_rows::kPlainTemplates)
        EXPECT_FALSE(Resource(QStringLiteral("DATA"), row.resourceId).isEmpty());
    EXPECT_FALSE(Resource(QStringLiteral("data"), 3919).isEmpty());
    // An unknown id has to come back empty, or the checks for non-empty resources above would
    // prove nothing.
    EXPECT_TRUE(Resource(QStringLiteral("png"), 1).isEmpty());

    // The writers' table of sizes is that of the resources.
    int listed = 0;
    for (int i = 0; i < CAssetWriter::kResourceSizeCount; ++i) {
        const CAssetWriter::ResourceSize& row = CAssetWriter::kResourceSizes[i];
        const QByteArray bytes = Resource(QString::fromLatin1(row.type), row.id);
        EXPECT_EQ(bytes.size(), row.size) << row.type << " " << row.id;
        EXPECT_EQ(CAssetWriter::BuiltSize(row.type, row.id), row.size);
        // Counts a row if its picture is in the map or if it is not a PNG at all. A PNG known to
        // none of the tables adds nothing.
        listed += sizes.count(row.id) != 0 || std::string(row.type) != "PNG" ? 1 : 0;
    }
    // 451 pictures, 32 template notes and 82 shapes make 565. It is a lower bound, because other
    // rows that are not PNG are counted too.
    EXPECT_GE(listed, 451 + 32 + 82);
    EXPECT_EQ(CAssetWriter::BuiltSize("PNG", 1), -1);
    // Resource 9198 exists, but as a PNG. The type is part of the key, so asking for it as DATA
    // gives -1 just like an unknown id.
    EXPECT_EQ(CAssetWriter::BuiltSize("DATA", 9198), -1);
}

TEST_F(ShellAssetsTest, FirstClipArtThumbnailIsAProgramPicture) {
    const QImage image = LoadPngResourceImage(9198);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(80, 80));
    LoadTables();
    app_->LoadAssetTables();
    EXPECT_TRUE(StartUp(true).isEmpty());
    const QImage written(QString::fromStdString(Catalogue().getClipArtThumbnailPath(0)));
    // The two images may be loaded in different pixel formats, so one is converted first and the
    // comparison is about the pixels alone.
    EXPECT_EQ(written.convertToFormat(image.format()), image);
}

// Each template note opens at the page size of its folder, with its template address.
TEST_F(ShellAssetsTest, TemplateNotesOpenWithTheirAddress) {
    struct Note {
        std::string_view path;
        int id;
        bool portrait;
    };
    std::vector<Note> notes;
    for (const auto& row : asset_rows::kTemplateNotes)
        notes.push_back({row.path, row.noteResourceId, row.portrait});
    for (const auto& row : asset_rows::kPlainTemplates)
        notes.push_back({row.path, row.resourceId, row.portrait});
    notes.push_back({asset_rows::kHiddenTemplatePath, asset_rows::kHiddenTemplateId, true});
    // 18 template notes, 13 plain templates and the hidden one.
    ASSERT_EQ(notes.size(), 32u);
    for (const Note& n : notes) {
        SCOPED_TRACE(std::string(n.path));
        // The folder alone does not tell the orientation: landscape_schedule_plain.kvx lies in
        // template_plain, so the file name is searched as well. The row's flag must be true
        // exactly when neither text is found.
        EXPECT_EQ(n.path.find("template_landscape") == std::string_view::npos &&
                      n.path.find("landscape_") == std::string_view::npos,
                  n.portrait);
        const std::string file = root() + "/" + std::to_string(n.id) + ".kvx";
        kavel_test::WriteFile(file, Bytes(Resource(QStringLiteral("Data"), n.id)));
        Orvi::NoteDoc doc;
        // The width given at opening follows the orientation, 1080 for portrait and 1920 for
        // landscape, and the height must come out as the other of the two.
        ASSERT_TRUE(doc.Construct(Str(root() + "/cache").get(), Str(file).get(), nullptr,
                                  n.portrait ? 1080 : 1920, Orvi::NoteDoc::MODE_READ_ONLY, true));
        EXPECT_EQ(doc.GetWidth(), n.portrait ? 1080 : 1920);
        EXPECT_EQ(doc.GetHeight(), n.portrait ? 1920 : 1080);
        // The address keeps the part of the path after /Template/, so a note in
        // template_landscape/ keeps that folder in its address. The document and its first page
        // must both carry it.
        const std::string expected = std::string("/data/data/com.velmora.mobile.kavel/files/") +
                                     std::string(n.path.substr(std::string("/Template/").size()));
        EXPECT_EQ(Utf8(doc.GetTemplateUri()), expected);
        ASSERT_GE(doc.GetPageCount(), 1);
        EXPECT_EQ(Utf8(doc.GetPage(0)->GetTemplateUri()), expected);
        // The hidden template is the one note checked for several pages: it has four, of which one
        // counts as a template page.
        if (n.id == asset_rows::kHiddenTemplateId) {
            EXPECT_EQ(doc.GetPageCount(), 4);
            EXPECT_EQ(doc.GetTemplatePageCount(), 1);
        }
        doc.Close(true);
    }
}

TEST(BuiltInShapes, EachRendersThroughTheShapeEngine) {
    for (const asset_rows::PictureRow& row : asset_rows::kShapes) {
        const QByteArray text = Resource(QStringLiteral("html"), row.resourceId);
        ASSERT_FALSE(text.isEmpty()) << row.resourceId;
        VectorixIF engine;
        engine.makeVectorData(text.constData());
        ASSERT_TRUE(engine.getIsValidEngine()) << text.toStdString();
        // Line shapes are drawn between two points and the others into a box, so the engine has to
        // be asked which kind it parsed before a bitmap is made.
        if (engine.getIsLineObject())
            engine.makeLineBitmap(0, 0, 100, 100);
        else
            engine.makeBitmap(120, 120, 0);
        const VMLBitmap* bitmap = engine.getBitmap();
        ASSERT_NE(bitmap, nullptr) << row.resourceId;
        int drawn = 0;
        // A pixel takes four bytes, and it counts as drawn when the fourth is not zero. Valid
        // markup that produces an entirely transparent bitmap therefore fails.
        for (int i = 0; i < bitmap->width * bitmap->height; ++i)
            drawn += bitmap->pixels[i * 4 + 3] != 0 ? 1 : 0;
        EXPECT_GT(drawn, 0) << text.toStdString();
    }
}

TEST_F(ShellAssetsTest, FirstRunWritesEveryFileAsItsResource) {
    LoadTables();
    // The asset tables are not loaded by hand here. The first run has to fill them itself, or the
    // loops below would find no clip art or shapes and the file count would fall short.
    EXPECT_TRUE(StartUp(true).isEmpty());
    Template& t = Catalogue();
    int files = 0;
    auto check = [&](const std::string& path, const QString& type, int id) {
        ++files;
        EXPECT_EQ(ReadFile(path), Bytes(Resource(type, id))) << path;
    };
    for (int i = 0; i < t.getTemplateCount(); ++i)
        check(t.getTemplatePath(i), "Data", t.getTemplateNoteResourceId(i));
    check(At(std::string(asset_rows::kHiddenTemplatePath)), "Data", 3919);
    check(At("/Help/NoteHelp.html"), "html", 32838);
    // The covers are left out on purpose of the comparison: their rows hold bare names, and the
    // count on disk further down shows that no file is written for them.
    const std::pair<Template::Table, const char*> sets[] = {
        {Template::kPlainTemplates, "Data"}, {Template::kBackgrounds, "png"},
        {Template::kPatterns, "png"},        {Template::kScribletBackgrounds, "jpg"},
        {Template::kClipArt, "png"},         {Template::kClipArtThumbnails, "png"},
        {Template::kFrames, "png"},          {Template::kFramePreviews, "png"},
        {Template::kShapes, "html"},         {Template::kShapeThumbnails, "png"},
        {Template::kTemplateImages, "png"},  {Template::kVideoIcons, "png"}};
    for (const auto& [table, type] : sets)
        for (int i = 0; i < t.getCount(table); ++i)
            check(t.getPath(table, i), type, t.getResourceId(table, i));
    // 114 is 18 notes, the hidden note, the help page, 13 plain templates, 64 backgrounds, 9
    // patterns and 8 Scriblet backgrounds. The 406 are the asset sets, from clip art to video
    // icons.
    EXPECT_EQ(files, 114 + 406);
    // Nothing else: no scratch file left, every folder of the tree made.
    int onDisk = 0;
    for (const auto& entry : fs::recursive_directory_iterator(program()))
        onDisk += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(onDisk, files);
    // Folders are checked separately, since an empty one would not show in the file count.
    for (const std::string& folder : CAssetWriter::Folders())
        EXPECT_TRUE(fs::is_directory(program() + "/" + folder)) << folder;
}

TEST_F(ShellAssetsTest, WriteRuleKeepsSameSizedFilesAndRestoresOnlyEveryStartUpSets) {
    LoadTables();
    ASSERT_TRUE(StartUp(true).isEmpty());
    const std::string note = app_->GetTemplatePath(1).toStdString();
    const std::string background = Catalogue().getBackgroundPath(3);
    const std::string pattern = Catalogue().getPatternPath(0);
    const std::string clipArt = program() + "/Asset/res/clipart/clipart_07.png";
    const std::string shape = program() + "/Asset/res/shape/panel_shape_icon_02_01_normal.html";
    const std::string frame = program() + "/Asset/res/frame/frame_02.9.png";
    const std::string help = program() + "/Help/NoteHelp.html";
    std::string sameSize = ReadFile(note);
    // Flipping bits with a nonzero mask is certain to change the byte while the length stays the
    // same. That the edit survives the next start-up shows that the writer decides by size and
    // does not compare contents.
    sameSize[sameSize.size() / 2] ^= 0x5a;
    kavel_test::WriteFile(note, sameSize);          // the user's change, same size
    kavel_test::WriteFile(pattern, "other bytes");  // another size
    // One file is removed from each of several sets. The background and the help page belong to
    // those restored at each start-up, the other three to those written on a first run only.
    for (const std::string& gone : {background, clipArt, shape, frame, help}) fs::remove(gone);

    // A later start-up: IsFirstRun reads 1.
    EXPECT_TRUE(StartUp(false).isEmpty());
    EXPECT_EQ(ReadFile(note), sameSize);
    EXPECT_EQ(ReadFile(pattern), Bytes(Resource("png", 1773)));
    EXPECT_EQ(ReadFile(background), Bytes(Resource("png", Catalogue().getBackgroundResourceId(3))));
    EXPECT_EQ(ReadFile(help), Bytes(Resource("html", 32838)));
    // A user who deletes an asset file keeps it deleted. Writing these sets on later start-ups
    // would bring them back.
    for (const std::string& gone : {clipArt, shape, frame}) EXPECT_FALSE(fs::exists(gone)) << gone;
}

// The page the Help command shows is the one every start-up writes: ours, from its resource.
TEST_F(ShellAssetsTest, TheHelpCommandShowsTheWrittenHelpPage) {
    LoadTables();
    ASSERT_TRUE(StartUp(false).isEmpty());
    ASSERT_EQ(CApplicationApp::HelpFilePath().toStdString(), program() + "/Help/NoteHelp.html");
    app_->OnHelp();
    // A guarded pointer turns null if the viewer is destroyed, so the check below cannot touch a
    // dead widget.
    QPointer<QWidget> viewer = app_->GetHelpViewer();
    ASSERT_FALSE(viewer.isNull());
    auto* browser = viewer->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->documentTitle(), QStringLiteral("Kavel Help"));
    const QString text = browser->toPlainText();
    for (const char* part : {"The library", "Scriblet", "Keyboard shortcuts", "Ctrl+Shift+N"})
        EXPECT_TRUE(text.contains(QLatin1String(part))) << part;
    // Text saying that something is missing would mean the viewer shows a substitute instead of
    // the written page.
    EXPECT_FALSE(text.contains(QStringLiteral("is missing")));
    viewer->close();
    // Deferred deletes wait for an event loop, which this test does not run, so they are delivered
    // by hand before the fixture is torn down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ShellAssetsTest, ReadOnlyTargetIsOneErrorAndTheRestIsWritten) {
    LoadTables();
    ASSERT_TRUE(StartUp(false).isEmpty());
    const std::string locked = Catalogue().getBackgroundPath(0);
    const std::string missing = Catalogue().getBackgroundPath(1);
    // The wrong size makes the file due for rewriting, and the mode then forbids it. With the
    // right size the writer would skip the file and no error could arise.
    kavel_test::WriteFile(locked, "short");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    fs::remove(missing);
    const QStringList errors = StartUp(false);
    // The removed file is the next row after the locked one, so finding it restored shows that one
    // failure does not end the pass.
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith(QString::fromStdString(locked)));
    EXPECT_EQ(ReadFile(locked), "short");
    EXPECT_TRUE(fs::exists(missing));
}

TEST_F(ShellAssetsTest, LinksInTheTreeAreNeverWrittenThrough) {
    LoadTables();
    ASSERT_TRUE(StartUp(false).isEmpty());
    const fs::path outside = fs::path(root()) / "outside";
    fs::create_directories(outside / "folder");
    kavel_test::WriteFile(outside / "file.png", "theirs");
    // A link at a target, and a folder of the tree replaced by a link leading out of it.
    const std::string pattern = Catalogue().getPatternPath(2);
    fs::remove(pattern);
    // The old file has to go first, because a link cannot be created over an existing path.
    fs::create_symlink(outside / "file.png", pattern);
    const std::string memoFolder = program() + "/Template/QuickMemo_bg";
    fs::remove_all(memoFolder);
    fs::create_directory_symlink(outside / "folder", memoFolder);

    const QStringList errors = StartUp(false);
    // One error for each of the 8 files that would have landed in the linked folder. The link at
    // the pattern adds none, because it is replaced by a regular file.
    EXPECT_EQ(errors.size(), 8) << errors.join('\n').toStdString();  // the Scriblet backgrounds
    EXPECT_EQ(ReadFile(outside / "file.png"), "theirs");
    EXPECT_TRUE(fs::is_empty(outside / "folder"));
    EXPECT_FALSE(fs::is_symlink(pattern));
    EXPECT_EQ(ReadFile(pattern), Bytes(Resource("png", Catalogue().getPatternResourceId(2))));
    // The folder link itself stays in place: the writer refuses to go through it and does not
    // remove it.
    EXPECT_TRUE(fs::is_symlink(memoFolder));
}

TEST_F(ShellAssetsTest, ReadOnlyProgramFolderIsLeftAlone) {
    fs::create_directories(program());
    // The folder is locked before anything is written. Unlike a single locked file, a program
    // folder that cannot be written to is passed over without an error, even on a first run. The
    // mode is opened again at the end so that the scratch folder can be cleaned up.
    ASSERT_EQ(::chmod(program().c_str(), 0555), 0);
    LoadTables();
    EXPECT_TRUE(StartUp(true).isEmpty());
    EXPECT_TRUE(fs::is_empty(program()));
    ::chmod(program().c_str(), 0755);
}

TEST_F(ShellAssetsTest, LongProgramFolder) {
    // A program folder far longer than 256 characters.
    std::string folder = program();
    while (folder.size() < 400) folder += "/" + std::string(60, 'f');
    // The paths are copied, changed and set back as a whole. The tables must be loaded after that,
    // and LoadTables() cannot be used because it expects the fixture's own folder. Each folder
    // name stays at 60 characters, so only the total length is unusual.
    ProgramPaths paths = context_.paths();
    paths.assetFolder = folder;
    context_.setPaths(paths);
    app_->LoadResourceTables();
    EXPECT_EQ(Catalogue().getProgramFolder(), folder);
    EXPECT_TRUE(StartUp(false).isEmpty());
    EXPECT_EQ(ReadFile(app_->GetTemplatePath(17).toStdString()), Bytes(Resource("Data", 1617)));
}

// The real program writes its built-in files beside itself at start-up, all of them on a first
// run, and notes the first run as done.
TEST(ProgramStart, WritesTheBuiltInFilesBesideTheProgram) {
    // A copy of its own: other tests start the program beside the build's and write that folder
    // meanwhile.
    program_starts::ScratchProgram copy;
    const std::string share = copy.share();
    kavel_test::Program program(copy.executable());
    ASSERT_TRUE(program.start());
    // A first run: the files are written before the welcome shows; ending there answers it.
    ASSERT_TRUE(program.waitForOutput(program_starts::kWelcomeShown)) << program.output();
    // The program must be ended from outside, and an exit code of 0 shows that it treats the
    // signal as an orderly shutdown.
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
    for (const char* file :
         {"/Template/hidden/carvell/template_portrait/Blank note.kvx",
          "/Template/template_landscape/landscape_schedule.kvx",
          "/Template/QuickMemo_bg/bg_h_White.jpg", "/Asset/res/clipart/clipart_96.png",
          "/Asset/res/shape/panel_shape_icon_06_03_normal.html", "/Help/NoteHelp.html"})
        EXPECT_TRUE(fs::is_regular_file(share + file)) << file;
    // The settings are read only after the program has exited, when its own writes to the file are
    // finished.
    QSettings settings(QString::fromStdString(program.settingsFile()), QSettings::IniFormat);
    EXPECT_EQ(settings.value("General/IsFirstRun").toString(), "1");

    // A later start: a deleted background returns, a deleted clip art stays away.
    const std::string clipArt = share + "/Asset/res/clipart/clipart_95.png";
    const std::string background = share + "/Template/background/thumbnail/thumbnail_00.png";
    // The error code overload keeps a failed removal from throwing. The checks at the end still
    // depend on the clip art being gone.
    std::error_code ec;
    fs::remove(clipArt, ec);
    fs::remove(background, ec);
    // The same copy is started again, so it finds the settings and files of the first run and must
    // behave as on a later start.
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(program_starts::kStarted)) << program.output();
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
    EXPECT_TRUE(fs::is_regular_file(background));
    EXPECT_FALSE(fs::exists(clipArt));
}

}  // namespace
