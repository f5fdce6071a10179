#pragma once

// What the two lists of the downloads dialog share: a grouped icon list of 138 x 138 tiles with a
// check box, a portrait and a landscape group, a loader thread that makes the tiles (and, for the
// offered items, fetches missing previews first), and checking by mouse and keyboard. The loader
// touches no widget and no record: it reads a copy of the records and hands each tile to the UI
// thread, which inserts it and stores a fetched preview's path in its record.

#include <QImage>
#include <QString>
#include <memory>
#include <thread>
#include <vector>

#include "Common/GroupedIconList.h"
#include "FileManager/BackgroundDownload.h"
#include "ThreadWake/ThreadWake.h"
#include "ThreadWake/WakingQueue.h"

// The tile of a record: its picture scaled into the tile (98 x 138 at (20, 10) for portrait, so
// its last 10 rows fall outside; 138 x 98 at (0, 30) for landscape) and the check box, over the
// list's background colour. A picture that cannot be read leaves the check box only. Pictures
// are read with a bounded reader (at most 16,384 pixels a side).
QImage MakeDownloadTile(const QString& path, bool landscape, bool checked, const QImage& checkedBox,
                        const QImage& uncheckedBox);

class CDownloadTileList : public CGroupedIconList {
    Q_OBJECT

public:
    static constexpr int kTileSide = 138;
    static constexpr int kMaxPictureSide = 16384;
    static const QColor kBackground;

    // The messages to the dialog, by id: check state changed (available 1179, downloaded 1180),
    // a forwarded key (1181), a preview fetch found no network (1409).
    static constexpr int kDownloadChecksChanged = 1179;
    static constexpr int kDownloadedChecksChanged = 1180;
    static constexpr int kDownloadListKey = 1181;
    static constexpr int kDownloadNetworkError = 1409;

    CDownloadTileList(CBackgroundPackages& packages, QWidget* parent);
    ~CDownloadTileList() override;

    // First fill: the group headers with the current counts, then the loader.
    void Construct();
    // Fill again after the records changed.
    void RedrawDownThumbList();
    // Stops the loader and waits for it; tiles it had made are inserted first.
    void StopThumbnailThread();
    bool IsLoaderRunning() const;
    // Checks every item of the list.
    void CheckAll();
    // The items selected, by number.
    std::vector<int> SelectedItems() const;
    // Applies what the loader made so far (the UI thread's wake does it too).
    void TakeLoaderResults();

Q_SIGNALS:
    void checksChanged();
    void listKey(int key);
    void networkError();

protected:
    struct LoaderRecord {
        QString text;
        QString previewUrl;
        QString picture;  // the tile's picture file, empty when none (yet)
        bool landscape = false;
        bool checked = false;
    };
    virtual std::vector<LoaderRecord> LoaderRecords() const = 0;
    virtual bool FetchesPreviews() const = 0;
    virtual const char* LoaderName() const = 0;
    virtual int PortraitCount() const = 0;
    virtual int LandscapeCount() const = 0;
    virtual int RecordCount() const = 0;
    virtual bool IsChecked(int record) const = 0;
    virtual void SetChecked(int record, bool checked) = 0;
    virtual QString TilePicture(int record) const = 0;
    virtual bool IsLandscape(int record) const = 0;
    // A fetched preview of a record: stored in it.
    virtual void SetPreviewFile(int record, const QString& path) { (void)record, (void)path; }
    virtual bool ForwardsKey(int key) const;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    CBackgroundPackages& m_packages;

private:
    struct LoaderResult {
        int index = 0;
        QString text;
        QString fetchedPreview;  // a preview fetched for the record, empty when none
        QImage tile;
        bool failed = false;
        int code = 0;
    };
    void InsertHeaders();
    void StartLoader();
    void RemakeTile(int record);
    void ChangedChecks();

    std::unique_ptr<ControlCore::ThreadWake> m_wake;
    std::unique_ptr<ControlCore::WakingQueue<LoaderResult>> m_loaderQueue;
    std::thread m_loader;
    QImage m_checkedBox;
    QImage m_uncheckedBox;
    std::string m_downloadFolder;
    bkdownload::Limits m_limits;

public:
    // Where previews are fetched to and from; set before Construct.
    void SetDownloadPlaces(const std::string& downloadFolder, const bkdownload::Limits& limits) {
        m_downloadFolder = downloadFolder;
        m_limits = limits;
    }
};
