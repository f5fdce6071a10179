#pragma once

// Background-picture packages: those the download server offers (filled by the download
// windows) and those already downloaded, each unpacked into a folder of its own under the
// download folder and found again at every start-up.

#include <QString>
#include <vector>

// One package the server offers and that is not downloaded yet.
struct CImgDownData {
    int m_id = 0;
    QString m_thumbnailUrl;
    QString m_previewUrl;
    int m_fileSize = 0;
    QString m_title;
    QString m_previewFile;  // the fetched preview picture, empty until fetched
    quint8 m_checked = 0;
    quint8 m_landscape = 0;
    quint8 m_alreadyDownloaded = 0;  // scratch flag of a catalogue scan, 0 when stored
};

// One package found on disk. The server's fields (id, addresses, size) are filled by the
// download windows when the server still lists the package.
struct CImgDownloadedData {
    QString m_name;  // the folder name, without "_Landscape" for a landscape package
    QString m_folder;
    QString m_thumbnailPath;
    QString m_previewPath;
    QString m_backgroundPath;
    quint8 m_checked = 0;
    quint8 m_landscape = 0;
    int m_id = 0;
    QString m_thumbnailUrl;
    QString m_previewUrl;
    int m_fileSize = 0;
};

// The suffix of a landscape package's folder name.
constexpr const char* kLandscapeSuffix = "_Landscape";
// How deep the pictures of a package are looked for below its folder.
constexpr int kMaxPackageDepth = 8;

class CBackgroundPackages {
public:
    // Empties the downloaded list and fills it from the package folders of downloadFolder, in
    // name order: a folder whose name holds "list" is no package, nor is a link or a file.
    void LoadDownloaded(const QString& downloadFolder);
    // Fills the three picture paths of the downloaded entry at index from the regular files
    // below folder (links are not followed, kMaxPackageDepth levels at most): a path below the
    // folder holding "Thumbnail" names the thumbnail, else "Preview" the preview, else
    // "Background" the background; a later match in name order replaces an earlier one.
    void ScanPackage(const QString& folder, int index);

    std::vector<CImgDownData> m_offered;
    int m_offeredTotal = 0;
    int m_offeredPortrait = 0;
    int m_offeredLandscape = 0;
    std::vector<CImgDownloadedData> m_downloaded;
    int m_downloadedTotal = 0;
    int m_downloadedPortrait = 0;
    int m_downloadedLandscape = 0;
};
