/*
 * Turns mouse input into pans, zooms and right clicks on a map page, and paints the picture that
 * page composes. Control runs both ways: pointer events become calls on the page, and the page's
 * signals come back to repaint, open the menu, keep a place or report an error. The page is held
 * by plain pointer and used unchecked, so it must be valid at construction and for as long as this
 * widget gets paint, resize or input events.
 */
#include "Object/ObjectGoogleMapsView.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QString>
#include <QWheelEvent>

#include "Common/KavelDialog.h"
#include "CoreRegistry/CoreRegistry.h"
#include "Object/MapPage.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kViewLog = "[APP] ";
const QString kViewPositionValue = QStringLiteral("GoogleMapPosition");

}  // namespace

CObjectGoogleMapsView::CObjectGoogleMapsView(MapPage* page, QWidget* parent)
    : QWidget(parent), m_page(page) {
    setObjectName(QStringLiteral("ObjectGoogleMapsView"));
    // Qt no longer clears the background, so paintEvent has to cover the area itself, which is why
    // it fills with a plain colour while there is no picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_page, &MapPage::PictureChanged, this, qOverload<>(&QWidget::update));
    connect(m_page, &MapPage::MY_CONTEXTMENU, this, &CObjectGoogleMapsView::OpenMenu);
    connect(m_page, &MapPage::SEARCHPOSITIONGOOGLEMAP, this, &CObjectGoogleMapsView::KeepPlace);
    // KeepPlace runs first, so the signal carries the new place and the getters already agree with
    // it.
    connect(m_page, &MapPage::EXITGOOGLEMAP, this,
            [this](const QString& lat, const QString& lng, const QString& address) {
                KeepPlace(lat, lng, address);
                emit placeCaptured(m_position, m_address);
            });
    connect(m_page, &MapPage::SEARCHRESULTGOOGLEMAP, this, &CObjectGoogleMapsView::ShowError);
}

CObjectGoogleMapsView::~CObjectGoogleMapsView() = default;

void CObjectGoogleMapsView::KeepPlace(const QString& lat, const QString& lng,
                                      const QString& address) {
    // "52.1" and "4.3" become "52.1, 4.3".
    m_position = lat + QStringLiteral(", ") + lng;
    // The address arrives as its own field, ':' and all.
    m_address = address;
    CoreRegistry::setStringValue(kViewPositionValue, m_position);
}

void CObjectGoogleMapsView::ShowError(const QString& text) {
    // A further error can arrive while the box is open; it is dropped rather than stacked in a
    // second box.
    if (m_errorShowing) return;
    m_errorShowing = true;
    emit enableWindows(false);
    {
        // The inner block destroys the box before the windows are enabled again.
        COneButtonDialog box(window());
        // ZERO_RESULTS is Google's status for a search without a match. Any other text gets string
        // 105, so the page's own wording isn't shown.
        box.m_strMessage = KavelString(text.contains(QStringLiteral("ZERO_RESULTS")) ? 2185 : 105);
        box.m_strButtonText = KavelString(59441);
        box.m_strTitle = KavelString(59450);
        box.DoModal();
    }
    m_errorShowing = false;
    emit enableWindows(true);
}

void CObjectGoogleMapsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QImage map = m_page->Composed();
    if (map.isNull())
        painter.fillRect(rect(), QColor(0xE5, 0xE3, 0xDF));
    else
        painter.drawImage(0, 0, map);
}

void CObjectGoogleMapsView::resizeEvent(QResizeEvent* event) {
    m_page->SetViewSize(event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}

void CObjectGoogleMapsView::PressAt(QPoint at) {
    m_dragging = true;
    m_last = at;
}

// Each pan is relative to the previous point: a press at (100, 100) and moves to (110, 95) and
// (115, 95) pan by (10, -5) and then (5, 0).
void CObjectGoogleMapsView::MoveTo(QPoint at) {
    if (!m_dragging) return;
    const QPoint d = at - m_last;
    m_last = at;
    m_page->Pan(d.x(), d.y());
}

void CObjectGoogleMapsView::Release() {
    m_dragging = false;
}

// Only the sign of delta counts, so 120 and 360 both zoom by one step, at the pointer.
void CObjectGoogleMapsView::WheelAt(QPoint at, int delta) {
    if (delta == 0) return;
    m_page->ZoomAt(delta > 0 ? 1 : -1, at.x(), at.y());
}

// No menu is opened here; it opens when the page answers with MY_CONTEXTMENU.
void CObjectGoogleMapsView::RightClickAt(QPoint at) {
    m_page->RightClick(at.x(), at.y());
}

void CObjectGoogleMapsView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) PressAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) RightClickAt(event->position().toPoint());
}

void CObjectGoogleMapsView::mouseMoveEvent(QMouseEvent* event) {
    MoveTo(event->position().toPoint());
}

void CObjectGoogleMapsView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Release();
}

void CObjectGoogleMapsView::wheelEvent(QWheelEvent* event) {
    WheelAt(event->position().toPoint(), event->angleDelta().y());
}

// The menu is built once and kept as a child of the view; the enabled states are read from the
// page again on each call.
QMenu* CObjectGoogleMapsView::BuildContextMenu() {
    if (m_menu == nullptr) {
        m_menu = new QMenu(this);
        const struct {
            int id;
            const char* text;
        } items[] = {{ID_MAP_START_POINT, "Starting point"},
                     {ID_MAP_DESTINATION, "Destination"},
                     {ID_MAP_DIRECTIONS, "Get Directions"},
                     {ID_MAP_CLEAR, "Clear Map"}};
        for (const auto& item : items) {
            QAction* action = m_menu->addAction(tr(item.text));
            action->setData(item.id);
            // The id is captured by value because the table is gone once this function returns.
            connect(action, &QAction::triggered, this, [this, id = item.id] { RunCommand(id); });
        }
    }
    const QList<QAction*> actions = m_menu->actions();
    // 2 and 3 are positions in the table above, so reordering its rows means changing these too.
    actions[2]->setEnabled(m_page->getDirectionsEnabled());
    actions[3]->setEnabled(m_page->getClearMapEnabled());
    return m_menu;
}

void CObjectGoogleMapsView::RunCommand(int id) {
    switch (id) {
        case ID_MAP_START_POINT:
            m_page->setStartMarker();
            break;
        case ID_MAP_DESTINATION:
            m_page->setEndMarker();
            break;
        case ID_MAP_DIRECTIONS:
            m_page->getDirections();
            break;
        case ID_MAP_CLEAR:
            m_page->setClearMarkers();
            break;
        default:
            return;
    }
    // Called for its side effect: a command may change what the page allows, so a menu already
    // built is brought up to date.
    if (m_menu != nullptr) BuildContextMenu();
}

void CObjectGoogleMapsView::OpenMenu(int x, int y) {
    ORVI_LOG(1, kViewLog, "CObjectGoogleMapsView::OnContextMenu( x = %d, y = %d )", x, y);
    QPointer<QMenu> menu = BuildContextMenu();
    menu->exec(mapToGlobal(QPoint(x, y)));
}
