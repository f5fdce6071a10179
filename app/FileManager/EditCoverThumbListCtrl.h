#pragma once

// The page list of the edit-cover dialog: one thumbnail per page of the note, made by a worker
// thread. DrawPageThumbView reads the library's page thumbnails of an unlocked note;
// DrawPageForLockThumbView opens a locked note with its password on the worker and captures
// every page, keeping the pictures in memory only (a locked note's pages are never written to
// disk). The worker touches no widget: each finished page goes into a queue guarded by a mutex
// and the list is woken to take it on the UI thread. Stopping clears the running flag and joins;
// the worker never waits for the UI thread. The list is filled once.
//
// A selected page reaches the owner through m_SelectedPageThumCB (parent, page index).

#include <QImage>
#include <QListWidget>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace ControlCore {
class ThreadWake;
}

class CEditCoverThumbListCtrl : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kLongSide = 99;
    static constexpr int kShortSide = 71;
    // The picture a locked page keeps for the page crop view: within 262 x 262.
    static constexpr int kPagePictureSide = 262;

    explicit CEditCoverThumbListCtrl(QWidget* parent = nullptr);
    ~CEditCoverThumbListCtrl() override;

    // Starts the unlocked note's worker; nothing when the list was filled before or the note has
    // no pages.
    void DrawPageThumbView(const QString& notePath);
    // Starts the locked note's worker with the password; nothing when filled before.
    void DrawPageForLockThumbView(const QString& notePath, const QString& password);
    // Clears the running flag and waits for the worker's end (the page it is on).
    void StopWorker();

    bool IsFilled() const { return m_started; }
    // A worker is building pages.
    bool IsRunning() const;
    bool IsLandscape() const { return m_bLandscape; }
    // The locked worker's picture of a page that has an item; null for any other index.
    QImage GetPagePicture(int pageIndex) const;
    // The page an item shows; -1 outside the items.
    int PageOfItem(int item) const;
    // The item of a page; -1 when it has none.
    int ItemOfPage(int pageIndex) const;
    const QImage& itemImage(int item) const;
    int hoveredItem() const { return m_hovered; }
    // Takes the pages the worker has finished (the UI thread does this when woken).
    void TakeFinishedPages();

    std::function<void(QWidget* parent, int pageIndex)> m_SelectedPageThumCB;

signals:
    // A page's item was added.
    void pageAdded(int pageIndex);
    // The worker ended and its pages are all in the list.
    void workerFinished();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class Delegate;
    struct Shared;
    struct Page {
        int index = 0;
        QImage thumbnail;
        QImage picture;  // locked note only
    };
    void Start(std::function<void(Shared&)> work);
    void OnSelectionChanged();
    void setHovered(int item);
    static void RunUnlocked(Shared& shared, const QString& notePath, int pageCount, QSize size);
    static void RunLocked(Shared& shared, const QString& notePath, const QString& password,
                          bool landscape, QSize size);

    ControlCore::ThreadWake* m_wake;  // child of the list
    std::shared_ptr<Shared> m_shared;
    std::thread m_worker;
    bool m_started = false;
    bool m_bLandscape = false;
    QString m_notePath;
    std::vector<QImage> m_images;  // by item
    std::vector<int> m_itemPages;  // by item
    std::map<int, QImage> m_pagePictures;
    int m_hovered = -1;
    int m_lastHovered = -1;
};

// A picture file from outside for the edit-cover dialog: only a regular, non-empty file, its
// sides 1 to 16,384 read from the header before decoding, under an allocation limit, decoded
// scaled down to decodeSide on its longer side when larger. Null otherwise.
QImage ReadEditCoverPicture(const QString& path, int decodeSide);
