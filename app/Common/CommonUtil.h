#pragma once

// Free helpers every window of the program uses: messages relayed to the main frame, note-kind
// tests, folder listings, pictures of notes and the folder watcher's ignore lists.

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

namespace Orvi {
class Bitmap;
}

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
// A picture of the program's resources by id (type "PNG"); null image when missing.
QImage LoadPngResourceImage(unsigned id);
// Registers the program's pictures with the resource system (once; later calls do nothing).
// Windows that load pictures through CGdiPlusBitmapResource call it first.
void LoadKavelPictures();

// The note's cover, 450 x 800, saved as PNG at outputPath; a failed save leaves no file behind.
bool MakeNoteCoverImage(const QString& outputPath, const QString& notePath);

// A list of paths the folder watcher ignores: entries are kept lower case, each followed by the
// separator "</||/>". Safe to use from any thread.
class CWatcherIgnoreList {
public:
    static constexpr const char* kSeparator = "</||/>";

    void Add(const QString& path);
    void Clear();
    bool Contains(const QString& path) const;
    QString Text() const;

private:
    mutable QMutex m_mutex;
    QString m_text;
};

// The program's own writes and the sync's writes.
CWatcherIgnoreList& WatcherIgnoreList();
CWatcherIgnoreList& SyncWatcherIgnoreList();
void AddWatcherIgnorePath(const QString& path);
void ClearWatcherIgnoreList();
void AddSyncWatcherIgnorePath(const QString& path);
void ClearSyncWatcherIgnoreList();
