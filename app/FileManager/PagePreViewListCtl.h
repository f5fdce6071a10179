#pragma once

// The page preview pop-up's list: one tile per page of a note and a plus tile after the last one
// (none for a note of the page limit), or three lock tiles for a locked note. A note of one page
// gets its tiles at once on the UI thread; a longer one gets them from a loader thread, which
// makes each tile and queues it with its index under a lock; the UI thread takes the queue when
// the loader's wake-up arrives and inserts the tiles in index order, so none is lost or misplaced.
// The loader never touches a widget or an open note's document: an open note's page pictures are
// handed to it as copies.

#include <QColor>
#include <QImage>
#include <QListView>
#include <QPoint>
#include <QSize>
#include <QString>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class CPagePreviewTileModel;

namespace ControlCore {
class ThreadWake;
}

class CPagePreViewListCtl : public QListView {
    Q_OBJECT

public:
    // A note holds at most this many pages: such a note gets no plus tile.
    static constexpr int kPageLimit = 500;
    // A closed note's page pictures not drawn yet are drawn this many at a time (one read of the
    // note for them all).
    static constexpr int kPagesDrawnTogether = 8;

    // The pop-up's and the list's sizes for the kind of note and its item count.
    struct Geometry {
        QSize popup;
        QSize tile;
        QSize spacing;
        QPoint listPosition;
        QSize listSize;
        int face = 0;  // the face picture's id
    };
    static Geometry GeometryFor(bool landscape, bool locked, int itemCount);

    // The band colour of page index colour 1 to 12; an invalid colour for any other number.
    static QColor PageIndexColour(int colour);

    // Tiles, 32-bit premultiplied ARGB on transparent.
    static QImage MakePageTile(bool landscape, int pageIndex, const QImage& picture, int colour);
    static QImage MakePlusTile(bool landscape);
    static QImage MakeLockTile(bool withIcon);
    // The page picture of a thumbnail file: null when it is missing, not a plain file (a link),
    // too large, not a picture or cut short.
    static QImage LoadPagePicture(const QString& file);
    // A closed note's page picture through the library's page thumbnail (drawn when missing).
    static QImage ClosedNotePagePicture(const QString& notePath, int pageIndex);

    explicit CPagePreViewListCtl(QWidget* parent = nullptr);
    ~CPagePreViewListCtl() override;

    // Sets the list up for the note and starts filling it. An open note gives its page pictures
    // and page index colours (copies; a null picture is one not made yet).
    void Construct(const QString& path, bool open, bool landscape, int pageCount, bool locked,
                   std::vector<QImage> openPictures = {}, std::vector<int> openColours = {});

    const QString& NotePath() const { return m_path; }
    int PageCount() const { return m_pageCount; }
    int ItemCount() const { return m_itemCount; }
    bool IsLandscape() const { return m_landscape; }
    bool IsLocked() const { return m_locked; }
    // The number of tiles shown.
    int ShownCount() const;
    QImage TileAt(int row) const;
    // The page's tile drawn again with the page picture that came later (an open note's page
    // whose picture the editor had not made yet); a tile not shown yet takes it when it comes.
    void SetPagePicture(int pageIndex, const QImage& picture);

    // While the loader may run.
    bool IsLoading() const { return m_loading.load(); }
    // Asks the loader to stop without waiting.
    void RequestStop() { m_loading.store(false); }
    // Asks the loader to stop and waits for it.
    void StopLoader();

signals:
    // Every tile of the note is shown.
    void loadFinished();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Made {
        int index;
        QImage tile;
    };
    void Run(std::vector<QImage> pictures, std::vector<int> colours);
    void TakeMade();
    QImage PageTile(int pageIndex, const QImage& picture, int colour) const;
    // An open note's page index colour (0 for a closed note).
    int ColourOf(int pageIndex) const;

    CPagePreviewTileModel* m_model = nullptr;
    ControlCore::ThreadWake* m_wake = nullptr;
    QString m_path;
    int m_pageCount = 0;
    int m_itemCount = 0;
    bool m_landscape = false;
    bool m_locked = false;
    bool m_open = false;
    std::vector<int> m_colours;
    // Pictures given for pages whose tiles the loader has not handed over yet (UI thread).
    std::map<int, QImage> m_latePictures;
    std::atomic<bool> m_loading{false};
    std::mutex m_mutex;
    std::vector<Made> m_made;   // under m_mutex
    bool m_loaderDone = false;  // under m_mutex
    std::thread m_loader;

    friend class CPagePreviewTileDelegate;
    int m_hover = -1;
};
