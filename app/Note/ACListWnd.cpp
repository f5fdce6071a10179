/*
 * Filters the search list into a display list, shows that beside the edit and turns keys and
 * clicks into a pick. FilterAndShow fills m_displayList, places the window, lays out the scroll
 * bar and sorts; MoveSelection and the mouse handlers then move m_nSelected, which GetString
 * reads. Painting and hit testing both count rows from m_nTopIndex, and m_nItems has to equal the
 * size of m_displayList because the loops index by it. Init must run before the list is used with
 * an edit, as it creates the scroll bar and measures the rows. Hiding resets the selection and
 * scroll position but keeps both lists and the user's size.
 */
#include "Note/ACListWnd.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "Note/ACEdit.h"
#include "Note/ACFind.h"

namespace {

// The platform's scroll bar side and border widths (SM_CYVSCROLL, SM_CXVSCROLL, SM_CYHSCROLL).
int ScrollExtent(const QWidget* widget) {
    return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
}
// Set as the contents margin, so Client() leaves out the frame that paintEvent draws. Window
// heights therefore add it twice.
constexpr int kBorder = 1;

// Views the string's own buffer without copying, so the result is valid only while text lives
// unchanged. FilterAndShow passes named locals for that reason.
std::u16string_view ListUnits(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

}  // namespace

CACListWnd::CACListWnd()
    // A tool-tip window: above the others and never activated (a platform may activate a shown
    // tool window, which would end the edit's input).
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt no longer clears the background with this attribute, so paintEvent has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // Moves must arrive without a pressed button, because hovering selects the item under the
    // pointer.
    setMouseTracking(true);
    setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    m_visibleTimer.setInterval(kOwnerCheckMs);
    // Compares with the rectangle stored in showEvent; any move or resize of the window around the
    // edit closes the list at the next tick.
    connect(&m_visibleTimer, &QTimer::timeout, this, [this] {
        if (OwnerRect() != m_rcOwner) hide();
    });
    m_scrollTimer.setInterval(kScrollStepMs);
    connect(&m_scrollTimer, &QTimer::timeout, this, &CACListWnd::ScrollStep);
    m_pickTimer.setSingleShot(true);
    m_pickTimer.setInterval(kPickPauseMs);
    connect(&m_pickTimer, &QTimer::timeout, this, &QWidget::hide);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive) hide();
            });
}

CACListWnd::~CACListWnd() = default;

// May be called again: the scroll bar is created once, while font, row height and layout are taken
// anew. The edit's font has to be set before the row is measured.
void CACListWnd::Init(CACEdit* owner) {
    m_pOwner = owner;
    if (m_scroll == nullptr) {
        m_scroll = new QScrollBar(Qt::Vertical, this);
        m_scroll->setFocusPolicy(Qt::NoFocus);
        connect(m_scroll, &QScrollBar::valueChanged, this, &CACListWnd::OnVScroll);
    }
    if (owner != nullptr) setFont(owner->font());
    // At least 1, because SetProp divides by it.
    m_nItemHeight = std::max(1, fontMetrics().boundingRect(QStringLiteral("Hg")).height());
    SetScroller();
    m_nItems = static_cast<int>(m_displayList.size());
    m_scroll->setValue(0);
    SetProp();
}

void CACListWnd::RemoveAll() {
    m_searchList.clear();
    m_displayList.clear();
    m_nItems = 0;
}

void CACListWnd::SetMode(bool anywhere) {
    m_nListMode = anywhere ? (m_nListMode | kMatchAnywhere) : (m_nListMode & ~kMatchAnywhere);
}

// Rebuilds the display list from the search list, then sizes, places and shows the window. With
// showAll the caller has filled the display list beforehand, and text and start are ignored.
int CACListWnd::FilterAndShow(const QString& text, int start, bool showAll) {
    const int before = static_cast<int>(m_displayList.size());
    if (!showAll) {
        if (m_pOwner == nullptr || text.isEmpty()) {
            hide();
            return -1;
        }
        m_displayList.clear();
        const QString pattern = m_bCaseSensitive ? text : text.toUpper();
        // start is the last index to skip: -1 begins at 0, 4 begins at 5.
        const int from = std::max(start + 1, 0);
        for (int i = from; i < m_searchList.size(); ++i) {
            QString candidate = m_searchList[i];
            // The prefix is added only for comparing; the display list gets the bare string, and
            // DrawItem adds the prefix again.
            if (m_chPrefix != 0) candidate.prepend(QChar(m_chPrefix));
            if (!m_bCaseSensitive) candidate = candidate.toUpper();
            const int found = ACFind::FindHangulAware(ListUnits(candidate), ListUnits(pattern));
            // Index 0 means the candidate begins with the pattern; the match-anywhere bit accepts
            // later positions too.
            const bool match = (m_nListMode & kMatchAnywhere) ? found >= 0 : found == 0;
            if (match) m_displayList.append(m_searchList[i]);
        }
    }
    m_nItems = static_cast<int>(m_displayList.size());
    if (m_nItems == 0) {
        hide();
        return 1;
    }
    if (m_pOwner != nullptr) {
        const QRect edit(m_pOwner->mapToGlobal(QPoint(0, 0)), m_pOwner->size());
        int width = edit.width();
        // With rows of 16 pixels, 5 items give 5 * 16 + 2 = 82 and 20 items give 8 * 16 + 2 = 130.
        // A size set with the grip replaces both dimensions, while the position still follows the
        // edit.
        int height = std::min(m_nItems, kMaxRows) * m_nItemHeight + 2 * kBorder;
        if (!m_rcUserSize.isEmpty()) {
            width = m_rcUserSize.width();
            height = m_rcUserSize.height();
        }
        int screenBottom = 0;
        if (const QScreen* screen = m_pOwner->screen())
            screenBottom = screen->geometry().y() + screen->geometry().height();
        const QRect status =
            m_pOwner->GetOwner() ? m_pOwner->GetOwner()->GetStatusBarRect() : QRect();
        const int statusBottom = status.isNull() ? 0 : status.y() + status.height();
        // Opens upward when the status bar ends less than 200 pixels above the screen's bottom:
        // 1080 - 1000 = 80 goes above. Without a status bar statusBottom is 0, so a screen bottom
        // of 200 or more opens it below.
        const bool above = screenBottom - statusBottom < 200;
        const int top = above ? edit.y() - height : edit.y() + edit.height();
        setGeometry(edit.x(), top, width, height);
    }
    // setGeometry causes no resize event when the size is unchanged, so the bar is laid out here
    // for the new item count as well.
    SetScroller();
    SetProp();
    show();
    raise();
    update();
    // An index into a list of another length means nothing. With showAll the count cannot differ
    // here, so the selection stays.
    if (m_nItems != before) m_nSelected = -1;
    // update() only queues a repaint, so the rows are in order when it runs.
    SortList();
    return 0;
}

// Sorting works on the copy, so the search list keeps its insertion order, to which
// FilterAndShow's start refers.
void CACListWnd::CopyList() {
    m_displayList = m_searchList;
    FilterAndShow(QString(), -1, true);
}

// Ignores case; strings that differ only in case may come out in either order.
void CACListWnd::SortList() {
    std::sort(m_displayList.begin(), m_displayList.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

// The page keys stop at the ends; only Up and Down step past them and wrap. From no selection
// (-1), Down gives item 0 and Up gives -2, which wraps to the last item. An empty list returns a
// null string.
QString CACListWnd::MoveSelection(int key) {
    const int last = m_nItems - 1;
    switch (key) {
        case Qt::Key_PageUp:
            m_nSelected = std::max(m_nSelected - m_nVisibleItems, 0);
            break;
        case Qt::Key_PageDown:
            m_nSelected = std::min(m_nSelected + m_nVisibleItems, last);
            break;
        case Qt::Key_End:
            m_nSelected = last;
            break;
        case Qt::Key_Home:
            m_nSelected = 0;
            break;
        case Qt::Key_Up:
            --m_nSelected;
            break;
        case Qt::Key_Down:
            ++m_nSelected;
            break;
        default:
            break;
    }
    if (m_nSelected < 0) m_nSelected = last;
    if (m_nSelected > last) m_nSelected = 0;
    EnsureVisible(m_nSelected, m_nItems <= kAnimateLimit);
    return GetString();
}

// The string comes without the prefix character.
QString CACListWnd::GetString() const {
    if (m_displayList.isEmpty()) return QString();
    if (m_nSelected < 0 || m_nSelected >= m_displayList.size()) return m_displayList.first();
    return m_displayList[m_nSelected];
}

bool CACListWnd::IsScrollBarShown() const {
    // isVisible() would be false while the list window itself is hidden, but the layout is
    // computed before show(); isHidden() reports the bar's own state.
    return m_scroll != nullptr && !m_scroll->isHidden();
}

int CACListWnd::ScrollBarWidth() const {
    return IsScrollBarShown() ? ScrollExtent(this) : 0;
}

// Puts the bar at the right edge and leaves a square of its width free below for the grip. With a
// client of 200 x 130 at (1, 1) and extent 17 the bar covers y 0 to 113 and the grip starts at
// 114. SetProp has to follow, since setValue is limited by the range still in force.
void CACListWnd::SetScroller() {
    if (m_scroll == nullptr) return;
    const QRect client = Client();
    const int extent = ScrollExtent(this);
    m_scroll->setGeometry(client.right() + 1 - extent, client.top() - 1, extent,
                          std::max(0, client.height() - extent + 1));
    // Blocked so that the value does not come back through OnVScroll.
    const QSignalBlocker block(m_scroll);
    m_scroll->setValue(m_nTopIndex);
}

// Derives the whole rows that fit, the bar's range and its visibility from the client height. An
// empty list leaves the old values, as nothing is drawn.
void CACListWnd::SetProp() {
    if (m_scroll == nullptr || m_nItems == 0) return;
    m_nVisibleItems = Client().height() / m_nItemHeight;
    const QSignalBlocker block(m_scroll);
    // The highest value shows a full last page: 20 items with 8 visible give 19 - 7 = 12, rows 12
    // to 19.
    m_scroll->setRange(0, std::max(0, m_nItems - 1 - std::max(m_nVisibleItems - 1, 0)));
    m_scroll->setPageStep(std::max(m_nVisibleItems, 1));
    m_scroll->setVisible(m_nItems - 1 >= m_nVisibleItems);
    // After the list shrinks or the window grows, the top moves back to fill the page: 10 items, 8
    // visible and top 5 become top 2.
    if (m_nItems - m_nTopIndex < m_nVisibleItems)
        m_nTopIndex = std::max(m_nItems - m_nVisibleItems, 0);
    m_scroll->setValue(m_nTopIndex);
}

void CACListWnd::OnVScroll(int value) {
    const int top = std::clamp(value, 0, std::max(m_nItems - m_nVisibleItems, 0));
    if (top == m_nTopIndex) return;
    m_nTopIndex = top;
    update();
}

// Scrolls by the least amount: with 8 rows visible from 0, index 10 makes 3 the top row, and an
// index above the top becomes the top row. When animated it only sets the target, so m_nTopIndex
// is still the old one on return.
bool CACListWnd::EnsureVisible(int index, bool animate) {
    const int bottomTop = std::max(m_nItems - m_nVisibleItems, 0);
    int target = m_nTopIndex;
    if (index >= m_nTopIndex + m_nVisibleItems)
        target = std::min(index - m_nVisibleItems + 1, bottomTop);
    else if (index < m_nTopIndex)
        target = std::max(index, 0);
    if (target == m_nTopIndex) return false;
    if (animate) {
        m_scrollTarget = target;
        if (!m_scrollTimer.isActive()) m_scrollTimer.start();
        return true;
    }
    // A running animation would otherwise pull the list back to its earlier target.
    m_scrollTimer.stop();
    m_nTopIndex = target;
    const QSignalBlocker block(m_scroll);
    if (m_scroll != nullptr) m_scroll->setValue(m_nTopIndex);
    update();
    return true;
}

// Moves one row per tick; the tick after arrival stops the timer. A target changed on the way
// simply redirects it.
void CACListWnd::ScrollStep() {
    if (m_scrollTarget < 0 || m_scrollTarget == m_nTopIndex) {
        m_scrollTimer.stop();
        return;
    }
    m_nTopIndex += m_scrollTarget > m_nTopIndex ? 1 : -1;
    if (m_scroll != nullptr) {
        const QSignalBlocker block(m_scroll);
        m_scroll->setValue(m_nTopIndex);
    }
    // Paints at once, so that each step is seen instead of being merged with the next.
    repaint();
}

void CACListWnd::SelectItem() {
    // With nothing selected (-1) this returns to the top row.
    EnsureVisible(m_nSelected, false);
    update();
}

QRect CACListWnd::ItemRect(int index) const {
    const int width = Client().width() - ScrollBarWidth();
    const QPoint origin = Client().topLeft();
    // Rows above the top index get positions above the client area. With rows of 16 pixels, the
    // fourth visible one starts at 1 + 3 * 16 = 49.
    return QRect(origin.x() + 2, origin.y() + m_nItemHeight * (index - m_nTopIndex), width - 2,
                 m_nItemHeight);
}

// Changes the selection as a side effect; a miss leaves it as it was. The scroll bar's strip and
// the two pixels left of the items belong to no item.
int CACListWnd::HitTest(const QPoint& point) {
    for (int i = m_nTopIndex; i < m_nItems; ++i) {
        const QRect r = ItemRect(i);
        if (r.top() > Client().bottom()) break;
        if (r.contains(point)) {
            m_nSelected = i;
            return i;
        }
    }
    return -1;
}

QRect CACListWnd::GripRect() const {
    const int extent = ScrollExtent(this);
    return QRect(width() - extent, height() - extent, extent, extent);
}

// Uses the edit's parent when there is one, in screen coordinates, so moving the top-level window
// changes the result too.
QRect CACListWnd::OwnerRect() const {
    if (m_pOwner == nullptr) return {};
    const QWidget* around = m_pOwner->parentWidget() ? m_pOwner->parentWidget() : m_pOwner;
    return QRect(around->mapToGlobal(QPoint(0, 0)), around->size());
}

QSize CACListWnd::MinimumTrackSize() const {
    const int extent = ScrollExtent(this);
    const int floor = 2 * extent + 2 * kBorder + extent;
    int height = m_nItems * m_nItemHeight + 2 * kBorder;
    // A list that overflows or is tall enough may shrink to the floor; a shorter one keeps all its
    // rows. With extent 17 the floor is 53: two visible rows of 16 give 34, five give 82 and so
    // 53.
    if (m_nItems - 1 >= m_nVisibleItems || height >= floor) height = floor;
    const int width = m_pOwner != nullptr ? m_pOwner->width() : 4 * extent;
    return {width, height};
}

void CACListWnd::DrawItem(QPainter& painter, int index, int width) {
    const int h = m_nItemHeight;
    // Relative to the off-screen picture, so the client's origin is not added as it is in
    // ItemRect.
    const int y = h * (index - m_nTopIndex);
    if (index == m_nSelected) painter.fillRect(QRect(0, y, width, h), m_clrSelection);
    QString text = m_displayList[index];
    if (m_chPrefix != 0) text.prepend(QChar(m_chPrefix));
    const Qt::CaseSensitivity cs = m_bCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int from = static_cast<int>(text.indexOf(m_strMatch, 0, cs));
    // The list also matches syllables still being composed, which indexOf does not find. Then the
    // units shared with the start of the item are coloured: "abx" colours "ab" in "abc".
    if (from < 0) from = 0;
    int length = 0;
    while (length < m_strMatch.size() && from + length < text.size() &&
           QString::compare(text.mid(from + length, 1), m_strMatch.mid(length, 1), cs) == 0)
        ++length;
    const QFontMetrics metrics(painter.font());
    const QString before = text.left(from);
    const QString range = text.mid(from, length);
    const QString after = text.mid(from + length);
    const QColor ink = palette().color(QPalette::WindowText);
    int x = 2;
    const QRect row(0, y, width, h);
    painter.setPen(ink);
    painter.drawText(row.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, before);
    x += metrics.horizontalAdvance(before);
    painter.setPen(m_clrMatch);
    painter.drawText(row.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, range);
    x += metrics.horizontalAdvance(range);
    painter.setPen(ink);
    painter.drawText(row.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, after);
}

// Draws the rows into a picture of the client area without the bar, then copies it inside the
// frame, so a partly visible last row is cut off there.
void CACListWnd::paintEvent(QPaintEvent*) {
    const QRect client = Client();
    const int extent = ScrollExtent(this);
    // A QImage without width or height is null and cannot be painted on, hence at least 1.
    const int width = std::max(1, client.width() - ScrollBarWidth());
    const int height = std::max(1, client.height());
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(palette().color(QPalette::Base));
    const QPalette& colours = palette();
    const QColor gripPens[4] = {colours.color(QPalette::Base), colours.color(QPalette::Button),
                                colours.color(QPalette::Dark), colours.color(QPalette::Dark)};
    auto drawGrip = [&](QPainter& p, int right, int bottom) {
        for (int i = 0; i < 20 && i < extent; ++i) {
            p.setPen(gripPens[i % 4]);
            p.drawLine(right - extent + i + 1, bottom, right, bottom - extent + i + 1);
        }
    };
    {
        QPainter p(&picture);
        p.setFont(font());
        for (int i = m_nTopIndex; i < m_nItems; ++i) {
            if (m_nItemHeight * (i - m_nTopIndex) >= height) break;
            DrawItem(p, i, width);
        }
        // Without a bar the grip lies over the corner of the rows. With one it gets its own square
        // below the bar, which the picture does not cover and which is filled further down.
        if (!IsScrollBarShown()) drawGrip(p, width - 1, height - 1);
    }
    QPainter screen(this);
    screen.setPen(palette().color(QPalette::WindowText));
    screen.drawRect(rect().adjusted(0, 0, -1, -1));
    screen.drawImage(client.topLeft(), picture);
    if (IsScrollBarShown()) {
        const QRect grip(client.right() + 1 - extent, client.bottom() + 1 - extent, extent, extent);
        screen.fillRect(grip, colours.color(QPalette::Button));
        drawGrip(screen, grip.right(), grip.bottom());
    }
}

void CACListWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    SetScroller();
    SetProp();
    // Non-empty only after the grip has been pressed; from then on each resize updates the size
    // that FilterAndShow reuses.
    if (!m_rcUserSize.isEmpty()) m_rcUserSize = geometry();
}

void CACListWnd::showEvent(QShowEvent* event) {
    m_visibleTimer.start();
    // The baseline for the timer's check; an outdated one would close the list at the first tick.
    m_rcOwner = OwnerRect();
    QWidget::showEvent(event);
}

// Stops the timers, so a pending pick pause cannot close a list opened again meanwhile, and ends a
// grip drag.
void CACListWnd::hideEvent(QHideEvent* event) {
    m_visibleTimer.stop();
    m_scrollTimer.stop();
    m_pickTimer.stop();
    m_resizing = false;
    m_nSelected = -1;
    m_nTopIndex = 0;
    QWidget::hideEvent(event);
}

void CACListWnd::keyPressEvent(QKeyEvent* event) {
    QWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape) hide();
}

void CACListWnd::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        hide();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // Tested before the items, because the grip overlaps the client area. Storing the geometry
    // here is what turns on keeping the size.
    if (GripRect().contains(point)) {
        m_rcUserSize = geometry();
        m_resizing = true;
        // Screen coordinates, together with the starting size, let each move compute the new size
        // from the total distance, without adding up rounding or clamped steps.
        m_resizeFrom = event->globalPosition().toPoint();
        m_resizeStart = size();
        return;
    }
    if (!Client().contains(point)) {
        hide();
        return;
    }
    const int index = HitTest(point);
    if (index < 0) return;
    // The clicked row may be cut off at the bottom, so it is scrolled fully into view.
    EnsureVisible(index, true);
    m_nSelected = index;
    update();
    // The selection is set before this call, so GetString already gives the clicked item. The list
    // then stays open for the pause to show the pick.
    if (m_pOwner != nullptr) m_pOwner->OnUpdateFromList(CACEdit::kUpdatePicked);
    m_pickTimer.start();
}

void CACListWnd::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_resizing) {
        const QPoint delta = event->globalPosition().toPoint() - m_resizeFrom;
        const QSize floor = MinimumTrackSize();
        // From 200 x 130, a drag of (30, -100) asks for 230 x 30; with a floor height of 53 it
        // becomes 230 x 53, provided the edit is no wider than 230.
        resize(std::max(m_resizeStart.width() + delta.x(), floor.width()),
               std::max(m_resizeStart.height() + delta.y(), floor.height()));
        return;
    }
    setCursor(GripRect().contains(point) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
    const int before = m_nSelected;
    HitTest(point);
    // Repaints only when the pointer has reached another item.
    if (m_nSelected != before) update();
}

void CACListWnd::mouseReleaseEvent(QMouseEvent* event) {
    // Only the drag ends here; resizeEvent has already stored the size.
    if (event->button() == Qt::LeftButton) m_resizing = false;
}
