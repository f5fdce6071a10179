#pragma once

// Free helpers every window of the program uses: messages relayed to the main frame, note-kind
// tests, folder listings, pictures of notes and the folder watcher's ignore lists.

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <mutex>

class QIODevice;
class QPainter;
class QWidget;

namespace Orvi {
class Bitmap;
class CGdiPlusBitmapResource;
}  // namespace Orvi

// The main frame the relays reach; the frame registers itself while it lives. Null when none.
void SetMainFrameWindow(QObject* frame);
QObject* GetMainFrameWindow();

// Relays to the main frame. Without a main frame nothing is sent or posted and the fallback
// named with each is returned.
intptr_t SendMessageToMainFrame(int message, intptr_t wParam, intptr_t lParam);  // -1
bool PostMessageToMainFrame(int message, intptr_t wParam, intptr_t lParam);      // false
// The window the frame keeps under the key answers (0 the status bar, 5 the library bar); -1
// when the frame keeps none under the key.
intptr_t SendMessageToFrameWindow(int key, int message, intptr_t wParam, intptr_t lParam);
intptr_t SendToLibraryBar(int message, intptr_t wParam, intptr_t lParam);  // -1
// The same posted: the frame passes the message on to the keyed window, or drops it. False
// without a frame.
bool PostMessageToFrameWindow(int key, int message, intptr_t wParam, intptr_t lParam);
bool PostToLibraryBar(int message, intptr_t wParam, intptr_t lParam);
// The widget a message answered with (its address), when it is a live widget; else null.
QWidget* WidgetFromAnswer(intptr_t answer);
// The frame's file list view of the kind, when it is a live widget; else null.
QWidget* GetKvxFileListView(int kind);
int GetLibraryViewType();  // -1
// The frame's answer reduced to 0 or 1 (0 without a frame).
int QueryMainFrameFlag(intptr_t wParam, intptr_t lParam);
int ShowStatusBarSummary(const QString& text, int countN, int countM, int kind);
// Posts an open request; flag 1 has the frame tell the active view once the note is open.
void RequestOpenNote(const QString& path, int pageIndex, int addPage, int discard, int flag);

// The platform draws list and tree controls in its own style: nothing to switch.
int SetExplorerWindowTheme(QWidget* window, const QString& classList);
bool IsComCtl6OrLater();

// True when the note is locked with a password.
bool IsLockedNote(const QString& path);
// True when the note's application is one of the quick memos ("Quick Note", "Quick Note In
// Call"), compared with letter case.
bool IsScribletNote(const QString& path);
// True when the path names a file whose name is no UTF-8 text: the path came as text with the
// name's bytes decoded to replacement characters (a Latin-1 name from an old drive, dropped or
// given on the command line), so it names nothing as it reads.
bool IsUnhandledFileName(const QString& path);

// Every file (no folder) of the folder, each by its full path, the last found first. 1 when the
// folder could be read, else 0 with an empty list.
int getDirectroyFileAllList(const QString& folder, QStringList* list);
// The same for a pattern "<folder>/<name pattern>" ("*.*" is every file).
int getDirectoryFileList(const QString& pattern, QStringList* list);

// A copy of the SDK bitmap's pixels; a null image for a null or empty bitmap.
QImage getCBitmap(const Orvi::Bitmap* bitmap);
// A picture of the given size with the source scaled smoothly into it (transparent without one).
QImage CreateScaledCBitmap(const QImage& source, int width, int height);
// The rectangle [left, right) x [top, bottom) of the source; parts outside it stay transparent.
QImage CopyCBitmapRect(const QImage& source, int left, int top, int right, int bottom);
// A page thumbnail of the SDK bitmap: 114 x 81 when landscape, else 81 x 113.
QImage MakeSmallThumbnail(const Orvi::Bitmap* bitmap, bool landscape);
// Drawing a picture onto a painter's device, its pixels replacing what lies there: the source
// rectangle at its own size, or stretched smoothly into the target rectangle. A null picture
// or an empty rectangle draws nothing.
void BlitBitmap(const QImage& bitmap, QPainter& dc, int x, int y, int width, int height,
                int sourceX, int sourceY);
void StretchBlitBitmap(const QImage& bitmap, QPainter& dc, int x, int y, int width, int height,
                       int sourceX, int sourceY, int sourceWidth, int sourceHeight);
// The whole picture stretched into the rectangle; upside down takes the rows from the last up.
void StretchBlitWholeBitmap(const QImage& bitmap, QPainter& dc, bool upsideDown, int x, int y,
                            int width, int height);
// The picture laid on opaque black: every pixel comes out opaque. Null for a null picture.
QImage CloneBitmapThroughGdiplus(const QImage& bitmap);
// The picture upside down, laid on opaque black.
QImage CopyCBitmap(const QImage& source);
// The picture drawn at its own size on white, laid on opaque black; null without a painter.
QImage ImageToCBitmap(const QImage& image, const QPainter* dc);

// The geometry of an SDK bitmap as the drawing code describes a bitmap: type 0, one plane, 32
// bits a pixel, and the bitmap's own pixels (not copied). All zero for a null bitmap.
struct KavelBitmapInfo {
    int bmType = 0;
    int bmWidth = 0;
    int bmHeight = 0;
    int bmWidthBytes = 0;
    uint16_t bmPlanes = 0;
    uint16_t bmBitsPixel = 0;
    const void* bmBits = nullptr;
};
KavelBitmapInfo convertBitmapFromOrvi(const Orvi::Bitmap* bitmap);

// A picture of the program's resources by id (type "PNG"); null image when missing.
QImage LoadPngResourceImage(unsigned id);
// Registers the program's pictures with the resource system (once; later calls do nothing).
// Windows that load pictures through CGdiPlusBitmapResource call it first.
void LoadKavelPictures();
// A skinned window's picture by id ("PNG"), the program's pictures registered first; kept even
// when it cannot be loaded (it then holds no image).
std::unique_ptr<Orvi::CGdiPlusBitmapResource> KavelPicture(unsigned id);
// The bytes of the resource as a stream open for reading; null when it is missing or empty.
std::unique_ptr<QIODevice> LoadPngResourceStream(unsigned id);
// The picture a stream holds; null when it holds none (or the stream is null).
QImage LoadImageFromStream(QIODevice* stream);
// The resource by name ("#5202" or "5202" is an id); null when missing, empty or no picture.
QImage LoadPngResourceBitmapByName(const QString& name);
QImage LoadCImageFromPngResource(unsigned id);
QImage LoadBitmapFromPngResource(unsigned id);
// The resource drawn into (0, 0, 100, 122) of a picture of its own size, laid on opaque black,
// into *bitmap; 1, or 0 (bitmap untouched) for a null bitmap or a resource that cannot load.
int LoadPngResourceToCBitmap(unsigned id, QImage* bitmap);

// The note's cover, 450 x 800, saved as PNG at outputPath: its first page, or a plain page for a
// locked note or when blank is set (nothing of the note's content); a failed save leaves no file
// behind.
bool MakeNoteCoverImage(const QString& outputPath, const QString& notePath, bool blank = false);

// The application's folders and names, copied once at start-up so every window reads the same.
struct CPathGlobals {
    QString programFolder;
    QString dataFolder;
    QString cacheFolder;
    QString thumbnailCacheFolder;
    QString thumbnailTempFolder;
    QString deleteItemFolder;
    QString insertImageCacheFolder;
    QString videoThumbnailCacheFolder;
    QString camcorderCacheFolder;
    QString mapCacheFolder;
    QString clipArtCacheFolder;
    QString downloadFolder;
    QString voiceMemoFolderName;
    // The maker's pages the update check shows (settings "Update/DownloadPage" and
    // "Update/SupportPage"; empty when not set).
    QString downloadPage;
    QString supportPage;
    QString scribletFolder;
    QString scribletAppName;
    QString scribletInCallAppName;
};
// A set of those values, filled from the application paths the first time Init runs; later
// calls change nothing. Safe to read from any thread.
class CPathGlobalTable {
public:
    void Init();
    bool Filled() const;
    CPathGlobals Values() const;  // empty until filled

private:
    mutable QMutex m_mutex;
    bool m_filled = false;
    CPathGlobals m_values;
};
// The program's one set, filled by the start-up.
CPathGlobalTable& PathGlobalTable();
void InitPathGlobals();
CPathGlobals PathGlobals();

// A list of paths the folder watcher ignores: entries are kept lower case, each followed by the
// separator "</||/>". Safe to use from any thread (the folder watcher's thread reads it while the
// operations write it; a standard mutex, which the thread checker sees).
class CWatcherIgnoreList {
public:
    static constexpr const char* kSeparator = "</||/>";

    void Add(const QString& path);
    void Clear();
    bool Contains(const QString& path) const;
    QString Text() const;

private:
    mutable std::mutex m_mutex;
    QString m_text;
};

// The program's own writes and the sync's writes.
CWatcherIgnoreList& WatcherIgnoreList();
CWatcherIgnoreList& SyncWatcherIgnoreList();
void AddWatcherIgnorePath(const QString& path);
void ClearWatcherIgnoreList();
void AddSyncWatcherIgnorePath(const QString& path);
void ClearSyncWatcherIgnoreList();
