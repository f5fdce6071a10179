#include "Object/PropertyPane.h"

#include <QKeyEvent>
#include <QPainter>

#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Object/PropertyMain.h"
#include "Object/PropertyPaneValues.h"

CObjectPropertyPane::CObjectPropertyPane(int templateId, CObjectPropertyMain* owner,
                                         QWidget* parent)
    : QWidget(parent), m_templateId(templateId), m_owner(owner) {
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

CObjectPropertyPane::~CObjectPropertyPane() = default;

void CObjectPropertyPane::InitialUpdate() {
    OnInitialUpdate();
    m_initialised = true;
}

bool CObjectPropertyPane::PreTranslateKey(QKeyEvent* event) {
    if ((event->modifiers() & Qt::AltModifier) && event->key() != Qt::Key_F4) return true;
    return false;
}

bool CObjectPropertyPane::PreTranslateChoiceKey(QKeyEvent* event,
                                                const std::function<void()>& onTab) {
    if (event->modifiers() & Qt::AltModifier) return CObjectPropertyPane::PreTranslateKey(event);
    switch (event->key()) {
        case Qt::Key_Tab:
            if (onTab) onTab();
            return true;
        case Qt::Key_Escape:
            if (m_owner) m_owner->reject();
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            return false;
        default:
            return true;
    }
}

CObjectStaticEx::Style CObjectPropertyPane::LabelStyle() {
    CObjectStaticEx::Style style;
    style.border = false;
    style.face = UiLogFont.family();
    style.size = 12;
    style.fontStyle = 0;
    style.alignment = CObjectStaticEx::kNear;
    style.lineAlignment = CObjectStaticEx::kCentre;
    style.textColour = 0xFF000000;
    style.background = 0xFFFFFFFF;
    style.borderColour = 0xFF000000;
    return style;
}

CObjectStaticEx* CObjectPropertyPane::AddLabel(int id, const QRect& rect, int text,
                                               const CObjectStaticEx::Style& style) {
    auto* label = new CObjectStaticEx(this);
    label->Create(rect, this, id);
    label->SetStyle(style);
    label->SetWindowText(KavelString(text));
    return label;
}

QFont CObjectPropertyPane::ButtonFont() {
    return KavelDialogFont(500);
}

bool CObjectPropertyPane::OnKavelMessage(int, intptr_t, intptr_t, intptr_t*) {
    return false;
}

bool CObjectPropertyPane::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto* message = static_cast<CKavelMessageEvent*>(event);
        intptr_t result = 0;
        if (OnKavelMessage(message->message, message->wParam, message->lParam, &result)) {
            message->result = result;
            return true;
        }
    }
    return QWidget::event(event);
}

void CObjectPropertyPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (width() > 2 && height() > 2) {
        painter.setPen(QColor::fromRgba(kEdgeColour));
        painter.drawRect(QRect(1, 1, width() - 3, height() - 3));
    }
}
