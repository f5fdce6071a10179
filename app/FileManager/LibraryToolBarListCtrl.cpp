/*
 * Draws the path bar and turns a click on it into a request to show a folder. SetSegments stores
 * the names and resets the widths, and FitColumnWidths must follow it, because painting and hit
 * testing both go by the widths. A click is mapped to a column by ColumnAt, to a path by
 * GetColumnFolderPath, and sent to the library pane.
 */
#include "FileManager/LibraryToolBarListCtrl.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "FileManager/KVXListCtrl.h"
#include "FileManager/LibraryMessages.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kPathBarLog = "[APP] ";
constexpr int kPathBarTagsView = 8;
constexpr int kPathBarTimeView = 9;
constexpr int kMaxColumnWidth = 32767;  // widths travel as 16-bit values
}  // namespace

CLibraryToolBarListCtrl::CLibraryToolBarListCtrl(QWidget* parent) : QWidget(parent) {
    ORVI_LOG(0, kPathBarLog, "PreSubclassWindow()");
    const QString family = UiLogFont.family();
    m_font.setFamily(family.isEmpty() ? QApplication::font().family() : family);
    m_font.setPointSize(10);
    m_arrow = LoadPngResourceImage(kArrowPicture);
    m_background = LoadPngResourceImage(kBackgroundPicture);
    // The bar takes no focus itself; a press hands the focus to the parent.
    setFocusPolicy(Qt::NoFocus);
}

CLibraryToolBarListCtrl::~CLibraryToolBarListCtrl() = default;

void CLibraryToolBarListCtrl::SetSegments(const QStringList& segments) {
    m_segments = segments;
    // Columns start at width 0, so until FitColumnWidths runs nothing is painted and ColumnAt
    // finds no column.
    m_widths.assign(static_cast<size_t>(segments.size()), 0);
    update();
}

int CLibraryToolBarListCtrl::ColumnWidth(int column) const {
    if (column < 0 || column >= ColumnCount()) return 0;
    return m_widths[static_cast<size_t>(column)];
}

int CLibraryToolBarListCtrl::ColumnTextWidth(int column) const {
    if (column < 0 || column >= ColumnCount()) return 0;
    return QFontMetrics(m_font).horizontalAdvance(m_segments[column]) + kTextPadding;
}

// Widths are given out from the last column back to the first, so the shown folder is served first
// and its ancestors share what is left. A last column that does not fit takes all but 50, which
// leaves room for a piece of its parent: of 300 it gets 250. Columns for which nothing is left
// stay at 0.
void CLibraryToolBarListCtrl::FitColumnWidths(int available) {
    const int n = ColumnCount();
    auto set = [this](int column, long long width) {
        m_widths[static_cast<size_t>(column)] =
            static_cast<int>(std::clamp<long long>(width, 0, kMaxColumnWidth));
    };
    long long used = 0;
    for (int i = n - 1; i >= 0; --i) {
        set(i, 0);
        const long long t = ColumnTextWidth(i);
        if (used + t <= available) {
            set(i, t);
        } else if (i == n - 1) {
            set(i, static_cast<long long>(available) - 50);
        } else if (available - used > 40) {
            set(i, available - used);
        } else if (available - used > 0) {
            // A sliver of 40 or less is widened at the cost of the last column. With 200 available
            // and text widths 60, 90 and 100, the last two take 190; the first gets 40 and the
            // last shrinks to 70, which again makes 200.
            const long long w = std::min<long long>(t, 40);
            set(i, w);
            set(n - 1, ColumnWidth(n - 1) + (available - w - used));
            // The addition below then takes used past the limit, so every column further left
            // stays at 0.
            used = available;
        }
        used += ColumnWidth(i);
    }
    update();
}

int CLibraryToolBarListCtrl::ColumnAt(int x) const {
    int left = 0;
    for (int i = 0; i < ColumnCount(); ++i) {
        const int width = ColumnWidth(i);
        if (x >= left && x < left + width) return i;
        left += width;
    }
    return -1;
}

QString CLibraryToolBarListCtrl::GetColumnFolderPath(int column) const {
    if (m_strFolderPath.isEmpty()) return QString();
    // Segment 0 is a label standing for the data folder, so names are appended from segment 1:
    // column 2 of Library, Work, Plans gives Work/Plans below the data folder. Column -1 runs no
    // loop and gives the data folder too.
    QString path = CKVXListCtrl::DataFolder();
    for (int i = 1; i <= column && i < ColumnCount(); ++i) path += QLatin1Char('/') + m_segments[i];
    return path;
}

void CLibraryToolBarListCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_background.isNull()) p.drawTiledPixmap(rect(), QPixmap::fromImage(m_background));
    p.setFont(m_font);
    p.setPen(QColor(0x33, 0x33, 0x33));
    int left = 0;
    for (int i = 0; i < ColumnCount(); ++i) {
        const int width = ColumnWidth(i);
        if (width > 0) {
            const QRect cell(left, 0, width, height());
            p.save();
            // Long names are cut at the cell's edge instead of running into the next segment.
            p.setClipRect(cell);
            int x = left + 4;
            if (i > 0 && !m_arrow.isNull()) {
                p.drawImage(QPoint(x, (height() - m_arrow.height()) / 2), m_arrow);
                x += m_arrow.width() + 4;
            }
            p.drawText(QRect(x, 0, cell.right() - x, height()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_segments[i]);
            p.restore();
        }
        left += width;
    }
}

void CLibraryToolBarListCtrl::mousePressEvent(QMouseEvent* event) {
    // In the tags and time views a press only moves the focus; no folder is requested.
    const int type = GetLibraryViewType();
    if (type == kPathBarTagsView || type == kPathBarTimeView) {
        if (parentWidget() != nullptr) parentWidget()->setFocus();
        return;
    }
    m_nClickedColumn = ColumnAt(event->position().toPoint().x());
    QString path = GetColumnFolderPath(m_nClickedColumn);
    // The message carries the address of a local string, so the receiver has to read it before the
    // call returns.
    SendToLibraryBar(LibraryMsg::kFileChanged, 4, reinterpret_cast<intptr_t>(&path));
    update();
    if (parentWidget() != nullptr) parentWidget()->setFocus();
}
