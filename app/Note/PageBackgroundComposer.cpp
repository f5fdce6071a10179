#include "Note/PageBackgroundComposer.h"

#include <QBrush>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPen>
#include <QSaveFile>
#include <cstdint>

namespace PageBackground {

namespace {

constexpr const char* kNoPatternPicture =
    "Template/pattern/kavel_edit_popup_thumbnail_pattern01.png";
constexpr const char* kTextureFolder = "background/background";
constexpr const char* kPlainTexture = "background/thumbnail/thumbnail_08/background_8.png";
constexpr const char* kPlainThumbnail = "Template/background/thumbnail/thumbnail_00.png";

// The pattern table: lines and spacing in density units, by pattern number 2 to 9.
struct PatternRow {
    int number;
    PatternKind kind;
    int units;
};
constexpr PatternRow kPatterns[] = {
    {2, PatternKind::Horizontal, 23}, {3, PatternKind::Horizontal, 33},
    {4, PatternKind::Horizontal, 43}, {5, PatternKind::Horizontal, 53},
    {6, PatternKind::Grid, 10},       {7, PatternKind::Grid, 20},
    {8, PatternKind::Grid, 30},       {9, PatternKind::Diagonal, 40},
};

// The picture, or a null image when it cannot be read, is empty or too large to hold.
QImage ReadPicture(const QString& path) {
    if (path.isEmpty()) return {};
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return {};
    if (qint64(size.width()) * size.height() > kMaxPixels) return {};
    QImage image;
    if (!reader.read(&image) || image.isNull()) return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QString WritePng(const QImage& image, const QString& folder, const char* name) {
    if (image.isNull() || folder.isEmpty() || !QDir().mkpath(folder)) return {};
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    if (!image.save(&file, "PNG") || !file.commit()) return {};
    return path;
}

// The picture at the page's size, or null.
QImage PageSizedPicture(const QString& picturePath, bool tile, QSize canvas) {
    const QImage picture = ReadPicture(picturePath);
    if (picture.isNull()) return {};
    if (!tile && !picturePath.contains(QLatin1String(kPlainThumbnail))) return picture;
    if (canvas.isEmpty() || qint64(canvas.width()) * canvas.height() > kMaxPixels) return {};
    QImage sized(canvas, QImage::Format_ARGB32_Premultiplied);
    sized.fill(QColor(0, 0, 0));
    QPainter painter(&sized);
    painter.fillRect(QRect(QPoint(0, 0), canvas), QBrush(picture));
    return sized;
}

}  // namespace

int PatternNumberOf(const QString& patternPath) {
    static const QString suffix = QStringLiteral(".png");
    if (!patternPath.endsWith(suffix, Qt::CaseInsensitive)) return 0;
    const qsizetype at = patternPath.size() - suffix.size() - 1;
    if (at < 0) return 0;
    const QChar digit = patternPath.at(at);
    return digit >= u'0' && digit <= u'9' ? digit.unicode() - u'0' : 0;
}

Pattern PatternOf(int number, int density) {
    for (const PatternRow& row : kPatterns) {
        if (row.number != number) continue;
        const qint64 spacing = qint64(row.units) * density;
        if (spacing < 1 || spacing > INT32_MAX) return {};
        return {row.kind, static_cast<int>(spacing)};
    }
    return {};
}

bool IsNoPattern(const QString& patternPath) {
    return patternPath.isEmpty() || patternPath.contains(QLatin1String(kNoPatternPicture));
}

bool IsRepeatingTexture(const QString& picturePath) {
    return picturePath.contains(QLatin1String(kTextureFolder)) &&
           picturePath.contains(QLatin1String("png")) &&
           !picturePath.contains(QLatin1String(kPlainTexture));
}

unsigned ModeFor(bool tile, bool withPattern) {
    return tile && !withPattern ? kModeTile : kModePlaced;
}

void DrawPatternLines(QPainter& painter, QSize page, const Pattern& pattern) {
    const int s = pattern.spacing;
    if (pattern.kind == PatternKind::None || s < 1 || page.isEmpty()) return;
    const qint64 w = page.width();
    const qint64 h = page.height();
    painter.save();
    painter.setPen(QPen(QColor::fromRgba(kLineColor), kLineWidth));
    if (pattern.kind == PatternKind::Horizontal || pattern.kind == PatternKind::Grid) {
        for (qint64 y = 0; y < h; y += s) painter.drawLine(QLineF(0, y, w, y));
    }
    if (pattern.kind == PatternKind::Grid) {
        for (qint64 x = 0; x < w; x += s) painter.drawLine(QLineF(x, 0, x, h));
    }
    if (pattern.kind == PatternKind::Diagonal) {
        // The lines x + y = k s and (w - x) + y = k s, until they leave the page at its bottom
        // corner on the other side.
        for (qint64 k = 0; k * s <= w + h; ++k) {
            const qint64 c = k * s;
            painter.drawLine(QLineF(c, 0, c - h, h));
            painter.drawLine(QLineF(w - c, 0, w - c + h, h));
        }
    }
    painter.restore();
}

QString MakePageSized(const QString& picturePath, bool tile, QSize canvas, const QString& folder) {
    return WritePng(PageSizedPicture(picturePath, tile, canvas), folder, kPageSizedName);
}

QString Compose(const QString& picturePath, const QString& patternPath, bool tile, QSize canvas,
                QSize page, int density, const QString& folder) {
    QImage picture = PageSizedPicture(picturePath, tile, canvas);
    if (picture.isNull()) return {};
    WritePng(picture, folder, kPageSizedName);
    const Pattern pattern = PatternOf(PatternNumberOf(patternPath), density);
    if (!page.isEmpty() && qint64(page.width()) * page.height() <= kMaxPixels) {
        QImage layer(page, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter lines(&layer);
            DrawPatternLines(lines, page, pattern);
        }
        QPainter painter(&picture);
        painter.drawImage(0, 0, layer);
    }
    return WritePng(picture, folder, kComposedName);
}

}  // namespace PageBackground
