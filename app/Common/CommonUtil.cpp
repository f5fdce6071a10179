/*
 * Gathers the helpers the rest of the program shares: messages to the main frame, file and note
 * checks, picture loading and drawing, note covers, and two process-wide stores. Message helpers
 * read one mutex-guarded frame pointer and hand their arguments to SendKavelMessage or
 * PostKavelMessage; sent records are passed by address, posted ones by value. Picture loaders
 * register the embedded resources before the first lookup and return images that own their pixels,
 * with a null image meaning failure. The path table is filled once by InitPathGlobals and then
 * handed out as copies, so that call has to come before PathGlobals. The watcher ignore lists are
 * two independent instances of one class, each behind its own lock.
 */
#include "Common/CommonUtil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>
#include <QTransform>
#include <QWidget>
#include <memory>
#include <mutex>

#include "AppPaths/AppPaths.h"
#include "Common/KavelMessage.h"
#include "FileDbOperationQt.h"
#include "LibraryCoreQt.h"
#include "orvi/Bitmap.h"
#include "orvi/CGdiPlusBitmapResource.h"
#include "orvi/Log.h"
#include "orvi/SdkUtils.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

// The main frame: set and cleared on the UI thread, read by workers that relay.
QMutex g_mainFrameMutex;
// A QPointer resets itself when its object is destroyed, so a frame that was never cleared here
// still reads as null afterwards.
QPointer<QObject> g_mainFrame;

// Folds an answer into 0 or 1: 7 gives 1, while 0 and negative answers such as -1 give 0.
int ReduceToFlag(intptr_t value) {
    return value >= 1 ? 1 : 0;
}

}  // namespace

// The program's pictures live in this static library: registered once, before the first use.
void LoadKavelPictures() {
    // A static local is initialised exactly once, even when several threads arrive together.
    // Q_INIT_RESOURCE is needed because a linker may drop the resource object of a static library
    // that nothing refers to, and then the lookups would find no pictures. The macro has to be
    // used outside any namespace, so keep this function at global scope.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(kavel_pictures);
        return true;
    }();
    (void)loaded;
}

// The returned pointer is never null, but the picture inside may be unloaded: neither a failed
// Construct nor a failed Load is reported here. Callers have to check the picture itself.
std::unique_ptr<Orvi::CGdiPlusBitmapResource> KavelPicture(unsigned id) {
    LoadKavelPictures();
    auto picture = std::make_unique<Orvi::CGdiPlusBitmapResource>();
    if (picture->Construct()) picture->Load(id, u"PNG", nullptr);
    return picture;
}

void SetMainFrameWindow(QObject* frame) {
    QMutexLocker lock(&g_mainFrameMutex);
    g_mainFrame = frame;
}

QObject* GetMainFrameWindow() {
    QMutexLocker lock(&g_mainFrameMutex);
    return g_mainFrame.data();
}

intptr_t SendMessageToMainFrame(int message, intptr_t wParam, intptr_t lParam) {
    return SendKavelMessage(GetMainFrameWindow(), message, wParam, lParam, {}, -1);
}

bool PostMessageToMainFrame(int message, intptr_t wParam, intptr_t lParam) {
    return PostKavelMessage(GetMainFrameWindow(), message, wParam, lParam);
}

// The record lives in this stack frame and travels as an address in wParam, so the receiver may
// use it only during the call and must copy whatever it wants to keep.
intptr_t SendMessageToFrameWindow(int key, int message, intptr_t wParam, intptr_t lParam) {
    CRelayRecord record{key, message, wParam, lParam};
    return SendKavelMessage(GetMainFrameWindow(), UM_RELAY_SEND,
                            reinterpret_cast<intptr_t>(&record), 0, {}, -1);
}

intptr_t SendToLibraryBar(int message, intptr_t wParam, intptr_t lParam) {
    CLibraryRecord record{message, wParam, lParam};
    return SendKavelMessage(GetMainFrameWindow(), UM_LIBRARY_SEND,
                            reinterpret_cast<intptr_t>(&record), 0, {}, -1);
}

// Nothing waits for a posted message, so the record goes by value inside a QVariant. An address,
// as in SendMessageToFrameWindow, would point into a stack frame that is already gone at delivery.
bool PostMessageToFrameWindow(int key, int message, intptr_t wParam, intptr_t lParam) {
    return PostKavelMessage(GetMainFrameWindow(), UM_RELAY_POST, 0, 0,
                            QVariant::fromValue(CRelayRecord{key, message, wParam, lParam}));
}

bool PostToLibraryBar(int message, intptr_t wParam, intptr_t lParam) {
    return PostKavelMessage(GetMainFrameWindow(), UM_LIBRARY_POST, 0, 0,
                            QVariant::fromValue(CLibraryRecord{message, wParam, lParam}));
}

// Turns a numeric answer back into a widget. Both 0 and -1 count as no widget, so it suits senders
// using either value as their last argument. It walks the application's widget list and therefore
// belongs on the UI thread.
QWidget* WidgetFromAnswer(intptr_t answer) {
    if (answer == 0 || answer == -1) {
        return nullptr;
    }
    // Only a widget that still exists is handed out.
    for (QWidget* widget : QApplication::allWidgets()) {
        // The answer is compared as a number and never dereferenced, so the address of a widget
        // destroyed meanwhile simply matches nothing.
        if (reinterpret_cast<intptr_t>(widget) == answer) {
            return widget;
        }
    }
    return nullptr;
}

QWidget* GetKvxFileListView(int kind) {
    return WidgetFromAnswer(
        SendKavelMessage(GetMainFrameWindow(), UM_GET_FILE_LIST_VIEW, kind, 0, {}, 0));
}

int GetLibraryViewType() {
    return static_cast<int>(
        SendKavelMessage(GetMainFrameWindow(), UM_GET_LIBRARY_VIEW_TYPE, 0, 0, {}, -1));
}

int QueryMainFrameFlag(intptr_t wParam, intptr_t lParam) {
    return ReduceToFlag(
        SendKavelMessage(GetMainFrameWindow(), UM_QUERY_MAIN_FRAME_FLAG, wParam, lParam, {}, 0));
}

// The text and counts are read through the address of a local record, valid only until the send
// returns. The result is reduced to 0 or 1.
int ShowStatusBarSummary(const QString& text, int countN, int countM, int kind) {
    CStatusSummaryRecord record{countN, countM, kind, text};
    return ReduceToFlag(SendKavelMessage(GetMainFrameWindow(), UM_STATUS_SUMMARY,
                                         reinterpret_cast<intptr_t>(&record), 0, {}, 0));
}

// The flag travels separately in lParam; the other four arguments are copied into the posted
// request, so the caller's path may change or vanish at once.
void RequestOpenNote(const QString& path, int pageIndex, int addPage, int discard, int flag) {
    COpenNoteRequest request{path, pageIndex, addPage, discard};
    PostKavelMessage(GetMainFrameWindow(), UM_OPEN_NOTE_REQUEST, 0, flag,
                     QVariant::fromValue(request));
}

// Does nothing with its arguments and reports 1, so callers can keep one code path.
int SetExplorerWindowTheme(QWidget*, const QString&) {
    return 1;
}

bool IsComCtl6OrLater() {
    return true;
}

bool IsLockedNote(const QString& path) {
    return FileInfo::isLocked(path);
}

// The application name has to match one of the two names exactly, including case. A note whose
// name can't be read counts as not matching.
bool IsScribletNote(const QString& path) {
    QString name;
    if (!FileInfo::getNoteAppName(path, name)) {
        return false;
    }
    return name == QStringLiteral("Quick Note") || name == QStringLiteral("Quick Note In Call");
}

// U+FFFD stands in a name where bytes could not be decoded, and such a name no longer leads back
// to its file. A file whose real name contains that character exists and is not reported. The link
// test is separate because exists() follows links and would be false for a dangling one.
bool IsUnhandledFileName(const QString& path) {
    return path.contains(QChar(QChar::ReplacementCharacter)) && !QFileInfo(path).isSymLink() &&
           !QFileInfo::exists(path);
}

int getDirectroyFileAllList(const QString& folder, QStringList* list) {
    ORVI_LOG(2, kLogPrefix, "getDirectroyFileAllList(strDir=%s,pLstDir=%p)",
             folder.toUtf8().constData(), static_cast<void*>(list));
    return getDirectoryFileList(folder + QStringLiteral("/*.*"), list);
}

int getDirectoryFileList(const QString& pattern, QStringList* list) {
    ORVI_LOG(2, kLogPrefix, "getDirectoryFileList(strDir=%s,pLstDir=%p)",
             pattern.toUtf8().constData(), static_cast<void*>(list));
    if (list == nullptr) {
        return 0;
    }
    // Cleared before the folder is checked, so a failed call leaves an empty list and not the
    // previous entries.
    list->clear();
    const int slash = pattern.lastIndexOf(QLatin1Char('/'));
    // "/name" is a name in the root folder (an empty folder would read as the working one).
    const QString folder = slash < 0    ? QStringLiteral(".")
                           : slash == 0 ? QStringLiteral("/")
                                        : pattern.left(slash);
    QString filter = slash < 0 ? pattern : pattern.mid(slash + 1);
    // "*.*" names every file, as it does on the platform the lists come from.
    if (filter == QStringLiteral("*.*") || filter.isEmpty()) {
        filter = QStringLiteral("*");
    }
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable()) {
        return 0;
    }
    // Files by name; links to folders are folders. Each goes in front of those found before.
    const QFileInfoList entries =
        dir.entryInfoList({filter}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Entries arrive sorted by name and each is prepended, so the list ends in reverse order: a,
    // b, c becomes c, b, a.
    for (const QFileInfo& entry : entries) {
        list->prepend(entry.absoluteFilePath());
    }
    return 1;
}

QImage getCBitmap(const Orvi::Bitmap* bitmap) {
    if (bitmap == nullptr) {
        return {};
    }
    // The unique_ptr takes over the QImage that Set returns and deletes it on leaving; the
    // returned QImage shares its pixel data by reference count.
    std::unique_ptr<QImage> image(Orvi::SdkUtils::Misc::Set(const_cast<Orvi::Bitmap*>(bitmap)));
    return image ? *image : QImage();
}

// A null source still gives a fully transparent picture of the requested size; only a non-positive
// size or a failed allocation gives a null image. The source is stretched to fill, without keeping
// its proportions.
QImage CreateScaledCBitmap(const QImage& source, int width, int height) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull()) {
        return {};
    }
    result.fill(Qt::transparent);
    if (!source.isNull()) {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, width, height), source);
    }
    return result;
}

// The right and bottom edges are exclusive: left 10 and right 30 give a width of 20. Parts of the
// rectangle outside the source stay transparent.
QImage CopyCBitmapRect(const QImage& source, int left, int top, int right, int bottom) {
    // Computed in 64 bits because the difference of two ints can overflow: from -2000000000 to
    // 2000000000 is 4000000000, which the limit below then rejects.
    const qint64 width = static_cast<qint64>(right) - left;
    const qint64 height = static_cast<qint64>(bottom) - top;
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
        return {};
    }
    QImage result(static_cast<int>(width), static_cast<int>(height),
                  QImage::Format_ARGB32_Premultiplied);
    if (result.isNull()) {
        return {};
    }
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // The source is shifted so that its pixel (left, top) lands on (0, 0); the painter clips the
    // rest.
    painter.drawImage(QPoint(-left, -top), source);
    return result;
}

// The page is forced into a fixed size, 114 by 81 or 81 by 113, so its proportions may change
// slightly.
QImage MakeSmallThumbnail(const Orvi::Bitmap* bitmap, bool landscape) {
    const QImage page = getCBitmap(bitmap);
    if (page.isNull()) {
        return {};
    }
    const QSize size = landscape ? QSize(114, 81) : QSize(81, 113);
    return page.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void BlitBitmap(const QImage& bitmap, QPainter& dc, int x, int y, int width, int height,
                int sourceX, int sourceY) {
    if (bitmap.isNull() || width <= 0 || height <= 0 || !dc.isActive()) return;
    dc.save();
    // Source mode replaces the target pixels, alpha included, where the default mode would blend
    // over them. The save and restore pair keeps this mode from leaking into the caller's later
    // drawing.
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    dc.drawImage(QRect(x, y, width, height), bitmap, QRect(sourceX, sourceY, width, height));
    dc.restore();
}

void StretchBlitBitmap(const QImage& bitmap, QPainter& dc, int x, int y, int width, int height,
                       int sourceX, int sourceY, int sourceWidth, int sourceHeight) {
    if (bitmap.isNull() || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0 ||
        !dc.isActive())
        return;
    dc.save();
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    dc.setRenderHint(QPainter::SmoothPixmapTransform);
    dc.drawImage(QRect(x, y, width, height), bitmap,
                 QRect(sourceX, sourceY, sourceWidth, sourceHeight));
    dc.restore();
}

// Flips top to bottom first when asked, then stretches the whole picture through
// StretchBlitBitmap, which rejects empty targets and inactive painters.
void StretchBlitWholeBitmap(const QImage& bitmap, QPainter& dc, bool upsideDown, int x, int y,
                            int width, int height) {
    if (bitmap.isNull()) return;
    const QImage shown = upsideDown ? bitmap.mirrored(false, true) : bitmap;
    StretchBlitBitmap(shown, dc, x, y, width, height, 0, 0, shown.width(), shown.height());
}

QImage CloneBitmapThroughGdiplus(const QImage& bitmap) {
    if (bitmap.isNull()) return {};
    QImage result(bitmap.size(), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull()) return {};
    // Opaque black lies beneath the drawing, so the result has no transparency left: a clear pixel
    // turns black and half-transparent white turns mid grey.
    result.fill(QColor(0, 0, 0, 255));
    QPainter painter(&result);
    painter.drawImage(QPoint(0, 0), bitmap);
    return result;
}

// The rows are reversed before cloning, so the result is upside down relative to the source, and
// transparent areas come out black.
QImage CopyCBitmap(const QImage& source) {
    if (source.isNull()) return {};
    return CloneBitmapThroughGdiplus(source.mirrored(false, true));
}

// The painter is only tested for null and never drawn on. Filling with white first makes
// transparent areas white; the picture is then opaque, so the black base in the clone step doesn't
// show.
QImage ImageToCBitmap(const QImage& image, const QPainter* dc) {
    if (dc == nullptr || image.isNull()) return {};
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull()) return {};
    result.fill(Qt::white);
    {
        QPainter painter(&result);
        painter.drawImage(QPoint(0, 0), image);
    }
    return CloneBitmapThroughGdiplus(result);
}

// A null bitmap gives a default-constructed info. The pixels are not copied here: bmBits is the
// pointer GetBuffer returns, so use it only while the bitmap is alive.
KavelBitmapInfo convertBitmapFromOrvi(const Orvi::Bitmap* bitmap) {
    ORVI_LOG(2, kLogPrefix, "convertBitmapFromOrvi(pBmp=%p)", static_cast<const void*>(bitmap));
    KavelBitmapInfo info;
    if (bitmap == nullptr) return info;
    info.bmWidth = bitmap->GetWidth();
    info.bmHeight = bitmap->GetHeight();
    info.bmWidthBytes = bitmap->GetRowBytes();
    info.bmPlanes = 1;
    info.bmBitsPixel = 32;
    info.bmBits = bitmap->GetBuffer();
    return info;
}

std::unique_ptr<QIODevice> LoadPngResourceStream(unsigned id) {
    LoadKavelPictures();
    // The program's own pictures first, then the engine's copies.
    for (const char* module : {Orvi::CGdiPlusBitmapResource::kProgramModule,
                               Orvi::CGdiPlusBitmapResource::kEngineModule}) {
        auto file = std::make_unique<QFile>(
            QStringLiteral("%1/PNG/%2.png").arg(QLatin1String(module)).arg(id));
        // An empty file counts as missing, so the search moves on to the next module. The returned
        // device is already open for reading and belongs to the caller.
        if (file->open(QIODevice::ReadOnly) && file->size() > 0) return file;
    }
    return nullptr;
}

// Reads from the stream's current position and leaves ownership with the caller. A null stream is
// accepted, which lets LoadCImageFromPngResource pass on a failed lookup unchecked.
QImage LoadImageFromStream(QIODevice* stream) {
    if (stream == nullptr || !stream->isReadable()) return {};
    QImageReader reader(stream);
    QImage image;
    if (!reader.read(&image)) return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage LoadPngResourceBitmapByName(const QString& name) {
    if (name.isEmpty()) return {};
    LoadKavelPictures();
    Orvi::CGdiPlusBitmapResource resource;
    const std::u16string text = name.toStdU16String();
    if (!resource.Construct() || !resource.Load(text.c_str(), u"PNG", nullptr)) return {};
    const QImage* image = resource.GetGdiplusBitmap();
    // The deep copy frees the result from the local resource object, which is destroyed on return.
    return image != nullptr ? image->copy() : QImage();
}

QImage LoadCImageFromPngResource(unsigned id) {
    std::unique_ptr<QIODevice> stream = LoadPngResourceStream(id);
    return LoadImageFromStream(stream.get());
}

QImage LoadBitmapFromPngResource(unsigned id) {
    return LoadCImageFromPngResource(id);
}

// The output is written only on success; when 0 is returned, the caller's image is untouched.
int LoadPngResourceToCBitmap(unsigned id, QImage* bitmap) {
    if (bitmap == nullptr) return 0;
    const QImage image = LoadPngResourceImage(id);
    if (image.isNull()) return 0;
    QImage drawn(image.size(), QImage::Format_ARGB32_Premultiplied);
    if (drawn.isNull()) return 0;
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, 100, 122), image);
    }
    *bitmap = CloneBitmapThroughGdiplus(drawn);
    return 1;
}

QImage LoadPngResourceImage(unsigned id) {
    LoadKavelPictures();
    Orvi::CGdiPlusBitmapResource resource;
    if (!resource.Construct() || !resource.Load(id, u"PNG", nullptr)) {
        return {};
    }
    const QImage* image = resource.GetGdiplusBitmap();
    return image != nullptr ? image->copy() : QImage();
}

// Builds the cover in layers on a 450 by 800 canvas: the page thumbnail, or picture 3751 when
// there is none, then picture 3915 over everything. The inner block ends the painter before the
// image is saved.
bool MakeNoteCoverImage(const QString& outputPath, const QString& notePath, bool blank) {
    QImage cover(450, 800, QImage::Format_ARGB32_Premultiplied);
    if (cover.isNull()) {
        return false;
    }
    cover.fill(Qt::transparent);
    const QRect whole(0, 0, 450, 800);
    {
        QPainter painter(&cover);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A locked note shows a plain page and is never opened.
        QString thumbnail;
        if (!blank && !IsLockedNote(notePath)) {
            thumbnail = NoteRows::makePageThumbnail(notePath, 0, false);
        }
        // Reached with an empty path for a blank cover, a locked note or a failed thumbnail, so
        // all three share one plain page.
        if (thumbnail.isEmpty()) {
            painter.drawImage(whole, LoadPngResourceImage(3751));
        } else {
            QImage page(thumbnail);
            if (!page.isNull()) {
                // A landscape page is turned upright before stretching: 800 by 450 becomes 450 by
                // 800 and would otherwise be squeezed into the tall canvas.
                if (page.height() < page.width()) {
                    page = page.transformed(QTransform().rotate(270));
                }
                painter.drawImage(whole, page);
            }
        }
        painter.drawImage(whole, LoadPngResourceImage(3915));
    }
    // Written beside the target and put in place at once: a failed save leaves no half cover.
    QSaveFile file(outputPath);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The format's PNG at zlib's usual level: the picture is drawn, so it compresses well (a
    // quality of 100 would store it uncompressed, 1.4 MB in every note).
    if (!cover.save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    // Only commit moves the finished data to outputPath, and it returns false if an earlier write
    // failed, so its result is the real outcome.
    return file.commit();
}

namespace {

QString PathText(const std::string& path) {
    return QString::fromStdString(path);
}

}  // namespace

// Only the first call does any work; later changes to the folders or settings don't reach the
// table while the program runs. The lock is held for the whole fill, so no reader sees a
// half-filled table.
void CPathGlobalTable::Init() {
    QMutexLocker lock(&m_mutex);
    if (m_filled) return;
    CPathGlobals& g = m_values;
    g.programFolder = PathText(getProgramFolder());
    g.dataFolder = PathText(getDataFolder());
    g.cacheFolder = PathText(getCacheFolder());
    g.thumbnailCacheFolder = PathText(getThumbnailCacheFolder());
    g.thumbnailTempFolder = PathText(getThumbnailTempFolder());
    g.deleteItemFolder = PathText(getDeleteItemFolder());
    g.insertImageCacheFolder = PathText(getInsertImageCacheFolder());
    g.videoThumbnailCacheFolder = PathText(getVideoThumbnailCacheFolder());
    g.camcorderCacheFolder = PathText(getCamcorderCacheFolder());
    g.mapCacheFolder = PathText(getMapCacheFolder());
    g.clipArtCacheFolder = PathText(getClipArtCacheFolder());
    g.downloadFolder = PathText(getDownloadFolder());
    g.voiceMemoFolderName = PathText(getVoiceMemoFolderName());
    // A default QSettings takes its location from the application's organisation and application
    // names, so these have to be set before the first Init. A missing key gives an empty string.
    const QSettings settings;
    g.downloadPage = settings.value(QStringLiteral("Update/DownloadPage")).toString();
    g.supportPage = settings.value(QStringLiteral("Update/SupportPage")).toString();
    g.scribletFolder = PathText(getScribletFolder());
    g.scribletAppName = PathText(getScribletAppName());
    g.scribletInCallAppName = PathText(getScribletInCallAppName());
    m_filled = true;
}

bool CPathGlobalTable::Filled() const {
    QMutexLocker lock(&m_mutex);
    return m_filled;
}

// Returns a copy, so the caller can read it without the lock. Before Init the values are still the
// defaults, which Filled can tell apart.
CPathGlobals CPathGlobalTable::Values() const {
    QMutexLocker lock(&m_mutex);
    return m_values;
}

CPathGlobalTable& PathGlobalTable() {
    static CPathGlobalTable table;
    return table;
}

void InitPathGlobals() {
    PathGlobalTable().Init();
}

CPathGlobals PathGlobals() {
    return PathGlobalTable().Values();
}

// The list is one string of lower-case paths, each followed by the separator. With S for the
// separator, adding "/A/x" and "/b" gives "/a/xS/bS". Duplicates are simply appended again.
void CWatcherIgnoreList::Add(const QString& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_text += path;
    m_text += QLatin1String(kSeparator);
    // Lower-casing covers the separator too, while Contains appends it unchanged, so the separator
    // must not contain upper-case letters.
    m_text = m_text.toLower();
}

void CWatcherIgnoreList::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_text.clear();
}

// Case is ignored. In "/a/xS/bS", with S for the separator, "/b" is found as "S/bS", but "/x" is
// not, because the text before it is "/a". The trailing separator likewise keeps "/a" from
// matching "/a/x".
bool CWatcherIgnoreList::Contains(const QString& path) const {
    const QString entry = path.toLower() + QLatin1String(kSeparator);
    std::lock_guard<std::mutex> lock(m_mutex);
    // An entry matches at the start or right after a separator, never inside another path.
    if (m_text.startsWith(entry)) {
        return true;
    }
    return m_text.contains(QLatin1String(kSeparator) + entry);
}

QString CWatcherIgnoreList::Text() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_text;
}

CWatcherIgnoreList& WatcherIgnoreList() {
    static CWatcherIgnoreList list;
    return list;
}

// A separate instance from WatcherIgnoreList: adding to or clearing one leaves the other
// unchanged. Both are created on first use.
CWatcherIgnoreList& SyncWatcherIgnoreList() {
    static CWatcherIgnoreList list;
    return list;
}

void AddWatcherIgnorePath(const QString& path) {
    WatcherIgnoreList().Add(path);
}
void ClearWatcherIgnoreList() {
    WatcherIgnoreList().Clear();
}
void AddSyncWatcherIgnorePath(const QString& path) {
    SyncWatcherIgnoreList().Add(path);
}
void ClearSyncWatcherIgnoreList() {
    SyncWatcherIgnoreList().Clear();
}
