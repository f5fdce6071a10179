#include "Common/NoteExport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryFile>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "AppPaths/AppPaths.h"
#include "FileDbOperationQt.h"
#include "NoteReader/NoteReader.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "SdkText/SdkText.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"

namespace {

constexpr int kJpegQuality = 100;
constexpr float kRenderScale = 0.5f;
constexpr int kMaxThumbnailPages = 500;

QString FileNameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

// What a written file may be read by: its owner writes it, everyone reads it (as a file the user
// saves by hand).
constexpr QFileDevice::Permissions kWrittenPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
    QFileDevice::ReadOther;

// A private file in the folder with a ".jpg" ending, for the bitmap writer that picks its format
// by the extension; empty when none can be made. It is made anew (never through an entry that
// was there).
QString PrivatePicture(const QString& folder) {
    QTemporaryFile file(folder + QStringLiteral("/.kavel-export-XXXXXX.jpg"));
    file.setAutoRemove(false);
    if (!file.open()) return QString();
    file.setPermissions(kWrittenPermissions);
    return file.fileName();
}

// The private file takes the target's name: whatever had it (a file, a link, dangling or not) is
// replaced as an entry, and nothing is written where a link points.
bool RenameOver(const QString& from, const QString& to) {
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (std::rename(a.constData(), b.constData()) == 0) return true;
    QFile::remove(from);
    return false;
}

bool SaveBitmapInto(const Orvi::Bitmap* bitmap, const QString& folder, const QString& target) {
    const QString scratch = PrivatePicture(folder);
    if (scratch.isEmpty()) return false;
    const SdkText path(scratch.toStdString());
    if (!path.ok || !Orvi::BitmapFactory::SaveBitmap(bitmap, path.get(), kJpegQuality)) {
        QFile::remove(scratch);
        return false;
    }
    return RenameOver(scratch, target);
}

// Writes what fill gives into a private file made beside the target, then renames it over the
// target. A write cut short (a full disk) leaves nothing behind.
bool WriteBeside(const QString& target, const std::function<bool(QFile&)>& fill) {
    QTemporaryFile file(QFileInfo(target).path() + QStringLiteral("/.kavel-export-XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open()) return false;
    const QString scratch = file.fileName();
    bool written = fill(file) && file.flush() && ::fsync(file.handle()) == 0 &&
                   file.setPermissions(kWrittenPermissions);
    written = written && file.error() == QFileDevice::NoError;
    file.close();
    if (!written) {
        QFile::remove(scratch);
        return false;
    }
    return RenameOver(scratch, target);
}

// The picture encoded whole first, then written beside the target and renamed over it.
bool SaveJpeg(const QImage& picture, const QString& target) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "JPEG", kJpegQuality))
            return false;
    }
    return WriteBeside(target, [&](QFile& file) { return file.write(bytes) == bytes.size(); });
}

}  // namespace

namespace NoteExport {

QString TargetInFolder(const QString& folder, const QString& name) {
    if (folder.isEmpty() || name.isEmpty() || name == QLatin1String(".") ||
        name == QLatin1String("..") || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return QString();
    if (QFile::encodeName(name).size() > NAME_MAX) return QString();
    QString dir = folder;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    const QString target = dir + QLatin1Char('/') + name;
    if (QFile::encodeName(target).size() >= PATH_MAX) return QString();
    return target;
}

PagesOutcome ExportRenderedPages(const QString& note, const QString& folder,
                                 const QString& password, const ConfirmReplace& confirm) {
    PagesOutcome outcome;
    const QString name = FileNameOf(note);
    const std::string word = password.toStdString();
    const bool used = useReadOnlyNote(
        note.toStdString(), password.isEmpty() ? nullptr : &word, [&](Orvi::NoteDoc& doc) {
            outcome.opened = true;
            outcome.pages = doc.GetPageCount();
            PageCaptureHelper capture;
            for (int i = 0; i < outcome.pages; ++i) {
                const QString target = TargetInFolder(
                    folder, QStringLiteral("%1_%2.jpg").arg(name, QString::number(i + 1)));
                if (target.isEmpty()) {
                    outcome.badName = QStringLiteral("%1_%2.jpg").arg(name, QString::number(i + 1));
                    return false;
                }
                if (EntryExists(target) && confirm && !confirm(target)) continue;
                Orvi::PageDoc* page = doc.GetPage(i);
                Orvi::Bitmap* bitmap = nullptr;
                if (page != nullptr) {
                    {
                        PenSdkLock lock;
                        capture.setPageDoc(page);
                    }
                    bitmap = capture.capturePage(kRenderScale);
                }
                if (bitmap != nullptr && SaveBitmapInto(bitmap, folder, target))
                    ++outcome.written;
                else
                    outcome.failed.push_back(i + 1);
                capture.destroyBitmap(bitmap);
            }
            return true;
        });
    (void)used;
    return outcome;
}

namespace {

// The size most of the pictures have (the larger of two as common): the size of the export.
QSize CommonSize(const QStringList& pictures) {
    std::map<std::pair<int, int>, int> counts;
    for (const QString& path : pictures) {
        if (path.isEmpty()) continue;
        const QSize size = QImageReader(path).size();
        if (size.isValid() && !size.isEmpty()) ++counts[{size.width(), size.height()}];
    }
    QSize best;
    int most = 0;
    for (const auto& [size, count] : counts) {
        const QSize candidate(size.first, size.second);
        const qint64 area = qint64(candidate.width()) * candidate.height();
        const qint64 bestArea = qint64(best.width()) * best.height();
        if (count > most || (count == most && area > bestArea)) {
            best = candidate;
            most = count;
        }
    }
    return best;
}

}  // namespace

QSize ExportSizeOf(const QSize& own, const QSize& common) {
    if (!common.isValid() || common.isEmpty() || own.isEmpty() || own == common) return own;
    // A page turned the other way takes the size turned too.
    const bool commonTall = common.height() >= common.width();
    const bool ownTall = own.height() >= own.width();
    const QSize target = commonTall == ownTall ? common : common.transposed();
    const double ownShape = double(own.width()) / own.height();
    const double targetShape = double(target.width()) / target.height();
    if (std::abs(ownShape - targetShape) <= 0.02 * targetShape) return target;
    // A page of another shape keeps it, drawn at the scale of the others.
    const double scale = double(target.width()) / own.width();
    return QSize(std::max(1, static_cast<int>(std::lround(own.width() * scale))),
                 std::max(1, static_cast<int>(std::lround(own.height() * scale))));
}

PagesOutcome ExportThumbnailPages(const QString& note, const QString& folder, int pageCount,
                                  const ConfirmReplace& confirm) {
    PagesOutcome outcome;
    if (pageCount < 1 || pageCount > kMaxThumbnailPages) return outcome;
    outcome.opened = true;
    outcome.pages = pageCount;
    QString base = FileNameOf(note);
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) base.truncate(dot);
    // The names first, each existing picture confirmed in page order; then the thumbnails of the
    // pages to write, those missing drawn from one read of the note.
    std::vector<int32_t> pages;
    QStringList targets;
    for (int h = 0; h < pageCount; ++h) {
        const QString pictureName = QStringLiteral("%1_%2.jpg").arg(base, QString::number(h + 1));
        const QString target = TargetInFolder(folder, pictureName);
        if (target.isEmpty()) {
            outcome.badName = pictureName;
            return outcome;
        }
        if (EntryExists(target) && confirm && !confirm(target)) continue;
        pages.push_back(h);
        targets.push_back(target);
    }
    const QStringList thumbnails = NoteRows::makePageThumbnails(note, pages, false);
    // The pictures kept of the pages come from more than one drawing (the page shown in an
    // editor is drawn at the editor's scale): each is written at the size of the others.
    const QSize common = CommonSize(thumbnails);
    for (size_t i = 0; i < pages.size(); ++i) {
        const int h = pages[i];
        const QString& target = targets[static_cast<qsizetype>(i)];
        const QString thumbnail = thumbnails.value(static_cast<qsizetype>(i));
        QImage source;
        if (!thumbnail.isEmpty()) source.load(thumbnail);
        bool saved = false;
        if (!source.isNull()) {
            const QSize size = ExportSizeOf(source.size(), common);
            if (size != source.size())
                source = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            QImage opaque(source.size(), QImage::Format_RGB32);
            opaque.fill(Qt::black);
            {
                QPainter painter(&opaque);
                painter.drawImage(0, 0, source.convertToFormat(QImage::Format_ARGB32));
            }
            saved = SaveJpeg(opaque, target);
        }
        if (saved)
            ++outcome.written;
        else
            outcome.failed.push_back(h + 1);
    }
    return outcome;
}

bool EntryExists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 || errno != ENOENT;
}

bool CopyNoteFile(const QString& source, const QString& destination) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    return WriteBeside(destination, [&](QFile& out) {
        constexpr qint64 kChunk = 1 << 16;
        QByteArray buffer;
        while (!in.atEnd()) {
            buffer = in.read(kChunk);
            if (buffer.isEmpty() && in.error() != QFileDevice::NoError) return false;
            if (out.write(buffer) != buffer.size()) return false;
        }
        return in.error() == QFileDevice::NoError;
    });
}

QStringList CollectNotes(const QString& folder, int limit) {
    QStringList notes;
    QStringList pending{folder};
    int seen = 0;
    while (!pending.isEmpty() && seen < limit) {
        const QString dir = pending.takeFirst();
        const QFileInfoList entries = QDir(dir).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        QStringList below;
        for (const QFileInfo& entry : entries) {
            if (++seen > limit) break;
            if (entry.isSymLink()) continue;
            if (entry.isDir())
                below << entry.filePath();
            else if (entry.isFile() &&
                     entry.suffix().compare(QLatin1String("kvx"), Qt::CaseInsensitive) == 0)
                notes << entry.filePath();
        }
        pending = below + pending;
    }
    return notes;
}

}  // namespace NoteExport
