/*
 * Fixes the pin's size and reports an empty place while it is hidden; the hit test takes its area
 * from that same place, so the two agree.
 */
#include "KavelCaptionButton.h"

CKavelCaptionButton::CKavelCaptionButton(QWidget* parent) : CKavelPinButton(parent) {
    setFixedSize(kSize, kSize);
}

CKavelCaptionButton::~CKavelCaptionButton() = default;

QRect CKavelCaptionButton::GetRect() const {
    return QRect(pos(), isHidden() ? QSize(0, 0) : QSize(kSize, kSize));
}

QSize CKavelCaptionButton::sizeHint() const {
    return isHidden() ? QSize(0, 0) : QSize(kSize, kSize);
}

bool CKavelCaptionButton::hitButton(const QPoint& pos) const {
    return QRect(QPoint(0, 0), GetRect().size()).contains(pos);
}
