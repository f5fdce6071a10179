#pragma once

// A child window that shows a picture under a movable, resizable crop frame and saves the framed
// part as an image file. The parent sizes it to the picture (setImage with the fit or the
// whole-frame flag), reads the frame with getCutRect or writes the framed part with
// saveCutImage; a double click inside the frame reaches the parent as
// UM_CUT_IMAGE_DBLCLK. The window keeps its own copy of the picture.

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

class QEvent;

// A frame's edges; right and bottom are exclusive.
struct CCutRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const CCutRect&) const = default;
    bool Contains(QPoint p) const {
        return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom;
    }
};

class CCutImageDlg : public QWidget {
    Q_OBJECT

public:
    static constexpr int kControlId = 419;
    // Handles: corner and edge grab distances inside and outside the frame, and how near the
    // pointer may come to the opposite edge while resizing.
    static constexpr int kInsideReach = 14;
    static constexpr int kOutsideReach = 6;
    static constexpr int kMinimumSpan = 21;
    static constexpr QRgb kFrameColor = 0xFF0099FF;  // RGB(0, 153, 255)

    // The active note's page size for a fit-to-page save; false when no note is active or its
    // document is not constructed.
    using PageSizeSource = std::function<bool(QSize& size)>;

    explicit CCutImageDlg(QWidget* parent = nullptr);
    ~CCutImageDlg() override;

    // Takes a copy of the picture; fit sizes the window to it with the middle half framed,
    // wholeFrame frames all of it.
    void setImage(const QImage& picture, bool fit, bool wholeFrame);
    void setResizeFullDlg();
    void setCutRectSize();
    void getCutRect(CCutRect& rect) const;
    CCutRect GetCutRect() const { return m_rcCut; }
    // Writes the framed part to folder/fileName, in the format its extension names; with
    // fitToPage 1 stretched to the active page's size. 1 on success, else 0 (no picture, an
    // empty frame, no active note for fitToPage, or a failed write).
    int saveCutImage(const QString& folder, const QString& fileName, int fitToPage);

    // 0: bar handles with edge handles; 1: corner pictures and no edge handles.
    void SetHandleStyle(int style) { m_nHandleStyle = style != 0 ? 1 : 0; }
    int GetHandleStyle() const { return m_nHandleStyle; }
    void SetPageSizeSource(PageSizeSource source) { m_pageSize = std::move(source); }
    const QImage& GetImage() const { return m_image; }
    // What paintEvent puts on the screen.
    QImage Render() const;
    bool IsDragging() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    enum Drag : int {
        kTopLeft,
        kBottomLeft,
        kTopRight,
        kBottomRight,
        kTopEdge,
        kLeftEdge,
        kRightEdge,
        kBottomEdge,
        kMove,
        kDragCount
    };
    // Whether the point grabs the handle (corners and edges; not the move).
    bool Grabs(int handle, QPoint p) const;
    void ClearDrags();
    void ResizeBy(int handle, QPoint p);

    QImage m_image;
    CCutRect m_rcCut{10, 10, 100, 100};
    QPoint m_grabOffset;
    QPoint m_lastPoint;
    bool m_drag[kDragCount] = {};
    int m_nHandleStyle = 0;
    PageSizeSource m_pageSize;
};

// For the dialogs that hold a crop window. When event is the window's double click
// (UM_CUT_IMAGE_DBLCLK), answers it with save()'s result (1 or 0) and returns true.
bool AnswerCutImageDoubleClick(QEvent* event, const std::function<bool()>& save);
// Paints such a dialog: white above separatorY, light grey below, a grey line between.
void PaintCutImageDialogBackground(QWidget* dialog, int separatorY);
