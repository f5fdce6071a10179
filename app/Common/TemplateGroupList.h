#pragma once

// The template chooser of the new-note wizard: the catalogue's templates as pictures with their
// names, either grouped (13 portrait, then 5 landscape) or of one orientation only, and the
// borderless popup with a template's large picture. The list paints its items itself, asks its
// parent for the preview after the mouse has rested one second on an item (UM_TEMPLATE_PREVIEW),
// and reports selection changes (UM_ENABLE_DONE) and a double-click choice (UM_CLICKED_DONE).

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "Common/GroupedIconList.h"

namespace ControlCore {
class Template;
}

class CTemplateGroupList : public CGroupedIconList {
    Q_OBJECT
public:
    static constexpr int kPictureSide = 138;
    static constexpr int kFromNotePictureHeight = 148;
    static constexpr int kPortraitTemplates = 13;
    static constexpr int kLandscapeTemplates = 5;
    static constexpr int kHoverDelayMs = 1000;

    // The catalogue is read while the list is filled; a null one gives an empty list.
    explicit CTemplateGroupList(const ControlCore::Template* catalogue, QWidget* parent = nullptr);
    ~CTemplateGroupList() override;

    // The grouped catalogue (list mode 0).
    void Construct();
    // The templates of one orientation: 1 portrait, 2 landscape; any other value an empty list.
    void ConstructFromNote(int orientationType);
    // Switches to the grouped view; returns 0.
    int GroupByColumn();
    // One item picture: the page shadow, the template's small picture and the magnifier badge,
    // in portrait (orientation 1) or landscape geometry, 138 x 138; a missing picture is left
    // out.
    static QImage addIconImage(int previewId, int orientation);

    int ListMode() const { return m_listMode; }
    int HoveredItem() const { return m_hovered; }
    // The catalogue position an item shows (its number, + 13 in the landscape-only list).
    int CataloguePosition(int item) const;
    // The item showing a catalogue position; -1 when the list holds none.
    int ItemOfPosition(int position) const;
    // The hover timer (timer 1).
    QTimer& HoverTimer() { return m_hoverTimer; }
    // Whether an item is drawn in landscape geometry.
    bool IsLandscapeItem(int item) const;

protected:
    void PaintItem(QPainter& painter, const QRect& rect, int item, bool selected) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    void OnHoverTimer();
    void SendToParent(int message, intptr_t wParam, intptr_t lParam, const QPoint& point = {});
    void AddTemplate(int position, int orientation, int pictureHeight, int groupId);

    const ControlCore::Template* m_catalogue;
    int m_listMode = 0;
    int m_hovered = -1;
    QPoint m_lastPoint{0, 0};
    QTimer m_hoverTimer;
};

// The popup with a template's large picture; it tells its owner to close it (and to select the
// template on a click) by posting UM_TEMPLATE_PREVIEW_CLOSED.
class CTemplatePreviewDialog : public QWidget {
    Q_OBJECT
public:
    explicit CTemplatePreviewDialog(QWidget* parent = nullptr);
    ~CTemplatePreviewDialog() override;

    void SetOwner(QObject* owner) { m_owner = owner; }
    void SetPosition(int position) { m_position = position; }
    int Position() const { return m_position; }
    // The picture painted over the whole popup (tiled; it is the popup's size).
    void SetBackgroundImage(const QImage& picture);
    const QImage& BackgroundImage() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QObject> m_owner;
    int m_position = -1;
    QPoint m_lastPoint{0, 0};
    QImage m_background;
};
