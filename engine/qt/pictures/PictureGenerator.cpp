// Draws the pictures of one resource set into a folder and writes the Qt resource list (.qrc)
// that names them:
//   orvi_picture_generator <set> <folder>
// The build turns the list into the resource source of the library or program carrying the set.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>
#include <cstdio>

#include "Pictures.h"

namespace KavelPictures {
namespace {

// Filled by the tables' registration objects before main runs, in no particular order.
std::vector<std::span<const Picture>>& Tables() {
    static std::vector<std::span<const Picture>> tables;
    return tables;
}

}  // namespace

PictureTable::PictureTable(std::span<const Picture> pictures) {
    Tables().push_back(pictures);
}

const std::vector<std::span<const Picture>>& PictureTable::All() {
    return Tables();
}

}  // namespace KavelPictures

namespace {

using KavelPictures::Picture;

int Fail(const QString& message) {
    std::fprintf(stderr, "orvi_picture_generator: %s\n", qPrintable(message));
    return 1;
}

QImage Draw(const Picture& picture) {
    QImage image(picture.width, picture.height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    picture.draw(painter, QRectF(0, 0, picture.width, picture.height));
    painter.end();
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Fail("usage: orvi_picture_generator <set> <folder>");
    // Pictures may hold text, which needs the application's fonts; no screen is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString set = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);

    // Pictures dropped from the tables leave no stale file behind.
    QDir root(folder);
    if (root.exists() && !root.removeRecursively()) return Fail("cannot empty " + folder);
    if (!QDir().mkpath(folder)) return Fail("cannot make " + folder);

    QString list;
    QTextStream qrc(&list);
    qrc << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/" << set << "\">\n";
    QSet<QString> seen;
    for (const auto& table : KavelPictures::PictureTable::All()) {
        for (const Picture& picture : table) {
            if (set != QLatin1String(picture.set)) continue;
            const QString name = QStringLiteral("%1/%2.png")
                                     .arg(QLatin1String(picture.type), QLatin1String(picture.key));
            if (seen.contains(name)) return Fail("two pictures are " + name);
            seen.insert(name);
            const QImage image = Draw(picture);
            if (image.isNull()) return Fail("cannot draw " + name);
            if (!QDir(folder).mkpath(QLatin1String(picture.type)))
                return Fail("cannot make the folder of " + name);
            const QString path = folder + '/' + name;
            if (!image.save(path, "PNG")) return Fail("cannot write " + path);
            qrc << "  <file alias=\"" << name << "\">" << path << "</file>\n";
        }
    }
    qrc << "</qresource>\n</RCC>\n";
    qrc.flush();

    QSaveFile out(folder + '/' + set + "_pictures.qrc");
    if (!out.open(QIODevice::WriteOnly) || out.write(list.toUtf8()) < 0 || !out.commit())
        return Fail("cannot write the resource list");
    return 0;
}
