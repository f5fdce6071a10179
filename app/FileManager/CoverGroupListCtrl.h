#pragma once

// The cover list of the new-note wizard: the ten catalogue covers as large icons, each with a
// check box in its top right corner. A click on a cover flips its check flag and tells the parent
// (UM_COVER_CHECK_CHANGED); the item under the mouse is tinted, and the selected cover framed in
// blue while the list has the focus. The flags start from the DefaultCoverName setting.

#include <QImage>
#include <QListWidget>
#include <array>
#include <vector>

class CCoverGroupListCtrl : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kCoverCount = 10;
    static constexpr int kIconWidth = 96;
    static constexpr int kIconHeight = 143;
    static constexpr int kTileHeight = 133;

    explicit CCoverGroupListCtrl(QWidget* parent = nullptr);
    ~CCoverGroupListCtrl() override;

    // A 96 x 133 tile: the shadow, the cover (left out when null), a white square and the check
    // box picture.
    static QImage fitBitmapWithCheck(const QImage& cover, bool checked);
    // Flips the cover's check flag, redraws it and tells the parent; an item outside 0 to 9 does
    // nothing.
    void toggleCheck(int item);

    // The picture of item i as the list draws it.
    const QImage& itemImage(int item) const;
    int hoveredItem() const { return m_hovered; }

    // One flag per cover index; the owning dialog reads them directly.
    std::array<bool, kCoverCount> m_checked{};

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Delegate;
    void setHovered(int item);
    static QImage coverPicture(int item);

    std::vector<QImage> m_images;
    int m_hovered = -1;
    int m_lastHovered = -1;
};
