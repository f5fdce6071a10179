#include "FileManager/EmptyStateView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QPainter>
#include <cstring>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kEmptyViewLog = "[APP] ";
constexpr int kEmptyTextMargin = 10;
}  // namespace

CEmptyStateView::CEmptyStateView(const Look& look, const char* className, QWidget* parent)
    : QWidget(parent), m_look(look), m_className(className) {
    ORVI_LOG(0, kEmptyViewLog, "%s()", className);
    m_picture = LoadPngResourceImage(static_cast<unsigned>(look.pictureId));
    setFocusPolicy(Qt::ClickFocus);
}

CEmptyStateView::~CEmptyStateView() {
    ORVI_LOG(0, kEmptyViewLog, "~%s()", m_className);
}

QString CEmptyStateView::TitleText() const {
    return KavelString(m_look.titleId);
}

QString CEmptyStateView::BodyText() const {
    return m_look.textId != 0 ? KavelString(m_look.textId) : QString();
}

CEmptyStateView::Layout CEmptyStateView::LayoutFor(const QSize& size) const {
    const int cx = size.width() / 2;
    const int cy = size.height() / 2;
    Layout out;
    const QSize picture = m_picture.isNull() ? QSize() : m_picture.size();
    out.picture = QRect(QPoint(cx, cy) + m_look.pictureOffset, picture);
    out.title = QRect(QPoint(0, cy + m_look.titleTop),
                      QPoint(size.width() - 1, cy + m_look.titleBottom - 1));
    if (m_look.textId != 0)
        out.text = QRect(QPoint(kEmptyTextMargin, cy + m_look.textTop),
                         QPoint(size.width() - kEmptyTextMargin - 1, cy + m_look.textBottom - 1));
    return out;
}

void CEmptyStateView::paintEvent(QPaintEvent*) {
    if (std::strcmp(m_className, "CNoSearchView") != 0) ORVI_LOG(0, kEmptyViewLog, "OnPaint()");
    QPainter p(this);
    p.fillRect(rect(), m_look.background);
    const Layout layout = LayoutFor(size());
    QFont font;
    const QString family = UiLogFont.family();
    font.setFamily(family.isEmpty() ? QApplication::font().family() : family);
    font.setPixelSize(kFontPixels);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    p.setFont(font);
    p.setPen(QColor::fromRgba(kTextColour));
    p.drawText(layout.title, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, TitleText());
    const QString body = BodyText();
    if (!body.isEmpty())
        p.drawText(layout.text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, body);
    if (!m_picture.isNull()) p.drawImage(layout.picture.topLeft(), m_picture);
}

void CEmptyStateView::mousePressEvent(QMouseEvent* event) {
    setFocus();
    QWidget::mousePressEvent(event);
}

void CEmptyStateView::contextMenuEvent(QContextMenuEvent* event) {
    // No menu of its own.
    event->accept();
}

QPoint CEmptyStateView::MenuPoint(const QContextMenuEvent* event) const {
    QPoint client = event->pos();
    if (client.x() < 0 || client.y() < 0) client = mapFromGlobal(QCursor::pos()) + client;
    if (!rect().contains(client)) client = QPoint(0, 0);
    return mapToGlobal(client);
}
