#pragma once

// The library's tiles: 124 x 165 transparent pictures of folders, the Scriblet folder, notes by
// their cover type, and memo page thumbnails, drawn from the library rows, the note files and
// the program's pictures. The functions keep nothing between calls but the decoded program
// pictures. Call them on the UI thread (the Scriblet tile asks the main frame for its sort).

#include <QColor>
#include <QImage>
#include <QString>
#include <functional>

namespace DrawCover {

inline constexpr int kTileWidth = 124;
inline constexpr int kTileHeight = 165;
// Outside pictures (cover files, page thumbnails) wider or higher than this are left out.
inline constexpr int kMaxPictureSide = 16384;

QImage getFolderImage(const QString& folderPath, const QString& folderName, bool inTrash);
QImage getScribletFolderImage(const QString& folderPath, const QString& folderName);
QImage getCoverImage(const QString& notePath, const QString& noteName);
QImage getNoteThumbnailImage(const QString& notePath, const QString& noteName);

bool isSyncedFile(const QString& path);
bool isLocked(const QString& path);
bool isFavorited(const QString& path);
bool isVoiceRecorded(const QString& path);

// Folder tiles by the cover type of the folder's newest note.
QImage getFolderImageUserEditCoverBeforeVersion(const QString& folderPath,
                                                const QString& folderName,
                                                const QString& latestNotePath,
                                                const QString& coverPath, bool inTrash);
QImage getFolderImageUserEditCover(const QString& folderPath, const QString& folderName,
                                   const QString& latestNotePath, const QString& coverPath,
                                   bool inTrash);
QImage getFolderImageTransparentCover(const QString& folderPath, const QString& folderName,
                                      const QString& latestNotePath, bool inTrash);
QImage getDefaultFolderImage(const QString& folderPath, const QString& folderName,
                             const QString& latestNotePath, int resourceId, bool inTrash);

// Note tiles by cover type.
QImage getUserEditCoverImageBeforeVersion(const QString& notePath, const QString& coverPath,
                                          const QString& noteName);
QImage getUserEditCoverImage(const QString& notePath, const QString& coverPath,
                             const QString& noteName);
QImage getTransparentCoverImage(const QString& notePath, const QString& noteName);
QImage getDefaultCoverImage(const QString& notePath, int resourceId, const QString& noteName);

// The memo thumbnail tile over a given first-page picture: the open document's picture when
// openPagePicture is set (null draws no page), else the cached page thumbnail file.
QImage getNoteThumbnailImageWith(const QString& notePath, const QImage* openPagePicture);

// The colour of a note name written on a preset cover picture.
QColor getCoverTitleColor(int resourceId);

// What the tiles ask of the running program, which installs it (InstallCoverSources, beside the
// application): the program picture of the catalogue's cover index, and the first-page picture
// of a note open in a window (false when the note is not open). Without them no cover picture
// is known and every note draws from its stored thumbnail.
struct CoverSources {
    std::function<int(int coverIndex)> coverResourceId;
    std::function<bool(const QString& notePath, QImage* firstPage)> openNoteFirstPage;
    // The catalogue's file name of the cover index ("10_thumbnail_drawing_01.png").
    std::function<QString(int coverIndex)> coverFileName;
};
void SetCoverSources(CoverSources sources);

// The program picture of the catalogue's cover index (index 1's for one outside 0 to 9).
int coverResourceId(int coverIndex);
// The catalogue's file name of the cover index; "" without the sources or for an index outside
// 0 to 9.
QString coverFileName(int coverIndex);
// The picture of a cover type: 7 the fixed dark cover, 10 to 18 the catalogue's index 1 to 9,
// anything else index 1.
int presetResourceId(int coverType);

// A note's shown name: the file name after the last "/", cut before the first ".kvx".
QString noteNameOf(const QString& notePath);

// A picture file from outside, read under the size bound and scaled down while reading when
// large; null when missing, unreadable, empty or too large.
QImage readOutsidePicture(const QString& path);

// A program picture by id, decoded once per process; null when the program has none.
QImage programPicture(int id);

}  // namespace DrawCover
