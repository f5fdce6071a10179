// The bookmark tab's tool tip.

#include "Note/PageIndexToolTip.h"

#include <QFont>
#include <QFontMetrics>
#include <QPalette>

#include "Common/KavelDialog.h"

namespace {

constexpr int kTipFontPixels = 14;
const QColor kTipBackground(250, 250, 250);

}  // namespace

// The window takes no mouse events, so showing it under the pointer doesn't take the mouse from
// the widget below.
CPageIndexToolTip::CPageIndexToolTip(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("pageIndexToolTip"));
    setFrameShape(QFrame::Box);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without this a child label leaves its background unpainted, and the Window colour set below
    // would not show.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kTipBackground);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    QFont font = UiLogFont;
    font.setPixelSize(kTipFontPixels);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
}

void CPageIndexToolTip::SetToolTipText(const QString& text) {
    m_text = text;
    // While hidden only m_text changes; showEvent copies it into the label.
    if (isVisible()) setText(m_text);
}

// Measures m_text, not the label's own text, so the size is right even before the window shows.
QSize CPageIndexToolTip::GetTextSize() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_text), metrics.height());
}

void CPageIndexToolTip::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    setText(m_text);
}
