// Writes the program's built-in files that are no pictures of the picture tables, and the Qt
// resource list that names them:
//   kavel_asset_generator <pictures folder> <cache folder> <folder> <sizes source> <help page>
// the template notes and the hidden page template ("DATA/<id>", note archives whose pages carry
// the template's background picture from the pictures folder and its template address), the
// Scriblet backgrounds ("JPG/<id>") and the shape definitions ("HTML/<id>", VML text over the
// predefined shapes) with the help page ("HTML/<id>", copied as it stands), and a table of the
// sizes of these files and of the pictures, by type and id, which the start-up writers compare
// files with.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "AssetRows.h"
#include "ShapeRows.h"
#include "orvi/Error.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

// Gives 1, the process's failure status, so that main can report and return in one statement.
int Fail(const QString& message) {
    std::fprintf(stderr, "kavel_asset_generator: %s\n", qPrintable(message));
    return 1;
}

// Holds a library string together with the result of its Construct() call, since a constructor
// cannot return one; ok is to be looked at before s is used.
struct Text {
    explicit Text(const std::string& utf8) { ok = s.Construct(utf8.c_str()); }
    Orvi::String s;
    bool ok = false;
};

// The pictures of "background_portrait" (background_10 to background_12).
constexpr int kPortraitBackgrounds[] = {1864, 1865, 1866};

// Writes the files one by one and notes each in two places: m_list, the text of the resource list,
// and m_sizes, the rows of the size table. Finish() and WriteSizes() put these on disk, so they
// belong after the last writer; a file written later would be missing from both.
class Generator {
public:
    Generator(QString pictures, QString cache, QString folder)
        : m_pictures(std::move(pictures)), m_cache(std::move(cache)), m_folder(std::move(folder)) {}

    // Makes one note archive: constructs the document, appends and saves its pages, attaches a
    // template page if one is given, then saves the archive and lists it. A backgroundId of 0
    // leaves the first page without a picture, and an empty templatePage means that none is
    // attached.
    bool WriteNote(int id, std::string_view relativePath, bool portrait, int backgroundId,
                   int pages, const QString& templatePage) {
        const QString path = Output(QStringLiteral("DATA"), id);
        // The first character of relativePath is dropped below, so the path must not be empty:
        // substr(1) throws on an empty view.
        std::string address;
        // The address notes store: the path below "Template/" behind the mobile prefix.
        localTemplatePathToUri(std::string(relativePath.substr(1)), address);
        const Text cache(m_cache.toStdString());
        const Text uri(address);
        const Text file(path.toStdString());
        const Text appName(kProgramAppName);
        const Text pageTemplate(templatePage.toStdString());
        if (!cache.ok || !uri.ok || !file.ok || !appName.ok) return false;
        Orvi::NoteDoc note;
        // Landscape uses the same two measures exchanged, so the portrait height becomes the
        // width.
        const int w = portrait ? asset_rows::kPortraitWidth : asset_rows::kPortraitHeight;
        const int h = portrait ? asset_rows::kPortraitHeight : asset_rows::kPortraitWidth;
        if (!note.Construct(&cache.s,
                            portrait ? Orvi::ORIENTATION_PORTRAIT : Orvi::ORIENTATION_LANDSCAPE, w,
                            h)) {
            std::fprintf(stderr, "kavel_asset_generator: note %d not made (error %lu)\n", id,
                         static_cast<unsigned long>(Orvi::Error::GetError()));
            return false;
        }
        // From here on ok carries the first failure along: later steps are skipped, but control
        // still reaches the message and Close().
        bool ok = note.SetAppName(&appName.s) && note.SetTemplateUri(&uri.s);
        for (int i = 0; ok && i < pages; ++i) {
            Orvi::PageDoc* page = note.AppendPage();
            ok = page != nullptr && page->SetTemplateUri(&uri.s);
            // Pages past the first take the portrait backgrounds in turn.
            const int pageBackgroundId =
                i == 0 ? backgroundId
                       : kPortraitBackgrounds[(i - 1) % std::size(kPortraitBackgrounds)];
            // For the hidden template, with four pages and a backgroundId of 0, page 0 gets no
            // picture and pages 1 to 3 get 1864, 1865 and 1866; a fifth page would start again at
            // 1864.
            const Text pageBackground(BackgroundPath(pageBackgroundId).toStdString());
            if (ok && (backgroundId != 0 || i > 0))
                ok = pageBackground.ok && page->SetBackgroundImage(&pageBackground.s);
            // The page is saved after its address and background are set, and before the note as a
            // whole is.
            if (ok) ok = page->Save();
        }
        // The archive named by templatePage has to be on disk already, which is why main writes
        // the template notes first.
        if (ok && !templatePage.isEmpty()) {
            const Text name("carvell");
            ok = name.ok && note.AttachTemplatePage(&name.s, &pageTemplate.s, 0);
        }
        if (ok) ok = note.Save(&file.s);
        if (!ok)
            std::fprintf(stderr, "kavel_asset_generator: note %d not written (error %lu)\n", id,
                         static_cast<unsigned long>(Orvi::Error::GetError()));
        // Reached after success and failure alike, once the document has been constructed.
        note.Close(true);
        // Listed last because List() reads the file's size from disk; a note that failed gets no
        // entry.
        return ok && List(QStringLiteral("DATA"), id, path);
    }

    // Variants 0 to 6 give a pale gradient with ruled lines in a stronger tone of the same hue; a
    // variant of 7 or more stays plain white.
    bool WriteScribletBackground(const asset_rows::PictureRow& row) {
        QImage image(row.width, row.height, QImage::Format_RGB32);
        // QImage is null when the size is not valid or the memory cannot be had.
        if (image.isNull()) return false;
        image.fill(Qt::white);
        if (row.variant < 7) {
            // The painter ends with this block, so it has let go of the image before the image is
            // saved.
            QPainter p(&image);
            QLinearGradient g(0, 0, 0, row.height);
            // Each variant turns the hue by 51 degrees: variant 1 gives 51 and variant 6 gives
            // 306, so the seven hues are spread around the circle without a repeat.
            const QColor top = QColor::fromHsv((row.variant * 51) % 360, 40, 250);
            g.setColorAt(0, top);
            g.setColorAt(1, top.lighter(106));
            p.fillRect(image.rect(), g);
            p.setPen(QPen(QColor::fromHsv((row.variant * 51) % 360, 70, 215), 1));
            // The lines start at 60 and keep 24 pixels from both sides; an image 200 high gets
            // them at 60, 100, 140 and 180.
            for (int y = 60; y < row.height; y += 40) p.drawLine(24, y, row.width - 24, y);
        }
        const QString path = Output(QStringLiteral("JPG"), row.resourceId);
        // The format is named because the output path has no extension from which QImage could
        // tell it. The size is read only after the save has succeeded.
        return image.save(path, "JPG", 90) && List(QStringLiteral("JPG"), row.resourceId, path);
    }

    bool WriteShape(const asset_rows::PictureRow& row) {
        const QString path = Output(QStringLiteral("HTML"), row.resourceId);
        QSaveFile out(path);
        const QByteArray text = ShapeText(shape_rows::ShapeAt(row.variant)).toUtf8();
        // QSaveFile puts the file in its place only at commit(), so List() has to come after it to
        // find the finished file and its size.
        return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit() &&
               List(QStringLiteral("HTML"), row.resourceId, path);
    }

    // A file of the sources taken as it stands.
    bool CopyFile(const QString& type, int id, const QString& source) {
        // An empty source counts as a failure, as does one that cannot be opened, so a blank help
        // page never gets into the resources.
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly)) return false;
        const QByteArray bytes = in.readAll();
        const QString path = Output(type, id);
        QSaveFile out(path);
        return !bytes.isEmpty() && out.open(QIODevice::WriteOnly) &&
               out.write(bytes) == bytes.size() && out.commit() && List(type, id, path);
    }

    // Adds the closing tags to m_list, so it is to be called once, after the last file has been
    // listed.
    bool Finish() {
        m_list += QStringLiteral("</qresource>\n</RCC>\n");
        QSaveFile out(m_folder + QStringLiteral("/kavel_assets.qrc"));
        return out.open(QIODevice::WriteOnly) && out.write(m_list.toUtf8()) >= 0 && out.commit();
    }

private:
    // Makes the type's folder when it is needed. The result of mkpath() is not looked at here; a
    // folder that could not be made shows when the file in it is opened. The name is the bare id,
    // such as "DATA/12" below the output folder.
    QString Output(const QString& type, int id) const {
        QDir().mkpath(m_folder + QLatin1Char('/') + type);
        return QStringLiteral("%1/%2/%3").arg(m_folder, type, QString::number(id));
    }
    // Picture 1864 is "PNG/1864.png" below the pictures folder; these files are read, not written,
    // here.
    QString BackgroundPath(int id) const {
        return QStringLiteral("%1/PNG/%2.png").arg(m_pictures, QString::number(id));
    }
    // Must follow the finished write, as the size is taken from the disk. Gives true in every case
    // so that it can end a chain of conditions.
    bool List(const QString& type, int id, const QString& path) {
        // The alias together with the list's prefix makes the name the program opens, such as
        // ":/kavel/HTML/12", whatever folder the file was written to.
        m_list += QStringLiteral("  <file alias=\"%1/%2\">%3</file>\n")
                      .arg(type, QString::number(id), path);
        m_sizes.push_back({type, id, QFileInfo(path).size()});
        return true;
    }

public:
    // The table of sizes, the pictures' included, sorted by type and id.
    bool WriteSizes(const QString& source) {
        // The pictures get rows in the size table only; they are not added to the resource list
        // written here.
        const QDir pictures(m_pictures + QStringLiteral("/PNG"));
        for (const QFileInfo& file :
             pictures.entryInfoList({QStringLiteral("*.png")}, QDir::Files)) {
            bool ok = false;
            // The id is the file's name without ".png"; a picture whose name is not a whole number
            // is passed over.
            const int id = file.completeBaseName().toInt(&ok);
            if (ok) m_sizes.push_back({QStringLiteral("PNG"), id, file.size()});
        }
        // Types are compared as text, which gives DATA, HTML, JPG, PNG; ids are compared as
        // numbers, so 9 comes before 10. The fixed order also keeps the table independent of the
        // order of writing.
        std::sort(m_sizes.begin(), m_sizes.end(), [](const Size& a, const Size& b) {
            return a.type != b.type ? a.type < b.type : a.id < b.id;
        });
        QString text = QStringLiteral(
            "// Written by kavel_asset_generator: the sizes of the built-in files' resources.\n"
            "#include \"AssetFiles.h\"\n\nconst CAssetWriter::ResourceSize "
            "CAssetWriter::kResourceSizes[] = {\n");
        // One row for each file, such as {"PNG", 1864, 5120}, for a picture of 5120 bytes.
        for (const Size& size : m_sizes)
            text += QStringLiteral("    {\"%1\", %2, %3},\n")
                        .arg(size.type)
                        .arg(size.id)
                        .arg(size.bytes);
        // The count is written beside the array because code that sees only the array's
        // declaration cannot work out its length.
        text += QStringLiteral("};\nconst int CAssetWriter::kResourceSizeCount = %1;\n")
                    .arg(m_sizes.size());
        QSaveFile out(source);
        return out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) >= 0 && out.commit();
    }

private:
    struct Size {
        QString type;
        int id;
        qint64 bytes;
    };
    std::vector<Size> m_sizes;

    // Scales a point to the 100 by 100 box of the shape's style and rounds it to whole units:
    // (0.5, 0.333) becomes "50,33".
    static QString Point(const std::pair<double, double>& point) {
        return QStringLiteral("%1,%2")
            .arg(qRound(point.first * 100))
            .arg(qRound(point.second * 100));
    }

    // Gives a small HTML page with one VML element. The row must hold the points its kind reads:
    // two for a line, four for a curve and at least one for a polygon. The other closed forms and
    // the arc take their shape from the box alone.
    static QString ShapeText(const shape_rows::Shape& shape) {
        const QString style = QStringLiteral("style=\"width:100;height:100\"");
        QString body;
        // There is no default branch: a kind without a case of its own would give a page with an
        // empty body.
        switch (shape.kind) {
            case shape_rows::Kind::kLine:
                body = QStringLiteral("<v:line from=\"%1\" to=\"%2\" %3></v:line>")
                           .arg(Point(shape.points[0]), Point(shape.points[1]), style);
                break;
            case shape_rows::Kind::kRect:
                body = QStringLiteral("<v:rect %1></v:rect>").arg(style);
                break;
            case shape_rows::Kind::kRoundRect:
                body = QStringLiteral("<v:roundrect arcsize=\"20%\" %1></v:roundrect>").arg(style);
                break;
            case shape_rows::Kind::kOval:
                body = QStringLiteral("<v:oval %1></v:oval>").arg(style);
                break;
            case shape_rows::Kind::kArc:
                body = QStringLiteral("<v:arc startangle=\"0\" endangle=\"90\" %1></v:arc>")
                           .arg(style);
                break;
            case shape_rows::Kind::kCurve:
                body = QStringLiteral(
                           "<v:curve from=\"%1\" control1=\"%2\" control2=\"%3\" to=\"%4\" "
                           "%5></v:curve>")
                           .arg(Point(shape.points[0]), Point(shape.points[1]),
                                Point(shape.points[2]), Point(shape.points[3]), style);
                break;
            case shape_rows::Kind::kPolygon:
            case shape_rows::Kind::kPolyline: {
                QStringList points;
                for (const auto& point : shape.points) points << Point(point);
                // The first point is repeated to close the outline, so a triangle of three points
                // is written with four. A polyline stays open and is marked as not filled.
                if (shape.kind == shape_rows::Kind::kPolygon) points << Point(shape.points[0]);
                body = QStringLiteral("<v:polyline points=\"%1\" filled=\"%2\" %3></v:polyline>")
                           .arg(points.join(QLatin1Char(',')),
                                shape.kind == shape_rows::Kind::kPolygon ? QStringLiteral("t")
                                                                         : QStringLiteral("f"),
                                style);
                break;
            }
        }
        return QStringLiteral("<html><body>%1</body></html>\n").arg(body);
    }

    QString m_pictures;
    QString m_cache;
    QString m_folder;
    // Starts with the head of the resource list; List() appends the entries and Finish() the
    // closing tags, so the text is complete XML only after Finish().
    QString m_list =
        QStringLiteral("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/kavel\">\n");
};

}  // namespace

int main(int argc, char** argv) {
    // The program's own name counts as the first argument, so five real ones make 6.
    if (argc != 6)
        return Fail("usage: kavel_asset_generator <pictures> <cache> <folder> <sizes> <help page>");
    // Has to be set before the application object, whose constructor picks the platform; with it
    // the generator runs on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString pictures = QString::fromLocal8Bit(argv[1]);
    const QString cache = QString::fromLocal8Bit(argv[2]);
    const QString folder = QString::fromLocal8Bit(argv[3]);
    QDir root(folder);
    // The output folder is emptied with everything below it, so files of an earlier run do not
    // linger. It must not be a folder that holds anything else, such as the pictures or the cache.
    if (root.exists() && !root.removeRecursively()) return Fail("cannot empty " + folder);
    if (!QDir().mkpath(folder) || !QDir().mkpath(cache)) return Fail("cannot make " + folder);

    // The document library keeps its working copies of a note below the SDK cache folder.
    const QString sdkCache = cache + QStringLiteral("/OrviSDK30");
    if (!QDir().mkpath(sdkCache)) return Fail("cannot make " + sdkCache);
    // Set before the first note is made, since the notes' working copies go below this folder.
    Orvi::System::SetSDKCacheDirectoryPath(sdkCache.toUtf8().constData());
    Orvi::System::SetScreenSize(asset_rows::kPortraitWidth, asset_rows::kPortraitHeight);

    // The calls below stop at the first failure with a message and status 1, before the resource
    // list and the size table are written.
    Generator g(pictures, cache, folder);
    // One page for each note, and the empty last argument means that no template page is attached.
    for (const asset_rows::TemplateNoteRow& row : asset_rows::kTemplateNotes)
        if (!g.WriteNote(row.noteResourceId, row.path, row.portrait, row.backgroundId, 1, {}))
            return Fail(QStringLiteral("cannot write template note %1").arg(row.noteResourceId));
    for (const asset_rows::DataRow& row : asset_rows::kPlainTemplates)
        if (!g.WriteNote(row.resourceId, row.path, row.portrait, row.backgroundId, 1, {}))
            return Fail(QStringLiteral("cannot write plain template %1").arg(row.resourceId));
    // The hidden page template: four pages and, as its template page, the blank template's.
    const QString blank =
        QStringLiteral("%1/DATA/%2")
            .arg(folder, QString::number(asset_rows::kTemplateNotes[0].noteResourceId));
    // The first template note serves as the attached page, so this call depends on the loop over
    // kTemplateNotes having written it.
    if (!g.WriteNote(asset_rows::kHiddenTemplateId, asset_rows::kHiddenTemplatePath, true, 0,
                     asset_rows::kHiddenTemplatePages, blank))
        return Fail("cannot write the hidden template");
    for (const asset_rows::PictureRow& row : asset_rows::kScribletBackgrounds)
        if (!g.WriteScribletBackground(row))
            return Fail(QStringLiteral("cannot write Scriblet background %1").arg(row.resourceId));
    for (const asset_rows::PictureRow& row : asset_rows::kShapes)
        if (!g.WriteShape(row))
            return Fail(QStringLiteral("cannot write shape %1").arg(row.resourceId));
    if (!g.CopyFile(QStringLiteral("HTML"), asset_rows::kHelpPageId,
                    QString::fromLocal8Bit(argv[5])))
        return Fail("cannot copy the help page");
    if (!g.Finish()) return Fail("cannot write the resource list");
    // Comes after the last List() call, so the table covers the files written above as well as the
    // pictures.
    if (!g.WriteSizes(QString::fromLocal8Bit(argv[4]))) return Fail("cannot write the sizes");
    return 0;
}
