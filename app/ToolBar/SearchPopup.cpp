#include "ToolBar/SearchPopup.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "orvi/Log.h"

CSearchPopup::CSearchPopup(QWidget* parent) : CKavelDialog(1515, parent) {
    ORVI_LOG(0, "[APP] ", "SelectPopup()");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont font = UiLogFont;
    font.setPixelSize(16);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    m_message = MakeDialogText(this, "Message");
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { done(IDOK); });
}

void CSearchPopup::Prepare() {
    const QFontMetrics metrics(font());
    const int cx = metrics.horizontalAdvance(m_strMessage);
    const int cy = metrics.height();
    m_message->setGeometry(80, 35, cx, cy);
    setFixedSize(cx + 150, 120);
    if (QWidget* owner = parentWidget()) MoveCentredOver(this, owner);
    const QString okText = KavelString(59441);
    const int cxOk = metrics.horizontalAdvance(okText);
    m_ok->setGeometry(width() - cxOk - 55, height() - 28, cxOk + 50, 23);
    m_message->setText(m_strMessage);
    m_ok->setText(okText);
    setWindowTitle(m_strTitle);
    m_icon = KavelIconPicture(1468);
}

void CSearchPopup::showEvent(QShowEvent* event) {
    Prepare();
    CKavelDialog::showEvent(event);
}

void CSearchPopup::paintEvent(QPaintEvent* event) {
    CKavelDialog::paintEvent(event);
    if (m_icon.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QRect(30, 29, 30, 30), m_icon);
}
