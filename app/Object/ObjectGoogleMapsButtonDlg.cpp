/*
 * Paints a translucent band over the map's bottom edge and lets mouse events through to what lies
 * beneath.
 */
#include "Object/ObjectGoogleMapsButtonDlg.h"

#include <QColor>
#include <QPaintEvent>
#include <QPainter>

CObjectGoogleMapsButtonDlg::CObjectGoogleMapsButtonDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ObjectGoogleMapsButtonDlg"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setEnabled(false);
}

void CObjectGoogleMapsButtonDlg::Place(int clientWidth, int clientHeight) {
    // With a client height of 700 the band starts at y 639.
    setGeometry(0, clientHeight - kHeight, clientWidth, kHeight);
}

void CObjectGoogleMapsButtonDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, kAlpha));
}
