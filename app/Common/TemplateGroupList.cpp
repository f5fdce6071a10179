/*
 * Fills an icon list with template pictures composed from resources and turns mouse and selection
 * events into messages to the parent widget. The fill methods set the list mode, which the
 * position methods later use to translate between item numbers and catalogue positions, so items
 * are added in catalogue order. A mouse move records the hovered item and restarts a single-shot
 * timer; when it fires, the parent is asked to preview that item. Position -1 in the same message
 * withdraws the preview. The popup class paints the large picture and tells its owner when to
 * close it.
 */
#include "Common/TemplateGroupList.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Template/Template.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr int kPortraitShadow = 810;
constexpr int kLandscapeShadow = 1448;
constexpr int kMagnifier = 871;
constexpr int kPortraitHeaderString = 2342;
constexpr int kLandscapeHeaderString = 2343;
constexpr int kSelectionFrameWidth = 5;
const QColor kSelectionFrameColour(47, 138, 214);
const QColor kTextBackground(160, 177, 189);
// Where an item's icon area starts in its cell.
constexpr int kIconInset = 5;

// Scales the picture to the rectangle without keeping its proportions; a resource that does not
// load draws nothing.
void DrawStretched(QPainter& p, const QRect& rect, unsigned id) {
    const QImage picture = LoadPngResourceImage(id);
    if (!picture.isNull()) p.drawImage(rect, picture);
}

}  // namespace

CTemplateGroupList::CTemplateGroupList(const ControlCore::Template* catalogue, QWidget* parent)
    : CGroupedIconList(parent), m_catalogue(catalogue) {
    ORVI_LOG(0, kLogPrefix, "CTemplateGroupList()");
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(kHoverDelayMs);
    connect(&m_hoverTimer, &QTimer::timeout, this, &CTemplateGroupList::OnHoverTimer);
}

CTemplateGroupList::~CTemplateGroupList() {
    ORVI_LOG(0, kLogPrefix, "~CTemplateGroupList()");
}

// Layers are drawn back to front: shadow, preview, badge. Any orientation other than 1 takes the
// landscape layout, so the 0 passed by Construct and the 2 passed by ConstructFromNote give the
// same geometry. A portrait page is 96 wide from x 20, leaving 20 clear columns on its left and 22
// on its right within 138.
QImage CTemplateGroupList::addIconImage(int previewId, int orientation) {
    QImage picture(kPictureSide, kPictureSide, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; without the fill the margins around the page would
    // show them.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QImage preview =
        previewId >= 0 ? LoadPngResourceImage(static_cast<unsigned>(previewId)) : QImage();
    const QImage badge = LoadPngResourceImage(kMagnifier);
    if (orientation == 1) {
        DrawStretched(p, QRect(20, 0, 98, 137), kPortraitShadow);
        if (!preview.isNull()) p.drawImage(QRect(20, 0, 96, 138), preview);
        if (!badge.isNull()) p.drawImage(QPoint(22, 107), badge);
    } else {
        DrawStretched(p, QRect(0, 20, 137, 98), kLandscapeShadow);
        if (!preview.isNull()) p.drawImage(QRect(0, 20, 138, 96), preview);
        if (!badge.isNull()) p.drawImage(QPoint(2, 88), badge);
    }
    return picture;
}

int CTemplateGroupList::GroupByColumn() {
    // Group view is always there: the headers are rows of the list.
    if (IsComCtl6OrLater()) {
        ClearAll();
        viewport()->update();
    }
    return 0;
}

void CTemplateGroupList::AddTemplate(int position, int orientation, int pictureHeight,
                                     int groupId) {
    // The small picture; a catalogue without one leaves the item empty so positions stay.
    const int previewId = m_catalogue->getTemplateThumbnailId(position);
    QImage picture = addIconImage(previewId, orientation);
    // The picture keeps its place at the top, so a height of 148 adds ten transparent rows below
    // the 138 drawn ones.
    if (pictureHeight != kPictureSide) {
        QImage taller(kPictureSide, pictureHeight, QImage::Format_ARGB32_Premultiplied);
        taller.fill(Qt::transparent);
        // The temporary painter is destroyed at the end of this statement, so painting has
        // finished before the image is assigned.
        QPainter(&taller).drawImage(0, 0, picture);
        picture = taller;
    }
    AddItem(QString::fromStdString(m_catalogue->getTemplateTitle(position)), picture, groupId);
}

void CTemplateGroupList::Construct() {
    ORVI_LOG(0, kLogPrefix, "Construct()");
    m_listMode = 0;
    SetItemTextBackground(kTextBackground);
    GroupByColumn();
    ClearAll();
    InsertGroupHeader(0, 0, KavelString(kPortraitHeaderString).arg(kPortraitTemplates));
    InsertGroupHeader(1, 1, KavelString(kLandscapeHeaderString).arg(kLandscapeTemplates));
    // A null catalogue gives -1, the loop does not run, and only the two group headers remain.
    const int count = m_catalogue != nullptr ? m_catalogue->getTemplateCount() : -1;
    for (int i = 0; i < count; ++i) {
        const bool portrait = m_catalogue->isPortraitTemplate(i);
        AddTemplate(i, portrait ? 1 : 0, kPictureSide, portrait ? 0 : 1);
    }
}

// The mode is stored and the old items are cleared before the value is checked, so an unsupported
// value still empties the list.
void CTemplateGroupList::ConstructFromNote(int orientationType) {
    ORVI_LOG(0, kLogPrefix, "ConstructFromNote()");
    m_listMode = orientationType;
    SetItemTextBackground(kTextBackground);
    ClearAll();
    if (orientationType != 1 && orientationType != 2) return;
    const int count = m_catalogue != nullptr ? m_catalogue->getTemplateCount() : -1;
    for (int i = 0; i < count; ++i) {
        const bool portrait = m_catalogue->isPortraitTemplate(i);
        // Skipped templates take no item number, so items are numbered from 0 within the chosen
        // orientation.
        if (portrait != (orientationType == 1)) continue;
        AddTemplate(i, orientationType == 1 ? 1 : 2, kFromNotePictureHeight, 0);
    }
}

// The fixed offset holds only while the catalogue lists its 13 portrait templates before the
// landscape ones. In mode 2, item 4 is position 17.
int CTemplateGroupList::CataloguePosition(int item) const {
    if (item < 0) return -1;
    return m_listMode == 2 ? item + kPortraitTemplates : item;
}

// Inverse of CataloguePosition. In mode 2, position 13 is item 0, while position 12 becomes -1 and
// is rejected as a portrait template that this list does not hold.
int CTemplateGroupList::ItemOfPosition(int position) const {
    const int item = m_listMode == 2 ? position - kPortraitTemplates : position;
    return item >= 0 && item < ItemCount() ? item : -1;
}

// In the grouped list items 0 to 12 are portrait and 13 onwards landscape; this must agree with
// the orientation the pictures were composed for.
bool CTemplateGroupList::IsLandscapeItem(int item) const {
    return m_listMode == 2 || item > kPortraitTemplates - 1;
}

// The offsets here depend on the insets in addIconImage. A portrait picture is drawn at L and its
// page starts 20 columns in, at L + 20, so the frame's left line at L + 18 runs along the page's
// edge. Change both places together.
void CTemplateGroupList::PaintItem(QPainter& painter, const QRect& rect, int item,
                                   bool selected) const {
    const int L = rect.left() + kIconInset;
    const int T = rect.top();
    const int h = fontMetrics().height();
    const bool landscape = IsLandscapeItem(item);
    const QPoint at = landscape ? QPoint(L + 10, T) : QPoint(L, T + 10);
    const QRect frame = landscape ? QRect(QPoint(L + 12, T + 18), QPoint(L + 152, T + 118))
                                  : QRect(QPoint(L + 18, T + 12), QPoint(L + 118, T + 152));
    const QRect label = landscape ? QRect(QPoint(L + 12, T + 123), QPoint(L + 152, T + 123 + h))
                                  : QRect(QPoint(L + 18, T + 154), QPoint(L + 118, T + 154 + h));
    const QImage picture = ItemPicture(item);
    painter.drawImage(at, picture);
    if (selected) {
        QPen pen(kSelectionFrameColour, kSelectionFrameWidth);
        // Qt's default join bevels the corners of a thick frame; the mitre keeps them square.
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame);
    } else if (item == m_hovered && !picture.isNull()) {
        // A quarter of the highlight over the picture's own pixels.
        QImage tinted = picture;
        QPainter t(&tinted);
        // This mode keeps the alpha of the picture, so the transparent margins around the page
        // receive no tint.
        t.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        QColor tint = palette().color(QPalette::Highlight);
        tint.setAlphaF(0.25f);
        t.fillRect(tinted.rect(), tint);
        t.end();
        painter.drawImage(at, tinted);
    }
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(font());
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     ItemText(item));
}

// The point travels only with the preview message; the other messages carry an empty QVariant.
void CTemplateGroupList::SendToParent(int message, intptr_t wParam, intptr_t lParam,
                                      const QPoint& point) {
    SendKavelMessage(parentWidget(), message, wParam, lParam,
                     message == UM_TEMPLATE_PREVIEW ? QVariant(point) : QVariant(), 0);
}

void CTemplateGroupList::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // A repeated event at the same point must not restart the wait or withdraw the preview. A move
    // to another point does both, so the full 1000 ms start again over an item.
    if (point == m_lastPoint) return;
    m_hoverTimer.stop();
    SendToParent(UM_TEMPLATE_PREVIEW, -1, 0);
    m_lastPoint = point;
    const int hovered = ItemAt(point);
    // Compared before m_hovered is replaced. The update only schedules a paint, which then runs
    // with the new value.
    if (hovered != m_hovered) viewport()->update();
    m_hovered = hovered;
    if (m_hovered >= 0) m_hoverTimer.start();
    CGroupedIconList::mouseMoveEvent(event);
}

// Cancels a pending preview and removes the tint, but sends no message to withdraw a preview
// already asked for.
void CTemplateGroupList::leaveEvent(QEvent* event) {
    m_hoverTimer.stop();
    if (m_hovered >= 0) viewport()->update();
    m_hovered = -1;
    CGroupedIconList::leaveEvent(event);
}

void CTemplateGroupList::OnHoverTimer() {
    m_hoverTimer.stop();
    // The last mouse point stands for the cursor: strictly inside the list, or no preview.
    const QPoint inList = viewport()->mapTo(this, m_lastPoint);
    // One pixel is cut off each side: in a list of 200 x 300 the point must lie within x 1 to 198
    // and y 1 to 298. The mouse point was first mapped from viewport to list coordinates to match.
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    const QRect bounds = ItemRect(m_hovered);
    if (m_hovered >= 0 && inside.contains(inList) && bounds.isValid())
        SendToParent(UM_TEMPLATE_PREVIEW, CataloguePosition(m_hovered), 0, bounds.topLeft());
    else
        SendToParent(UM_TEMPLATE_PREVIEW, -1, 0);
}

void CTemplateGroupList::mousePressEvent(QMouseEvent* event) {
    // A click closes any preview first, as activating the list does.
    SendToParent(UM_TEMPLATE_PREVIEW, -1, 0);
    // Other buttons go no further than withdrawing the preview; they leave the selection alone.
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
    const QPoint point = event->position().toPoint();
    if (GroupHitTest(point) != -1) {
        ClearItemSelection();
        SendToParent(UM_ENABLE_DONE, -1, 1);
        return;  // the view does not see a header click
    }
    CGroupedIconList::mousePressEvent(event);
    // Read after the base class has handled the press, so the message carries the resulting
    // selection. The last argument is 1 when nothing is selected and -1 when something is.
    const int selected = SelectedItem();
    SendToParent(UM_ENABLE_DONE, selected, selected < 0 ? 1 : -1);
}

void CTemplateGroupList::mouseDoubleClickEvent(QMouseEvent* event) {
    CGroupedIconList::mouseDoubleClickEvent(event);
    const int selected = SelectedItem();
    const QPoint point = event->position().toPoint();
    // With groups on, the item goes out first in UM_ENABLE_DONE and UM_CLICKED_DONE carries 0.
    // Without groups UM_CLICKED_DONE carries the item itself. Both are list item numbers, not
    // catalogue positions.
    if (IsGroupStateEnabled()) {
        if (GroupHitTest(point) != -1 || selected < 0 || ItemAt(point) < 0) return;
        SendToParent(UM_ENABLE_DONE, selected, -1);
        SendToParent(UM_CLICKED_DONE, 0, -1);
    } else {
        if (selected < 0 || ItemAt(point) < 0) return;
        SendToParent(UM_CLICKED_DONE, selected, -1);
    }
}

void CTemplateGroupList::focusOutEvent(QFocusEvent* event) {
    CGroupedIconList::focusOutEvent(event);
    m_hoverTimer.stop();
}

// Reports selections made without a press, for instance by keyboard. A cleared selection is not
// reported from here.
void CTemplateGroupList::selectionChanged(const QItemSelection& selected,
                                          const QItemSelection& deselected) {
    CGroupedIconList::selectionChanged(selected, deselected);
    const int item = SelectedItem();
    if (item >= 0) SendToParent(UM_ENABLE_DONE, item, -1);
}

CTemplatePreviewDialog::CTemplatePreviewDialog(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
    ORVI_LOG(0, kLogPrefix, "CTemplatePreviewDialog()");
    // Without tracking, move events would arrive only while a button is held, and moving the mouse
    // could not close the popup.
    setMouseTracking(true);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setFocusPolicy(Qt::StrongFocus);
}

CTemplatePreviewDialog::~CTemplatePreviewDialog() {
    ORVI_LOG(0, kLogPrefix, "~CTemplatePreviewDialog()");
}

void CTemplatePreviewDialog::SetBackgroundImage(const QImage& picture) {
    m_background = picture;
    update();
}

void CTemplatePreviewDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_background.isNull()) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    p.drawTiledPixmap(rect(), QPixmap::fromImage(m_background));
}

// The point (0, 0) stands for no point recorded yet, so the first move is only remembered. That
// keeps the popup open when it appears under a resting cursor; a later move to a different point
// asks the owner to close it.
void CTemplatePreviewDialog::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_lastPoint == QPoint(0, 0) || m_lastPoint == point) {
        m_lastPoint = point;
        return;
    }
    QWidget::mouseMoveEvent(event);
    PostKavelMessage(m_owner, UM_TEMPLATE_PREVIEW_CLOSED, 0, 0);
}

// A first argument of 1 marks a choice and comes with the template position; the requests from a
// move or the Return key send 0 for both.
void CTemplatePreviewDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        PostKavelMessage(m_owner, UM_TEMPLATE_PREVIEW_CLOSED, 1, m_position);
    QWidget::mousePressEvent(event);
}

void CTemplatePreviewDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        PostKavelMessage(m_owner, UM_TEMPLATE_PREVIEW_CLOSED, 0, 0);
        return;
    }
    QWidget::keyPressEvent(event);
}
