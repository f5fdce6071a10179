#pragma once

// The grid of thumbnails of the clip-art and shape chooser: an icon list without labels whose
// selected item is marked by a red two-pixel frame and, when enabled, a delete box in its top
// right corner. It reports presses, right presses, double clicks, keyboard moves and delete-box
// presses to its owner as notify(message, wParam) with the messages below; a press that hits no
// item while one is highlighted reports kNoItem. Items keep the order of the pictures given;
// giving new pictures drops the highlight. Rubber-band selection is off.

#include <QImage>
#include <QList>
#include <QListWidget>
#include <QRect>

class CObjectThumbnailListCtrl : public QListWidget {
    Q_OBJECT

public:
    enum Message : int {
        kItemClicked = 1034,
        kItemRightClicked = 1035,
        kItemDoubleClicked = 1036,
        kDeleteClicked = 1037,
    };
    enum Flag : int { kReportClicks = 1, kDeleteBox = 2 };
    static constexpr int kNoItem = 0xFFFF;
    static constexpr QRgb kHighlightColor = 0xFFFF0000;
    static constexpr QRgb kDeleteBoxFill = 0xFF2F2F34;  // RGB(47, 47, 52)

    explicit CObjectThumbnailListCtrl(QWidget* parent = nullptr);
    ~CObjectThumbnailListCtrl() override;

    void setItemFlags(int flags);
    int GetItemFlags() const { return m_flags; }
    void setCancelButtonVisible(bool visible);
    bool IsCancelButtonVisible() const { return m_deleteVisible; }
    // Replaces the items by one per picture, each scaled to width x height, with the spacing
    // between pictures; the highlight and the current selection are dropped.
    void SetImageList(const QList<QImage>& pictures, int width, int height, int spacingX,
                      int spacingY);
    // The item last highlighted, -1 when none.
    int CurrentSelection() const { return m_current; }
    int PictureWidth() const { return m_pictureWidth; }
    // Where an item's picture is drawn, in viewport coordinates.
    QRect PictureRect(int item) const;
    // The area of an item where a press deletes it, in viewport coordinates.
    QRect DeleteBoxHotRect(int item) const;
    // The picture of an item as shown: with the frame and the box when it is highlighted.
    QImage ShownPicture(int item) const;

signals:
    void notify(int message, int wParam);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    class Delegate;
    bool IsHighlighted(int item) const;
    int HitItem(QPoint p) const;

    QList<QImage> m_pictures;
    int m_flags = 0;
    bool m_deleteVisible = true;
    int m_current = -1;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
};

// The item a key moves the selection to from item current in a list whose last item is last;
// -1 for a key that does not move it.
int ThumbnailKeyTarget(int key, int current, int last);
