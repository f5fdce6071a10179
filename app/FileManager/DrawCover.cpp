/*
 * Paints the tiles for folders and notes, layer by layer, onto a transparent image of fixed size.
 * getFolderImage and getCoverImage look up a cover type, the former from the folder's newest note,
 * and pass control to the painter for that type; the painters share the layer rectangles and the
 * small drawing helpers above them. The program's own pictures come from a cache behind a mutex,
 * while covers and page thumbnails are read from disk with limits on their size. Note tiles take
 * their badges from two lazy readers, one for the library row and one for the note file, so that a
 * tile reads each source once at most. The hooks given to SetCoverSources supply the preset cover
 * ids and the first page of an open note, so they have to be set before the tiles that need them
 * are drawn.
 */
#include "FileManager/DrawCover.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <map>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "DbManager/DbManager.h"
#include "FileDbOperationQt.h"
#include "FileRecord/FileRecord.h"
#include "FolderFileListQt.h"
#include "LibraryCoreQt.h"
#include "Template/Template.h"
#include "orvi/Log.h"

namespace DrawCover {
namespace {

constexpr const char* kLogPrefix = "[APP] ";

// Program pictures.
constexpr int kShadow = 870;
constexpr int kOldCoverFrame = 661;
constexpr int kFolderFront = 619;
constexpr int kFolderIcon = 620;
constexpr int kSmallLock = 676;
constexpr int kLockBadge = 1494;
constexpr int kCloudBadge = 625;
constexpr int kVoiceBadge = 626;
constexpr int kStarBadge = 623;
constexpr int kBlankPage = 3751;
// Indexed by the number of pages shown less one: one memo takes 3890, three take 3892. Single page
// tiles and the empty Scriblet folder use the first entry.
constexpr int kPageFrames[] = {3890, 3891, 3892};
constexpr int kTransparentOverlay = 3915;
constexpr int kLabelBox = 3916;
constexpr int kGloss = 3917;
constexpr int kDarkCover = 3918;

// Cover types.
constexpr int kTypeOldUserCover = 1;
constexpr int kTypeUserCover = 2;
constexpr int kTypeTransparent = 4;
constexpr int kTypeDark = 7;
constexpr int kTypeFirstPreset = 10;
// Types 10 to 18 stand for cover slots 1 to 9, see presetResourceId. A type with no painter of its
// own also ends up there.
constexpr int kTypeLastPreset = 18;

// Strings.
constexpr int kOneNote = 2044;
constexpr int kNotes = 2046;
constexpr int kScribletName = 59587;

// Outside pictures larger than this on a side are decoded scaled down: the tiles draw them at
// most 86 x 133.
constexpr int kDecodeSide = 1024;

// Layer rectangles.
const QRectF kShadowRect(30, 20, 86, 133);
// Wider than it is high, so covers of the old type are drawn as they are; the portrait kCoverRect
// is the one whose pictures go through Upright.
const QRectF kOldCoverRect(33, 65, 80, 64);
const QRectF kCoverRect(32, 23, 80, 121);
const QRectF kOverlayRect(32, 23, 80, 122);
const QRectF kSmallLockRect(40, 31, 11, 12);
// The marks under a note tile stand in a row at y 149, each 16 wide and 20 after the last: cloud
// at 34, lock at 54, voice at 74, star at 94. Moving one means checking its neighbours, as the gap
// is only 4.
const QRectF kLockBadgeRect(54, 149, 16, 16);
const QRectF kCloudRect(34, 149, 16, 16);
const QRectF kVoiceRect(74, 149, 16, 16);
const QRectF kStarRect(94, 149, 16, 16);
const QRectF kFolderIconRect(33, 149, 16, 16);
const QRectF kNameRect(39, 44, 71, 16);
// One pixel right of and below kNameRect, which gives the name its drop shadow; the two have to
// move together.
const QRectF kNameShadowRect(40, 45, 71, 16);
const QRectF kFolderNameRect(39, 106, 65, 20);
// The right edge of the folder icon, 33 + 16 = 49, so the count starts directly beside it.
const QPointF kCountOrigin(49, 149);

QImage NewTile() {
    // A new QImage has undefined pixels, so without the fill the parts that no layer covers would
    // show noise.
    QImage tile(kTileWidth, kTileHeight, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    return tile;
}

void Prepare(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

// The picture is stretched to fill the rectangle, without keeping its proportions. A null picture
// just leaves its layer out, so an unreadable cover still yields a tile with everything else on
// it.
void Draw(QPainter& p, const QImage& picture, const QRectF& rect) {
    if (!picture.isNull()) p.drawImage(rect, picture);
}

void DrawPicture(QPainter& p, int id, const QRectF& rect) {
    Draw(p, programPicture(id), rect);
}

// A portrait rectangle takes a landscape picture turned a quarter anticlockwise.
QImage Upright(const QImage& picture) {
    // Only a picture wider than high is turned: 1200 x 800 becomes 800 x 1200, a square one stays
    // as it is. Without the turn a landscape cover would be squeezed into the narrow cover area.
    if (picture.width() > picture.height()) return picture.transformed(QTransform().rotate(270));
    return picture;
}

QFont TileFont(int pixelSize) {
    QFont font;
    const QString family = UiLogFont.family();
    // Falls back to the application's font when the UI font has no family name. The size is set in
    // pixels, not points, because the rectangles are in tile pixels and the text must not grow
    // with the screen's resolution.
    font.setFamily(family.isEmpty() ? QApplication::font().family() : family);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

// Text clipped to its rectangle, wrapping at words, left and centred vertically unless told.
void DrawText(QPainter& p, const QString& text, const QRectF& rect, QColor colour,
              int flags = Qt::AlignLeft | Qt::AlignVCenter, int pixelSize = 13) {
    if (text.isEmpty()) return;
    // The clip, font and pen set here would otherwise carry over to the layers painted next; a
    // clip left behind would cut off nearly all of them.
    p.save();
    p.setClipRect(rect);
    p.setFont(TileFont(pixelSize));
    p.setPen(colour);
    p.drawText(rect, flags | Qt::TextWordWrap, text);
    p.restore();
}

// A number as a filled outline, its top left at the origin.
void DrawOutlineNumber(QPainter& p, int number, int pixelSize) {
    const QFont font = TileFont(pixelSize);
    QPainterPath path;
    // addText places the text by its baseline, so the font's ascent is added to bring the top of
    // the digits, not their foot, to kCountOrigin.
    path.addText(kCountOrigin + QPointF(0, QFontMetricsF(font).ascent()), font,
                 QString::number(number));
    p.fillPath(path, QColor(0xFF4C4B48));
}

QString Formatted(int id, int count) {
    // Puts the count in by text replacement, so the string from the resources is never used as a
    // printf format. A string without %d comes back unchanged.
    return KavelString(id).replace(QStringLiteral("%d"), QString::number(count));
}

// The folder name, the note count and the sub-folder count shared by every folder tile.
void DrawFolderTexts(QPainter& p, const QString& folderPath, const QString& folderName,
                     bool inTrash, double countWidth) {
    const QColor text(0xFF333333);
    DrawText(p, folderName, kFolderNameRect, text);
    const int notes =
        inTrash ? getTrashNoteCountInTree(folderPath) : getNoteCountInTree(folderPath, false);
    // A negative count leaves the line out, whereas zero is written out like any plural. One has a
    // string of its own, with no number put in. The sub-folder count below follows the same rule
    // for negative values.
    if (notes >= 0)
        DrawText(p, notes == 1 ? KavelString(kOneNote) : Formatted(kNotes, notes),
                 QRectF(39, 126, countWidth, 20), text);
    const int folders =
        inTrash ? getTrashSubFolderCount(folderPath) : getSubFolderCount(folderPath);
    if (folders >= 0) DrawOutlineNumber(p, folders, 12);
}

// Tells two failures apart: an empty path sets noRow, while a path whose file can't be read gives
// a null image with noRow false. Callers paint the blank page for the first and nothing for the
// second. noRow may be null when the caller doesn't need to know.
QImage PageThumbnail(const QString& notePath, bool* noRow) {
    const QString path = NoteRows::makePageThumbnail(notePath, 0, false);
    if (noRow) *noRow = path.isEmpty();
    return path.isEmpty() ? QImage() : readOutsidePicture(path);
}

// The synced and voice marks of a note tile come from the note's library row: read once for
// the tile (or taken from the row the tile was chosen by), when first asked.
class RowMarks {
public:
    explicit RowMarks(const QString& notePath) : m_path(notePath) {}
    // Counts as read even when row is null: the caller has already looked and found nothing, so
    // both marks stay false and the library isn't asked a second time.
    RowMarks(const QString& notePath, const FileRecord* row) : m_path(notePath), m_read(true) {
        if (row != nullptr) Take(*row);
    }
    bool synced() {
        // Logged on every call, although the row behind the answer is read only once.
        ORVI_LOG(0, kLogPrefix, "isSyncedFile()");
        Read();
        return m_synced;
    }
    bool voice() {
        Read();
        return m_voice;
    }

private:
    void Read() {
        if (m_read) return;
        // Set before the query, so a lookup that fails is not repeated for the next mark; the
        // marks then keep their false defaults.
        m_read = true;
        FileRecord row;
        if (FileInfo::getFileRowColumns(m_path, kColumns, row)) Take(row);
    }
    void Take(const FileRecord& row) {
        m_synced = isSyncedRow(row);
        m_voice = row.HasVoiceRecord != 0;
    }
    // The columns fetched for Take. A row handed in from outside needs them too, which is why
    // getCoverImage lists the same three beside the cover type; a mark added to Take needs its
    // column in both lists.
    static constexpr int kColumns[] = {DbColumn::AccountType, DbColumn::EvernoteId,
                                       DbColumn::HasVoiceRecord};
    QString m_path;
    bool m_read = false;
    bool m_synced = false;
    bool m_voice = false;
};

// The lock and favourite marks of a note tile come from the note file: both are read in one
// open, when first asked. Each question still writes its own log line.
class FileMarks {
public:
    explicit FileMarks(const QString& notePath) : m_path(notePath) {}
    bool locked() {
        ORVI_LOG(0, kLogPrefix, "isLocked()");
        Read();
        return m_locked;
    }
    bool favorite() {
        ORVI_LOG(0, kLogPrefix, "isFavorited()");
        Read();
        return m_favorite;
    }

private:
    void Read() {
        if (m_read) return;
        // Set before the file is opened, so each object opens the note at most once, whichever of
        // the two questions comes first.
        m_read = true;
        FileInfo::getLockAndFavorite(m_path, m_locked, m_favorite);
    }
    QString m_path;
    bool m_read = false;
    bool m_locked = false;
    bool m_favorite = false;
};

// The locks, cloud, microphone and star of a note tile.
void DrawBadges(QPainter& p, const QString& notePath, RowMarks& marks) {
    FileMarks file(notePath);
    // A lock takes the place of the cloud and voice marks, so for a locked note the row is not
    // asked for at all. The star doesn't depend on the lock and is drawn in both cases.
    if (file.locked()) {
        DrawPicture(p, kSmallLock, kSmallLockRect);
        DrawPicture(p, kLockBadge, kLockBadgeRect);
    } else {
        if (marks.synced()) DrawPicture(p, kCloudBadge, kCloudRect);
        if (marks.voice()) DrawPicture(p, kVoiceBadge, kVoiceRect);
    }
    if (file.favorite()) DrawPicture(p, kStarBadge, kStarRect);
}

void DrawShadowedName(QPainter& p, const QString& name) {
    // The dark copy goes first so that the white one lies over it.
    DrawText(p, name, kNameShadowRect, QColor(0xFF404040));
    DrawText(p, name, kNameRect, QColor(0xFFFFFFFF));
}

}  // namespace

// Decodes each picture on first use and keeps it for the life of the process. The lock is held
// during decoding too, so two threads asking for the same id don't decode it twice. Whatever the
// load gave is kept, a null image included, so a failed load isn't tried again. Returning by value
// is cheap because QImage shares its pixels until one copy is changed.
QImage programPicture(int id) {
    static QMutex mutex;
    static std::map<int, QImage> decoded;
    QMutexLocker lock(&mutex);
    auto it = decoded.find(id);
    if (it == decoded.end())
        it = decoded.emplace(id, LoadPngResourceImage(static_cast<unsigned>(id))).first;
    return it->second;
}

// Gives a null image for anything that can't be used: an empty path, something that is not a file,
// an unknown or too large size, or a failed decode. Draw accepts that null image, so callers need
// no check of their own.
QImage readOutsidePicture(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return QImage();
    QImageReader reader(path);
    // Taken from the reader before the pixels are decoded, so an oversized picture is turned away
    // before memory is spent on it. A format that can't tell its size in advance is refused as
    // well.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0 ||
        size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return QImage();
    // A 4000 x 3000 picture that passes the limit is decoded as 1024 x 768. For a very thin one
    // the short side would round down to 0, as with 2000 x 1, and expandedTo lifts it back to 1 so
    // the scaled size stays valid.
    if (size.width() > kDecodeSide || size.height() > kDecodeSide)
        reader.setScaledSize(
            size.scaled(kDecodeSide, kDecodeSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage picture;
    if (!reader.read(&picture) || picture.width() <= 0 || picture.height() <= 0) return QImage();
    return picture;
}

// Takes the part after the last slash and cuts it at the first .kvx: a/b/Trip.kvx gives Trip.
// Without a slash lastIndexOf returns -1, so the name starts at 0 and the whole text is used. The
// match is case-sensitive, so Trip.KVX keeps its ending.
QString noteNameOf(const QString& notePath) {
    QString name = notePath.mid(notePath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype cut = name.indexOf(QStringLiteral(".kvx"), 0, Qt::CaseSensitive);
    if (cut >= 0) name.truncate(cut);
    return name;
}

// One set of hooks for the whole process, empty until SetCoverSources replaces it. Nothing here
// locks it, so the hooks belong in place before tiles are drawn on other threads.
CoverSources& Sources() {
    static CoverSources sources;
    return sources;
}

void SetCoverSources(CoverSources sources) {
    Sources() = std::move(sources);
}

int coverResourceId(int coverIndex) {
    // An index outside the slots falls back to slot 1, whereas coverFileName answers the same
    // index with an empty string. Without a hook the id is 0.
    if (coverIndex < 0 || coverIndex >= ControlCore::Template::kCoverSlots) coverIndex = 1;
    return Sources().coverResourceId ? Sources().coverResourceId(coverIndex) : 0;
}

QString coverFileName(int coverIndex) {
    if (coverIndex < 0 || coverIndex >= ControlCore::Template::kCoverSlots) return QString();
    return Sources().coverFileName ? Sources().coverFileName(coverIndex) : QString();
}

// Type 10 gives slot 10 - 9 = 1 and type 18 gives slot 9. The dark cover has a fixed picture
// outside the slots, and any other type gets slot 1, so an unknown type still shows a cover.
int presetResourceId(int coverType) {
    if (coverType == kTypeDark) return kDarkCover;
    if (coverType >= kTypeFirstPreset && coverType <= kTypeLastPreset)
        return coverResourceId(coverType - (kTypeFirstPreset - 1));
    return coverResourceId(1);
}

// Chosen by the picture's id, not by the cover type, so a preset that gets a new picture id needs
// its colour entered here again; ids not listed have a white title.
QColor getCoverTitleColor(int resourceId) {
    switch (resourceId) {
        case 621:
            return QColor(0xFFE8BA4A);
        case 630:
            return QColor(0xFF645500);
        case 632:
            return QColor(0xFF41857B);
        case 638:
            return QColor(0xFF707C00);
        default:
            return QColor(0xFFFFFFFF);
    }
}

bool isSyncedFile(const QString& path) {
    ORVI_LOG(0, kLogPrefix, "isSyncedFile()");
    // Asks the library anew on each call. Note cover tiles use RowMarks instead, which answers
    // from a single read.
    return FileInfo::isNimbraSynced(path);
}

bool isLocked(const QString& path) {
    ORVI_LOG(0, kLogPrefix, "isLocked()");
    return FileInfo::isLocked(path);
}

bool isFavorited(const QString& path) {
    ORVI_LOG(0, kLogPrefix, "isFavorited()");
    return FileInfo::isFavorite(path);
}

bool isVoiceRecorded(const QString& path) {
    return FileInfo::hasVoiceRecord(path);
}

// ---- Folder tiles -------------------------------------------------------------------------------

QImage getFolderImage(const QString& folderPath, const QString& folderName, bool inTrash) {
    ORVI_LOG(0, kLogPrefix, "getFolderImage()");
    QString latest;
    // A folder without a note, or one whose newest note can't be found, gets the slot 1 cover with
    // an empty note path, which makes the painter leave out the lock and the note name.
    if (!getNewestNote(folderPath, latest, inTrash) || latest.isEmpty())
        return getDefaultFolderImage(folderPath, folderName, QString(), coverResourceId(1),
                                     inTrash);
    QString coverPath;
    // The folder wears the cover of its newest note. The call returns the type and fills
    // coverPath, which only the two user cover types go on to use.
    const int type = FileInfo::getCoverImage(coverPath, latest);
    switch (type) {
        case kTypeOldUserCover:
            return getFolderImageUserEditCoverBeforeVersion(folderPath, folderName, latest,
                                                            coverPath, inTrash);
        case kTypeUserCover:
            return getFolderImageUserEditCover(folderPath, folderName, latest, coverPath, inTrash);
        case kTypeTransparent:
            return getFolderImageTransparentCover(folderPath, folderName, latest, inTrash);
        default:
            return getDefaultFolderImage(folderPath, folderName, latest, presetResourceId(type),
                                         inTrash);
    }
}

// The picture goes under the frame, and the frame under the folder front. The note name is painted
// after the front here, while the newer user cover has its name below it.
QImage getFolderImageUserEditCoverBeforeVersion(const QString& folderPath,
                                                const QString& folderName,
                                                const QString& latestNotePath,
                                                const QString& coverPath, bool inTrash) {
    QImage tile = NewTile();
    QPainter p(&tile);
    Prepare(p);
    DrawPicture(p, kShadow, kShadowRect);
    Draw(p, readOutsidePicture(coverPath), kOldCoverRect);
    if (isLocked(latestNotePath)) DrawPicture(p, kSmallLock, kSmallLockRect);
    DrawPicture(p, kOldCoverFrame, kShadowRect);
    DrawPicture(p, kFolderFront, kShadowRect);
    DrawPicture(p, kFolderIcon, kFolderIconRect);
    DrawText(p, noteNameOf(latestNotePath), kNameRect, QColor(0xFF111111));
    DrawFolderTexts(p, folderPath, folderName, inTrash, 70);
    return tile;
}

// The name and the lock belong to the note's cover, so they are painted before the folder front,
// which lies over them. The folder's own icon and texts come last to stay readable on the front.
QImage getFolderImageUserEditCover(const QString& folderPath, const QString& folderName,
                                   const QString& latestNotePath, const QString& coverPath,
                                   bool inTrash) {
    ORVI_LOG(0, kLogPrefix, "getFolderImageUserEditCover()");
    QImage tile = NewTile();
    QPainter p(&tile);
    Prepare(p);
    DrawPicture(p, kShadow, kShadowRect);
    Draw(p, Upright(readOutsidePicture(coverPath)), kCoverRect);
    DrawPicture(p, kGloss, kOverlayRect);
    DrawShadowedName(p, noteNameOf(latestNotePath));
    if (isLocked(latestNotePath)) DrawPicture(p, kSmallLock, kSmallLockRect);
    DrawPicture(p, kFolderFront, kShadowRect);
    DrawPicture(p, kFolderIcon, kFolderIconRect);
    DrawFolderTexts(p, folderPath, folderName, inTrash, 70);
    return tile;
}

QImage getFolderImageTransparentCover(const QString& folderPath, const QString& folderName,
                                      const QString& latestNotePath, bool inTrash) {
    ORVI_LOG(0, kLogPrefix, "getFolderImageTransparentCover()");
    QImage tile = NewTile();
    QPainter p(&tile);
    Prepare(p);
    DrawPicture(p, kShadow, kShadowRect);
    // For a locked note the page thumbnail is neither made nor shown; a blank page with the lock
    // stands in for it. This tile carries no note name.
    if (isLocked(latestNotePath)) {
        DrawPicture(p, kBlankPage, kCoverRect);
        DrawPicture(p, kSmallLock, kSmallLockRect);
    } else {
        bool noRow = false;
        const QImage page = PageThumbnail(latestNotePath, &noRow);
        if (noRow)
            DrawPicture(p, kBlankPage, kCoverRect);
        else
            Draw(p, Upright(page), kCoverRect);
    }
    DrawPicture(p, kTransparentOverlay, kOverlayRect);
    DrawPicture(p, kFolderFront, kShadowRect);
    DrawPicture(p, kFolderIcon, kFolderIconRect);
    DrawFolderTexts(p, folderPath, folderName, inTrash, 70);
    return tile;
}

// resourceId selects the cover picture and, through getCoverTitleColor, the colour of the note
// name. An empty latestNotePath stands for a folder with no note to show.
QImage getDefaultFolderImage(const QString& folderPath, const QString& folderName,
                             const QString& latestNotePath, int resourceId, bool inTrash) {
    ORVI_LOG(0, kLogPrefix, "getDefaultFolderImage()");
    QImage tile = NewTile();
    QPainter p(&tile);
    Prepare(p);
    DrawPicture(p, kShadow, kShadowRect);
    DrawPicture(p, resourceId, kShadowRect);
    if (!latestNotePath.isEmpty() && isLocked(latestNotePath))
        DrawPicture(p, kSmallLock, kSmallLockRect);
    DrawPicture(p, kFolderFront, kShadowRect);
    DrawPicture(p, kFolderIcon, kFolderIconRect);
    if (!latestNotePath.isEmpty())
        DrawText(p, noteNameOf(latestNotePath), kNameRect, getCoverTitleColor(resourceId));
    DrawFolderTexts(p, folderPath, folderName, inTrash, 71);
    return tile;
}

// ---- The Scriblet folder ------------------------------------------------------------------------

QImage getScribletFolderImage(const QString& folderPath, const QString&) {
    ORVI_LOG(0, kLogPrefix, "getScribletFolderImage()");
    FolderFileListQt list;
    list.construct(folderPath);
    // The sort settings are asked of the main frame, so the pages on the tile follow the order the
    // user has chosen for the list.
    const int sortKind = static_cast<int>(SendMessageToMainFrame(UM_GET_SORT_TYPE, 0, 0));
    const intptr_t sortOrder = SendMessageToMainFrame(UM_GET_SORT_ORDER, 0, 0);
    // These are plain pointers that are not freed here; list stays in scope until the last of them
    // has been used.
    std::vector<const FileRecord*> memos;
    // A failed listing is treated like an empty folder: one blank page and a count of 0.
    if (!list.listScribletMemos(memos, sortKind, sortOrder != 0)) memos.clear();
    const int count = static_cast<int>(memos.size());

    QImage tile = NewTile();
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF blank(34, 24, 80, 120);
    if (count == 0) {
        DrawPicture(p, kPageFrames[0], kShadowRect);
        DrawPicture(p, kBlankPage, blank);
    } else {
        const int n = std::min(count, 3);
        DrawPicture(p, kPageFrames[n - 1], kShadowRect);
        // Runs backwards so that the first memo in sort order is painted last and ends up on top
        // of the stack.
        for (int i = n; i >= 1; --i) {
            const QString memo = LibraryCoreQt::fromUtf8(memos[static_cast<size_t>(i - 1)]->path);
            if (i == 1 && isLocked(memo)) {
                DrawPicture(p, kBlankPage, blank);
                DrawPicture(p, kSmallLock, kSmallLockRect);
            } else {
                // Each page further back moves 2 pixels left and up. With three memos the third
                // lies at (30, 22), the second at (32, 24) and the first at (34, 26); a single
                // memo lands at (34, 24), exactly where the blank page goes.
                Draw(p, PageThumbnail(memo, nullptr), QRectF(36 - 2 * i, 25 + n - 2 * i, 80, 120));
            }
        }
    }
    p.fillRect(QRectF(34, 115, 80, 23), QColor(0x80, 0x5B, 0x5B, 0x5B));
    DrawText(p, KavelString(kScribletName), QRectF(30, 118, 85, 21), QColor(0xFFFFFFFF),
             Qt::AlignHCenter | Qt::AlignTop);
    DrawPicture(p, kFolderIcon, kFolderIconRect);
    // Counts all memos, not just the pages drawn: five memos show three pages and the number 5.
    DrawOutlineNumber(p, count, 13);
    return tile;
}

// ---- Note tiles ---------------------------------------------------------------------------------

namespace {

QImage DefaultCover(const QString& notePath, int resourceId, const QString& noteName,
                    RowMarks& marks) {
    // Logged under the public function's name, so the line is the same whether the tile was
    // reached through getCoverImage or directly. The two user cover painters below do likewise.
    ORVI_LOG(0, kLogPrefix, "getDefaultCoverImage()");
    QImage tile = NewTile();
    QPainter p(&tile);
    Prepare(p);
    DrawPicture(p, kShadow, kShadowRect);
    DrawPicture(p, resourceId, kShadowRect);
    DrawText(p, noteName, kNameRect, getCoverTitleColor(resourceId));
    DrawBadges(p, notePath, marks);
    return tile;
}

QImage OldUserCover(const QString& notePath, const QString& coverPath, const QString& noteName,
                    RowMarks& marks) {
    ORVI_LOG(0, kLogPrefix, "getUserEditCoverImageBeforeVersion()");
    QImage tile = NewTile();
    QPainter p(&tile);
    Prepare(p);
    DrawPicture(p, kShadow, kShadowRect);
    // Painted before the frame so that the frame overlaps the edges of the picture.
    Draw(p, readOutsidePicture(coverPath), kOldCoverRect);
    DrawPicture(p, kOldCoverFrame, kShadowRect);
    DrawText(p, noteName, kNameRect, QColor(0xFF111111));
    DrawBadges(p, notePath, marks);
    return tile;
}

QImage UserCover(const QString& notePath, const QString& coverPath, const QString& noteName,
                 RowMarks& marks) {
    ORVI_LOG(0, kLogPrefix, "getUserEditCoverImage()");
    QImage tile = NewTile();
    QPainter p(&tile);
    Prepare(p);
    DrawPicture(p, kShadow, kShadowRect);
    Draw(p, Upright(readOutsidePicture(coverPath)), kCoverRect);
    // The overlay goes on the cover but under the name, which would otherwise be tinted by it. The
    // badges come last, below the cover area.
    DrawPicture(p, kGloss, kOverlayRect);
    DrawShadowedName(p, noteName);
    DrawBadges(p, notePath, marks);
    return tile;
}

QImage TransparentCover(const QString& notePath, const QString& noteName, RowMarks& marks) {
    QImage tile = NewTile();
    QPainter p(&tile);
    Prepare(p);
    DrawPicture(p, kShadow, kShadowRect);
    // Read here and not through DrawBadges, because the lock decides which page is painted while
    // the star is drawn only at the end. Using one object for both keeps it to a single opening of
    // the note file.
    FileMarks file(notePath);
    if (file.locked()) {
        DrawPicture(p, kBlankPage, kCoverRect);
        DrawPicture(p, kSmallLock, kSmallLockRect);
        DrawPicture(p, kLockBadge, kLockBadgeRect);
    } else {
        bool noRow = false;
        const QImage page = PageThumbnail(notePath, &noRow);
        if (noRow)
            DrawPicture(p, kBlankPage, kCoverRect);
        else
            Draw(p, Upright(page), kCoverRect);
        if (marks.synced()) DrawPicture(p, kCloudBadge, kCloudRect);
        if (marks.voice()) DrawPicture(p, kVoiceBadge, kVoiceRect);
    }
    // Has to follow the page and come before the label, so that it covers the page but not the
    // note name.
    DrawPicture(p, kTransparentOverlay, kOverlayRect);
    const QRectF label(38, 117, 72, 19);
    DrawPicture(p, kLabelBox, label);
    p.setPen(QPen(QColor(0xFFBDD6F9), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(label);
    DrawText(p, noteName, label, QColor(0xFF111111));
    if (file.favorite()) DrawPicture(p, kStarBadge, kStarRect);
    return tile;
}

}  // namespace

QImage getCoverImage(const QString& notePath, const QString& noteName) {
    ORVI_LOG(0, kLogPrefix, "getCoverImage()");
    // One read of the row gives the cover type and the badges' marks.
    static constexpr int kColumns[] = {DbColumn::CoverType, DbColumn::AccountType,
                                       DbColumn::EvernoteId, DbColumn::HasVoiceRecord};
    FileRecord row;
    // Null when the note has no row. Both the cover lookup and RowMarks are given that null, so
    // the missing row is not searched for again and the tile has no cloud or voice mark.
    const FileRecord* found = FileInfo::getFileRowColumns(notePath, kColumns, row) ? &row : nullptr;
    QString coverPath;
    const int type = FileInfo::getCoverImageOfRow(coverPath, notePath, found);
    RowMarks marks(notePath, found);
    switch (type) {
        case kTypeOldUserCover:
            return OldUserCover(notePath, coverPath, noteName, marks);
        case kTypeUserCover:
            return UserCover(notePath, coverPath, noteName, marks);
        case kTypeTransparent:
            return TransparentCover(notePath, noteName, marks);
        default:
            return DefaultCover(notePath, presetResourceId(type), noteName, marks);
    }
}

QImage getDefaultCoverImage(const QString& notePath, int resourceId, const QString& noteName) {
    // No row is at hand here, so RowMarks reads it on first use, which a locked note never
    // reaches. The three functions below work the same way.
    RowMarks marks(notePath);
    return DefaultCover(notePath, resourceId, noteName, marks);
}

QImage getUserEditCoverImageBeforeVersion(const QString& notePath, const QString& coverPath,
                                          const QString& noteName) {
    RowMarks marks(notePath);
    return OldUserCover(notePath, coverPath, noteName, marks);
}

QImage getUserEditCoverImage(const QString& notePath, const QString& coverPath,
                             const QString& noteName) {
    RowMarks marks(notePath);
    return UserCover(notePath, coverPath, noteName, marks);
}

QImage getTransparentCoverImage(const QString& notePath, const QString& noteName) {
    RowMarks marks(notePath);
    return TransparentCover(notePath, noteName, marks);
}

QImage getNoteThumbnailImageWith(const QString& notePath, const QImage* openPagePicture) {
    QImage tile = NewTile();
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF page(33, 24, 80, 119);
    DrawPicture(p, kPageFrames[0], kShadowRect);
    // Painted under the page picture, so a missing or unreadable thumbnail still leaves a blank
    // sheet inside the frame.
    DrawPicture(p, kBlankPage, page);
    // A null pointer means no picture was supplied, and the stored thumbnail is made or fetched. A
    // pointer to a null image counts as supplied: no thumbnail is sought and the blank sheet
    // stays.
    if (openPagePicture)
        Draw(p, *openPagePicture, page);
    else
        Draw(p, PageThumbnail(notePath, nullptr), page);
    if (isLocked(notePath)) {
        DrawPicture(p, kSmallLock, kSmallLockRect);
        // The lock excludes the cloud, as on the cover tiles, but this tile has no voice or star
        // marks.
        DrawPicture(p, kLockBadge, kLockBadgeRect);
    } else if (isSyncedFile(notePath)) {
        DrawPicture(p, kCloudBadge, kCloudRect);
    }
    return tile;
}

QImage getNoteThumbnailImage(const QString& notePath, const QString&) {
    QImage first;
    // The open note's own first page is preferred over the thumbnail. If the hook is not set or
    // returns false, the tile falls back to the thumbnail.
    if (Sources().openNoteFirstPage && Sources().openNoteFirstPage(notePath, &first))
        return getNoteThumbnailImageWith(notePath, &first);
    return getNoteThumbnailImageWith(notePath, nullptr);
}

}  // namespace DrawCover
