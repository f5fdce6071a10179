#include "Note/ToastPopup.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Common/ToastBand.h"

namespace {

const QColor kZoomBackground(89, 89, 89);

QFont ToastFont() {
    QFont font;
    font.setPixelSize(20);
    font.setWeight(QFont::Medium);
    return font;
}

}  // namespace

CToastPopup::CToastPopup(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("ToastPopup"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(ToastFont());
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CToastPopup::OnTimer);
    hide();
}

void CToastPopup::ShowToast(const QRect& anchor, const QString& text) {
    m_anchor = anchor;
    m_text = text;
    if (isVisible()) {
        m_timer.start(kShowMilliseconds);
        update();
        return;
    }
    show();
}

void CToastPopup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_width = QFontMetrics(font()).horizontalAdvance(m_text) + kTextMargin;
    const int x = (m_anchor.left() + m_anchor.right() + 1) / 2 - m_width / 2;
    setGeometry(x, m_anchor.bottom() + 1 - 48, m_width, kHeight);
    m_timer.start(kShowMilliseconds);
}

void CToastPopup::OnTimer() {
    m_timer.stop();
    hide();
    // The library selects its current folder again.
    if (GetMainFrameWindow() == nullptr) return;
    QString folder;
    SendMessageToMainFrame(UM_GET_SELECTED_NOTE_PATH, 0, reinterpret_cast<intptr_t>(&folder));
    SendToLibraryBar(UM_LIBRARY_NOTIFY_ITEM, 0, reinterpret_cast<intptr_t>(&folder));
}

void CToastPopup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintToastBand(painter, width(), font(), m_text, 0);
}

CZoomToast::CZoomToast(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ZoomToast"));
    QFont font;
    font.setPointSize(20);
    setFont(font);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_timer.stop();
        hide();
    });
    hide();
}

QString CZoomToast::ZoomText(float zoom) {
    const double percent = std::floor(static_cast<double>(zoom) * 100.0 + 0.5);
    if (!std::isfinite(percent) || percent < -2147483648.0 || percent > 2147483647.0)
        return QString();
    return QStringLiteral("%1%").arg(static_cast<int>(percent));
}

void CZoomToast::ShowZoom(float zoom) {
    m_zoom = zoom;
    if (isVisible()) {
        m_timer.stop();
        hide();
    }
    show();
}

void CZoomToast::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const QWidget* owner = parentWidget();
    const int w = owner != nullptr ? owner->width() : kWidth;
    const int h = owner != nullptr ? owner->height() : kHeight;
    setGeometry((w - kWidth) / 2, (h - kHeight) / 2, kWidth, kHeight);
    raise();
    m_timer.start(kShowMilliseconds);
}

void CZoomToast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath round;
    round.addRoundedRect(QRectF(rect()), 7.5, 7.5);
    painter.fillPath(round, kZoomBackground);
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 5, width(), height() - 5), Qt::AlignHCenter | Qt::AlignTop,
                     ZoomText(m_zoom));
}
