#include "OrviControlBase/ControlRecords.h"

#include "orvi/MotionEvent.h"
#include "orvi/PenEvent.h"

namespace Orvi {

namespace {}  // namespace

void CTouchSequenceFilter::Filter(MotionEvent* event) {
    if (!event) return;
    int action = event->GetAction();
    if ((action == PenEvent::ACTION_MOVE || action == PenEvent::ACTION_UP) && !m_downSeen) {
        event->SetAction(PenEvent::ACTION_DOWN);
        action = PenEvent::ACTION_DOWN;
    }
    if (action == PenEvent::ACTION_DOWN || action == PenEvent::ACTION_UP)
        m_downSeen = action == PenEvent::ACTION_DOWN;
}

ControlPenSpec ControlPenFor(int number) {
    ControlPenSpec pen;
    switch (number) {
        case 0:
            pen.width = 2.5f;
            pen.argb = WithAlpha(0xFF0000FFu, 0x64);
            break;
        case 1:
            pen.width = 4.0f;
            pen.argb = 0xFF048CFFu;
            break;
        case 2:
            pen.width = 4.0f;
            pen.argb = WithAlpha(0xFF048CFFu, 0x64);
            pen.dashed = true;
            break;
        case 3:
            pen.argb = WithAlpha(0xFF000000u, 0x40);
            break;
        case 4:
            pen.argb = WithAlpha(0xFF000000u, 0x64);
            break;
        case 6:
            pen.argb = 0xFF048CFFu;
            pen.round = true;
            break;
        case 9:
            pen.width = 4.0f;
            pen.argb = 0xFF0099CCu;
            break;
        default:
            break;
    }
    return pen;
}

}  // namespace Orvi
