/*
 * Keeps a separate shadow window in step with the window it was attached to. Attach creates the
 * shadow window and installs an event filter, which turns the window's events into moving,
 * rebuilding, showing or hiding the shadow. Redraw joins the frame size, the outline per row and
 * the parameters into a picture through BuildShadowBits and places the result. The bits in
 * m_nState decide what an event does, and m_bPendingRedraw carries a rebuild over to the next
 * paint.
 */
#include "Common/WndShadow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <algorithm>

namespace {

// The shadow window: shows its picture and nothing else.
class ShadowWindow : public QWidget {
public:
    // The flags and attributes keep the shadow passive: clicks go through it, it takes no focus,
    // and showing it does not activate it.
    ShadowWindow()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                               Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("BrindleShadowWnd"));
    }
    QImage picture;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Source mode copies the picture's alpha into the window instead of blending it with what
        // is already there.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, picture);
    }
};

int ClampSigned(int value) {
    return std::clamp(value, -128, 127);
}
int ClampUnsigned(unsigned value) {
    return static_cast<int>(std::min(value, 255u));
}

}  // namespace

CWndShadow::CWndShadow() = default;

CWndShadow::~CWndShadow() {
    // The pointer is null when the shadowed window went first, and deleting null does nothing.
    delete m_shadow.data();
}

bool CWndShadow::IsSupported() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("offscreen");
}

std::vector<ShadowSpan> CWndShadow::OutlineOf(const QSize& size, const QRegion& mask) {
    const int w = std::max(size.width(), 0);
    const int h = std::max(size.height(), 0);
    // Each row starts as an empty span, left at the width and right at 0, and stays so where the
    // mask covers nothing.
    std::vector<ShadowSpan> rows(static_cast<size_t>(h), ShadowSpan{w, 0});
    if (mask.isEmpty()) {
        std::fill(rows.begin(), rows.end(), ShadowSpan{0, w});
        return rows;
    }
    // The first and last covered column of each row, from the region's rectangles.
    std::vector<ShadowSpan> found(static_cast<size_t>(h), ShadowSpan{w, -1});
    // Clipping to the window keeps the rectangles' rows valid as indexes. A row covered at columns
    // 3 to 5 and 8 to 9 is found as {3, 9} and becomes the span {3, 10}: gaps inside a row are
    // dropped and the right end is exclusive.
    for (const QRect& r : mask.intersected(QRect(0, 0, w, h))) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            ShadowSpan& span = found[static_cast<size_t>(y)];
            span.left = std::min(span.left, r.left());
            span.right = std::max(span.right, r.right());
        }
    }
    for (int y = 0; y < h; ++y) {
        const ShadowSpan& span = found[static_cast<size_t>(y)];
        if (span.right >= span.left) rows[static_cast<size_t>(y)] = {span.left, span.right + 1};
    }
    return rows;
}

void CWndShadow::Attach(QWidget* window) {
    // One object follows one window: a second Attach is ignored while the first window lives.
    if (window == nullptr || !IsSupported() || !m_window.isNull()) return;
    m_window = window;
    auto* shadow = new ShadowWindow;
    m_shadow = shadow;
    // The shadow window goes with the shadowed one.
    connect(window, &QObject::destroyed, this, [this] { delete m_shadow.data(); });
    m_lastSize = window->size();
    // A window still hidden gets its shadow from the Show event, a minimized or maximized one from
    // the state change that restores it.
    if (!window->isVisible()) {
        m_nState = kEnabled;
    } else if (window->isMinimized() || window->isMaximized()) {
        m_nState = kEnabled | kWindowVisible;
    } else {
        m_nState = kEnabled | kShadowVisible | kWindowVisible;
        Redraw();
        m_shadow->show();
    }
    window->installEventFilter(this);
}

void CWndShadow::SetShadowSize(int size) {
    m_params.size = ClampSigned(size);
    RedrawIfVisible();
}

void CWndShadow::SetShadowSharpness(unsigned value) {
    m_params.sharpness = ClampUnsigned(value);
    RedrawIfVisible();
}

void CWndShadow::SetShadowDarkness(unsigned value) {
    m_params.darkness = ClampUnsigned(value);
    RedrawIfVisible();
}

void CWndShadow::SetShadowOffset(int x, int y) {
    m_params.offsetX = ClampSigned(x);
    m_params.offsetY = ClampSigned(y);
    RedrawIfVisible();
}

void CWndShadow::SetShadowColor(QRgb color) {
    m_params.color = color & 0xFFFFFFu;
    RedrawIfVisible();
}

void CWndShadow::RedrawIfVisible() {
    // While the shadow is hidden only the parameter changes; the Show and restore branches of the
    // filter call Redraw before they show it.
    if (m_nState & kShadowVisible) Redraw();
}

QPoint CWndShadow::ShadowOrigin() const {
    // With the frame at x = 100, an offset of 5 and a size of 10, the shadow window starts at 95.
    const QRect frame = m_window->frameGeometry();
    return {frame.left() + m_params.offsetX - m_params.size,
            frame.top() + m_params.offsetY - m_params.size};
}

QImage CWndShadow::GetShadowImage() const {
    auto* shadow = static_cast<ShadowWindow*>(m_shadow.data());
    return shadow != nullptr ? shadow->picture : QImage();
}

void CWndShadow::Redraw() {
    if (m_window.isNull() || m_shadow.isNull()) return;
    auto* shadow = static_cast<ShadowWindow*>(m_shadow.data());
    const QSize size = m_window->frameGeometry().size();
    ShadowBitmap bits;
    if (!BuildShadowBits(bits, size.width(), size.height(), OutlineOf(size, m_window->mask()),
                         m_params)) {
        shadow->picture = QImage();
        shadow->hide();
        return;
    }
    QImage picture(bits.width, bits.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < bits.height; ++y) {
        std::copy_n(bits.pixels.begin() + static_cast<ptrdiff_t>(y) * bits.width, bits.width,
                    reinterpret_cast<uint32_t*>(picture.scanLine(y)));
    }
    shadow->picture = std::move(picture);
    shadow->setGeometry(QRect(ShadowOrigin(), QSize(bits.width, bits.height)));
    shadow->update();
}

void CWndShadow::ShowShadow() {
    if (!m_shadow.isNull()) m_shadow->show();
    m_nState |= kShadowVisible;
}

void CWndShadow::HideShadow() {
    if (!m_shadow.isNull()) m_shadow->hide();
    m_nState &= static_cast<uint8_t>(~kShadowVisible);
}

bool CWndShadow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window.data() || m_shadow.isNull())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::Move:
            if (m_nState & kShadowVisible) m_shadow->move(ShadowOrigin());
            break;
        case QEvent::Resize:
            if ((m_nState & kEnabled) && (m_nState & kWindowVisible) &&
                !(m_window->isMaximized() || m_window->isMinimized())) {
                const QSize now = m_window->size();
                // A larger window may not have its new mask yet: the next paint rebuilds.
                if (now.width() > m_lastSize.width() || now.height() > m_lastSize.height())
                    m_bPendingRedraw = true;
                else
                    Redraw();
                if (!(m_nState & kShadowVisible)) ShowShadow();
            }
            // Kept up to date in every state, so the next test for growth compares with the size
            // just before it.
            m_lastSize = m_window->size();
            break;
        case QEvent::WindowStateChange:
            if (!(m_nState & kEnabled)) break;
            if (m_window->isMaximized() || m_window->isMinimized()) {
                // HideShadow leaves kWindowVisible set, which lets the branch below bring the
                // shadow back on restore.
                HideShadow();
            } else if ((m_nState & kWindowVisible) && !(m_nState & kShadowVisible)) {
                Redraw();
                ShowShadow();
            }
            break;
        case QEvent::Paint:
        case QEvent::UpdateRequest:
            if (m_bPendingRedraw) {
                m_bPendingRedraw = false;
                Redraw();
            }
            break;
        case QEvent::Show:
            if ((m_nState & kEnabled) && !(m_nState & kWindowVisible)) {
                m_nState |= kWindowVisible;
                if (!(m_window->isMaximized() || m_window->isMinimized())) {
                    // The picture is built at once for the first display and again at the next
                    // paint, by when the mask may have changed.
                    m_bPendingRedraw = true;
                    Redraw();
                    ShowShadow();
                }
            }
            break;
        case QEvent::Hide:
            if (m_nState & kEnabled) {
                HideShadow();
                // With this bit cleared, the next Show event builds and shows the shadow again.
                m_nState &= static_cast<uint8_t>(~kWindowVisible);
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
